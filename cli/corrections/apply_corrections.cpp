/*
 * Carries out --corrections. ReadStart reads the corrections file and the batch's report, and
 * checks the review page, before anything is drawn, so any problem there ends as a usage error.
 * RunCorrections then parses the file and plans which report record each entry touches. It redraws
 * each planned input's corrected faces and patches the matching records in place in the report
 * held in memory. Problems from parsing, planning and drawing are gathered into one list, sorted
 * by entry and told together, and the report and page are rewritten from all records only when at
 * least one face was corrected.
 */
#include "cli/corrections/apply_corrections.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/batch/file_io.h"
#include "cli/batch/inputs.h"
#include "cli/batch/thumbnails.h"
#include "cli/batch/workspace.h"
#include "cli/command_line/command.h"
#include "cli/command_line/safe_text.h"
#include "cli/corrections/corrected_input.h"
#include "cli/corrections/corrections_file.h"
#include "cli/corrections/corrections_plan.h"
#include "cli/report/json_report.h"
#include "cli/report/report_page_writer.h"
#include "cli/report/resume.h"
#include "cli/report/review_page.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

// What is read before any work; a problem with it is a usage error.
struct Start {
  std::string corrections;    // the file's text
  std::vector<Json> records;  // the batch's report
  // Empty when everything was read; otherwise the first problem met, and the steps after it were
  // not taken.
  std::string problem;
};

std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Fills `records` and returns an empty string on success, or a reason; the existence and head
// checks come first so that a missing file or another program's file is told plainly instead of as
// a read or parse error.
std::string ReadReport(const Options& options, std::vector<Json>& records) {
  const std::string& report = *options.report;
  std::error_code error;
  if (!fs::exists(report, error))
    return "report " + report + " does not exist: --corrections rewrites the report of the batch it corrects";
  if (!BeginsAs(report, ReportHead())) return "report " + report + " is not a report of trelvik-cli";
  try {
    records = ReportRecords(Text(ReadInputFile(report)));
  } catch (const FileError& e) {
    return "cannot read the report " + report + ": " + e.what();
  } catch (const JsonError& e) {
    return "report " + report + " cannot be read back: " + e.what();
  }
  return {};
}

// The page is replaced only when this program wrote it; its small pictures'
// folder is made when missing.
std::string CheckPage(const Options& options) {
  // Without --sheet there is no page to check.
  if (!options.sheet) return {};
  const fs::path page(*options.sheet);
  // A bare name such as page.html has an empty parent, so its folder is taken as the current one.
  const fs::path folder = page.parent_path().empty() ? fs::path(".") : page.parent_path();
  std::error_code error;
  if (!fs::is_directory(folder, error)) return "review page folder '" + folder.string() + "' does not exist";
  // Checking the symlink status makes a symbolic link at the page's path count as existing even
  // when its target is missing, so it too must pass the head check.
  if (fs::exists(fs::symlink_status(page, error)) && !BeginsAs(page, ReviewPageStart()))
    return "review page " + page.string() + " exists and is not a review page of trelvik-cli";
  // Compared by identity, not by spelling, so two different paths to one file are still caught
  // before the page could overwrite the report.
  if (FileIdentity(page) == FileIdentity(*options.report)) return "the review page and the report are the same file";
  // An already existing directory leaves `error` clear, so only a real failure to make the folder
  // is returned.
  fs::create_directory(ThumbnailFolder(page), error);
  if (error) return "cannot make the folder '" + ThumbnailFolder(page).string() + "': " + error.message();
  return {};
}

Start ReadStart(const Options& options) {
  Start start;
  try {
    // The corrections file is read first; if it cannot be read, the report and page are not looked
    // at.
    start.corrections = Text(ReadInputFile(*options.corrections));
  } catch (const FileError& e) {
    start.problem = "cannot read the corrections file " + *options.corrections + ": " + e.what();
    return start;
  }
  start.problem = ReadReport(options, start.records);
  if (start.problem.empty()) start.problem = CheckPage(options);
  return start;
}

// The face's record in the report takes its corrected values; the input's
// record is no longer one that --resume skipped.
void Patch(Json& record, int face, const Record& values) {
  // Face 1 is the input's own record and face k above 1 is other_faces[k-2], so face 3 is
  // other_faces[1].
  Json& target = face == 1 ? record : record.at("other_faces").at(static_cast<std::size_t>(face - 2));
  const Json fresh = RecordJson(values);
  // Only these fields are replaced; each one's "_bytes" twin is copied when the new record has one
  // and erased when it does not, so an old exact-bytes value cannot outlive the text it belonged
  // to.
  for (const std::string_view name : {field::kAngle, field::kShift, std::string_view("side"), field::kScoreAfter,
                                      field::kOutputs, std::string_view("axis_from"), field::kWarning}) {
    const std::string key(name), bytes = key + "_bytes";
    target[key] = fresh.at(key);
    if (fresh.contains(bytes)) {
      target[bytes] = fresh.at(bytes);
    } else {
      target.erase(bytes);
    }
  }
  // The skipped mark is removed only when face 1, the input's own record, is patched.
  if (face == 1) record.erase(std::string(field::kSkipped));
  // Every face's pictures are drawn again; the input's preview (its photo)
  // stays as the batch wrote it.
  for (const std::string& key : {std::string(field::kThumbnails), std::string(field::kThumbnails) + "_bytes"}) {
    if (!fresh.contains(key)) continue;
    // A missing or non-object member becomes an empty object before merging, so each kind the new
    // record has overwrites its entry while kinds it lacks, such as the preview, keep the batch's
    // value.
    if (!target.contains(key) || !target[key].is_object()) target[key] = Json::object();
    for (const auto& [kind, picture] : fresh.at(key).items()) target[key][kind] = picture;
  }
}

// A side narrower than the batch's draws fewer outputs: those it does not
// are left as the batch drew them, and no longer listed.
void TellKept(const Json& record, const CorrectedFace& face, const std::string& shown, std::ostream& err) {
  // Each output the earlier record listed but the new drawing did not make gets a note; for
  // example, a face first drawn with both sides and now with side left names its right output.
  const int k = face.correction.face;
  const Json& earlier = k == 1 ? record : record.at("other_faces").at(static_cast<std::size_t>(k - 2));
  const Json listed = ExactNames(earlier, field::kOutputs);
  if (!listed.is_array()) return;
  for (const Json& output : listed) {
    const std::vector<std::string>& now = face.values.outputs;
    if (std::find(now.begin(), now.end(), output.get<std::string>()) != now.end()) continue;
    err << "note: " << shown << ": entry " << face.correction.entry << ": " << TerminalName(output.get<std::string>())
        << " is left as the batch drew it (side " << face.values.side << ")\n";
  }
}

std::string Degrees(double angle) {
  char text[32];
  // %.10g keeps up to ten significant digits and drops trailing zeros, so -3.5 prints as -3.5 and
  // 12 as 12.
  std::snprintf(text, sizeof text, "%.10g", angle);
  return text;
}

// The report and page written again from every record, corrected or not.
bool Rewrite(const Options& options, const std::vector<Json>& records, std::ostream& err) {
  try {
    // Every record, corrected or not, is handed to the writer in the report's order; a FileError
    // from any step becomes one error line and a false result.
    ReportPageWriter files(options, records.size());
    for (const Json& record : records) files.Add(record);
    return files.Finish(err);
  } catch (const FileError& e) {
    err << "error: cannot write the report or review page: " << TerminalText(e.what()) << "\n";
    return false;
  }
}

}  // namespace

int RunCorrections(const Options& options, std::ostream& err, const std::atomic<bool>& stop) {
  Start start = ReadStart(options);
  // Any problem from ReadStart is a usage error, told before the corrections file is parsed.
  if (!start.problem.empty()) {
    err << "trelvik-cli: " << TerminalText(start.problem) << "\n";
    return kExitUsage;
  }
  const std::string shown = TerminalName(*options.corrections);
  CorrectionsFile file;
  try {
    file = ParseCorrections(start.corrections);
  } catch (const JsonError& e) {
    // Text that is not JSON or has no corrections list fails the run, but is not a usage error.
    err << "error: " << shown << ": not a corrections file: " << TerminalText(e.what()) << "\n";
    return kExitSomeFailed;
  }
  for (const std::string& note : file.notes) err << "note: " << shown << ": " << TerminalText(note) << "\n";

  const CorrectionsPlan plan = PlanCorrections(file.corrections, start.records, ExpandInputs(options.inputs));
  std::vector<EntryProblem> problems = file.problems;
  // Planning problems join those from parsing, so every refused entry is told in the same list.
  problems.insert(problems.end(), plan.problems.begin(), plan.problems.end());
  std::size_t corrected = 0;
  Workspace workspace;
  for (const InputCorrections& input : plan.inputs) {
    Json& record = start.records[input.record];
    for (const CorrectedFace& face : RedrawCorrected(input, record, options, stop, workspace)) {
      const Correction& c = face.correction;
      // A face that failed becomes an entry problem and its record is left as it was.
      if (!face.error.empty()) {
        problems.push_back({c.entry, c.file, c.face, face.error});
        continue;
      }
      // TellKept reads the record's old outputs, so it must run before Patch replaces them.
      TellKept(record, face, shown, err);
      Patch(record, c.face, face.values);
      ++corrected;
      err << "corrected: " << TerminalName(c.file) << " face " << c.face << ": angle " << Degrees(c.angle) << ", shift "
          << c.shift << "\n";
    }
  }
  // Sorted by entry number so that errors read in the file's order whichever stage found them;
  // std::sort is not stable, so two problems of one entry may come in either order.
  std::sort(problems.begin(), problems.end(),
            [](const EntryProblem& a, const EntryProblem& b) { return a.entry < b.entry; });
  for (const EntryProblem& p : problems)
    err << "error: " << shown << ": " << EntryName(p) << ": " << TerminalText(p.reason) << "\n";
  // Nothing drawn, nothing rewritten.
  const bool written = corrected == 0 || Rewrite(options, start.records, err);
  err << corrected << (corrected == 1 ? " face" : " faces") << " corrected";
  if (!problems.empty())
    err << ", " << problems.size() << (problems.size() == 1 ? " entry" : " entries") << " not applied";
  err << "\n";
  // For example, 3 faces corrected and 1 entry refused gives kExitSomeFailed, as does a failed
  // rewrite with no refused entry.
  return problems.empty() && written ? kExitAllDone : kExitSomeFailed;
}

}  // namespace cli
