#include "cli/batch/batch.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

#include "cli/batch/job.h"

namespace cli {

std::vector<Record> RunBatch(const std::vector<Input>& inputs, const std::vector<Plan>& plans, const Options& options,
                             Progress& progress, const std::atomic<bool>& stop, const RecordSink& sink) {
  std::vector<Record> records(sink ? 0 : inputs.size());
  std::mutex sinkMutex;
  std::map<std::size_t, Record> waiting;  // done, with an earlier input still running
  std::size_t nextOut = 0;
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    Workspace workspace;
    for (std::size_t i = next++; i < inputs.size(); i = next++) {
      Record record;
      // A skipped input whose record is at hand costs nothing: it keeps it.
      if (stop && !plans[i].Skipped()) {
        record.file = inputs[i].path;
        record.side = SideName(options.side);
        record.error = "interrupted";
      } else {
        record = ProcessInput(inputs[i], plans[i], options, stop, workspace);
      }
      progress.Done(record);
      if (!sink) {
        records[i] = std::move(record);
        continue;
      }
      const std::lock_guard lock(sinkMutex);
      waiting.emplace(i, std::move(record));
      for (auto first = waiting.begin(); first != waiting.end() && first->first == nextOut; first = waiting.begin()) {
        sink(std::move(first->second));
        waiting.erase(first);
        ++nextOut;
      }
    }
  };
  const std::size_t workers = std::min(inputs.size(), static_cast<std::size_t>(std::max(options.jobs, 1)));
  {
    std::vector<std::jthread> pool;
    for (std::size_t w = 1; w < workers; ++w) pool.emplace_back(work);
    work();  // the calling thread is one of the workers
  }          // joins the pool
  return records;
}

}  // namespace cli
