#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "ui/toolkit/colorref.h"
#include "ui/toolkit/control.h"

namespace toolkit {

// A check box whose Value is 0 (unchecked) or 1 (checked); Click follows every
// change of Value.
class CheckBox : public Control {
 public:
  explicit CheckBox(std::string name) : Control(std::move(name)) {}

  struct Design {
    TwipRect rect;
    int tabIndex = 0;
    std::string caption;
    COLORREF backColor = kWhite;
    std::int16_t value = 0;
  };
  void Create(Container& parent, const Design& design);

  std::function<void()> Click;

  std::int16_t Value() const;
  void SetValue(std::int16_t value);
};

}  // namespace toolkit
