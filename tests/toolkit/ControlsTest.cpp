// Notifications of the simple controls: what the user does is told, what the program does is not.
#include "toolkit/Controls.h"

#include "QtPump.h"

#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records the parent's WM_COMMAND, WM_HSCROLL and WM_NOTIFY traffic from its controls.
class Recorder : public CWnd {
 public:
  Recorder() {
    Create(nullptr, 0, QRect(0, 0, 300, 200), false);
    OnControl(LBN_SELCHANGE, 40, [this] { selChanges.push_back(list.GetCurSel()); });
    OnMessage(WM_HSCROLL, [this](WPARAM w, LPARAM) {
      scrolls.emplace_back(LOWORD(w), static_cast<int>(HIWORD(w)));
      return 0;
    });
    OnNotify(NM_RELEASEDCAPTURE, 41, [this](NMHDR*) {
      scrolls.emplace_back(NM_RELEASEDCAPTURE, slider.GetPos());
      return 0;
    });
  }
  CListBox list;
  CSliderCtrl slider;
  std::vector<int> selChanges;
  std::vector<std::pair<UINT, int>> scrolls;  // (code, position)
};

TEST(ListBox, SelChangeOnlyForTheUsersSelections) {
  Recorder owner;
  ASSERT_TRUE(owner.list.Create(&owner, 40, QRect(0, 0, 200, 150)));
  owner.ShowWindow(SW_SHOW);
  for (const char* text : {"4800", "9600", "19200", "38400"}) owner.list.AddString(text);
  // The program's selections, insertions and deletions are not notified.
  owner.list.SetCurSel(1);
  owner.list.InsertString(0, "2400");
  owner.list.DeleteString(2);  // the selected string
  owner.list.SetCurSel(-1);
  owner.list.SetCurSel(3);
  owner.list.ResetContent();
  EXPECT_TRUE(owner.selChanges.empty());

  // The user's click and arrow key are, each once, with the new selection in place.
  for (const char* text : {"4800", "9600", "19200"}) owner.list.AddString(text);
  QListWidget* widget = owner.list.List();
  QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, widget->visualItemRect(widget->item(1)).center());
  QTest::keyClick(widget, Qt::Key_Down);
  EXPECT_EQ(owner.selChanges, (std::vector<int>{1, 2}));
}

QPoint HandleCentre(QSlider* slider) {
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->sliderPosition();
  option.sliderValue = slider->value();
  option.upsideDown = slider->invertedAppearance();
  return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
}

// The playback slider seeks when the user lets go: the drag ends with the final position, the
// end of tracking and the release of the mouse, in that order.
TEST(Slider, DragEndsWithThumbPositionEndTrackAndReleasedCapture) {
  Recorder owner;
  ASSERT_TRUE(owner.slider.Create(&owner, 41, QRect(0, 0, 220, 30)));
  owner.slider.SetRange(0, 100);
  owner.slider.SetPos(10);
  owner.ShowWindow(SW_SHOW);
  EXPECT_TRUE(owner.scrolls.empty());  // the program's SetPos is not notified
  QSlider* slider = owner.slider.Slider();

  const QPoint from = HandleCentre(slider);
  QTest::mousePress(slider, Qt::LeftButton, {}, from);
  QTest::mouseMove(slider, from + QPoint(60, 0));
  QTest::mouseMove(slider, from + QPoint(120, 0));
  QTest::mouseRelease(slider, Qt::LeftButton, {}, from + QPoint(120, 0));
  ASSERT_GE(owner.scrolls.size(), 4u);
  const int last = slider->value();
  EXPECT_GT(last, 10);
  for (size_t i = 0; i + 3 < owner.scrolls.size(); ++i) EXPECT_EQ(owner.scrolls[i].first, TB_THUMBTRACK);
  const auto tail = std::vector<std::pair<UINT, int>>(owner.scrolls.end() - 3, owner.scrolls.end());
  EXPECT_EQ(tail, (std::vector<std::pair<UINT, int>>{{TB_THUMBPOSITION, last}, {TB_ENDTRACK, last}, {NM_RELEASEDCAPTURE, last}}));

  // A click beside the thumb pages, then ends without a thumb position.
  owner.scrolls.clear();
  const QPoint left(HandleCentre(slider).x() - 40, HandleCentre(slider).y());
  QTest::mouseClick(slider, Qt::LeftButton, {}, left);
  ASSERT_EQ(owner.scrolls.size(), 3u);
  EXPECT_EQ(owner.scrolls[0].first, TB_PAGEUP);
  EXPECT_EQ(owner.scrolls[1].first, TB_ENDTRACK);
  EXPECT_EQ(owner.scrolls[2].first, NM_RELEASEDCAPTURE);

  // Keys: the step, then the end when the key comes up.
  owner.scrolls.clear();
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_Right);
  ASSERT_EQ(owner.scrolls.size(), 2u);
  EXPECT_EQ(owner.scrolls[0].first, TB_LINEDOWN);
  EXPECT_EQ(owner.scrolls[1].first, TB_ENDTRACK);
}

QPixmap Filled(const QColor& colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(colour);
  return pixmap;
}

int PixelsOf(CButton& button, const QColor& colour) {
  const QImage image = button.GetWidget()->grab().toImage();
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == colour;
  }
  return count;
}

// A push button shows a picture that can be swapped while the program runs (play and pause).
TEST(Button, PushButtonIconsSwapAtRunTime) {
  CWnd owner;
  ASSERT_TRUE(owner.Create(nullptr, 0, QRect(0, 0, 200, 100), false));
  CButton play;
  ASSERT_TRUE(play.Create(CButton::Kind::Push, &owner, 1500, QRect(5, 5, 40, 30)));
  int clicks = 0;
  owner.OnCommand(1500, [&] { ++clicks; });
  owner.ShowWindow(SW_SHOW);
  const QPixmap green = Filled(QColor(0, 200, 0)), red = Filled(QColor(200, 0, 0));
  play.SetIcon(green);
  EXPECT_EQ(play.GetIconKey(), green.cacheKey());
  EXPECT_GE(PixelsOf(play, QColor(0, 200, 0)), 16 * 16);
  play.SetIcon(red);
  EXPECT_EQ(play.GetIconKey(), red.cacheKey());
  EXPECT_EQ(PixelsOf(play, QColor(0, 200, 0)), 0);
  EXPECT_GE(PixelsOf(play, QColor(200, 0, 0)), 16 * 16);
  play.SetIcon(QPixmap());
  EXPECT_EQ(play.GetIconKey(), 0);
  EXPECT_EQ(PixelsOf(play, QColor(200, 0, 0)), 0);
  play.Click();
  EXPECT_EQ(clicks, 1);

  // A template can give a button its picture.
  const auto dialogTemplate = ParseDialogTemplate("dialog 1 \"x\" 50 20\nbutton 7 1 1 30 14 \"\" icon=334");
  ASSERT_TRUE(dialogTemplate);
  auto made = CreateControl(dialogTemplate->controls.front(), &owner, QRect(50, 5, 40, 30));
  auto* templated = dynamic_cast<CButton*>(made.get());
  ASSERT_NE(templated, nullptr);
  EXPECT_NE(templated->GetIconKey(), 0);
}

// A multi-line edit that wraps its lines never shows a horizontal scroll bar; one made with
// "hscroll" keeps its lines whole and scrolls sideways.
TEST(Edit, WrappingMultiLineEditsHaveNoHorizontalScrollBar) {
  CWnd owner;
  ASSERT_TRUE(owner.Create(nullptr, 0, QRect(0, 0, 300, 200), false));
  const auto dialogTemplate = ParseDialogTemplate(
      "dialog 1 \"x\" 100 60\n"
      "edit 10 1 1 60 20 \"\" multiline readonly\n"
      "edit 11 1 30 60 20 \"\" multiline readonly hscroll");
  ASSERT_TRUE(dialogTemplate);
  const QString longLine = QString("Charging from the external source, ").repeated(6);
  std::vector<std::unique_ptr<CWnd>> edits;
  for (const DialogControl& control : dialogTemplate->controls) {
    const int top = control.id == 10 ? 5 : 70;
    edits.push_back(CreateControl(control, &owner, QRect(5, top, 120, 60)));
    edits.back()->SetWindowText(longLine);
  }
  owner.ShowWindow(SW_SHOW);
  auto* wrapping = qobject_cast<QPlainTextEdit*>(edits[0]->GetWidget());
  auto* scrolling = qobject_cast<QPlainTextEdit*>(edits[1]->GetWidget());
  ASSERT_TRUE(wrapping && scrolling);
  // The scrolling edit shows its bar once laid out; by then the wrapping one has had its chance.
  ASSERT_TRUE(RunQtUntil([&] { return scrolling->horizontalScrollBar()->isVisible(); }));
  EXPECT_EQ(wrapping->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(wrapping->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_FALSE(wrapping->horizontalScrollBar()->isVisible());
  EXPECT_EQ(scrolling->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(scrolling->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

}  // namespace
