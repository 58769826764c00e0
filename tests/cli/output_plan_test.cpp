// Planning the outputs of a batch: their names, and the inputs that must fail
// before they are read because their outputs cannot be written safely.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/output_plan.h"
#include "tests/cli/run_cli.h"

namespace {

namespace fs = std::filesystem;

// Creates the file with a single character, so the planner sees that the path exists.
void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

// Default options except for the side and the modified flag, the two settings that choose which
// outputs each input gets.
cli::Options WithSide(cli::SideChoice side, bool modified) {
  cli::Options o;
  o.side = side;
  o.modified = modified;
  return o;
}

// Only file names are compared here; the folder of the first output is checked separately in the
// loop below.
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
  // The outputs are planned in a fixed order: left before right, modified last. For example, Right
  // with modified gives photo.right.png and then photo.modified.png.
  const Case cases[] = {
      {cli::SideChoice::Both, false, {"photo.left.png", "photo.right.png"}},
      {cli::SideChoice::Left, false, {"photo.left.png"}},
      {cli::SideChoice::Right, true, {"photo.right.png", "photo.modified.png"}},
  };
  for (const Case& c : cases) {
    // The input path lies in the empty scratch folder, so no existing output makes the plan refuse
    // it.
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
  // Once an output folder is given, the input's own folder plays no part, and only the last
  // extension is replaced: my.photo.png becomes my.photo.left.jpg.
  const std::vector<cli::Plan> plans = cli::PlanOutputs({{"elsewhere/my.photo.png", {}}}, o);
  ASSERT_EQ(plans[0].error, "");
  EXPECT_EQ(plans[0].outputs[0].path, scratch.Path() / "out" / "my.photo.left.jpg");
}

TEST(OutputPlan, MissingOutputFolderFailsEachInput) {
  cli::Options o;
  o.outputDir = "/nonexistent/folder";
  // The folder error is each input's reason even though neither input exists, and no output is
  // planned for either.
  const std::vector<cli::Plan> plans = cli::PlanOutputs({{"a.jpg", {}}, {"b.jpg", {}}}, o);
  for (const cli::Plan& plan : plans) {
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
  // The default sides include left, so photo.jpg would write photo.left.png, which is the second
  // input; force does not lift that refusal.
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
  // Both inputs have the stem photo and share one output folder. The first input keeps its plan,
  // and only the later one is refused.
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
  // Default sides plan photo.right.png, which already exists, so without force the input fails;
  // with force the same input plans cleanly.
  const std::vector<cli::Plan> refused = cli::PlanOutputs({{input, {}}}, o);
  EXPECT_NE(refused[0].error.find("exists (use --force to overwrite)"), std::string::npos);
  o.force = true;
  EXPECT_EQ(cli::PlanOutputs({{input, {}}}, o)[0].error, "");
}

TEST(OutputPlan, InputThatAlreadyFailedKeepsItsReason) {
  // An input that already carries a reason, such as an unmatched pattern, keeps that reason as its
  // plan's error.
  const std::vector<cli::Plan> plans = cli::PlanOutputs({{"x*.jpg", "no file matches the pattern"}}, {});
  EXPECT_EQ(plans[0].error, "no file matches the pattern");
}

}  // namespace
