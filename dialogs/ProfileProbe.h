#pragma once
// The profile dialogs' connection probe: each time such a dialog is shown it checks that a
// receiver answers "[PING]" (up to six pings, one per tick) and then asks it to acknowledge every
// command ("[OUTPUT]OK,ONCHANGE", "[OUTPUT]??,ONCHANGE"). It also keeps the receiver's last
// "[PING]" reply, which names the receiver port the PC is connected through. No window here: the
// dialog runs the ticks from its own timer and sends through its own link.

#include <functional>
#include <string>
#include <string_view>

class CProfileProbe {
 public:
  // Inside the class: the firmware loaders' probe has states of the same names.
  enum EProfileProbeState { PROBE_SEND_PING, PROBE_WAIT_REPLY, PROBE_ANSWERED, PROBE_ONCHANGE_SENT, PROBE_IDLE };

  // The period of the probe's ticks.
  static constexpr int kTickMs = 1000;
  static constexpr int kMaxPings = 6;

  // What a tick did.
  enum class ETick {
    // No probe runs: the tick is not the probe's.
    NotProbing,
    // One step ran; more follow.
    Stepped,
    // The probe ended on this tick; IsAnswered says whether a receiver answered.
    Ended,
  };

  // Forgets everything, the last reply included (each show and hide of the dialog).
  void Reset();
  // Starts a probe unless one runs; the caller starts its timer and runs the first tick at once.
  // False when a probe already runs.
  bool Start();
  // One tick. send gets each command with its CR LF and answers whether it went out.
  ETick Tick(const std::function<bool(const std::string&)>& send);
  // Every received reply: a "[PING]" or "[PIOPING]" keeps its text (normalised).
  void OnReply(std::string_view name, std::string_view normalisedText);

  bool IsProbing() const { return m_bProbing; }
  bool IsAnswered() const { return m_bPingAnswered; }
  int GetState() const { return m_nProbeState; }
  int GetPingCount() const { return m_nPingCount; }
  // The last "[PING]" or "[PIOPING]" reply, upper case without blanks; empty after Reset.
  const std::string& GetPingReply() const { return m_strPingReply; }

 private:
  int m_nProbeState = PROBE_IDLE;
  int m_nPingCount = 0;
  bool m_bProbing = false;
  bool m_bPingAnswered = false;
  std::string m_strPingReply;
};
