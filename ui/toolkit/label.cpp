#include "ui/toolkit/label.h"

#include <QLabel>
#include <QMouseEvent>

#include "ui/toolkit/colors.h"
#include "ui/toolkit/system_colors.h"

namespace toolkit {
namespace {

class LabelView : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  // Accepting the press keeps it, and the click it starts, from the container.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

}  // namespace

void Label::Create(Container& parent, const Design& design) {
  auto* view = new LabelView(QString::fromStdString(design.caption), parent.ClientWidget());
  view->setWordWrap(true);
  view->setFont(MakeFont(design.font));
  Qt::Alignment align = Qt::AlignTop;
  switch (design.alignment) {
    case Alignment::Left: align |= Qt::AlignLeft; break;
    case Alignment::Right: align |= Qt::AlignRight; break;
    case Alignment::Centre: align |= Qt::AlignHCenter; break;
  }
  view->setAlignment(align);
  view->setFocusPolicy(Qt::NoFocus);
  if (!design.transparent) {
    // System colours are marked by the top bit, as in the designed values.
    const COLORREF back =
        (design.backColor & 0x80000000u) ? SystemColor(static_cast<int>(design.backColor & 0xFF)) : design.backColor;
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, ToQColor(back));
    view->setPalette(palette);
  }
  Attach(parent, view, design.rect, design.tabIndex);
  view->lower();  // labels lie beneath every windowed control of their container
}

std::string Label::Caption() const { return static_cast<QLabel*>(Widget())->text().toStdString(); }

}  // namespace toolkit
