/*
 * Builds the push button behind CommandButton and passes each press on to its Click callback.
 */
#include "ui/toolkit/command_button.h"

#include <QPushButton>

namespace toolkit {

void CommandButton::Create(Container& parent, const Design& design) {
  auto* view = new QPushButton(QString::fromStdString(design.caption), parent.ClientWidget());
  view->setFocusPolicy(Qt::StrongFocus);
  // Keeps the button from becoming the default button, so Enter does not press it.
  view->setAutoDefault(false);
  QObject::connect(view, &QPushButton::clicked, view, [this] {
    if (Click) Click();
  });
  Attach(parent, view, design.rect, design.tabIndex);
}

}  // namespace toolkit
