// The process entry: start the toolkit, run Main, serve the message loop.
#include <exception>

#include "app/designed_pictures.h"
#include "app/mod_sub_main.h"
#include "ui/toolkit/application.h"

int main(int argc, char** argv) {
  toolkit::Application app(argc, argv, DesignedPictures());
  try {
    Main();
  } catch (const toolkit::ProcessEnded& ended) {
    return ended.status;
  } catch (const std::exception& error) {
    app.ReportFatal(error);
  }
  return app.Exec();
}
