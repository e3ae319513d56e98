#pragma once
// The position, velocity and time view: each passed "[PVT1B]" or "[PVT2B]" solution in six markup
// panes and the solution plot; on a pane's Refresh button it asks the receiver for its rates,
// correction time-outs, antenna height and Corvanta engine mode, whose replies it shows too. A
// solution without corrections shows no correction age.

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "controls/DockingPaneWnd.h"
#include "views/base/MessageViewBase.h"
#include "views/PVTPanes.h"
#include "views/SolutionPlotPaneSatelliteLocations.h"

// Kinds of differential corrections of the last valid solution.
inline constexpr int CORRECTION_KIND_NONE = 0;
inline constexpr int CORRECTION_KIND_RTCM = 1;
inline constexpr int CORRECTION_KIND_RTK = 2;
inline constexpr int CORRECTION_KIND_QRX = 3;
inline constexpr int CORRECTION_KIND_SBAS = 4;

// The kind of corrections a compact solution's mode byte names (navigation mode in the high
// nibble, correction source in the low one), and its text ("QRX ", "n/a " for none).
int CorrectionKindOf(std::uint8_t modeByte);
const char* CorrectionKindText(int kind);

// The receiver's age limits of corrections, by kind, as its time-out replies give them: field 0 of
// "[RTKTIMEOUT]" for RTK, field 1 of the "[PRDGPSTIMEOUT]" line of each other kind's type. The
// limit shown is the one of the corrections in use, whichever kind the receiver answered for first.
class CCorrectionAgeLimits {
 public:
  // The kind a reply gives a limit for (CORRECTION_KIND_NONE for none), the limit noted.
  int Note(const std::string& name, const std::string& text);
  // The limit of that kind; empty while the receiver gave none.
  std::string Of(int kind) const;
  void Clear() { m_limits.clear(); }

 private:
  std::map<int, std::string> m_limits;
};

// The receiver time of the last compact solution (week -1: none yet). A receiver may send both
// layouts together (PVT1B compact, PVT2B full): a full-layout solution within two throttle
// intervals after the compact one, and not before it, follows it and tells less than it did.
struct SCompactSolutionTime {
  std::int32_t nWeek = -1;
  std::int64_t nTowMs = 0;

  void Note(const class CKivoPVT1B& compact);
  bool FollowedBy(const class CKivoPVT1B& full) const;
};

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
