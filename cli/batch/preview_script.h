#pragma once
// The editor's preview of a photo as a script the review page loads on
// demand: a page opened from file:// may run a local script, and bytes that
// a script hands over decode into pixels the page can read (a picture
// loaded from a file would taint its canvas).
//
//   trelvikPreview("<id>", <photo width>, <photo height>, "<JPEG as base64>");
//
// The width and height are the photo's own (at full resolution), which the
// editor's values are in; the JPEG is the smaller preview.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cli {

// RFC 4648 base64 with padding.
std::string Base64(std::span<const std::uint8_t> bytes);

// `id` must be plain (letters, digits): it is written as it is.
std::string PreviewScript(std::string_view id, int photoWidth, int photoHeight, std::span<const std::uint8_t> jpeg);

}  // namespace cli
