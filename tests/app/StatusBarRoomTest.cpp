// The main window's status bar on a 1366x768 screen at 100 % and 150 %, in each state its panes
// show: each pane takes the room its text needs, where the bar has it, rather than cutting the
// text beside empty room. Where the texts need more than the whole bar, the longest are cut, to
// one width, with no room left between them, and a cut text is whole in its pane's tool tip, which
// lies on the screen and is cut nowhere. Whether a text is cut is decided on its exact width, as it
// is drawn, at every scale: a pane whose text is cut has it whole in its tool tip, and a list's
// column widened to its texts shows them whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QStyleOptionHeader>
#include <QTableWidget>
#include <QToolTip>

#include <cmath>
#include <ostream>
#include <string>

#include "app/StatusPaneLook.h"
#include "tests/app/MainFrameFixture.h"
#include "toolkit/FrameWnd.h"
#include "toolkit/ListTextRoom.h"

namespace {

constexpr const char* kStatusChild = "ZELVIOR_STATUS_BAR_CHILD";

struct Scale {
  const char* name;
  const char* factor;
  int points;  // the desktop's font size; 0: the test platform's own
};

void PrintTo(const Scale& s, std::ostream* os) { *os << s.name; }

const Scale kScales[] = {{"100 %", "1", 0}, {"150 %", "1.5", 0}, {"150 % with a 10 pt font", "1.5", 10}};

// The texts of the control-port, log-file and battery panes in one state.
struct State {
  const char* name;
  std::string port, log, battery1, battery2;
};

std::vector<State> States() {
  const std::string connected = "Connected Port: /dev/pts/12 at 115200 baud";
  const std::string file = "/home/operator/logs/260301/SBTIP.DAT";
  // A log folder of one long name: a path has no blank to wrap at.
  const std::string deep = "/home/operator/" + std::string(160, 'd') + "/260301/SBTIP.DAT";
  const std::string good = BatteryPaneLook(1, 0).text, low = BatteryPaneLook(2, 2).text;
  return {
      {"connected, batteries shown", connected, LogFilePaneLook("").text, good, low},
      {"connected and logging", connected, LogFilePaneLook(file).text, good, low},
      {"a log with a gap", connected, LogGapFilePaneLook(file, 7).text, good, low},
      {"a log whose next day folder could not be made", connected,
       WithLogFileNote(LogFilePaneLook(file), "the day folder /home/operator/logs/260302 could not be made: Permission denied").text,
       good, low},
      {"logging into a deep folder", connected, LogFilePaneLook(deep).text, good, low},
      {"playing", PlaybackPaneLook(file, false).text, LogFilePaneLook("").text, "", ""},
      {"paused, logging", PlaybackPaneLook(file, true).text, LogFilePaneLook(file).text, good, ""},
  };
}

class StatusBarRoomTest : public MainFrameFixture, public ::testing::WithParamInterface<Scale> {
 protected:
  // The text of a pane, and what it needs to be shown whole.
  QLabel* Text(UINT id) {
    return frame->GetStatusBar()->Pane(id)->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).last();
  }
  bool Whole(UINT id) { return Text(id)->fontMetrics().horizontalAdvance(Text(id)->text()) <= Text(id)->contentsRect().width(); }

  // The tool tip of the pane's text, as the pointer resting on it brings it up; null when none.
  QLabel* ShowToolTip(UINT id) {
    QLabel* text = Text(id);
    const QPoint centre = text->rect().center();
    QHelpEvent event(QEvent::ToolTip, centre, text->mapToGlobal(centre));
    QApplication::sendEvent(text, &event);
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->inherits("QTipLabel") && window->isVisible()) return static_cast<QLabel*>(window);
    }
    return nullptr;
  }

  // The tip shows the whole text, every line of it inside the tip, and the tip inside the screen.
  void ExpectWholeToolTip(UINT id) {
    const QString text = Text(id)->text();
    EXPECT_EQ(Text(id)->toolTip(), text);
    QLabel* tip = ShowToolTip(id);
    ASSERT_NE(tip, nullptr) << "no tool tip for \"" << text.toStdString() << "\"";
    EXPECT_EQ(QString(tip->text()).remove('\n'), text);
    const QStringList lines = tip->text().split('\n');
    const QFontMetrics metrics = tip->fontMetrics();
    for (const QString& line : lines) {
      EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), tip->contentsRect().width()) << "cut in its tip: " << line.toStdString();
    }
    EXPECT_LE(static_cast<int>(lines.size()) * metrics.lineSpacing(), tip->contentsRect().height() + metrics.leading())
        << "lines cut off the tip's foot";
    const QRect screen = frame->GetWidget()->screen()->geometry();
    EXPECT_TRUE(screen.contains(tip->frameGeometry())) << RectText(tip->frameGeometry()) << " on a screen of " << RectText(screen);
    QToolTip::hideText();
  }
};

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
  CStatusBar& bar = *frame->GetStatusBar();
  const UINT panes[] = {ID_INDICATOR_CONTROL_PORT, ID_INDICATOR_LOG_FILE, ID_INDICATOR_BATTERY1, ID_INDICATOR_BATTERY2,
                        ID_INDICATOR_LOCAL_TIME};
  int tips = 0;
  for (const State& state : States()) {
    SCOPED_TRACE(state.name);
    frame->SetStatusPaneText(ID_INDICATOR_CONTROL_PORT, QString::fromStdString(state.port));
    frame->SetStatusPaneText(ID_INDICATOR_LOG_FILE, QString::fromStdString(state.log));
    frame->SetStatusPaneText(ID_INDICATOR_BATTERY1, QString::fromStdString(state.battery1));
    frame->SetStatusPaneText(ID_INDICATOR_BATTERY2, QString::fromStdString(state.battery2));
    // The row lays its panes out anew once their texts asked for it.
    for (int pass = 0; pass < 3; ++pass) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
    // The room that stands free: the stretching pane between the others, and what a whole text
    // leaves in its pane.
    int spare = bar.Pane(0)->width();
    std::vector<UINT> cut;
    for (UINT id : panes) {
      if (Whole(id)) spare += std::max(0, Text(id)->contentsRect().width() - Text(id)->sizeHint().width());
      else cut.push_back(id);
    }
    for (UINT id : cut) {
      SCOPED_TRACE("\"" + Text(id)->text().toStdString() + "\"");
      EXPECT_EQ(spare, 0) << "a text is cut while " << spare << " pixels stand empty in the bar";
      // The longest are cut first, to one width: a shorter pane is cut only when it is as long.
      // (The clock keeps its width.)
      for (UINT other : panes) {
        if (other == ID_INDICATOR_LOCAL_TIME) continue;
        const QWidget* box = bar.Pane(other);
        const int cutWidth = bar.Pane(id)->width();
        if (Whole(other)) EXPECT_LE(box->sizeHint().width(), cutWidth + 1) << Text(other)->text().toStdString() << " kept whole";
        else EXPECT_LE(std::abs(box->width() - cutWidth), 1) << Text(other)->text().toStdString() << " cut to another width";
      }
      ExpectWholeToolTip(id);
      ++tips;
    }
  }
  EXPECT_GT(tips, 0) << "no state needed more room than the bar has";
}

INSTANTIATE_TEST_SUITE_P(Scales, StatusBarRoomTest, ::testing::ValuesIn(kScales),
                         [](const ::testing::TestParamInfo<Scale>& info) { return std::to_string(info.index); });

namespace {

constexpr const char* kCutChild = "ZELVIOR_CUT_TEXT_CHILD";

const Scale kCutScales[] = {{"100 %", "1", 0}, {"125 %", "1.25", 0}, {"150 %", "1.5", 0}};

// Texts of every kind the bar and the lists show, of many widths: one of them lies within a
// fraction of a pixel of a whole width at some scale.
std::vector<QString> CutTexts() {
  std::vector<QString> texts;
  for (const char* baud : {"1200", "9600", "38400", "57600", "115200"}) {
    texts.push_back(QString("Connected Port: /dev/pts/12 at %1 baud").arg(baud));
    texts.push_back(QString("Connected Port: /dev/ttyUSB0 at %1 baud").arg(baud));
  }
  for (const std::string& text : {LogFilePaneLook("/home/operator/logs/260301/SBTIP.DAT").text, LogFilePaneLook("").text,
                                  BatteryPaneLook(1, 0).text, BatteryPaneLook(2, 2).text, PlaybackPaneLook("/tmp/a.DAT", true).text})
    texts.push_back(QString::fromStdString(text));
  for (const char* text : {"Sat. ID", "Longitude", "Elevation", "Signal Strength", "Channel", "Azimuth", "C/N0"})
    texts.push_back(text);
  return texts;
}

class CutTextTest : public StatusBarRoomTest {};

// What the style draws of a heading in its section: elided where the label's room is short.
QString HeadingAsDrawn(QTableWidget& table, int column) {
  QHeaderView* header = table.horizontalHeader();
  QStyleOptionHeader option;
  option.initFrom(header);
  option.section = column;
  option.orientation = Qt::Horizontal;
  option.text = table.horizontalHeaderItem(column)->text();
  option.rect = QRect(0, 0, header->sectionSize(column), header->height());
  const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
  return header->fontMetrics().elidedText(option.text, Qt::ElideRight, label.width());
}

// What the item view draws of a cell: elided where the cell less its margins is short.
QString CellAsDrawn(QTableWidget& table, int row, int column) {
  const int margin = table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1;
  const int room = table.visualItemRect(table.item(row, column)).width() - 2 * margin;
  return table.fontMetrics().elidedText(table.item(row, column)->text(), Qt::ElideRight, room);
}

}  // namespace

// At each scale, the control-port pane is given the room of each text at widths about its exact
// width: whenever it draws the text cut, its tool tip is the whole text, and never otherwise. A
// list's column widened to a text's room by the lists' own measure shows it whole, in a cell and
// in the heading.
TEST_P(CutTextTest, ACutTextIsDecidedOnItsWidthAsDrawn) {
  if (!std::getenv(kCutChild)) {
    EXPECT_EQ(RunThisTestOnScreen(1366, 768, GetParam().factor, kCutChild), 0) << GetParam().name;
    return;
  }
  BuildFrame();
  frame->ShowWindow(SW_SHOW);
  ASSERT_TRUE(RunEventsUntil([&] { return frame->GetWidget()->isVisible(); }));
  CStatusBar& bar = *frame->GetStatusBar();
  QWidget* box = bar.Pane(ID_INDICATOR_CONTROL_PORT);
  QLabel* label = Text(ID_INDICATOR_CONTROL_PORT);
  QTableWidget table(1, 1);
  table.resize(800, 200);
  table.show();
  for (const QString& text : CutTexts()) {
    SCOPED_TRACE("\"" + text.toStdString() + "\"");
    frame->SetStatusPaneText(ID_INDICATOR_CONTROL_PORT, text);
    const double exact = QFontMetricsF(label->font()).horizontalAdvance(text);
    for (int width = static_cast<int>(std::floor(exact)) - 1; width <= static_cast<int>(std::ceil(exact)) + 1; ++width) {
      // The pane laid out as the bar lays it out: the box, and its text inside.
      box->setGeometry(box->x(), box->y(), width + box->width() - label->contentsRect().width(), box->height());
      ASSERT_EQ(label->contentsRect().width(), width);
      const bool cut = label->fontMetrics().elidedText(text, Qt::ElideRight, width) != text;
      EXPECT_EQ(label->toolTip().toStdString(), cut ? text.toStdString() : "") << "at " << width << " pixels for " << exact;
    }

    table.setHorizontalHeaderItem(0, new QTableWidgetItem(text));
    table.setItem(0, 0, new QTableWidgetItem(text));
    table.setColumnWidth(0, ListHeadingRoom(table, 0, text));
    EXPECT_EQ(HeadingAsDrawn(table, 0).toStdString(), text.toStdString())
        << "a heading of " << QFontMetricsF(table.horizontalHeader()->font()).horizontalAdvance(text);
    table.setColumnWidth(0, ListCellRoom(table, text));
    EXPECT_EQ(CellAsDrawn(table, 0, 0).toStdString(), text.toStdString())
        << "a cell of " << QFontMetricsF(table.font()).horizontalAdvance(text);
  }
  // The bar lays its panes out anew.
  frame->SetStatusPaneText(ID_INDICATOR_CONTROL_PORT, QString());
}

INSTANTIATE_TEST_SUITE_P(Scales, CutTextTest, ::testing::ValuesIn(kCutScales),
                         [](const ::testing::TestParamInfo<Scale>& info) { return std::to_string(info.index); });
