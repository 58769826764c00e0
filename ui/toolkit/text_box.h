#pragma once
#include <string>

#include "ui/toolkit/control.h"

namespace toolkit {

// A one-line text box with centred or left-aligned text.
class TextBox : public Control {
 public:
  explicit TextBox(std::string name) : Control(std::move(name)) {}

  struct Design {
    TwipRect rect;
    int tabIndex = 0;
    std::string text;
    bool centred = false;
  };
  void Create(Container& parent, const Design& design);

  std::string Text() const;
  void SetText(const std::string& text);
};

}  // namespace toolkit
