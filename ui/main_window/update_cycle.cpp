// The update cycle: every event that can change an input ends in one
// UpdateAll, which recomputes the value boxes, the modified photo and the
// result from scratch. Nothing is cached between updates.
#include <string>

#include "image/core/numeric.h"
#include "image/core/update_pipeline.h"
#include "ui/main_window/frm_main.h"
#include "ui/toolkit/application.h"

void FrmMain::Form_Activate() { UpdateAll(); }
void FrmMain::chkBGFill_Click() { UpdateAll(); }
void FrmMain::HScrollRotate_Change() { UpdateAll(); }
void FrmMain::HScrollRotate_Scroll() { UpdateAll(); }
void FrmMain::HScrollSlide_Change() { UpdateAll(); }
void FrmMain::HScrollSlide_Scroll() { UpdateAll(); }

// The resets only move the bar; its Change event runs the update.
void FrmMain::cmdCenterRotate_Click() { HScrollRotate.SetValue(0); }
void FrmMain::cmdCenterSlide_Click() { HScrollSlide.SetValue(0); }

// The inputs are all read before the drawing starts; nothing can change them
// while an update runs, so the pictures match what the steps would read later.
void FrmMain::UpdateAll() {
  txtRotateValue.SetText(std::to_string(HScrollRotate.Value()));
  txtSlideValue.SetText(std::to_string(HScrollSlide.Value()));
  const std::int16_t slide = HScrollSlide.Value();
  const std::int16_t rotate = HScrollRotate.Value();
  const image::UpdateSettings settings{static_cast<float>(rotate), slide, image::SideNamed(strSide),
                                       chkBGFill.Value() != 0};
  image::PictureSize size{lngPicWidth, lngPicHeight};
  image::RunUpdate(*this, Pic1.Surface(), Pic2.Surface(), settings, size);
}

// Pic1's surface is drawn through its context, so `pic1` itself is not needed.
bool FrmMain::DrawModifiedPhoto(image::Surface& /*pic1*/, const image::UpdateSettings& settings,
                                image::PictureSize& size) {
  Pic1.SetAutoRedraw(true);
  Pic1.Cls();
  const toolkit::HDC dc = Pic1.hDC();
  const std::shared_ptr<toolkit::StdPicture> picture = Pic0.Picture();
  const toolkit::BOOL drawn = RotatePicture(dc, settings.shift, 0, settings.angleDegrees, picture.get());
  size = {lngPicWidth, lngPicHeight};
  Pic1.Refresh();
  return drawn != 0;
}

std::int32_t FrmMain::RotatePicture(toolkit::HDC destination, std::int32_t xOffset, std::int32_t yOffset, float angle,
                                    const toolkit::StdPicture* picture) {
  std::int32_t result = 0;
  if (picture == nullptr) return 0;
  if (picture->Type() != toolkit::StdPicture::kBitmap) return 0;

  lngPicWidth = image::RoundToInt32(
      ScaleX(static_cast<float>(picture->Width()), toolkit::ScaleMode::HiMetric, toolkit::ScaleMode::Pixels));
  lngPicHeight = image::RoundToInt32(
      ScaleY(static_cast<float>(picture->Height()), toolkit::ScaleMode::HiMetric, toolkit::ScaleMode::Pixels));
  // Before the memory context exists, so that an overflow leaves none behind.
  const image::RotationPoints turned = image::TurnCorners({lngPicWidth, lngPicHeight}, xOffset, yOffset, angle);
  // The point array: u, v, then the upper-left, upper-right and lower-left
  // corners, which are the blit's three points.
  const toolkit::POINT points[5] = {turned.u, turned.v, turned.corners.upperLeft, turned.corners.upperRight,
                                    turned.corners.lowerLeft};

  toolkit::Gdi& gdi = Gdi();
  const toolkit::HDC memoryDC = gdi.CreateCompatibleDC(0);
  const toolkit::HBITMAP previous = gdi.SelectObject(memoryDC, picture->Handle());
  if (previous == 0) {
    gdi.DeleteDC(memoryDC);
    return 0;
  }
  result = gdi.PlgBlt(destination, &points[2], memoryDC, 0, 0, lngPicWidth, lngPicHeight, 0, 0, 0);
  gdi.SelectObject(memoryDC, previous);
  gdi.DeleteDC(memoryDC);
  return result;
}

void FrmMain::ClearResult(image::Surface& /*pic2*/) { Pic2.Cls(); }

void FrmMain::ResultFilled() { Pic2.Refresh(); }
