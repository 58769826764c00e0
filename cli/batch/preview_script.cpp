/*
 * Turns a preview JPEG into a one-line script call: Base64 turns each group of three bytes into
 * four digits, and PreviewScript wraps the result with the id and the photo's own size as the
 * call's arguments.
 */
#include "cli/batch/preview_script.h"

#include <cstddef>

namespace cli {

std::string Base64(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    for (const int at : {18, 12, 6, 0}) out += kDigits[(v >> at) & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // A rest of 1 or 2 bytes counts the missing bytes as zero; 5 bytes give one full group and a
    // rest of 2, so 8 digits, the last one a single '='.
    const std::uint32_t v = bytes[i] << 16 | (rest == 2 ? bytes[i + 1] << 8 : 0);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += rest == 2 ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string PreviewScript(std::string_view id, int photoWidth, int photoHeight, std::span<const std::uint8_t> jpeg) {
  std::string script = "trelvikPreview(\"";
  script += id;
  script += "\"," + std::to_string(photoWidth) + "," + std::to_string(photoHeight) + ",\"";
  script += Base64(jpeg);
  script += "\");\n";
  return script;
}

}  // namespace cli
