/*
 * Loads the program's embedded fonts into Qt, prepares fontconfig where it is built in, and turns
 * a FontDesign into a QFont. RegisterEmbeddedFonts gives each font's bytes to Register. Where the
 * family Qt reads from the data differs from the designed name, it adds a substitution. MakeFont
 * builds a plain font from name, size and weight.
 */
#include "ui/toolkit/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#if defined(TRELVIK_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace toolkit {
namespace {

// Returns the first family Qt finds in the data, or an empty string when the data does not load;
// the id is then -1, whose family list is empty.
QString Register(Bytes bytes) {
  const QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  const int id = QFontDatabase::addApplicationFontFromData(data);
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  return families.isEmpty() ? QString() : families.first();
}

}  // namespace

void RegisterEmbeddedFonts(const std::vector<EmbeddedFont>& fonts) {
  for (const EmbeddedFont& font : fonts) {
    const QString registered = Register(font.data);
    const QString designed = QString::fromStdString(font.family);
    // When the names differ, a request for the designed name resolves to the registered family. A
    // font whose own family already matches needs no substitution.
    if (!registered.isEmpty() && registered != designed) QFont::insertSubstitution(designed, registered);
  }
}

void PrepareFontConfiguration() {
#if defined(TRELVIK_HAVE_FONTCONFIG)
  // The smoothing Debian's own configuration gives: the glyphs look the same.
  static constexpr char kConfiguration[] = R"(<?xml version="1.0"?>
<fontconfig>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
    <edit name="rgba" mode="assign"><const>none</const></edit>
    <edit name="lcdfilter" mode="assign"><const>lcddefault</const></edit>
  </match>
</fontconfig>
)";
  // A fresh configuration reads none of the system's files, only the XML above.
  FcConfig* config = FcConfigCreate();
  if (config == nullptr) return;  // the toolkit then loads the system's
  // All three steps must succeed. On success the configuration stays current and is not destroyed;
  // otherwise it is destroyed and the earlier configuration remains.
  if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kConfiguration), FcTrue) &&
      FcConfigBuildFonts(config) && FcConfigSetCurrent(config)) {
    return;  // current for the rest of the process
  }
  FcConfigDestroy(config);
#endif
}

QFont MakeFont(const FontDesign& design) {
  QFont font = design.name.empty() ? QFont() : QFont(QString::fromStdString(design.name));
  // Fractional sizes such as the default 8.25 points are kept rather than rounded to a whole
  // point.
  font.setPointSizeF(design.size);
  // The design's weights are on the 100..900 scale, as are Qt's.
  font.setWeight(static_cast<QFont::Weight>(design.weight));
  // Always cleared, since FontDesign has no fields for these styles.
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  return font;
}

}  // namespace toolkit
