#pragma once
// The "System Dashboard": the receiver at a glance. The receiver's alerts, newest first; speed and
// heading gauges; position with datum and geoid; the coverage map of the correction satellite in
// use; a sky plot of the tracked satellites. It stays subscribed for the whole run, whichever view
// is in front, and keeps the status bar's battery panes ("[BATSTAT]") current. (The information
// panel is the frame's own: CInfoPanelFeed.)
//
// A pane's Refresh button asks the receiver for all of it at once; a right click on a pane offers
// the view that shows its data in full, and one on the alert list offers to clear it.

#include <QString>

#include <array>
#include <string>

#include "controls/DockingPaneWnd.h"
#include "views/DashBoardPanes.h"
#include "views/base/MessageViewBase.h"
#include "views/PVTPaneCorvantaImage.h"
#include "views/SkyPlotPaneSatelliteLocations.h"

class CListCtrl;
class CKivoPVT1B;

// Pop-up menus of the dashboard and their commands.
inline constexpr UINT IDR_DASHBOARD_ALERT_MENU = 161;
inline constexpr UINT IDR_DASHBOARD_PVT_MENU = 219;
inline constexpr UINT IDR_DASHBOARD_CORVANTA_MENU = 222;
inline constexpr UINT IDR_DASHBOARD_SKYPLOT_MENU = 224;
inline constexpr UINT ID_DASHBOARD_CLEAR_ALERTS = 32810;
inline constexpr UINT ID_DASHBOARD_TO_PVT = 32857;
inline constexpr UINT ID_DASHBOARD_TO_CORVANTA = 32862;
inline constexpr UINT ID_DASHBOARD_TO_CHANNEL_STATUS = 32885;

class CMessageViewDashBoard : public CMessageViewBase {
 public:
  static constexpr UINT IDD = 190;
  static constexpr UINT IDC_ALERT_LIST = 1015;
  // Pane ids; each but the PVT pane's is also the string of its caption.
  static constexpr UINT IDP_PVT = 7630;
  static constexpr UINT IDP_ALERTS = 7732;
  static constexpr UINT IDP_VELOCITY = 7733;
  static constexpr UINT IDP_CORVANTA = 7735;
  static constexpr UINT IDP_SKYPLOT = 7736;
  // The alert list keeps the newest alert on top and at most this many rows.
  static constexpr int MAX_ALERTS = 101;
  // What a Refresh button asks for, as one text.
  static constexpr const char* REFRESH_REQUESTS =
      "[OUTPUT]PVT1B,ONCE\r\n[RTKMODE]\r\n[OUTPUT]ECHODGPSB,ONCE\r\n[OUTPUT]CHNLSTATUS1B,ONCE\r\n"
      "[OUTPUT]CVSTATUS1B,ONCE\r\n[OUTPUT]CVSATLIST1B,ONCE\r\n[BATSTAT]\r\n";

  // Creates the view's page inside the parent (the message tab), not visible.
  explicit CMessageViewDashBoard(CWnd* parent);
  ~CMessageViewDashBoard() override;

  BOOL OnInitDialog() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;

  // The menu commands.
  void OnClearAlerts();
  void OnToPvt();
  void OnToCorvanta();
  void OnToChannelStatus();

  // The battery state a "[BATSTAT]" field names: 2 running down ("LOW"), -1 time to replace
  // ("SWITCHED"), 0 good ("GOOD"), 1 not installed (anything else).
  static int BatteryState(const std::string& field);

  // The panes, for the frame's tests and screenshots.
  CDockingPaneWnd& GetPaneManager() { return m_paneManager; }
  CListCtrl* GetAlertList() const;
  CPaneVelocity& GetPaneVelocity() { return m_paneVelocity; }
  CPanePVT1B& GetPanePvt() { return m_panePvt; }
  CPVTPaneCorvantaImage& GetPaneCorvanta() { return m_paneCorvanta; }
  CSkyPlotPaneSatelliteLocations& GetSkyPlot() { return m_paneSkyPlot; }

 private:
  void OnNoLiveData(const QString& reason) override;
  void OnStreamStale(const std::string& keyword, const QString& reason) override;
  // The position and the gauges show no solution; datum and geoid say why.
  void ShowNoSolution(const QString& reason);
  void CreatePanes();
  LRESULT OnDockingPaneNotify(WPARAM code, LPARAM record);
  void OnBatteryStatus(const std::string& text);
  void OnAlert(const std::string& text);
  void OnSolution(const CTVXVeviROPacket& packet);
  void ShowGauges(const CKivoPVT1B& pvt);
  // The value (no number: none) and its text on a gauge.
  static void ShowGauge(CDashBoardGaugeWnd& gauge, double value, const QString& text);
  void RestGauges();
  void OnCorvantaStatus(const CTVXVeviROPacket& packet);

  CDockingPaneWnd m_paneManager;
  CPaneVelocity m_paneVelocity;
  CPanePVT1B m_panePvt;
  CPVTPaneCorvantaImage m_paneCorvanta;
  CSkyPlotPaneSatelliteLocations m_paneSkyPlot;
};
