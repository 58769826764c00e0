#include "cli/command_line/progress.h"

#include <cstdio>
#include <string>

#include "cli/command_line/safe_text.h"

namespace cli {
namespace {

constexpr std::size_t kBarWidth = 30;
constexpr std::size_t kNameWidth = 40;

// The end of a name as the terminal shows it, cut where a character starts.
std::string Shortened(const std::string& name) {
  const std::string shown = TerminalName(name);
  if (shown.size() <= kNameWidth) return shown;
  std::size_t from = shown.size() - (kNameWidth - 3);
  while (from < shown.size() && (static_cast<unsigned char>(shown[from]) & 0xC0) == 0x80) ++from;
  return "..." + shown.substr(from);
}

// "done: FILE (angle A, shift S) -> OUTPUTS", with "face K of N" after the
// name when the input has several faces, each with its own axis.
void DoneLine(std::ostream& out, const std::string& file, const std::string& face, const Record& r) {
  char angle[32];
  std::snprintf(angle, sizeof angle, "%.10g", r.angle.value_or(0.0));
  out << "done: " << file << face << " (angle " << angle << ", shift " << r.shift.value_or(0) << ") ->";
  for (const std::string& output : r.outputs) out << " " << TerminalName(output);
  out << "\n";
}

}  // namespace

Progress::Progress(std::ostream& out, bool terminal, std::size_t total)
    : out_(out), bar_(terminal && total > 1), total_(total) {
  if (bar_) DrawBar("");
}

void Progress::ClearBar() {
  if (barShown_) out_ << "\r\033[K";
  barShown_ = false;
}

void Progress::DrawBar(const std::string& current) {
  const std::size_t finished = done_ + skipped_ + failed_;
  const std::size_t filled = total_ == 0 ? kBarWidth : finished * kBarWidth / total_;
  out_ << "\r\033[K[" << std::string(filled, '#') << std::string(kBarWidth - filled, '.') << "] " << finished << "/"
       << total_;
  if (skipped_ > 0) out_ << " (" << skipped_ << " skipped)";
  if (failed_ > 0) out_ << " (" << failed_ << " failed)";
  if (!current.empty()) out_ << " " << Shortened(current);
  out_.flush();
  barShown_ = true;
}

void Progress::Done(const Record& record) {
  const std::lock_guard lock(mutex_);
  if (record.Failed()) {
    ++failed_;
  } else if (record.Skipped()) {
    ++skipped_;
  } else {
    ++done_;
  }
  ClearBar();
  // Names and reasons come from outside: nothing in them may steer the terminal.
  const std::string file = TerminalName(record.file);
  // A skipped input's note was told when it was done.
  if (!record.note.empty() && !record.Skipped()) out_ << "note: " << file << ": " << TerminalText(record.note) << "\n";
  if (record.Failed()) {
    out_ << "error: " << file << ": " << TerminalText(record.error) << "\n";
  } else if (record.Skipped()) {
    if (!bar_) out_ << "skipped: " << file << " (" << TerminalText(record.skipped) << ")\n";
  } else if (!bar_) {
    // One line per face: each has its own axis and outputs.
    const std::size_t faces = record.otherFaces.size() + 1;
    for (std::size_t k = 0; k < faces; ++k) {
      const std::string face = faces == 1 ? "" : " face " + std::to_string(k + 1) + " of " + std::to_string(faces);
      DoneLine(out_, file, face, k == 0 ? record : record.otherFaces[k - 1]);
    }
  }
  if (bar_) {
    DrawBar(record.file);
  } else {
    out_.flush();
  }
}

void Progress::Finish() {
  const std::lock_guard lock(mutex_);
  ClearBar();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  char time[32];
  std::snprintf(time, sizeof time, "%.2f s", seconds);
  out_ << total_ << (total_ == 1 ? " input: " : " inputs: ") << done_ << " done, ";
  if (skipped_ > 0) out_ << skipped_ << " skipped (outputs exist), ";
  out_ << failed_ << " failed, " << time << "\n";
  out_.flush();
}

std::size_t Progress::Failed() const {
  const std::lock_guard lock(mutex_);
  return failed_;
}

}  // namespace cli
