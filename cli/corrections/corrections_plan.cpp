/*
 * Checks each correction against the batch's inputs and report, then groups those that stand by
 * record and face. Corrections that Problem refuses become EntryProblems, and the rest are
 * collected in a map keyed by record index and face. A face whose entries disagree gives one
 * problem per entry. An agreeing face adds its first entry to its record's InputCorrections.
 */
#include "cli/corrections/corrections_plan.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace cli {
namespace {

bool SameValues(const Correction& a, const Correction& b) {
  return a.angle == b.angle && a.shift == b.shift && a.side == b.side && a.fill == b.fill;
}

// Why the correction cannot be applied to the record, or nothing.
std::string Problem(const Correction& c, const Json* record, bool given) {
  if (!given) return "not an input of this run (give the batch's inputs)";
  if (record == nullptr) return "not in the report (give the batch's --report)";
  const auto error = record->find(std::string(field::kError));
  if (error != record->end() && error->is_string())
    return "the batch did not draw it (" + error->get<std::string>() + "): run it again before correcting it";
  const std::size_t faces = FacesOf(*record);
  // With two other faces FacesOf gives 3, so face 3 passes and face 4 is refused; a negative face
  // converts to a huge size and is refused as well.
  if (static_cast<std::size_t>(c.face) > faces) {
    return "face " + std::to_string(c.face) + " does not exist: the report has " + std::to_string(faces) +
           (faces == 1 ? " face" : " faces") + " for it";
  }
  return {};
}

}  // namespace

std::size_t FacesOf(const Json& record) {
  const auto others = record.find("other_faces");
  // A missing or non-array other_faces counts as none, so every record has at least one face.
  return 1 + (others != record.end() && others->is_array() ? others->size() : 0);
}

CorrectionsPlan PlanCorrections(const std::vector<Correction>& corrections, const std::vector<Json>& records,
                                const std::vector<Input>& inputs) {
  std::set<std::string> given;
  for (const Input& input : inputs) given.insert(input.path);
  std::map<std::string, std::size_t> byFile;  // the first record of each exact name
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Json name = ExactNames(records[i], field::kFile);
    // emplace leaves an existing key alone, so a repeated name keeps its first record.
    if (name.is_string()) byFile.emplace(name.get<std::string>(), i);
  }

  CorrectionsPlan plan;
  std::map<std::pair<std::size_t, int>, std::vector<Correction>> byFace;
  for (const Correction& c : corrections) {
    const auto found = byFile.find(c.file);
    const Json* record = found == byFile.end() ? nullptr : &records[found->second];
    if (const std::string problem = Problem(c, record, given.count(c.file) > 0); !problem.empty()) {
      plan.problems.push_back({c.entry, c.file, c.face, problem});
      continue;
    }
    // Problem refuses a null record, so found is not end() here.
    byFace[{found->second, c.face}].push_back(c);
  }
  for (const auto& grouped : byFace) {
    // Named apart: a structured binding cannot be captured by Clang 14.
    const std::size_t record = grouped.first.first;
    const std::vector<Correction>& same = grouped.second;
    const bool agree =
        std::all_of(same.begin(), same.end(), [&](const Correction& c) { return SameValues(c, same[0]); });
    if (!agree) {
      for (const Correction& c : same) {
        std::string others;
        // Entries 3 and 7 disagreeing each get "entries 3, 7 set this face differently".
        for (const Correction& o : same) others += (others.empty() ? "" : ", ") + std::to_string(o.entry);
        plan.problems.push_back({c.entry, c.file, c.face, "entries " + others + " set this face differently"});
      }
      continue;
    }
    // The map orders its keys by record and then face, so one record's faces arrive together and
    // in face order.
    if (plan.inputs.empty() || plan.inputs.back().record != record) plan.inputs.push_back({record, {}});
    plan.inputs.back().corrections.push_back(same[0]);
  }
  std::sort(plan.problems.begin(), plan.problems.end(),
            [](const EntryProblem& a, const EntryProblem& b) { return a.entry < b.entry; });
  return plan;
}

}  // namespace cli
