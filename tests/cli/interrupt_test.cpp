// Stopping a run: a signal is taken by the watcher instead of ending the
// process, and a stopped batch starts no input and writes nothing.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

#include "cli/batch.h"
#include "cli/interrupt.h"
#include "cli/output_plan.h"
#include "tests/cli/run_cli.h"
#include "tests/support/files.h"
#include "tests/support/photos.h"

namespace {

// The watch handles SIGINT while it lives, so sending the signal to this process raises its flag
// instead of ending the test; wait(false) blocks until the flag is no longer false, because the
// handler may run after kill returns.
TEST(InterruptWatch, TakesTheSignalAndRaisesTheFlag) {
  const cli::InterruptWatch watch;
  EXPECT_FALSE(watch.Requested());
  ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
  watch.Requested().wait(false);
  EXPECT_TRUE(watch.Requested());
  EXPECT_EQ(watch.Signal(), SIGINT);
}

TEST(RunBatch, StoppedBatchStartsNothing) {
  const cli_test::ScratchFolder scratch;
  const std::string input = (image::testing::PhotoDir() / "chelsea.png").string();
  cli::Options options;
  options.outputDir = scratch.Path().string();
  options.jobs = 2;
  // The second input does not exist, yet it fails only as interrupted: with stop already true,
  // neither input is opened.
  const std::vector<cli::Input> inputs{{input, {}}, {input + ".missing", {}}};
  const std::vector<cli::Plan> plans = cli::PlanOutputs(inputs, options);
  std::ostringstream err;
  cli::Progress progress(err, false, inputs.size());
  // Both records come back in input order as failures, and the output folder stays empty.
  const std::atomic<bool> stop{true};
  const std::vector<cli::Record> records = cli::RunBatch(inputs, plans, options, progress, stop);
  ASSERT_EQ(records.size(), 2u);
  for (const cli::Record& record : records) EXPECT_EQ(record.error, "interrupted");
  EXPECT_EQ(records[0].file, input);
  EXPECT_TRUE(std::filesystem::is_empty(scratch.Path()));
  EXPECT_EQ(progress.Failed(), 2u);
}

}  // namespace
