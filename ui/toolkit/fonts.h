#pragma once
// Fonts the windows name by their designed families. Where a design font does
// not ship with the platform, the program hands the toolkit a stand-in, which
// is registered under the designed name.
#include <string>
#include <vector>

#include "ui/toolkit/bytes.h"

class QFont;

namespace toolkit {

struct EmbeddedFont {
  Bytes data;          // a TrueType or OpenType file
  std::string family;  // the name the windows ask for
};

void RegisterEmbeddedFonts(const std::vector<EmbeddedFont>& fonts);

// Gives the platform's font lookup a configuration of the program's own, with
// no fonts but the embedded ones and the usual smoothing (grey antialiasing,
// slight hinting). Every text of the windows is in the embedded fonts; loading
// the system's configuration and its list of installed fonts would be most of
// the cost of the first font lookup, for fonts never shown. Call before the
// fonts are registered; does nothing where the platform has no fontconfig.
void PrepareFontConfiguration();

struct FontDesign {
  std::string name;    // empty: the application's default font
  double size = 8.25;  // points
  int weight = 400;    // 400 normal, 700 bold
};

QFont MakeFont(const FontDesign& design);

}  // namespace toolkit
