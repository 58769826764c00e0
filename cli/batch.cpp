/*
 * Runs every input's job on a pool of threads that share an atomic counter. Each worker claims the
 * next index and fills only that record's slot, so the records stay in input order. The calling
 * thread works too.
 */
#include "cli/batch.h"

#include <algorithm>
#include <thread>

#include "cli/job.h"

namespace cli {

std::vector<Record> RunBatch(const std::vector<Input>& inputs, const std::vector<Plan>& plans,
                             const Options& options, Progress& progress, const std::atomic<bool>& stop) {
  std::vector<Record> records(inputs.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // next++ hands each index to exactly one worker, and a worker quits once its index is past the
    // end.
    for (std::size_t i = next++; i < inputs.size(); i = next++) {
      if (stop) {
        records[i].file = inputs[i].path;
        records[i].side = SideName(options.side);
        records[i].error = "interrupted";
      } else {
        records[i] = ProcessInput(inputs[i], plans[i], options, stop);
      }
      progress.Done(records[i]);
    }
  };
  // Fewer than one job still gives one worker, and there are never more workers than inputs. For
  // example, 3 inputs with 8 jobs gives 3 workers: two threads plus the caller.
  const std::size_t workers =
      std::min(inputs.size(), static_cast<std::size_t>(std::max(options.jobs, 1)));
  {
    std::vector<std::jthread> pool;
    for (std::size_t w = 1; w < workers; ++w) pool.emplace_back(work);
    work();  // the calling thread is one of the workers
  }  // joins the pool
  // Every thread has joined by here, so every slot is filled.
  return records;
}

}  // namespace cli
