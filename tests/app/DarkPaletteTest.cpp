// The main window on a desktop with a dark palette, as the program builds it, with the simulated
// receiver connected: each text is drawn in a colour that stands out from the background it is
// drawn on, because both come from one source (the palette, or the program's own pair). Every
// row of every list of every view is read off the screen, the message tab's current title, and
// the tool-strip buttons and the menu bar's item under the mouse. Runs in a child process: the
// palette is the application's.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPalette>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "io/TVXVeviROConfigurator.h"
#include "app/MainView.h"
#include "tests/app/FrameTools.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/common/Readability.h"
#include "tests/simreceiver/SimWholeReceiver.h"
#include "toolkit/Controls.h"
#include "toolkit/ReportControl.h"
#include "views/NewMessageViewNmea.h"
#include "views/base/MessageTab.h"
#include "views/base/MessageViewBase.h"

namespace {

constexpr const char* kDarkPaletteChild = "ZELVIOR_DARK_PALETTE_CHILD";

// A cell's text as the list draws it: a report draws its records' captions.
QString CellText(QAbstractItemView* list, int row, int column) {
  if (auto* report = dynamic_cast<CXTPReportControl*>(CWnd::FromWidget(list))) {
    CXTPReportRecordItem* item = report->GetItem(row, column);
    return item ? item->GetCaption(report->GetColumn(column)) : QString();
  }
  return list->model()->index(row, column).data(Qt::DisplayRole).toString();
}

class DarkPaletteTest : public MainFrameFixture {
 protected:
  void TearDown() override {
    if (CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance()) manager->CloseAllPorts();
    MainFrameFixture::TearDown();
  }

  // Every row of the list with a text in it, each text read off the screen against its own row.
  void ExpectRowsReadable(QAbstractItemView* list, const std::string& where) {
    const QImage shot = list->viewport()->grab().toImage();
    auto* report = dynamic_cast<CXTPReportControl*>(CWnd::FromWidget(list));
    QAbstractItemModel* model = list->model();
    int texts = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
      for (int column = 0; column < model->columnCount(); ++column) {
        const QModelIndex index = model->index(row, column);
        const QString text = CellText(list, row, column);
        // The text only, not the check box or the icon before it.
        int lead = index.data(Qt::DecorationRole).isNull() ? 0 : list->iconSize().width() + 6;
        if (report) {
          CXTPReportRecordItem* item = report->GetItem(row, column);
          lead = item ? (item->GetHasCheckbox() ? 22 : 0) + (item->GetIconIndex() >= 0 ? 18 : 0) : 0;
        }
        // Cells wholly in view (a number right-aligned in a cell cut by the edge is out of it).
        QRect cell = list->visualRect(index);
        if (text.trimmed().isEmpty() || !list->viewport()->rect().contains(cell)) continue;
        cell.setLeft(cell.left() + lead);
        QRgb back = 0, ink = 0;
        const double contrast = TextContrast(shot, cell, &back, &ink);
        ++texts;
        EXPECT_GE(contrast, kReadable) << where << ", row " << row << ", \"" << text.toStdString() << "\": " << Hex(ink) << " on "
                                       << Hex(back) << ", contrast " << contrast;
      }
    }
    EXPECT_GT(texts, 0) << where << ": no row to read";
  }
};

}  // namespace

TEST_F(DarkPaletteTest, EveryListRowTheCurrentTabAndHotControlsReadable) {
  if (!std::getenv(kDarkPaletteChild)) {
    EXPECT_EQ(RunThisTestInChild("DarkPaletteTest.EveryListRowTheCurrentTabAndHotControlsReadable", kDarkPaletteChild), 0);
    return;
  }
  QApplication::setPalette(DarkPalette());
  BuildFrame();
  frame->ShowWindow(SW_SHOW);
  SSimWholeReceiverOptions options;
  CSimWholeReceiver receiver(options);
  ASSERT_NO_FATAL_FAILURE(ConnectThroughPortDialog(*frame, receiver.Receiver()));

  QWidget* window = frame->GetWidget();
  // The tool strip's buttons under the mouse, as the command bars' theme colours them.
  for (QToolButton* button : frame->GetDockBarTools().GetWidget()->findChildren<QToolButton*>()) {
    if (!button->isVisible() || button->text().isEmpty()) continue;
    button->setAttribute(Qt::WA_UnderMouse, true);
    const QImage face = button->grab().toImage();
    button->setAttribute(Qt::WA_UnderMouse, false);
    // The caption beside the icon.
    const QRect caption(button->iconSize().width() + 8, 3, button->width() - button->iconSize().width() - 11, button->height() - 6);
    QRgb back = 0, ink = 0;
    const double contrast = TextContrast(face, caption, &back, &ink);
    EXPECT_GE(contrast, kReadable) << "the tool button \"" << button->text().toStdString() << "\" under the mouse: " << Hex(ink) << " on "
                                   << Hex(back);
  }
  // The menu bar's first item under the mouse.
  QMenuBar* menus = frame->MainWindow()->menuBar();
  const QRect file = menus->actionGeometry(menus->actions().front());
  QMouseEvent move(QEvent::MouseMove, QPointF(file.center()), menus->mapToGlobal(QPointF(file.center())), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(menus, &move);
  {
    QRgb back = 0, ink = 0;
    const double contrast = TextContrast(menus->grab().toImage(), file.adjusted(2, 2, -2, -2), &back, &ink);
    EXPECT_GE(contrast, kReadable) << "the menu bar's \"" << menus->actions().front()->text().toStdString() << "\" under the mouse: "
                                   << Hex(ink) << " on " << Hex(back);
  }
  for (const auto& view : frame->GetViews()) {
    frame->CloseAllViews();
    frame->ShowView(view->GetViewId());
    QWidget* page = view->GetWidget();
    ASSERT_TRUE(RunEventsUntil([&] { return page->isVisible() && page->size() == page->parentWidget()->size(); }))
        << view->GetTitle().toStdString();
    // The page's lists; what the receiver sends each second fills them (a view's first message
    // comes within a second or two of its activation; the dashboard's alerts may stay empty).
    std::vector<QAbstractItemView*> lists;
    const auto listsWithRows = [&] {
      lists.clear();
      bool shown = false;
      for (QAbstractItemView* list : page->findChildren<QAbstractItemView*>()) {
        if (!list->isVisible() || qobject_cast<QHeaderView*>(list)) continue;
        shown = true;
        if (list->model()->rowCount() > 0 && !(CellText(list, 0, 0) + CellText(list, 0, 1)).trimmed().isEmpty()) lists.push_back(list);
      }
      return !shown || !lists.empty();
    };
    RunEventsUntil(listsWithRows, 2500 * kBuildTimeScale);
    // The NMEA list with the sentences the receiver sends each second in it, to be looked at.
    if (auto* nmea = dynamic_cast<CNewMessageViewNmea*>(view.get())) {
      QAbstractItemView* report = nmea->GetReport().Table();
      EXPECT_TRUE(RunEventsUntil([&] { return CellText(report, 3, 3).startsWith("$GPGGA") || CellText(report, 3, 3).startsWith("$GNGGA"); }))
          << "no GGA sentence reached the NMEA list";
    }
    const std::string title = view->GetTitle().toStdString();
    SaveScreenshot(window->grab(), ("dark_" + QString::number(view->GetViewId()) + ".png").toUtf8().constData());
    for (QAbstractItemView* list : lists) ExpectRowsReadable(list, title + " list " + list->objectName().toStdString());

    QTabBar* tabs = frame->GetMainView().GetMessageTab().Tabs()->tabBar();
    const QImage strip = tabs->grab().toImage();
    QRgb back = 0, ink = 0;
    // The title, not the close button beside it.
    QRect current = tabs->tabRect(tabs->currentIndex()).adjusted(4, 4, -4, -4);
    for (auto side : {QTabBar::LeftSide, QTabBar::RightSide})
      if (QWidget* button = tabs->tabButton(tabs->currentIndex(), side)) {
        if (side == QTabBar::RightSide) current.setRight(std::min(current.right(), button->geometry().left() - 2));
        else current.setLeft(std::max(current.left(), button->geometry().right() + 2));
      }
    const double contrast = TextContrast(strip, current, &back, &ink);
    EXPECT_GE(contrast, kReadable) << "the current tab \"" << title << "\": " << Hex(ink) << " on " << Hex(back);
  }
}
