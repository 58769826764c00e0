#pragma once
// A corrections file: the axes a user set by hand for some faces of a batch.
// The review page's "Save corrections" writes one, and other tools may:
//   {"corrections": [{"file": "shots/a.jpg", "face": 1, "angle": -3.5,
//                     "shift": 12, "side": "both", "fill": false}]}
// `file` names the input as the batch's report does (a name that is not
// UTF-8 also as `file_bytes`, percent-encoded as the report writes it);
// `face` counts from 1 in the report's order (the input's own record, then
// its other faces); `side` and `fill` are optional, the batch's by default.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line/options.h"

namespace cli {

struct Correction {
  std::size_t entry = 0;  // its place in the file, from 1
  std::string file;       // exactly as the report names the input
  int face = 1;
  double angle = 0;  // degrees, as the file writes it
  std::int32_t shift = 0;
  std::optional<SideChoice> side;
  std::optional<bool> fill;
};

// An entry that is not applied, and why.
struct EntryProblem {
  std::size_t entry = 0;
  std::string file;  // empty when the entry names none
  int face = 0;      // 0 when the entry names none
  std::string reason;
};

struct CorrectionsFile {
  std::vector<Correction> corrections;  // the well-formed entries, in order
  std::vector<EntryProblem> problems;   // the others
  // Members no entry has, each once ("entry 2: \"shfit\" is not known"):
  // told, not refused, so that a tool may add its own.
  std::vector<std::string> notes;
};

// Throws JsonError when the text is not JSON or holds no "corrections" list.
CorrectionsFile ParseCorrections(std::string_view text);

// "entry 3 (shots/a.jpg, face 2)" for a line on a terminal, the name shown
// safely.
std::string EntryName(const EntryProblem& problem);

}  // namespace cli
