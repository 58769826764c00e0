#pragma once
// The part every control shares: twip geometry kept exactly as set, the
// generic property interface, visibility and the tab index.
#include <QPointer>
#include <QRect>
#include <string>
#include <string_view>

#include "ui/toolkit/container.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/twip_geometry.h"

class QWidget;

namespace toolkit {

class Control : public TwipGeometry {
 public:
  ~Control() override = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return name_; }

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
  // The size changed (a picture box resizes its surface).
  virtual void GeometryChanged() {}

 private:
  void Placed(bool resized) override;
  void ApplyGeometry();

  std::string name_;
  Container* parent_ = nullptr;
  QPointer<QWidget> widget_;
  bool visible_ = true;
  int tabIndex_ = 0;
};

}  // namespace toolkit
