#include "cli/report/report_page_writer.h"

#include <string>
#include <system_error>

#include "cli/command_line/safe_text.h"
#include "cli/report/json_report.h"
#include "cli/report/review_page.h"

namespace cli {
namespace {

bool Told(const std::string& path, const std::string& problem, std::ostream& err) {
  if (problem.empty()) return true;
  err << "error: " << TerminalName(path) << ": " << TerminalText(problem) << "\n";
  return false;
}

}  // namespace

std::filesystem::path PageFolder(const Options& options) {
  std::error_code error;
  const std::filesystem::path page(*options.sheet);
  const std::filesystem::path folder = page.parent_path().empty() ? std::filesystem::path(".") : page.parent_path();
  return std::filesystem::absolute(folder, error).lexically_normal();
}

ReportPageWriter::ReportPageWriter(const Options& options, std::size_t inputs) : options_(options) {
  if (options.report) {
    report_.emplace(*options.report);
    report_->Add(ReportHead());
  }
  if (options.sheet) {
    sheet_.emplace(*options.sheet);
    sheet_->Add(ReviewPageHead(inputs));
    pageFolder_ = PageFolder(options);
  }
}

// The report and the page take the same object.
void ReportPageWriter::Add(const Record& record) { Add(RecordJson(record)); }

void ReportPageWriter::Add(const Json& value) {
  if (report_) report_->Add(ReportEntry(value, count_ == 0));
  if (sheet_) sheet_->Add(ReviewPageRow(value, count_, pageFolder_));
  ++count_;
}

bool ReportPageWriter::Finish(std::ostream& err) {
  bool fine = true;
  // --resume replaces the report and page of the run it goes on with, and
  // --corrections those of the batch it corrects (checked before any work
  // to be files of this program).
  const bool replace = options_.force || options_.resume || options_.corrections;
  if (report_) {
    report_->Add(ReportEnd(count_ == 0));
    fine &= Told(*options_.report, report_->Finish(replace), err);
  }
  if (sheet_) {
    sheet_->Add(ReviewPageEnd());
    fine &= Told(*options_.sheet, sheet_->Finish(replace), err);
  }
  return fine;
}

}  // namespace cli
