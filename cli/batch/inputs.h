#pragma once
// Turns the inputs as given on the command line into the list of photos to
// process: folders give their JPEG and PNG files, patterns the paths they
// match. What cannot be expanded stays an input of its own, with the reason,
// so that it gets its error line and its report record like any other.
#include <string>
#include <vector>

namespace cli {

struct Input {
  std::string path;
  std::string error;  // set: the input fails with this reason, unread
};

std::vector<Input> ExpandInputs(const std::vector<std::string>& given);

// Whether a name ends in .jpg, .jpeg or .png, in any case.
bool HasImageExtension(const std::string& name);

}  // namespace cli
