#pragma once
// A plain batch's JPEG or PNG drawn a band of rows at a time, from the decoder
// straight to the JPEG writers, with the outputs as the whole drawing gives
// them: memory for a few dozen rows instead of three whole pictures (a
// 50-megapixel photo and its pictures are 600 MB), and no pass over any of
// them. Nothing may ask for the whole photo at once: no faces or axis search,
// no review page, no scores for a report; and the photo's turn must keep its
// rows as they are (see image/core/banded_update.h).
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "cli/encoded_output.h"
#include "cli/options.h"
#include "cli/output_plan.h"
#include "cli/record.h"
#include "cli/workspace.h"

namespace cli {

// Whether the options allow it.
bool BandsCanServe(const Options& options, const Plan& plan);
// Whether the file is of a format read in bands: JPEG or PNG.
bool BandsCanRead(std::span<const std::uint8_t> bytes);

// The outputs of the JPEG or PNG, encoded and written aside; the record gets
// the angle and shift. Empty when this photo must be drawn whole after all
// (stored turned, an interlaced PNG, or a turn that moves rows). Throws
// InputError or CodecError.
std::optional<std::vector<EncodedOutput>> RenderInBands(std::span<const std::uint8_t> bytes, const Plan& plan,
                                                        const Options& options, const std::atomic<bool>& stop,
                                                        Workspace& workspace, Record& record);

}  // namespace cli
