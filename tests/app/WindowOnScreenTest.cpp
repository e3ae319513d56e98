// The main window as the program builds it on ordinary screens, maximised, restored, at the
// desktop's 150 % scale and dragged small: the window with its frame lies inside the room the
// screen leaves to windows, every text of the information panel shows whole, and every text of
// the status bar shows whole or in its tool tip. Each screen runs in a child process of its own,
// the test platform's screen made that size and the desktop's scale set.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>

#include <array>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

#include "app/InfoPanel.h"
#include "tests/app/MainFrameFixture.h"
#include "toolkit/Markup.h"

namespace {

enum class WindowShown { Maximised, Restored, Dragged };

struct ScreenCase {
  const char* name;
  QSize screen;  // in the screen's own pixels
  const char* scale;
  WindowShown shown;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

// The window as the program opens it on each screen (maximised: its own size has not room there),
// restored by the user, and dragged by its corner to 800x560.
const ScreenCase kScreens[] = {
    {"1024x768 maximised", {1024, 768}, "1", WindowShown::Maximised},
    {"1024x768 restored", {1024, 768}, "1", WindowShown::Restored},
    {"1366x768 maximised", {1366, 768}, "1", WindowShown::Maximised},
    {"1366x768 restored", {1366, 768}, "1", WindowShown::Restored},
    {"1366x768 at 150 % maximised", {1366, 768}, "1.5", WindowShown::Maximised},
    {"1366x768 at 150 % restored", {1366, 768}, "1.5", WindowShown::Restored},
    {"dragged to 800x560", {1024, 768}, "1", WindowShown::Dragged},
};

constexpr const char* kScreenCaseChild = "ZELVIOR_SCREEN_CASE_CHILD";

// A summary as a receiver with a dual-frequency Corvanta fix sends it: the widest texts the cards
// show in use.
SInfoNavSummary WideSummary() {
  return {"60.0000", "N  45° 30' 1.7384\"", "W 122° 44' 53.5388\"", "80.0000", "15", "15", "15", "1.2",
          "0.8",     "0.9", "Corvanta Dual:GNSS", "Nav valid: 3D: Dual freq", "4.0", "414612", "2345"};
}

void CollectTexts(markup::Element& element, std::vector<markup::Element*>& texts) {
  if (element.Type() == "TextBlock" && !element.Text().trimmed().isEmpty()) texts.push_back(&element);
  for (const auto& child : element.Children()) CollectTexts(*child, texts);
}

class WindowOnScreenTest : public MainFrameFixture, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  // In the child: the frame on this screen, shown as the case says, with the widest texts.
  void CheckOnThisScreen(const ScreenCase& c) {
    BuildFrame();
    QWidget* window = frame->GetWidget();
    frame->ShowWindow(SW_SHOW);
    ASSERT_TRUE(RunEventsUntil([&] { return window->isVisible(); }));
    const QRect room = window->screen()->availableGeometry();
    // Neither screen has room for the program's own size: it opens maximised on each.
    ASSERT_TRUE(window->isMaximized()) << RectText(room);
    if (c.shown != WindowShown::Maximised) {
      frame->ShowWindow(SW_RESTORE);
      ASSERT_TRUE(RunEventsUntil([&] { return !window->isMaximized(); }));
    }
    if (c.shown == WindowShown::Dragged) window->resize(800, 560);
    const bool inside = RunEventsUntil([&] {
      return room.contains(window->frameGeometry()) && (c.shown != WindowShown::Dragged || window->size() == QSize(800, 560));
    });
    EXPECT_TRUE(inside) << "the window with its frame, " << RectText(window->frameGeometry()) << ", is not inside the room the screen leaves, "
                        << RectText(room);

    // The status bar's logging text after a gap, on a long path; then the receiver's fix.
    frame->SetLogFile("/home/operator/Documents/Receiver logs/2026-12-14/ZelviorLog_20261214_135412.DAT");
    frame->SetConnectedPort("/dev/ttyUSB0");
    frame->SetConnectedPort("");
    frame->SetConnectedPort("/dev/ttyUSB0");
    const auto summary = WideSummary();
    frame->SetInfoNavSummary(summary);
    for (int i = 0; i < 5; ++i) QCoreApplication::sendPostedEvents();
    SaveScreenshot(window->grab(), ("screen_" + QString(c.name).replace(QRegularExpression("[^0-9a-z]+"), "_") + ".png").toUtf8().constData());

    CInfoPanel& panel = frame->GetDockBarTools().GetInfoPanel();
    QWidget* strip = panel.GetWidget();
    const QRect shown = QRect(strip->mapTo(window, QPoint(0, 0)), strip->size()).intersected(window->rect());
    panel.Render();
    std::vector<markup::Element*> texts;
    ASSERT_NE(panel.GetMarkupRoot(), nullptr);
    CollectTexts(*panel.GetMarkupRoot(), texts);
    ASSERT_GE(texts.size(), 10u);
    for (markup::Element* text : texts) {
      const QRectF at(QPointF(strip->mapTo(window, QPoint(0, 0))) + text->Rect().topLeft() * panel.GetScale(),
                      text->Rect().size() * panel.GetScale());
      EXPECT_TRUE(QRectF(shown).contains(at)) << "the information panel's \"" << text->Text().toStdString() << "\" is cut: it stands at "
                                              << RectText(at.toAlignedRect()) << ", the panel shows " << RectText(shown);
    }

    QStatusBar* bar = frame->GetStatusBar()->Bar();
    EXPECT_TRUE(window->rect().contains(QRect(bar->mapTo(window, QPoint(0, 0)), bar->size()))) << "the status bar is out of the window";
    for (int id : {ID_INDICATOR_CONTROL_PORT, ID_INDICATOR_LOG_FILE, ID_INDICATOR_LOCAL_TIME}) {
      QWidget* pane = frame->GetStatusBar()->Pane(id);
      ASSERT_NE(pane, nullptr) << id;
      QLabel* label = nullptr;
      for (QLabel* l : pane->findChildren<QLabel*>())
        if (!l->text().isEmpty()) label = l;
      ASSERT_NE(label, nullptr) << id;
      const QRect at(label->mapTo(window, QPoint(0, 0)), label->size());
      const bool whole = label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width() &&
                         window->rect().contains(at);
      EXPECT_TRUE(whole || label->toolTip() == label->text())
          << "the status bar's \"" << label->text().toStdString() << "\" shows in " << label->width() << " pixels, with the tip \""
          << label->toolTip().toStdString() << "\"";
    }
  }
};

}  // namespace

TEST_P(WindowOnScreenTest, FrameInsideTheScreenAndEveryTextReachable) {
  const ScreenCase& c = GetParam();
  if (std::getenv(kScreenCaseChild)) {
    CheckOnThisScreen(c);
    return;
  }
  EXPECT_EQ(RunThisTestOnScreen(c.screen.width(), c.screen.height(), c.scale, kScreenCaseChild), 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowOnScreenTest, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::to_string(info.index); });
