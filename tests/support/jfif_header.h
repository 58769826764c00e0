#pragma once
// Reads the header fields of a JFIF file that the built-in pictures promise,
// straight from the bytes, independently of the decoder under test.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace image::testing {

struct Sampling {
  int horizontal = 0;
  int vertical = 0;
  bool operator==(const Sampling&) const = default;
};

struct JfifHeader {
  int version_major = 0;
  int version_minor = 0;
  int density_units = 0;  // 1 = dots per inch
  int x_density = 0;
  int y_density = 0;
  int frame_marker = 0;          // 0xC0 baseline, 0xC2 progressive
  std::size_t frame_offset = 0;  // of the frame marker's 0xFF
  int precision = 0;
  int width = 0;
  int height = 0;
  std::vector<Sampling> sampling;    // one per component
  std::size_t scan_data_offset = 0;  // first byte after the first scan header
};

// Throws std::runtime_error when the bytes are not a well-formed JFIF start.
JfifHeader ReadJfifHeader(std::span<const std::uint8_t> data);

}  // namespace image::testing
