#pragma once
// The one exception every codec throws, reading or writing: its message is a
// reason fit for a one-line report ("cannot decode PNG: ...").
#include <stdexcept>
#include <string>
#include <string_view>

namespace image {

class CodecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A library's message as a reason: its text may quote the file, so anything
// but printable ASCII becomes '?', and trailing newlines and full stops go.
inline std::string PrintableReason(std::string_view message) {
  std::string reason;
  for (const char c : message) reason += (c >= ' ' && c <= '~') ? c : '?';
  while (!reason.empty() && (reason.back() == '?' || reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
  return reason.empty() ? "unknown error" : reason;
}

}  // namespace image
