// Every window a user can reach, in the main frame as the program builds it, on small screens at
// the desktop's scales, in a light and a dark palette: each window with its frame lies inside the
// room the screen leaves to windows, each push button and input can be brought whole onto the
// screen (by scrolling, where its window scrolls), no text is cut unless its tool tip holds it,
// and every text stands out from the background it is drawn on.
//
// The windows are found as a user finds them: the views and tool dialogs of the catalogue through
// their menu commands, then every other command of the menu bar and of the tool strip (what each
// opens, modal or not, is checked; a command that opens nothing must say so in kOpensNothing), and
// the windows that open from inside others through their rows in CheckInnerWindows. Every dialog
// template of the program must have been met, so a new window cannot go unchecked. Each screen,
// scale and palette runs in a child process of its own.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>
#include <QTabBar>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/Catalogue.h"
#include "app/MainView.h"
#include "tests/app/InnerWindows.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/common/ListCellShown.h"
#include "tests/common/TempDir.h"
#include "tests/common/Readability.h"
#include "toolkit/Dialog.h"
#include "toolkit/Toolkit.h"
#include "toolkit/WindowFrame.h"
#include "views/SkyPlotPaneSatelliteLocations.h"
#include "views/base/MessageViewBase.h"

namespace {

constexpr const char* kReachChild = "ZELVIOR_REACH_CHILD";

struct Condition {
  const char* name;
  int width, height;  // of the screen, in its own pixels
  const char* scale;
  bool dark;
  int points = 0;  // the desktop's font size; 0: the test platform's own
};

void PrintTo(const Condition& c, std::ostream* os) { *os << c.name; }

const Condition kConditions[] = {
    {"1024x768 light", 1024, 768, "1", false},       {"1024x768 dark", 1024, 768, "1", true},
    {"1024x768 at 125 % light", 1024, 768, "1.25", false}, {"1024x768 at 125 % dark", 1024, 768, "1.25", true},
    {"1024x768 at 150 % light", 1024, 768, "1.5", false},  {"1024x768 at 150 % dark", 1024, 768, "1.5", true},
    {"1366x768 light", 1366, 768, "1", false},       {"1366x768 dark", 1366, 768, "1", true},
    {"1366x768 at 125 % light", 1366, 768, "1.25", false}, {"1366x768 at 125 % dark", 1366, 768, "1.25", true},
    {"1366x768 at 150 % light", 1366, 768, "1.5", false},  {"1366x768 at 150 % dark", 1366, 768, "1.5", true},
    // Desktops with fonts of their own: a large one on both screens and at 150 %, a common one at
    // 150 %.
    {"1024x768 with a 13 pt font dark", 1024, 768, "1", true, 13},
    {"1366x768 with a 13 pt font light", 1366, 768, "1", false, 13},
    {"1366x768 at 150 % with a 10 pt font light", 1366, 768, "1.5", false, 10},
    {"1366x768 at 150 % with a 13 pt font dark", 1366, 768, "1.5", true, 13},
    {"1366x768 with a 9 pt font light", 1366, 768, "1", false, 9},
    {"1366x768 with a 17 pt font light", 1366, 768, "1", false, 17},
    {"1366x768 at 150 % with a 9 pt font light", 1366, 768, "1.5", false, 9},
    {"1366x768 at 150 % with a 17 pt font dark", 1366, 768, "1.5", true, 17},
};

// Menu and tool-strip commands that open no window of their own, and what they do instead.
const std::map<UINT, const char*> kOpensNothing = {
    {ID_APP_EXIT, "ends the program"},
    {ID_TOOLBAR_INPUT_TERMINAL, "brings the main window's input terminal pane forward"},
    {ID_TOOLBTN_INPUT_TERMINAL, "brings the main window's input terminal pane forward"},
    {ID_VIEW_STATUS_BAR, "shows or hides the main window's status bar"},
    {ID_WINDOWS_CLOSE_ALL, "closes the views and dialogs"},
};

// Handles what is posted, a few rounds over: layouts and window placement settle that way.
void SettleEvents() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

QRect InWindow(const QWidget* w) { return {w->mapTo(w->window(), QPoint(0, 0)), w->size()}; }

// A window's own scroll bars (a view's) lie over its right and bottom edges, over whatever of its
// content lies there.
QScrollBar* OwnBar(const QWidget* w, Qt::Orientation orientation) {
  auto* bar = w->findChild<QScrollBar*>(orientation == Qt::Vertical ? "vscroll" : "hscroll", Qt::FindDirectChildrenOnly);
  return bar && bar->isVisible() ? bar : nullptr;
}

// The room a widget leaves its child, in the window: all of it, less its own scroll bars (but for
// the child that is one of them).
QRect RoomFor(const QWidget* parent, const QWidget* child) {
  QRect room = InWindow(parent);
  if (const QScrollBar* bar = OwnBar(parent, Qt::Vertical); bar && bar != child) room.setRight(InWindow(bar).left() - 1);
  if (const QScrollBar* bar = OwnBar(parent, Qt::Horizontal); bar && bar != child) room.setBottom(InWindow(bar).top() - 1);
  return room;
}

// What of the widget shows: its rectangle cut by the room each of its ancestors leaves it, its
// window's included.
QRect ShownPart(const QWidget* w) {
  QRect shown = InWindow(w);
  for (const QWidget* p = w; !p->isWindow(); p = p->parentWidget()) shown &= RoomFor(p->parentWidget(), p);
  return shown;
}

template <typename T>
bool HasAncestor(const QWidget* w, const QWidget* above) {
  for (const QWidget* p = w->parentWidget(); p && p != above; p = p->parentWidget())
    if (qobject_cast<const T*>(p)) return true;
  return false;
}

// Drags the thumbs of a window's own scroll bars, as the user would, until that part of the widget
// (in its own coordinates) shows beside and above them, or its start does where it is longer than
// the room; answers whether the window has such bars.
bool DragOwnBars(QWidget* p, QWidget* w, const QRect& part) {
  bool any = false;
  for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
    QScrollBar* bar = OwnBar(p, orientation);
    if (!bar) continue;
    any = true;
    const QRect room = RoomFor(p, w).translated(-InWindow(p).topLeft());
    const QRect at(w->mapTo(p, part.topLeft()), part.size());
    const bool down = orientation == Qt::Vertical;
    const int start = down ? at.top() - room.top() : at.left() - room.left();
    const int past = down ? at.bottom() - room.bottom() : at.right() - room.right();
    const int shift = past > 0 ? std::min(past, start) : start < 0 ? start : 0;
    if (shift == 0) continue;
    bar->setSliderDown(true);
    bar->setSliderPosition(bar->value() + shift);
    bar->setSliderDown(false);
    SettleEvents();
  }
  return any;
}

// Scrolls every scroll area the widget lies in, and every window with scroll bars of its own,
// until that part of it (in its own coordinates) shows, as the user would; answers the room the
// innermost one shows, in the window, or the window's whole rectangle.
QRect BringIntoView(QWidget* w, const QRect& part) {
  QRect port = w->window()->rect();
  bool inner = true;
  for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
    if (DragOwnBars(p, w, part) && inner) port = RoomFor(p, w), inner = false;
    auto* area = qobject_cast<QScrollArea*>(p);
    if (!area || !area->widget()) continue;
    const QPoint centre = w->mapTo(area->widget(), part.center());
    area->ensureVisible(centre.x(), centre.y(), part.width() / 2 + 1, part.height() / 2 + 1);
    // A part wider or taller than the room shows from its start, as much of it as the room holds.
    const QPoint start = w->mapTo(area->widget(), part.topLeft());
    if (part.width() > area->viewport()->width()) area->horizontalScrollBar()->setValue(start.x());
    if (part.height() > area->viewport()->height()) area->verticalScrollBar()->setValue(start.y());
    if (inner) port = InWindow(area->viewport()), inner = false;
  }
  SettleEvents();
  return port;
}

QString PlainText(QString text, Qt::TextFormat format) {
  if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
  }
  return text;
}

// A text a widget shows: the room it is drawn in and where in it the text itself lies (in the
// widget's own coordinates), and whether that room holds it whole.
struct ShownText {
  QString text;
  QRect room;
  bool whole;
  QRect drawn;
};

// Where a single-line text stands in a room, aligned as the widget aligns it.
QRect Placed(const QWidget* w, const QRect& room, Qt::Alignment alignment, const QString& text) {
  return QStyle::alignedRect(w->layoutDirection(), alignment, QSize(w->fontMetrics().horizontalAdvance(text), w->fontMetrics().height()),
                             room)
      .intersected(room);
}

std::optional<ShownText> TextOf(QWidget* w) {
  const QFontMetrics metrics = w->fontMetrics();
  if (auto* label = qobject_cast<QLabel*>(w)) {
    const QString text = PlainText(label->text(), label->textFormat()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    const int margin = label->margin();
    const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    if (label->wordWrap()) {
      const QRect needed = metrics.boundingRect(room, Qt::TextWordWrap | label->alignment(), text);
      return ShownText{text, room, needed.height() <= room.height() && needed.width() <= room.width(), needed.intersected(room)};
    }
    int widest = 0;
    for (const QString& line : text.split('\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
    const QSize needed(widest, metrics.height() * static_cast<int>(text.count('\n') + 1));
    return ShownText{text, room, needed.width() <= room.width() && needed.height() <= room.height() + 1,
                     QStyle::alignedRect(label->layoutDirection(), label->alignment(), needed, room).intersected(room)};
  }
  if (auto* box = qobject_cast<QGroupBox*>(w)) {
    if (box->title().isEmpty()) return std::nullopt;
    const QString text = QString(box->title()).remove('&');
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxLabel;
    const QRect room = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    return ShownText{text, room, metrics.horizontalAdvance(text) <= room.width() && room.right() < box->width(),
                     Placed(box, room, Qt::AlignLeft | Qt::AlignVCenter, text)};
  }
  // An entry's value (a spin box's is in its edit), and the choice a closed drop-down list shows:
  // in the room the style leaves for it.
  QLineEdit* edit = qobject_cast<QLineEdit*>(w);
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) edit = spin->findChild<QLineEdit*>();
  if (edit) {
    const QString text = edit->displayText();
    if (text.trimmed().isEmpty()) return std::nullopt;
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).marginsRemoved(edit->textMargins());
    room.adjust(2, 0, -2, 0);  // the edit's own margin beside its text
    room = QRect(edit->mapTo(w, room.topLeft()), room.size());
    return ShownText{text, room, edit->fontMetrics().horizontalAdvance(text) <= room.width(), Placed(w, room, edit->alignment(), text)};
  }
  if (auto* list = qobject_cast<QComboBox*>(w)) {
    const QString text = list->currentText();
    if (text.trimmed().isEmpty()) return std::nullopt;
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = list->isEditable();
    option.currentText = text;
    QRect room = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    room.adjust(1, 0, -1, 0);
    if (!list->itemIcon(list->currentIndex()).isNull()) room.setLeft(room.left() + list->iconSize().width() + 4);
    return ShownText{text, room, metrics.horizontalAdvance(text) <= room.width(), Placed(list, room, Qt::AlignLeft | Qt::AlignVCenter, text)};
  }
  auto* button = qobject_cast<QAbstractButton*>(w);
  if (!button || button->text().isEmpty()) return std::nullopt;
  const QString text = QString(button->text()).remove('&');
  QRect room = button->rect();
  if (qobject_cast<QPushButton*>(button)) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    if (!button->icon().isNull()) room.setLeft(room.left() + button->iconSize().width() + 4);
  } else if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    room = button->style()->subElementRect(
        qobject_cast<QCheckBox*>(button) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option, button);
  } else if (auto* tool = qobject_cast<QToolButton*>(button)) {
    if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !tool->icon().isNull())
      room.setLeft(room.left() + tool->iconSize().width() + 4);
    room.adjust(2, 2, -2, -2);
  }
  const Qt::Alignment alignment = qobject_cast<QPushButton*>(button) ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
  return ShownText{text, room, metrics.horizontalAdvance(text) <= room.width() && metrics.height() <= room.height() + 2,
                   Placed(button, room, alignment, text)};
}

// The contrast of a text drawn in a part of a picture, row by row (a background may be a vertical
// gradient): each row's commonest colour is its background there; the colour farthest from its
// row's background anywhere is the text's; the rows the text crosses (where a colour stands at
// least half as far from the background) give the least contrast.
double LeastTextContrast(const QImage& image, const QRect& part, QRgb* back, QRgb* ink) {
  const QRect r = part.intersected(image.rect());
  std::vector<std::pair<QRgb, int>> rows;  // background, farthest distance from it
  int most = 0;
  *ink = 0;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    std::map<QRgb, int> counts;
    for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
    const QRgb rowBack = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    int farthest = 0;
    for (const auto& [colour, n] : counts) {
      farthest = std::max(farthest, ColourDistance(colour, rowBack));
      if (ColourDistance(colour, rowBack) > most) most = ColourDistance(colour, rowBack), *ink = colour;
    }
    rows.emplace_back(rowBack, farthest);
  }
  double least = 0;
  for (const auto& [rowBack, farthest] : rows) {
    // Not a row the text crosses; or one the text covers (an underline).
    if (most == 0 || farthest * 2 < most || ColourDistance(rowBack, *ink) * 2 < most) continue;
    const double contrast = Contrast(rowBack, *ink);
    if (least == 0 || contrast < least) least = contrast, *back = rowBack;
  }
  return least;
}

std::string Chain(QWidget* w) {
  std::string out;
  for (QWidget* p = w; p; p = p->parentWidget()) out += std::string("\n   ") + p->metaObject()->className() + " " + p->objectName().toStdString() + " " + RectText(p->geometry()) + (p->isVisible() ? "" : " hidden");
  return out;
}

bool IsInput(QWidget* w) {
  if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) return !edit->isReadOnly();
  if (auto* edit = qobject_cast<QTextEdit*>(w)) return !edit->isReadOnly();
  return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
         qobject_cast<QAbstractSpinBox*>(w);
}

// Parts of Qt's own controls (a combo box's edit, a tab bar's scroll buttons, a tool bar's
// extension) and controls drawn inside lists, which the list itself scrolls to.
bool PartOfAnother(QWidget* w, QWidget* window) {
  QWidget* parent = w->parentWidget();
  return qobject_cast<QComboBox*>(parent) || qobject_cast<QAbstractSpinBox*>(parent) || qobject_cast<QTabBar*>(parent) ||
         qobject_cast<QScrollBar*>(parent) || w->objectName().startsWith("qt_") || HasAncestor<QAbstractItemView>(w, window);
}

void FillRows(QTableWidget* table, int rows) {
  if (table->rowCount() >= rows) return;
  const int first = table->rowCount();
  // A list whose view has not given it its columns yet gets one: rows without a column show
  // nothing, and the check could scroll to none of them.
  if (table->columnCount() == 0) table->setColumnCount(1);
  table->setRowCount(rows);
  for (int row = first; row < rows; ++row) table->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
  SettleEvents();
}

// The rows a list holds for its check: enough that they cannot all show in the room it has.
void FillPastItsRoom(QTableWidget* table) {
  FillRows(table, table->viewport()->height() / std::max(1, table->verticalHeader()->defaultSectionSize()) + 3);
}

class ReachableWindowsTest : public MainFrameFixture, public ::testing::WithParamInterface<Condition> {
 protected:
  // Every row of every list shows, or the list's scroll bar, itself in sight, brings it: the user
  // counting satellites sees them all, or sees that there are more. The list is filled past its
  // room first, so the check does not hang on what the receiver happened to send.
  void CheckListRows(QWidget* part, const std::string& where) {
    for (QTableWidget* table : part->findChildren<QTableWidget*>()) {
      if (!table->isVisible() || table->window() != part->window()) continue;
      FillPastItsRoom(table);
      QScrollBar* bar = table->verticalScrollBar();
      if (bar->isVisible()) BringIntoView(bar, bar->rect());
      // Nothing of the window's own (a bar of the view's) lies over what shows of the list's bar.
      const QRect barPart = ShownPart(bar);
      const QWidget* atBar = table->window()->childAt(barPart.isEmpty() ? bar->mapTo(table->window(), bar->rect().center()) : barPart.center());
      const bool barOnTop = atBar == bar || bar->isAncestorOf(atBar);
      const bool barShown = bar->isVisible() && barOnTop && barPart.height() >= std::min(bar->height(), 3 * bar->width());
      const QTableWidgetItem* heading = table->horizontalHeaderItem(0);
      const std::string list = where + ": the list headed \"" + (heading ? heading->text().toStdString() : "") + "\"";
      int unseen = 0;
      for (int row = 0; row < table->rowCount(); ++row) {
        if (table->isRowHidden(row)) continue;
        if (barShown) table->scrollTo(table->model()->index(row, 0));
        const QRect inPort(0, table->rowViewportPosition(row), table->viewport()->width(), table->rowHeight(row));
        BringIntoView(table->viewport(), inPort);
        const QRect port = ShownPart(table->viewport());
        const QRect inWindow(table->viewport()->mapTo(table->window(), inPort.topLeft()), inPort.size());
        const bool seen = inPort.top() >= 0 && inPort.bottom() < table->viewport()->height() && port.top() <= inWindow.top() &&
                          port.bottom() + 1 >= inWindow.bottom();
        if (!seen && ++unseen == 1)
          ADD_FAILURE() << list << ": row " << row + 1 << " of " << table->rowCount() << " never shows, at "
                        << RectText(inWindow) << " with " << RectText(port) << " of the list showing, and "
                        << (!bar->isVisible() ? "no scroll bar says there are more"
                            : barOnTop || !atBar ? "its scroll bar is out of sight"
                                       : "its scroll bar lies under " + std::string(atBar->metaObject()->className()))
                        << Chain(table);
      }
      bar->setValue(bar->minimum());
    }
  }

  // On a screen 1366 pixels wide a view's panes lay their controls out in the width the page has:
  // no button or entry of a pane's content is reached by scrolling the page sideways. (A page
  // whose panes' texts need more room than it has, the PVT view's at 150 %, scrolls, and the
  // panes' caption buttons with it. A 17 pt desktop font at 150 % leaves the screen no more room
  // for the panes' controls than a small one: there the pages scroll, as on the smaller screen.)
  void CheckNoSidewaysScrolling(QWidget* part, const std::string& where) {
    const bool largeFontAtScale = GetParam().points >= 17 && std::string(GetParam().scale) != "1";
    if (GetParam().width < 1366 || part == part->window() || largeFontAtScale) return;
    for (QScrollArea* page : part->findChildren<QScrollArea*>("dockScroller")) {
      if (!page->isVisible() || !page->horizontalScrollBar()->isVisible()) continue;
      page->horizontalScrollBar()->setValue(0);
      SettleEvents();
      for (QWidget* w : page->widget()->findChildren<QWidget*>()) {
        if (!w->isVisible() || !IsInput(w) || PartOfAnother(w, w->window()) || HasAncestor<QScrollArea>(w, page) ||
            w->parentWidget()->objectName() == "paneCaption")
          continue;
        const QRect at(w->mapTo(page->viewport(), QPoint(0, 0)), w->size());
        EXPECT_LT(at.right(), page->viewport()->width())
            << where << ": " << w->metaObject()->className() << " " << w->objectName().toStdString() << " \""
            << (TextOf(w) ? TextOf(w)->text.toStdString() : "") << "\" is reached only by scrolling the page sideways, "
            << page->widget()->width() << " pixels wide in " << page->viewport()->width() << Chain(w);
      }
    }
  }

  // The sky plot is a plot, not a heap of discs: on a screen 1366 pixels wide it has at least 200
  // of them across, at every scale.
  void CheckSkyPlot(QWidget* part, const std::string& where) {
    if (GetParam().width < 1366) return;
    QList<QWidget*> widgets = part->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
      if (!w->isVisible() || !dynamic_cast<CSkyPlotPaneSatelliteLocations*>(CWnd::FromWidget(w))) continue;
      const QRect shown = ShownPart(w);
      const double across = std::min(shown.width(), shown.height()) * w->devicePixelRatioF();
      EXPECT_GE(across, 200.0) << where << ": the sky plot has " << RectText(shown) << " of the window, " << across
                               << " of the screen's pixels across" << Chain(w);
    }
  }

  // Every heading of every list, and every text in its cells, shows whole where the list puts it
  // (the user scrolls a list to reach a column), or carries its whole text as a tool tip.
  static void CheckListTexts(QWidget* part, const std::string& where) {
    for (QTableWidget* table : part->findChildren<QTableWidget*>()) {
      if (!table->isVisible() || table->window() != part->window()) continue;
      QHeaderView* header = table->horizontalHeader();
      for (int column = 0; column < table->columnCount(); ++column) {
        if (table->isColumnHidden(column) || header->sectionSize(column) == 0) continue;
        const QString heading = table->model()->headerData(column, Qt::Horizontal).toString();
        const QString headingTip = table->model()->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString();
        if (header->isVisible() && !heading.trimmed().isEmpty() && !headingTip.contains(heading)) {
          EXPECT_TRUE(HeadingShowsWhole(*table, column))
              << where << ": the heading \"" << heading.toStdString() << "\" is cut (" << header->sectionSize(column)
              << " pixels for it) and no tool tip holds it";
        }
        for (int row = 0; row < table->rowCount(); ++row) {
          const QTableWidgetItem* item = table->item(row, column);
          if (table->isRowHidden(row) || !item || item->text().trimmed().isEmpty() || item->toolTip().contains(item->text())) continue;
          EXPECT_TRUE(CellShowsWhole(*table, row, column))
              << where << ": the cell \"" << item->text().toStdString() << "\" (row " << row + 1 << " under \"" << heading.toStdString()
              << "\") is cut and no tool tip holds it";
        }
      }
    }
  }

  // The checks on one window, or on a part of the main window (a view's page): what of it the
  // user must reach lies on the screen, and its texts show whole and readable.
  void CheckWindow(QWidget* part, const std::string& name) {
    QWidget* window = part->window();
    const std::string where = name + " (" + GetParam().name + ")";
    SettleEvents();
    // At a fractional scale a window's place and size in the desktop's pixels round apart from
    // the screen's by a pixel.
    const int slack = std::fmod(window->devicePixelRatioF(), 1.0) == 0 ? 0 : 1;
    const QRect room = window->screen()->availableGeometry().adjusted(-slack, -slack, slack, slack);
    const auto covers = [slack](const QRect& shown, const QRect& whole) { return shown.adjusted(-slack, -slack, slack, slack).contains(whole); };
    EXPECT_TRUE(room.contains(window->frameGeometry()))
        << where << ": the window with its frame, " << RectText(window->frameGeometry()) << ", is not inside the room the screen leaves, "
        << RectText(room);
    if (auto* dialog = qobject_cast<QDialog*>(window); dialog && part == window) {
      EXPECT_GE(window->frameGeometry().width() + slack,
                std::min(window->screen()->availableGeometry().width(), toolkit::TitleRoom(window->windowTitle())))
          << where << ": the title \"" << window->windowTitle().toStdString() << "\" is cut";
      EXPECT_NE(window->windowTitle(), "Dialog") << where << ": the title names no window";
    }
    for (CDialog* inner : DialogsIn(part)) m_templatesSeen.insert(inner->GetTemplateId());
    CheckSkyPlot(part, where);
    CheckListTexts(part, where);
    CheckNoSidewaysScrolling(part, where);
    // The lists of the main window and of its views (a dialog's own timers may not wait for a
    // walk through every row of its lists).
    if (!qobject_cast<QDialog*>(window)) CheckListRows(part, where);
    // The windows on the larger screen at 100 % and 150 %, light and dark, to be looked at.
    if (GetParam().width == 1366 && GetParam().points == 0 && std::string(GetParam().scale) != "1.25")
      SaveScreenshot(window->grab(), ("reach_" + QString::fromStdString(where).replace(QRegularExpression("[^0-9A-Za-z]+"), "_") + ".png")
                                         .toUtf8()
                                         .constData());

    QList<QWidget*> widgets = part->findChildren<QWidget*>();
    widgets.prepend(part);
    for (QWidget* w : widgets) {
      if (!w->isVisible() || w->isWindow() != (w == window) || PartOfAnother(w, window)) continue;
      const bool input = IsInput(w);
      const std::optional<ShownText> text = TextOf(w);
      if (!input && !text) continue;
      const QRect port = BringIntoView(w, text && !input ? text->drawn : w->rect());
      const std::string what = where + ": " + w->metaObject()->className() +
                               (text ? " \"" + text->text.toStdString() + "\"" : " " + w->objectName().toStdString());
      const QRect shown = ShownPart(w);
      const QRect global(window->mapToGlobal(shown.topLeft()), shown.size());
      if (input) {
        // Whole, or as much of it as the room it is scrolled in shows.
        const QSize most = w->size().boundedTo(port.size());
        EXPECT_TRUE((covers(shown, InWindow(w)) || (shown.width() + slack >= most.width() && shown.height() + slack >= most.height())) &&
                    !shown.isEmpty() && room.contains(global))
            << what << " cannot be brought onto the screen: of " << RectText(InWindow(w)) << " in its window only " << RectText(shown)
            << " shows, " << RectText(global) << " on the screen" << Chain(w);
      }
      if (!text) continue;
      const QString tip = PlainText(w->toolTip(), Qt::AutoText);
      const QRect drawn(w->mapTo(window, text->drawn.topLeft()), text->drawn.size());
      const bool cut = !text->whole || !covers(shown, drawn);
      EXPECT_TRUE(!cut || tip == text->text || tip.contains(text->text))
          << what << " is cut (" << text->room.width() << "x" << text->room.height() << " for it, " << RectText(shown)
          << " of the control showing) and no tool tip holds it";
      // The text's place as the screen shows it (a cut one is reported above): the window's
      // picture, every layer drawn.
      QRect at(w->mapTo(window, text->room.topLeft()), text->room.size());
      if (!w->isEnabled() || at.isEmpty() || !covers(shown, drawn)) continue;
      at &= shown;
      const QPixmap picture = window->grab(at);
      const QImage image = picture.toImage();
      QRgb back = 0, ink = 0;
      const double contrast = LeastTextContrast(image, image.rect(), &back, &ink);
      EXPECT_GE(contrast, kReadable) << what << ": " << Hex(ink) << " on " << Hex(back) << ", contrast " << contrast;
    }
  }

  static std::vector<CDialog*> DialogsIn(QWidget* part) {
    std::vector<CDialog*> dialogs;
    QList<QWidget*> widgets = part->findChildren<QWidget*>();
    widgets.append(part);
    for (QWidget* w : widgets)
      if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromWidget(w))) dialogs.push_back(dialog);
    return dialogs;
  }

  std::set<QWidget*> VisibleWindows() const {
    std::set<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !qobject_cast<QMenu*>(w)) shown.insert(w);
    return shown;
  }

  // Runs what a command does; the modal window it opens (if any) is checked and closed from
  // inside its loop, the windows it shows are checked and hidden, a view it brings forward is
  // checked in the main window. A box that opens while they are checked (a timer's: the profile
  // dialog's search for a receiver gives up after a few seconds) is checked and answered too.
  // Answers whether it opened anything.
  bool CheckWhatOpens(const std::function<void()>& command, const std::string& name) {
    const std::set<QWidget*> before = VisibleWindows();
    CMessageViewBase* viewBefore = frame->GetMainView().GetMessageTab().GetSelectedView();
    bool opened = false;
    RunAnsweringModals(
        [&] {
          command();
          SettleEvents();
          for (QWidget* w : VisibleWindows()) {
            if (before.count(w)) continue;
            opened = true;
            CheckWindow(w, name + ": " + w->windowTitle().toStdString());
            w->hide();
          }
          CMessageViewBase* view = frame->GetMainView().GetMessageTab().GetSelectedView();
          if (view && view != viewBefore) {
            opened = true;
            CheckWindow(view->GetWidget(), name + ": the view " + view->GetTitle().toStdString());
          }
        },
        [&](QWidget* open) {
          opened = true;
          CheckWindow(open, name + ": " + open->windowTitle().toStdString());
        });
    return opened;
  }

  void CheckEveryWindow() {
    toolkit::InstallMessageBoxHandler();  // the boxes are windows the user reaches as well
    BuildFrame();
    frame->ShowWindow(SW_SHOW);
    QWidget* main = frame->GetWidget();
    ASSERT_TRUE(RunEventsUntil([&] { return main->isVisible(); }));
    ASSERT_TRUE(frame->GetSplash().IsWindowVisible());
    CheckWindow(frame->GetSplash().GetWidget(), "the splash");
    frame->GetSplash().ShowWindow(SW_HIDE);
    CheckWindow(main, "the main window");
    if (CMessageViewBase* first = frame->GetMainView().GetMessageTab().GetSelectedView())
      CheckWindow(first->GetWidget(), "the view " + first->GetTitle().toStdString());

    // The views' lists hold rows before the views are first shown, as when the receiver has been
    // heard for a while: the first layout of each is judged with them.
    for (const auto& view : frame->GetViews())
      for (QTableWidget* table : view->GetWidget()->findChildren<QTableWidget*>()) FillRows(table, 24);

    // The menu bar's commands, the catalogue's among them, then the tool strip's.
    std::vector<std::pair<UINT, QAction*>> commands;
    for (QAction* title : frame->MainWindow()->menuBar()->actions())
      for (QAction* item : title->menu() ? title->menu()->actions() : QList<QAction*>{})
        if (!item->isSeparator() && !item->menu()) commands.emplace_back(item->data().toUInt(), item);
    for (QAction* button : frame->GetDockBarTools().GetToolBar()->Bar()->actions())
      if (!button->isSeparator()) commands.emplace_back(button->data().toUInt(), button);
    std::set<UINT> catalogued;
    for (const CatalogueRow& row : frame->GetCatalogue())
      if (row.InMode(frame->GetMode()) && row.command) catalogued.insert(row.command);
    for (const auto& [id, action] : commands) {
      const std::string name = "\"" + QString(action->text()).remove('&').toStdString() + "\" (" + std::to_string(id) + ")";
      if (kOpensNothing.count(id)) continue;
      const bool opened = CheckWhatOpens([action = action] { action->trigger(); }, name);
      EXPECT_TRUE(opened) << name << " opened no window" << (catalogued.count(id) ? ", though the catalogue lists it" : "");
      frame->CloseAllViews();
      SettleEvents();
    }
    CheckInnerWindows();
    ExpectEveryTemplateMet();
  }

  // The windows that open from inside others, and only when the receiver or a load is there.
  void CheckInnerWindows() {
    const std::vector<InnerWindow> inner = InnerWindows(*frame, m_dir);
    ASSERT_FALSE(inner.empty());
    for (const auto& [name, open] : inner) {
      EXPECT_TRUE(CheckWhatOpens(open, name)) << name << " opened no window";
      frame->CloseAllViews();
      SettleEvents();
    }
  }

  // Every dialog template of the program belongs to a window that was checked, or to the RTK
  // wizard mode, which the program never starts in.
  void ExpectEveryTemplateMet() {
    const std::set<UINT> wizardOnly = {244, 4018, 4019, 4020, 4021, 4022, 4023, 4024, 4025, 4066};
    for (const QString& file : QDir(":/dialogs").entryList({"*.dlg"})) {
      const UINT id = QString(file).remove(".dlg").toUInt();
      const bool standIn = id >= 9901 && id <= 9910;  // the catalogue test's stand-in view brings its own
      EXPECT_TRUE(m_templatesSeen.count(id) || wizardOnly.count(id) || standIn)
          << "no window of dialog template " << id << " was reached: give it its way in (a menu, the catalogue, CheckInnerWindows)";
    }
  }

  TempDir m_dir;
  std::set<UINT> m_templatesSeen;
};

}  // namespace

TEST_P(ReachableWindowsTest, EveryWindowOnScreenWholeAndReadable) {
  const Condition& c = GetParam();
  if (!std::getenv(kReachChild)) {
    EXPECT_EQ(RunThisTestOnScreen(c.width, c.height, c.scale, kReachChild), 0) << c.name;
    return;
  }
  if (c.dark) {
    // A dark desktop whose palette left the link colour as the light one had it, as many do.
    QPalette dark = DarkPalette();
    dark.setColor(QPalette::Link, QColor(0, 0, 255));
    QApplication::setPalette(dark);
  }
  if (c.points > 0) {
    QFont font = QApplication::font();
    font.setPointSize(c.points);
    QApplication::setFont(font);
  }
  CheckEveryWindow();
}

INSTANTIATE_TEST_SUITE_P(Conditions, ReachableWindowsTest, ::testing::ValuesIn(kConditions),
                         [](const ::testing::TestParamInfo<Condition>& info) { return std::to_string(info.index); });
