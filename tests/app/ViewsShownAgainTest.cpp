// Every view of the catalogue in the main frame as the program builds it, fed by the simulated
// receiver, on a 1366x768 screen at the desktop's scales: a view shown again, after another view
// was in front (picked by its tab or in the navigator), after Close All (the dashboard, which stays
// open) or Close All and reopening, shows its panes as its first layout does: each where it lay
// then, none over another or out of the page, each at least its least size. Each screen scale and
// frame mode runs in a child process of its own.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDockWidget>
#include <QHeaderView>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/MainView.h"
#include "app/Resource.h"
#include "tests/app/ReceiverLinkFixture.h"
#include "tests/simreceiver/SimWholeReceiver.h"
#include "views/base/MessageViewBase.h"

namespace {

constexpr const char* kShownAgainChild = "ZELVIOR_SHOWN_AGAIN_CHILD";

struct ShownAgainCase {
  const char* name;
  const char* scale;
  int mode;
};

void PrintTo(const ShownAgainCase& c, std::ostream* os) { *os << c.name; }

const ShownAgainCase kShownAgainCases[] = {
    {"1366x768", "1", FRAME_MODE_ADVANCED},
    {"1366x768 at 150 %", "1.5", FRAME_MODE_ADVANCED},
    // The RTK wizard mode's own views (RTK, the wizard's pages).
    {"1366x768 at 150 %, wizard mode", "1.5", FRAME_MODE_RTK_WIZARD},
};

void SettlePage() {
  // Docks whose sizes are bounded or shared settle in more than one pass of posted events.
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

QRect PlaceInPage(const QWidget* widget, const QWidget* page) { return {widget->mapTo(page, QPoint(0, 0)), widget->size()}; }

// The page's size and where each of its shown panes lies in it, by the pane's title.
struct PageLayout {
  QSize page;
  std::map<std::string, QRect> panes;
};

class ViewsShownAgainTest : public ReceiverLinkFixture, public ::testing::WithParamInterface<ShownAgainCase> {
 protected:
  // Waits until the view's page is in front and fills its place, and the first time also until
  // the page's lists hold what the receiver sent (a view's first message comes within a second or
  // two of its showing; some lists, the dashboard's alerts, may stay empty).
  static bool AwaitShown(CMessageViewBase& view, bool first = false) {
    QWidget* page = view.GetWidget();
    if (!RunEventsUntil([&] { return page->isVisible() && page->size() == page->parentWidget()->size(); })) return false;
    const auto listsFilled = [&] {
      for (QAbstractItemView* list : page->findChildren<QAbstractItemView*>())
        if (list->isVisible() && !qobject_cast<QHeaderView*>(list) && list->model()->rowCount() == 0) return false;
      return true;
    };
    if (first) RunEventsUntil(listsFilled, 2500 * kBuildTimeScale);
    SettlePage();
    return true;
  }

  // The view after this one in the catalogue's order (the first after the last) that the user can
  // open from the navigator.
  CMessageViewBase& Next(const CMessageViewBase& view) const {
    const auto& views = frame->GetViews();
    std::size_t i = 0;
    while (i + 1 < views.size() && views[i].get() != &view) ++i;
    for (std::size_t step = 1; step < views.size(); ++step)
      if (NavigatorItem(*views[(i + step) % views.size()])) return *views[(i + step) % views.size()];
    return *views[(i + 1) % views.size()];
  }

  // The view's item in the navigator; 0 for a view the navigator does not list (the dashboard and
  // the wizard mode's own views, open from the start and reached by their tabs).
  UINT NavigatorItem(const CMessageViewBase& view) const {
    for (const CatalogueRow& row : frame->GetCatalogue())
      if (row.id == view.GetViewId()) return row.item;
    return 0;
  }

  // Picks the view in the navigator, as the user clicks its item; one the navigator does not list
  // by its tab.
  void PickInNavigator(CMessageViewBase& view) {
    if (const UINT item = NavigatorItem(view)) frame->GetTaskPanel().ClickItem(item);
    else PickTab(view);
  }

  // Picks the view's tab, as the user clicks it.
  void PickTab(CMessageViewBase& view) {
    CMessageTab& tab = frame->GetMainView().GetMessageTab();
    tab.Tabs()->tabBar()->setCurrentIndex(tab.FindItem(&view));
  }

  void ExpectPanesApartAndWhole(CMessageViewBase& view, const std::string& when) {
    const std::string where = view.GetTitle().toStdString() + ", " + when + " (" + GetParam().name + "): ";
    QWidget* page = view.GetWidget();
    const QList<QDockWidget*> panes = page->findChildren<QDockWidget*>();
    // A view of a single window has no panes to lay out (a view made by the README's recipe is one).
    if (panes.isEmpty()) return;
    std::vector<QDockWidget*> docks;
    for (QDockWidget* dock : panes)
      if (dock->isVisible() && !dock->isFloating()) docks.push_back(dock);
    ASSERT_FALSE(docks.empty()) << where << "no pane shows";
    for (std::size_t i = 0; i < docks.size(); ++i) {
      const QRect rect = PlaceInPage(docks[i], page);
      const std::string name = "\"" + docks[i]->windowTitle().toStdString() + "\" (" + RectText(rect) + ")";
      for (std::size_t j = i + 1; j < docks.size(); ++j)
        EXPECT_FALSE(rect.intersects(PlaceInPage(docks[j], page)))
            << where << name << " and \"" << docks[j]->windowTitle().toStdString() << "\" (" << RectText(PlaceInPage(docks[j], page))
            << ") lie over each other";
      EXPECT_GE(rect.width(), docks[i]->minimumWidth()) << where << name << " is narrower than its least room";
      EXPECT_GE(rect.height(), docks[i]->minimumHeight()) << where << name << " is lower than its least room";
      // A page with less room than its panes take scrolls them: they lie in the panes' host.
      EXPECT_TRUE(docks[i]->parentWidget()->rect().contains(docks[i]->geometry())) << where << name << " lies out of the page";
    }
  }

  static PageLayout LayoutOf(CMessageViewBase& view) {
    QWidget* page = view.GetWidget();
    PageLayout layout{page->size(), {}};
    for (QDockWidget* dock : page->findChildren<QDockWidget*>())
      if (dock->isVisible() && !dock->isFloating()) layout.panes[dock->windowTitle().toStdString()] = PlaceInPage(dock, page);
    return layout;
  }

  // The panes lie apart and whole, each where the first layout laid it. Where the page changed
  // its size by a few pixels (a tab bar of another height), a pane may move or grow by as much as
  // the page did and no more: no room opens above a column's first pane nor between its panes.
  void ExpectLaidOutAsFirst(CMessageViewBase& view, const std::string& when, const PageLayout& first) {
    ExpectPanesApartAndWhole(view, when);
    const std::string where = view.GetTitle().toStdString() + ", " + when + " (" + GetParam().name + "): ";
    const PageLayout now = LayoutOf(view);
    const int slackX = std::abs(now.page.width() - first.page.width()) + 2;
    const int slackY = std::abs(now.page.height() - first.page.height()) + 2;
    for (const auto& [title, rect] : first.panes) {
      const auto it = now.panes.find(title);
      if (it == now.panes.end()) {
        ADD_FAILURE() << where << "\"" << title << "\" no longer shows";
        continue;
      }
      const QRect& again = it->second;
      EXPECT_TRUE(std::abs(again.left() - rect.left()) <= slackX && std::abs(again.width() - rect.width()) <= slackX &&
                  std::abs(again.top() - rect.top()) <= slackY && std::abs(again.height() - rect.height()) <= slackY)
          << where << "\"" << title << "\" lies at " << RectText(again) << ", first at " << RectText(rect) << " (page "
          << now.page.width() << "x" << now.page.height() << ", first " << first.page.width() << "x" << first.page.height() << ")";
    }
    EXPECT_EQ(now.panes.size(), first.panes.size()) << where << "another set of panes shows";
  }
};

}  // namespace

TEST_P(ViewsShownAgainTest, EveryViewLaidOutAsAtItsFirstShowing) {
  if (!std::getenv(kShownAgainChild)) {
    EXPECT_EQ(RunThisTestOnScreen(1366, 768, GetParam().scale, kShownAgainChild), 0) << GetParam().name;
    return;
  }
  BuildShownFrame(GetParam().mode);
  CSimWholeReceiver receiver({});
  ASSERT_NO_FATAL_FAILURE(Connect(receiver.Receiver()));

  // The views open from the start first: Close All may close them for good.
  std::vector<CMessageViewBase*> views;
  for (const auto& owned : frame->GetViews()) views.push_back(owned.get());
  std::stable_partition(views.begin(), views.end(), [&](const CMessageViewBase* view) { return NavigatorItem(*view) == 0; });
  CMessageTab& tabs = frame->GetMainView().GetMessageTab();
  std::map<CMessageViewBase*, PageLayout> firsts;
  bool closedAll = false;
  for (CMessageViewBase* shown : views) {
    CMessageViewBase& view = *shown;
    CMessageViewBase& other = Next(view);
    const std::string title = view.GetTitle().toStdString();
    const bool navigable = NavigatorItem(view) != 0;
    if (navigable) frame->SendCommand(ID_WINDOWS_CLOSE_ALL);
    if (navigable && !std::exchange(closedAll, true)) {
      // The views open from the start that Close All left open (the dashboard): each alone in
      // front, then shown again by its tab beside another view.
      SettlePage();
      for (auto& [staying, first] : firsts) {
        if (tabs.FindItem(staying) < 0) continue;
        PickTab(*staying);
        ASSERT_TRUE(AwaitShown(*staying)) << staying->GetTitle().toStdString() << " never showed after Close All";
        SaveScreenshot(frame->GetWidget()->grab(), ("shown_again_" + std::to_string(staying->GetViewId()) + "_after_close_all.png").c_str());
        ExpectLaidOutAsFirst(*staying, "after Close All", first);
        PickInNavigator(view);
        ASSERT_TRUE(AwaitShown(view)) << title << " never showed";
        PickTab(*staying);
        ASSERT_TRUE(AwaitShown(*staying)) << staying->GetTitle().toStdString() << " never showed again after Close All";
        ExpectLaidOutAsFirst(*staying, "shown again by its tab after Close All", first);
      }
      frame->SendCommand(ID_WINDOWS_CLOSE_ALL);
    }
    PickInNavigator(view);
    ASSERT_TRUE(AwaitShown(view, true)) << title << " never showed";
    SaveScreenshot(frame->GetWidget()->grab(), ("shown_again_" + std::to_string(view.GetViewId()) + "_first.png").c_str());
    ExpectPanesApartAndWhole(view, "the first time");
    const PageLayout& first = firsts[&view] = LayoutOf(view);

    // Another view opened beside it, then the view's tab; the other view's tab, then the view's
    // item in the navigator.
    struct Way {
      const char* when;
      bool otherByTab, viewByTab;
    };
    for (const Way& way : {Way{"shown again by its tab", false, true}, Way{"shown again in the navigator", true, false}}) {
      way.otherByTab ? PickTab(other) : PickInNavigator(other);
      ASSERT_TRUE(AwaitShown(other)) << other.GetTitle().toStdString() << " never showed";
      way.viewByTab ? PickTab(view) : PickInNavigator(view);
      ASSERT_TRUE(AwaitShown(view)) << title << " never " << way.when;
      ExpectLaidOutAsFirst(view, way.when, first);
    }

    // Close All, then the view again from the navigator, and by its tab beside another view.
    if (!navigable) continue;
    frame->SendCommand(ID_WINDOWS_CLOSE_ALL);
    SettlePage();
    PickInNavigator(view);
    ASSERT_TRUE(AwaitShown(view)) << title << " never showed after Close All";
    ExpectLaidOutAsFirst(view, "reopened after Close All", first);
    PickInNavigator(other);
    ASSERT_TRUE(AwaitShown(other)) << other.GetTitle().toStdString() << " never showed";
    PickTab(view);
    ASSERT_TRUE(AwaitShown(view)) << title << " never shown again by its tab after Close All";
    ExpectLaidOutAsFirst(view, "shown again by its tab after Close All", first);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, ViewsShownAgainTest, ::testing::ValuesIn(kShownAgainCases),
                         [](const ::testing::TestParamInfo<ShownAgainCase>& info) { return std::to_string(info.index); });
