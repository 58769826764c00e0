// Reading inputs and writing outputs that appear whole or not at all.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/batch/file_io.h"
#include "tests/cli/run_cli.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

using image::testing::ReadText;

// Turns text into the byte vector that PendingFile takes and ReadInputFile returns.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(PendingFile, IsInvisibleUntilCommitted) {
  const cli_test::ScratchFolder scratch;
  const fs::path target = scratch.Path() / "out.png";
  // Construction already writes the bytes to a temporary file in the target's folder; only Commit
  // makes them appear at the target path.
  cli::PendingFile file(target, Bytes("picture"));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(ReadText(file.TemporaryPath()), "picture");
  EXPECT_EQ(file.TemporaryPath().parent_path(), scratch.Path());
  // false: the target must not already exist.
  file.Commit(false);
  EXPECT_EQ(ReadText(target), "picture");
  EXPECT_TRUE(cli_test::TemporaryFiles(scratch.Path()).empty());
}

TEST(PendingFile, LeavesNothingWhenNotCommitted) {
  const cli_test::ScratchFolder scratch;
  { const cli::PendingFile file(scratch.Path() / "out.png", Bytes("half")); }
  EXPECT_TRUE(fs::is_empty(scratch.Path()));
}

TEST(PendingFile, KeepsAnExistingFileUnlessToldToOverwrite) {
  const cli_test::ScratchFolder scratch;
  const fs::path target = scratch.Path() / "out.png";
  std::ofstream(target) << "old";
  {
    cli::PendingFile file(target, Bytes("new"));
    try {
      // The commit is refused over the existing file, and the temporary copy is gone once file
      // leaves scope, as the checks below confirm.
      file.Commit(false);
      ADD_FAILURE() << "committed over an existing file";
    } catch (const cli::FileError& e) {
      EXPECT_STREQ(e.what(), "exists (use --force to overwrite)");
    }
  }
  EXPECT_EQ(ReadText(target), "old");
  EXPECT_TRUE(cli_test::TemporaryFiles(scratch.Path()).empty());
  cli::PendingFile file(target, Bytes("new"));
  // With overwriting allowed, the same target is replaced.
  file.Commit(true);
  EXPECT_EQ(ReadText(target), "new");
}

TEST(PendingFile, MissingFolderIsAnError) {
  EXPECT_THROW(cli::PendingFile("/nonexistent/folder/out.png", Bytes("x")), cli::FileError);
}

TEST(ReadInputFile, ReadsRegularFilesOnly) {
  const cli_test::ScratchFolder scratch;
  std::ofstream(scratch.Path() / "a.jpg") << "bytes";
  EXPECT_EQ(cli::ReadInputFile(scratch.Path() / "a.jpg"), Bytes("bytes"));
  struct Case {
    fs::path path;
    const char* reason;
  };
  // The messages tell a folder apart from other non-regular files such as a device; a missing file
  // gives the system's error text.
  const Case cases[] = {{scratch.Path(), "is a folder"},
                        {"/dev/null", "not a regular file"},
                        {scratch.Path() / "missing.jpg", "No such file or directory"}};
  for (const Case& c : cases) {
    try {
      cli::ReadInputFile(c.path);
      ADD_FAILURE() << c.path;
    } catch (const cli::FileError& e) {
      EXPECT_STREQ(e.what(), c.reason);
    }
  }
}

}  // namespace
