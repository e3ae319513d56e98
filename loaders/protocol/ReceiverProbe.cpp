/*
 * Drives receiver identification as a state machine advanced by two inputs: timer ticks and reply
 * packets. A tick sends the next command or acts on a silence; a reply records what it tells in
 * the shared result and moves the state, so that the next tick takes the following step. The usual
 * path is ping, identity queries, image check and hand-over to the loader. Silence leads through
 * alternating pings to a baud search or a blind start, and a missing NAV version leads through a
 * reset back to pinging.
 */
#include "loaders/protocol/ReceiverProbe.h"

#include <cctype>
#include <charconv>

#include "loaders/protocol/LoaderReplies.h"
#include "messages/ByteCodec.h"

namespace {

// The index of a name here is also its index in kTimeouts, m_abGot and astrVersions, so all four
// must keep one order; CheckImages relies on NAV being index 2.
constexpr const char* kItems[] = {"BOOT1", "BOOT2", "NAV", "PIOBOOT", "PIOAPP"};
constexpr const char* kTimeouts[] = {"Version timeout : Nav Boot 1", "Version timeout : Nav Boot 2",
                                     "Version timeout : Nav Image", "Version timeout : Pio Boot",
                                     "Version timeout : Pio App"};
constexpr std::size_t kMaxPingWord = 63;

constexpr const char* kBlindStartQuestion =
    "The COM Port seems to have been correctly connected, but it appears not to have responded with a PING.\r\n"
    "If your task is to load firmware into a non-responseive unit, this is where to continue.\r\n"
    "answer YES, and if you are connected to the receiver's COM port #2 - check the stencil above the cable,\r\n"
    "you may downline load the PIO APP image right now to revive a non-responsive unit. Make sure the power\r\n"
    "is OFF, and the baud rate was set to 57600 baud, select the PIO APP, and press the LOAD button. After the\r\n"
    "program starts sending PING to the recewiver, turn the power ON to the unit, and the downline load will start.\r\n"
    "\r\n\r\nIf you have another reason for being here, answer NO and try something else.\r\n";

// The first blank-delimited word of text, at most max characters.
std::string FirstWord(std::string_view text, std::size_t max) {
  std::size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  std::size_t stop = start;
  while (stop < text.size() && !std::isspace(static_cast<unsigned char>(text[stop])) && stop - start < max) ++stop;
  return std::string(text.substr(start, stop - start));
}

// Only the word is upper-cased, so prefix must be given in capitals. A word shorter than the
// prefix does not match: "us" fails against "USB", while "usb1" passes.
bool StartsWithNoCase(const std::string& word, const char* prefix) {
  for (std::size_t i = 0; prefix[i]; ++i) {
    if (i >= word.size() || std::toupper(static_cast<unsigned char>(word[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

CReceiverProbe::CReceiverProbe(IReceiverProbeHost& host) : m_host(host) {}

// Nothing is sent here: the first ping goes out on the first tick, a second later.
void CReceiverProbe::Start() {
  m_eProbeState = PROBE_START;
  m_host.SetTimerPeriod(1000);
}

// A known baud already stored wins over the port's, so a rate chosen by the baud search is kept.
// An unlisted rate is reported as 0.
int CReceiverProbe::GetBaudRate() {
  if (!IsKnownBaud(m_result.nBaudRate) && IsKnownBaud(m_host.PortBaud())) m_result.nBaudRate = m_host.PortBaud();
  return IsKnownBaud(m_result.nBaudRate) ? m_result.nBaudRate : 0;
}

void CReceiverProbe::StopSearch() {
  m_host.SetTimerPeriod(0);
  m_eProbeState = PROBE_IDLE;
  m_host.SearchStopped();
}

void CReceiverProbe::Send(const char* logLine, const char* bytes) {
  m_host.AppendLog(logLine);
  m_host.SendBinary(bytes);
}

void CReceiverProbe::SendPing() { Send("Send PING", "[PING]\r\n"); }

void CReceiverProbe::SendPioPing() { Send("Send PIOPING", "[PIOPING]\r\n"); }

void CReceiverProbe::SendVersion() { Send("Send VERSION", "[VERSION]\r\n[PIOVERSION]\r\n"); }

void CReceiverProbe::SendProductInfo() { Send("Send PRODUCTINFO", "[PRODUCTINFO]\r\n"); }

void CReceiverProbe::SendReset() { Send("Send RESET", "[RESET]\r\n"); }

void CReceiverProbe::OnTimer() {
  switch (m_eProbeState) {
    case PROBE_IDLE:
      return;
    case PROBE_START:
      m_host.AppendLog("Connecting To Receiver");
      SendPing();
      m_eProbeState = PROBE_PING_SENT;
      return;
    // The queries go out one tick after the ping was answered, and the replies then have until the
    // next tick before CheckImages judges them.
    case PROBE_ASK_IDENTITY:
      SendVersion();
      SendProductInfo();
      m_eProbeState = PROBE_CHECK_IMAGES;
      return;
    case PROBE_CHECK_IMAGES:
      CheckImages();
      return;
    case PROBE_START_LOADER:
      // Stopping first leaves the state idle, so a further tick cannot start the loader a second
      // time.
      StopSearch();
      m_result.nBaudRate = GetBaudRate();
      m_host.RunUnifileLoader(m_result);
      return;
    case PROBE_PING_SENT:
      m_host.AppendLog("No response to PING, sending PIOPING");
      SendPioPing();
      m_eProbeState = PROBE_PIOPING_SENT;
      return;
    case PROBE_PIOPING_SENT:
      PingCycle();
      return;
    case PROBE_RESET:
      m_host.AppendLog("Sending First RESET");
      m_nResetWaits = 0;
      if (m_result.nRxPort >= 1 && m_result.nRxPort <= 6) m_host.AppendLog(FormatString("...at %d baud", GetBaudRate()));
      m_eProbeState = PROBE_RESET_WAIT;
      SendReset();
      return;
    case PROBE_RESET_WAIT:
      // With kResetWaits at 8, ticks 1 to 7 only log that the wait goes on, and the eighth sends a
      // ping and resumes the normal search.
      ++m_nResetWaits;
      if (m_nResetWaits < kResetWaits) {
        m_host.AppendLog(FormatString("...waiting for the reset to take effect (try %d, of %d), please stand by...",
                                      m_nResetWaits, kResetWaits));
        return;
      }
      m_host.AppendLog(FormatString("RESET retries expired after %d tries,  send PING", m_nResetWaits));
      SendPing();
      m_eProbeState = PROBE_PING_SENT;
      return;
  }
}

// Every missing reply is logged, but NAV alone decides between the loader and a reset; the other
// images and the serial number may be absent.
void CReceiverProbe::CheckImages() {
  for (std::size_t i = 0; i < m_abGot.size(); ++i)
    if (!m_abGot[i]) m_host.AppendLog(kTimeouts[i]);
  if (!m_result.bSerialNumber) m_host.AppendLog("Serial number timeout");
  if (m_abGot[2]) {
    m_host.AppendLog("Images found in the receiver, starting download...");
    m_eProbeState = PROBE_START_LOADER;
  } else {
    m_host.AppendLog("No images found in the receiver, sending reset");
    m_eProbeState = PROBE_RESET;
  }
}

// Reached when a PING and then a PIOPING went unanswered. The first four such rounds just start
// another; the fifth changes the baud, asks the user or gives up.
void CReceiverProbe::PingCycle() {
  ++m_nPioPingTries;
  if (m_nPioPingTries < kPingCycles) {
    m_host.AppendLog(FormatString("No response to PIOPING after %d tries, sending PING", m_nPioPingTries));
    SendPing();
    m_eProbeState = PROBE_PING_SENT;
    return;
  }
  // The port number is set by an earlier ping reply, so this branch serves a serial receiver that
  // answered once and then fell silent.
  if (m_result.nRxPort >= 1 && m_result.nRxPort <= 6) {
    int baud;
    // The first pass repeats the pings at the current baud; each later pass steps down from the
    // last one tried, until no known rate is left and the search stops.
    if (!m_bBaudSearch) {
      m_bBaudSearch = true;
      baud = GetBaudRate();
    } else {
      baud = NextLowerBaudRate(m_result.nBaudRate);
    }
    if (!IsKnownBaud(baud)) {
      m_host.AppendLog(FormatString("No PING after %u retries, press Close", static_cast<unsigned>(m_nPioPingTries)));
      StopSearch();
      return;
    }
    m_host.AppendLog(FormatString("No response to PING after %d tries", m_nPioPingTries));
    m_host.AppendLog(FormatString("Starting PINGs again, this time at %d baud", baud));
    m_host.SetBaudRate(baud);
    m_result.nBaudRate = baud;
    m_host.Pause(100);
    m_eProbeState = PROBE_PING_SENT;
    SendPing();
    m_nPioPingTries = 0;
    return;
  }
  // The timer is stopped while the question is open, so no tick can advance the state before the
  // user answers.
  m_host.SetTimerPeriod(0);
  if (m_host.AskBlindStart(kBlindStartQuestion)) {
    m_host.SetTimerPeriod(1000);
    // A blind start has no ping to name the port, so COM port 2, the one the question describes,
    // is filled in. The restarted timer then launches the loader on its next tick.
    m_result.nRxPort = 2;
    m_eProbeState = PROBE_START_LOADER;
  } else {
    StopSearch();
  }
}

void CReceiverProbe::OnReply(std::string_view name, const std::uint8_t* bytes, std::size_t size) {
  // The text starts after the name; the minimum keeps a packet shorter than its name from running
  // past the end, giving empty text instead.
  const std::size_t skip = std::min(size, name.size());
  const std::string_view text(reinterpret_cast<const char*>(bytes) + skip, size - skip);
  if (name == "[PING]" || name == "[PIOPING]") {
    m_host.AppendLog(name == "[PING]" ? "Received PING" : "Received PIOPING");
    DecodePING(text);
  } else if (name == "[PRODUCTINFO]") {
    const SProductInfo info = ParseProductInfo(text);
    m_result.nProduct = static_cast<std::uint8_t>(info.nProduct);
    if (info.nProduct == 0) m_host.AppendLog("Could not recognize product type: " + info.strName);
    if (info.bHasSerialNumber) m_result.nSerialNumber = info.nSerialNumber;
    // Set by any product reply, even one without a serial number, in which case nSerialNumber
    // keeps its former value. CheckImages reads the flag to tell whether the reply came.
    m_result.bSerialNumber = true;
    m_host.AppendLog("Received : [PRODUCTINFO] " + info.strName + ", " + info.strSecondField);
  } else if (name == "[VERSION]" || name == "[PIOVERSION]") {
    // Line ends go first, so that a reply ending right after the image name still yields a clean
    // token. For ",NAV,5.20" start is 1 and stop is 4, giving "NAV" and index 2; the whole trimmed
    // text is stored as the version.
    std::string rest(text);
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.pop_back();
    std::size_t start = rest.find_first_not_of(", ");
    const std::size_t stop = start == std::string::npos ? std::string::npos : rest.find_first_of(", ", start);
    const std::string token = start == std::string::npos ? std::string() : rest.substr(start, stop - start);
    for (std::size_t i = 0; i < std::size(kItems); ++i) {
      if (token != kItems[i]) continue;
      m_host.AppendLog("Received : [VERSION] " + token);
      m_result.astrVersions[i] = rest;
      m_abGot[i] = true;
      m_eProbeState = PROBE_CHECK_IMAGES;
    }
  }
}

void CReceiverProbe::DecodePING(std::string_view text) {
  const std::string word = FirstWord(text, kMaxPingWord);
  // Stays 0 when the word does not begin with a number, which sends it on to the prefix tests; "2"
  // gives serial port 2.
  int n = 0;
  std::from_chars(word.data(), word.data() + word.size(), n);
  if (n >= 1 && n <= 6) {
    m_host.AppendLog("Received PING for Serial Port : " + word);
    m_result.nRxPort = static_cast<std::uint8_t>(n);
    if (const int baud = GetBaudRate(); baud != 0) m_host.AppendLog(FormatString("...at %d baud", baud));
    m_eProbeState = PROBE_ASK_IDENTITY;
  } else if (StartsWithNoCase(word, "BT")) {
    m_host.AppendLog("Received PING for Bluetooth Port : " + word);
    m_result.nRxPort = 8;
    m_eProbeState = PROBE_ASK_IDENTITY;
  } else if (StartsWithNoCase(word, "USB")) {
    m_host.AppendLog("Received PING for USB Port : " + word);
    m_result.nRxPort = 7;
    m_eProbeState = PROBE_ASK_IDENTITY;
  } else if (StartsWithNoCase(word, "ETH")) {
    m_eProbeState = PROBE_ASK_IDENTITY;
    // The ping word is the same for both Ethernet kinds, so the host's connection tells TCP from
    // UDP.
    if (m_host.IsEthernetTcp()) {
      m_host.AppendLog("Received PING for Ethernet TCP Port : " + word);
      m_result.nRxPort = 10;
    } else {
      m_host.AppendLog("Received PING for Ethernet UDP Port : " + word);
      m_result.nRxPort = 9;
    }
  } else if (word.empty() || !(StartsWithNoCase(word, "B") || StartsWithNoCase(word, "U") || StartsWithNoCase(word, "E"))) {
    // The state is left alone, so the timer goes on pinging as if no reply had come. A partial
    // word such as "U" is passed over without even a log line.
    m_host.AppendLog("Received PING for Unknown Port: " + word);
  }
}
