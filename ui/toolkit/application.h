#pragma once
// The program-wide toolkit object: the Qt application underneath, the pictures
// decoded ahead, the injectable services and the run-time error report.
// Like the Qt application it wraps, there is exactly one, reached through
// Application::Instance().
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/core/surface.h"
#include "ui/toolkit/bytes.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/picture_prefetch.h"
#include "ui/toolkit/services.h"

class QApplication;

namespace toolkit {

// What the program tells the toolkit about itself when it starts.
struct ApplicationSetup {
  // Shown by message boxes that have no title, and in front of a fatal report.
  std::string title;
  // Registered before any window exists.
  std::vector<EmbeddedFont> fonts;
  // For every control whose design names no font.
  FontDesign defaultFont;
  // Designed pictures to decode on a second core while the toolkit starts,
  // in this order; the bytes must outlive the application.
  std::vector<Bytes> decodeAhead;
};

// Thrown by End() when the injected end returns, so the code after it unwinds
// without running; the layer stops it at the innermost event dispatch.
struct ProcessEnded {
  int status = 0;
};

class Application {
 public:
  Application(int& argc, char** argv, ApplicationSetup setup);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application& Instance();

  // The picture decoded ahead from these bytes, if it was asked for.
  std::optional<image::Surface> TakeDecodedAhead(Bytes bytes) { return prefetch_.Take(bytes); }

  // The primary screen in twips, as the screen service gives it.
  float ScreenWidth() const;
  float ScreenHeight() const;

  Services& GetServices() { return services_; }
  void SetServices(Services services) { services_ = std::move(services); }

  void Sleep(int milliseconds);
  void DoEvents();
  void BusyCount(std::int32_t iterations);
  int MsgBox(const std::string& text, int buttons = 0, const std::string& title = {});
  [[noreturn]] void End(int status = 0);

  // True once End() ran with an injected end that returned.
  bool Ended() const { return ended_; }
  void ResetEndedForTesting() { ended_ = false; }

  // Ends the program with a report on stderr (and a box where a screen is
  // shown), exit status 1.
  [[noreturn]] void ReportFatal(const std::exception& error);
  [[noreturn]] void ReportFatal(const std::string& message);

  // Runs the message loop until End().
  int Exec();

 private:
  class QtApp;
  PicturePrefetch prefetch_;  // first: it starts before everything else
  std::string title_;
  std::unique_ptr<QtApp> qt_;
  Services services_;
  bool ended_ = false;
};

inline Application& App() { return Application::Instance(); }

}  // namespace toolkit
