// The splash as the program shows it at its start, in a fresh process on a display of its own that a
// window manager runs on (Xvfb and openbox), as the display itself tells it: it comes over the main
// window as the manager framed it (and, on a laptop's screen, maximised it), centred, whole in the
// room the manager leaves to windows, and is not seen to move while it lasts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/MainFrameFixture.h"
#include "tests/common/ChildTest.h"
#include "tests/common/DisplayProbe.h"
#include "tests/common/TempDir.h"

namespace {

constexpr const char* kSplashChild = "ZELVIOR_SPLASH_CHILD";

struct SplashScreen {
  const char* name;
  int width, height;  // the screen, in its own pixels
  const char* scale;
};

void PrintTo(const SplashScreen& c, std::ostream* os) { *os << c.name; }

const SplashScreen kSplashScreens[] = {
    {"1366x768, the main window maximised", 1366, 768, "1"},
    {"1366x768 at 150 %, the main window maximised", 1366, 768, "1.5"},
    {"1920x1080, the main window where the manager puts it", 1920, 1080, "1"},
};

// How far a frame may stand from its place by the display's rounding of a fractional scale.
constexpr int kRoundingPixels = 3;

std::string PlaceText(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" + std::to_string(r.y());
}

class SplashTest : public MainFrameFixture, public ::testing::WithParamInterface<SplashScreen> {};

}  // namespace

TEST_P(SplashTest, ComesOnceCentredOverTheMainWindowAndIsNotSeenToMove) {
  const SplashScreen& c = GetParam();
  if (!std::getenv(kSplashChild)) {
    const TempDir outputs;
    const std::vector<int> statuses = RunThisTestUnderWindowManagers({ManagedRun{c.width, c.height, c.scale}}, kSplashChild, outputs.Path());
    EXPECT_EQ(statuses.at(0), 0) << c.name << ":\n" << TempDir::ReadFile(outputs.File("run0.txt"));
    return;
  }
  DisplayProbe probe;
  RootWatch watch;
  ASSERT_TRUE(probe.ManagerAnswers()) << "the window manager answers nothing";
  watch.Forget();
  BuildFrame();
  frame->ShowWindow(SW_SHOW);
  QWidget* main = frame->GetWidget();
  QWidget* splash = frame->GetSplash().GetWidget();
  ASSERT_TRUE(RunEventsUntil([&] { return FramedOnDisplay(splash); })) << c.name << ": the splash never came";
  // Its frame is noted now: on a busy machine the splash may have closed by the time it is judged.
  watch.FramePlaces(splash);
  // Heard until its last second, by the program's own clock.
  ASSERT_TRUE(RunEventsUntil([&] { return frame->GetSplashTicks() <= 1; }) && probe.CaughtUp(splash) && probe.CaughtUp(main))
      << c.name << ": the splash never came to its last second";
  const std::vector<QRect> places = watch.FramePlaces(splash);
  ASSERT_FALSE(places.empty() || places.front().isNull()) << c.name << ": the splash's frame was not heard coming";

  const QRect over = OnDisplay(main, true);
  const QRect room = DisplayWorkArea();
  const QSize size = places.front().size();
  const QPoint centred = over.center() - QPoint(size.width() / 2, size.height() / 2);
  const QPoint at(std::clamp(centred.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())),
                  std::clamp(centred.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
  const QPoint came = places.front().topLeft();
  std::string wrong;
  if (std::abs(came.x() - at.x()) > kRoundingPixels || std::abs(came.y() - at.y()) > kRoundingPixels)
    wrong = "its frame came at " + PlaceText(places.front()) + ", not at " + std::to_string(at.x()) + "," + std::to_string(at.y()) +
            " over the main window's frame " + PlaceText(over);
  if (!room.contains(places.front())) wrong += std::string(wrong.empty() ? "" : "; ") + "it stands out of the room " + PlaceText(room);
  if (places.size() > 1) {
    wrong += std::string(wrong.empty() ? "" : "; ") + "it was seen to move after it came:";
    for (const QRect& p : places) wrong += " " + PlaceText(p);
  }
  EXPECT_EQ(wrong, "") << "the splash, " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Screens, SplashTest, ::testing::ValuesIn(kSplashScreens),
                         [](const ::testing::TestParamInfo<SplashScreen>& info) { return std::to_string(info.index); });
