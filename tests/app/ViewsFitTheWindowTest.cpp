// Every view in the main window as the program builds it, at the sizes of ordinary screens: the
// panes of a page never draw over each other, and every row of the PVT view's panes can be seen,
// where the page is too small by scrolling it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/Resource.h"
#include "app/StartupRules.h"
#include "app/ZelviorApp.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "toolkit/Markup.h"
#include "views/MarkupPane.h"
#include "views/MessageViewDashBoard.h"
#include "views/NewMessageViewCorvanta.h"
#include "views/NewMessageViewPvt1b.h"

namespace {

struct WindowCase {
  const char* name;
  QSize size;                 // of the main window's client area; none: as the program opens it
  int communicationHeight;    // the communication panes dragged to this height; 0: as built
};

void PrintTo(const WindowCase& size, std::ostream* os) { *os << size.name; }

// A 1024x768 and a 1366x768 screen with the main window maximised, the program's own size, and
// that size with the communication panes dragged taller.
const WindowCase kWindowCases[] = {
    {"1024x768 maximised", {1024, 749}, 0},
    {"1366x768 maximised", {1366, 749}, 0},
    {"default", {FRAME_WIDTH, FRAME_HEIGHT}, 0},
    {"default, communication panes taller", {FRAME_WIDTH, FRAME_HEIGHT}, 300},
    {"800x600", {800, 600}, 0},
    {"as opened on the test screen", {}, 0},
};

void Settle() {
  // Docks whose sizes are bounded or shared settle in more than one pass of posted events.
  for (int i = 0; i < 5; ++i) QCoreApplication::sendPostedEvents();
}

// Puts the view in front, waits until its page fills its place and lets its docks settle; answers
// whether the page came to fill it.
bool ShowViewLaidOut(CMainFrame& frame, CMessageViewBase& view) {
  frame.ShowView(view.GetViewId());
  QWidget* page = view.GetWidget();
  if (!RunEventsUntil([&] { return page->isVisible() && page->size() == page->parentWidget()->size(); })) return false;
  Settle();
  return true;
}

QRect InPage(QWidget* widget, QWidget* page) { return {widget->mapTo(page, QPoint(0, 0)), widget->size()}; }

std::vector<QDockWidget*> ShownDocks(QWidget* page) {
  std::vector<QDockWidget*> docks;
  for (QDockWidget* dock : page->findChildren<QDockWidget*>())
    if (dock->isVisible() && !dock->isFloating()) docks.push_back(dock);
  return docks;
}

std::string Name(QDockWidget* dock) { return "\"" + dock->windowTitle().toStdString() + "\""; }

// Pairs of panes of the page that draw over each other.
std::vector<std::string> Overlaps(QWidget* page) {
  std::vector<std::string> problems;
  const std::vector<QDockWidget*> docks = ShownDocks(page);
  for (std::size_t i = 0; i < docks.size(); ++i)
    for (std::size_t j = i + 1; j < docks.size(); ++j)
      if (InPage(docks[i], page).intersects(InPage(docks[j], page)))
        problems.push_back(Name(docks[i]) + " overlaps " + Name(docks[j]));
  return problems;
}

// The page's own scroll bars (not those of a list inside a pane).
std::vector<QScrollBar*> PageScrollBars(QWidget* page) {
  std::vector<QScrollBar*> bars;
  for (QScrollBar* bar : page->findChildren<QScrollBar*>()) {
    bool inPane = false;
    for (QWidget* up = bar->parentWidget(); up && up != page; up = up->parentWidget()) inPane |= qobject_cast<QDockWidget*>(up) != nullptr;
    if (!inPane) bars.push_back(bar);
  }
  return bars;
}

// The part of the page nothing of its own covers: the page less its visible scroll bars.
QRect ViewPort(QWidget* page) {
  QRect port = page->rect();
  for (QScrollBar* bar : PageScrollBars(page)) {
    if (!bar->isVisible()) continue;
    if (bar->orientation() == Qt::Vertical) port.setRight(std::min(port.right(), InPage(bar, page).left() - 1));
    else port.setBottom(std::min(port.bottom(), InPage(bar, page).top() - 1));
  }
  return port;
}

// The page's visible bar of that orientation, or null.
QScrollBar* PageBar(QWidget* page, Qt::Orientation orientation) {
  for (QScrollBar* bar : PageScrollBars(page))
    if (bar->isVisible() && bar->orientation() == orientation) return bar;
  return nullptr;
}

// Steps the bar back to its start, as the user would.
void Home(QScrollBar* bar) {
  for (int step = 0; bar && step < 10000 && bar->value() > bar->minimum(); ++step) bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  Settle();
}

// Steps the bar on; false when it is at its end (or there is none).
bool StepOn(QScrollBar* bar) {
  if (!bar || bar->value() >= bar->maximum()) return false;
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  Settle();
  return true;
}

// One text of a markup pane as the pane paints it, in the pane window's coordinates.
struct Row {
  std::string name;
  CMarkupPane* pane;
  QRectF rect;
  bool seen = false;
};

void CollectRows(const markup::Element& element, CMarkupPane* pane, const std::string& paneName, std::vector<Row>& rows) {
  if (element.Type() == "TextBlock" && !element.Text().trimmed().isEmpty())
    rows.push_back({paneName + " \"" + element.Text().toStdString() + "\"", pane, element.Rect()});
  for (const auto& child : element.Children()) CollectRows(*child, pane, paneName, rows);
}

void AddRows(CMarkupPane& pane, const std::string& paneName, std::vector<Row>& rows) {
  QWidget* window = pane.GetWidget();
  std::unique_ptr<markup::Element> root = pane.Parse(pane.FormatMarkup());
  ASSERT_NE(root, nullptr) << paneName;
  QImage canvas(window->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  QPainter painter(&canvas);
  pane.Render(painter, *root, QRectF(window->rect()));
  CollectRows(*root, &pane, paneName, rows);
}

// Steps through every place the page's bars can scroll it to and marks the rows that show whole:
// inside their pane's window (not cut by its edge) and inside the page's view port.
void SeeRows(QWidget* page, std::vector<Row>& rows) {
  QScrollBar* across = PageBar(page, Qt::Horizontal);
  QScrollBar* down = PageBar(page, Qt::Vertical);
  Home(across);
  do {
    Home(down);
    do {
      const QRect port = ViewPort(page);
      for (Row& row : rows) {
        QWidget* window = row.pane->GetWidget();
        const QRectF inPage = row.rect.translated(window->mapTo(page, QPoint(0, 0)));
        row.seen |= QRectF(window->rect()).contains(row.rect) && QRectF(port).contains(inPage);
      }
    } while (StepOn(down));
  } while (StepOn(across));
  Home(across);
  Home(down);
}

class ViewsFitTheWindowTest : public MainFrameFixture, public ::testing::WithParamInterface<WindowCase> {
 protected:
  void SetUp() override {
    BuildFrame();
    frame->ShowWindow(SW_SHOW);
  }
};

class PaneLayoutTest : public MainFrameFixture {
 protected:
  void SetUp() override {
    BuildFrame();
    frame->ShowWindow(SW_SHOW);
  }
};

}  // namespace

TEST_P(ViewsFitTheWindowTest, PanesNeverOverlapAndEveryPvtRowCanBeReached) {
  const WindowCase& size = GetParam();
  QWidget* window = frame->GetWidget();
  if (size.size.isValid()) {
    frame->ShowWindow(SW_SHOWNORMAL);
    window->resize(size.size);
  }
  if (size.communicationHeight > 0) {
    auto* main = qobject_cast<QMainWindow*>(window);
    QDockWidget* communication = frame->GetPaneManager()->FindPane(IDR_PANE_COMMUNICATION)->Dock();
    main->resizeDocks({communication}, {size.communicationHeight}, Qt::Vertical);
  }
  ASSERT_TRUE(RunEventsUntil([&] { return window->isVisible() && (!size.size.isValid() || window->size() == size.size); }));

  for (const auto& view : frame->GetViews()) {
    frame->CloseAllViews();
    ASSERT_TRUE(ShowViewLaidOut(*frame, *view));
    QWidget* page = view->GetWidget();
    // The whole main window with the view in front, to look at.
    SaveScreenshot(window->grab(), QString("fit_%1x%2_%3_%4.png").arg(size.size.width()).arg(size.size.height()).arg(size.communicationHeight).arg(view->GetViewId()).toUtf8().constData());
    const std::string where = view->GetTitle().toStdString() + " at " + size.name + ": ";
    for (const std::string& overlap : Overlaps(page)) ADD_FAILURE() << where << overlap;
  }

  auto* pvt = dynamic_cast<CNewMessageViewPvt1b*>(frame->FindView(IDS_VIEW_PVT));
  ASSERT_NE(pvt, nullptr);
  ASSERT_TRUE(ShowViewLaidOut(*frame, *pvt));
  QWidget* page = pvt->GetWidget();
  const std::pair<CMarkupPane*, UINT> panes[] = {
      {&pvt->GetPaneNavigationStatus(), CNewMessageViewPvt1b::IDP_NAVIGATION_STATUS},
      {&pvt->GetPanePvt(), CNewMessageViewPvt1b::IDP_PVT},
      {&pvt->GetPaneVelocity(), CNewMessageViewPvt1b::IDP_VELOCITY},
      {&pvt->GetPaneErrorEstimate(), CNewMessageViewPvt1b::IDP_ERROR_ESTIMATE},
      {&pvt->GetPaneAntenna(), CNewMessageViewPvt1b::IDP_ANTENNA},
      {&pvt->GetPaneSolidEarth(), CNewMessageViewPvt1b::IDP_SOLID_EARTH},
  };
  std::vector<Row> rows;
  for (const auto& [pane, id] : panes) AddRows(*pane, "PVT pane " + Name(pvt->GetPaneManager().FindPane(id)->Dock()), rows);
  SeeRows(page, rows);
  for (const Row& row : rows) EXPECT_TRUE(row.seen) << row.name << " never shows at " << size.name;
}

// The dashboard's PVT and velocity panes have fixed heights, so their column has room to spare:
// it stays below them, however often the page is laid out again (another view in front and back).
TEST_F(PaneLayoutTest, FixedHeightPanesStayTogetherAtTheTopOfTheirColumn) {
  auto* dashboard = dynamic_cast<CMessageViewDashBoard*>(frame->FindView(IDS_VIEW_DASHBOARD));
  ASSERT_NE(dashboard, nullptr);
  QWidget* page = dashboard->GetWidget();
  const auto dock = [&](UINT id) { return InPage(dashboard->GetPaneManager().FindPane(id)->Dock(), page); };
  const auto together = [&](const char* when) {
    ASSERT_TRUE(RunEventsUntil([&] { return page->isVisible(); })) << when;
    Settle();
    const QRect pvt = dock(CMessageViewDashBoard::IDP_PVT), velocity = dock(CMessageViewDashBoard::IDP_VELOCITY);
    EXPECT_EQ(pvt.top(), dock(CMessageViewDashBoard::IDP_CORVANTA).top()) << when;
    // No more between the two than the splitter bar.
    EXPECT_LE(velocity.top() - pvt.bottom(), 12) << when;
  };
  together("as the program opens");
  frame->ShowView(IDS_VIEW_PVT);
  ASSERT_TRUE(RunEventsUntil([&] { return !page->isVisible(); }));
  Settle();
  // The user picks the dashboard's tab again.
  frame->GetMainView().GetMessageTab().SetCurSel(0);
  together("shown again");
}

// A pane dragged into another column (the PVT pane dropped below the sky plot): every pane of
// the dashboard keeps its least room, the page scrolling where it has not room for them all; the
// sky plot is never squeezed to a strip of discs and numbers.
TEST_F(PaneLayoutTest, APaneDraggedIntoAnotherColumnLeavesEveryPaneItsRoom) {
  auto* dashboard = dynamic_cast<CMessageViewDashBoard*>(frame->FindView(IDS_VIEW_DASHBOARD));
  ASSERT_NE(dashboard, nullptr);
  QWidget* page = dashboard->GetWidget();
  ASSERT_TRUE(RunEventsUntil([&] { return page->isVisible(); }));
  CDockingPaneManager& panes = dashboard->GetPaneManager();
  QDockWidget* sky = panes.FindPane(CMessageViewDashBoard::IDP_SKYPLOT)->Dock();
  panes.Host()->splitDockWidget(sky, panes.FindPane(CMessageViewDashBoard::IDP_PVT)->Dock(), Qt::Vertical);
  Settle();
  ASSERT_TRUE(RunEventsUntil([&] { return Overlaps(page).empty(); })) << Overlaps(page).front();
  for (UINT id : {CMessageViewDashBoard::IDP_CORVANTA, CMessageViewDashBoard::IDP_SKYPLOT, CMessageViewDashBoard::IDP_ALERTS,
                  CMessageViewDashBoard::IDP_PVT, CMessageViewDashBoard::IDP_VELOCITY}) {
    QDockWidget* dock = panes.FindPane(id)->Dock();
    EXPECT_GE(dock->height(), std::min(DOCKPANE_LEAST_HEIGHT, dock->maximumHeight()) + DOCKPANE_CAPTION_HEIGHT - 1)
        << Name(dock) << " is squeezed to " << dock->height() << " pixels";
    EXPECT_TRUE(panes.Host()->rect().contains(dock->geometry())) << Name(dock) << " lies out of the page";
  }
}

// The Corvanta view opened the first time on a maximised 1366x768 window: the satellite definition
// pane is as wide as its form needs, and the rest of the width goes to the map and the list.
TEST_F(PaneLayoutTest, TheDefinitionPaneTakesItsFormsWidthAtTheFirstLayout) {
  if (!std::getenv("ZELVIOR_DEFINITION_PANE_CHILD")) {
    EXPECT_EQ(RunThisTestOnScreen(1366, 768, "1", "ZELVIOR_DEFINITION_PANE_CHILD"), 0);
    return;
  }
  QWidget* window = frame->GetWidget();
  ASSERT_TRUE(RunEventsUntil([&] { return window->isVisible(); }));
  auto* corvanta = dynamic_cast<CNewMessageViewCorvanta*>(frame->FindView(IDS_VIEW_CORVANTA));
  ASSERT_NE(corvanta, nullptr);
  ASSERT_TRUE(ShowViewLaidOut(*frame, *corvanta));
  QDockWidget* define = corvanta->GetPaneManager().FindPane(CNewMessageViewCorvanta::IDP_DEFINE_SATELLITE)->Dock();
  const int form = corvanta->GetPaneDefineSatellite().GetLeastRoom().width();
  EXPECT_LE(define->width(), form + form / 4) << "the definition pane is " << define->width() << " pixels wide for a form of " << form;
}

INSTANTIATE_TEST_SUITE_P(ScreenSizes, ViewsFitTheWindowTest, ::testing::ValuesIn(kWindowCases),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return std::to_string(info.index); });
