#pragma once
// --resume, an input whose outputs are all there: its record, made without
// drawing its outputs again.
#include "cli/batch/input_job.h"

namespace cli {

// The record from the report being replaced, when that has one and the
// page's small pictures of the input are there. Else, when a report or page
// wants the record, the input is read and its axes chosen again as when it
// was done, so that its record and small pictures come out the same. Else
// the record only names the outputs. Never throws: a failure is the
// record's error.
void RecordSkipped(const InputJob& job, Record& record);

}  // namespace cli
