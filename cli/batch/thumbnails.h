#pragma once
// The review page's pictures of one input (--sheet), in a folder beside the
// page, each written as soon as its picture exists:
// - per face, the region about the face (the whole photo when the axis is
//   the whole photo's) with its axis drawn, and the two results;
// - per input, a preview of the decoded, upright photo for the page's
//   editor, as a small script (preview_script.h): a picture loaded from a
//   file:// page would taint the editor's canvas, the script's bytes do not.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch/axis_choice.h"
#include "cli/batch/output_plan.h"
#include "cli/command_line/options.h"
#include "cli/report/record.h"
#include "image/core/crop.h"
#include "image/core/surface.h"

namespace cli {

// Longest side of a face's region on its card, in pixels.
inline constexpr int kFaceRegionSide = 320;
// Longest side of the results' pictures on a card.
inline constexpr int kThumbnailSide = 240;
// Longest side of the editor's preview: about the editor's working size.
inline constexpr int kPreviewSide = 1000;
// The preview's JPEG quality: a 12-megapixel photo's preview comes to about
// 150 KB (200 KB as the script's base64), so 1,000 photos stay under 300 MB.
inline constexpr int kPreviewQuality = 85;

// "review.html" -> "review_thumbs" beside it.
std::filesystem::path ThumbnailFolder(const std::filesystem::path& page);

// The drawing core compiled to WebAssembly, which the page's editor loads
// from the pictures' folder: written there as trelvik_core.js (nothing in a
// build without it). An error message, or "" when written.
std::string WriteWebCore(const std::filesystem::path& folder);

// What names an input's pictures inside that folder: a hash of its path as
// given, so that the jobs of a sharded run never pick the same name.
std::string ThumbnailStem(const std::string& inputPath);

// The part of the photo a face's card shows: the face's square widened
// about its middle, kept inside the photo; the whole photo without a face.
image::PixelRect FaceRegion(const image::Surface& photo, const std::optional<image::Face>& face);

// Writes nothing without --sheet. The paths written go to the record.
// Throws InputError when a picture cannot be written.
class Thumbnails {
 public:
  Thumbnails(const Options& options, const std::string& input);

  // The editor's preview of the whole photo (once per input).
  void Preview(const image::Surface& photo, Record& record) const;
  // The (face + 1)-th face's region with its axis: the line that the
  // drawing turns and shifts onto the centre column, carried back into the
  // photo. `faceRecord` is that face's record.
  void Region(const image::Surface& photo, const AxisChoice& choice, std::size_t face, Record& faceRecord) const;
  // A result as written (cut to the face with --crop); the modified photo has none.
  void Result(const image::Surface& result, OutputKind kind, std::size_t face, Record& faceRecord) const;
  // Whether Result makes a picture of that kind.
  bool Wanted(OutputKind kind) const;

  // --resume, an input skipped: whether the pictures an earlier run made of
  // it for this page are all there (the preview, those of the first face and
  // of each of its results among `outputs`); if so, the record names them.
  // True without --sheet.
  bool Found(const std::vector<PlannedOutput>& outputs, Record& record) const;

 private:
  std::string Path(std::size_t face, const char* kind) const;
  std::string Write(const image::Surface& small, std::size_t face, const char* kind) const;

  std::string stem_;  // empty: none wanted
};

}  // namespace cli
