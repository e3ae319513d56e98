/*
 * Passes satellite messages to a plot pane and lets a list of check boxes decide which satellite
 * groups it draws. ProcRxMessage first updates the satellite data through BuildSkyPlot, then uses
 * the counts in the shared table to decide whether a redraw is due, and reads the check boxes just
 * before rebuilding the scene. The list and the plot are created in OnInitDialog and attached to
 * their dock panes by the first show notice. Lost data takes a separate path that clears
 * satellites directly in the plot pane.
 */
#include "views/NewMessageViewSkyPlot.h"

#include "controls/ReportTheme.h"
#include "io/TVXVeviROPacket.h"
#include "views/base/ViewGuard.h"

namespace {

// One row of the constellation list. The rows of kRows must stay in the order of ConstellationRow,
// because ReadDisplayChecks finds them by index. The active member sets both whether the box
// starts ticked and whether the user can change it.
struct ConstellationRowText {
  const char* text;
  int icon;
  bool active;
};
// Icons of the status strip: 0 grey, 1 green, 2 orange, 3 teal, 4 blue, 5 red.
constexpr ConstellationRowText kRows[] = {{" GPS", 1, true},      {" GLONASS", 3, true}, {" SBAS", 2, true},
                                          {" CORVANTA", 4, true}, {" Galileo", 0, false}, {" QZSS", 0, false}};

// Used for both the list's minimum width and its pane's initial width, so the two agree.
constexpr int kConstellationWidth = 170;

}  // namespace

CNewMessageViewSkyPlot::CNewMessageViewSkyPlot(CWnd* parent) : CMessageViewBase(IDD, parent) {
  OnMessage(WM_DOCKPANE_NOTIFY, [this](WPARAM w, LPARAM l) { return OnDockingPaneNotify(w, l); });
  CreateView(VIEW_WINDOW_STYLE, QRect(0, 0, 100, 100), parent);
  // The same three messages are named in ProcRxMessage and in REFRESH_REQUESTS; a further one has
  // to be added in all three places.
  for (const char* keyword : {"[CHNLSTATUS1B]", "[CVSATLIST1B]", "[PVT1B]"}) AddMessage(keyword);
  CreatePanes();
}

// The pane windows die before the manager that shows them, and both before the view's window.
CNewMessageViewSkyPlot::~CNewMessageViewSkyPlot() { DestroyWindow(); }

BOOL CNewMessageViewSkyPlot::OnInitDialog() {
  CMessageViewBase::OnInitDialog();
  m_paneSkyPlot.CreatePane(this);
  m_wndConstellation.Create(this, IDC_CONSTELLATION, QRect());
  m_wndConstellation.GetWidget()->setMinimumWidth(kConstellationWidth);
  FillConstellation();
  // Matches the ticks FillConstellation has just set in the first four rows. From the first
  // rebuild on, ReadDisplayChecks replaces these values.
  m_bShowGps = m_bShowGlonass = m_bShowSbas = m_bShowCorvanta = true;
  m_paneSkyPlot.BuildScene();
  return TRUE;
}

void CNewMessageViewSkyPlot::FillConstellation() {
  m_wndConstellation.SetPaintManager(new CReportThemePaintManager(TRUE));
  m_statusIcons = CImageList(QStringLiteral("IDB_REPORTSTATUS_ICONS"), 13, 13, RGB(255, 0, 255));
  m_wndConstellation.SetImageList(&m_statusIcons);
  m_wndConstellation.AddColumn(new CXTPReportColumn(0, "Visible", 60));
  m_wndConstellation.AddColumn(new CXTPReportColumn(1, "Display", 30));
  // Column 0 holds the name and icon, column 1 the check box; ReadDisplayChecks relies on this
  // order.
  for (const ConstellationRowText& row : kRows) {
    auto* record = m_wndConstellation.AddRecord(new CXTPReportRecord);
    CXTPReportRecordItem* name = record->AddItem(new CXTPReportRecordItemText(row.text));
    name->SetIconIndex(row.icon);
    name->SetEditable(FALSE);
    CXTPReportRecordItem* display = record->AddItem(new CXTPReportRecordItemText(" "));
    display->HasCheckbox(TRUE);
    display->SetChecked(row.active);
    // An inactive system, such as Galileo, keeps an unticked box that the user cannot edit.
    display->SetEditable(row.active);
  }
  // The records added above become visible rows of the report only when it is populated.
  m_wndConstellation.Populate();
}

void CNewMessageViewSkyPlot::CreatePanes() {
  m_paneManager.InstallDockingPanes(this);
  auto* leftOver = new QWidget;
  leftOver->setMaximumSize(0, 0);
  m_paneManager.Host()->setCentralWidget(leftOver);
  // Created before the list pane, which is docked to the right of this one and needs its pointer.
  CDockingPane* plot = m_paneManager.CreatePane(IDP_SATELLITE_LOCATIONS, QRect(0, 0, 300, 600), DOCK_TOP);
  plot->SetOptions(PANE_OPTION_REFRESH_BUTTON);
  // Wide enough for the longest system name and the "Display" title in the program's font.
  CDockingPane* list = m_paneManager.CreatePane(IDP_CONSTELLATION, QRect(0, 0, kConstellationWidth, 800), DOCK_RIGHT, plot);
  list->SetOptions(PANE_OPTION_REFRESH_BUTTON);
  m_paneManager.AllowDragTabbing(false);
  m_paneManager.SetCustomTheme(new CDockingPaneWndTheme(TRUE));
  m_paneManager.SetDefaultPaneOptions(PANE_OPTION_NO_CLOSE | PANE_OPTION_NO_AUTOHIDE | PANE_OPTION_NO_FLOAT);
}

LRESULT CNewMessageViewSkyPlot::OnDockingPaneNotify(WPARAM code, LPARAM record) {
  switch (code) {
    case DOCKPANE_NOTIFY_SHOWWINDOW: {
      auto* pane = reinterpret_cast<CDockingPane*>(record);
      if (pane->GetChild()) return TRUE;
      if (pane->GetID() == IDP_CONSTELLATION) pane->Attach(&m_wndConstellation);
      else if (pane->GetID() == IDP_SATELLITE_LOCATIONS) pane->Attach(&m_paneSkyPlot);
      return TRUE;
    }
    case DOCKPANE_NOTIFY_REFRESH: {
      const auto* notify = reinterpret_cast<const DOCKPANE_NOTIFY_RECORD*>(record);
      // Either pane's button sends the same text, so one click renews all three messages, provided
      // the pane has its child attached.
      if (notify && notify->pPane && notify->pPane->GetChild()) AskReceiver(REFRESH_REQUESTS);
      return FALSE;
    }
    case DOCKPANE_NOTIFY_ACTION: return TRUE;
    default: return FALSE;
  }
}

void CNewMessageViewSkyPlot::ReadDisplayChecks() {
  // The loop covers rows 0 to 3. Galileo and QZSS have no flag to set and are left out.
  for (int row = ROW_GPS; row <= ROW_CORVANTA; ++row) {
    CXTPReportRecordItem* name = m_wndConstellation.GetItem(row, 0);
    CXTPReportRecordItem* display = m_wndConstellation.GetItem(row, 1);
    // A missing cell leaves that group's flag as it was.
    if (!name || !display) continue;
    // The captions start with a blank, so " GLONASS" has to be trimmed before it can match. The
    // names compared below must therefore be in capitals and without blanks.
    const QString system = name->GetCaption(nullptr).trimmed().toUpper();
    const bool checked = display->IsChecked();
    if (system == "GPS") m_bShowGps = checked;
    else if (system == "GLONASS") m_bShowGlonass = checked;
    else if (system == "SBAS") m_bShowSbas = checked;
    else if (system == "CORVANTA") m_bShowCorvanta = checked;
  }
}

void CNewMessageViewSkyPlot::ProcRxMessage(CTVXVeviROPacket* packet) {
  const std::string name = packet->GetMessageName();
  const bool built = RunGuarded(
      this, "CNewMessageViewSkyPlot::ProcRxMessage",
      [&] {
        if (name == "[CHNLSTATUS1B]" || name == "[CVSATLIST1B]" || name == "[PVT1B]") m_paneSkyPlot.BuildSkyPlot(*packet);
      },
      " Internal Error; please capture this message and send it to Talvex Technical Support for analysis.\n");
  // After a failed update the scene, the flags and the remembered count all stay as they were.
  if (!built) return;
  // Nothing to draw and nothing drawn: the scene stays. Once the satellites are gone the scene is
  // rebuilt without them.
  const SkyPlotSatellites& table = GetSkyPlotSatellites();
  // If 9 satellites were shown and the table now holds 0, this message still rebuilds the scene
  // and stores 0. The next message with an empty table then returns early.
  const int satellites = table.nTracked + table.nCorvanta;
  if (satellites == 0 && m_nSatellitesShown == 0) return;
  m_nSatellitesShown = satellites;
  // The order matters: the boxes are read into the flags, the flags are handed to the pane, and
  // only then is the scene built from them.
  ReadDisplayChecks();
  m_paneSkyPlot.SetShowGps(m_bShowGps);
  m_paneSkyPlot.SetShowGlonass(m_bShowGlonass);
  m_paneSkyPlot.SetShowSbas(m_bShowSbas);
  m_paneSkyPlot.SetShowCorvanta(m_bShowCorvanta);
  m_paneSkyPlot.BuildScene();
}

// The satellites of a receiver no longer heard are not where they were shown.
void CNewMessageViewSkyPlot::OnNoLiveData(const QString&) { m_paneSkyPlot.ClearSatellites(); }

// The channels' status stopped: no satellite is where it was; the correction satellites' list
// stopped: they go. The solution only places the correction satellites, which stay.
void CNewMessageViewSkyPlot::OnStreamStale(const std::string& keyword, const QString&) {
  // This path leaves m_nSatellitesShown alone, so after a non-zero count the next message rebuilds
  // the scene even if the table is empty.
  if (keyword == "[CHNLSTATUS1B]") m_paneSkyPlot.ClearSatellites();
  else if (keyword == "[CVSATLIST1B]") m_paneSkyPlot.ClearCorrectionSatellites();
}
