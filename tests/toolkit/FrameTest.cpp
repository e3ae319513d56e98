/*
 * Checks the toolkit's string table, frame window, status bar, task panel and menu parser on live
 * Qt widgets. Each frame test creates a CFrameWnd first, since the bars and panes hang from it,
 * and shows it before anything that depends on focus, layout or visibility. Commands and clicks
 * come back through lambdas that append to local vectors, so a test can compare both the ids and
 * their order. InkRows turns a grabbed picture into row numbers, which lets the cut-text test
 * judge the drawing itself.
 */
#include "toolkit/DockingPane.h"
#include "toolkit/FrameWnd.h"
#include "toolkit/TaskPanel.h"

#include <QToolButton>

#include "QtPump.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

TEST(Resources, StringTableAnswersByIdAndName) {
  EXPECT_TRUE(toolkit::StringTableProblems().empty());
  // The number looked up here is the one IDS_VIEW_PVT resolves to below, so both lines change
  // together if the entry is renumbered.
  EXPECT_EQ(toolkit::LoadString(50112), "View PVT1B data\nPVT");
  EXPECT_EQ(toolkit::StringId("IDS_VIEW_PVT"), 50112u);
  // An id the table lacks yields an empty string; HasString is the call that states its absence.
  EXPECT_TRUE(toolkit::LoadString(1).isEmpty());
  EXPECT_FALSE(toolkit::HasString(1));
  const CImageList strip("IDS_DOCKINGPANE_REFRESH_IMAGE", 20, 20, RGB(192, 192, 192));
  EXPECT_EQ(strip.GetImageCount(), 1);  // a 20 x 60 image is one 20-wide slice
  const QImage clock = toolkit::LoadImageSource("res://IDR_CLOCK_FACE");
  EXPECT_EQ(clock.size(), QSize(44, 44));
}

TEST(Frame, MenuAcceleratorsStatusPanesAndToolBarsSendCommands) {
  CFrameWnd frame;
  ASSERT_TRUE(frame.CreateFrame("Zelvior", QSize(1100, 830)));
  ASSERT_TRUE(frame.LoadMenuBar(335));
  ASSERT_TRUE(frame.LoadAccelerators(334));
  // The refused load comes after the good one, so the item lookups and the count of 7 below also
  // show that menu 335 stays in place.
  EXPECT_FALSE(frame.LoadMenuBar(9));
  std::vector<UINT> commands;
  // The range takes in every nonzero 16-bit id, so menu, accelerator and tool bar commands all
  // land in one vector in the order they fire.
  frame.OnCommandRange(1, 65535, [&](UINT id) { commands.push_back(id); });

  QAction* closeAll = frame.FindMenuItem(32831);
  ASSERT_NE(closeAll, nullptr);
  EXPECT_EQ(closeAll->text(), "Close All");
  closeAll->trigger();
  ASSERT_NE(frame.FindMenuItem(59393), nullptr);
  EXPECT_TRUE(frame.FindMenuItem(59393)->isChecked());
  EXPECT_EQ(frame.MainWindow()->menuBar()->actions().size(), 7);

  frame.ShowWindow(SW_SHOW);
  // Qt matches window shortcuts only in the active window, so the key press has to wait for
  // activation.
  QApplication::setActiveWindow(frame.MainWindow());
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.MainWindow(), kEventWaitMs));
  QTest::keyClick(frame.MainWindow(), Qt::Key_F6, Qt::ShiftModifier);

  CStatusBar& status = *frame.GetStatusBar();
  status.AddPane(173, "Control port: not connected", QPixmap(16, 16));
  status.AddPane(119, "");
  status.AddPane(0, "", QPixmap(), true);
  status.AddPane(129, "Local Time: ");
  status.SetPaneText(119, "Log File: None");
  status.SetPaneColors(171, RGB(0, 0, 0), RGB(255, 0, 0));  // no such pane: nothing happens
  status.SetPaneColors(119, RGB(255, 255, 255), RGB(200, 0, 0));
  EXPECT_EQ(status.GetPaneText(119), "Log File: None");
  EXPECT_TRUE(status.HasPane(173));
  EXPECT_FALSE(status.HasPane(171));
  // The second colour given to SetPaneColors is the background, held in the palette's Window role.
  EXPECT_EQ(status.Pane(119)->palette().color(QPalette::Window), QColor(200, 0, 0));

  CToolBar* bar = frame.AddToolBar("Views");
  bar->AddButton(32880, QPixmap(16, 16), "PVT");
  bar->FindButton(32880)->trigger();

  // 32831 comes from the menu item, 57681 from Shift+F6 and 32880 from the tool bar button.
  EXPECT_EQ(commands, (std::vector<UINT>{32831, 57681, 32880}));
}

// The first and last rows of the picture's dark ink (on white or on nothing) between two columns;
// {-1, -1} when they hold none.
std::pair<int, int> InkRows(const QImage& picture, int fromColumn, int toColumn) {
  int first = -1;
  int last = -1;
  for (int y = 0; y < picture.height(); ++y) {
    // Clamping lets callers pass a column range that runs past either edge of the picture.
    for (int x = std::max(0, fromColumn); x <= std::min(toColumn, picture.width() - 1); ++x) {
      const QRgb pixel = picture.pixel(x, y);
      // A fully transparent pixel can have a grey value of 0, so without the alpha test it would
      // count as black ink.
      if (qAlpha(pixel) < 128 || qGray(pixel) >= 128) continue;
      if (first < 0) first = y;
      last = y;
    }
  }
  return {first, last};
}

// A status pane's text that has not room ends in "...", whatever the font: the last characters
// drawn are dots, on the baseline, where a text merely cut would end in part of a capital; the
// whole text is the pane's tool tip while it is cut.
TEST(Frame, ACutStatusPaneTextEndsInDots) {
  CFrameWnd frame;
  ASSERT_TRUE(frame.CreateFrame("Zelvior", QSize(320, 200)));
  CStatusBar& status = *frame.GetStatusBar();
  // M fills the capital height and has no descender, so low ink at the end of the line cannot be
  // part of a letter.
  const QString text(60, QLatin1Char('M'));
  status.AddPane(119, text, QPixmap(), true);
  // Black on white fits the threshold in InkRows, whatever palette the application runs with.
  status.SetPaneColors(119, RGB(0, 0, 0), RGB(255, 255, 255));
  frame.ShowWindow(SW_SHOW);
  // The search is by the full text, so the label must keep it in text() and shorten only what it
  // draws.
  QLabel* label = nullptr;
  for (QLabel* l : status.Pane(119)->findChildren<QLabel*>())
    if (l->text() == text) label = l;
  ASSERT_NE(label, nullptr);
  // The label gets its final width from the layout, which needs the event loop to run.
  ASSERT_TRUE(RunQtUntil([&] { return label->isVisible() && label->width() > 0; }));
  ASSERT_GT(label->fontMetrics().horizontalAdvance(text), label->contentsRect().width()) << "the pane has room for the text";
  EXPECT_EQ(label->toolTip(), text);

  const QImage picture = label->grab().toImage();
  int right = -1;  // the last column with ink
  for (int x = 0; x < picture.width(); ++x)
    if (InkRows(picture, x, x).first >= 0) right = x;
  ASSERT_GT(right, 0) << "the pane draws no text";
  const auto [top, bottom] = InkRows(picture, 0, right);
  // Where the last character stands: what the font gives a dot.
  const int dot = static_cast<int>(label->fontMetrics().horizontalAdvance(QLatin1Char('.')));
  // With a dot 4 px wide and ink ending at column 199, this reads columns 196 to 199, about one
  // dot.
  const auto [endTop, endBottom] = InkRows(picture, right - dot + 1, right);
  // If the capitals span rows 5 to 14, the end may span at most (14 - 5) / 3 = 3 rows of
  // difference and must start at row 9 or lower; a cut M would span all 9.
  EXPECT_LE(endBottom - endTop, (bottom - top) / 3) << "the text ends in ink " << endBottom - endTop + 1
                                                     << " pixels high, its capitals " << bottom - top + 1;
  EXPECT_GE(endTop, (top + bottom) / 2) << "the text ends in ink above the baseline";
}

TEST(Frame, TaskPanelClicksNotifyWithTheItem) {
  CFrameWnd frame;
  ASSERT_TRUE(frame.CreateFrame("Zelvior", QSize(800, 600)));
  CDockingPaneManager panes;
  ASSERT_TRUE(panes.InstallDockingPanes(&frame));
  CDockingPane* views = panes.CreatePane(22215, QRect(0, 0, 200, 120), DOCK_LEFT);
  // CreatePane got an id and no caption, so the title has to be found from 22215.
  EXPECT_EQ(views->GetTitle(), "Views");
  views->SetOptions(PANE_OPTION_NO_CAPTION);
  CShortcutBar shortcuts;
  ASSERT_TRUE(shortcuts.Create(&frame));
  CTaskPanel navigator;
  ASSERT_TRUE(navigator.Create(&shortcuts));
  // The panel's parent is the shortcut bar, so the frame is named as the receiver of its clicks.
  navigator.SetNotifyWindow(&frame);
  shortcuts.AddItem(7500, "Views", &navigator);
  // The first item added is selected without a further call.
  EXPECT_EQ(shortcuts.GetSelectedItem(), 7500u);
  views->Attach(&shortcuts);

  navigator.AddGroup(7610, toolkit::LoadString(7610));
  navigator.AddItem(7610, 7612, toolkit::LoadString(7612));
  navigator.AddItem(7610, 7613, toolkit::LoadString(7613));
  EXPECT_EQ(navigator.AddItem(9999, 1, "x"), nullptr);  // no such group
  std::vector<std::pair<WPARAM, UINT>> clicks;
  frame.OnMessage(WM_TASKPANEL_NOTIFY, [&](WPARAM code, LPARAM l) {
    // The LPARAM carries a pointer to the clicked item; only its id is kept, so the vector does
    // not depend on the item's lifetime.
    clicks.emplace_back(code, reinterpret_cast<CTaskPanelItem*>(l)->GetID());
    return 0;
  });
  frame.ShowWindow(SW_SHOW);
  // An item's caption cut short in a narrow navigator shows whole in its tool tip.
  QToolButton* item = navigator.FindItem(7612)->Button();
  item->resize(60, 30);
  // No event loop runs between the resize and this check, so the tool tip must change with the
  // resize itself.
  EXPECT_EQ(item->toolTip(), toolkit::LoadString(7612));
  item->resize(400, 30);
  EXPECT_EQ(item->toolTip(), QString());
  navigator.ClickItem(7613);
  navigator.ClickItem(7610);  // the group caption: collapses the group and is reported too
  EXPECT_FALSE(navigator.IsGroupExpanded(7610));
  EXPECT_EQ(clicks, (std::vector<std::pair<WPARAM, UINT>>{{TASKPANEL_NOTIFY_CLICK, 7613}, {TASKPANEL_NOTIFY_CLICK, 7610}}));
  EXPECT_FALSE(navigator.FindItem(7613)->IsGroup());
  EXPECT_TRUE(navigator.FindItem(7610)->IsGroup());
}

TEST(Menu, BadMenusAndAcceleratorsAreRefused) {
  QString error;
  EXPECT_FALSE(ParseMenu("popup \"A\"\n item 1 \"x\"\n", &error));  // no end
  EXPECT_FALSE(ParseMenu("item 1 \"x\"", &error));                  // outside a popup
  EXPECT_FALSE(ParseMenu("popup \"A\"\n item x \"x\"\nend", &error));
  // An accelerator line needs a known key and a command number: this one lacks the number, the
  // next names an unknown key.
  EXPECT_FALSE(ParseAccelerators("Ctrl+C", &error));
  EXPECT_FALSE(ParseAccelerators("Ctrl+Bogus 5", &error));
  const auto menu = ParseMenu("popup \"A\"\n popup \"B\"\n  item 2 \"y\" disabled\n end\n separator\nend");
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->size(), 1u);
  // The nested popup and the separator each count as a child of A, and B comes first because order
  // is kept.
  ASSERT_EQ((*menu)[0].children.size(), 2u);
  EXPECT_TRUE((*menu)[0].children[0].children[0].disabled);
}

}  // namespace
