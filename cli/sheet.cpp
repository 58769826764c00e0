/*
 * Builds the review page as HTML text in three pieces: SheetHead writes the head, the inline
 * style, the header controls and opens the sheet and rows containers; SheetRow turns one parsed
 * record into a grid row through Row; SheetEnd closes both containers and appends the inline
 * script that counts, sorts and filters. Callers must emit the head once, then the rows, then the
 * end once, since the head leaves two divs open and the script reads the rows already above it.
 * The script learns about a row only through its data-i, data-score and data-gain attributes and
 * its failed and warned classes. ReportRecords and RecordValue give records in one JsonValue form,
 * whether read from a saved report or taken from a live run.
 */
#include "cli/sheet.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "cli/report.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

// Replaces the five characters that matter in text and in quoted attributes with entities; every
// other character, multibyte UTF-8 included, passes through unchanged.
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
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : path) {
    // Unsigned so that bytes of 128 and above index kHex by their high and low nibbles: a space
    // (0x20) becomes "%20".
    const auto byte = static_cast<unsigned char>(c);
    const bool keep = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                      c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
    if (keep) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

// A link from the page's folder to `path` (relative to the working folder or
// absolute), escaped for an attribute.
std::string Href(const std::string& path, const fs::path& pageFolder) {
  std::error_code error;
  // The error code keeps a failing call from throwing; whatever path comes back is still
  // normalised and used.
  const fs::path target = fs::absolute(path, error).lexically_normal();
  const fs::path relative = target.lexically_relative(pageFolder);
  // lexically_relative gives an empty path when no relative route exists, for instance across
  // different root names; only then does the link fall back to an absolute file URL. A relative
  // result may start with ".." segments, which UrlPath keeps.
  if (!relative.empty()) return Escape(UrlPath(relative.string()));
  return Escape("file://" + UrlPath(target.string()));
}

// One-line text of any value for the notes column: arrays and objects are joined with ", ", object
// members written as name: value with the name bare. The Object case breaks out of the switch to
// the loop below; every other kind returns inside it.
std::string Compact(const JsonValue& value) {
  switch (value.kind) {
    case JsonValue::Kind::Null: return "null";
    case JsonValue::Kind::Bool: return value.boolean ? "true" : "false";
    case JsonValue::Kind::Number:
    case JsonValue::Kind::String: return value.text;
    case JsonValue::Kind::Array: {
      std::string out = "[";
      for (std::size_t i = 0; i < value.items.size(); ++i) out += (i ? ", " : "") + Compact(value.items[i]);
      return out + "]";
    }
    case JsonValue::Kind::Object: break;
  }
  std::string out = "{";
  for (std::size_t i = 0; i < value.members.size(); ++i) {
    out += (i ? ", " : "") + value.members[i].first + ": " + Compact(value.members[i].second);
  }
  return out + "}";
}

std::string NumberText(const JsonValue& record, std::string_view name) {
  const JsonValue* value = record.Find(name);
  // Empty when the member is missing or not a number, so callers can treat empty as "no value".
  return value && value->kind == JsonValue::Kind::Number ? value->text : std::string();
}

// The output whose name says it is that half ("photo.left.png").
std::string OutputOf(const JsonValue& record, std::string_view kind) {
  const JsonValue* outputs = record.Find("outputs");
  if (!outputs) return {};
  std::string marker(1, '.');
  marker += kind;
  marker += '.';
  // Only the file name is searched, so a folder named "x.left.y" does not match; the first string
  // output that matches wins, and entries that are not strings are skipped.
  for (const JsonValue& output : outputs->items) {
    if (output.kind == JsonValue::Kind::String &&
        fs::path(output.text).filename().string().find(marker) != std::string::npos) {
      return output.text;
    }
  }
  return {};
}

// A small picture in a cell, linked to the full file when there is one.
std::string Picture(const std::string& thumb, const std::string& full, const std::string& alt,
                    const fs::path& pageFolder) {
  // No thumbnail gives a dash placeholder; an empty `full` leaves the picture without a link.
  if (thumb.empty()) return "<div class=pic><span class=none>&mdash;</span></div>";
  std::string img =
      "<img loading=lazy decoding=async src=\"" + Href(thumb, pageFolder) + "\" alt=\"" + Escape(alt) + "\">";
  if (!full.empty()) img = "<a href=\"" + Href(full, pageFolder) + "\">" + img + "</a>";
  return "<div class=pic>" + img + "</div>";
}

// The record's members that the columns do not show already, for instance
// how the axis was found.
bool Known(std::string_view name) {
  // Members that Row already shows in its own cells or notes, or that are linked pictures; Row
  // prints every other non-null member as a note.
  for (const std::string_view known :
       {"file", "angle", "shift", "side", "score_before", "score_after", "outputs", "error", "thumbnails", "warning"}) {
    if (name == known) return true;
  }
  return false;
}

std::string Row(const JsonValue& record, std::size_t index, const fs::path& pageFolder) {
  const std::string file = record.StringOf("file");
  const JsonValue* error = record.Find("error");
  // A present but null "error" does not count as a failure.
  const bool failed = error && !error->IsNull();
  const std::string warning = record.StringOf("warning");
  const JsonValue* thumbs = record.Find("thumbnails");
  // Without a "thumbnails" object every picture falls back to the placeholder.
  const auto thumb = [&](std::string_view kind) { return thumbs ? thumbs->StringOf(kind) : std::string(); };
  const std::string before = NumberText(record, "score_before");
  const std::string after = NumberText(record, "score_after");

  std::string classes = "row";
  if (failed) classes += " failed";
  if (!warning.empty()) classes += " warned";
  // data-i is the zero-based position; the script's "as processed" order and every tie-break sort
  // on it, while the visible number is index + 1.
  std::string row = "<div data-i=" + std::to_string(index) + " class=\"" + classes + "\"";
  // Rows without a numeric after-score get no data-score; the script reads that as NaN and sorts
  // such rows last in both score orders.
  if (!after.empty()) row += " data-score=\"" + Escape(after) + "\"";
  if (!before.empty() && !after.empty()) {
    char gain[32];
    // Gain is before minus after, so a falling score counts as improvement: before 0.40 and after
    // 0.25 give "0.15". The script sorts gain descending for "most improved first".
    std::snprintf(gain, sizeof gain, "%.2f",
                  std::strtod(before.c_str(), nullptr) - std::strtod(after.c_str(), nullptr));
    row += " data-gain=\"" + std::string(gain) + "\"";
  }
  row += "><div class=n>" + std::to_string(index + 1) + "</div>";
  row += "<div class=file><a href=\"" + Href(file, pageFolder) + "\">" + Escape(fs::path(file).filename().string()) +
         "</a><div class=dir>" + Escape(fs::path(file).parent_path().string()) + "</div></div>";
  row += Picture(thumb("input"), file, "photo with its axis", pageFolder);
  row += Picture(thumb("left"), OutputOf(record, "left"), "left result", pageFolder);
  row += Picture(thumb("right"), OutputOf(record, "right"), "right result", pageFolder);

  // A missing value shows as a dash; a present one is escaped.
  const auto value = [](const std::string& text) { return text.empty() ? std::string("&mdash;") : Escape(text); };
  row += "<div class=values><dl><dt>angle</dt><dd>" + value(NumberText(record, "angle")) + "</dd><dt>shift</dt><dd>" +
         value(NumberText(record, "shift")) + "</dd><dt>before</dt><dd>" + value(before) + "</dd><dt>after</dt><dd>" +
         value(after) + "</dd></dl></div><div class=notes>";
  if (failed)
    row += "<p class=error>" + Escape(error->kind == JsonValue::Kind::String ? error->text : Compact(*error)) + "</p>";
  if (!warning.empty()) row += "<p class=warning>" + Escape(warning) + "</p>";
  // The remaining members appear in the record's own order.
  for (const auto& [name, member] : record.members) {
    if (Known(name) || member.IsNull()) continue;
    row += "<p><span class=k>" + Escape(name) + "</span> " + Escape(Compact(member)) + "</p>";
  }
  // Closes the notes div and then the row div.
  return row + "</div></div>\n";
}

// Rows are grid boxes, not table rows: the browser lays out only those on
// screen (content-visibility), so a page of thousands sorts and filters at
// once.
constexpr std::string_view kStyle = R"(
:root{color-scheme:light;font:14px/1.35 system-ui,sans-serif;color:#1d2329;background:#f4f5f7}
body{margin:0}
header{position:sticky;top:0;z-index:1;background:#263238;color:#eceff1;padding:8px 16px;display:flex;gap:20px;align-items:center;flex-wrap:wrap}
header h1{font-size:17px;margin:0;font-weight:600}
header select{font:inherit;padding:2px 4px}
.counts span{margin-right:12px}
#sheet{margin:8px 16px;background:#fff;min-width:1100px}
.head,.row{display:grid;grid-template-columns:36px 190px 176px 176px 176px 120px minmax(180px,1fr)}
.head{background:#eef0f2;font-weight:600;position:sticky;top:42px;z-index:1}
.head>div,.row>div{padding:6px 8px;border-bottom:1px solid #dde1e5}
.row{content-visibility:auto;contain-intrinsic-size:auto 173px}
.n{color:#78828c;text-align:right}
.file{overflow-wrap:anywhere}
.file .dir{color:#78828c;font-size:12px}
.pic{height:160px;display:flex;align-items:center;justify-content:center;background:#fafbfc}
.pic img{max-width:160px;max-height:160px;display:block}
.none{color:#b0b8c0}
dl{display:grid;grid-template-columns:auto auto;gap:0 10px;margin:0}
dt{color:#78828c}dd{margin:0;font-variant-numeric:tabular-nums}
.notes{overflow-wrap:anywhere}
.notes p{margin:0 0 4px}
.k{color:#78828c}
.error{color:#b3261e;font-weight:600}
.warning{color:#8a5a00}
.row.failed .n{box-shadow:inset 4px 0 #b3261e}
.row.warned .n{box-shadow:inset 4px 0 #e0a000}
#sheet[data-show=failed] .row:not(.failed),
#sheet[data-show=warned] .row:not(.warned),
#sheet[data-show=either] .row:not(.failed):not(.warned){display:none}
)";

// Sorting moves the rows that exist; filtering only sets one attribute that
// the style sheet reads, so both stay quick with thousands of rows.
constexpr std::string_view kScript = R"(
(function () {
  var table = document.getElementById('sheet');
  var body = document.getElementById('rows');
  var rows = Array.prototype.slice.call(body.children);
  function key(row, name) { var v = row.getAttribute('data-' + name); return v === null ? NaN : parseFloat(v); }
  function by(name, sign) {
    return function (a, b) {
      var x = key(a, name), y = key(b, name);
      if (isNaN(x) !== isNaN(y)) return isNaN(x) ? 1 : -1;
      var d = isNaN(x) ? 0 : sign * (x - y);
      return d || key(a, 'i') - key(b, 'i');
    };
  }
  var orders = { input: function (a, b) { return key(a, 'i') - key(b, 'i'); },
                 best: by('score', 1), worst: by('score', -1), gain: by('gain', -1) };
  var counts = { all: rows.length, failed: 0, warned: 0, either: 0 };
  rows.forEach(function (r) {
    var f = r.classList.contains('failed'), w = r.classList.contains('warned');
    if (f) counts.failed++;
    if (w) counts.warned++;
    if (f || w) counts.either++;
  });
  document.getElementById('done').textContent = (rows.length - counts.failed) + ' done';
  document.getElementById('failed').textContent = counts.failed + ' failed';
  document.getElementById('warned').textContent = counts.warned + ' with warnings';
  var shown = document.getElementById('shown');
  function show(what) {
    table.setAttribute('data-show', what);
    shown.textContent = counts[what] + ' of ' + rows.length + ' shown';
  }
  document.getElementById('order').addEventListener('change', function (e) {
    var sorted = rows.slice().sort(orders[e.target.value]);
    var fragment = document.createDocumentFragment();
    sorted.forEach(function (r) { fragment.appendChild(r); });
    body.appendChild(fragment);
  });
  document.getElementById('show').addEventListener('change', function (e) { show(e.target.value); });
  show(document.getElementById('show').value);
})();
)";

}  // namespace

// Writes the record with the report's own JSON writer and parses it back, so a live run's rows and
// a saved report's rows come from the same structure.
JsonValue RecordValue(const Record& record) { return ParseJson(RecordJson(record)); }

std::vector<JsonValue> ReportRecords(const std::string& json) {
  JsonValue report = ParseJson(json);
  JsonValue* records = nullptr;
  // No break: if "records" occurs twice, the last one wins.
  for (auto& [name, value] : report.members) {
    if (name == "records") records = &value;
  }
  if (!records || records->kind != JsonValue::Kind::Array) throw JsonError("no \"records\" list");
  for (const JsonValue& record : records->items) {
    // A single record that is not an object, or that has no non-empty "file" string, rejects the
    // whole report.
    if (record.kind != JsonValue::Kind::Object || record.StringOf("file").empty()) {
      throw JsonError("a record without a \"file\"");
    }
  }
  // Moves the items out of the local parse tree instead of copying them.
  return std::move(records->items);
}

// `inputs` appears only in the title and heading; the done, failed, warned and shown counts are
// empty spans that the script fills from the rows it finds.
std::string SheetHead(std::size_t inputs) {
  const std::string total = std::to_string(inputs);
  std::string page =
      "<!DOCTYPE html>\n<html lang=en><head><meta charset=utf-8>"
      "<meta name=viewport content=\"width=device-width,initial-scale=1\">"
      "<title>trelvik-cli review: " +
      total + " inputs</title><style>";
  page += kStyle;
  // The sheet starts with data-show=all; on load the script applies whatever the Show select
  // holds. The option values must match the keys of the script's orders and counts and the style's
  // data-show selectors.
  page += "</style></head><body><header><h1>" + total +
          " inputs</h1><div class=counts><span id=done></span><span id=failed></span><span id=warned></span></div>"
          "<label>Order <select id=order><option value=input>as processed</option>"
          "<option value=best>score after, best first</option><option value=worst>score after, worst first</option>"
          "<option value=gain>most improved first</option></select></label>"
          "<label>Show <select id=show><option value=all>all</option><option value=failed>failures</option>"
          "<option value=warned>warnings</option><option value=either>failures or warnings</option></select></label>"
          "<span id=shown></span></header>\n"
          "<div id=sheet data-show=all><div class=head><div>#</div><div>Input</div><div>Photo and axis</div>"
          "<div>Left</div><div>Right</div><div>Values</div><div>Notes</div></div><div id=rows>\n";
  return page;
}

// `index` is zero-based, and every row of one page needs its own, since the script orders and
// breaks ties by it.
std::string SheetRow(const JsonValue& record, std::size_t index, const fs::path& pageFolder) {
  return Row(record, index, pageFolder);
}

// The script must come after all rows: it collects the children of #rows once, when it runs, so
// rows added later would be neither counted nor sorted.
std::string SheetEnd() { return "</div></div><script>" + std::string(kScript) + "</script></body></html>\n"; }

}  // namespace cli
