/*
 * Turns receiver packets into the texts of the frame's information panel. The packet handler
 * passes each packet to ProcRxMessage, which picks a method by message name; that method decodes
 * the packet and hands texts to GetMainFrameServices, skipping the hand-over when it gives null.
 * Solutions pass a throttle, so m_stamp, m_held and m_strShownSolution must stay in step between
 * OnSolution, the frame's ticks and ShowNoLiveData. The last valid solution's correction kind also
 * selects which age limit is shown.
 */
#include "views/InfoPanelFeed.h"

#include <memory>
#include <vector>

#include "io/LinkWatch.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"
#include "messages/ByteCodec.h"
#include "messages/KivoECHODGPSB.h"
#include "messages/KivoPVT1B.h"
#include "messages/KivoRTKRADIOSTATUS1B.h"
#include "shell/MainFrameServices.h"
#include "views/base/ViewText.h"

namespace {

// Subscribing, following a link and unsubscribing share this list, so they stay matched. A name
// added here also needs a branch in ProcRxMessage, which ignores names it does not know.
const std::vector<std::string>& FeedKeywords() {
  static const std::vector<std::string> keywords = {"[PVT1B]",      "[PVT2B]",          "[RTKMODE]",          "[ECHODGPSB]",
                                                    "[RTKTIMEOUT]", "[PRDGPSTIMEOUT]", "[RTKRADIOSTATUS1B]", "[OK]"};
  return keywords;
}

const char* CorrectionFormatText(int type) {
  switch (type) {
    case 16: return "TVX5B";
    case 64: return "RTCM";
    case 80: return "TVX5E";
    case 96: return "CMR";
    case 112: return "RTCM3.0";
    case 144: return "TVX5C";
    case 176: return "TVX5D";
    default: return " ";
  }
}

const char* RadioModeText(int mode) {
  switch (mode) {
    case 1: case 2: return "Linear/Corner";
    case 3: return "Repeater";
    case 4: case 5: return "GPS Reference";
    default: return "Unknown";
  }
}

}  // namespace

SInfoNavSummary NavSummaryOf(const CKivoPVT1B& pvt) {
  const bool valid = pvt.IsNavValid();
  // The getters are read for a valid solution only; otherwise the zeros stand, and the altitude
  // below is 0 - 0.
  double latitude = 0, longitude = 0, height = 0, separation = 0;
  if (valid) {
    latitude = pvt.GetLatitude();
    longitude = pvt.GetLongitude();
    height = pvt.GetHeight();
    separation = pvt.GetGeoidSeparation();
  }
  // These texts also stand for a valid compact solution whose status bit 0x01 is clear.
  QString navText = "Nav Not Valid", statusText = "No Status Available";
  if (valid && pvt.IsCompact()) {
    const std::uint8_t sts = pvt.GetNavSts();
    if (sts & 0x01) {
      navText = ViewText(FormatNavSolutionText(pvt.GetNavModeByte()));
      // Status 0x0D has bits 0x01, 0x04 and 0x08 set and gives "Nav valid: 3D: Dual freq"; 0x01
      // alone gives "Nav valid: 2D: Single freq".
      statusText = QString("Nav valid") + ((sts & 0x04) ? ": 3D" : ": 2D") + ((sts & 0x08) ? ": Dual freq" : ": Single freq");
    }
  } else if (valid) {
    navText = ViewText(FormatDgpsModeText(pvt.GetNavMode(), pvt.GetDgpsCorrSource()));
    statusText = "No Advanced Summary Status Available (refer to the ICD)";
  }
  unsigned usedPos = 0, tracked = 0, usedVel = 0;
  double pdop = 0, hdop = 0, vdop = 0, age = 0;
  if (valid) {
    usedPos = pvt.GetGpsNumUsedPos();
    usedVel = pvt.GetGpsNumUsedVel();
    // A compact solution's counts are summed: 8, 5 and 1 show as "14", where a full layout would
    // show its 8 alone.
    if (pvt.IsCompact()) {
      usedPos += pvt.GetGlnNumUsedPos() + pvt.GetWasNumUsedPos();
      usedVel += pvt.GetGlnNumUsedVel() + pvt.GetWasNumUsedVel();
    }
    tracked = pvt.GetNumSatsTracked();
    pdop = pvt.GetPdop();
    hdop = pvt.GetHdop();
    vdop = pvt.GetVdop();
    age = pvt.GetCorrAge();
  }
  SInfoNavSummary summary;
  summary.strHeight = NumberText("%.4f", height);
  summary.strLatitude = AngleText(latitude, 'N', 'S');
  summary.strLongitude = AngleText(longitude, 'E', 'W');
  // A negative separation raises the altitude: height 100 with separation -30 gives 130.
  summary.strAltitude = NumberText("%.4f", height - separation);
  summary.strSatsPosition = QString::number(usedPos);
  summary.strSatsTracked = QString::number(tracked);
  summary.strSatsVelocity = QString::number(usedVel);
  summary.strPdop = NumberText("%.1f", pdop);
  summary.strHdop = NumberText("%.1f", hdop);
  summary.strVdop = NumberText("%.1f", vdop);
  summary.strNavText = navText;
  summary.strStatus = statusText;
  // An age only of corrections a fix used: none without a fix (its "0.0" read as fresh corrections).
  summary.strCorrectionsAge = valid && pvt.IsDifferential() ? NumberText("%.1f", age) : QString();
  // Time and week are filled in even without a fix, unlike the numbers above.
  summary.strGpsTime = QString::number(pvt.GetTimeOfWeekMs() / 1000);
  summary.strGpsWeek = QString::number(pvt.GetWeek());
  return summary;
}

CInfoPanelFeed::CInfoPanelFeed() {
  OnMessage(WM_TVX_RX_PACKET, [this](WPARAM, LPARAM l) {
    // The message carries ownership of the packet, so it is freed here even when its link has
    // closed and it is not processed.
    const std::unique_ptr<CTVXVeviROPacket> packet(reinterpret_cast<CTVXVeviROPacket*>(l));
    if (packet && !m_closedLinks.IsClosed(packet->GetSourceHandle())) ProcRxMessage(*packet);
    return 1;
  });
  OnMessage(WM_TVX_CONNECTION_CHANGED, [this](WPARAM w, LPARAM l) {
    m_closedLinks.Note(w, l);
    FollowConnectionChange(FeedKeywords(), GetSafeHwnd(), w, l);
    return 0;
  });
  OnMessage(WM_DESTROY, [this](WPARAM, LPARAM) {
    // Undoes both registrations of Create, so that a destroyed window is no longer a target of
    // packets or notices.
    SubscribeOnOpenLinks(FeedKeywords(), GetSafeHwnd(), false);
    CTVXVeviROConfigurator::GetInstance()->RemoveListener(GetSafeHwnd());
    return 0;
  });
}

// The window goes here, while the members its handlers use still exist; in the base destructor
// they would be gone.
CInfoPanelFeed::~CInfoPanelFeed() { DestroyWindow(); }

BOOL CInfoPanelFeed::Create(CWnd* frame) {
  if (!CWnd::Create(frame, 0, QRect(), false)) return FALSE;
  // Listening starts before subscribing, so a link opened after the pass over the open ones is
  // still announced.
  CTVXVeviROConfigurator::GetInstance()->AddListener(GetSafeHwnd());
  SubscribeOnOpenLinks(FeedKeywords(), GetSafeHwnd(), true);
  return TRUE;
}

void CInfoPanelFeed::ProcRxMessage(const CTVXVeviROPacket& packet) {
  const std::string name = packet.GetMessageName();
  if (name == "[PVT1B]" || name == "[PVT2B]") OnSolution(packet);
  else if (name == "[RTKMODE]") OnRtkMode(PacketText(packet));
  else if (name == "[RTKRADIOSTATUS1B]") OnRadioStatus(packet);
  else if (name == "[ECHODGPSB]") OnCorrectionEcho(packet);
  else if (name == "[RTKTIMEOUT]" || name == "[PRDGPSTIMEOUT]") OnAgeLimit(name, PacketText(packet));
  else if (name == "[OK]") OnAcknowledged(packet);
}

// The receiver took a setting the panel shows, or a profile (which holds them all), whoever sent
// the command (the Input Terminal, a script, a dialog): the setting is asked for again, so that the
// panel says what the receiver does now. A log's answers are of another time and ask nothing.
void CInfoPanelFeed::OnAcknowledged(const CTVXVeviROPacket& packet) {
  if (IsPlaybackPacket(packet)) return;
  const std::string keyword = AcknowledgedKeyword(packet);
  const bool profile = keyword == "PROFILE" || keyword == "USEPROFILE";
  std::string requests;
  for (const char* setting : {"RTKMODE", "RTKTIMEOUT", "PRDGPSTIMEOUT"}) {
    // The requests go out as one string: a profile asks for all three, "RTKTIMEOUT" gives just
    // "[RTKTIMEOUT]" and its line end, and an unrelated keyword leaves it empty. The answers
    // return through ProcRxMessage.
    if (profile || keyword == setting) requests += "[" + std::string(setting) + "]\r\n";
  }
  if (!requests.empty()) SendToReceiver(requests, GetSafeHwnd());
}

// A solution is decoded once: the throttle judges its time, and a held one waits decoded.
void CInfoPanelFeed::OnSolution(const CTVXVeviROPacket& packet) {
  CKivoPVT1B pvt;
  if (!pvt.Decode(packet.GetDataPtr(), packet.GetLength())) return;
  if (pvt.IsCompact()) {
    // Noted before the throttle judges it, so that even a compact solution held or dropped keeps
    // the full-layout one after it off the panel.
    m_compact.Note(pvt);
  } else if (m_compact.FollowedBy(pvt)) {
    return;
  }
  // A fresh start (the first solution, another week, a new or rewound log) shows at once.
  switch (JudgeThrottleTime(m_stamp, pvt.GetWeek(), static_cast<std::int32_t>(pvt.GetTimeOfWeekMs()))) {
    case ThrottleVerdict::Pass:
    case ThrottleVerdict::Fresh:
      // A solution still held is older than this one; left in place, the next tick would draw it
      // over the newer.
      m_held.reset();
      m_strShownSolution = packet.GetMessageName();
      ShowSummary(pvt);
      break;
    // Replaces what was held before: with the stamp at 10000 ms, solutions at 10200 and 10400
    // leave 10400 for the tick. The name is kept for CheckStreams.
    case ThrottleVerdict::Hold: m_held = SHeldSolution{pvt, packet.GetMessageName()}; break;
    case ThrottleVerdict::Drop: break;
  }
}

void CInfoPanelFeed::ShowSummary(const CKivoPVT1B& pvt) {
  IMainFrameServices* frame = GetMainFrameServices();
  if (!frame) return;
  // The kind is the last valid solution's; a full layout names none. Its limit goes to the panel
  // ahead of the summary, which draws it.
  if (pvt.IsNavValid()) m_nCorrectionKind = CorrectionKindOf(pvt.GetNavModeByte());
  ShowAgeLimit();
  frame->SetInfoNavSummary(NavSummaryOf(pvt));
  // Without a fix the text is blank, but m_nCorrectionKind keeps its value, and so does the choice
  // of age limit.
  frame->SetInfoRoverCorrections(pvt.IsNavValid() ? CorrectionKindText(m_nCorrectionKind) : " ");
}

void CInfoPanelFeed::ShowHeldSummary() {
  if (!m_held) return;
  const SHeldSolution held = std::move(*m_held);
  // Moving the value out leaves the optional engaged, so without this reset the next tick would
  // show a moved-from solution.
  m_held.reset();
  // Shown, it is the stream's last passed solution (a held one is of the stamp's week).
  m_stamp.nTowMs = static_cast<std::int32_t>(held.pvt.GetTimeOfWeekMs());
  m_strShownSolution = held.strName;
  ShowSummary(held.pvt);
}

void CInfoPanelFeed::CheckStreams(const CLinkWatch& watch) {
  // An empty name means no solution is shown; clearing it below makes the stale notice go out once
  // instead of at each tick.
  if (m_strShownSolution.empty() || watch.IsCurrent(m_strShownSolution)) return;
  const QString reason = StaleMessageText(m_strShownSolution);
  // A held solution would otherwise replace the notice with an old fix at the next
  // ShowHeldSummary.
  m_held.reset();
  m_strShownSolution.clear();
  ShowNoSummary(reason);
}

void CInfoPanelFeed::ShowNoSummary(const QString& reason) {
  IMainFrameServices* frame = GetMainFrameServices();
  if (!frame) return;
  SInfoNavSummary summary;
  summary.strNavText = reason;
  frame->SetInfoNavSummary(summary);
  // The kind of corrections was the last solution's: none is being received now.
  frame->SetInfoRoverCorrections("none");
}

void CInfoPanelFeed::ShowNoLiveData(const QString& reason) {
  // Cleared before ShowAgeLimit looks the limit up, or the old limit would stay on the panel.
  m_ageLimits.Clear();
  ShowAgeLimit();
  m_held.reset();
  m_strShownSolution.clear();
  // With the stamp and the compact time reset, the next stream is not judged against the times of
  // the one that ended.
  m_stamp = {};
  m_compact = {};
  ShowNoSummary(reason);
  if (IMainFrameServices* frame = GetMainFrameServices()) {
    // The loop needs the three setters to share one signature; an empty text clears each radio
    // field.
    for (const auto setter : {&IMainFrameServices::SetInfoRadioMode, &IMainFrameServices::SetInfoRadioChannel,
                              &IMainFrameServices::SetInfoRadioNetId})
      (frame->*setter)(QString());
  }
}

// "[RTKMODE]ROVER,<text>", "[RTKMODE]BASE<text>,..." or another mode; nothing reaches the panel
// before the receiver has once named a role.
void CInfoPanelFeed::OnRtkMode(const std::string& text) {
  if (text.find("keyword") != std::string::npos) return;
  const std::string field = GetAsciiField(text, 0);
  bool base = false;
  std::string role;
  if (field == "ROVER") {
    role = GetAsciiField(text, 1);
    m_bRoleSeen = true;
  } else if (field.find("BASE") != std::string::npos) {
    base = true;
    // What follows the four letters in the same field is the role: "BASE1" gives "1", and "BASE"
    // alone an empty text.
    role = field.size() > 4 ? field.substr(4) : std::string();
    m_bRoleSeen = true;
  } else {
    role = field;
  }
  if (!m_bRoleSeen) return;
  if (IMainFrameServices* frame = GetMainFrameServices()) frame->SetInfoRtkRole(base, ViewText(role));
}

void CInfoPanelFeed::OnRadioStatus(const CTVXVeviROPacket& packet) {
  CKivoRTKRADIOSTATUS1B status;
  if (!status.Decode(packet.GetDataPtr(), packet.GetLength())) return;
  IMainFrameServices* frame = GetMainFrameServices();
  if (!frame) return;
  frame->SetInfoRadioMode(RadioModeText(status.GetRadioMode()));
  frame->SetInfoRadioChannel(QString::number(status.GetRadioChannel()));
  frame->SetInfoRadioNetId(QString::number(status.GetNetworkId()));
}

// Writes the same panel field as ShowSummary, so the format named here stands until the next
// summary replaces it.
void CInfoPanelFeed::OnCorrectionEcho(const CTVXVeviROPacket& packet) {
  CKivoECHODGPSB echo;
  if (!echo.Decode(packet.GetDataPtr(), packet.GetLength())) return;
  if (IMainFrameServices* frame = GetMainFrameServices()) frame->SetInfoRoverCorrections(CorrectionFormatText(echo.GetType()));
}

// Every reply for the kind in use reaches the panel; one of another kind waits for its kind.
void CInfoPanelFeed::OnAgeLimit(const std::string& name, const std::string& text) {
  // Note must come first in the condition: it stores the reply even when its kind is not in use,
  // ready for a later solution that switches to that kind.
  if (m_ageLimits.Note(name, text) != m_nCorrectionKind || m_nCorrectionKind == CORRECTION_KIND_NONE) return;
  ShowAgeLimit(true);
}

void CInfoPanelFeed::ShowAgeLimit(bool again) {
  const std::string limit = m_ageLimits.Of(m_nCorrectionKind);
  // ShowSummary calls this for each solution shown, so an unchanged limit stops here unless a new
  // reply asks for it again.
  if (limit == m_strShownLimit && !again) return;
  m_strShownLimit = limit;
  IMainFrameServices* frame = GetMainFrameServices();
  if (!frame) return;
  const QString shown = ViewText(limit);
  // The pointer is to a local that lives only until this method returns; null stands for no limit
  // from the receiver.
  frame->SetInfoCorrectionTimeout(limit.empty() ? nullptr : &shown);
}
