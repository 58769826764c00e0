/*
 * Checks each embedded font as an sfnt file: its first four bytes must equal the expected version
 * tag, and its table directory must fit inside the data and list the tables every font needs.
 * kFonts drives the parameterised suite, which runs each TEST_P once per case and uses the case's
 * name as the test-name suffix and in failure output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>

#include "assets/assets.h"

namespace {

struct FontCase {
  const char* name;
  assets::Bytes (*bytes)();
  std::uint32_t signature;  // sfnt version: TrueType outlines or CFF ("OTTO")
  const char* outline_table;
};

constexpr std::uint32_t kTrueType = 0x00010000;
constexpr std::uint32_t kOpenTypeCff = 0x4F54544F;

const FontCase kFonts[] = {
    {"Tahoma", [] { return assets::FontTahoma(); }, kTrueType, "glyf"},
    {"Haettenschweiler", [] { return assets::FontHaettenschweiler(); }, kOpenTypeCff, "CFF "},
};

// Reads four bytes starting at at as an unsigned big-endian number, the byte order sfnt headers
// use; bytes 00 01 00 00 give 0x00010000. The caller must keep at + 3 inside b.
std::uint32_t BigEndian32(assets::Bytes b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 |
         std::uint32_t{b[at + 3]};
}

void PrintTo(const FontCase& c, std::ostream* os) { *os << c.name; }

class EmbeddedFont : public testing::TestWithParam<FontCase> {};

TEST_P(EmbeddedFont, StartsWithItsSfntSignature) {
  const FontCase& c = GetParam();
  const assets::Bytes font = c.bytes();
  ASSERT_GE(font.size(), 12u);
  EXPECT_EQ(BigEndian32(font, 0), c.signature);
}

// A font cut short by the embedding would still carry its signature; its
// table directory would then point past the end.
TEST_P(EmbeddedFont, TableDirectoryLiesWithinTheDataAndHasTheTablesAFontNeeds) {
  const FontCase& c = GetParam();
  const assets::Bytes font = c.bytes();
  ASSERT_GE(font.size(), 12u);
  // The table count is the big-endian 16-bit value in bytes 4 and 5. Each directory record takes
  // 16 bytes after the 12-byte header, so 10 tables need 172 bytes.
  const std::size_t tables = std::size_t{font[4]} << 8 | font[5];
  ASSERT_GE(font.size(), 12 + 16 * tables);
  std::set<std::string> tags;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t entry = 12 + 16 * i;
    tags.insert(std::string(reinterpret_cast<const char*>(font.data() + entry), 4));
    // Offset and length are widened to 64 bits so their sum cannot wrap around before it is
    // compared with the size.
    const std::uint64_t offset = BigEndian32(font, entry + 8);
    const std::uint64_t length = BigEndian32(font, entry + 12);
    EXPECT_LE(offset + length, font.size()) << "table " << i;
  }
  for (const char* needed : {"cmap", "head", "name", c.outline_table}) {
    EXPECT_TRUE(tags.contains(needed)) << needed;
  }
}

INSTANTIATE_TEST_SUITE_P(All, EmbeddedFont, testing::ValuesIn(kFonts),
                         [](const testing::TestParamInfo<FontCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
