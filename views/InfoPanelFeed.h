#pragma once
// The information panel's facts, from the frame's own hearing of the receiver, whatever views are
// open: the navigation summary of "[PVT1B]", the kind of corrections of "[PVT1B]" and "[PVT2B]"
// with the age limit the time-out replies give for it, the RTK role of "[RTKMODE]", the RTK radio
// of "[RTKRADIOSTATUS1B]" and the correction format of "[ECHODGPSB]". It decodes them and hands
// the texts to the frame's information-panel services, and asks for the RTK mode and the time-outs
// again when the receiver acknowledges a change of them or of its profile ("[OK]"). Its hidden
// window subscribes those names on the receiver port, the playback file and the Ethernet link,
// following them as they open.
//
// "[PVT1B]" and "[PVT2B]" are one stream of solutions, save that a full-layout solution right
// after a compact one is passed over: the compact one tells more (the summary status, the kind of
// corrections). The summary follows one solution a second of receiver time at most, so a fast
// receiver or a fast playback costs the panel nothing more: a newer solution within the second is
// held and shown at the frame's next tick, unless one that passes comes first. It is the views'
// throttle (JudgeThrottleTime) on one stream, save that a fresh start shows at once. A solution without
// corrections, or without a fix, has no correction age. When the solution stops coming (the link
// watch judges), or the receiver is no longer heard, the panel shows no fix and says why.

#include <QString>

#include <optional>
#include <string>

#include "messages/CorrectionAgeLimits.h"
#include "messages/KivoPVT1B.h"
#include "shell/MainFrameServices.h"
#include "toolkit/Wnd.h"
#include "views/CompactSolutionTime.h"
#include "views/base/MessageViewBase.h"

class CLinkWatch;
class CTVXVeviROPacket;

// The summary texts of a decoded solution (a solution that is not valid gives zeros, "Nav Not
// Valid", "No Status Available" and no correction age).
SInfoNavSummary NavSummaryOf(const CKivoPVT1B& pvt);

class CInfoPanelFeed : public CWnd {
 public:
  CInfoPanelFeed();
  ~CInfoPanelFeed() override;

  // Makes the hidden window under the frame, listens to the connection manager and subscribes on
  // the links open now.
  BOOL Create(CWnd* frame);
  // One packet of the receiver; the window's deliveries come here (a test may call it too).
  void ProcRxMessage(const CTVXVeviROPacket& packet);
  // The frame's tick: a summary held back is shown now.
  void ShowHeldSummary();
  // The frame's tick while a live link is watched: a solution that stopped coming goes stale.
  void CheckStreams(const CLinkWatch& watch);
  // The receiver is no longer heard: no fix, no corrections, no radio; the reason as the status.
  void ShowNoLiveData(const QString& reason);
  bool IsRoleSeen() const { return m_bRoleSeen; }

 private:
  void OnSolution(const CTVXVeviROPacket& packet);
  void ShowSummary(const CKivoPVT1B& pvt);
  void OnRtkMode(const std::string& text);
  void OnRadioStatus(const CTVXVeviROPacket& packet);
  void OnCorrectionEcho(const CTVXVeviROPacket& packet);
  void OnAgeLimit(const std::string& name, const std::string& text);
  // An "[OK]" of the receiver: a setting the panel shows may have changed.
  void OnAcknowledged(const CTVXVeviROPacket& packet);
  // The panel without a fix: every summary text empty but the status, which names the reason.
  void ShowNoSummary(const QString& reason);

  // The panel's limit of the corrections' age: the one of the kind in use, given to the panel when
  // it changes, or again (none: the panel's own).
  void ShowAgeLimit(bool again = false);

  CClosedLinks m_closedLinks;
  int m_nCorrectionKind = 0;
  CCorrectionAgeLimits m_ageLimits;
  std::string m_strShownLimit;
  bool m_bRoleSeen = false;
  // The name of the last solution shown ("[PVT1B]"), empty while the panel shows none.
  std::string m_strShownSolution;
  // The throttle's stamp of the solution stream (the last solution shown), the receiver time of
  // the last compact one, and the newest solution held back, decoded.
  struct SHeldSolution {
    CKivoPVT1B pvt;
    std::string strName;
  };
  ThrottleStamp m_stamp;
  SCompactSolutionTime m_compact;
  std::optional<SHeldSolution> m_held;
};
