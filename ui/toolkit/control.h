#pragma once
// The part every control shares: twip geometry kept exactly as set, the
// generic property interface, visibility and the tab index.
#include <QPointer>
#include <QRect>
#include <string>
#include <string_view>

#include "ui/toolkit/container.h"
#include "ui/toolkit/fonts.h"

class QWidget;

namespace toolkit {

struct TwipRect {
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;
};

// Where a twip rectangle lands in whole pixels, measured from `origin`.
QRect PixelRectOf(const TwipRect& rect, QPoint origin = {});

class Control {
 public:
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return name_; }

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

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  int TabIndex() const { return tabIndex_; }
  bool Created() const { return !widget_.isNull(); }
  QWidget* Widget() const;
  Container& Parent() const { return *parent_; }

  // The pixel rectangle the twip geometry lands on, within the parent widget.
  QRect PixelRect() const;

 protected:
  explicit Control(std::string name) : name_(std::move(name)) {}
  // Takes a freshly made widget (owned by its Qt parent) and places it.
  void Attach(Container& parent, QWidget* widget, TwipRect rect, int tabIndex);
  virtual void GeometryChanged() {}

 private:
  void ApplyGeometry();

  std::string name_;
  Container* parent_ = nullptr;
  QPointer<QWidget> widget_;
  TwipRect rect_;
  bool visible_ = true;
  int tabIndex_ = 0;
};

}  // namespace toolkit
