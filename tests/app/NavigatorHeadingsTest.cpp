// The navigator's group headings on a 1366x768 screen at 100 % and 150 %, at the test platform's
// font and at a 13 pt desktop font, in the navigator as the program lays it out and at every width
// it may be narrowed to: each heading reads whole, its lines wrapped at its blanks and every line
// inside the room the heading draws its text in; only where a word of it is wider than that room
// is it cut, and then its whole text is its tool tip. Texts are measured in the font the heading
// is drawn with, so the verdict holds whatever fonts the machine has.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "app/Catalogue.h"
#include "app/KitThemes.h"
#include "app/TaskPanelWnd.h"
#include "tests/app/MainFrameFixture.h"
#include "toolkit/ListTextRoom.h"
#include "toolkit/Resources.h"

namespace {

constexpr const char* kHeadingsChild = "ZELVIOR_NAVIGATOR_HEADINGS_CHILD";

struct HeadingsCase {
  const char* name;
  const char* scale;
  int points;  // the desktop's font size; 0: the test platform's own
};

void PrintTo(const HeadingsCase& c, std::ostream* os) { *os << c.name; }

const HeadingsCase kHeadingsCases[] = {
    {"100 %", "1", 0},
    {"150 %", "1.5", 0},
    {"100 %, a 13 pt desktop font", "1", 13},
    {"150 %, a 13 pt desktop font", "1.5", 13},
};

// The narrowest and widest navigator tried, in pixels.
constexpr int kNarrowest = 60;
constexpr int kWidest = 320;

// The text laid out at a width as a word-wrapped caption is: each line's exact width, and the
// height of the lines together.
struct WrappedText {
  std::vector<qreal> lineWidths;
  qreal height = 0;
};

WrappedText Wrap(const QFont& font, const QString& text, int width) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  WrappedText wrapped;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, wrapped.height));
    wrapped.height += line.height();
    wrapped.lineWidths.push_back(line.naturalTextWidth());
  }
  layout.endLayout();
  return wrapped;
}

class NavigatorHeadingsTest : public MainFrameFixture, public ::testing::WithParamInterface<HeadingsCase> {
 protected:
  // Lets the navigator lay its groups out anew.
  static void Settle() {
    for (int pass = 0; pass < 3; ++pass) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  }

  // Checks every heading as the navigator shows it now; answers how many were cut.
  int CheckHeadings(const CTaskPanelWndTheme& theme) {
    int cut = 0;
    for (UINT group : CatalogueGroups()) {
      QToolButton* heading = frame->GetTaskPanel().FindItem(group)->Button();
      const QString text = heading->text();
      SCOPED_TRACE("\"" + text.toStdString() + "\" in a heading " + RectText(heading->geometry()));
      EXPECT_EQ(text, toolkit::LoadString(group));
      const QFont& font = theme.GetCaptionFont();
      const QRect room = theme.GroupCaptionTextRect(heading->rect());
      const WrappedText wrapped = Wrap(font, text, room.width());
      bool wordTooWide = false;
      for (const QString& word : text.split(' ', Qt::SkipEmptyParts))
        wordTooWide |= TextRoom(font, word) > room.width();
      if (!heading->toolTip().isEmpty()) {
        ++cut;
        EXPECT_EQ(heading->toolTip(), text);
        EXPECT_TRUE(wordTooWide) << "cut in a room of " << room.width() << " where its words wrapped would read whole";
        continue;
      }
      EXPECT_FALSE(wordTooWide) << "a word is wider than the room of " << room.width() << ", and no tool tip";
      for (qreal lineWidth : wrapped.lineWidths)
        EXPECT_LE(std::ceil(lineWidth), room.width()) << "a line of " << lineWidth << " pixels is cut";
      EXPECT_LE(std::ceil(wrapped.height), room.height())
          << wrapped.lineWidths.size() << " lines, " << wrapped.height
          << " pixels high, are cut at the foot of a heading the theme makes "
          << theme.MeasureGroupCaption(text, heading->width()) << " pixels high";
    }
    return cut;
  }
};

}  // namespace

TEST_P(NavigatorHeadingsTest, EveryHeadingReadsWholeOrHasItsTextAsToolTip) {
  const HeadingsCase& c = GetParam();
  if (!std::getenv(kHeadingsChild)) {
    EXPECT_EQ(RunThisTestOnScreen(1366, 768, c.scale, kHeadingsChild), 0) << c.name;
    return;
  }
  if (c.points > 0) {
    QFont font = QApplication::font();
    font.setPointSize(c.points);
    QApplication::setFont(font);
  }
  BuildFrame();
  frame->ShowWindow(SW_SHOW);
  ASSERT_TRUE(RunEventsUntil([&] { return frame->GetWidget()->isVisible(); }));
  Settle();
  CTaskPanelWnd& panel = frame->GetTaskPanel();
  const auto* theme = dynamic_cast<const CTaskPanelWndTheme*>(panel.GetTheme());
  ASSERT_NE(theme, nullptr);

  // As the program lays the navigator out, every heading reads whole; at the platform's font each
  // fits one line of the heading's usual height, as it always has.
  {
    SCOPED_TRACE("the navigator as laid out");
    EXPECT_EQ(CheckHeadings(*theme), 0);
    if (c.points == 0) {
      for (UINT group : CatalogueGroups()) {
        const QToolButton* heading = panel.FindItem(group)->Button();
        EXPECT_EQ(heading->height(), theme->GetCaptionHeight()) << heading->text().toStdString();
        const int room = theme->GroupCaptionTextRect(heading->rect()).width();
        EXPECT_LE(TextRoom(theme->GetCaptionFont(), heading->text()), room) << heading->text().toStdString();
      }
    }
  }

  // The navigator narrowed and widened pixel by pixel: where a word no longer fits, the heading is
  // cut with its text as tool tip; an item keeps its height.
  QWidget* navigator = panel.GetWidget();
  int cutSomewhere = 0;
  for (int width = kNarrowest; width <= kWidest; ++width) {
    SCOPED_TRACE("a navigator " + std::to_string(width) + " pixels wide");
    navigator->setFixedWidth(width);
    Settle();
    ASSERT_EQ(navigator->width(), width);
    cutSomewhere += CheckHeadings(*theme);
    for (const CatalogueRow& row : frame->GetCatalogue()) {
      const CTaskPanelItem* item = row.item ? panel.FindItem(row.item) : nullptr;
      if (!item) continue;
      EXPECT_GE(item->Button()->height(), item->Button()->sizeHint().height()) << item->GetCaption().toStdString();
    }
    if (HasFailure()) break;
  }
  EXPECT_GT(cutSomewhere, 0) << "no width narrow enough to cut a heading";
  navigator->setMinimumWidth(0);
  navigator->setMaximumWidth(QWIDGETSIZE_MAX);
}

INSTANTIATE_TEST_SUITE_P(Screens, NavigatorHeadingsTest, ::testing::ValuesIn(kHeadingsCases),
                         [](const ::testing::TestParamInfo<HeadingsCase>& info) { return std::to_string(info.index); });
