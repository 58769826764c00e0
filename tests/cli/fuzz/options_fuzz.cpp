// Fuzz target: the option parser. The input is split at NUL bytes into the
// arguments of one call; any arguments must give options or a usage error
// with status 2 (or the help or version text), never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_line/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  const cli::ParseOutcome outcome = cli::ParseCommandLine(args, 2);
  if (outcome.options) {
    const cli::Options& o = *outcome.options;
    // What parsing lets through, the run relies on.
    if (o.inputs.empty() || !(o.rotate >= -180 && o.rotate <= 180) || o.quality < 1 || o.quality > 100 || o.jobs < 1 ||
        !(o.maxMegapixels > 0) || o.MaxPixels() == 0) {
      __builtin_trap();
    }
  } else if (outcome.exitCode != 0 && outcome.exitCode != cli::kExitUsage) {
    __builtin_trap();
  }
  return 0;
}
