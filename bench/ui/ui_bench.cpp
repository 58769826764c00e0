// The program as the operator feels it: from a Scroll event of a dragged thumb
// to the end of the repaint of both pictures (offscreen), and the start-up to
// the first painted main window against a bare Qt window, timed and sized in
// the same run.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "app/program_setup.h"
#include "tests/ui/support/paint_counter.h"
#include "ui/main_window/frm_main.h"
#include "ui/toolkit/application.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

// One whole drag of the rotate thumb over its 361 positions; for each, the
// time from the thumb's move to both boxes painted.
Lifecycle* gProgram = nullptr;  // the program the scroll is timed in

void BM_ScrollToPaint(benchmark::State& state) {
  FrmMain& main = gProgram->frmMain();
  auto* bar = static_cast<QScrollBar*>(main.HScrollRotate.Widget());
  const PaintCounter pic2Paints(main.Pic2.Widget());
  std::vector<double> micros;
  for (auto _ : state) {
    micros.clear();
    bar->setSliderDown(true);
    for (int value = -180; value <= 180; ++value) {
      const int painted = pic2Paints.Count();
      const auto start = Clock::now();
      bar->setSliderPosition(value);  // the Scroll event runs the update, Pic1 repaints at once
      while (pic2Paints.Count() == painted) QApplication::processEvents();
      micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    bar->setSliderDown(false);
    QApplication::processEvents();
  }
  state.counters["median_us"] = Percentile(micros, 0.5);
  state.counters["p99_us"] = Percentile(micros, 0.99);
  state.counters["positions"] = static_cast<double>(micros.size());
}
BENCHMARK(BM_ScrollToPaint)->Unit(benchmark::kMillisecond)->Iterations(5);

struct Run {
  double seconds = 0;
  long residentKiB = 0;
};

// Starts `program` offscreen and times it to its first paint, which it ends at.
Run RunToFirstPaint(const std::string& program) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen"};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0) env.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  const auto start = Clock::now();
  pid_t pid = 0;
  posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  close(out[1]);
  std::string text;
  char buffer[256];
  ssize_t n = 0;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  Run run;
  long long paintedNs = 0;
  if (std::sscanf(text.c_str(), "painted_ns %lld resident_kib %ld", &paintedNs, &run.residentKiB) == 2) {
    run.seconds = std::chrono::duration<double>(Clock::time_point(std::chrono::nanoseconds(paintedNs)) - start).count();
  }
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

// The program and the bare window in turn, so drift of the machine hits both.
void BM_StartupAgainstBareWindow(benchmark::State& state) {
  std::vector<double> ratios, program, bare;
  long programKiB = 0, bareKiB = 0;
  for (auto _ : state) {
    const Run b = RunToFirstPaint(TRELVIK_BARE_WINDOW);
    const Run p = RunToFirstPaint(TRELVIK_STARTUP_PROBE);
    if (b.seconds <= 0 || p.seconds <= 0) {
      state.SkipWithError("a start-up did not report its first paint");
      return;
    }
    bare.push_back(b.seconds * 1000);
    program.push_back(p.seconds * 1000);
    ratios.push_back(p.seconds / b.seconds);
    programKiB = p.residentKiB;
    bareKiB = b.residentKiB;
    state.SetIterationTime(p.seconds);
  }
  state.counters["trelvik_ms"] = Percentile(program, 0.5);
  state.counters["bare_ms"] = Percentile(bare, 0.5);
  state.counters["ratio"] = Percentile(ratios, 0.5);
  state.counters["trelvik_rss_mib"] = static_cast<double>(programKiB) / 1024;
  state.counters["bare_rss_mib"] = static_cast<double>(bareKiB) / 1024;
  state.counters["rss_extra_mib"] = static_cast<double>(programKiB - bareKiB) / 1024;
}
BENCHMARK(BM_StartupAgainstBareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(31);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  toolkit::Application app(argc, argv, ProgramSetup());
  toolkit::Services services = toolkit::Services::Real();
  services.screenSize = [] { return toolkit::ScreenSize{1024, 768}; };
  toolkit::App().SetServices(std::move(services));
  Lifecycle program;
  gProgram = &program;
  program.Main();
  QApplication::processEvents();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
