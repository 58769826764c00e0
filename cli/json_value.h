#pragma once
// Reading JSON back, for review pages made from the reports of earlier runs:
// a small strict parser (RFC 8259) into plain values. Numbers keep the text
// they were written with, so that a page shows them as the report did.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct JsonMember;

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::string text;  // a string's value, or a number as written
  std::vector<JsonValue> items;
  // Members in the order written; a repeated name keeps its last value.
  // JsonMember rather than std::pair: libstdc++'s pair needs a complete
  // JsonValue where a vector of a declared struct does not.
  std::vector<JsonMember> members;

  bool IsNull() const { return kind == Kind::Null; }
  // The member of that name, or nullptr (also when this is not an object).
  const JsonValue* Find(std::string_view name) const;
  // A string member's value, or "" when absent or not a string.
  std::string StringOf(std::string_view name) const;
};

struct JsonMember {
  std::string first;  // the name
  JsonValue second;
};

// The whole text must be one value (surrounding white space allowed).
// Throws JsonError with the byte offset of the fault.
JsonValue ParseJson(std::string_view text);

}  // namespace cli
