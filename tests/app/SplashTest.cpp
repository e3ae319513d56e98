// The splash as the program shows it at its start, in a fresh process on a display of its own that a
// window manager runs on (Xvfb and openbox), as the display itself tells it. The program shows it
// once the manager has framed (and, on a laptop's screen, maximised) the main window, and takes it
// away on the third tick of its clock, whether or not the manager has put it on the screen by then:
// a manager too slow for that may rightly never show it, which is no failure of the program and is
// told in the log. What the program does is judged, however fast the manager answers: the splash,
// if it comes, comes once, centred over the main window as the manager framed it, whole in the
// room the manager leaves to windows, and is not seen to move; and by its time it is gone, from the
// program at once and from the display once the manager has caught up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

#include "tests/app/MainFrameFixture.h"
#include "tests/common/ChildTest.h"
#include "tests/common/DisplayProbe.h"
#include "tests/common/ManagerHold.h"
#include "tests/common/TempDir.h"

namespace {

constexpr const char* kSplashChild = "ZELVIOR_SPLASH_CHILD";

// How fast the window manager answers while the splash lasts.
enum class ManagerPace {
  AtOnce,
  // Stopped 0.9 s of every second, as on a machine busy with other work.
  InTurns,
  // Stopped from the main window's showing until the splash's time is over: the program never
  // sees the main window framed in that time, and never shows the splash.
  HeldFromTheMainWindow,
  // Stopped from the splash's showing until its time is over: the program asks for it and takes it
  // away before the manager has heard of it.
  HeldFromTheSplash,
};

struct SplashScreen {
  const char* name;
  int width, height;  // the screen, in its own pixels
  const char* scale;
  ManagerPace pace;
};

void PrintTo(const SplashScreen& c, std::ostream* os) { *os << c.name; }

const SplashScreen kSplashScreens[] = {
    {"1366x768, the main window maximised", 1366, 768, "1", ManagerPace::AtOnce},
    {"1366x768 at 150 %, the main window maximised", 1366, 768, "1.5", ManagerPace::AtOnce},
    {"1920x1080, the main window where the manager puts it", 1920, 1080, "1", ManagerPace::AtOnce},
    {"1366x768 at 150 %, the manager stopped 0.9 s of every second", 1366, 768, "1.5", ManagerPace::InTurns},
    {"1920x1080, the manager stopped from the main window's showing to the splash's end", 1920, 1080, "1",
     ManagerPace::HeldFromTheMainWindow},
    {"1366x768, the manager stopped from the splash's showing to its end", 1366, 768, "1", ManagerPace::HeldFromTheSplash},
};

// How far a frame may stand from its place by the display's rounding of a fractional scale.
constexpr int kRoundingPixels = 3;

std::string PlaceText(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" + std::to_string(r.y());
}

// When the program showed the window watched, by the test's clock; and, where asked to hold the
// manager, stops the window manager then, before the toolkit asks the display to map the window (the
// show event comes first).
class ShowWatch : public QObject {
 public:
  ShowWatch(QWidget* window, const QElapsedTimer& clock, std::optional<HeldManager>* held)
      : m_window(window), m_clock(clock), m_held(held) {
    window->installEventFilter(this);
  }
  ~ShowWatch() override { m_window->removeEventFilter(this); }
  ShowWatch(const ShowWatch&) = delete;
  ShowWatch& operator=(const ShowWatch&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != m_window || event->type() != QEvent::Show || m_shownAt) return false;
    m_shownAt = m_clock.elapsed();
    if (m_held) m_held->emplace();
    return false;
  }
  const std::optional<qint64>& ShownAt() const { return m_shownAt; }

 private:
  QWidget* m_window;
  const QElapsedTimer& m_clock;
  std::optional<HeldManager>* m_held;
  std::optional<qint64> m_shownAt;
};

class SplashTest : public MainFrameFixture, public ::testing::WithParamInterface<SplashScreen> {};

}  // namespace

TEST_P(SplashTest, ComesAtMostOnceCentredOverTheMainWindowAndIsGoneByItsTime) {
  const SplashScreen& c = GetParam();
  if (!std::getenv(kSplashChild)) {
    const TempDir outputs;
    const std::vector<int> statuses = RunThisTestUnderWindowManagers({ManagedRun{c.width, c.height, c.scale}}, kSplashChild, outputs.Path());
    const std::string output = TempDir::ReadFile(outputs.File("run0.txt"));
    TellChildNotes(output, c.name);
    EXPECT_EQ(statuses.at(0), 0) << c.name << ":\n" << output;
    return;
  }
  DisplayProbe probe;
  RootWatch watch;
  ASSERT_TRUE(probe.ManagerAnswers()) << "the window manager answers nothing";
  watch.Forget();
  std::optional<BusyManager> busy;
  if (c.pace == ManagerPace::InTurns) busy.emplace(std::chrono::milliseconds(900), std::chrono::milliseconds(100));
  BuildFrame();
  QWidget* main = frame->GetWidget();
  QWidget* splash = frame->GetSplash().GetWidget();
  std::optional<HeldManager> held;
  QElapsedTimer clock;
  clock.start();
  const ShowWatch shown(splash, clock, c.pace == ManagerPace::HeldFromTheSplash ? &held : nullptr);
  if (c.pace == ManagerPace::HeldFromTheMainWindow) held.emplace();
  frame->ShowWindow(SW_SHOW);
  // Until the program's clock has ended the splash; its frame, if it came, is noted as soon as it
  // shows, so that it is known however soon the splash is gone again.
  std::optional<qint64> framedAt;
  ASSERT_TRUE(RunEventsUntil([&] {
    if (!framedAt && FramedOnDisplay(splash)) {
      framedAt = clock.elapsed();
      watch.FramePlaces(splash);
    }
    return frame->GetSplashTicks() == 0;
  })) << c.name << ": the splash's clock never ran out";
  const qint64 endedAt = clock.elapsed();
  EXPECT_FALSE(splash->isVisible()) << c.name << ": the program still shows the splash at its end";
  // What the display had done when the program took the splash away: the program's requests
  // before this one, the withdrawal among them, have been handled by the display.
  std::free(xcb_get_input_focus_reply(ProgramConnection(), xcb_get_input_focus(ProgramConnection()), nullptr));
  // A splash never shown was never made a window of the display's; asked about, it would be made.
  const bool made = splash->internalWinId() != 0;
  const std::vector<QRect> places = made ? watch.FramePlaces(splash) : std::vector<QRect>{};
  const int mappings = made ? watch.Mappings(splash) : 0;
  held.reset();
  busy.reset();
  ASSERT_TRUE((!made || probe.CaughtUp(splash)) && probe.CaughtUp(main)) << c.name << ": the manager never caught up; " << ManagerState();
  EXPECT_FALSE(FramedOnDisplay(splash)) << c.name << ": the splash still stands on the display once the manager caught up";
  const std::string times = "the main window shown at 0 ms, the splash " +
                            (shown.ShownAt() ? "shown by the program at " + std::to_string(*shown.ShownAt()) + " ms"
                                             : std::string("never shown by the program (the main window never came on the display in time)")) +
                            ", taken away at " + std::to_string(endedAt) + " ms";
  if (made && watch.Mappings(splash) > mappings)
    ChildNote("the manager put the splash on the screen only after the program had taken it away, and took it off again; " + times);
  if (mappings == 0) {
    ChildNote("the manager did not put the splash on the screen within its time, no failure of the program's; " + times);
    return;
  }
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
  if (mappings > 1) wrong += std::string(wrong.empty() ? "" : "; ") + "it came " + std::to_string(mappings) + " times";
  if (places.size() > 1) {
    wrong += std::string(wrong.empty() ? "" : "; ") + "it was seen to move after it came:";
    for (const QRect& p : places) wrong += " " + PlaceText(p);
  }
  EXPECT_EQ(wrong, "") << "the splash, " << c.name << " (framed at " << framedAt.value_or(-1) << " ms; " << times << ")";
}

INSTANTIATE_TEST_SUITE_P(Screens, SplashTest, ::testing::ValuesIn(kSplashScreens),
                         [](const ::testing::TestParamInfo<SplashScreen>& info) { return std::to_string(info.index); });
