#include "ui/toolkit/hscroll_bar.h"

#include <QScrollBar>

#include "ui/toolkit/runtime_error.h"

namespace toolkit {

void HScrollBar::Create(Container& parent, const Design& design) {
  min_ = design.min;
  max_ = design.max;
  auto* view = new QScrollBar(Qt::Horizontal, parent.ClientWidget());
  view->setRange(design.min, design.max);
  view->setSingleStep(design.smallChange);
  view->setPageStep(design.largeChange);
  view->setValue(design.value);
  view->setTracking(true);
  // Right arrow and Page Down move towards Max, as on a classic bar.
  view->setInvertedControls(false);
  view->setFocusPolicy(Qt::StrongFocus);
  // Qt reports every value change once; a change while the thumb is held is a
  // Scroll, any other a Change, and the release of the thumb one more Change.
  QObject::connect(view, &QScrollBar::valueChanged, view, [this, view](int) {
    if (view->isSliderDown()) {
      if (Scroll) Scroll();
    } else if (Change) {
      Change();
    }
  });
  QObject::connect(view, &QScrollBar::sliderReleased, view, [this] {
    if (Change) Change();
  });
  Attach(parent, view, design.rect, design.tabIndex);
}

std::int16_t HScrollBar::Value() const {
  return static_cast<std::int16_t>(static_cast<QScrollBar*>(Widget())->value());
}

void HScrollBar::SetValue(std::int16_t value) {
  if (value < min_ || value > max_) throw RuntimeError(380, "Invalid property value");
  static_cast<QScrollBar*>(Widget())->setValue(value);
}

}  // namespace toolkit
