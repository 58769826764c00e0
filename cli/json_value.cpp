/*
 * Parses JSON text by recursive descent into JsonValue trees. Parser keeps a view of the text and
 * a byte cursor, at_, that every step advances. Value dispatches on the first non-space character
 * and passes one more depth to each nested value. Strings are decoded to UTF-8 with their escapes
 * resolved, while numbers are only checked against the grammar and kept as written. Every fault
 * throws JsonError through Fail.
 */
#include "cli/json_value.h"

#include <cstdint>

namespace cli {
namespace {

// Deep nesting is refused rather than allowed to exhaust the stack.
constexpr int kMaxDepth = 200;

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Trailing white space is skipped, and anything else after the value fails, so "1 2" is refused
  // at byte 2.
  JsonValue Document() {
    JsonValue value = Value(0);
    SkipSpace();
    if (at_ != text_.size()) Fail("text after the value");
    return value;
  }

 private:
  // The offset is the cursor's position when the fault is found, counted from 0.
  [[noreturn]] void Fail(const std::string& what) const { throw JsonError(what + " at byte " + std::to_string(at_)); }

  void SkipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  bool Take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  void Expect(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) Fail("unexpected character");
    at_ += word.size();
  }

  // The top value has depth 0 and each nested array or object adds 1, so a value 201 levels down
  // fails.
  JsonValue Value(int depth) {
    if (depth > kMaxDepth) Fail("nested too deeply");
    SkipSpace();
    if (at_ >= text_.size()) Fail("unexpected end");
    JsonValue value;
    switch (text_[at_]) {
      case '{':
        ++at_;
        value.kind = JsonValue::Kind::Object;
        SkipSpace();
        if (Take('}')) return value;
        // After a comma a member name must follow, so a trailing comma as in {"a": 1,} fails with
        // "expected a member name".
        do {
          SkipSpace();
          if (at_ >= text_.size() || text_[at_] != '"') Fail("expected a member name");
          std::string name = String();
          SkipSpace();
          if (!Take(':')) Fail("expected ':'");
          value.members.push_back({std::move(name), Value(depth + 1)});
          SkipSpace();
        } while (Take(','));
        if (!Take('}')) Fail("expected ',' or '}'");
        return value;
      case '[':
        ++at_;
        value.kind = JsonValue::Kind::Array;
        SkipSpace();
        if (Take(']')) return value;
        do {
          // A trailing comma as in [1,] reaches Value with ']', which falls through to Number and
          // fails.
          value.items.push_back(Value(depth + 1));
          SkipSpace();
        } while (Take(','));
        if (!Take(']')) Fail("expected ',' or ']'");
        return value;
      case '"':
        value.kind = JsonValue::Kind::String;
        value.text = String();
        return value;
      case 't':
        Expect("true");
        value.kind = JsonValue::Kind::Bool;
        value.boolean = true;
        return value;
      case 'f':
        Expect("false");
        value.kind = JsonValue::Kind::Bool;
        return value;
      case 'n': Expect("null"); return value;
      // Any other first character is tried as a number, which fails unless it is '-' or a digit.
      default:
        value.kind = JsonValue::Kind::Number;
        value.text = Number();
        return value;
    }
  }

  std::string Number() {
    const std::size_t start = at_;
    const auto digits = [&] {
      const std::size_t from = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ > from;
    };
    Take('-');
    // A leading 0 takes no more digits, so "01" stops after the 0 and the following 1 then fails
    // in the caller.
    if (Take('0')) {
    } else if (!digits()) {
      Fail("unexpected character");
    }
    // A point or an exponent must be followed by digits, so "1." and "1e+" fail.
    if (Take('.') && !digits()) Fail("expected digits");
    if (Take('e') || Take('E')) {
      if (!Take('+')) Take('-');
      if (!digits()) Fail("expected digits");
    }
    return std::string(text_.substr(start, at_ - start));
  }

  // Reads four hex digits, most significant first: "00e9" gives 0xE9.
  unsigned Hex4() {
    if (at_ + 4 > text_.size()) Fail("cut-short escape");
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      code <<= 4;
      if (c >= '0' && c <= '9') {
        code |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        code |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        code |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        Fail("bad escape");
      }
    }
    return code;
  }

  // Code points below 0x80 take one byte, and larger ones take two, three or four bytes; 0xE9
  // becomes 0xC3 0xA9.
  static void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  std::string String() {
    ++at_;  // the opening quote
    std::string out;
    while (true) {
      if (at_ >= text_.size()) Fail("unterminated string");
      const char c = text_[at_++];
      if (c == '"') return out;
      // Raw control characters are refused, while bytes from 0x80 up are copied unchecked.
      if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) Fail("unterminated string");
      switch (text_[at_++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t code = Hex4();
          if (code >= 0xD800 && code <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
            at_ += 2;
            const unsigned low = Hex4();
            if (low >= 0xDC00 && low <= 0xDFFF) {
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else {
              AppendUtf8(out, 0xFFFD);
              code = low >= 0xD800 && low <= 0xDFFF ? 0xFFFD : low;
            }
          } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;  // a lone surrogate
          }
          AppendUtf8(out, code);
          break;
        }
        default: Fail("bad escape");
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

const JsonValue* JsonValue::Find(std::string_view name) const {
  const JsonValue* found = nullptr;
  // Every member is scanned and a later match replaces an earlier one, which gives a repeated name
  // its last value.
  for (const auto& [key, value] : members) {
    if (key == name) found = &value;
  }
  return found;
}

std::string JsonValue::StringOf(std::string_view name) const {
  const JsonValue* value = Find(name);
  return value && value->kind == Kind::String ? value->text : std::string();
}

// The parser only views the text, and the returned values hold their own strings.
JsonValue ParseJson(std::string_view text) { return Parser(text).Document(); }

}  // namespace cli
