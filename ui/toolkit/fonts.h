#pragma once
// Fonts the windows name by their designed families. Neither design font ships
// on Linux, so openly licensed stand-ins compiled into the program are
// registered under those names.
#include <string>

class QFont;

namespace toolkit {

void RegisterEmbeddedFonts();

// Loads the platform's font configuration, which the toolkit's first font
// lookup would otherwise load itself. Run on a second core while the toolkit
// starts; the fonts are registered only once it has returned, since a lookup
// meanwhile would load a second configuration instead of waiting for this one.
// Does nothing where there is no such configuration.
void PrepareFontConfiguration();

struct FontSpec {
  std::string name = "Tahoma";
  double size = 8.25;  // points
  int weight = 400;    // 400 normal, 700 bold
};

QFont MakeFont(const FontSpec& design);

}  // namespace toolkit
