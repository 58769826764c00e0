/*
 * Builds the review page as HTML text in three pieces: a head carrying the embedded style sheet
 * and a Content-Security-Policy, one run of cards per report record, and an end carrying the
 * embedded scripts. Each card reads a record, and for faces past the first an entry of its
 * other_faces, through the small Member, StringOf, DoubleOf and NumberOf readers. These give an
 * empty result or nullopt for anything missing or of the wrong type instead of throwing. Text from
 * a record goes through Escape or Shown before it reaches markup, and paths go through Href. The
 * policy and the end both take the script from InlineScript, so the hash in the head matches the
 * inline text.
 */
#include "cli/report/review_page.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>
#include <system_error>

#include "cli/batch/preview_script.h"
#include "cli/command_line/safe_text.h"
#include "cli/report/sha256.h"

// The page's style sheet and script, compiled in from cli/report/ by
// trelvik_embed_files (cli/CMakeLists.txt).
namespace assets::embedded {
std::span<const std::uint8_t> ReviewPageCss();
std::span<const std::uint8_t> ReviewPageJs();
std::span<const std::uint8_t> ReviewEditorJs();
}  // namespace assets::embedded

namespace cli {
namespace {

namespace fs = std::filesystem;

// A head turned further than this aside makes the mirrored halves differ
// however straight the axis: the card says so.
constexpr double kTurnedAside = 20;

// A view over the embedded bytes with no copy; it lives only as long as the span's storage.
std::string_view Text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The inline script as the page holds it, which its hash must match byte for byte.
// The editor's first: the page's script makes one.
std::string InlineScript() {
  // The leading newline is part of the hashed text; ReviewPagePolicy and ReviewPageEnd both call
  // this, so a change here moves page and hash together.
  return "\n" + std::string(Text(assets::embedded::ReviewEditorJs())) +
         std::string(Text(assets::embedded::ReviewPageJs()));
}

// C0 controls and DEL only; bytes from 0x80 up, such as the parts of UTF-8 characters, are not
// controls here.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Markup escaped; control characters as references, so that an attribute
// keeps a name exactly (the page hands it back in corrections.json) without
// raw control bytes in the page.
std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        // Example: a newline byte (10) becomes "&#10;", which an HTML attribute parses back to
        // that same byte.
        if (IsControl(static_cast<unsigned char>(c))) {
          out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
        } else {
          out += c;
        }
    }
  }
  return out;
}

// Text to read: control characters, which show as nothing, drawn as their
// pictures (U+2400 to U+241F, U+2421 for delete), then escaped.
std::string Shown(std::string_view text) {
  std::string visible;
  visible.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!IsControl(byte)) {
      visible += c;
      continue;
    }
    // Example: tab (0x09) gives 0x2409, written by the next three lines as the UTF-8 bytes E2 90
    // 89; every picture lies between U+0800 and U+FFFF, so three bytes fit each one.
    const unsigned picture = byte == 0x7F ? 0x2421 : 0x2400 + byte;
    visible += static_cast<char>(0xE0 | picture >> 12);
    visible += static_cast<char>(0x80 | (picture >> 6 & 0x3F));
    visible += static_cast<char>(0x80 | (picture & 0x3F));
  }
  // Escaping comes last, so '<' or '&' in the text still become references while the pictures,
  // which hold no markup characters, pass unchanged.
  return Escape(visible);
}

// Percent-encodes all but the characters a path may keep in a URL.
std::string UrlPath(const std::string& path) {
  // The predicate lists the bytes kept as they are: ASCII letters, digits, '-', '_', '.', '~' and
  // '/', the last so that folder separators stay separators.
  return PercentEncoded(path, [](unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '_' || byte == '.' || byte == '~' || byte == '/';
  });
}

// A link from the page's folder to `path` (relative to the working folder or
// absolute), escaped for an attribute.
std::string Href(const std::string& path, const fs::path& pageFolder) {
  std::error_code error;
  // Made absolute against the working folder and normalized, so that it compares with pageFolder,
  // which the caller gives absolute.
  const fs::path target = fs::absolute(path, error).lexically_normal();
  const fs::path relative = target.lexically_relative(pageFolder);
  if (!relative.empty()) return Escape(UrlPath(relative.string()));
  return Escape("file://" + UrlPath(target.string()));
}

// Null for a non-object or an absent name, so the readers below give an empty result instead of
// throwing on a malformed record.
const Json* Member(const Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto member = object.find(std::string(name));
  return member == object.end() ? nullptr : &*member;
}

std::string StringOf(const Json& object, std::string_view name) {
  const Json* member = Member(object, name);
  // A member of another type reads as empty, the same as an absent one.
  return member != nullptr && member->is_string() ? member->get<std::string>() : std::string();
}

std::optional<double> DoubleOf(const Json& object, std::string_view name) {
  const Json* member = Member(object, name);
  if (member == nullptr || !member->is_number()) return std::nullopt;
  return member->get<double>();
}

// A number field as the report writes it, or "" when it is not a number.
std::string NumberOf(const Json& record, std::string_view name) {
  const Json* member = Member(record, name);
  return member != nullptr && member->is_number() ? NumberText(*member, NumbersNamed(name)) : std::string();
}

bool Failed(const Json& record) {
  const Json* error = Member(record, field::kError);
  // An error member of any type other than null, string or not, marks the record failed.
  return error != nullptr && !error->is_null();
}

// The output whose name says it is that half ("photo.left.png").
std::string OutputOf(const Json& outputs, std::string_view kind) {
  if (!outputs.is_array()) return {};
  // The kind between dots, so "photo.left.png" matches "left" but "photoleft.png" does not; the
  // first match in the array wins.
  const std::string marker = "." + std::string(kind) + ".";
  for (const Json& output : outputs) {
    if (output.is_string() &&
        fs::path(output.get<std::string>()).filename().string().find(marker) != std::string::npos) {
      return output.get<std::string>();
    }
  }
  return {};
}

// A picture on a card, linked to the full file when there is one.
std::string Picture(const std::string& thumb, const std::string& full, const std::string& alt, const char* kind,
                    const fs::path& pageFolder) {
  std::string figure = "<figure class=" + std::string(kind) + ">";
  // With no thumbnail, a dash takes the picture's place and the caption still shows, so each card
  // keeps its three figures.
  if (thumb.empty()) return figure + "<span class=none>&mdash;</span><figcaption>" + alt + "</figcaption></figure>";
  std::string img = "<img loading=lazy decoding=async src=\"" + Href(thumb, pageFolder) + "\" alt=\"" + alt + "\">";
  // tabindex=-1 keeps the link out of the tab order.
  if (!full.empty()) img = "<a href=\"" + Href(full, pageFolder) + "\" tabindex=-1>" + img + "</a>";
  return figure + img + "<figcaption>" + alt + "</figcaption></figure>";
}

// "3.5" -> "3.5°": a turn as the report writes it, without its sign.
std::string Degrees(const std::string& text) { return (text.starts_with('-') ? text.substr(1) : text) + "\xC2\xB0"; }

// The axis and scores in words: "Turned 3.5° clockwise, moved 12 px to the right; both halves mirrored."
std::string ValuesInWords(const Json& face, const Json& input) {
  const std::string angle = NumberOf(face, field::kAngle), shift = NumberOf(face, field::kShift);
  if (angle.empty()) return {};
  // Safe to read: a non-empty angle text means the member is a number. Example: -3.5 gives "Turned
  // 3.5° anticlockwise".
  const double a = face.at(std::string(field::kAngle)).get<double>();
  std::string words = a == 0 ? "Not turned" : "Turned " + Degrees(angle) + (a > 0 ? " clockwise" : " anticlockwise");
  // Rounded to whole pixels: a shift of -12.4 gives "moved 12 px to the left", and one of 0.4
  // gives "not moved".
  const long s = shift.empty() ? 0 : std::lround(face.at(std::string(field::kShift)).get<double>());
  words +=
      s == 0 ? ", not moved" : ", moved " + std::to_string(std::labs(s)) + " px to the " + (s > 0 ? "right" : "left");
  // The face's own side wins over the record's; "left" or "right" names the kept half, and any
  // other non-empty value reads as both halves.
  std::string side = StringOf(face, "side");
  if (side.empty()) side = StringOf(input, "side");
  if (side == "left" || side == "right")
    words += "; keeps the " + side + " half";
  else if (!side.empty())
    words += "; both halves";
  words += ".";
  std::string before = NumberOf(face, field::kScoreBefore);
  if (before.empty()) before = NumberOf(input, field::kScoreBefore);
  const std::string after = NumberOf(face, field::kScoreAfter);
  if (!after.empty()) {
    words +=
        " Difference between the halves: " + (before.empty() ? std::string() : before + " before, ") + after + " after";
    const std::optional<double> b = before.empty() ? std::nullopt : DoubleOf(input, field::kScoreBefore);
    const std::optional<double> fb = DoubleOf(face, field::kScoreBefore);
    // The gain starts from the face's score before when it has one, else the record's; after is
    // known to be a number here. Example: 0.30 before and 0.12 after give a gain of 0.18, told as
    // better; a negative gain is told unsigned as worse.
    const std::optional<double> from = fb ? fb : b;
    if (from) {
      const double gain = *from - *DoubleOf(face, field::kScoreAfter);
      words += " (" + NumberText(Json(std::abs(gain)), NumbersNamed(field::kScoreAfter)) +
               (gain >= 0 ? " better)" : " worse)");
    }
    words += ".";
  }
  return words;
}

// The gain the page orders by: score before less score after.
std::string GainOf(const Json& face, const Json& input) {
  // Same sources as ValuesInWords, face first; positive when the score fell, e.g. 0.30 to 0.12
  // gives 0.18. Empty unless both are numbers.
  std::optional<double> before = DoubleOf(face, field::kScoreBefore);
  if (!before) before = DoubleOf(input, field::kScoreBefore);
  const std::optional<double> after = DoubleOf(face, field::kScoreAfter);
  if (!before || !after) return {};
  return NumberText(Json(*before - *after), NumbersNamed(field::kScoreAfter));
}

std::string Details(const Json& record) {
  // The fields are dumped on one line; invalid UTF-8 is replaced rather than thrown, and the
  // result is escaped for the pre block.
  return "<details><summary>details</summary><pre>" +
         Escape(record.dump(-1, ' ', false, Json::error_handler_t::replace)) + "</pre></details>";
}

}  // namespace

std::vector<std::string> WarningsInWords(const Json& input, const Json& face) {
  std::vector<std::string> words;
  const Json* faceBox = Member(face, "face");
  // Yaw comes from the face's "face" object; without it there is no head-turn line.
  std::optional<double> yaw = faceBox != nullptr ? DoubleOf(*faceBox, "yaw") : std::nullopt;
  const bool turnedAside = yaw && std::abs(*yaw) >= kTurnedAside;
  // The threshold is inclusive: a yaw of -20 gives "head turned 20° to the left: check the axis".
  if (turnedAside) {
    words.push_back("head turned " + std::to_string(std::lround(std::abs(*yaw))) + "\xC2\xB0 to the " +
                    (*yaw < 0 ? "left" : "right") + ": check the axis");
  }
  const std::string warning = StringOf(face, field::kWarning);
  // The record's own warning is dropped when it also starts "head turned" and the line above
  // already says so, so the card shows it once.
  if (!warning.empty() && !(turnedAside && warning.starts_with("head turned"))) words.push_back(warning);
  std::string from = StringOf(face, "axis_from");
  if (from.empty()) from = StringOf(input, "axis_from");
  // Only this exact value adds a line; a corrected axis is marked by a class in ReviewPageRow
  // instead.
  if (from == "whole photo") words.push_back("no face found: the axis is the whole photo's");
  return words;
}

std::string ReviewPagePolicy() {
  // The digest goes in Base64 into the 'sha256-' source; 'wasm-unsafe-eval' lets the page compile
  // the drawing core's WebAssembly.
  const auto digest = Sha256(InlineScript());
  // 'self' names the page's own folder tree on file://; nothing else loads.
  return "default-src 'none'; script-src 'self' 'sha256-" + Base64(digest) +
         "' 'wasm-unsafe-eval'; style-src 'unsafe-inline'; img-src 'self' blob: data:; "
         // The core's loader reads its inlined module with fetch() from a data: address.
         "connect-src data:; "
         "base-uri 'none'; form-action 'none'";
}

// ReviewPageHead opens with exactly these bytes, so they are the fixed prefix of every page
// whatever its count.
std::string_view ReviewPageStart() {
  return "<!DOCTYPE html>\n<html lang=en><head><meta charset=utf-8>"
         "<meta name=viewport content=\"width=device-width,initial-scale=1\">"
         "<title>trelvik-cli review: ";
}

std::string ReviewPageHead(std::size_t inputs) {
  // The count appears twice, in the title and in the heading; the spans with ids in the header are
  // left empty here.
  const std::string total = std::to_string(inputs);
  std::string page(ReviewPageStart());
  // The policy sits in a meta element before the style and the script, so it governs both.
  page += total + " inputs</title><meta http-equiv=Content-Security-Policy content=\"" + ReviewPagePolicy() +
          "\"><style>\n";
  page += Text(assets::embedded::ReviewPageCss());
  page += "</style></head><body><header><h1>" + total +
          " inputs</h1><div class=counts><span id=done></span><span id=skipped></span><span id=failed></span>"
          "<span id=warned></span></div>"
          "<label>Show <select id=show><option value=all>all</option><option value=warned>with warnings</option>"
          "<option value=failed>failed</option><option value=skipped>skipped (outputs existed)</option>"
          "<option value=corrected>corrected</option></select></label>"
          "<label>Order <select id=order><option value=input>by input</option>"
          "<option value=best>score after, best first</option><option value=worst>score after, worst first</option>"
          "<option value=gain>gain, most improved first</option></select></label>"
          "<span id=shown></span><button id=save type=button disabled>Save corrections</button>"
          "<span class=keys>j/k or arrows: next/previous &middot; Enter: correct the axis &middot; Esc: back</span>"
          "</header>\n<main id=cards data-show=all>\n";
  return page;
}

// One card per face of the record; a failed input's card shows its error.
std::string ReviewPageRow(const Json& record, std::size_t index, const fs::path& pageFolder) {
  // Face 1 is the record itself, and each further face is an entry of other_faces; an other_faces
  // that is not an array counts as none.
  const Json* others = Member(record, "other_faces");
  const std::size_t faces = 1 + (others != nullptr && others->is_array() ? others->size() : 0);
  const std::string file = StringOf(record, field::kFile);
  const Json exactFile = ExactNames(record, field::kFile);
  // The link prefers the string that ExactNames gives; the name shown on the card stays the plain
  // file field.
  const std::string link = exactFile.is_string() ? exactFile.get<std::string>() : file;
  const Json inputThumbs = ExactNames(record, field::kThumbnails);
  const std::string preview = StringOf(inputThumbs, "preview");
  std::string cards;
  for (std::size_t k = 0; k < faces; ++k) {
    // others is known to be an array here, since a face count above 1 needs one.
    const Json& face = k == 0 ? record : (*others)[k - 1];
    const std::vector<std::string> warnings = WarningsInWords(record, face);
    std::string classes = "card";
    // These class names are the values of the Show selector's options in the head.
    if (Failed(record)) classes += " failed";
    if (!StringOf(record, field::kSkipped).empty()) classes += " skipped";
    if (!warnings.empty()) classes += " warned";
    if (StringOf(face, "axis_from") == "corrected") classes += " corrected";
    std::string card = "<article data-i=" + std::to_string(index) + " data-face=" + std::to_string(k + 1) +
                       " tabindex=-1 class=\"" + classes + "\" data-file=\"" + Escape(file) + "\"";
    for (const std::string_view name : {field::kAngle, field::kShift, field::kScoreAfter}) {
      const std::string value = NumberOf(face, name);
      if (!value.empty())
        card += " data-" + std::string(name == field::kScoreAfter ? "score" : name) + "=\"" + Escape(value) + "\"";
    }
    const std::string gain = GainOf(face, record);
    if (!gain.empty()) card += " data-gain=\"" + Escape(gain) + "\"";
    std::string side = StringOf(face, "side");
    if (side.empty()) side = StringOf(record, "side");
    if (!side.empty()) card += " data-side=\"" + Escape(side) + "\"";
    if (!preview.empty() && !Failed(record)) card += " data-preview=\"" + Href(preview, pageFolder) + "\"";
    card += ">";
    const Json thumbs = ExactNames(face, field::kThumbnails);
    const Json outputs = ExactNames(face, field::kOutputs);
    card += "<div class=pics>" +
            Picture(StringOf(thumbs, "input"), link, faces > 1 || !Failed(record) ? "face and axis" : "photo", "region",
                    pageFolder) +
            Picture(StringOf(thumbs, "left"), OutputOf(outputs, "left"), "left result", "result", pageFolder) +
            Picture(StringOf(thumbs, "right"), OutputOf(outputs, "right"), "right result", "result", pageFolder) +
            "</div>";
    // The number shown is 1-based while data-i keeps the 0-based index; the file name goes through
    // Shown so control bytes in it stay visible.
    card += "<div class=text><h2><span class=n>" + std::to_string(index + 1) + "</span> <a href=\"" +
            Href(link, pageFolder) + "\" tabindex=-1>" + Shown(fs::path(file).filename().string()) + "</a>";
    if (faces > 1)
      card += " <span class=face>face " + std::to_string(k + 1) + " of " + std::to_string(faces) + "</span>";
    card += "</h2><div class=dir>" + Shown(fs::path(file).parent_path().string()) + "</div>";
    if (Failed(record)) {
      // Not null: Failed has just found the member. A non-string error is shown as its JSON text.
      const Json& error = *Member(record, field::kError);
      card += "<p class=error>Failed: " + Shown(error.is_string() ? error.get<std::string>() : error.dump()) + "</p>";
    }
    const std::string skipped = StringOf(record, field::kSkipped);
    if (!skipped.empty()) card += "<p class=skip>Skipped (" + Escape(skipped) + "): done by an earlier run.</p>";
    // Empty when the face has no angle, which leaves an empty paragraph.
    card += "<p class=values>" + Escape(ValuesInWords(face, record)) + "</p>";
    // How the file was read, when the user should know (stray bytes skipped).
    if (const std::string note = StringOf(record, "read_note"); !note.empty())
      card += "<p class=note>Read with a note: " + Shown(note) + "</p>";
    for (const std::string& w : warnings) card += "<p class=warning>" + Shown(w) + "</p>";
    // The closing div ends the text block opened above; the raw fields are the face's, which for
    // face 1 is the whole record.
    cards += card + Details(face) + "</div></article>\n";
  }
  return cards;
}

std::string ReviewPageEnd() {
  // The scripts sit at the very end, after every card and the editor's empty, hidden container.
  return "</main>\n<div id=editor hidden></div><script>" + InlineScript() + "</script></body></html>\n";
}

}  // namespace cli
