// trelvik-cli: parse, run, exit.
#include <unistd.h>

#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "cli/command_line/command.h"
#include "cli/command_line/interrupt.h"
#include "cli/command_line/options.h"
#include "cli/command_line/safe_text.h"

// Parse results are printed before any signal handling exists: help and version text go to stdout,
// while errors pass through TerminalLines so that bytes taken from the arguments cannot steer the
// terminal.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const cli::ParseOutcome parsed = cli::ParseCommandLine(args, std::thread::hardware_concurrency());
  std::cout << parsed.out << std::flush;
  std::cerr << cli::TerminalLines(parsed.err) << std::flush;
  if (!parsed.options) return parsed.exitCode;

  // This is built after parsing but before RunCommand, so any threads the run starts inherit the
  // blocked signals.
  const cli::InterruptWatch interrupt;
  const int status = cli::RunCommand(*parsed.options, std::cerr, ::isatty(STDERR_FILENO) != 0, interrupt.Requested());
  // A taken signal wins over RunCommand's status, for example 130 after SIGINT.
  return interrupt.Requested() ? cli::ExitStatusAfterSignal(interrupt.Signal()) : status;
}
