#include "app/program_setup.h"

#include "assets/assets.h"

toolkit::ApplicationSetup ProgramSetup() {
  return {
      .title = "Trelvik",
      // Neither design font ships on Linux; openly licensed stand-ins compiled
      // into the program take their names. The bold face that comes with the
      // Tahoma stand-in is hardly heavier than the regular one, so only the
      // regular face is embedded: emboldened by the renderer it reads as bold.
      .fonts = {{assets::FontTahoma(), "Tahoma"}, {assets::FontHaettenschweiler(), "Haettenschweiler"}},
      .defaultFont = {"Tahoma", 8.25, 400},
      // The main window's source photo first, since its load comes first; then
      // the slideshow samples, the slowest first (1 is the largest, 4 the
      // progressive one, 2 the smallest), so that what is left when the demo
      // window loads is quick to decode there.
      .decodeAhead = {assets::SourcePhoto(), assets::DemoPicture(1), assets::DemoPicture(4), assets::DemoPicture(3),
                      assets::DemoPicture(0), assets::DemoPicture(2)},
  };
}
