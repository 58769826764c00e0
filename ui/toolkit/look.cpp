/*
 * Sets one look for the whole application: a proxy of the Fusion style, a palette taken from the
 * system colour table, and the default font. ClassicStyle answers only the two scroll-bar click
 * hints itself and passes every other hint to Fusion. ApplyClassicLook installs the style, then
 * the palette, then the font.
 */
#include "ui/toolkit/look.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>

#include "ui/toolkit/colors.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/system_colors.h"

namespace toolkit {
namespace {

class ClassicStyle : public QProxyStyle {
 public:
  // The proxy owns the Fusion style it wraps, and every hint not answered below goes to it.
  ClassicStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    // A click on the track moves by LargeChange, never to the click position.
    if (hint == SH_ScrollBar_LeftClickAbsolutePosition || hint == SH_ScrollBar_MiddleClickAbsolutePosition) {
      return 0;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

void ApplyClassicLook(QApplication& app, const FontDesign& defaultFont) {
  app.setStyle(new ClassicStyle);  // the application takes ownership
  // A default palette starts from Qt's defaults, and only the roles set below change. A role set
  // without a colour group applies to every group.
  QPalette palette;
  palette.setColor(QPalette::Window, ToQColor(SystemColor(kColorButtonFace)));
  palette.setColor(QPalette::Button, ToQColor(SystemColor(kColorButtonFace)));
  palette.setColor(QPalette::Base, ToQColor(SystemColor(kColorWindow)));
  palette.setColor(QPalette::WindowText, ToQColor(SystemColor(kColorWindowText)));
  palette.setColor(QPalette::Text, ToQColor(SystemColor(kColorWindowText)));
  palette.setColor(QPalette::ButtonText, ToQColor(SystemColor(18)));
  // This must come after the all-group Text colour above, which would otherwise overwrite the
  // disabled text colour.
  palette.setColor(QPalette::Disabled, QPalette::Text, ToQColor(SystemColor(kColorGrayText)));
  palette.setColor(QPalette::Highlight, ToQColor(SystemColor(13)));
  palette.setColor(QPalette::HighlightedText, ToQColor(SystemColor(14)));
  palette.setColor(QPalette::Light, ToQColor(SystemColor(20)));
  palette.setColor(QPalette::Mid, ToQColor(SystemColor(16)));
  palette.setColor(QPalette::Dark, ToQColor(SystemColor(16)));
  palette.setColor(QPalette::Shadow, ToQColor(SystemColor(21)));
  // Widgets without a palette of their own take these roles and the font below.
  QApplication::setPalette(palette);
  QApplication::setFont(MakeFont(defaultFont));
}

}  // namespace toolkit
