/*
 * Walks the JPEG marker segments from the start-of-image marker to the first start-of-scan. It
 * takes version and density from the first APP0 segment, and size, precision and per-component
 * sampling from the frame header, then returns where the scan's coded data begins. Byte and Word
 * check every read against the span, so a truncated file ends in std::runtime_error instead of a
 * read past the end.
 */
#include "tests/support/jfif_header.h"

#include <stdexcept>
#include <string>

namespace image::testing {
namespace {

int Byte(std::span<const std::uint8_t> data, std::size_t at) {
  if (at >= data.size()) {
    throw std::runtime_error("JFIF header runs past the end at byte " + std::to_string(at));
  }
  return data[at];
}

int Word(std::span<const std::uint8_t> data, std::size_t at) { return Byte(data, at) << 8 | Byte(data, at + 1); }

}  // namespace

JfifHeader ReadJfifHeader(std::span<const std::uint8_t> data) {
  if (Word(data, 0) != 0xFFD8) {
    throw std::runtime_error("no start-of-image marker");
  }
  JfifHeader header;
  bool seen_jfif = false;
  bool seen_frame = false;
  std::size_t at = 2;
  for (;;) {
    if (Byte(data, at) != 0xFF) {
      throw std::runtime_error("no marker at byte " + std::to_string(at));
    }
    const int marker = Byte(data, at + 1);
    // The length counts its own two bytes but not the marker, so the next segment starts 2 +
    // length bytes on: a length of 16 at byte 2 puts the next marker at byte 20.
    const std::size_t length = static_cast<std::size_t>(Word(data, at + 2));
    const std::size_t body = at + 4;
    if (marker == 0xE0 && !seen_jfif) {
      const std::string id{static_cast<char>(Byte(data, body)), static_cast<char>(Byte(data, body + 1)),
                           static_cast<char>(Byte(data, body + 2)), static_cast<char>(Byte(data, body + 3))};
      if (id != "JFIF" || Byte(data, body + 4) != 0) {
        throw std::runtime_error("first APP0 segment is not JFIF");
      }
      header.version_major = Byte(data, body + 5);
      header.version_minor = Byte(data, body + 6);
      header.density_units = Byte(data, body + 7);
      header.x_density = Word(data, body + 8);
      header.y_density = Word(data, body + 10);
      seen_jfif = true;
    } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      header.frame_marker = marker;
      header.frame_offset = at;
      header.precision = Byte(data, body);
      header.height = Word(data, body + 1);
      header.width = Word(data, body + 3);
      const int components = Byte(data, body + 5);
      for (int i = 0; i < components; ++i) {
        // Each component has three bytes after the count (id, sampling byte, table), so its
        // sampling byte sits at body + 7 + 3i, with the horizontal factor in the high nibble.
        const int factors = Byte(data, body + 7 + 3 * static_cast<std::size_t>(i));
        header.sampling.push_back({factors >> 4, factors & 0x0F});
      }
      seen_frame = true;
    } else if (marker == 0xDA) {
      if (!seen_jfif || !seen_frame) {
        throw std::runtime_error("scan before the JFIF and frame headers");
      }
      header.scan_data_offset = at + 2 + length;
      return header;
    }
    at += 2 + length;
  }
}

}  // namespace image::testing
