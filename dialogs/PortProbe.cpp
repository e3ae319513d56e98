#include "dialogs/PortProbe.h"

#include <cerrno>
#include <vector>

#include "dialogs/base/StateClock.h"
#include "platform/Time.h"

namespace {

constexpr const char* kPingTag = "[PING]";
constexpr const char* kPioPingTag = "[PIOPING]";
constexpr const char* kVersionTag = "[VERSION]";
constexpr const char* kOkTag = "[OK]";
constexpr const char* kEthVcomTag = "[ETHVCOM]";
constexpr const char* kReleaseCommand = "[ETHVCOM]ON,0.0.0.0,0\r\n";

// A reply's text after its tag, upper case, without blanks or the line end.
std::string SqueezedAfter(std::string_view text, std::string_view tag) {
  std::string squeezed;
  if (text.size() <= tag.size()) return squeezed;
  for (const char c : text.substr(tag.size())) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    squeezed.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return squeezed;
}

// The comma-separated fields of a text, empty ones included (an empty text is one empty field).
std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> fields(1);
  for (const char c : text) {
    if (c == ',') fields.emplace_back();
    else fields.back().push_back(c);
  }
  return fields;
}

// Why a network link ended, as the lost-connection note says it.
std::string LinkLossReason(int error) {
  switch (error) {
    case 0:
    case ECONNRESET:
    case EPIPE: return "The receiver closed the connection.";
    case ECONNREFUSED: return "The receiver refused the connection.";
    case ETIMEDOUT: return "The receiver stopped answering.";
    default: return SystemErrorText(error) + ".";
  }
}

}  // namespace

CPortProbe::CPortProbe(IPortProbeHost& host, std::span<const int> rates) : m_host(host), m_anRates(rates) {}

// ---------------------------------------------------------------------------------------------
// Kinds

void CPortProbe::SetKind(int kind) {
  m_nPortKind = kind;
  m_host.ShowKind(kind);
}

void CPortProbe::SelectKind(int kind) { SetKind(kind); }

void CPortProbe::SelectLineKind() { SetKind(m_nLineKind == PORT_KIND_USB ? PORT_KIND_USB : PORT_KIND_COM); }

void CPortProbe::ShowDisconnected() {
  // Every kind may be chosen again; a probe or a search ends in the serial kind it started from.
  switch (m_nPortKind) {
    case PORT_KIND_COM:
    case PORT_KIND_PROBING:
    case PORT_KIND_AUTO_BAUD: SelectLineKind(); break;
    case PORT_KIND_BLUETOOTH:
    case PORT_KIND_ETHERNET:
    case PORT_KIND_USB: SetKind(m_nPortKind); break;
    default: break;
  }
  m_host.ShowDisconnected();
}

void CPortProbe::ReportOpenFailure(bool serial) {
  ShowDisconnected();
  SetKind(PORT_KIND_COM);
  m_host.ReportOpenFailure(serial);
}

// ---------------------------------------------------------------------------------------------
// Connect and disconnect

void CPortProbe::Connect(int baudIndex) {
  if (m_host.RefuseWhilePlayingBack()) return;
  switch (m_nPortKind) {
    case PORT_KIND_COM:
    case PORT_KIND_USB:
      m_nLineKind = m_nPortKind;
      if (!m_host.OpenSerialPort(baudIndex, true)) {
        ReportOpenFailure(true);
        return;
      }
      StartPingProbe();
      break;
    case PORT_KIND_BLUETOOTH:
      if (!m_host.OpenSerialPort(baudIndex, false)) {
        ReportOpenFailure(true);
        return;
      }
      m_host.StartTicks();
      m_nBluetoothState = BLUETOOTH_STATE_OPENED;
      ResetStateTime();
      m_host.SubscribePort(kPioPingTag);
      m_host.SetButtons(false, true);
      m_host.CloseIfAsked();
      break;
    case PORT_KIND_ETHERNET:
      if (!m_host.OpenEthernet()) {
        ReportOpenFailure(false);
        return;
      }
      m_nEthernetState = ETHERNET_STATE_PINGING;
      m_host.SubscribeEthernet(kPingTag);
      m_host.SendToEthernet("[PING]\r\n");
      m_nEthernetProbes = 0;
      m_host.StartTicks();
      m_host.SetButtons(false, true);
      break;
    default: break;
  }
}

void CPortProbe::Disconnect() {
  switch (m_nPortKind) {
    case PORT_KIND_PROBING:
    case PORT_KIND_COM:
    case PORT_KIND_AUTO_BAUD:
      m_host.CloseSerialPort();
      m_bConnected = false;
      ShowDisconnected();
      break;
    case PORT_KIND_BLUETOOTH:
      m_host.CloseSerialPort();
      if (!m_bConnected) {
        ResetStateTime();
        m_host.StopTicks();
      }
      // Either way the cycle ends with the link: nothing may reopen the port behind the user.
      m_nBluetoothState = BLUETOOTH_STATE_IDLE;
      m_bConnected = false;
      ShowDisconnected();
      break;
    case PORT_KIND_ETHERNET:
      if (m_bConnected || m_nEthernetState == ETHERNET_STATE_PINGING) {
        m_nEthernetState = ETHERNET_STATE_RELEASING;
        ReleaseEthernet();
      } else {
        ResetStateTime();
        EndEthernet({kPingTag, kOkTag});
      }
      break;
    case PORT_KIND_USB:
      if (m_bConnected) {
        m_host.CloseSerialPort();
        m_bConnected = false;
        ShowDisconnected();
      }
      break;
    default: break;
  }
}

void CPortProbe::OnSerialLinkLost(const std::string& why) {
  if (m_nPortKind == PORT_KIND_BLUETOOTH && m_nBluetoothState != BLUETOOTH_STATE_IDLE) {
    // The Bluetooth cycle owns the link: close now and let it reopen as it would after silence.
    m_host.DropSerialPort();
    ResetStateTime();
    m_nBluetoothState = BLUETOOTH_STATE_CLOSED;
    m_bConnected = false;
    m_host.ShowLinkLost(why + " Reopening...");
    return;
  }
  const std::string port = m_host.PortName();
  m_host.ReleaseLostPort();
  m_host.StopTicks();
  m_bConnected = false;
  m_nBluetoothState = BLUETOOTH_STATE_IDLE;
  ShowDisconnected();
  // As when the device itself goes: the user sees the dialog, ready to connect again.
  m_host.ReportLinkLost("Connection lost: " + port + ". " + why);
}

// ---------------------------------------------------------------------------------------------
// Ticks and replies

void CPortProbe::ResetStateTime() { m_tStateTime = StateClockSeconds(); }

void CPortProbe::SendProbe() {
  switch (m_nPortKind) {
    case PORT_KIND_PROBING:
      ++m_nPingProbes;
      m_host.SendToReceiver("[PING]\r\n");
      m_host.StartTicks();
      break;
    case PORT_KIND_BLUETOOTH: m_host.SendToReceiver("[PIOPING]\r\n"); break;
    case PORT_KIND_AUTO_BAUD:
      ++m_nVersionProbes;
      // A repeated subscription is refused by the connection manager; that is fine.
      m_host.SubscribePort(kVersionTag);
      m_host.SendToReceiver("[VERSION]\r\n");
      m_host.StartTicks();
      break;
    default: break;
  }
  ResetStateTime();
}

void CPortProbe::OnTick() {
  switch (m_nPortKind) {
    case PORT_KIND_PROBING: OnProbingTick(); break;
    case PORT_KIND_AUTO_BAUD: OnAutoBaudTick(); break;
    case PORT_KIND_BLUETOOTH: OnBluetoothTick(); break;
    case PORT_KIND_ETHERNET: OnEthernetTick(); break;
    default: m_host.StopTicks(); break;
  }
}

void CPortProbe::OnReply(std::string_view name, std::string_view text) {
  switch (m_nPortKind) {
    case PORT_KIND_PROBING:
      if (name == kPingTag) OnPingAnswered();
      break;
    case PORT_KIND_AUTO_BAUD:
      if (name == kVersionTag) {
        // Found: the "[PING]" probing at this rate decides.
        m_host.StopTicks();
        m_nVersionProbes = 0;
        m_host.UnsubscribePort(kVersionTag);
        StartPingProbe();
      }
      break;
    case PORT_KIND_BLUETOOTH:
      if (name == kPioPingTag) {
        m_bConnected = true;
        m_host.ShowConnected();
        m_nBluetoothState = BLUETOOTH_STATE_OPENED;
      }
      break;
    case PORT_KIND_ETHERNET:
      if (name == kPingTag) OnEthernetPing(text);
      else if (name == kOkTag) OnEthernetReleased();
      else if (name == kEthVcomTag) OnEthernetParameters(text);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// A serial port and the baud search

void CPortProbe::StartPingProbe() {
  SetKind(PORT_KIND_PROBING);
  m_host.SubscribePort(kPingTag);
  m_nPingProbes = 0;
  SendProbe();
}

void CPortProbe::OnProbingTick() {
  if (m_nPingProbes < kMaxProbes) {
    SendProbe();
    return;
  }
  m_host.StopTicks();
  const bool keep = m_host.AskNoPingAnswer();
  // While the question was up the receiver may have answered, or the link may have gone.
  if (m_nPortKind != PORT_KIND_PROBING || m_bConnected) return;
  if (keep) {
    OnPingAnswered();
    return;
  }
  m_host.CloseSerialPort();
  m_bConnected = false;
  ShowDisconnected();
  m_host.FillPortList();
  m_host.SetButtons(true, false);
}

void CPortProbe::OnPingAnswered() {
  m_host.StopTicks();
  m_nPingProbes = 0;
  m_bConnected = true;
  SelectLineKind();
  m_host.ShowConnected();
  m_host.UnsubscribePort(kPingTag);
  m_host.CloseIfAsked();
}

void CPortProbe::StartAutoBaud() {
  if (m_nPortKind != PORT_KIND_COM && m_nPortKind != PORT_KIND_USB && m_nPortKind != PORT_KIND_AUTO_BAUD) return;
  // Refused before anything changes: a connected line stays connected.
  if (m_host.RefuseWhilePlayingBack()) return;
  // A serial line connected at a rate the receiver no longer speaks (the status bar points here
  // when its bytes form no message) is let go first: the search opens the port anew.
  if (m_bConnected && m_nPortKind != PORT_KIND_AUTO_BAUD) Disconnect();
  if (m_nPortKind != PORT_KIND_AUTO_BAUD) m_nLineKind = m_nPortKind;
  SetKind(PORT_KIND_AUTO_BAUD);
  m_host.SetButtons(false, true);
  m_host.EnableAutoBaud(false);
  m_nBaudIndex = kSearchStartIndex;
  m_host.ShowBaud(m_nBaudIndex);
  ShowSearchProgress();
  if (m_host.OpenSerialPort(m_nBaudIndex, true)) {
    m_nVersionProbes = 0;
    SendProbe();
    return;
  }
  m_host.StopTicks();
  m_host.CloseSerialPort();
  m_bConnected = false;
  SetKind(PORT_KIND_COM);
  ReportOpenFailure(true);
}

void CPortProbe::ShowSearchProgress() {
  const int rates = static_cast<int>(m_anRates.size());
  const int tried = (m_nBaudIndex - kSearchStartIndex + rates) % rates + 1;
  m_host.ShowNote("Auto Baud: trying " + std::to_string(m_anRates[static_cast<std::size_t>(m_nBaudIndex)]) + " baud (" +
                  std::to_string(tried) + " of " + std::to_string(rates) + ")...");
}

void CPortProbe::EndAutoBaudSearch() {
  m_host.StopTicks();
  m_host.CloseSerialPort();
  m_bConnected = false;
  ShowDisconnected();
}

void CPortProbe::OnAutoBaudTick() {
  if (m_nVersionProbes < kMaxProbes) {
    SendProbe();
    return;
  }
  m_nVersionProbes = 0;
  m_nBaudIndex = (m_nBaudIndex + 1) % static_cast<int>(m_anRates.size());
  m_host.ShowBaud(m_nBaudIndex);
  if (m_nBaudIndex == kSearchStartIndex) {
    EndAutoBaudSearch();
    m_host.Inform("No receiver answered at any baud rate on this port.\r\nPlease check power and cables and try again.");
    return;
  }
  ShowSearchProgress();
  if (!m_host.ReconfigureSerialPort(m_nBaudIndex)) {
    // The connection manager may have closed the port already: probing on would talk to nothing.
    EndAutoBaudSearch();
    m_host.Inform("The port could not be set to " + std::to_string(m_anRates[static_cast<std::size_t>(m_nBaudIndex)]) +
                  " baud, so the automatic baud search has stopped.\r\nPlease check power and cables and try again.");
    return;
  }
  SendProbe();
}

// ---------------------------------------------------------------------------------------------
// A Bluetooth link

void CPortProbe::EndBluetoothCycle() {
  m_host.StopTicks();
  m_host.StopWatching();
  m_nBluetoothState = BLUETOOTH_STATE_IDLE;
  m_bConnected = false;
  ShowDisconnected();
}

void CPortProbe::OnBluetoothTick() {
  const std::int64_t elapsed = StateClockSeconds() - m_tStateTime;
  switch (m_nBluetoothState) {
    case BLUETOOTH_STATE_OPENED:
      if (elapsed > kBluetoothProbeSeconds) {
        SendProbe();
        m_nBluetoothState = BLUETOOTH_STATE_PROBED;
      }
      break;
    case BLUETOOTH_STATE_PROBED:
      if (elapsed > kBluetoothProbeSeconds && m_host.IsCurrentPort()) {
        m_host.DropSerialPort();
        ResetStateTime();
        m_nBluetoothState = BLUETOOTH_STATE_CLOSED;
        // The port is closed until the reopen: the frame must not show it connected meanwhile.
        m_bConnected = false;
        m_host.ShowLinkLost("The receiver stopped answering. Reopening...");
      }
      break;
    case BLUETOOTH_STATE_CLOSED:
      if (elapsed > kBluetoothReopenSeconds) {
        ResetStateTime();
        // A playback started while the link was down: the cycle ends rather than open under it.
        if (m_host.RefuseWhilePlayingBack()) {
          EndBluetoothCycle();
          return;
        }
        if (!m_host.OpenSerialPort(kSearchStartIndex, false)) {
          EndBluetoothCycle();
          m_host.Inform("The Bluetooth port " + m_host.PortName() +
                        " could not be reopened; the receiver is not connected.\r\n"
                        "Please check the receiver and its Bluetooth link, then connect again.");
          return;
        }
        m_host.SubscribePort(kPioPingTag);
        m_nBluetoothState = BLUETOOTH_STATE_OPENED;
      }
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------------
// Ethernet

void CPortProbe::ReleaseEthernet() {
  m_host.SubscribeEthernet(kOkTag);
  m_nEthernetProbes = 0;
  m_host.SendToEthernet(kReleaseCommand);
  m_host.StartTicks();
}

void CPortProbe::OnEthernetTick() {
  if (m_nEthernetProbes < kMaxProbes) {
    if (m_nEthernetState != ETHERNET_STATE_PINGING && m_nEthernetState != ETHERNET_STATE_RELEASING) return;
    m_host.SendToEthernet(m_nEthernetState == ETHERNET_STATE_PINGING ? "[PING]\r\n" : kReleaseCommand);
    ++m_nEthernetProbes;
    m_host.StartTicks();
    return;
  }
  if (m_nEthernetState == ETHERNET_STATE_PINGING) {
    m_nEthernetState = ETHERNET_STATE_RELEASING;
    ReleaseEthernet();
  } else if (m_nEthernetState == ETHERNET_STATE_RELEASING) {
    EndEthernet({kPingTag, kOkTag});
  }
}

void CPortProbe::OnEthernetPing(std::string_view text) {
  if (m_nEthernetState != ETHERNET_STATE_PINGING) return;
  m_host.StopTicks();
  m_host.UnsubscribeEthernet(kPingTag);
  m_nEthernetState = ETHERNET_STATE_CONNECTED;
  m_host.CloseIfAsked();
  m_host.ShowConnected();
  m_bConnected = true;
  // The receiver names the port the ping reached it on ("ETH1"); its parameters reply names it too.
  m_strEthernetPort = SqueezedAfter(text, kPingTag);
  m_host.SubscribeEthernet(kEthVcomTag);
  m_host.SendToReceiver("[ETHVCOM]\r\n");
}

void CPortProbe::OnEthernetParameters(std::string_view text) {
  // A reply the link brought in before it went down comes too late: the note says why it went.
  if (m_nEthernetState != ETHERNET_STATE_CONNECTED) return;
  const std::string reply = SqueezedAfter(text, kEthVcomTag);
  // A reply that names no port of ours (another port's parameters) is not the answer.
  if (reply.find(m_strEthernetPort) == std::string::npos) return;
  const std::vector<std::string> fields = SplitFields(reply);
  const std::string second = fields.size() > 1 ? fields[1] : std::string();
  // The third field counts only when a comma follows it.
  const std::string third = fields.size() > 3 ? fields[2] : std::string();
  m_host.ShowNote("Remote Ethernet Connection Parameters: " + second + ", " + third);
  m_host.UnsubscribeEthernet(kEthVcomTag);
}

void CPortProbe::OnEthernetReleased() {
  if (m_nEthernetState != ETHERNET_STATE_RELEASING) return;
  EndEthernet({kOkTag});
}

void CPortProbe::EndEthernet(std::initializer_list<const char*> tags) {
  m_host.StopTicks();
  for (const char* tag : tags) m_host.UnsubscribeEthernet(tag);
  m_host.CloseEthernet();
  m_nEthernetState = ETHERNET_STATE_IDLE;
  m_bConnected = false;
  ShowDisconnected();
}

void CPortProbe::OnEthernetLinkLost(int error) { LoseEthernet(LinkLossReason(error)); }

void CPortProbe::OnEthernetSilent(int seconds, LinkNoise noise, int nothingSeconds) {
  if (m_nEthernetState != ETHERNET_STATE_CONNECTED) return;
  const std::string span = std::to_string(seconds) + " s";
  if (noise == LinkNoise::Comes) LoseEthernet("No receiver message for " + span + " (bytes come but form none).");
  else if (noise == LinkNoise::Stopped)
    LoseEthernet("Nothing came from the receiver for " + std::to_string(nothingSeconds) + " s (no receiver message for " + span +
                 ": the bytes before formed none).");
  else LoseEthernet("Nothing came from the receiver for " + span + ".");
}

void CPortProbe::LoseEthernet(const std::string& why) {
  if (m_nPortKind != PORT_KIND_ETHERNET || m_nEthernetState == ETHERNET_STATE_IDLE) return;
  const int state = m_nEthernetState;
  EndEthernet({kPingTag, kOkTag, kEthVcomTag});
  // A release under way ends as the user asked; a link in use, or being tried, says what happened.
  if (state == ETHERNET_STATE_RELEASING) return;
  const std::string peer = m_host.EthernetPeer();
  m_host.ReportLinkLost((state == ETHERNET_STATE_CONNECTED ? "Connection lost: " : "No connection to ") + peer + ". " + why);
}
