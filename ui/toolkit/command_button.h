/*
 * Declares a push button made from a Design of rectangle, tab index and caption.
 */
#pragma once
#include <functional>
#include <string>

#include "ui/toolkit/control.h"

namespace toolkit {

class CommandButton : public Control {
 public:
  explicit CommandButton(std::string name) : Control(std::move(name)) {}

  struct Design {
    TwipRect rect;
    int tabIndex = 0;
    std::string caption;
  };
  void Create(Container& parent, const Design& design);

  // May be left empty; presses then do nothing.
  std::function<void()> Click;
};

}  // namespace toolkit
