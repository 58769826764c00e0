#pragma once
// The command line: what trelvik-cli is asked to do, parsed with CLI11 into
// plain values. Parsing prints nothing and never exits, so the same entry
// serves main, the tests and the fuzzer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

enum class SideChoice { Left, Right, Both };

struct Options {
  std::vector<std::string> inputs;  // files, folders and patterns as given
  std::optional<std::string> outputDir;
  double rotate = 0;  // degrees
  bool rotateGiven = false;
  std::int32_t slide = 0;  // pixels
  bool slideGiven = false;
  SideChoice side = SideChoice::Both;
  bool fill = false;
  bool modified = false;
  bool autoAxis = false;
  bool force = false;
  // Skip each input whose outputs all exist, redo the others, and replace
  // the report and review page of the run it continues.
  bool resume = false;
  std::string ext = "png";  // of the output names, which picks the format
  int quality = 90;         // JPEG only
  int jobs = 1;
  std::optional<std::string> report;
  double maxMegapixels = 100;
  // Faces: every face found gets its own outputs (--faces all) or only the
  // largest; outputs cut to a head-and-shoulders frame; an overlay picture
  // showing what was found.
  bool allFaces = false;
  bool crop = false;
  bool overlay = false;

  // The batch's review page, the part of the inputs this run takes, and the
  // reports a page is made from instead of inputs.
  std::optional<std::string> sheet;
  int shardIndex = 1;  // 1 to shardCount
  int shardCount = 1;
  std::vector<std::string> fromReports;
  std::string shardText;  // as given

  // A file of axes set by hand for some faces (cli/corrections/): those
  // faces are drawn again, and the batch's report and page rewritten.
  std::optional<std::string> corrections;

  std::uint64_t MaxPixels() const;
};

struct ParseOutcome {
  std::optional<Options> options;  // empty: stop with exitCode
  int exitCode = 0;                // 0 after --help and --version, 2 for a usage error
  std::string out;                 // for stdout
  std::string err;                 // for stderr
};

inline constexpr int kExitUsage = 2;

// `args` without the program name. `cores` is the default for --jobs.
ParseOutcome ParseCommandLine(const std::vector<std::string>& args, unsigned cores);

const char* SideName(SideChoice side);

// "K/N" with 1 <= K <= N into its two numbers; false (and both left alone)
// for anything else.
bool ParseShard(const std::string& text, int& index, int& count);

}  // namespace cli
