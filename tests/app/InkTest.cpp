// Ink is chosen against what is painted behind it: a window that paints a background of its own
// (the views' white page, the About box's and splash's face) gives the texts on it a colour that
// reads there, whatever the desktop's palette, inside the main frame as the program builds it.
// Each palette runs in a child process of its own: the palette is the application's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QStyle>

#include <cstdlib>
#include <string>

#include "app/AboutDlg.h"
#include "app/MainView.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/app/standin/StandInView.h"
#include "tests/common/ChildTest.h"
#include "tests/common/Readability.h"
#include "views/base/MessageTab.h"

namespace {

constexpr const char* kInkChild = "ZELVIOR_INK_CHILD";

// The desktops: the test palette, where windows and button faces share one colour, and one whose
// button faces are lighter than its windows, as some dark desktop themes have them; both keep the
// light desktop's link blue. And the light desktop itself, which must keep reading.
struct Desktop {
  const char* name;
  QPalette (*palette)();
};

QPalette DarkWithLighterFaces() {
  QPalette p = DarkPalette();
  p.setColor(QPalette::Button, QColor(0x5A, 0x5A, 0x5A));
  p.setColor(QPalette::Link, QColor(0x00, 0x00, 0xFF));
  return p;
}
QPalette DarkWithLightBlue() {
  QPalette p = DarkPalette();
  p.setColor(QPalette::Link, QColor(0x00, 0x00, 0xFF));
  return p;
}
QPalette Light() { return QApplication::style()->standardPalette(); }

const Desktop kDesktops[] = {
    {"DarkWithLighterFaces", DarkWithLighterFaces},
    {"DarkWithLightBlue", DarkWithLightBlue},
    {"Light", Light},
};

void PrintTo(const Desktop& d, std::ostream* os) { *os << d.name; }

class InkTest : public MainFrameFixture, public ::testing::WithParamInterface<Desktop> {
 protected:
  // The text of the label read off its window's picture, every layer drawn.
  static void ExpectReadable(QLabel* label, const std::string& where) {
    ASSERT_TRUE(label && label->isVisible()) << where;
    QWidget* window = label->window();
    const QRect at(label->mapTo(window, QPoint(0, 0)), label->size());
    QRgb back = 0, ink = 0;
    const double contrast = TextContrast(window->grab(at).toImage(), QRect(QPoint(0, 0), at.size()), &back, &ink);
    EXPECT_GE(contrast, kReadable) << where << " \"" << label->text().toStdString() << "\": " << Hex(ink) << " on " << Hex(back);
  }

  static void ExpectLinksReadable(CAboutDlg& box, const std::string& where) {
    for (UINT id : CAboutDlg::LinkControlIds())
      ExpectReadable(qobject_cast<QLabel*>(box.GetDlgItem(id)->GetWidget()), where + ", link " + std::to_string(id));
  }
};

}  // namespace

TEST_P(InkTest, TextsReadOnTheBackgroundTheirWindowPaints) {
  if (!std::getenv(kInkChild)) {
    EXPECT_EQ(RunThisTestInChild(CurrentTestName(), kInkChild), 0);
    return;
  }
  QApplication::setPalette(GetParam().palette());
  BuildFrame(CatalogueWithStandIn());
  frame->ShowWindow(SW_SHOW);
  ASSERT_TRUE(RunEventsUntil([&] { return frame->GetWidget()->isVisible() && frame->GetSplash().IsWindowVisible(); }));

  // The splash, as the frame shows it at its start.
  ExpectLinksReadable(frame->GetSplash(), "the splash");
  frame->GetSplash().ShowWindow(SW_HIDE);

  // A plain text on a view's page, as a new view has it.
  frame->ShowView(IDS_VIEW_STANDIN);
  ASSERT_TRUE(RunEventsUntil([&] { return frame->FindView(IDS_VIEW_STANDIN)->IsWindowVisible(); }));
  ExpectReadable(qobject_cast<QLabel*>(frame->FindView(IDS_VIEW_STANDIN)->GetDlgItem(CStandInView::IDC_STANDIN_TEXT)->GetWidget()),
                 "the stand-in view");
  SaveScreenshot(frame->GetWidget()->grab(), ("ink_view_" + std::string(GetParam().name) + ".png").c_str());

  // The About box from the menu's command.
  CAboutDlg about(frame.get());
  ASSERT_TRUE(about.Create(CAboutDlg::IDD, frame.get()));
  about.ShowWindow(SW_SHOW);
  ASSERT_TRUE(RunEventsUntil([&] { return about.IsWindowVisible(); }));
  ExpectLinksReadable(about, "the About box");
  SaveScreenshot(about.GetWidget()->grab(), ("ink_about_" + std::string(GetParam().name) + ".png").c_str());
}

INSTANTIATE_TEST_SUITE_P(Desktops, InkTest, ::testing::ValuesIn(kDesktops),
                         [](const ::testing::TestParamInfo<Desktop>& info) { return std::string(info.param.name); });
