/*
 * Writes the review page's small pictures of one input under a stem in the page's folder, named by
 * a hash of the input's path. Path adds the face number and kind, and Write encodes a JPEG and
 * commits it, turning a file failure into the input's InputError. Region crops about the face with
 * FaceRegion, shrinks the crop and draws the axis back into its coordinates. Found checks for an
 * earlier run's files instead of writing them. Without --sheet the stem is empty, so the public
 * methods write nothing and Found reports true.
 */
#include "cli/batch/thumbnails.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/batch/file_io.h"
#include "cli/batch/input_error.h"
#include "cli/batch/preview_script.h"
#include "cli/report/trelvik_core_js.h"
#include "image/analysis/axis_geometry.h"
#include "image/codecs/jpeg_encode.h"
#include "image/core/draw_marks.h"
#include "image/core/thumbnail.h"

namespace cli {
namespace {

// How much of the photo about a face its card shows: the face's square
// this many times over, so that the axis can be judged against the head
// and shoulders.
constexpr double kRegionPerFace = 2.4;

constexpr image::Rgb kAxisColour{255, 40, 90};

// The axis over a picture of the photo's region `region`, drawn `scale`
// times the photo's size.
void DrawAxisInRegion(image::Surface& picture, const image::Surface& photo, const image::PixelRect& region,
                      const image::Axis& axis, double scale) {
  // The axis is a point and a direction in the photo's coordinates; x and y move a photo point
  // into the region and scale it to the picture.
  const image::AxisGeometry geometry(photo.Width(), photo.Height(), axis.angle);
  const image::PointF p = geometry.AxisPoint(axis.shift);
  const image::PointF d = geometry.Direction();
  const double reach = photo.Width() + photo.Height();  // crosses the whole photo; the line is clipped
  const auto x = [&](double px) { return scale * (px - region.left); };
  const auto y = [&](double py) { return scale * (py - region.top); };
  image::DrawLine(picture, x(p.x - reach * d.x), y(p.y - reach * d.y), x(p.x + reach * d.x), y(p.y + reach * d.y),
                  kAxisColour, 2);
}

}  // namespace

std::filesystem::path ThumbnailFolder(const std::filesystem::path& page) {
  return page.parent_path() / (page.stem().string() + "_thumbs");
}

std::string WriteWebCore(const std::filesystem::path& folder) {
  const std::span<const std::uint8_t> core = assets::embedded::TrelvikCoreJs();
  // A build without the embedded core writes nothing and reports no error.
  if (core.empty()) return {};
  const std::filesystem::path path = folder / "trelvik_core.js";
  try {
    PendingFile(path, core).Commit(true);
  } catch (const FileError& e) {
    return "cannot write '" + path.string() + "': " + e.what();
  }
  return {};
}

std::string ThumbnailStem(const std::string& inputPath) {
  std::uint64_t hash = 14695981039346656037ull;  // 64-bit FNV-1a
  for (const char c : inputPath) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char text[17];
  // Sixteen zero-padded hex digits fill the 17 chars together with the terminator.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

image::PixelRect FaceRegion(const image::Surface& photo, const std::optional<image::Face>& face) {
  if (!face) return {0, 0, photo.Width(), photo.Height()};
  const image::FaceBox& b = face->box;
  // A 100×120 box gives a 288-pixel side; in a 200×400 photo the width is clamped to 200 and the
  // height stays 288, then left and top are centred on the box and clamped so that the region
  // stays inside the photo.
  const int side = static_cast<int>(std::lround(kRegionPerFace * std::max(b.width, b.height)));
  const int width = std::clamp(side, 1, photo.Width()), height = std::clamp(side, 1, photo.Height());
  const int left = b.left + b.width / 2 - width / 2, top = b.top + b.height / 2 - height / 2;
  return {std::clamp(left, 0, photo.Width() - width), std::clamp(top, 0, photo.Height() - height), width, height};
}

Thumbnails::Thumbnails(const Options& options, const std::string& input) {
  // The stem is the thumbnail folder joined with the hashed input; it stays empty without --sheet,
  // which turns the other methods off.
  if (options.sheet) stem_ = (ThumbnailFolder(*options.sheet) / ThumbnailStem(input)).string();
}

void Thumbnails::Preview(const image::Surface& photo, Record& record) const {
  if (stem_.empty()) return;
  const std::string path = stem_ + ".preview.js";
  try {
    const std::vector<std::uint8_t> jpeg = image::EncodeJpeg(image::Thumbnail(photo, kPreviewSide), kPreviewQuality);
    // The script's id is the hash part alone, the stem's file name.
    const std::string id = std::filesystem::path(stem_).filename().string();
    const std::string script = PreviewScript(id, photo.Width(), photo.Height(), jpeg);
    PendingFile(path, {reinterpret_cast<const std::uint8_t*>(script.data()), script.size()}).Commit(true);
  } catch (const FileError& e) {
    throw InputError("preview " + path + ": " + e.what());
  }
  // The path is set only after the write succeeds, so a failure leaves no preview named in the
  // record.
  record.thumbPreview = path;
}

void Thumbnails::Region(const image::Surface& photo, const AxisChoice& choice, std::size_t face,
                        Record& faceRecord) const {
  if (stem_.empty()) return;
  const image::PixelRect region = FaceRegion(photo, choice.face);
  image::Surface small = image::Thumbnail(image::Crop(photo, region), kFaceRegionSide);
  // Scale is thumbnail pixels per photo pixel across the region: a 640×400 region shrunk to 320
  // wide gives 0.5.
  DrawAxisInRegion(small, photo, region, choice.axis, static_cast<double>(small.Width()) / region.width);
  faceRecord.thumbInput = Write(small, face, "input");
}

void Thumbnails::Result(const image::Surface& result, OutputKind kind, std::size_t face, Record& faceRecord) const {
  if (!Wanted(kind)) return;
  // Only Left and Right pass Wanted, so any kind that is not Left is written as the right picture.
  const bool left = kind == OutputKind::Left;
  (left ? faceRecord.thumbLeft : faceRecord.thumbRight) =
      Write(image::Thumbnail(result, kThumbnailSide), face, left ? "left" : "right");
}

bool Thumbnails::Wanted(OutputKind kind) const {
  return !stem_.empty() && (kind == OutputKind::Left || kind == OutputKind::Right);
}

bool Thumbnails::Found(const std::vector<PlannedOutput>& outputs, Record& record) const {
  if (stem_.empty()) return true;
  Record named;
  named.thumbPreview = stem_ + ".preview.js";
  // Names are made for face 0 only, so the pictures of an earlier run's further faces are not
  // checked.
  named.thumbInput = Path(0, "input");
  for (const PlannedOutput& output : outputs) {
    if (!Wanted(output.kind)) continue;
    const bool left = output.kind == OutputKind::Left;
    (left ? named.thumbLeft : named.thumbRight) = Path(0, left ? "left" : "right");
  }
  for (const std::string* path : {&named.thumbPreview, &named.thumbInput, &named.thumbLeft, &named.thumbRight}) {
    std::error_code error;
    // An empty name, such as a side not among the outputs, is not checked; an error while checking
    // counts as missing.
    if (!path->empty() && !std::filesystem::is_regular_file(*path, error)) return false;
  }
  // The record is changed only when every named picture was found.
  record.thumbPreview = std::move(named.thumbPreview);
  record.thumbInput = std::move(named.thumbInput);
  record.thumbLeft = std::move(named.thumbLeft);
  record.thumbRight = std::move(named.thumbRight);
  return true;
}

// The first face's pictures keep the names they had before faces had cards
// of their own ("<stem>.input.jpg"); a further face's carry its number
// ("<stem>.2.input.jpg").
std::string Thumbnails::Path(std::size_t face, const char* kind) const {
  std::string path = stem_;
  if (face > 0) path.append(".").append(std::to_string(face + 1));
  return path.append(".").append(kind).append(".jpg");
}

std::string Thumbnails::Write(const image::Surface& small, std::size_t face, const char* kind) const {
  const std::string path = Path(face, kind);
  try {
    const std::vector<std::uint8_t> bytes = image::EncodeJpeg(small, 80);
    PendingFile(path, bytes).Commit(true);
  } catch (const FileError& e) {
    throw InputError("small picture " + path + ": " + e.what());
  }
  return path;
}

}  // namespace cli
