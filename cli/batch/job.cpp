#include "cli/batch/job.h"

#include <optional>
#include <vector>

#include "cli/batch/banded_render.h"
#include "cli/batch/encoded_output.h"
#include "cli/batch/input_job.h"
#include "cli/batch/skipped_input.h"
#include "cli/batch/whole_render.h"

namespace cli {
namespace {

// Every step of one input: the way it is drawn and its axes chosen, its
// outputs drawn and written aside, then named; its record says what became
// of it. JPEG outputs are drawn in bands wherever nothing asks for the whole
// pictures (banded_render.h); a plain batch reads the photo in bands too
// where its turn keeps the rows.
void Run(const InputJob& job, Record& record) {
  RecordFailures(record, [&] {
    const std::span<const std::uint8_t> bytes = ReadInput(record.file, job.workspace);
    std::vector<EncodedOutput> outputs;
    if (std::optional<BandedPhoto> banded = BandedPhoto::Open(bytes, job.plan, job.options)) {
      outputs = banded->Render(job, record);
    } else {
      const ChosenPhoto photo = DecodeAndChoose(bytes, job.options, record);
      outputs =
          BandsCanServe(job.options, job.plan) ? RenderBands(photo, job, record) : RenderWhole(photo, job, record);
    }
    CommitOutputs(outputs, job.stop, job.options.force || job.plan.replace, record);
  });
}

}  // namespace

Record ProcessInput(const Input& input, const Plan& plan, const Options& options, const std::atomic<bool>& stop,
                    Workspace& workspace) {
  Record record;
  record.file = input.path;
  record.side = SideName(options.side);
  const InputJob job{plan, options, stop, workspace};
  if (!plan.error.empty()) {
    record.error = plan.error;
  } else if (plan.Skipped()) {
    RecordSkipped(job, record);
  } else {
    Run(job, record);
  }
  return record;
}

}  // namespace cli
