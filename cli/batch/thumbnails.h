#pragma once
// The review page's small pictures of one input (--sheet): the photo with its
// axis drawn, and the two results, each a JPEG written as soon as its picture
// exists, in a folder beside the page.
#include <filesystem>
#include <string>
#include <vector>

#include "cli/batch/axis_choice.h"
#include "cli/batch/output_plan.h"
#include "cli/command_line/options.h"
#include "cli/report/record.h"
#include "image/core/surface.h"

namespace cli {

// Longest side of the small pictures, in pixels.
inline constexpr int kThumbnailSide = 160;

// "review.html" -> "review_thumbs" beside it.
std::filesystem::path ThumbnailFolder(const std::filesystem::path& page);

// What names an input's small pictures inside that folder: a hash of its
// path as given, so that the jobs of a sharded run never pick the same name.
std::string ThumbnailStem(const std::string& inputPath);

// Writes nothing without --sheet. The paths written go to the record.
// Throws InputError when a picture cannot be written.
class Thumbnails {
 public:
  Thumbnails(const Options& options, const std::string& input);

  // The photo with its axis: the line that the drawing turns and shifts onto
  // the centre column, carried back into the photo.
  void Photo(const image::Surface& photo, const image::Axis& axis, Record& record) const;
  // A result as written (cut to the face with --crop); the modified photo has none.
  void Result(const image::Surface& result, OutputKind kind, Record& record) const;
  // Whether Result makes a picture of that kind.
  bool Wanted(OutputKind kind) const;

  // --resume, an input skipped: whether the pictures an earlier run made of
  // it for this page are all there (those of the input and of each result
  // among `outputs`); if so, the record names them. True without --sheet.
  bool Found(const std::vector<PlannedOutput>& outputs, Record& record) const;

 private:
  std::string Path(const char* kind) const;
  std::string Write(const image::Surface& small, const char* kind) const;

  std::string stem_;  // empty: none wanted
};

}  // namespace cli
