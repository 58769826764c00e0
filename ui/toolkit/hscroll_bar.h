#pragma once
// A horizontal scroll bar with a 16-bit Value between Min and Max.
//
// Events: Scroll for every new thumb position while the thumb is dragged (the
// value already follows the thumb); Change after a change by an arrow, the
// track, a key or an assignment, and once when a dragged thumb is released.
// Assigning the value the bar already has raises nothing.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/toolkit/control.h"

namespace toolkit {

class HScrollBar : public Control {
 public:
  explicit HScrollBar(std::string name) : Control(std::move(name)) {}

  struct Design {
    TwipRect rect;
    int tabIndex = 0;
    std::int16_t min = 0;
    std::int16_t max = 32767;
    std::int16_t smallChange = 1;
    std::int16_t largeChange = 1;
    std::int16_t value = 0;
  };
  void Create(Container& parent, const Design& design);

  std::function<void()> Change;
  std::function<void()> Scroll;

  std::int16_t Value() const;
  // A value outside Min..Max is a run-time error (invalid property value).
  void SetValue(std::int16_t value);

 private:
  std::int16_t min_ = 0;
  std::int16_t max_ = 32767;
};

}  // namespace toolkit
