#include "cli/batch/thumbnails.h"

#include <cstdint>
#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/batch/file_io.h"
#include "cli/batch/input_error.h"
#include "image/analysis/overlay.h"
#include "image/codecs/jpeg_encode.h"
#include "image/core/thumbnail.h"

namespace cli {

std::filesystem::path ThumbnailFolder(const std::filesystem::path& page) {
  return page.parent_path() / (page.stem().string() + "_thumbs");
}

std::string ThumbnailStem(const std::string& inputPath) {
  std::uint64_t hash = 14695981039346656037ull;  // 64-bit FNV-1a
  for (const char c : inputPath) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

Thumbnails::Thumbnails(const Options& options, const std::string& input) {
  if (options.sheet) stem_ = (ThumbnailFolder(*options.sheet) / ThumbnailStem(input)).string();
}

void Thumbnails::Photo(const image::Surface& photo, const image::Axis& axis, Record& record) const {
  if (stem_.empty()) return;
  image::Surface small = image::Thumbnail(photo, kThumbnailSide);
  image::DrawAxis(small, photo.Width(), photo.Height(), axis.angle, axis.shift,
                  static_cast<double>(small.Width()) / photo.Width(), image::Rgb{255, 40, 90}, 2);
  record.thumbInput = Write(small, "input");
}

void Thumbnails::Result(const image::Surface& result, OutputKind kind, Record& record) const {
  if (!Wanted(kind)) return;
  const bool left = kind == OutputKind::Left;
  (left ? record.thumbLeft : record.thumbRight) =
      Write(image::Thumbnail(result, kThumbnailSide), left ? "left" : "right");
}

bool Thumbnails::Wanted(OutputKind kind) const {
  return !stem_.empty() && (kind == OutputKind::Left || kind == OutputKind::Right);
}

bool Thumbnails::Found(const std::vector<PlannedOutput>& outputs, Record& record) const {
  if (stem_.empty()) return true;
  Record named;
  named.thumbInput = Path("input");
  for (const PlannedOutput& output : outputs) {
    if (!Wanted(output.kind)) continue;
    const bool left = output.kind == OutputKind::Left;
    (left ? named.thumbLeft : named.thumbRight) = Path(left ? "left" : "right");
  }
  for (const std::string* path : {&named.thumbInput, &named.thumbLeft, &named.thumbRight}) {
    std::error_code error;
    if (!path->empty() && !std::filesystem::is_regular_file(*path, error)) return false;
  }
  record.thumbInput = std::move(named.thumbInput);
  record.thumbLeft = std::move(named.thumbLeft);
  record.thumbRight = std::move(named.thumbRight);
  return true;
}

std::string Thumbnails::Path(const char* kind) const { return stem_ + "." + kind + ".jpg"; }

std::string Thumbnails::Write(const image::Surface& small, const char* kind) const {
  const std::string path = Path(kind);
  try {
    const std::vector<std::uint8_t> bytes = image::EncodeJpeg(small, 80);
    PendingFile(path, bytes).Commit(true);
  } catch (const FileError& e) {
    throw InputError("small picture " + path + ": " + e.what());
  }
  return path;
}

}  // namespace cli
