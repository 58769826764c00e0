#pragma once
// What the user sees while a batch runs, on stderr: a bar redrawn in place on
// a terminal when there is more than one input, plain lines otherwise. Errors
// are always one line each, "error: FILE: REASON". Safe to call from the
// worker threads.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <ostream>

#include "cli/report/record.h"

namespace cli {

class Progress {
 public:
  Progress(std::ostream& out, bool terminal, std::size_t total);

  void Done(const Record& record);
  // The closing summary: files done, skipped (when any were), failed, time taken.
  void Finish();

  std::size_t Failed() const;

 private:
  void DrawBar(const std::string& current);
  void ClearBar();

  std::ostream& out_;
  const bool bar_;
  const std::size_t total_;
  std::size_t done_ = 0;
  std::size_t skipped_ = 0;  // --resume: outputs there already
  std::size_t failed_ = 0;
  bool barShown_ = false;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  mutable std::mutex mutex_;
};

}  // namespace cli
