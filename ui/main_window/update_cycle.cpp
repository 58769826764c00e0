// The update cycle: every event that can change an input ends in one
// UpdateAll, which recomputes the value boxes, the modified photo and the
// result from scratch. Nothing is cached between updates.
#include <string>

#include "image/core/fill.h"
#include "image/core/mirror.h"
#include "image/core/numeric.h"
#include "image/core/rotate.h"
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

void FrmMain::UpdateAll() {
  txtRotateValue.SetText(std::to_string(HScrollRotate.Value()));
  txtSlideValue.SetText(std::to_string(HScrollSlide.Value()));
  DrawModifiedPhoto();
  MirrorHalf();
  if (chkBGFill.Value() != 0) FillBackground();
}

void FrmMain::DrawModifiedPhoto() {
  Pic1.SetAutoRedraw(true);
  Pic1.Cls();
  const image::HDC dc = Pic1.hDC();
  const std::int16_t slide = HScrollSlide.Value();
  const std::int16_t rotate = HScrollRotate.Value();
  const std::shared_ptr<toolkit::StdPicture> picture = Pic0.Picture();
  RotatePicture(dc, slide, 0, static_cast<float>(rotate), picture.get());
  Pic1.Refresh();
}

std::int32_t FrmMain::RotatePicture(image::HDC destination, std::int32_t xOffset, std::int32_t yOffset, float angle,
                                    const toolkit::StdPicture* picture) {
  std::int32_t result = 0;
  if (picture == nullptr) return 0;
  if (picture->Type() != toolkit::StdPicture::kBitmap) return 0;

  lngPicWidth = image::RoundToInt32(
      ScaleX(static_cast<float>(picture->Width()), toolkit::ScaleMode::HiMetric, toolkit::ScaleMode::Pixels));
  lngPicHeight = image::RoundToInt32(
      ScaleY(static_cast<float>(picture->Height()), toolkit::ScaleMode::HiMetric, toolkit::ScaleMode::Pixels));
  const float halfWidth = image::ToSingle(lngPicWidth / 2.0);
  const float halfHeight = image::ToSingle(lngPicHeight / 2.0);

  image::Gdi& gdi = Gdi();
  const image::HDC memoryDC = gdi.CreateCompatibleDC(0);
  const image::HBITMAP previous = gdi.SelectObject(memoryDC, picture->Handle());
  if (previous == 0) {
    gdi.DeleteDC(memoryDC);
    return 0;
  }
  const image::RotationPoints points = image::ComputeRotationPoints(halfWidth, halfHeight, xOffset, yOffset, angle);
  result = gdi.PlgBlt(destination, &points[2], memoryDC, 0, 0, lngPicWidth, lngPicHeight, 0, 0, 0);
  gdi.SelectObject(memoryDC, previous);
  gdi.DeleteDC(memoryDC);
  return result;
}

void FrmMain::MirrorHalf() {
  Pic2.Cls();
  const std::string side = strSide;
  const image::Side which = side == "LEFT" ? image::Side::Left : side == "RIGHT" ? image::Side::Right : image::Side::None;
  image::MirrorHalf(Pic1.Surface(), Pic2.Surface(), lngPicWidth, lngPicHeight, which);
}

void FrmMain::FillBackground() {
  image::FillBackground(Pic2.Surface(), lngPicWidth, lngPicHeight);
  Pic2.Refresh();
}
