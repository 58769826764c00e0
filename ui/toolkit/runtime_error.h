#pragma once
// The numbered run-time errors of the controls and windows (380 Invalid
// property value, 481 Invalid picture, ...). None is caught: each ends the
// program with its report.
#include <exception>
#include <stdexcept>
#include <string>

namespace toolkit {

class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(int number, const std::string& what) : std::runtime_error(what), number_(number) {}
  int Number() const { return number_; }

 private:
  int number_;
};

// The report line of an error that ends the program: "run-time error N: ..."
// for the numbered errors, the pixel library's overflow among them (6), and
// the plain message for anything else.
std::string RunTimeErrorReport(const std::exception& error);

}  // namespace toolkit
