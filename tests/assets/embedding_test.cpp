/*
 * Checks that each embedded asset equals, byte for byte, the file it was generated from below the
 * assets directory that TRELVIK_ASSETS_DIR names. kFiles pairs each relative path with its
 * accessor, and the suite's test names are built from those paths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "tests/support/files.h"

namespace {

struct EmbeddedFile {
  const char* path;  // below assets/
  assets::Bytes (*bytes)();
};

const EmbeddedFile kFiles[] = {
    {"pictures/source_photo.jpg", [] { return assets::SourcePhoto(); }},
    {"pictures/demo_0.jpg", [] { return assets::DemoPicture(0); }},
    {"pictures/demo_1.jpg", [] { return assets::DemoPicture(1); }},
    {"pictures/demo_2.jpg", [] { return assets::DemoPicture(2); }},
    {"pictures/demo_3.jpg", [] { return assets::DemoPicture(3); }},
    {"pictures/demo_4.jpg", [] { return assets::DemoPicture(4); }},
    {"fonts/tahoma.ttf", [] { return assets::FontTahoma(); }},
    {"fonts/BebasNeue-Regular.otf", [] { return assets::FontHaettenschweiler(); }},
};

void PrintTo(const EmbeddedFile& f, std::ostream* os) { *os << f.path; }

class Embedding : public testing::TestWithParam<EmbeddedFile> {};

// Compares against the checked-in file, so an accessor wired to the wrong
// file or bytes lost or reordered in generation show up here.
TEST_P(Embedding, HoldsTheFileByteForByte) {
  const EmbeddedFile& f = GetParam();
  const std::vector<std::uint8_t> expected =
      image::testing::ReadBytes(std::filesystem::path(TRELVIK_ASSETS_DIR) / f.path);
  const assets::Bytes actual = f.bytes();
  // An empty expected vector would let an empty embedding pass both checks below, so it is refused
  // first.
  ASSERT_FALSE(expected.empty());
  // The sizes are compared first because three-iterator std::equal reads expected only as far as
  // actual's length.
  ASSERT_EQ(actual.size(), expected.size());
  EXPECT_TRUE(std::equal(actual.begin(), actual.end(), expected.begin()));
}

INSTANTIATE_TEST_SUITE_P(All, Embedding, testing::ValuesIn(kFiles),
                         [](const testing::TestParamInfo<EmbeddedFile>& param_info) {
                           std::string name = param_info.param.path;
                           // Parameterised test names may hold only letters, digits and
                           // underscores, so every other character becomes '_';
                           // pictures/demo_0.jpg gives pictures_demo_0_jpg.
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) == 0; }, '_');
                           return name;
                         });

}  // namespace
