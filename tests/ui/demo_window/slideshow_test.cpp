// The slideshow's order, pace and restart on their own, with a script for
// the window's side: which pictures it was asked to show, the sleeps and the
// pumps, in the order they came.
#include "ui/demo_window/slideshow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Script {
  std::vector<std::string> log;
  int visibleChecks = 0;
  int passesVisible = 1;  // visible() holds for this many checks
  std::function<void(int pump)> onPump;
  int pumps = 0;
  int runsInside = 0;  // Run() calls active now
  int deepest = 0;

  Slideshow Make() {
    return Slideshow(5, {.visible = [this] { return visibleChecks++ < passesVisible; },
                         .showOnly = [this](int i) { log.push_back("show " + std::to_string(i)); },
                         .sleep =
                             [this](int ms) {
                               log.push_back("sleep " + std::to_string(ms));
                               deepest = std::max(deepest, runsInside);
                             },
                         .pump =
                             [this] {
                               log.push_back("pump");
                               if (onPump) onPump(++pumps);
                             }});
  }
};

std::vector<std::string> Pass(int from = 0) {
  std::vector<std::string> steps;
  for (int i = from; i < 5; ++i) {
    for (const std::string& step : {"show " + std::to_string(i), std::string("sleep 1000"), std::string("pump")}) {
      steps.push_back(step);
    }
  }
  return steps;
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(Slideshow, ShowsEachPictureForASecondThenPumpsOncePassAfterPass) {
  Script script;
  script.passesVisible = 2;
  Slideshow show = script.Make();
  show.Run();
  EXPECT_EQ(script.log, Joined({Pass(), Pass()}));
  EXPECT_EQ(script.visibleChecks, 3);  // tested before each pass only
}

TEST(Slideshow, NotVisibleShowsNothing) {
  Script script;
  script.passesVisible = 0;
  Slideshow show = script.Make();
  show.Run();
  EXPECT_TRUE(script.log.empty());
}

TEST(Slideshow, RunFromInsideItsPumpRestartsThePassInsteadOfNesting) {
  Script script;
  Slideshow show = script.Make();
  bool innerReturned = false;
  script.onPump = [&](int pump) {
    if (pump != 3) return;
    ++script.runsInside;
    show.Run();  // the window shown again while the pass finishes
    --script.runsInside;
    innerReturned = true;
  };
  ++script.runsInside;
  show.Run();
  --script.runsInside;
  EXPECT_TRUE(innerReturned);
  // The inner call showed picture 0 at once; the running pass then started
  // over at picture 0 and ran to its end.
  const std::vector<std::string> pass = Pass();
  const std::vector<std::string> firstThree(pass.begin(), pass.begin() + 9);
  EXPECT_EQ(script.log, Joined({firstThree, {"show 0"}, Pass()}));
  EXPECT_EQ(script.deepest, 1);  // every sleep belonged to the outer loop
  // Once a loop has returned, the next Run starts a loop of its own.
  script.log.clear();
  script.onPump = nullptr;
  script.visibleChecks = 0;
  show.Run();
  EXPECT_EQ(script.log, Pass());
}

}  // namespace
