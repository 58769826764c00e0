/*
 * Writes Records as JSON text by hand. JsonString quotes and escapes every string and repairs
 * invalid UTF-8. RecordFields writes one record's fields in a fixed order and calls itself for
 * each other face, and RecordJson wraps them in braces. ReportHead, ReportEntry and ReportEnd let
 * a caller write a report one record at a time, and ReportJson joins them for a whole list.
 */
#include "cli/report.h"

#include <cstdio>

namespace cli {
namespace {

// The length of the valid UTF-8 sequence at `i`, or 0.
std::size_t Utf8Length(const std::string& text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  // Only shortest, well-formed sequences pass. Leads 0xC0, 0xC1 and those above 0xF4 are refused.
  // The second byte's range rules out overlong forms after 0xE0 and 0xF0, surrogates after 0xED
  // and code points past U+10FFFF after 0xF4. For example, "é" as 0xC3 0xA9 gives 2.
  unsigned low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text gives 0 before any byte past the end is read.
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

std::string Number(double value, int decimals) {
  char text[64];
  // Fixed decimals: 3.14159 with 2 gives "3.14".
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// As written on the command line or found in tenths: 12.25, -4.1, 0.
std::string Angle(double value) {
  char text[64];
  // %.10g drops trailing zeros and the point, so 12.25 gives "12.25" and 0.0 gives "0".
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

template <typename T, typename Format>
std::string OrNull(const std::optional<T>& value, Format format) {
  return value ? format(*value) : "null";
}

std::string PathOrNull(const std::string& path) { return path.empty() ? "null" : JsonString(path); }

// Only records of a run with a review page have them.
std::string ThumbnailsJson(const Record& r) {
  // Without any small picture the member is left out; with some, each missing one is written as
  // null.
  if (r.thumbInput.empty() && r.thumbLeft.empty() && r.thumbRight.empty()) return {};
  return ", \"thumbnails\": {\"input\": " + PathOrNull(r.thumbInput) + ", \"left\": " + PathOrNull(r.thumbLeft) +
         ", \"right\": " + PathOrNull(r.thumbRight) + "}";
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (const std::size_t length = Utf8Length(text, i); length > 0) {
      out.append(text, i, length);
      i += length;
    } else {
      // Each byte that starts no valid sequence becomes U+FFFD on its own, so a three-byte
      // sequence cut to two bytes gives two replacements.
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out + "\"";
}

namespace {

std::string FaceJson(const std::optional<FaceRecord>& face) {
  if (!face) return "null";
  std::string out = "{\"box\": [" + std::to_string(face->left) + ", " + std::to_string(face->top) + ", " +
                    std::to_string(face->width) + ", " + std::to_string(face->height) + "], \"eyes\": ";
  if (face->eyes) {
    const auto& e = *face->eyes;
    out += "[[" + Number(e[0], 1) + ", " + Number(e[1], 1) + "], [" + Number(e[2], 1) + ", " + Number(e[3], 1) + "]]";
  } else {
    out += "null";
  }
  return out + ", \"detector\": " + JsonString(face->detector) + "}";
}

std::string StringOrNull(const std::string& text) { return text.empty() ? "null" : JsonString(text); }

// The caller supplies the braces. other_faces is written only when there are some, and each of its
// entries goes through this same function, so it carries every field again.
void RecordFields(const Record& r, std::string& out) {
  out += "\"file\": " + JsonString(r.file);
  out += ", \"angle\": " + OrNull(r.angle, Angle);
  out += ", \"shift\": " + OrNull(r.shift, [](std::int32_t v) { return std::to_string(v); });
  out += ", \"side\": " + JsonString(r.side);
  out += ", \"score_before\": " + OrNull(r.scoreBefore, [](double v) { return Number(v, 2); });
  out += ", \"score_after\": " + OrNull(r.scoreAfter, [](double v) { return Number(v, 2); });
  out += ", \"outputs\": [";
  for (std::size_t k = 0; k < r.outputs.size(); ++k) out += (k == 0 ? "" : ", ") + JsonString(r.outputs[k]);
  // Failed() decides here, so an empty error is written as null and not as an empty string.
  out += "], \"error\": " + (r.Failed() ? JsonString(r.error) : std::string("null"));
  out += ", \"face\": " + FaceJson(r.face);
  out += ", \"axis_from\": " + StringOrNull(r.axisFrom);
  out += ", \"landmark_angle\": " + OrNull(r.landmarkAngle, [](double v) { return Number(v, 1); });
  out += ", \"warning\": " + StringOrNull(r.warning);
  if (!r.otherFaces.empty()) {
    out += ", \"other_faces\": [";
    for (std::size_t k = 0; k < r.otherFaces.size(); ++k) {
      out += k == 0 ? "{" : ", {";
      RecordFields(r.otherFaces[k], out);
      out += "}";
    }
    out += "]";
  }
  out += ThumbnailsJson(r);
}

}  // namespace

std::string RecordJson(const Record& r) {
  std::string out = "{";
  RecordFields(r, out);
  out += "}";
  return out;
}

std::string ReportHead() { return "{\n  \"records\": ["; }

// Only the first entry omits the comma, and every entry starts on its own line.
std::string ReportEntry(const Record& record, bool first) {
  return (first ? "\n    " : ",\n    ") + RecordJson(record);
}

// With no records the list closes on the same line, giving "records": [].
std::string ReportEnd(bool empty) { return empty ? "]\n}\n" : "\n  ]\n}\n"; }

std::string ReportJson(const std::vector<Record>& records) {
  std::string out = ReportHead();
  for (std::size_t i = 0; i < records.size(); ++i) out += ReportEntry(records[i], i == 0);
  return out + ReportEnd(records.empty());
}

}  // namespace cli
