#pragma once
// Within a batch, a failure of one input is an error message in its record,
// never a crash: the steps of a job throw this with the reason.
#include <stdexcept>

namespace cli {

class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace cli
