// The review loop's last step: a batch of free photos with --auto --faces all,
// its report and page, then --corrections on some faces. The corrected
// faces' outputs are those of a direct --rotate/--slide run, byte for byte;
// every other output keeps its bytes and time; the report and page say which
// faces were corrected. A bad corrections file or entry changes nothing of
// what it concerns.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/report/json_report.h"
#include "image/codecs/png_codec.h"
#include "tests/cli/run_cli.h"
#include "tests/support/files.h"
#include "tests/support/photos.h"
#include "tests/support/portrait_marks.h"

namespace {

namespace fs = std::filesystem;
using cli_test::Count;
using cli_test::RunCli;

// Reads the whole file into a string. The tests use it both to compare outputs byte for byte and
// to feed the report parser.
std::string Text(const fs::path& path) { return image::testing::ReadText(path); }

// Binary mode writes the JSON exactly as given. The temporary stream is closed at the end of this
// statement, so the file is complete before the CLI reads it.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Every file below `folder`: its bytes and when it was last written.
struct Stamp {
  std::string bytes;
  // Compared exactly, so a file rewritten with the very same bytes still shows as changed.
  fs::file_time_type time;
};
// Keys are paths relative to `folder`: "out/group.face2.left.png" when called on the scratch
// folder, "group.face2.left.png" when called on out/. Only regular files are kept, so a folder
// such as a-folder.json is never listed.
std::map<std::string, Stamp> Stamps(const fs::path& folder) {
  std::map<std::string, Stamp> stamps;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_regular_file())
      stamps[e.path().lexically_relative(folder).string()] = {Text(e.path()), e.last_write_time()};
  }
  return stamps;
}

// The page's part for the (index + 1)-th input.
std::string PageRow(const std::string& page, std::size_t index) {
  // The trailing space keeps index 1 from matching data-i=10, data-i=11 and so on.
  const std::size_t start = page.find("<article data-i=" + std::to_string(index) + " ");
  if (start == std::string::npos) return {};
  // For the last row the next find gives npos, and npos - start is larger than what remains, so
  // substr takes everything to the end of the page.
  return page.substr(start, page.find("<article data-i=" + std::to_string(index + 1) + " ", start) - start);
}

// Two free photos and a composed group of several faces, with the batch's
// outputs, report and page.
class CorrectionsEndToEnd : public ::testing::Test {
 protected:
  // Each test starts from the same plain batch; the tests then run the CLI again in the same
  // folder.
  void SetUp() override {
    for (const char* name : {"astronaut.png", "chelsea.png"}) {
      fs::copy_file(image::testing::PhotoDir() / name, Folder() / name);
    }
    image::testing::WriteBytes(Folder() / "group.png", image::EncodePng(image::testing::ComposedGroup().picture));
    // Batch({}) has no --corrections, so this report is the state every later run is compared
    // against.
    const cli_test::CliRun batch = RunCli(Batch({}), Folder());
    ASSERT_EQ(batch.status, 0) << batch.err;
    // The tests read index 0 as astronaut, 1 as chelsea and 2 as group, the order the inputs are
    // given in Batch.
    before_ = cli::ReportRecords(Text(Folder() / "r.json"));
    ASSERT_EQ(before_.size(), 3u);
    // The corrections below name face 2 of the group, which is other_faces[0], so at least one
    // further face must exist.
    ASSERT_GE(before_[2]["other_faces"].size(), 1u) << "the group has several faces";
  }

  // The batch's options, with `more` first.
  static std::vector<std::string> Batch(std::vector<std::string> more) {
    // For example, Batch({"--corrections", "fix.json"}) gives --corrections fix.json --auto
    // --faces all … group.png, with the same report, page and out/ as SetUp's run.
    for (const char* arg : {"--auto", "--faces", "all", "--report", "r.json", "--sheet", "page.html", "-o", "out", "-j",
                            "2", "astronaut.png", "chelsea.png", "group.png"}) {
      more.push_back(arg);
    }
    return more;
  }
  // Every relative path in these tests, and every run's working folder, is this one.
  const fs::path& Folder() const { return folder_.Path(); }

  cli_test::ScratchFolder folder_;
  // The report's records right after SetUp, the baseline both tests compare with.
  std::vector<cli::Json> before_;
};

TEST_F(CorrectionsEndToEnd, CorrectedFacesAreDrawnAsADirectRunAndNothingElseChanges) {
  // Taken before the corrections run so that write times can be compared afterwards.
  const std::map<std::string, Stamp> outputs = Stamps(Folder() / "out");
  // Face 2 of the group is its first further face; face 1 of astronaut is its record itself. Each
  // entry's angle, shift and fill reappear as --rotate, --slide and --fill in `directs` below.
  WriteText(Folder() / "fix.json", R"({"corrections": [
      {"file": "group.png", "face": 2, "angle": -3.5, "shift": 12, "side": "both", "fill": false},
      {"file": "astronaut.png", "face": 1, "angle": 4.25, "shift": -9, "fill": true}]})");
  const cli_test::CliRun run = RunCli(Batch({"--corrections", "fix.json"}), Folder());
  ASSERT_EQ(run.status, 0) << run.err;
  // Only the group's line is matched word for word; the astronaut's correction shows up in the
  // total of 2.
  EXPECT_EQ(Count(run.err, "corrected: group.png face 2: angle -3.5, shift 12\n"), 1u) << run.err;
  EXPECT_EQ(Count(run.err, "2 faces corrected\n"), 1u) << run.err;

  // Byte for byte what --rotate and --slide draw.
  struct Direct {
    const char* input;
    std::vector<std::string> options;
    const char* corrected;  // its outputs' stem in out/
  };
  // Each direct run has one input and no --faces, so its outputs in direct/ are stem.left.png and
  // stem.right.png. The batch names the same pictures stem.faceN.left.png in out/, and the loop
  // pairs them.
  const Direct directs[] = {{"group.png", {"--rotate", "-3.5", "--slide", "12"}, "group.face2"},
                            {"astronaut.png", {"--rotate", "4.25", "--slide", "-9", "--fill"}, "astronaut.face1"}};
  std::set<std::string> redrawn;
  for (const Direct& d : directs) {
    SCOPED_TRACE(d.input);
    std::vector<std::string> args = d.options;
    // Writing to direct/ keeps these runs away from out/, whose stamps are checked below.
    for (const char* arg : {"-o", "direct"}) args.push_back(arg);
    args.push_back(d.input);
    ASSERT_EQ(RunCli(args, Folder()).status, 0);
    const std::string stem = fs::path(d.input).stem().string();
    // Both sides are expected for each entry, including the astronaut's, which names no side.
    for (const char* side : {"left", "right"}) {
      const std::string name = std::string(d.corrected) + "." + side + ".png";
      EXPECT_EQ(Text(Folder() / "out" / name), Text(Folder() / "direct" / (stem + "." + side + ".png"))) << name;
      // These four names are exempt from the unchanged check below.
      redrawn.insert(name);
    }
  }
  // Every other output as it was, to its time.
  const std::map<std::string, Stamp> after = Stamps(Folder() / "out");
  // The same count: correcting adds no output file and removes none.
  EXPECT_EQ(after.size(), outputs.size());
  for (const auto& [name, stamp] : outputs) {
    if (redrawn.count(name) != 0) continue;
    SCOPED_TRACE(name);
    ASSERT_EQ(after.count(name), 1u);
    EXPECT_EQ(after.at(name).bytes, stamp.bytes);
    // Equal times show the file was not rewritten at all, not merely rewritten with the same
    // bytes.
    EXPECT_EQ(after.at(name).time, stamp.time);
  }

  // The report: the corrected faces with their values, the rest as it was.
  const std::vector<cli::Json> records = cli::ReportRecords(Text(Folder() / "r.json"));
  ASSERT_EQ(records.size(), 3u);
  // Chelsea had no correction, so its whole record must be exactly as before.
  EXPECT_EQ(records[1], before_[1]);
  const cli::Json& astronaut = records[0];
  EXPECT_EQ(astronaut["axis_from"], "corrected");
  EXPECT_EQ(astronaut["angle"], 4.25);
  EXPECT_EQ(astronaut["shift"], -9);
  EXPECT_TRUE(astronaut["score_after"].is_number());
  // The detected face is kept; only the axis values come from the correction.
  EXPECT_EQ(astronaut["face"], before_[0]["face"]);
  EXPECT_EQ(astronaut["outputs"], cli::Json::array({"out/astronaut.face1.left.png", "out/astronaut.face1.right.png"}));
  const cli::Json& face2 = records[2]["other_faces"][0];
  EXPECT_EQ(face2["axis_from"], "corrected");
  EXPECT_EQ(face2["angle"], -3.5);
  EXPECT_EQ(face2["shift"], 12);
  EXPECT_EQ(records[2]["axis_from"], "face") << "the group's first face is not corrected";
  // Puts face 2's old entry back into a copy; the rest must then equal the old record. This shows
  // nothing else in the group changed, its first face included.
  cli::Json unchanged = records[2];
  unchanged["other_faces"][0] = before_[2]["other_faces"][0];
  EXPECT_EQ(unchanged, before_[2]);

  // The page, written again from the report: the corrected inputs marked.
  const std::string page = Text(Folder() / "page.html");
  // Rows 0 (astronaut) and 2 (group) hold corrected faces; row 1 (chelsea) must not mention a
  // correction.
  EXPECT_NE(PageRow(page, 0).find("corrected"), std::string::npos);
  EXPECT_EQ(PageRow(page, 1).find("corrected"), std::string::npos);
  EXPECT_NE(PageRow(page, 2).find("corrected"), std::string::npos);
}

TEST_F(CorrectionsEndToEnd, BadFilesAndEntriesChangeNothingOfWhatTheyConcern) {
  const fs::path badJson = Folder() / "bad.json";
  // Cut off in the middle of an entry, so it is not valid JSON.
  WriteText(badJson, "{\"corrections\": [ {\"file\": ");
  WriteText(Folder() / "mixed.json", R"({"corrections": [
      {"file": "chelsea.png", "face": 1, "angle": 2, "shift": 3},
      {"file": "elsewhere.png", "face": 1, "angle": 0, "shift": 0},
      {"file": "astronaut.png", "face": 2, "angle": 0, "shift": 0},
      {"file": "astronaut.png", "face": 1, "angle": -200, "shift": 0},
      {"file": "astronaut.png", "face": 1, "angle": 0, "shift": 100000},
      {"file": "group.png", "face": 1, "angle": 0},
      "group.png"]})");
  // A folder named like a JSON file: the path exists but cannot be read as a file.
  fs::create_directory(Folder() / "a-folder.json");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    // In these cases status 2 comes with no error lines, and status 1 with one line per bad file
    // or entry.
    int status;
    std::size_t errorLines;
    const char* says;
  };
  // "report missing" and "input not a report" give --report without --auto, so the named file is
  // only read as the report to correct.
  const Case cases[] = {
      {"missing file", Batch({"--corrections", "missing.json"}), 2, 0, "cannot read the corrections file missing.json"},
      {"a folder", Batch({"--corrections", "a-folder.json"}), 2, 0, "cannot read the corrections file"},
      {"not JSON", Batch({"--corrections", "bad.json"}), 1, 1, "error: bad.json: not a corrections file: "},
      {"no report", {"--corrections", "mixed.json", "--auto", "astronaut.png"}, 2, 0, "needs --report"},
      {"report missing",
       {"--corrections", "mixed.json", "--report", "none.json", "astronaut.png"},
       2,
       0,
       "report none.json does not exist"},
      {"input not a report",
       {"--corrections", "mixed.json", "--report", "bad.json", "astronaut.png"},
       2,
       0,
       "is not a report of trelvik-cli"},
      {"bad entries", Batch({"--corrections", "mixed.json"}), 1, 6,
       "error: mixed.json: entry 5 (astronaut.png, face 1): shift 100000 is more than half the photo's width"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A snapshot taken just before each case, so every case is judged against what the case before
    // it left behind.
    const std::map<std::string, Stamp> files = Stamps(Folder());
    const cli_test::CliRun run = RunCli(c.args, Folder());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.ErrorLines().size(), c.errorLines) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // Only the bad-entries case matches this. Its good entry does change files, so it is checked
    // here instead of below.
    if (c.status == 1 && c.errorLines == 6) {
      // Only the good entry's face is drawn again, and the report and page rewritten.
      const std::vector<cli::Json> records = cli::ReportRecords(Text(Folder() / "r.json"));
      // Index 1 is chelsea, named by the only good entry.
      EXPECT_EQ(records[1]["axis_from"], "corrected");
      EXPECT_EQ(records[0], before_[0]);
      EXPECT_EQ(records[2], before_[2]);
      // Names here are relative to out/, but `files` was taken on the whole folder, hence the
      // "out/" prefix. Chelsea's outputs may be redrawn; every other output must keep its time.
      for (const auto& [name, stamp] : Stamps(Folder() / "out")) {
        // rfind at position 0 is a starts-with test.
        if (name.rfind("chelsea.", 0) != 0) {
          EXPECT_EQ(stamp.time, files.at("out/" + name).time) << name;
        }
      }
      continue;
    }
    // The same count: no file was created, including temporary ones, and none was removed.
    EXPECT_EQ(Stamps(Folder()).size(), files.size());
    for (const auto& [name, stamp] : Stamps(Folder())) {
      ASSERT_EQ(files.count(name), 1u) << name;
      EXPECT_EQ(stamp.time, files.at(name).time) << name;
    }
  }
}

}  // namespace
