// Planning the outputs of a batch: their names, and the inputs that must fail
// before they are read because their outputs cannot be written safely.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/batch/output_plan.h"
#include "tests/cli/run_cli.h"

namespace {

namespace fs = std::filesystem;

// Creates a small file so that planning sees an existing path.
void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

// Options with only the side choice and the modified flag set; every other field keeps its
// default.
cli::Options WithSide(cli::SideChoice side, bool modified) {
  cli::Options o;
  o.side = side;
  o.modified = modified;
  return o;
}

// Made apart: GCC 12 warns, wrongly, about an Options whose folder is set
// in the test's body.
cli::Options WithOutputDir(const std::string& folder) {
  cli::Options o;
  o.outputDir = folder;
  return o;
}

// Only the file names of the planned outputs, in plan order, so the cases need not repeat the
// folder.
std::vector<std::string> Names(const cli::Plan& plan) {
  std::vector<std::string> names;
  for (const cli::PlannedOutput& output : plan.outputs) names.push_back(output.path.filename().string());
  return names;
}

TEST(OutputPlan, NamesFollowTheInputAndTheSides) {
  const cli_test::ScratchFolder scratch;
  const std::string input = (scratch.Path() / "photo.jpg").string();
  struct Case {
    cli::SideChoice side;
    bool modified;
    std::vector<std::string> names;
  };
  // Left comes before right, and the modified output follows the sides. With no extension set,
  // outputs are PNG.
  const Case cases[] = {
      {cli::SideChoice::Both, false, {"photo.left.png", "photo.right.png"}},
      {cli::SideChoice::Left, false, {"photo.left.png"}},
      {cli::SideChoice::Right, true, {"photo.right.png", "photo.modified.png"}},
  };
  for (const Case& c : cases) {
    const std::vector<cli::Plan> plans = cli::PlanOutputs({{input, {}}}, WithSide(c.side, c.modified));
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].error, "");
    EXPECT_EQ(Names(plans[0]), c.names);
    EXPECT_EQ(plans[0].outputs[0].path.parent_path(), scratch.Path());  // beside the input
  }
}

TEST(OutputPlan, OutputFolderAndExtensionAreTaken) {
  const cli_test::ScratchFolder scratch;
  fs::create_directory(scratch.Path() / "out");
  cli::Options o;
  o.outputDir = (scratch.Path() / "out").string();
  o.ext = "jpg";
  o.side = cli::SideChoice::Left;
  // Every dot before the last stays in the stem, so my.photo.png gives my.photo.left.jpg. The
  // input's own folder is ignored once an output folder is given.
  const std::vector<cli::Plan> plans = cli::PlanOutputs({{"elsewhere/my.photo.png", {}}}, o);
  ASSERT_EQ(plans[0].error, "");
  EXPECT_EQ(plans[0].outputs[0].path, scratch.Path() / "out" / "my.photo.left.jpg");
}

TEST(OutputPlan, MissingOutputFolderFailsEachInput) {
  const std::vector<cli::Plan> plans =
      cli::PlanOutputs({{"a.jpg", {}}, {"b.jpg", {}}}, WithOutputDir("/nonexistent/folder"));
  for (const cli::Plan& plan : plans) {
    // Every input carries the same error and gets no outputs.
    EXPECT_EQ(plan.error, "output folder '/nonexistent/folder' does not exist");
    EXPECT_TRUE(plan.outputs.empty());
  }
}

TEST(OutputPlan, NeverOverwritesAnInputEvenWithForce) {
  const cli_test::ScratchFolder scratch;
  const fs::path earlier = scratch.Path() / "photo.left.png";  // an earlier result given as input
  Touch(earlier);
  Touch(scratch.Path() / "photo.jpg");
  cli::Options o;
  o.force = true;
  // Force allows replacing existing outputs but not an input: photo.jpg's left output is the
  // second input's path.
  const std::vector<cli::Plan> plans =
      cli::PlanOutputs({{(scratch.Path() / "photo.jpg").string(), {}}, {earlier.string(), {}}}, o);
  EXPECT_NE(plans[0].error.find("would overwrite the input"), std::string::npos) << plans[0].error;
  EXPECT_EQ(plans[1].error, "");  // its own outputs are photo.left.left.png and photo.left.right.png
}

TEST(OutputPlan, TwoInputsCannotShareAnOutput) {
  const cli_test::ScratchFolder scratch;
  fs::create_directory(scratch.Path() / "a");
  fs::create_directory(scratch.Path() / "b");
  cli::Options o;
  o.outputDir = scratch.Path().string();
  // Both photos reduce to the stem photo and write to the same folder, so their outputs collide.
  // The first input keeps its outputs and the second fails.
  const std::vector<cli::Plan> plans = cli::PlanOutputs(
      {{(scratch.Path() / "a" / "photo.jpg").string(), {}}, {(scratch.Path() / "b" / "photo.png").string(), {}}}, o);
  EXPECT_EQ(plans[0].error, "");
  EXPECT_NE(plans[1].error.find("is also the output of"), std::string::npos) << plans[1].error;
}

TEST(OutputPlan, ExistingOutputNeedsForce) {
  const cli_test::ScratchFolder scratch;
  Touch(scratch.Path() / "photo.right.png");
  const std::string input = (scratch.Path() / "photo.jpg").string();
  cli::Options o;
  // Default options leave force off, so an existing photo.right.png refuses the whole input.
  const std::vector<cli::Plan> refused = cli::PlanOutputs({{input, {}}}, o);
  EXPECT_NE(refused[0].error.find("exists (use --force to overwrite)"), std::string::npos);
  o.force = true;
  EXPECT_EQ(cli::PlanOutputs({{input, {}}}, o)[0].error, "");
}

// --resume: an input is skipped only when every output it would write is
// there as a file; with --faces all a photo with faces writes the first
// face's names, which are named after every further face's.
TEST(OutputPlan, ResumeSkipsAnInputWhoseOutputsAreAllThereAndLetsTheOthersReplaceTheirs) {
  // Each case lists the names present before planning; a trailing slash makes a folder instead of
  // a file.
  struct Case {
    const char* name;
    std::vector<const char*> there;
    bool allFaces;
    bool overlay;
    std::vector<std::string> done;  // empty: done again, replacing what is there
  };
  const Case cases[] = {
      {"nothing there", {}, false, false, {}},
      {"a stop between the two names", {"photo.left.png"}, false, false, {}},
      {"both there", {"photo.left.png", "photo.right.png"}, false, false, {"photo.left.png", "photo.right.png"}},
      {"a folder of that name is no output", {"photo.left.png/", "photo.right.png"}, false, false, {}},
      {"the first face's",
       {"photo.face1.left.png", "photo.face1.right.png"},
       true,
       false,
       {"photo.face1.left.png", "photo.face1.right.png"}},
      {"a further face's alone", {"photo.face2.left.png", "photo.face2.right.png"}, true, false, {}},
      {"no overlay yet", {"photo.face1.left.png", "photo.face1.right.png"}, true, true, {}},
      {"with the overlay",
       {"photo.left.png", "photo.right.png", "photo.axis.png"},
       true,
       true,
       {"photo.left.png", "photo.right.png", "photo.axis.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const cli_test::ScratchFolder scratch;
    for (const std::string there : c.there) {
      if (there.back() == '/') {
        fs::create_directory(scratch.Path() / there);
      } else {
        Touch(scratch.Path() / there);
      }
    }
    cli::Options o;
    o.resume = true;
    o.allFaces = c.allFaces;
    o.overlay = c.overlay;
    // at(0) throws if no plan came back, instead of reading past the end.
    const cli::Plan plan = cli::PlanOutputs({{(scratch.Path() / "photo.jpg").string(), {}}}, o).at(0);
    EXPECT_EQ(plan.error, "");
    std::vector<std::string> done;
    for (const std::string& path : plan.done) done.push_back(fs::path(path).filename().string());
    EXPECT_EQ(done, c.done);
    // In every case here, Skipped is true exactly when done lists outputs, and replace is its
    // opposite.
    EXPECT_EQ(plan.Skipped(), !c.done.empty());
    EXPECT_EQ(plan.replace, c.done.empty());
  }
}

TEST(OutputPlan, InputThatAlreadyFailedKeepsItsReason) {
  // An input that carries an error from expansion keeps it unchanged, even with default options.
  const std::vector<cli::Plan> plans = cli::PlanOutputs({{"x*.jpg", "no file matches the pattern"}}, {});
  EXPECT_EQ(plans[0].error, "no file matches the pattern");
}

}  // namespace
