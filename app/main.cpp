// The process entry: start the toolkit with what it is to know of this
// program, run Main, serve the message loop.
#include <exception>

#include "app/lifecycle.h"
#include "app/program_setup.h"
#include "ui/toolkit/application.h"

int main(int argc, char** argv) {
  toolkit::Application app(argc, argv, ProgramSetup());
  Lifecycle lifecycle;  // made after the application, so its windows go first
  try {
    lifecycle.Main();
  } catch (const toolkit::ProcessEnded& ended) {
    return ended.status;
  } catch (const std::exception& error) {
    app.ReportFatal(error);
  }
  return app.Exec();
}
