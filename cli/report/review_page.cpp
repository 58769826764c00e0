#include "cli/report/review_page.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>
#include <system_error>

#include "cli/command_line/safe_text.h"

// The page's style sheet and script, compiled in from cli/report/ by
// trelvik_embed_files (cli/CMakeLists.txt).
namespace assets::embedded {
std::span<const std::uint8_t> ReviewPageCss();
std::span<const std::uint8_t> ReviewPageJs();
}  // namespace assets::embedded

namespace cli {
namespace {

namespace fs = std::filesystem;

std::string_view Text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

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
      default: out += c;
    }
  }
  return out;
}

// Percent-encodes all but the characters a path may keep in a URL.
std::string UrlPath(const std::string& path) {
  return PercentEncoded(path, [](unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '_' || byte == '.' || byte == '~' || byte == '/';
  });
}

// A link from the page's folder to `path` (relative to the working folder or
// absolute), escaped for an attribute.
std::string Href(const std::string& path, const fs::path& pageFolder) {
  std::error_code error;
  const fs::path target = fs::absolute(path, error).lexically_normal();
  const fs::path relative = target.lexically_relative(pageFolder);
  if (!relative.empty()) return Escape(UrlPath(relative.string()));
  return Escape("file://" + UrlPath(target.string()));
}

const Json* Member(const Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto member = object.find(std::string(name));
  return member == object.end() ? nullptr : &*member;
}

std::string StringOf(const Json& object, std::string_view name) {
  const Json* member = Member(object, name);
  return member != nullptr && member->is_string() ? member->get<std::string>() : std::string();
}

const char* NumbersOf(std::string_view name, const char* otherwise = nullptr) {
  const char* numbers = NumbersNamed(name);
  return numbers != nullptr ? numbers : otherwise;
}

// A number field as the report writes it, or "" when it is not a number.
std::string NumberOf(const Json& record, std::string_view name) {
  const Json* member = Member(record, name);
  return member != nullptr && member->is_number() ? NumberText(*member, NumbersOf(name)) : std::string();
}

// Short and plain, for the notes: strings without quotes, members by name,
// numbers as their field writes them (a member of a field writes them as the
// field does).
std::string Compact(const Json& value, const char* numbers) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return NumberText(value, numbers);
  if (value.is_array()) {
    std::string out = "[";
    for (std::size_t i = 0; i < value.size(); ++i) out += (i ? ", " : "") + Compact(value[i], numbers);
    return out + "]";
  }
  if (!value.is_object()) return value.dump();  // null, true, false
  std::string out = "{";
  for (const auto& [name, member] : value.items()) {
    out += (out.size() > 1 ? ", " : "") + name + ": " + Compact(member, NumbersOf(name, numbers));
  }
  return out + "}";
}

// The output whose name says it is that half ("photo.left.png").
std::string OutputOf(const Json& outputs, std::string_view kind) {
  if (!outputs.is_array()) return {};
  std::string marker(1, '.');
  marker += kind;
  marker += '.';
  for (const Json& output : outputs) {
    if (output.is_string() &&
        fs::path(output.get<std::string>()).filename().string().find(marker) != std::string::npos) {
      return output.get<std::string>();
    }
  }
  return {};
}

// A small picture in a cell, linked to the full file when there is one.
std::string Picture(const std::string& thumb, const std::string& full, const std::string& alt,
                    const fs::path& pageFolder) {
  if (thumb.empty()) return "<div class=pic><span class=none>&mdash;</span></div>";
  std::string img =
      "<img loading=lazy decoding=async src=\"" + Href(thumb, pageFolder) + "\" alt=\"" + Escape(alt) + "\">";
  if (!full.empty()) img = "<a href=\"" + Href(full, pageFolder) + "\">" + img + "</a>";
  return "<div class=pic>" + img + "</div>";
}

bool Failed(const Json& record) {
  const Json* error = Member(record, field::kError);
  return error != nullptr && !error->is_null();
}

// The row's box with what the script sorts and filters by.
std::string RowStart(const Json& record, std::size_t index) {
  std::string classes = "row";
  if (Failed(record)) classes += " failed";
  if (!StringOf(record, field::kSkipped).empty()) classes += " skipped";
  if (!StringOf(record, field::kWarning).empty()) classes += " warned";
  std::string row = "<div data-i=" + std::to_string(index) + " class=\"" + classes + "\"";
  const std::string after = NumberOf(record, field::kScoreAfter);
  if (!after.empty()) row += " data-score=\"" + Escape(after) + "\"";
  const Json* before = Member(record, field::kScoreBefore);
  if (before != nullptr && before->is_number() && !after.empty()) {
    const Json gain = before->get<double>() - Member(record, field::kScoreAfter)->get<double>();
    row += " data-gain=\"" + NumberText(gain, NumbersOf(field::kScoreAfter)) + "\"";
  }
  return row + "><div class=n>" + std::to_string(index + 1) + "</div>";
}

// The input, linked, and its three pictures, linked to the full files. Links
// take the names exactly, also those that are not UTF-8.
std::string FileAndPictures(const Json& record, const fs::path& pageFolder) {
  const std::string file = StringOf(record, field::kFile);
  const Json exactFile = ExactNames(record, field::kFile);
  const std::string link = exactFile.is_string() ? exactFile.get<std::string>() : file;
  const Json thumbs = ExactNames(record, field::kThumbnails);
  const auto thumb = [&](std::string_view kind) { return StringOf(thumbs, kind); };
  const Json outputs = ExactNames(record, field::kOutputs);
  return "<div class=file><a href=\"" + Href(link, pageFolder) + "\">" + Escape(fs::path(file).filename().string()) +
         "</a><div class=dir>" + Escape(fs::path(file).parent_path().string()) + "</div></div>" +
         Picture(thumb("input"), link, "photo with its axis", pageFolder) +
         Picture(thumb("left"), OutputOf(outputs, "left"), "left result", pageFolder) +
         Picture(thumb("right"), OutputOf(outputs, "right"), "right result", pageFolder);
}

std::string Values(const Json& record) {
  const auto value = [&](std::string_view name) {
    const std::string text = NumberOf(record, name);
    return text.empty() ? std::string("&mdash;") : Escape(text);
  };
  return "<div class=values><dl><dt>angle</dt><dd>" + value(field::kAngle) + "</dd><dt>shift</dt><dd>" +
         value(field::kShift) + "</dd><dt>before</dt><dd>" + value(field::kScoreBefore) + "</dd><dt>after</dt><dd>" +
         value(field::kScoreAfter) + "</dd></dl></div>";
}

// Any error and warning, then every field the page shows no other way (how
// the axis was found, the face, ...), also fields of newer reports.
std::string Notes(const Json& record) {
  std::string notes = "<div class=notes>";
  if (Failed(record)) {
    const Json& error = *Member(record, field::kError);
    notes += "<p class=error>" + Escape(Compact(error, nullptr)) + "</p>";
  }
  const std::string warning = StringOf(record, field::kWarning);
  if (!warning.empty()) notes += "<p class=warning>" + Escape(warning) + "</p>";
  const std::string skipped = StringOf(record, field::kSkipped);
  if (!skipped.empty()) notes += "<p class=skip>skipped: " + Escape(skipped) + "</p>";
  for (const auto& [name, member] : record.items()) {
    bool exactNames = false;
    const ReportField* f = FindReportField(name, &exactNames);
    if (member.is_null() || (f != nullptr && (exactNames || f->onPage != OnPage::Notes))) continue;
    notes += "<p><span class=k>" + Escape(name) + "</span> " + Escape(Compact(member, NumbersOf(name))) + "</p>";
  }
  return notes + "</div>";
}

}  // namespace

std::string_view ReviewPageStart() {
  return "<!DOCTYPE html>\n<html lang=en><head><meta charset=utf-8>"
         "<meta name=viewport content=\"width=device-width,initial-scale=1\">"
         "<title>trelvik-cli review: ";
}

std::string ReviewPageHead(std::size_t inputs) {
  const std::string total = std::to_string(inputs);
  std::string page(ReviewPageStart());
  page += total + " inputs</title><style>\n";
  page += Text(assets::embedded::ReviewPageCss());
  page += "</style></head><body><header><h1>" + total +
          " inputs</h1><div class=counts><span id=done></span><span id=skipped></span><span id=failed></span>"
          "<span id=warned></span></div>"
          "<label>Order <select id=order><option value=input>as processed</option>"
          "<option value=best>score after, best first</option><option value=worst>score after, worst first</option>"
          "<option value=gain>most improved first</option></select></label>"
          "<label>Show <select id=show><option value=all>all</option><option value=failed>failures</option>"
          "<option value=warned>warnings</option><option value=either>failures or warnings</option>"
          "<option value=skipped>skipped (outputs existed)</option></select></label>"
          "<span id=shown></span></header>\n"
          "<div id=sheet data-show=all><div class=head><div>#</div><div>Input</div><div>Photo and axis</div>"
          "<div>Left</div><div>Right</div><div>Values</div><div>Notes</div></div><div id=rows>\n";
  return page;
}

std::string ReviewPageRow(const Json& record, std::size_t index, const fs::path& pageFolder) {
  return RowStart(record, index) + FileAndPictures(record, pageFolder) + Values(record) + Notes(record) + "</div>\n";
}

std::string ReviewPageEnd() {
  return "</div></div><script>\n" + std::string(Text(assets::embedded::ReviewPageJs())) + "</script></body></html>\n";
}

}  // namespace cli
