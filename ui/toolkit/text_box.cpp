/*
 * Wraps a QLineEdit: Create builds and attaches it from a Design, and Text and SetText cast
 * Widget() back to QLineEdit, so they need Create to have run first.
 */
#include "ui/toolkit/text_box.h"

#include <QLineEdit>

namespace toolkit {

void TextBox::Create(Container& parent, const Design& design) {
  auto* view = new QLineEdit(QString::fromStdString(design.text), parent.ClientWidget());
  view->setAlignment(design.centred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
  view->setFocusPolicy(Qt::StrongFocus);
  view->setTextMargins(0, 0, 0, 0);
  Attach(parent, view, design.rect, design.tabIndex);
}

std::string TextBox::Text() const { return static_cast<QLineEdit*>(Widget())->text().toStdString(); }

void TextBox::SetText(const std::string& text) {
  auto* view = static_cast<QLineEdit*>(Widget());
  const QString value = QString::fromStdString(text);
  // Skips an identical value, leaving the cursor and undo history of the box untouched.
  if (view->text() != value) view->setText(value);
}

}  // namespace toolkit
