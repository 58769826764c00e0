#pragma once
// The one exception every codec throws, reading or writing: its message is a
// reason fit for a one-line report ("cannot decode PNG: ...").
#include <stdexcept>

namespace image {

class CodecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace image
