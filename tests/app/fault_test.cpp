// A run-time error ends the program with a report and a non-zero status; it
// never leaves a window running that looks healthy.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#ifndef TRELVIK_FAULT_PROBE
#error "TRELVIK_FAULT_PROBE must name the probe program"
#endif

namespace {

// The probe's exit code, or -1 when it did not exit normally (for example when a signal ended it),
// with everything it wrote to stderr.
struct Outcome {
  int status = -1;
  std::string stderrText;
};

Outcome RunProbe(const std::string& fault) {
  // One file per fault, so cases that run side by side do not overwrite each other's report.
  const std::string errFile = ::testing::TempDir() + "fault_" + fault + ".err";
  // The offscreen platform needs no display. timeout bounds a probe that keeps running, which then
  // fails the test with a status other than 1. stdout is discarded, so "no fault raised" only
  // shows as a missing report.
  const std::string command = std::string("QT_QPA_PLATFORM=offscreen timeout 30 ") + TRELVIK_FAULT_PROBE + " " + fault +
                              " >/dev/null 2>" + errFile;
  // The whole line goes through the shell so that the environment variable and the redirections
  // apply.
  const int raw = std::system(command.c_str());
  Outcome outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(errFile);
  std::stringstream text;
  text << in.rdbuf();
  outcome.stderrText = text.str();
  return outcome;
}

// The argument passed to the probe and a text its stderr must contain.
struct FaultCase {
  const char* fault;
  const char* report;
};

// Lets gtest name a failing case by its fault instead of printing the struct's bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.fault; }

class RunTimeError : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RunTimeError, EndsTheProgramWithAReportAndStatusOne) {
  const Outcome outcome = RunProbe(GetParam().fault);
  EXPECT_EQ(outcome.status, 1) << outcome.stderrText;
  EXPECT_NE(outcome.stderrText.find(GetParam().report), std::string::npos) << outcome.stderrText;
}

// The two bad-picture cases expect one report, reached through LoadPicture and through a picture
// decoded ahead.
INSTANTIATE_TEST_SUITE_P(Faults, RunTimeError,
                         ::testing::Values(FaultCase{"panel-overflow", "Trelvik: run-time error 6: Overflow"},
                                           FaultCase{"checked-arithmetic", "Trelvik: run-time error 6: Overflow"},
                                           FaultCase{"bad-picture", "Trelvik: run-time error 481: Invalid picture"},
                                           FaultCase{"bad-picture-decoded-ahead",
                                                     "Trelvik: run-time error 481: Invalid picture"}),
                         [](const ::testing::TestParamInfo<FaultCase>& param) {
                           // gtest accepts only letters, digits and underscores in a parameter's
                           // name, so "panel-overflow" becomes "panel_overflow".
                           std::string name = param.param.fault;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
