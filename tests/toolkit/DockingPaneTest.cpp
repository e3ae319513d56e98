#include "toolkit/DockingPane.h"

#include "QtPump.h"
#include "toolkit/Dialog.h"
#include "toolkit/ReportControl.h"

#include <QCoreApplication>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Notification {
  WPARAM code;
  UINT pane;
};

// Runs the posted events a shown host lays its docks out in: docks whose sizes are bounded or
// shared settle in a few passes.
void RunLayoutPasses() {
  for (int pass = 0; pass < 5; ++pass) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// A view with its own pane layout, as every data view has.
class PaneView : public CWnd {
 public:
  PaneView() {
    Create(nullptr, 0, QRect(0, 0, 600, 400), false);
    OnMessage(WM_DOCKPANE_NOTIFY, [this](WPARAM code, LPARAM l) -> LRESULT {
      CDockingPane* pane = code == DOCKPANE_NOTIFY_REFRESH ? reinterpret_cast<DOCKPANE_NOTIFY_RECORD*>(l)->pPane
                           : code == DOCKPANE_NOTIFY_CONTEXTMENU ? reinterpret_cast<DOCKPANE_CLICK_RECORD*>(l)->pPane
                                                                 : reinterpret_cast<CDockingPane*>(l);
      notes.push_back({code, pane->GetID()});
      if (code == DOCKPANE_NOTIFY_SHOWWINDOW && !pane->GetChild()) {
        auto& window = windows[pane->GetID()];
        window = std::make_unique<CWnd>();
        window->Create(this, 0, QRect(), true);
        pane->Attach(window.get());
        return TRUE;
      }
      return code == DOCKPANE_NOTIFY_REFRESH ? FALSE : TRUE;
    });
    panes.InstallDockingPanes(this);
    panes.SetTheme(true);
  }
  CDockingPaneManager panes;
  std::vector<Notification> notes;
  std::map<UINT, std::unique_ptr<CWnd>> windows;
};

// A page inside a top-level window, with its own pane layout of two panes of that size, one
// above the other; the page answers the panes' notifications and gives them no content.
class DockingPanesInAPage : public ::testing::Test {
 protected:
  void Make(const QRect& windowRect, const QRect& pageRect, bool pageVisible, const QSize& paneSize) {
    window.Create(nullptr, 0, windowRect, false);
    page.Create(&window, 0, pageRect, pageVisible);
    panes.InstallDockingPanes(&page);
    page.OnMessage(WM_DOCKPANE_NOTIFY, [](WPARAM, LPARAM) -> LRESULT { return TRUE; });
    a = panes.CreatePane(22213, QRect(QPoint(0, 0), paneSize), DOCK_TOP);
    b = panes.CreatePane(22214, QRect(QPoint(0, 0), paneSize), DOCK_BOTTOM, a);
  }
  // Makes the form from its template text; the page gives it to the pane *target names when that
  // pane asks for its window.
  void MakeForm(CDialog& form, const char* templateText, CDockingPane* const* target) {
    form.SetTemplate(*ParseDialogTemplate(templateText));
    ASSERT_TRUE(form.Create(700, &page));
    page.OnMessage(WM_DOCKPANE_NOTIFY, [&form, target](WPARAM code, LPARAM l) -> LRESULT {
      auto* pane = reinterpret_cast<CDockingPane*>(l);
      if (code == DOCKPANE_NOTIFY_SHOWWINDOW && pane == *target && !pane->GetChild()) pane->Attach(&form);
      return TRUE;
    });
  }
  // Three panes that share the page by their initial sizes, laid out as a view lays them (no room
  // left beside them): the form's pane (narrow), made narrower than the form's controls, at the
  // left of a and b, stacked. Shows the window and waits for the form in its pane.
  void ShowSharedPage(CDialog& form) {
    window.Create(nullptr, 0, QRect(0, 0, 900, 500), false);
    page.Create(&window, 0, QRect(0, 0, 900, 500), true);
    panes.InstallDockingPanes(&page);
    auto* leftOver = new QWidget;
    leftOver->setMaximumSize(0, 0);
    panes.Host()->setCentralWidget(leftOver);
    ASSERT_NO_FATAL_FAILURE(MakeForm(form, R"(dialog 700 "" 150 60
style child
button    1001  100  40  45  14  "Retrieve"
)", &narrow));
    a = panes.CreatePane(22213, QRect(0, 0, 600, 500), DOCK_TOP);
    narrow = panes.CreatePane(22215, QRect(0, 0, 150, 300), DOCK_LEFT, a);
    b = panes.CreatePane(22214, QRect(0, 0, 230, 700), DOCK_BOTTOM, a);
    panes.ShareRoomByInitialSizes();
    window.ShowWindow(SW_SHOW);
    ASSERT_TRUE(RunQtUntil([&] { return narrow->GetChild() == &form; }));
    ASSERT_GT(form.GetLeastRoom().width(), 150) << "the form must need more than its pane's initial width";
  }
  CWnd window;
  CWnd page;
  CDockingPaneManager panes;
  CDockingPane* a = nullptr;
  CDockingPane* b = nullptr;
  CDockingPane* narrow = nullptr;
};

TEST(DockingPanes, RefreshButtonNotifiesTheOwnerWithCode10AndThePane) {
  PaneView view;
  CDockingPane* pvt = view.panes.CreatePane(7701, QRect(0, 0, 200, 120), DOCK_LEFT);
  CDockingPane* velocity = view.panes.CreatePane(7702, QRect(0, 0, 200, 120), DOCK_BOTTOM, pvt);
  CDockingPane* plot = view.panes.CreatePane(7703, QRect(0, 0, 200, 120), DOCK_RIGHT, pvt);
  ASSERT_TRUE(pvt && velocity && plot);
  EXPECT_EQ(view.panes.CreatePane(7701, QRect(), DOCK_LEFT), nullptr);  // ids are unique
  pvt->SetOptions(PANE_OPTION_REFRESH_BUTTON);
  velocity->SetOptions(PANE_OPTION_REFRESH_BUTTON | PANE_OPTION_MENU_BUTTON);
  view.panes.SetDefaultPaneOptions(PANE_OPTION_NO_CLOSE | PANE_OPTION_NO_AUTOHIDE | PANE_OPTION_NO_FLOAT);
  view.ShowWindow(SW_SHOW);

  // Each pane asked for its window when it was first shown.
  ASSERT_TRUE(RunQtUntil([&] { return pvt->GetChild() && velocity->GetChild() && plot->GetChild(); }));
  view.notes.clear();

  EXPECT_TRUE(pvt->IsCaptionButtonVisible(DOCKPANE_BUTTON_REFRESH));
  EXPECT_FALSE(plot->IsCaptionButtonVisible(DOCKPANE_BUTTON_REFRESH));
  EXPECT_FALSE(pvt->IsCaptionButtonVisible(DOCKPANE_BUTTON_CLOSE));  // the defaults forbid closing
  EXPECT_TRUE(velocity->IsCaptionButtonVisible(DOCKPANE_BUTTON_MENU));

  EXPECT_TRUE(velocity->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
  EXPECT_FALSE(plot->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
  ASSERT_EQ(view.notes.size(), 1u);
  EXPECT_EQ(view.notes[0].code, DOCKPANE_NOTIFY_REFRESH);
  EXPECT_EQ(view.notes[0].pane, 7702u);
  EXPECT_TRUE(velocity->PressCaptionButton(DOCKPANE_BUTTON_MENU));
  EXPECT_EQ(view.notes.back().code, DOCKPANE_NOTIFY_CONTEXTMENU);

  // The default options can carry the Refresh button to every pane.
  view.panes.SetDefaultPaneOptions(PANE_OPTION_REFRESH_BUTTON);
  EXPECT_TRUE(plot->IsCaptionButtonVisible(DOCKPANE_BUTTON_REFRESH));
  EXPECT_TRUE(plot->IsCaptionButtonVisible(DOCKPANE_BUTTON_CLOSE));
}

TEST(DockingPanes, PanesHideShowTabAndFloat) {
  PaneView view;
  CDockingPane* a = view.panes.CreatePane(22213, QRect(0, 0, 200, 80), DOCK_BOTTOM);
  CDockingPane* b = view.panes.CreatePane(22214, QRect(0, 0, 200, 80), DOCK_RIGHT, a);
  view.ShowWindow(SW_SHOW);
  ASSERT_TRUE(RunQtUntil([&] { return a->GetChild() && b->GetChild(); }));
  view.panes.ClosePane(22214);
  EXPECT_TRUE(b->IsHidden());
  view.panes.ShowPane(22214);
  EXPECT_FALSE(b->IsHidden());
  EXPECT_EQ(view.notes.size(), 2u);  // attached once, not again on the second show
  // Closing through the caption hides the pane.
  EXPECT_TRUE(b->PressCaptionButton(DOCKPANE_BUTTON_CLOSE));
  EXPECT_TRUE(b->IsHidden());
  view.panes.ShowPane(22214);
  view.panes.AllowDragTabbing(false);
  EXPECT_FALSE(view.panes.Host()->dockOptions().testFlag(QMainWindow::AllowTabbedDocks));
  view.panes.AttachPane(b, a);
  EXPECT_EQ(view.panes.Host()->tabifiedDockWidgets(a->Dock()).size(), 1);
  view.panes.FloatPane(a, QRect(10, 10, 200, 100));
  EXPECT_TRUE(a->IsFloating());
  a->SetOptions(PANE_OPTION_NO_FLOAT);
  a->Dock()->setFloating(false);
  view.panes.FloatPane(a, QRect());
  EXPECT_FALSE(a->IsFloating());
}

// The content starts below the caption as painted, so no caption is cut by its pane's window.
TEST(DockingPanes, ContentStartsBelowThePaintedCaption) {
  PaneView view;
  CDockingPane* a = view.panes.CreatePane(22213, QRect(0, 0, 200, 80), DOCK_TOP);
  CDockingPane* b = view.panes.CreatePane(22214, QRect(0, 0, 200, 80), DOCK_BOTTOM, a);
  a->SetOptions(PANE_OPTION_REFRESH_BUTTON);
  view.ShowWindow(SW_SHOW);
  ASSERT_TRUE(RunQtUntil([&] { return a->GetChild() && b->GetChild(); }));
  // The docks lay out their content once the shown host has processed its layout requests.
  ASSERT_TRUE(RunQtUntil([&] { return a->GetChild()->GetWidget()->y() > 0 && b->GetChild()->GetWidget()->y() > 0; }))
      << "the docks never laid out their content";
  for (CDockingPane* pane : {a, b}) {
    QWidget* caption = pane->Dock()->titleBarWidget();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->height(), 21);
    const QRect content(pane->GetChild()->GetWidget()->mapTo(pane->Dock(), QPoint(0, 0)), pane->GetChild()->GetWidget()->size());
    EXPECT_GT(content.top(), caption->geometry().bottom()) << pane->GetID();
    EXPECT_GT(content.height(), 0);
  }
}

// A page lower than the least room its panes take scrolls them: each keeps its room and none is
// laid over another; scrolled to its end the page shows the last one.
TEST_F(DockingPanesInAPage, APageTooSmallForItsPanesScrollsThem) {
  Make(QRect(0, 0, 400, 200), QRect(0, 0, 400, 200), true, QSize(200, 150));
  for (CDockingPane* pane : {a, b}) pane->SetMinTrackSize(QSize(100, 150));
  window.ShowWindow(SW_SHOW);
  ASSERT_TRUE(RunQtUntil([&] { return a->Dock()->height() >= 171 && b->Dock()->height() >= 171; }))
      << "the panes never got their room";
  EXPECT_FALSE(a->Dock()->geometry().intersects(b->Dock()->geometry()));
  QScrollBar* bar = nullptr;
  ASSERT_TRUE(RunQtUntil([&] {
    for (QScrollBar* candidate : page.GetWidget()->findChildren<QScrollBar*>())
      if (candidate->isVisible() && candidate->orientation() == Qt::Vertical) bar = candidate;
    return bar != nullptr;
  })) << "the page does not scroll";
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  const QRect lower(b->Dock()->mapTo(page.GetWidget(), QPoint(0, 0)), b->Dock()->size());
  EXPECT_EQ(lower.bottom(), page.GetWidget()->height() - 1);
}

// A view's panes live in its page: the host is a child of the view that fills it, hidden while
// the view is hidden, and its docked panes (captions and content) are drawn in the window that
// holds the page. A floated pane is a window of its own; docked again it is back in the page.
TEST_F(DockingPanesInAPage, TheHostIsAChildOfItsSiteAndItsPanesShowInTheSitesWindow) {
  Make(QRect(0, 0, 700, 500), QRect(20, 30, 600, 400), false, QSize(200, 80));
  page.ShowWindow(SW_HIDE);
  window.ShowWindow(SW_SHOW);

  QMainWindow* host = panes.Host();
  EXPECT_FALSE(host->isWindow());
  EXPECT_TRUE(page.GetWidget()->isAncestorOf(host));
  EXPECT_FALSE(host->isVisible());  // the page is not shown yet

  page.ShowWindow(SW_SHOW);
  ASSERT_TRUE(RunQtUntil([&] { return host->isVisible() && host->geometry() == QRect(0, 0, 600, 400); }));
  ASSERT_TRUE(RunQtUntil([&] { return !a->Dock()->geometry().isEmpty() && !b->Dock()->geometry().isEmpty(); }))
      << "the docks were never laid out in the page";
  const QImage shot = window.GetWidget()->grab().toImage();
  for (CDockingPane* pane : {a, b}) {
    QWidget* caption = pane->Dock()->titleBarWidget();
    const QRect inWindow(caption->mapTo(window.GetWidget(), QPoint(0, 0)), caption->size());
    EXPECT_TRUE(QRect(20, 30, 600, 400).contains(inWindow)) << pane->GetID();
    EXPECT_EQ(shot.copy(inWindow).convertToFormat(QImage::Format_RGB32),
              caption->grab().toImage().convertToFormat(QImage::Format_RGB32))
        << pane->GetID();
  }

  page.ShowWindow(SW_HIDE);
  EXPECT_FALSE(host->isVisible());
  EXPECT_FALSE(a->Dock()->isVisible());
  page.ShowWindow(SW_SHOW);

  panes.FloatPane(a, QRect(100, 100, 200, 100));
  EXPECT_TRUE(a->Dock()->isWindow());
  a->Dock()->setFloating(false);
  EXPECT_FALSE(a->Dock()->isWindow());
  EXPECT_TRUE(host->isAncestorOf(a->Dock()));
}

// A caption shows its title whole in a large desktop font: the caption is as tall as the title's
// font needs, and the pane as wide as its title.
TEST(DockingPanes, ACaptionShowsItsTitleWholeInALargeDesktopFont) {
  // The desktop's font, given back when the case ends.
  struct LargeDesktopFont {
    const QFont before = QApplication::font();
    LargeDesktopFont() {
      QFont large = before;
      large.setPointSize(17);
      QApplication::setFont(large);
    }
    ~LargeDesktopFont() { QApplication::setFont(before); }
  } font;
  PaneView view;
  CDockingPane* narrow = view.panes.CreatePane(22213, QRect(0, 0, 150, 120), DOCK_LEFT);
  CDockingPane* wide = view.panes.CreatePane(22214, QRect(0, 0, 400, 120), DOCK_RIGHT, narrow);
  narrow->SetTitle("Show the most recent NMEA Sentences");
  view.ShowWindow(SW_SHOW);
  ASSERT_TRUE(RunQtUntil([&] { return narrow->GetChild() && wide->GetChild() && narrow->Dock()->width() > 0; }));
  view.panes.Host()->resizeDocks({narrow->Dock()}, {160}, Qt::Horizontal);
  auto* title = narrow->Dock()->titleBarWidget()->findChild<QLabel*>("paneTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(RunQtUntil([&] { return title->width() >= title->fontMetrics().horizontalAdvance(title->text()); }))
      << title->width() << " pixels for " << title->text().toStdString();
  EXPECT_GE(title->contentsRect().height(), title->fontMetrics().height());
  EXPECT_GT(narrow->Dock()->titleBarWidget()->height(), DOCKPANE_CAPTION_HEIGHT);
}

// Track sizes are the content's: the caption comes on top of them.
TEST(DockingPanes, TrackSizesLimitTheContentBelowTheCaption) {
  PaneView view;
  CDockingPane* fixed = view.panes.CreatePane(22213, QRect(0, 0, 280, 180), DOCK_LEFT);
  view.panes.CreatePane(22214, QRect(0, 0, 200, 80), DOCK_RIGHT, fixed);
  fixed->SetMinTrackSize(QSize(280, 180));
  fixed->SetMaxTrackSize(QSize(280, 180));
  view.ShowWindow(SW_SHOW);
  ASSERT_TRUE(RunQtUntil([&] { return fixed->GetChild() && fixed->GetChild()->GetWidget()->size() == QSize(280, 180); }))
      << fixed->GetChild()->GetWidget()->width() << " x " << fixed->GetChild()->GetWidget()->height();
  EXPECT_EQ(fixed->Dock()->height(), 180 + DOCKPANE_CAPTION_HEIGHT);
  // Without a caption the content has the whole pane.
  fixed->SetOptions(PANE_OPTION_NO_CAPTION);
  EXPECT_EQ(fixed->Dock()->maximumHeight(), 180);
}

// A view's window can be destroyed before the view's pane manager; Qt then deletes the docks and
// their host with it, and the manager must not touch them again.
TEST(DockingPanes, ManagerOutlivingItsWindowLeavesTheDeletedDocksAlone) {
  CWnd site;
  site.Create(nullptr, 0, QRect(0, 0, 300, 200), false);
  auto panes = std::make_unique<CDockingPaneManager>();
  panes->InstallDockingPanes(&site);
  ASSERT_TRUE(panes->CreatePane(7801, QRect(0, 0, 100, 80), DOCK_LEFT));
  ASSERT_TRUE(panes->CreatePane(7802, QRect(0, 0, 100, 80), DOCK_BOTTOM));
  site.DestroyWindow();
  EXPECT_EQ(panes->Host(), nullptr);
  panes.reset();
}

// A pane's content can be a child dialog of the view: it keeps getting its own messages and its
// controls' notifications once the pane has taken it in.
class DefineSatellitePane : public CDialog {
 public:
  static constexpr UINT WM_TEST_PING = WM_USER + 300;
  DefineSatellitePane(CWnd* parent) : CDialog(0, parent) {
    SetTemplate(*ParseDialogTemplate(R"(dialog 220 "" 150 90
style child
edit      1454    5   5   60  12  ""
button    1484    5  20   40  14  "Retrieve"
report    1479    5  40  140  45  "")"));
    OnCommand(1484, [this] { log.push_back("retrieve"); });
    OnControl(EN_CHANGE, 1454, [this] { log.push_back("edited"); });
    OnNotify(NM_CLICK, 1479, [this](NMHDR* n) {
      log.push_back("click row " + std::to_string(reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(n)->iRow));
      return 0;
    });
    OnMessage(WM_TEST_PING, [this](WPARAM w, LPARAM) {
      log.push_back("ping " + std::to_string(w));
      return 0;
    });
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    auto* report = GetDlgItemAs<CXTPReportControl>(1479);
    report->AddColumn(new CXTPReportColumn(0, "ID", 90));
    for (const char* id : {"402", "609"}) report->AddRecord(new CXTPReportRecord)->AddItem(new CXTPReportRecordItemText(id));
    report->Populate();
    return TRUE;
  }
  std::vector<std::string> log;
};

TEST(DockingPanes, AChildDialogAsPaneContentGetsItsMessagesAndNotifications) {
  CWnd view;
  view.Create(nullptr, 0, QRect(0, 0, 500, 400), false);
  DefineSatellitePane dialog(&view);
  ASSERT_TRUE(dialog.Create());
  CDockingPaneManager panes;
  panes.InstallDockingPanes(&view);
  view.OnMessage(WM_DOCKPANE_NOTIFY, [&](WPARAM code, LPARAM l) -> LRESULT {
    auto* pane = reinterpret_cast<CDockingPane*>(l);
    if (code == DOCKPANE_NOTIFY_SHOWWINDOW && !pane->GetChild()) pane->Attach(&dialog);
    return TRUE;
  });
  CDockingPane* pane = panes.CreatePane(7752, QRect(0, 0, 300, 200), DOCK_TOP);
  view.ShowWindow(SW_SHOW);
  ASSERT_TRUE(RunQtUntil([&] { return pane->GetChild() == &dialog; }));
  ASSERT_TRUE(dialog.IsWindowVisible());
  EXPECT_TRUE(pane->Dock()->isAncestorOf(dialog.GetWidget()));

  dialog.GetDlgItemAs<CButton>(1484)->Click();
  QTest::keyClicks(dialog.GetDlgItem(1454)->GetWidget(), "4");
  auto* report = dialog.GetDlgItemAs<CXTPReportControl>(1479);
  QTableWidget* table = report->Table();
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(1, 0)).center());
  dialog.PostMessage(DefineSatellitePane::WM_TEST_PING, 7);
  ASSERT_TRUE(RunQtUntil([&] { return dialog.log.size() >= 4; }));
  EXPECT_EQ(dialog.log, (std::vector<std::string>{"retrieve", "edited", "click row 1", "ping 7"}));
  // Escape in the pane's dialog leaves it in its pane.
  QTest::keyClick(dialog.GetDlgItem(1454)->GetWidget(), Qt::Key_Escape);
  EXPECT_TRUE(dialog.IsWindowVisible());
}

}  // namespace

// Three panes stacked in a short page, as a list view's are: however small the page or a pane is
// made, each keeps a usable least room (its initial size, or less when it asked for less) and the
// page scrolls to it, rather than one being squeezed to a strip or laid out of the page. A pane
// showing a form keeps the room the form's controls take.
TEST_F(DockingPanesInAPage, EveryPaneKeepsAUsableLeastRoomAndAFormItsControlsRoom) {
  Make(QRect(0, 0, 400, 160), QRect(0, 0, 400, 160), true, QSize(900, 400));
  CDockingPane* c = panes.CreatePane(22215, QRect(0, 0, 900, 90), DOCK_BOTTOM, b);
  CDialog form;
  ASSERT_NO_FATAL_FAILURE(MakeForm(form, R"(dialog 700 "" 200 60
style child
button    1001  150  40  45  14  "Upload"
)", &b));
  window.ShowWindow(SW_SHOW);
  ASSERT_TRUE(RunQtUntil([&] { return b->GetChild() == &form; }));
  QMainWindow* host = panes.Host();
  host->resizeDocks({a->Dock(), b->Dock(), c->Dock()}, {1, 1, 1}, Qt::Vertical);
  const QSize least(DOCKPANE_LEAST_WIDTH, DOCKPANE_LEAST_HEIGHT + DOCKPANE_CAPTION_HEIGHT);
  const QSize formRoom = form.GetLeastRoom() + QSize(0, DOCKPANE_CAPTION_HEIGHT);
  const auto laidOut = [&] {
    return a->Dock()->height() >= least.height() && b->Dock()->height() >= formRoom.height() &&
           c->Dock()->height() >= 90 + DOCKPANE_CAPTION_HEIGHT && b->Dock()->width() >= formRoom.width();
  };
  EXPECT_TRUE(RunQtUntil(laidOut)) << a->Dock()->height() << ", " << b->Dock()->height() << " (" << b->Dock()->width() << " wide), "
                                   << c->Dock()->height();
  for (CDockingPane* pane : {a, b, c})
    EXPECT_TRUE(host->rect().contains(pane->Dock()->geometry())) << pane->GetID() << " lies out of the page";
  // The form's button shows whole in its pane.
  QWidget* upload = form.GetDlgItem(1001)->GetWidget();
  EXPECT_TRUE(b->Dock()->rect().contains(QRect(upload->mapTo(b->Dock(), QPoint(0, 0)), upload->size())));
}

// Panes that share the page by their initial sizes, laid out as a view lays them (no room left
// beside them): a form's pane made narrower than the form's controls at the left of two stacked
// ones. Each gets at least its least room, none lies over another, and the page hidden and shown
// again (another view in front and back) looks as it did.
TEST_F(DockingPanesInAPage, PanesSharingThePageLookTheSameEachTimeItIsShown) {
  CDialog form;
  ASSERT_NO_FATAL_FAILURE(ShowSharedPage(form));
  // Shown, the host lays its docks out in a few passes of posted events.
  const auto layout = [&] {
    EXPECT_TRUE(RunQtUntil([&] { return panes.Host()->isVisible(); }));
    RunLayoutPasses();
    std::vector<QRect> places;
    for (CDockingPane* pane : {a, b, narrow}) places.push_back(pane->Dock()->geometry());
    return places;
  };
  const std::vector<QRect> first = layout();
  for (int round = 0; round < 2; ++round) {
    page.ShowWindow(SW_HIDE);
    QCoreApplication::processEvents();
    page.ShowWindow(SW_SHOW);
    const std::vector<QRect> again = layout();
    for (std::size_t i = 0; i < again.size(); ++i) {
      EXPECT_EQ(again[i], first[i]) << "pane " << i << " moved, round " << round;
      for (std::size_t j = i + 1; j < again.size(); ++j) EXPECT_FALSE(again[i].intersects(again[j])) << i << " and " << j;
    }
    EXPECT_GE(narrow->Dock()->width(), form.GetLeastRoom().width());
  }
}

// The sizes the panes of a page are asked for, each time the page's room is shared out, are the
// sizes they are shown at: the docking layout keeps what it is asked for and lays the panes out by
// it again (shown again, or given that state back), so a share below a pane's least room (the
// form's pane asked for its initial 150 px where the form needs more) lays that pane over its
// neighbour then. What the layout keeps is taken right after the sharing, by a call queued behind
// the one the resize queued, before any layout pass could mend it, and given back to the layout
// once the page shows: the panes stay where they are.
TEST_F(DockingPanesInAPage, PanesSharingThePageAreAskedForTheSizesTheyAreShownAt) {
  CDialog form;
  ASSERT_NO_FATAL_FAILURE(ShowSharedPage(form));
  ASSERT_TRUE(RunQtUntil([&] { return panes.Host()->isVisible(); }));
  RunLayoutPasses();
  const auto places = [&] {
    std::vector<QRect> rects;
    for (CDockingPane* pane : {a, b, narrow}) rects.push_back(pane->Dock()->geometry());
    return rects;
  };
  for (const QSize size : {QSize(1000, 520), QSize(820, 480), QSize(900, 500)}) {
    const std::string where = std::to_string(size.width()) + "x" + std::to_string(size.height());
    QByteArray asked;
    page.GetWidget()->resize(size);
    QMetaObject::invokeMethod(panes.Host(), [&] { asked = panes.Host()->saveState(); }, Qt::QueuedConnection);
    RunLayoutPasses();
    ASSERT_FALSE(asked.isEmpty()) << where;
    const std::vector<QRect> shown = places();
    EXPECT_GE(shown[2].width(), form.GetLeastRoom().width()) << where;
    ASSERT_TRUE(panes.Host()->restoreState(asked)) << where;
    RunLayoutPasses();
    const std::vector<QRect> again = places();
    for (std::size_t i = 0; i < again.size(); ++i) {
      EXPECT_EQ(again[i], shown[i]) << where << ": pane " << i << " lies at " << again[i].x() << "," << again[i].y() << " "
                                    << again[i].width() << "x" << again[i].height() << " by the sizes it was asked for, shown at "
                                    << shown[i].x() << "," << shown[i].y() << " " << shown[i].width() << "x" << shown[i].height();
      for (std::size_t j = i + 1; j < again.size(); ++j) EXPECT_FALSE(again[i].intersects(again[j])) << where << ": " << i << " and " << j;
    }
  }
}

// A column of two fixed-size panes at the left of a pane that takes the rest of the page, as the
// dashboard stacks its PVT and velocity panes: the column has room left below its last pane. However
// the page is hidden, shown again and resized, the column's panes lie where they first lay, the
// room below them and none above or between.
namespace {

struct FixedColumnCase {
  const char* name;
  bool hideWindow;    // the whole window hidden and shown again, not only the page
  bool resizeHidden;  // the page resized while hidden (its tab bar changed), else once shown again
  int heightChange;
};

void PrintTo(const FixedColumnCase& c, std::ostream* os) { *os << c.name; }

class FixedColumn : public ::testing::TestWithParam<FixedColumnCase> {};

}  // namespace

TEST_P(FixedColumn, StaysWhereItFirstLayWhenItsPageIsShownAgain) {
  CWnd window, page;
  window.Create(nullptr, 0, QRect(0, 0, 900, 520), false);
  page.Create(&window, 0, QRect(0, 0, 900, 480), true);
  CDockingPaneManager panes;
  panes.InstallDockingPanes(&page);
  std::vector<std::unique_ptr<CWnd>> contents;
  page.OnMessage(WM_DOCKPANE_NOTIFY, [&](WPARAM code, LPARAM l) -> LRESULT {
    auto* pane = reinterpret_cast<CDockingPane*>(l);
    if (code == DOCKPANE_NOTIFY_SHOWWINDOW && !pane->GetChild()) {
      contents.push_back(std::make_unique<CWnd>());
      contents.back()->Create(&page, 0, QRect(), true);
      pane->Attach(contents.back().get());
    }
    return TRUE;
  });
  CDockingPane* rest = panes.CreatePane(22213, QRect(0, 0, 600, 600), DOCK_TOP);
  CDockingPane* upper = panes.CreatePane(22214, QRect(0, 0, 450, 600), DOCK_LEFT, rest);
  CDockingPane* lower = panes.CreatePane(22215, QRect(0, 0, 230, 300), DOCK_BOTTOM, upper);
  for (CDockingPane* fixed : {upper, lower}) {
    fixed->SetMinTrackSize(QSize(280, 180));
    fixed->SetMaxTrackSize(QSize(280, 180));
  }
  panes.SetTheme(true);
  window.ShowWindow(SW_SHOW);
  const auto laidOut = [&] {
    EXPECT_TRUE(RunQtUntil([&] { return panes.Host()->isVisible() && panes.Host()->height() == page.GetWidget()->height(); }))
        << "the panes never filled the page";
    RunLayoutPasses();
    return std::vector<QRect>{upper->Dock()->geometry(), lower->Dock()->geometry()};
  };
  const std::vector<QRect> first = laidOut();
  ASSERT_EQ(first[0].top(), 0);
  ASSERT_GT(page.GetWidget()->height(), first[1].bottom() + 20) << "the column must have room left below it";

  const FixedColumnCase& way = GetParam();
  CWnd& hidden = way.hideWindow ? window : page;
  const QSize resized = page.GetWidget()->size() + QSize(0, way.heightChange);
  hidden.ShowWindow(SW_HIDE);
  RunLayoutPasses();
  if (way.resizeHidden) page.GetWidget()->resize(resized);
  hidden.ShowWindow(SW_SHOW);
  laidOut();
  if (!way.resizeHidden) page.GetWidget()->resize(resized);
  const std::vector<QRect> again = laidOut();
  for (std::size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(again[i], first[i]) << "pane " << i << " lies at " << again[i].x() << "," << again[i].y() << ", first at " << first[i].x()
                                  << "," << first[i].y();
}

INSTANTIATE_TEST_SUITE_P(DockingPanes, FixedColumn,
                         ::testing::Values(FixedColumnCase{"page hidden, made taller and shown", false, true, 7},
                                           FixedColumnCase{"page hidden, made shorter and shown", false, true, -20},
                                           FixedColumnCase{"page hidden and shown, then made taller", false, false, 7},
                                           FixedColumnCase{"window hidden and shown, then made shorter", true, false, -20}),
                         [](const ::testing::TestParamInfo<FixedColumnCase>& info) { return std::to_string(info.index); });

