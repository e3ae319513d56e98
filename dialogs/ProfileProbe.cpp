/*
 * Steps a ping conversation with a receiver as a small state machine that the caller drives. Start
 * arms it, each Tick makes one move, and OnReply stores text between ticks for the waiting state
 * to look at. Only Reset clears that text, so it comes before Start when an earlier reply must not
 * count.
 */
#include "dialogs/ProfileProbe.h"

void CProfileProbe::Reset() {
  m_nProbeState = PROBE_IDLE;
  m_nPingCount = 0;
  m_bProbing = false;
  m_bPingAnswered = false;
  m_strPingReply.clear();
}

bool CProfileProbe::Start() {
  if (m_bProbing) return false;
  m_bPingAnswered = false;
  m_bProbing = true;
  m_nProbeState = PROBE_SEND_PING;
  m_nPingCount = 0;
  return true;
}

CProfileProbe::ETick CProfileProbe::Tick(const std::function<bool(const std::string&)>& send) {
  if (!m_bProbing) return ETick::NotProbing;
  const auto sent = [&](const char* command) { return send && send(command); };
  switch (m_nProbeState) {
    case PROBE_SEND_PING:
      // Sending and checking take separate ticks: six pings without an answer use twelve, the
      // thirteenth goes idle here and the fourteenth reports Ended.
      if (m_nPingCount < kMaxPings) {
        ++m_nPingCount;
        m_nProbeState = PROBE_WAIT_REPLY;
        // A failed send overrides the waiting state set above, so the next tick ends the probe.
        if (!sent("[PING]\r\n")) m_nProbeState = PROBE_IDLE;
      } else {
        m_nProbeState = PROBE_IDLE;
      }
      return ETick::Stepped;
    case PROBE_WAIT_REPLY:
      if (m_strPingReply.find("PING") != std::string::npos) {
        m_bPingAnswered = true;
        m_nProbeState = PROBE_ANSWERED;
      } else {
        m_nProbeState = PROBE_SEND_PING;
      }
      return ETick::Stepped;
    case PROBE_ANSWERED:
      m_nProbeState = PROBE_ONCHANGE_SENT;
      sent("[OUTPUT]OK,ONCHANGE\r\n");
      sent("[OUTPUT]??,ONCHANGE\r\n");
      return ETick::Stepped;
    case PROBE_ONCHANGE_SENT:
      m_nProbeState = PROBE_IDLE;
      return ETick::Stepped;
    default:
      m_bProbing = false;
      m_nPingCount = 0;
      m_nProbeState = PROBE_IDLE;
      return ETick::Ended;
  }
}

void CProfileProbe::OnReply(std::string_view name, std::string_view normalisedText) {
  if (name == "[PING]" || name == "[PIOPING]") m_strPingReply = std::string(normalisedText);
}
