/*
 * Draws a frame as a custom widget that paints its back colour, then an etched rectangle starting
 * half a text line down, then the caption over a gap in the top edge. Frame::Create builds it with
 * the design's colours and font, gives it no focus, and attaches it to the parent.
 */
#include "ui/toolkit/frame.h"

#include <QPainter>
#include <QWidget>

#include "ui/toolkit/colors.h"
#include "ui/toolkit/system_colors.h"

namespace toolkit {
namespace {

class FrameView : public QWidget {
 public:
  FrameView(QString caption, QColor back, QColor fore, QWidget* parent)
      : QWidget(parent), caption_(std::move(caption)), back_(back), fore_(fore) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), back_);
    const QFontMetrics metrics(font());
    // With the border half a text height down, the top edge runs through the caption's middle; a
    // 14-pixel font puts it at y 7.
    const int top = metrics.height() / 2;
    // Two pixels stay free on the right and bottom for the highlight rectangle drawn one pixel
    // further out.
    const QRect box = rect().adjusted(0, top, -2, -2);
    // Etched: a shadow line with a highlight line one pixel down and right.
    painter.setPen(ToQColor(SystemColor(20)));
    painter.drawRect(box.translated(1, 1));
    painter.setPen(ToQColor(SystemColor(16)));
    painter.drawRect(box);
    const int textWidth = metrics.horizontalAdvance(caption_);
    // The caption sits 8 pixels in, its box 4 pixels wider than the text, so the text is centred
    // with 2 pixels on each side.
    const QRect textRect(8, 0, textWidth + 4, metrics.height());
    // Filled after the border is drawn, so the border lines under the caption are erased.
    painter.fillRect(textRect, back_);
    painter.setPen(fore_);
    painter.drawText(textRect, Qt::AlignCenter, caption_);
  }

 private:
  QString caption_;
  QColor back_;
  QColor fore_;
};

}  // namespace

void Frame::Create(Container& parent, const Design& design) {
  caption_ = design.caption;
  auto* view = new FrameView(QString::fromStdString(design.caption), ToQColor(design.backColor),
                             ToQColor(design.foreColor), parent.ClientWidget());
  view->setFont(MakeFont(design.font));
  // With no focus, Form::ApplyTabOrder leaves the frame out of the tab chain.
  view->setFocusPolicy(Qt::NoFocus);
  Attach(parent, view, design.rect, design.tabIndex);
}

}  // namespace toolkit
