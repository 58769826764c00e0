// The process entry: start the toolkit, run Main, serve the message loop.
#include <exception>

#include "app/mod_sub_main.h"
#include "ui/toolkit/application.h"

int main(int argc, char** argv) {
  toolkit::Application app(argc, argv);
  try {
    Main();
  } catch (const toolkit::ProcessEnded& ended) {
    return ended.status;
  } catch (const std::exception& error) {
    app.ReportFatal(error);
  }
  return app.Exec();
}
