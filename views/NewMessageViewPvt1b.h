#pragma once
// The position, velocity and time view: each passed "[PVT1B]" or "[PVT2B]" solution in six markup
// panes and the solution plot; on a pane's Refresh button it asks the receiver for its rates,
// correction time-outs, antenna height and Corvanta engine mode, whose replies it shows too
// (whoever asked), and asks for its rates, antenna height and engine mode again once the receiver
// acknowledges a change of them or of its profile. A solution without corrections shows no
// correction age.

#include <array>
#include <string>

#include "controls/DockingPaneWnd.h"
#include "messages/CorrectionAgeLimits.h"
#include "views/CompactSolutionTime.h"
#include "views/base/MessageViewBase.h"
#include "views/PVTPanes.h"
#include "views/SolutionPlotPaneSatelliteLocations.h"

class CNewMessageViewPvt1b : public CMessageViewBase {
 public:
  static constexpr UINT IDD = 102;
  // Pane ids; each is also the string of the pane's caption.
  static constexpr UINT IDP_PVT = 7740;
  static constexpr UINT IDP_VELOCITY = 7741;
  static constexpr UINT IDP_ERROR_ESTIMATE = 7742;
  static constexpr UINT IDP_SOLUTION_PLOT = 7743;
  static constexpr UINT IDP_NAVIGATION_STATUS = 7744;
  static constexpr UINT IDP_ANTENNA = 7745;
  static constexpr UINT IDP_SOLID_EARTH = 7746;
  // The requests a Refresh button sends, as one text.
  static constexpr const char* REFRESH_REQUESTS =
      "[OUTPUT]PVT1B,ONCE\r\n[PROCESSRATE]\r\n[RTKTIMEOUT]\r\n[PRDGPSTIMEOUT]\r\n[ANTENNAHEIGHT]\r\n[CORVANTAMODE]\r\n";
  // The settings of the panes' own, asked for again once a profile changed them all.
  static constexpr const char* SETTING_REQUESTS = "[PROCESSRATE]\r\n[ANTENNAHEIGHT]\r\n[CORVANTAMODE]\r\n";

  explicit CNewMessageViewPvt1b(CWnd* parent);
  ~CNewMessageViewPvt1b() override;

  // Stores status text number index (0 to 3); 3 also repaints. Other indexes change nothing.
  void SetStatusText(int index, const QString& text);
  QString GetStatusText(int index) const;

  void ProcRxMessage(CTVXVeviROPacket* packet) override;
  BOOL OnInitDialog() override;

  // The panes and the plot, for the frame's tests and the screenshot.
  CDockingPaneWnd& GetPaneManager() { return m_paneManager; }
  CPVTPanePVT& GetPanePvt() { return m_panePvt; }
  CPVTPaneVelocity& GetPaneVelocity() { return m_paneVelocity; }
  CPVTPaneErrorEstimate& GetPaneErrorEstimate() { return m_paneErrorEstimate; }
  CPVTPaneAntenna& GetPaneAntenna() { return m_paneAntenna; }
  CPVTPaneNavigationStatus& GetPaneNavigationStatus() { return m_paneNavigationStatus; }
  CPVTPaneSolidEarth& GetPaneSolidEarth() { return m_paneSolidEarth; }
  CSolutionPlotPaneSatelliteLocations& GetSolutionPlot() { return m_paneSolutionPlot; }
  int GetCorrectionKind() const { return m_nCorrectionKind; }

 private:
  void OnNoLiveData(const QString& reason) override;
  void OnStreamStale(const std::string& keyword, const QString& reason) override;
  void CreatePanes();
  LRESULT OnDockingPaneNotify(WPARAM code, LPARAM record);
  void OnProcessRate(const std::string& text);
  // An "[OK]" the receiver sent, by the keyword it names.
  void OnAcknowledged(const std::string& keyword);
  void OnSolution(const CTVXVeviROPacket& packet);
  void ShowValidSolution(const class CKivoPVT1B& pvt);
  // Whether a compact solution was shown within two throttle intervals before this one.
  void ShowLayoutFields(const class CKivoPVT1B& pvt);
  void ShowInvalidSolution();
  // The texts a solution gave go, and the summary says why.
  void ShowNoSolution(const QString& reason);
  void OnAntennaHeight(const CTVXVeviROPacket& packet);
  void OnCorvantaMode(const std::string& text);
  void OnAgeLimit(const std::string& name, const std::string& text);
  // The age limit of the corrections in use, "n/a" while the receiver gave none.
  void ShowAgeLimit();
  void RepaintPanes();

  QString m_strNavSummary;
  QString m_strNavMode;
  CDockingPaneWnd m_paneManager;
  CPVTPanePVT m_panePvt;
  CPVTPaneVelocity m_paneVelocity;
  CPVTPaneErrorEstimate m_paneErrorEstimate;
  CPVTPaneAntenna m_paneAntenna;
  CPVTPaneNavigationStatus m_paneNavigationStatus;
  CPVTPaneSolidEarth m_paneSolidEarth;
  CSolutionPlotPaneSatelliteLocations m_paneSolutionPlot;
  int m_nCorrectionKind = CORRECTION_KIND_NONE;
  CCorrectionAgeLimits m_ageLimits;
  std::array<QString, 4> m_strStatus;
  // The last compact solution shown.
  SCompactSolutionTime m_compact;
};
