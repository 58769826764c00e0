/*
 * Builds the Qt check box behind CheckBox from its design, with its back colour, its first checked
 * state and its change signal wired to Click. Value and SetValue map the checked state to 0 and 1.
 */
#include "ui/toolkit/check_box.h"

#include <QCheckBox>

#include "image/core/numeric.h"
#include "ui/toolkit/colors.h"
#include "ui/toolkit/runtime_error.h"

namespace toolkit {

void CheckBox::Create(Container& parent, const Design& design) {
  auto* view = new QCheckBox(QString::fromStdString(design.caption), parent.ClientWidget());
  view->setFocusPolicy(Qt::StrongFocus);
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  // Buttons fill their background from the Button role.
  palette.setColor(QPalette::Window, ToQColor(design.backColor));
  palette.setColor(QPalette::Button, ToQColor(design.backColor));
  view->setPalette(palette);
  // Any non-zero designed value starts checked, though SetValue accepts only 0 and 1.
  view->setChecked(design.value != 0);
  // Connected after the first setChecked, so the designed value raises no Click; a later SetValue
  // that changes the state does.
  QObject::connect(view, &QCheckBox::stateChanged, view, [this](int) {
    if (Click) Click();
  });
  Attach(parent, view, design.rect, design.tabIndex);
}

std::int16_t CheckBox::Value() const { return static_cast<QCheckBox*>(Widget())->isChecked() ? 1 : 0; }

void CheckBox::SetValue(std::int16_t value) {
  // SetValue(2) throws error 380 and leaves the box as it was.
  if (value != 0 && value != 1) throw RuntimeError(380, "Invalid property value");
  static_cast<QCheckBox*>(Widget())->setChecked(value == 1);
}

}  // namespace toolkit
