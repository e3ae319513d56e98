// The catalogue against everything it names: strings, templates, menus, the navigator, the
// frame's handlers. Run over the program's rows and over a catalogue with one stand-in view
// added, which is all a new view needs (its class, strings and template are its own files).
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>

#include <algorithm>
#include <set>
#include <string>

#include "app/Catalogue.h"
#include "app/MainFrame.h"
#include "app/Resource.h"
#include "app/StartupRules.h"
#include "app/ZelviorApp.h"
#include "dialogs/base/ConfigureBaseDlg.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/app/standin/StandInView.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "toolkit/DialogTemplate.h"
#include "toolkit/Resources.h"
#include "views/base/MessageViewBase.h"

namespace {

std::string Name(const CatalogueRow& row) { return "row " + std::to_string(row.id) + ": "; }

// Whether the template of that id loads and holds a control of that id.
bool TemplateHasControl(UINT templateId, UINT controlId) {
  const auto dialogTemplate = LoadDialogTemplate(templateId);
  if (!dialogTemplate) return false;
  for (const DialogControl& control : dialogTemplate->controls) {
    if (control.id == controlId) return true;
  }
  return false;
}

QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// What keeps the active view from showing in its page of the main window, as the user sees it: a
// view whose pane host is a window of its own (its panes would float apart and leave the page
// blank), another view's panes still showing, or a pane whose caption or content is not what a
// grab of the whole main window shows at the pane's place inside the view's page.
std::vector<std::string> PageProblems(CMainFrame& frame, const CMessageViewBase& active) {
  std::vector<std::string> problems;
  QWidget* page = active.GetWidget();
  const auto docks = page->findChildren<QDockWidget*>();
  const auto laidOut = [&] {
    // The tab's page stack gives the view all its room.
    if (!page->isVisible() || page->size() != page->parentWidget()->size()) return false;
    for (QDockWidget* dock : docks) {
      if (!dock->isHidden() && (!dock->widget() || dock->widget()->height() <= 0)) return false;
    }
    return true;
  };
  if (!RunEventsUntil(laidOut)) problems.push_back("its page or a pane of it did not show");
  for (const auto& view : frame.GetViews()) {
    for (QMainWindow* host : view->GetWidget()->findChildren<QMainWindow*>()) {
      if (host->isWindow()) problems.push_back("a pane host of view " + std::to_string(view->GetViewId()) + " is a window");
      if (view.get() != &active && host->isVisible()) {
        problems.push_back("the panes of view " + std::to_string(view->GetViewId()) + " show too");
      }
    }
  }
  QWidget* window = frame.GetWidget();
  // Docks whose sizes are bounded or shared settle in more than one pass of posted events.
  for (int i = 0; i < 5; ++i) QCoreApplication::sendPostedEvents();
  const QRect pageRect(page->mapTo(window, QPoint(0, 0)), page->size());
  const QPixmap grab = window->grab();
  const QImage shot = Rgb(grab.toImage());
  // The whole main window as the user sees it with the view in front, to look at.
  SaveScreenshot(grab, QString("main_window_%1_%2.png").arg(frame.GetMode()).arg(active.GetViewId()).toUtf8().constData());
  for (QDockWidget* dock : docks) {
    if (dock->isHidden()) continue;
    const std::string pane = "pane \"" + dock->windowTitle().toStdString() + "\" ";
    // A page smaller than its panes scrolls them: a pane lies within what the page scrolls
    // through, and shows where the page's view port lies over it.
    QRect scrolled = pageRect, port = pageRect;
    if (auto* scroller = qobject_cast<QScrollArea*>(dock->parentWidget()->parentWidget()->parentWidget())) {
      scrolled = QRect(scroller->widget()->mapTo(window, QPoint(0, 0)), scroller->widget()->size());
      port = QRect(scroller->viewport()->mapTo(window, QPoint(0, 0)), scroller->viewport()->size()).intersected(pageRect);
    }
    for (QWidget* part : {dock->titleBarWidget(), dock->widget()}) {
      if (!part || !part->isVisible()) continue;
      const QRect inWindow(part->mapTo(window, QPoint(0, 0)), part->size());
      if (!scrolled.contains(inWindow)) {
        problems.push_back(pane + "lies outside the view's page");
        continue;
      }
      const QRect shown = inWindow.intersected(port);
      if (shown.isEmpty()) continue;
      const QImage there = shot.copy(shown);
      if (part == dock->titleBarWidget()) {
        // The caption paints all of itself: the window shows it exactly.
        if (there != Rgb(part->grab().toImage()).copy(shown.translated(-inWindow.topLeft())))
          problems.push_back(pane + "caption is not what the main window shows there");
      } else if (shown == inWindow) {
        // The content may let the page show through; a blank page is one colour. (A sliver of
        // content at the edge of a scrolled page may well be blank.)
        QSet<QRgb> colours;
        for (int y = 0; y < there.height(); y += 2)
          for (int x = 0; x < there.width(); x += 2) colours.insert(there.pixel(x, y));
        if (colours.size() < 4) problems.push_back(pane + "content is blank in the main window");
      }
    }
  }
  return problems;
}

// Everything in which the frame's catalogue and the resources, menus, navigator and handlers
// disagree; empty when they agree.
std::vector<std::string> CatalogueProblems(CMainFrame& frame) {
  std::vector<std::string> problems;
  const auto& rows = frame.GetCatalogue();
  std::set<int> ids;
  std::set<UINT> commands, items, images;
  const std::set<UINT> groups(CatalogueGroups().begin(), CatalogueGroups().end());
  for (const CatalogueRow& row : rows) {
    const std::string name = Name(row);
    // A row of another mode is left out by the frame: it must not be there at all.
    if (!row.InMode(frame.GetMode())) {
      const bool made = row.IsView() ? frame.FindView(row.id) != nullptr : frame.FindToolDialog(row.id) != nullptr;
      if (made) problems.push_back(name + "made in a mode it does not belong to");
      continue;
    }
    if (!ids.insert(row.id).second) problems.push_back(name + "id used twice");
    if (row.command && !commands.insert(row.command).second) problems.push_back(name + "command used twice");
    if (row.item && !items.insert(row.item).second) problems.push_back(name + "navigator item used twice");
    if (row.image >= 0 && !images.insert(static_cast<UINT>(row.image)).second) {
      problems.push_back(name + "navigator image used twice");
    }
    if ((row.createView != nullptr) == (row.createTool != nullptr)) problems.push_back(name + "needs one factory");

    // Strings: a view's is "tool tip\ntab title", a tool's its title.
    const QString text = toolkit::LoadString(static_cast<UINT>(row.id));
    if (text.isEmpty()) problems.push_back(name + "no string");
    if (row.IsView() && text.section('\n', 1).isEmpty()) problems.push_back(name + "string has no tab title");

    // The template loads and has the controls the class reaches.
    if (!LoadDialogTemplate(row.templateId)) problems.push_back(name + "template does not load");
    std::vector<UINT> controls = row.controls;
    // A tool closes from its Close button, from an Exit button that asks first (the RINEX
    // converter's, 2034, which confirms a running conversion), or, with neither, from its Cancel
    // button (the almanac dialog's).
    constexpr UINT kExitButton = 2034;
    if (!row.IsView()) {
      UINT closer = IDC_BTN_CLOSE;
      if (TemplateHasControl(row.templateId, kExitButton)) closer = kExitButton;
      else if (!TemplateHasControl(row.templateId, IDC_BTN_CLOSE) && TemplateHasControl(row.templateId, IDCANCEL))
        closer = IDCANCEL;
      controls.push_back(closer);
    }
    const CDialog* window = row.IsView() ? static_cast<const CDialog*>(frame.FindView(row.id))
                                         : frame.FindToolDialog(row.id);
    if (!window || !window->IsWindow()) {
      problems.push_back(name + "the frame did not create it");
      continue;
    }
    if (window->GetTemplateId() != row.templateId) problems.push_back(name + "class uses another template");
    for (UINT control : controls) {
      if (!TemplateHasControl(row.templateId, control) || !window->GetDlgItem(control)) {
        problems.push_back(name + "template lacks control " + std::to_string(control));
      }
    }

    // Menu and navigator: both list it under its group, with the item's caption.
    if (row.command || row.item) {
      if (!groups.count(row.group)) problems.push_back(name + "group is not a navigator group");
      if (!toolkit::HasString(row.item)) problems.push_back(name + "navigator item has no string");
    }
    if (row.command) {
      QAction* action = frame.FindMenuItem(row.command);
      if (!action) {
        problems.push_back(name + "not in the menu");
      } else if (action->text() != toolkit::LoadString(row.item)) {
        problems.push_back(name + "menu text differs from the navigator's");
      }
    }
    if (row.item) {
      const CTaskPanelItem* item = frame.GetTaskPanel().FindItem(row.item);
      if (!item || item->IsGroup()) {
        problems.push_back(name + "not in the navigator");
      } else if (row.image >= 0 && item->Button()->icon().isNull()) {
        problems.push_back(name + "navigator item has no image");
      }
    }

    // The menu command and the navigator item reach the frame's handler: the view becomes the
    // active tab, the tool dialog shows.
    const auto shown = [&] {
      if (!row.IsView()) return window->IsWindowVisible() != FALSE;
      const CMessageViewBase* view = frame.FindView(row.id);
      return view->IsActive() && frame.GetMainView().GetMessageTab().GetSelectedView() == view;
    };
    if (row.command) {
      frame.CloseAllViews();
      frame.SendMessage(WM_COMMAND, row.command, 0);
      if (!shown()) problems.push_back(name + "menu command does not show it");
    }
    if (row.item) {
      frame.CloseAllViews();
      frame.GetTaskPanel().ClickItem(row.item);
      if (!shown()) problems.push_back(name + "navigator item does not show it");
    }
    // Shown through its navigator row (or as the frame shows a view that has none, by activating
    // it), the view fills its page of the main window.
    if (row.IsView()) {
      CMessageViewBase* view = frame.FindView(row.id);
      if (!row.item) view->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);
      for (const std::string& problem : PageProblems(frame, *view)) problems.push_back(name + problem);
    }
    frame.CloseAllViews();
  }
  return problems;
}

class CatalogueTest : public MainFrameFixture {
 protected:
  void Build(std::vector<CatalogueRow> rows, int mode = FRAME_MODE_ADVANCED) {
    BuildFrame(std::move(rows), mode);
    frame->ShowWindow(SW_SHOW);
  }
};

}  // namespace

TEST_F(CatalogueTest, TheProgramsRowsAgreeWithResourcesMenusNavigatorAndHandlers) {
  Build(Catalogue());
  EXPECT_EQ(CatalogueProblems(*frame), std::vector<std::string>{});
  EXPECT_EQ(GetMainFrameServices(), frame.get());
}

TEST_F(CatalogueTest, TheWizardModesRowsAgreeToo) {
  Build(Catalogue(), FRAME_MODE_RTK_WIZARD);
  EXPECT_EQ(CatalogueProblems(*frame), std::vector<std::string>{});
}

TEST_F(CatalogueTest, AStandInViewNeedsOnlyItsRowAndItsOwnFiles) {
  Build(CatalogueWithStandIn());
  EXPECT_EQ(CatalogueProblems(*frame), std::vector<std::string>{});

  // It is made, registered and listed like every other view, after the program's own.
  ASSERT_NE(dynamic_cast<CStandInView*>(frame->FindView(IDS_VIEW_STANDIN)), nullptr);
  EXPECT_EQ(frame->GetViews().back()->GetTitle(), "Stand-in");
  EXPECT_EQ(frame->GetViewItems().back().id, IDS_VIEW_STANDIN);
  frame->GetTaskPanel().ClickItem(ID_TASKITEM_STANDIN);
  const CMessageTab& tab = frame->GetMainView().GetMessageTab();
  EXPECT_EQ(tab.GetItemText(tab.GetCurSel()), "Stand-in");
}

// The drift check itself catches a row that disagrees with the resources.
TEST_F(CatalogueTest, ARowThatDisagreesIsReported) {
  std::vector<CatalogueRow> rows = CatalogueWithStandIn();
  CatalogueRow& standIn = rows.back();
  standIn.id = IDS_VIEW_PVT;         // the PVT view's id
  standIn.image = 5;                 // the sky plot's navigator image
  standIn.controls.push_back(4242);  // a control its template does not have
  Build(std::move(rows));
  const std::vector<std::string> problems = CatalogueProblems(*frame);
  const auto has = [&](const std::string& text) {
    return std::find(problems.begin(), problems.end(), text) != problems.end();
  };
  EXPECT_TRUE(has("row 50112: id used twice"));
  EXPECT_TRUE(has("row 50112: navigator image used twice"));
  EXPECT_TRUE(has("row 50112: template lacks control 4242"));
}
