// The main window's status bar on a 1366x768 screen at 100 % and 150 %: each pane takes the room
// its text needs, where the bar has it, rather than cutting the text beside empty room. Where the
// texts need more than the whole bar, they are cut with no room left between them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QStatusBar>

#include <ostream>
#include <string>

#include "tests/app/MainFrameFixture.h"
#include "toolkit/FrameWnd.h"

namespace {

constexpr const char* kStatusChild = "ZELVIOR_STATUS_BAR_CHILD";

struct Scale {
  const char* name;
  const char* factor;
  int points;  // the desktop's font size; 0: the test platform's own
};

void PrintTo(const Scale& s, std::ostream* os) { *os << s.name; }

const Scale kScales[] = {{"100 %", "1", 0}, {"150 %", "1.5", 0}, {"150 % with a 10 pt font", "1.5", 10}};

class StatusBarRoomTest : public MainFrameFixture, public ::testing::WithParamInterface<Scale> {};

}  // namespace

TEST_P(StatusBarRoomTest, EveryPaneShowsItsWholeTextWhileTheBarHasRoom) {
  if (!std::getenv(kStatusChild)) {
    EXPECT_EQ(RunThisTestOnScreen(1366, 768, GetParam().factor, kStatusChild), 0) << GetParam().name;
    return;
  }
  if (GetParam().points > 0) {
    QFont font = QApplication::font();
    font.setPointSize(GetParam().points);
    QApplication::setFont(font);
  }
  BuildFrame();
  frame->ShowWindow(SW_SHOW);
  ASSERT_TRUE(RunEventsUntil([&] { return frame->GetWidget()->isVisible(); }));
  // Texts as a connected receiver with two batteries gives them, longer than those the bar starts with.
  frame->SetStatusPaneText(ID_INDICATOR_CONTROL_PORT, "Control port: connected to /dev/ttyUSB0 at 115200 baud");
  frame->SetBattery1Status(0);
  frame->SetBattery2Status(2);
  CStatusBar& bar = *frame->GetStatusBar();
  const auto text = [&](UINT id) { return bar.Pane(id)->findChildren<QLabel*>().last(); };
  const auto whole = [&](UINT id) { return text(id)->fontMetrics().horizontalAdvance(text(id)->text()) <= text(id)->contentsRect().width(); };
  const UINT panes[] = {ID_INDICATOR_CONTROL_PORT, ID_INDICATOR_BATTERY1, ID_INDICATOR_BATTERY2, ID_INDICATOR_LOCAL_TIME};
  RunEventsUntil([&] {
    for (UINT id : panes)
      if (!whole(id)) return false;
    return true;
  }, 2000);
  // The bar's spare room: what the stretching pane between the others holds.
  const int spare = bar.Pane(0)->width();
  for (UINT id : panes)
    EXPECT_TRUE(whole(id) || spare == 0) << "\"" << text(id)->text().toStdString() << "\" needs " << text(id)->fontMetrics().horizontalAdvance(text(id)->text())
                           << " pixels and has " << text(id)->contentsRect().width() << ", while " << spare << " stand empty in the bar";
}

INSTANTIATE_TEST_SUITE_P(Scales, StatusBarRoomTest, ::testing::ValuesIn(kScales),
                         [](const ::testing::TestParamInfo<Scale>& info) { return std::to_string(info.index); });
