#pragma once
// One update of the two pictures: the photo turned and shifted into the
// modified picture, one half of that mirrored into the result, the result's
// white background filled when asked. Every caller runs the update through
// RunUpdate, so the order and the sizes the steps share are written once.
//
// All three pictures use the same pixel coordinates: x to the right and y
// downwards from the top-left pixel. The photo's size is the area that the
// mirroring and the fill work over, also where the other pictures are larger.
#include <cstdint>
#include <string_view>

#include "image/core/mirror.h"
#include "image/core/rotate.h"
#include "image/core/surface.h"

namespace image {

struct PictureSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const PictureSize&) const = default;
};

struct UpdateSettings {
  float angleDegrees = 0.0f;  // clockwise on screen, about the photo's centre
  std::int32_t shift = 0;     // pixels to the right
  Side side = Side::Right;    // the half copied into the result
  bool fill = false;          // paint the white background of the result
};

// "LEFT" and "RIGHT" exactly, as the half selector names them; any other name
// mirrors nothing.
Side SideNamed(std::string_view name);

// Where the photo's corners land (`corners` is the blit's parallelogram) with
// its centre moved by the offsets. The half sizes are single precision,
// 185.5 for a width of 371.
RotationPoints TurnCorners(PictureSize size, std::int32_t xOffset, std::int32_t yOffset, float angleDegrees);

// The steps of an update that depend on where the photo and the pictures
// live. A caller that owns drawing handles draws the photo through them and
// shows each picture as it is done; a photo in memory is blitted directly
// (PhotoInMemory below).
class UpdateStages {
 public:
  virtual ~UpdateStages() = default;
  // Draws the photo turned and shifted as `settings` ask into `modified`,
  // white everywhere else, and sets `size` to the photo's size, which stays
  // as it was when there is no photo. True when the photo was drawn.
  virtual bool DrawModifiedPhoto(Surface& modified, const UpdateSettings& settings, PictureSize& size) = 0;
  // Must leave `result` white.
  virtual void ClearResult(Surface& result) { result.Fill(kWhite); }
  // After the background fill, the last step of an update that has one.
  virtual void ResultFilled() {}
};

// A photo held in memory, blitted straight into the modified picture. With no
// photo (nullptr) the modified picture stays white and the size as it was.
class PhotoInMemory : public UpdateStages {
 public:
  explicit PhotoInMemory(const Surface* photo) : photo_(photo) {}
  bool DrawModifiedPhoto(Surface& modified, const UpdateSettings& settings, PictureSize& size) override;

 private:
  const Surface* photo_;
};

// The update: the modified picture first, then the result cleared and the
// `settings.side` half of the modified picture mirrored into it over `size`,
// then the fill when asked. Returns what DrawModifiedPhoto returned.
bool RunUpdate(UpdateStages& stages, Surface& modified, Surface& result, const UpdateSettings& settings,
               PictureSize& size);

// RunUpdate for a photo in memory.
bool RunUpdate(const Surface& photo, Surface& modified, Surface& result, const UpdateSettings& settings);

// The second half of RunUpdate on its own, for a caller that draws several
// results from one modified picture: `result` cleared to white, the
// `settings.side` half of `modified` mirrored into it over `size`, the fill
// when asked.
void DrawResult(const Surface& modified, Surface& result, const UpdateSettings& settings, PictureSize size);

}  // namespace image
