/*
 * Turns the text of a corrections file into Correction values. ParseCorrections finds the
 * "corrections" array and hands each entry to Read, which checks its members through small readers
 * that throw Refused with a reason. A refused entry becomes an EntryProblem numbered from 1, and
 * Identify fills in whatever name and face it can still read, for the line EntryName builds.
 * Member names outside kMembers become notes, each name once across the file, and only text that
 * is not JSON or has no corrections list fails the whole parse.
 */
#include "cli/corrections/corrections_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "cli/command_line/safe_text.h"
#include "cli/report/json_report.h"

namespace cli {
namespace {

// What an entry may hold; anything else is told as not known.
const std::set<std::string, std::less<>> kMembers = {"file", "file_bytes", "face", "angle", "shift", "side", "fill"};

// A reason the entry is refused, thrown while reading it.
struct Refused {
  std::string reason;
};

// Throws only when the member is absent; a member of any type is returned for the caller to check.
const Json& Member(const Json& entry, const char* name) {
  const auto member = entry.find(name);
  if (member == entry.end()) throw Refused{std::string("no \"") + name + "\""};
  return *member;
}

// A whole number written either way (12 or 12.0), within [low, high].
std::optional<std::int64_t> WholeNumber(const Json& value, std::int64_t low, std::int64_t high) {
  // An unsigned value above `high` is refused before the cast to int64, so 2^63 cannot wrap to a
  // negative number that passes.
  if (value.is_number_unsigned()) {
    const std::uint64_t number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(high)) return std::nullopt;
    const auto whole = static_cast<std::int64_t>(number);
    return whole < low ? std::nullopt : std::optional(whole);
  }
  if (value.is_number_integer()) {
    const std::int64_t number = value.get<std::int64_t>();
    return number < low || number > high ? std::nullopt : std::optional(number);
  }
  // Otherwise a floating number: 12.0 passes as 12 and 12.5 fails the floor test, while infinity
  // fails the range test, so the cast below stays in range.
  const double number = value.get<double>();
  if (number != std::floor(number) || number < static_cast<double>(low) || number > static_cast<double>(high))
    return std::nullopt;
  return static_cast<std::int64_t>(number);
}

std::string File(const Json& entry) {
  const Json& file = Member(entry, "file");
  // An empty string is refused as well as a value that is not a string.
  if (!file.is_string() || file.get_ref<const std::string&>().empty()) throw Refused{"\"file\" is not a name"};
  const auto bytes = entry.find("file_bytes");
  // file_bytes, when present, takes the place of file because it holds the exact bytes; a bad
  // encoding refuses the entry even when file itself is fine.
  if (bytes == entry.end()) return file.get<std::string>();
  const std::optional<std::string> exact =
      bytes->is_string() ? PercentDecoded(bytes->get_ref<const std::string&>()) : std::nullopt;
  if (!exact) throw Refused{"\"file_bytes\" is not a percent-encoded name"};
  return *exact;
}

int Face(const Json& entry) {
  const Json& face = Member(entry, "face");
  const std::optional<std::int64_t> number =
      face.is_number() ? WholeNumber(face, 1, std::numeric_limits<int>::max()) : std::nullopt;
  if (!number) throw Refused{"\"face\" is not a whole number from 1 (the first face): " + face.dump()};
  return static_cast<int>(*number);
}

// As --rotate takes it.
double Angle(const Json& entry) {
  const Json& angle = Member(entry, "angle");
  if (!angle.is_number()) throw Refused{"\"angle\" is not a number: " + angle.dump()};
  const double degrees = angle.get<double>();
  // Both ends are inclusive, so 180 and -180 pass.
  if (!(degrees >= -180 && degrees <= 180)) throw Refused{"angle " + angle.dump() + " is outside -180 to 180"};
  return degrees;
}

// Whole pixels that --slide takes; whether the photo is wide enough is
// known once it is read.
std::int32_t Shift(const Json& entry) {
  const Json& shift = Member(entry, "shift");
  if (!shift.is_number()) throw Refused{"\"shift\" is not a number: " + shift.dump()};
  using Limits = std::numeric_limits<std::int32_t>;
  // Only the int32 range is checked here; 5000 passes now and is refused later if it exceeds half
  // the photo's width.
  const std::optional<std::int64_t> pixels = WholeNumber(shift, Limits::min(), Limits::max());
  if (!pixels) throw Refused{"shift " + shift.dump() + " is not a whole number of pixels that --slide takes"};
  return static_cast<std::int32_t>(*pixels);
}

std::optional<SideChoice> Side(const Json& entry) {
  const auto side = entry.find("side");
  // A missing or null side means the batch's own side.
  if (side == entry.end() || side->is_null()) return std::nullopt;
  std::string text = side->is_string() ? side->get<std::string>() : std::string();
  // Matched without regard to case, so "Left" and "BOTH" pass; a value that is not a string is
  // left empty and refused with its JSON shown.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (text == "left") return SideChoice::Left;
  if (text == "right") return SideChoice::Right;
  if (text == "both") return SideChoice::Both;
  throw Refused{"\"side\" is not \"left\", \"right\" or \"both\": " + side->dump()};
}

std::optional<bool> Fill(const Json& entry) {
  const auto fill = entry.find("fill");
  // A missing or null fill means the batch's own fill.
  if (fill == entry.end() || fill->is_null()) return std::nullopt;
  if (!fill->is_boolean()) throw Refused{"\"fill\" is not true or false: " + fill->dump()};
  return fill->get<bool>();
}

// The name and face as far as the entry gives them, for its error line.
void Identify(const Json& entry, EntryProblem& problem) {
  // Each reader is tried on its own and its refusal ignored, so an entry with a bad angle still
  // names its file and face.
  if (!entry.is_object()) return;
  try {
    problem.file = File(entry);
  } catch (const Refused&) {
  }
  try {
    problem.face = Face(entry);
  } catch (const Refused&) {
  }
}

Correction Read(const Json& entry, std::size_t number) {
  // Members are read in this order and the first refusal wins, so an entry lacking both face and
  // angle is told only about face.
  if (!entry.is_object()) throw Refused{"not an object"};
  Correction c;
  c.entry = number;
  c.file = File(entry);
  c.face = Face(entry);
  c.angle = Angle(entry);
  c.shift = Shift(entry);
  c.side = Side(entry);
  c.fill = Fill(entry);
  return c;
}

}  // namespace

CorrectionsFile ParseCorrections(std::string_view text) {
  const Json document = ParseJson(text);
  // A document whose top level is not an object is treated as having no list.
  const auto list = document.is_object() ? document.find("corrections") : document.end();
  if (list == document.end() || !list->is_array()) throw JsonError("no \"corrections\" list");
  CorrectionsFile file;
  // Unknown names already noted, so each gets a single note across the whole file.
  std::set<std::string, std::less<>> told;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const Json& entry = (*list)[i];
    try {
      file.corrections.push_back(Read(entry, i + 1));
    } catch (const Refused& refused) {
      // An empty file and face 0 stand for "not named" until Identify fills in what it can read.
      EntryProblem& problem = file.problems.emplace_back(EntryProblem{i + 1, {}, 0, refused.reason});
      Identify(entry, problem);
    }
    // Unknown members are looked for in refused entries as well.
    if (!entry.is_object()) continue;
    for (const auto& [name, value] : entry.items()) {
      // The name is made valid UTF-8 before it goes into the note.
      if (kMembers.count(name) == 0 && told.insert(name).second)
        file.notes.push_back("entry " + std::to_string(i + 1) + ": \"" + ValidUtf8(name) + "\" is not known (ignored)");
    }
  }
  return file;
}

std::string EntryName(const EntryProblem& problem) {
  std::string name = "entry " + std::to_string(problem.entry);
  // Without a file the face is not shown either, even when it is known.
  if (problem.file.empty()) return name;
  name += " (" + TerminalName(problem.file);
  if (problem.face > 0) name += ", face " + std::to_string(problem.face);
  return name + ")";
}

}  // namespace cli
