#pragma once
// Position and size in twips, as windows and controls share them: single-
// precision values kept exactly as set, also reachable by property name.
#include <QPoint>
#include <QRect>
#include <string_view>

namespace toolkit {

struct TwipRect {
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;
};

// Where a twip rectangle lands in whole pixels, measured from `origin`.
QRect PixelRectOf(const TwipRect& rect, QPoint origin = {});

class TwipGeometry {
 public:
  virtual ~TwipGeometry() = default;

  float Left() const { return rect_.left; }
  float Top() const { return rect_.top; }
  float Width() const { return rect_.width; }
  float Height() const { return rect_.height; }
  // Each value is stored in single precision (an overflow is a run-time error).
  void SetLeft(double twips);
  void SetTop(double twips);
  void SetWidth(double twips);
  void SetHeight(double twips);

  // "Left", "Top", "Width" or "Height"; any other name is a run-time error.
  void SetProperty(std::string_view name, double value);
  float GetProperty(std::string_view name) const;

 protected:
  explicit TwipGeometry(TwipRect rect = {}) : rect_(rect) {}
  const TwipRect& Rect() const { return rect_; }
  void SetRect(TwipRect rect) { rect_ = rect; }
  // After every change; `resized` when the width or the height changed.
  virtual void Placed(bool resized) = 0;

 private:
  TwipRect rect_;
};

}  // namespace toolkit
