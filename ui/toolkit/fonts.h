#pragma once
// Fonts the windows name by their designed families. Neither design font ships
// on Linux, so openly licensed stand-ins compiled into the program are
// registered under those names.
#include <string>

class QFont;

namespace toolkit {

void RegisterEmbeddedFonts();

struct FontSpec {
  std::string name = "Tahoma";
  double size = 8.25;  // points
  int weight = 400;    // 400 normal, 700 bold
};

QFont MakeFont(const FontSpec& design);

}  // namespace toolkit
