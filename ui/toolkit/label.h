#pragma once
// A label: text drawn on its container, transparent or opaque, aligned, with
// its own font. It takes its own clicks, so they never reach the container.
#include "ui/toolkit/colorref.h"
#include "ui/toolkit/control.h"
#include "ui/toolkit/fonts.h"

namespace toolkit {

enum class Alignment { Left, Right, Centre };

class Label : public Control {
 public:
  explicit Label(std::string name) : Control(std::move(name)) {}

  struct Design {
    TwipRect rect;
    int tabIndex = 0;
    std::string caption;
    Alignment alignment = Alignment::Left;
    bool transparent = true;
    FontDesign font{};
    COLORREF backColor = 0x8000000F;  // the button face, as labels default
  };
  void Create(Container& parent, const Design& design);

  std::string Caption() const;
};

}  // namespace toolkit
