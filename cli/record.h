#pragma once
// What became of one input: the values used, the scores and the outputs
// written, or the reason it failed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct Record {
  std::string file;
  std::optional<double> angle;  // degrees, as drawn
  std::optional<std::int32_t> shift;
  std::string side;
  std::optional<double> scoreBefore;  // mirror difference of the photo as it is
  std::optional<double> scoreAfter;   // and of the modified photo
  std::vector<std::string> outputs;
  std::string error;  // empty: done

  // The review page's small pictures of this input (--sheet): the photo with
  // its axis drawn and the two results. Empty when none was made.
  std::string thumbInput;
  std::string thumbLeft;
  std::string thumbRight;

  bool Failed() const { return !error.empty(); }
};

}  // namespace cli
