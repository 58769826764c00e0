/*
 * Turns trelvik-cli's argument list into an Options value using CLI11. The options are bound
 * directly to fields, except --side and --faces, which go into local strings that are lowercased
 * and mapped once parsing succeeds. Custom validators reject non-finite numbers and malformed K/N
 * text. CheckCombination then rejects combinations of options that conflict. Nothing is printed
 * and nothing exits: help and version text land in ParseOutcome.out with status 0, and every error
 * lands in err with kExitUsage.
 */
#include "cli/command_line/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <limits>

namespace cli {
namespace {

// CLI11's ranges let NaN through (every comparison with it is false), so
// the bounds are checked here, finiteness first.
CLI::Validator FiniteIn(double low, double high, const std::string& description) {
  // CLI11 treats an empty returned string as acceptance and any other string as the error message.
  return CLI::Validator(
      [low, high](const std::string& text) {
        double value = 0;
        // lexical_cast fails on text that is not a number; isfinite then rejects "inf" and "nan",
        // which parse but would slip past the comparisons.
        if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value)) {
          return "not a finite number: " + text;
        }
        // Both bounds are inclusive: --rotate 180 passes, 180.5 fails.
        if (value < low || value > high) return "out of range: " + text;
        return std::string();
      },
      description);
}

void DefineFaceOptions(CLI::App& app, Options& o, std::string& faces) {
  // The choice is stored in a local string that ParseCommandLine later turns into allFaces;
  // ignore_case also lets "ALL" through.
  app.add_option("--faces", faces,
                 "With several faces: use the largest, or write one set of outputs per face "
                 "(NAME.face1.left.png, ...)")
      ->type_name("largest|all")
      ->check(CLI::IsMember({"largest", "all"}, CLI::ignore_case).description(""))
      ->capture_default_str();
  app.add_flag("--crop", o.crop,
               "Cut every output to a head-and-shoulders frame around the face, centred on the axis "
               "(default: off)");
  app.add_flag("--overlay", o.overlay,
               "Also write NAME.axis.png: the photo with each face's box, eyes and axis (a stretch "
               "through the face; with several faces, its number beside its box) or the whole "
               "photo's axis drawn (default: off)");
}

// K/N with 1 <= K <= N.
CLI::Validator ShardValidator() {
  return CLI::Validator(
      [](const std::string& text) {
        int index = 0, count = 0;
        // The rules live in ParseShard alone, so this validator and the later filling of
        // shardIndex and shardCount cannot disagree.
        if (!ParseShard(text, index, count)) return "not K/N with 1 <= K <= N: " + text;
        return std::string();
      },
      "");
}

void DefineBatchOptions(CLI::App& app, Options& o) {
  app.add_option("--sheet", o.sheet,
                 "Write a review page of the batch to FILE.html, with small pictures in the folder "
                 "FILE_thumbs beside it")
      ->type_name("FILE.html");
  // Only the text is stored here; CheckCombination fills in the two numbers once parsing has
  // finished.
  app.add_option("--shard", o.shardText,
                 "Take only the K-th of N parts of the inputs sorted by path (K from 1 to N), for one "
                 "job of an array")
      ->type_name("K/N")
      ->check(ShardValidator());
  app.add_option("--from-reports", o.fromReports,
                 "Make the --sheet page from these JSON reports (of runs with --sheet) instead of "
                 "processing inputs")
      ->type_name("FILE.json");
  app.add_option("--corrections", o.corrections,
                 "Draw again only the faces FILE names, with its angles and shifts (as the review page's "
                 "\"Save corrections\" writes it), and rewrite --report and --sheet; give the batch's "
                 "inputs and options")
      ->type_name("FILE.json");
}

void Define(CLI::App& app, Options& o, std::string& side, unsigned cores) {
  app.add_option("INPUT", o.inputs,
                 "Photos (JPEG, PNG, HEIC/HEIF, AVIF, WebP or TIFF, told by their content), folders "
                 "(their files of those formats' extensions) or patterns such as 'shots/*.jpg'")
      ->type_name("");
  app.add_option("-o,--output-dir", o.outputDir, "Folder for the outputs, made if missing (default: beside each input)")
      ->type_name("DIR");
  app.add_option("--rotate", o.rotate, "Turn the photo by DEG degrees, clockwise (-180 to 180, decimals allowed)")
      ->type_name("DEG")
      ->check(FiniteIn(-180, 180, ""))
      ->capture_default_str();
  // No check is attached, so any integer that fits std::int32_t passes parsing.
  app.add_option("--slide", o.slide,
                 "Shift the photo PX pixels to the right (an integer, at most half the photo's width "
                 "either way)")
      ->type_name("PX")
      ->capture_default_str();
  app.add_option("--side", side, "Half to mirror: left, right or both (writes both composites)")
      ->type_name("SIDE")
      ->check(CLI::IsMember({"left", "right", "both"}, CLI::ignore_case).description(""))
      ->capture_default_str();
  app.add_flag("--fill", o.fill, "Fill the white gaps with the nearest colour of each row (default: off)");
  app.add_flag("--modified", o.modified, "Also write the turned and shifted photo (default: off)");
  app.add_flag("--auto", o.autoAxis,
               "Find the angle and shift that make the face most symmetric (the largest face found, "
               "or the whole photo when there is none); with --rotate or --slide, search near "
               "those values (default: off)");
  app.add_option("--ext", o.ext,
                 "Extension of the output names, which picks their format: png, jpg or jpeg, or webp "
                 "(lossless at -q 100)")
      ->type_name("EXT")
      ->check(CLI::IsMember({"png", "jpg", "jpeg", "webp"}, CLI::ignore_case).description(""))
      ->capture_default_str();
  app.add_option("-q,--quality", o.quality, "JPEG and WebP quality, 1 to 100")
      ->type_name("N")
      ->check(CLI::Range(1, 100).description(""))
      ->capture_default_str();
  // The default is set before the option is added, so the help text can show it and it stays in
  // place when -j is not given; hardware_concurrency returns 0 when the core count is unknown,
  // which falls back to 1.
  o.jobs = static_cast<int>(cores == 0 ? 1 : cores);
  app.add_option("-j,--jobs", o.jobs,
                 "Photos processed in parallel (default: all cores, here " + std::to_string(o.jobs) + ")")
      ->type_name("N")
      ->check(CLI::Range(1, 1024).description(""));
  app.add_option("--report", o.report, "Write a JSON report with one record per input to FILE")->type_name("FILE.json");
  app.add_option("--max-megapixels", o.maxMegapixels, "Refuse photos of more megapixels than this")
      ->type_name("MP")
      ->check(FiniteIn(1e-6, 1e12, ""))
      ->capture_default_str();
  app.add_flag("--force", o.force,
               "Overwrite existing outputs, report and review page (default: off; inputs are never overwritten)");
  app.add_flag("--resume", o.resume,
               "Go on with a run that was stopped: skip each input whose outputs all exist, do the others again "
               "(replacing any outputs they left), and replace the report and review page that run wrote "
               "(default: off)");
  DefineBatchOptions(app, o);
}

// What the parser cannot say by itself: inputs or reports, and a page for
// the reports.
std::string CheckCombination(Options& o) {
  // The validator has already accepted the text, so this call succeeds; without --shard the
  // numbers stay at 1 of 1.
  if (!o.shardText.empty()) ParseShard(o.shardText, o.shardIndex, o.shardCount);
  // The checks run in order, and the first message found is the one returned.
  if (o.resume && o.force)
    return "--resume and --force cannot go together: --resume keeps the outputs that exist, --force writes them again";
  // Building a page from reports excludes every option that works on inputs.
  if (!o.fromReports.empty()) {
    if (o.resume) return "--resume goes on with a batch of inputs; for --from-reports, --force replaces the page";
    if (o.corrections) return "--corrections corrects a batch of inputs, not --from-reports";
    if (!o.inputs.empty()) return "--from-reports takes no INPUT";
    if (!o.sheet) return "--from-reports needs --sheet FILE.html";
    return {};
  }
  if (o.inputs.empty()) return "INPUT is required";
  // Corrections rewrite an existing batch report, so the report path must be known.
  if (o.corrections) {
    if (o.resume) return "--corrections draws only the faces it names; it goes with no --resume";
    if (!o.report) return "--corrections needs --report FILE.json: the batch's report, which it corrects";
  }
  return {};
}

}  // namespace

bool ParseShard(const std::string& text, int& index, int& count) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == text.size()) return false;
  const auto digits = [](const std::string& part) {
    return part.size() <= 9 && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::string k = text.substr(0, slash);
  const std::string n = text.substr(slash + 1);
  if (!digits(k) || !digits(n)) return false;
  const int kValue = std::stoi(k);
  const int nValue = std::stoi(n);
  if (kValue < 1 || nValue < 1 || kValue > nValue) return false;
  index = kValue;
  count = nValue;
  return true;
}

// The limit is converted to whole pixels: 100 MP gives 100000000 and 0.5 MP gives 500000. The cap
// keeps the conversion below the largest std::uint64_t.
std::uint64_t Options::MaxPixels() const {
  const double pixels = std::floor(maxMegapixels * 1e6);
  constexpr double kHighest = 9e18;
  return pixels >= kHighest ? static_cast<std::uint64_t>(kHighest) : static_cast<std::uint64_t>(pixels);
}

// Both, and any value outside the enum, reach the return after the switch.
const char* SideName(SideChoice side) {
  switch (side) {
    case SideChoice::Left: return "left";
    case SideChoice::Right: return "right";
    case SideChoice::Both: break;
  }
  return "both";
}

ParseOutcome ParseCommandLine(const std::vector<std::string>& args, unsigned cores) {
  CLI::App app(
      "Symmetric faces from photos: turns and shifts each photo, mirrors one half onto the "
      "other and writes the results.",
      "trelvik-cli");
  app.set_version_flag("--version", "trelvik-cli " TRELVIK_VERSION);
  app.get_formatter()->column_width(34);
  app.footer(
      "Review loop:\n"
      "  1. Run:     trelvik-cli --auto --faces all -o out --report run.json --sheet review.html shots/\n"
      "  2. Review:  open review.html, correct the wrong axes, \"Save corrections\" (fix.json)\n"
      "  3. Apply:   trelvik-cli --corrections fix.json --auto --faces all -o out --report run.json --sheet "
      "review.html shots/");
  Options options;
  std::string side = "both";
  std::string faces = "largest";
  Define(app, options, side, cores);
  DefineFaceOptions(app, options, faces);

  // CLI11 expects a C-style argv whose first entry is the program name; the pointers borrow from
  // args, which outlives the parse.
  std::vector<const char*> argv{"trelvik-cli"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  ParseOutcome outcome;
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::CallForHelp&) {
    outcome.out = app.help();
    return outcome;
  } catch (const CLI::CallForAllHelp&) {
    outcome.out = app.help("", CLI::AppFormatMode::All);
    return outcome;
  } catch (const CLI::CallForVersion& e) {
    outcome.out = std::string(e.what()) + "\n";
    return outcome;
  } catch (const CLI::ParseError& e) {
    outcome.exitCode = kExitUsage;
    outcome.err = "trelvik-cli: " + std::string(e.what()) + "\nRun with --help for more information.\n";
    return outcome;
  } catch (const std::exception& e) {
    outcome.exitCode = kExitUsage;
    outcome.err = "trelvik-cli: " + std::string(e.what()) + "\n";
    return outcome;
  }
  // Combination checks run only after every single option has parsed and validated.
  if (const std::string problem = CheckCombination(options); !problem.empty()) {
    outcome.exitCode = kExitUsage;
    outcome.err = "trelvik-cli: " + problem + "\nRun with --help for more information.\n";
    return outcome;
  }
  // Counting occurrences tells an explicit --rotate 0 apart from the default 0.
  options.rotateGiven = app.count("--rotate") > 0;
  options.slideGiven = app.count("--slide") > 0;
  // ignore_case accepts any mix of cases, so these values are lowercased byte by byte, through
  // unsigned char to keep tolower's input in range, before they are compared.
  for (char& c : options.ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : side) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : faces) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  options.allFaces = faces == "all";
  // Anything other than left or right maps to Both, the same as the default "both".
  options.side = side == "left" ? SideChoice::Left : side == "right" ? SideChoice::Right : SideChoice::Both;
  outcome.options = std::move(options);
  return outcome;
}

}  // namespace cli
