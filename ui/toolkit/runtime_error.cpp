/*
 * Builds the report line for an exception. It checks the toolkit's numbered errors first, then the
 * pixel library's overflow, and finally falls back to the plain message.
 */
#include "ui/toolkit/runtime_error.h"

#include "image/core/numeric.h"

namespace toolkit {

std::string RunTimeErrorReport(const std::exception& error) {
  if (const auto* numbered = dynamic_cast<const RuntimeError*>(&error)) {
    return "run-time error " + std::to_string(numbered->Number()) + ": " + numbered->what();
  }
  if (dynamic_cast<const image::OverflowError*>(&error) != nullptr) return "run-time error 6: Overflow";
  return error.what();
}

}  // namespace toolkit
