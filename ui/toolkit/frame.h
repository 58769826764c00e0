#pragma once
#include <string>

#include "ui/toolkit/colorref.h"
#include "ui/toolkit/container.h"
#include "ui/toolkit/control.h"
#include "ui/toolkit/fonts.h"

namespace toolkit {

// A frame: an etched border with a caption in its own colour and font, and a
// container for other controls, positioned from its outer corner.
class Frame : public Control, public Container {
 public:
  explicit Frame(std::string name) : Control(std::move(name)) {}

  struct Design {
    TwipRect rect;
    int tabIndex = 0;
    std::string caption;
    COLORREF backColor = 0;
    COLORREF foreColor = 0;
    FontDesign font{};
  };
  void Create(Container& parent, const Design& design);

  std::string Caption() const { return caption_; }

  QWidget* ClientWidget() const override { return Widget(); }
  Form& OwnerForm() override { return Parent().OwnerForm(); }

 private:
  std::string caption_;
};

}  // namespace toolkit
