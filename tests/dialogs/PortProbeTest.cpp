// The port dialog's probe without a window: a host that records what the probe asks of it and
// answers as scripted, replies handed in by name, ticks sent by hand and the state clock set by
// the test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/PortProbe.h"
#include "dialogs/base/StateClock.h"

using testing::Contains;
using testing::ElementsAre;
using testing::Not;
using testing::StartsWith;

namespace {

constexpr std::array<int, 8> kRates{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// Records each call as "Name(arguments)"; a command sent is recorded without its line end.
class RecordingProbeHost : public IPortProbeHost {
 public:
  bool bOpens = true;
  bool bReconfigures = true;
  bool bEthernetOpens = true;
  bool bCurrentPort = true;
  bool bKeepSilentPort = false;
  // A log file plays back: every link is refused.
  bool bPlayingBack = false;
  std::string strPortName = "/dev/ttyUSB0";
  // Runs while the question is up, as events the modal box lets through.
  std::function<void()> whileAsking;

  const std::vector<std::string>& Calls() const { return m_calls; }
  int Count(const std::string& call) const { return static_cast<int>(std::count(m_calls.begin(), m_calls.end(), call)); }
  void Clear() { m_calls.clear(); }

  bool OpenSerialPort(int baudIndex, bool overlapped) override {
    Record("OpenSerialPort(" + std::to_string(baudIndex) + (overlapped ? ", overlapped)" : ")"));
    return bOpens;
  }
  bool ReconfigureSerialPort(int baudIndex) override {
    Record("ReconfigureSerialPort(" + std::to_string(baudIndex) + ")");
    return bReconfigures;
  }
  void CloseSerialPort() override { Record("CloseSerialPort()"); }
  void DropSerialPort() override { Record("DropSerialPort()"); }
  void ReleaseLostPort() override { Record("ReleaseLostPort()"); }
  bool IsCurrentPort() override { return bCurrentPort; }
  std::string PortName() override { return strPortName; }
  bool OpenEthernet() override {
    Record("OpenEthernet()");
    return bEthernetOpens;
  }
  void CloseEthernet() override { Record("CloseEthernet()"); }
  std::string EthernetPeer() override { return "127.0.0.1:40123"; }
  void SubscribePort(const char* tag) override { Record("SubscribePort(" + std::string(tag) + ")"); }
  void UnsubscribePort(const char* tag) override { Record("UnsubscribePort(" + std::string(tag) + ")"); }
  void SubscribeEthernet(const char* tag) override { Record("SubscribeEthernet(" + std::string(tag) + ")"); }
  void UnsubscribeEthernet(const char* tag) override { Record("UnsubscribeEthernet(" + std::string(tag) + ")"); }
  void SendToReceiver(const std::string& text) override { Record("Send(" + WithoutLineEnd(text) + ")"); }
  void SendToEthernet(const std::string& text) override { Record("SendEthernet(" + WithoutLineEnd(text) + ")"); }
  void StartTicks() override { Record("StartTicks()"); }
  void StopTicks() override { Record("StopTicks()"); }
  void StopWatching() override { Record("StopWatching()"); }
  void ShowKind(int kind) override { Record("ShowKind(" + std::to_string(kind) + ")"); }
  void SetButtons(bool connect, bool disconnect) override {
    Record(std::string("SetButtons(") + (connect ? "1" : "0") + ", " + (disconnect ? "1" : "0") + ")");
  }
  void EnableAutoBaud(bool enable) override { Record(std::string("EnableAutoBaud(") + (enable ? "1" : "0") + ")"); }
  void ShowBaud(int baudIndex) override { Record("ShowBaud(" + std::to_string(baudIndex) + ")"); }
  void ShowConnected() override { Record("ShowConnected()"); }
  void ShowDisconnected() override { Record("ShowDisconnected()"); }
  void ShowLinkLost(const std::string& why) override { Record("ShowLinkLost(" + why + ")"); }
  void ShowNote(const std::string& text) override { Record("ShowNote(" + text + ")"); }
  void ReportLinkLost(const std::string& note) override { Record("ReportLinkLost(" + note + ")"); }
  void FillPortList() override { Record("FillPortList()"); }
  void CloseIfAsked() override { Record("CloseIfAsked()"); }
  void Inform(const std::string& text) override { Record("Inform(" + text + ")"); }
  bool AskNoPingAnswer() override {
    Record("AskNoPingAnswer()");
    if (whileAsking) whileAsking();
    return bKeepSilentPort;
  }
  void ReportOpenFailure(bool serial) override { Record(std::string("ReportOpenFailure(") + (serial ? "serial" : "ethernet") + ")"); }
  bool RefuseWhilePlayingBack() override {
    if (bPlayingBack) Record("RefuseWhilePlayingBack()");
    return bPlayingBack;
  }

 private:
  static std::string WithoutLineEnd(std::string text) {
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    return text;
  }
  void Record(std::string call) { m_calls.push_back(std::move(call)); }

  std::vector<std::string> m_calls;
};

class PortProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetStateClock([this] { return m_nNow * 1000; });
  }
  void TearDown() override { SetStateClock(nullptr); }

  void Tick(int count = 1) {
    for (int i = 0; i < count; ++i) probe.OnTick();
  }

  RecordingProbeHost host;
  CPortProbe probe{host, kRates};
  std::int64_t m_nNow = 1000000;
};

}  // namespace

// Three pings, then the question; an answer at any point connects in the serial kind the probe
// started from, Yes keeps a silent port and No closes it.
TEST(PortProbe, ASerialPortIsPingedThreeTimesThenAsked) {
  enum class End { Answered, Yes, No };
  for (const int line : {PORT_KIND_COM, PORT_KIND_USB}) {
    for (const End end : {End::Answered, End::Yes, End::No}) {
      SCOPED_TRACE(std::to_string(line) + " " + std::to_string(static_cast<int>(end)));
      RecordingProbeHost host;
      host.bKeepSilentPort = end == End::Yes;
      CPortProbe probe(host, kRates);
      probe.SelectKind(line);
      host.Clear();
      probe.Connect(7);
      EXPECT_THAT(host.Calls(), ElementsAre("OpenSerialPort(7, overlapped)", "ShowKind(0)", "SubscribePort([PING])",
                                            "Send([PING])", "StartTicks()"));
      EXPECT_EQ(probe.GetPortKind(), PORT_KIND_PROBING);
      EXPECT_EQ(probe.GetLineKind(), line);
      // Replies the serial probe did not ask for change nothing.
      probe.OnReply("[VERSION]", "[VERSION]1.0\r\n");
      probe.OnReply("[PIOPING]", "[PIOPING]\r\n");
      EXPECT_FALSE(probe.IsConnected());

      if (end == End::Answered) {
        probe.OnTick();
        host.Clear();
        probe.OnReply("[PING]", "[PING]COM1\r\n");
        EXPECT_THAT(host.Calls(), ElementsAre("StopTicks()", "ShowKind(" + std::to_string(line) + ")", "ShowConnected()",
                                              "UnsubscribePort([PING])", "CloseIfAsked()"));
        EXPECT_TRUE(probe.IsConnected());
        EXPECT_EQ(probe.GetPortKind(), line);
        continue;
      }
      probe.OnTick();
      probe.OnTick();
      EXPECT_EQ(host.Count("Send([PING])"), 3);
      EXPECT_EQ(host.Count("AskNoPingAnswer()"), 0);
      probe.OnTick();
      EXPECT_EQ(host.Count("Send([PING])"), 3);
      EXPECT_EQ(host.Count("AskNoPingAnswer()"), 1);
      EXPECT_EQ(probe.IsConnected(), end == End::Yes);
      EXPECT_EQ(probe.GetPortKind(), line);
      EXPECT_EQ(host.Count("CloseSerialPort()"), end == End::No ? 1 : 0);
      if (end == End::No) {
        EXPECT_THAT(host.Calls(), Contains("FillPortList()"));
        EXPECT_EQ(host.Calls().back(), "SetButtons(1, 0)");
      }
    }
  }
}

// The receiver may answer, or the port go, while the question is up: the answer then changes
// nothing, neither closing a link that came up nor keeping one that went.
TEST(PortProbe, WhatHappensWhileTheQuestionIsUpStands) {
  for (const bool answered : {true, false}) {
    for (const bool keep : {true, false}) {
      SCOPED_TRACE(std::string(answered ? "answered" : "lost") + (keep ? ", Yes" : ", No"));
      RecordingProbeHost host;
      CPortProbe probe(host, kRates);
      host.bKeepSilentPort = keep;
      host.whileAsking = [&] {
        if (answered) probe.OnReply("[PING]", "[PING]COM1\r\n");
        else probe.OnSerialLinkLost("The receiver port hung up or failed.");
      };
      probe.SelectKind(PORT_KIND_COM);
      probe.Connect(6);
      for (int tick = 0; tick < 3; ++tick) probe.OnTick();
      ASSERT_EQ(host.Count("AskNoPingAnswer()"), 1);
      EXPECT_EQ(probe.IsConnected(), answered);
      EXPECT_EQ(probe.GetPortKind(), PORT_KIND_COM);
      EXPECT_EQ(host.Count("CloseSerialPort()"), 0);
      EXPECT_EQ(host.Count("ShowConnected()"), answered ? 1 : 0);
    }
  }
}

// The search starts at 57600 and tries each rate three times in list order, wrapping round; the rate
// that answers "[VERSION]" is then probed with "[PING]".
TEST(PortProbe, TheBaudSearchTriesEachRateInTurnAndProbesTheOneThatAnswers) {
  RecordingProbeHost host;
  CPortProbe probe(host, kRates);
  probe.SelectKind(PORT_KIND_USB);
  probe.StartAutoBaud();
  EXPECT_EQ(probe.GetPortKind(), PORT_KIND_AUTO_BAUD);
  EXPECT_EQ(probe.GetLineKind(), PORT_KIND_USB);
  EXPECT_THAT(host.Calls(), Contains("OpenSerialPort(6, overlapped)"));
  EXPECT_THAT(host.Calls(), Contains("EnableAutoBaud(0)"));
  std::vector<std::string> changes;
  while (host.Count("ReconfigureSerialPort(1)") == 0) {
    ASSERT_LT(host.Count("Send([VERSION])"), 24) << "the search went round without reaching 2400";
    probe.OnTick();
  }
  std::vector<std::string> notes;
  for (const std::string& call : host.Calls()) {
    if (call.starts_with("ReconfigureSerialPort")) changes.push_back(call);
    if (call.starts_with("ShowNote")) notes.push_back(call);
  }
  EXPECT_THAT(changes, ElementsAre("ReconfigureSerialPort(7)", "ReconfigureSerialPort(0)", "ReconfigureSerialPort(1)"));
  // Each rate tried is told as the search comes to it.
  EXPECT_THAT(notes, ElementsAre("ShowNote(Auto Baud: trying 57600 baud (1 of 8)...)", "ShowNote(Auto Baud: trying 115200 baud (2 of 8)...)",
                                 "ShowNote(Auto Baud: trying 1200 baud (3 of 8)...)", "ShowNote(Auto Baud: trying 2400 baud (4 of 8)...)"));
  EXPECT_EQ(host.Count("Send([VERSION])"), 10);

  host.Clear();
  probe.OnReply("[VERSION]", "[VERSION]BOOT1,1.1.5\r\n");
  EXPECT_THAT(host.Calls(), ElementsAre("StopTicks()", "UnsubscribePort([VERSION])", "ShowKind(0)", "SubscribePort([PING])",
                                        "Send([PING])", "StartTicks()"));
  probe.OnReply("[PING]", "[PING]USB\r\n");
  EXPECT_TRUE(probe.IsConnected());
  EXPECT_EQ(probe.GetPortKind(), PORT_KIND_USB);
}

// Auto Baud on a line connected at a rate the receiver does not speak lets the line go before it
// opens the port anew for the search, whatever the timing of the line's own threads.
TEST(PortProbe, AutoBaudLetsAConnectedLineGoBeforeItSearches) {
  for (const int line : {PORT_KIND_COM, PORT_KIND_USB}) {
    SCOPED_TRACE(line);
    RecordingProbeHost host;
    CPortProbe probe(host, kRates);
    probe.SelectKind(line);
    probe.Connect(7);
    probe.OnReply("[PING]", "[PING]COM1\r\n");
    ASSERT_TRUE(probe.IsConnected());
    host.Clear();
    probe.StartAutoBaud();
    const std::vector<std::string>& calls = host.Calls();
    const auto close = std::find(calls.begin(), calls.end(), "CloseSerialPort()");
    const auto open = std::find(calls.begin(), calls.end(), "OpenSerialPort(6, overlapped)");
    ASSERT_NE(open, calls.end());
    EXPECT_LT(close, open) << "the search opened the port while the connected line still held it";
    EXPECT_FALSE(probe.IsConnected()) << "the search counts as a connected line";
    EXPECT_EQ(probe.GetPortKind(), PORT_KIND_AUTO_BAUD);
    EXPECT_EQ(probe.GetLineKind(), line);
  }
}

// Three ways a search ends without a receiver: no rate answers, the port cannot take the next
// rate, the port does not open at all. Each leaves the port closed and says why.
TEST(PortProbe, ABaudSearchThatFindsNothingEndsClosedAndSaysWhy) {
  struct Case {
    const char* name;
    bool opens;
    bool reconfigures;
    std::string said;  // the call that tells the user
    int versionProbes;
  };
  const Case cases[] = {
      {"silence", true, true,
       "Inform(No receiver answered at any baud rate on this port.\r\nPlease check power and cables and try again.)", 24},
      {"rate refused", true, false,
       "Inform(The port could not be set to 115200 baud, so the automatic baud search has stopped.\r\n"
       "Please check power and cables and try again.)",
       3},
      {"no port", false, true, "ReportOpenFailure(serial)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingProbeHost host;
    host.bOpens = c.opens;
    host.bReconfigures = c.reconfigures;
    CPortProbe probe(host, kRates);
    probe.SelectKind(PORT_KIND_COM);
    probe.StartAutoBaud();
    for (int tick = 0; tick < 30 && host.Count(c.said) == 0; ++tick) probe.OnTick();
    EXPECT_EQ(host.Count(c.said), 1);
    EXPECT_EQ(host.Count("Send([VERSION])"), c.versionProbes);
    EXPECT_EQ(host.Count("CloseSerialPort()"), 1);
    EXPECT_EQ(probe.GetPortKind(), PORT_KIND_COM);
    EXPECT_FALSE(probe.IsConnected());
    EXPECT_THAT(host.Calls(), Contains("ShowDisconnected()"));
    // Nothing goes on once it ended.
    probe.OnTick();
    EXPECT_EQ(host.Count("Send([VERSION])"), c.versionProbes);
  }
}

// A Bluetooth link: a keep-alive after five quiet seconds; a silent receiver's port is closed five
// seconds after the probe and reopened ten seconds later; a failed reopen ends the cycle.
TEST_F(PortProbeTest, ABluetoothLinkKeepsAliveAndReopensASilentReceiversPort) {
  host.strPortName = "/dev/rfcomm0";
  probe.SelectKind(PORT_KIND_BLUETOOTH);
  host.Clear();
  probe.Connect(6);
  EXPECT_THAT(host.Calls(), ElementsAre("OpenSerialPort(6)", "StartTicks()", "SubscribePort([PIOPING])", "SetButtons(0, 1)",
                                        "CloseIfAsked()"));
  EXPECT_EQ(probe.GetBluetoothState(), BLUETOOTH_STATE_OPENED);

  m_nNow += 5;
  Tick();
  EXPECT_EQ(host.Count("Send([PIOPING])"), 0) << "five seconds are not yet more than five";
  m_nNow += 1;
  Tick();
  EXPECT_EQ(host.Count("Send([PIOPING])"), 1);
  EXPECT_EQ(probe.GetBluetoothState(), BLUETOOTH_STATE_PROBED);
  probe.OnReply("[PIOPING]", "[PIOPING]\r\n");
  EXPECT_TRUE(probe.IsConnected());
  EXPECT_EQ(probe.GetBluetoothState(), BLUETOOTH_STATE_OPENED);

  // Silent: probed, then closed once the probe went unanswered for more than five seconds, and
  // only while the manager's port is still this one.
  m_nNow += 6;
  Tick();
  EXPECT_EQ(probe.GetBluetoothState(), BLUETOOTH_STATE_PROBED);
  m_nNow += 6;
  host.bCurrentPort = false;
  Tick();
  EXPECT_EQ(probe.GetBluetoothState(), BLUETOOTH_STATE_PROBED);
  host.bCurrentPort = true;
  host.Clear();
  Tick();
  EXPECT_THAT(host.Calls(), ElementsAre("DropSerialPort()", "ShowLinkLost(The receiver stopped answering. Reopening...)"));
  EXPECT_EQ(probe.GetBluetoothState(), BLUETOOTH_STATE_CLOSED);
  EXPECT_FALSE(probe.IsConnected());

  m_nNow += 10;
  Tick();
  EXPECT_EQ(host.Count("OpenSerialPort(6)"), 0);
  m_nNow += 1;
  host.Clear();
  Tick();
  EXPECT_THAT(host.Calls(), ElementsAre("OpenSerialPort(6)", "SubscribePort([PIOPING])"));
  EXPECT_EQ(probe.GetBluetoothState(), BLUETOOTH_STATE_OPENED);

  // A hang-up hands the link to the cycle at once; the reopen fails and says so.
  probe.OnSerialLinkLost("The receiver port hung up or failed.");
  EXPECT_EQ(probe.GetBluetoothState(), BLUETOOTH_STATE_CLOSED);
  EXPECT_THAT(host.Calls(), Contains("ShowLinkLost(The receiver port hung up or failed. Reopening...)"));
  host.bOpens = false;
  m_nNow += 11;
  host.Clear();
  Tick();
  EXPECT_THAT(host.Calls(), Contains("Inform(The Bluetooth port /dev/rfcomm0 could not be reopened; the receiver is not "
                                     "connected.\r\nPlease check the receiver and its Bluetooth link, then connect again.)"));
  EXPECT_THAT(host.Calls(), Contains("StopTicks()"));
  EXPECT_EQ(probe.GetBluetoothState(), BLUETOOTH_STATE_IDLE);
  EXPECT_EQ(probe.GetPortKind(), PORT_KIND_BLUETOOTH);
  m_nNow += 60;
  host.Clear();
  Tick();
  EXPECT_EQ(host.Count("OpenSerialPort(6)"), 0) << "nothing reopens the port behind the user";
}

// While a log file plays back nothing opens a link: neither Connect in any kind nor Auto Baud (a
// connected line is not let go of), nor a Bluetooth link's reopen, which ends its cycle instead.
TEST(PortProbe, NoLinkOpensWhileALogFilePlaysBack) {
  struct Case {
    const char* name;
    int kind;
    std::function<void(CPortProbe&, RecordingProbeHost&)> before;  // while nothing plays
    std::function<void(CPortProbe&)> act;
  };
  const auto connectedLine = [](CPortProbe& probe, RecordingProbeHost&) {
    probe.Connect(7);
    probe.OnReply("[PING]", "[PING]\r\n");
  };
  const auto bluetoothDown = [](CPortProbe& probe, RecordingProbeHost&) {
    probe.Connect(6);
    probe.OnSerialLinkLost("The receiver port hung up or failed.");
  };
  const Case cases[] = {
      {"Connect, COM", PORT_KIND_COM, nullptr, [](CPortProbe& p) { p.Connect(7); }},
      {"Connect, USB", PORT_KIND_USB, nullptr, [](CPortProbe& p) { p.Connect(7); }},
      {"Connect, Bluetooth", PORT_KIND_BLUETOOTH, nullptr, [](CPortProbe& p) { p.Connect(6); }},
      {"Connect, Ethernet", PORT_KIND_ETHERNET, nullptr, [](CPortProbe& p) { p.Connect(0); }},
      {"Auto Baud", PORT_KIND_COM, nullptr, [](CPortProbe& p) { p.StartAutoBaud(); }},
      {"Auto Baud on a connected line", PORT_KIND_USB, connectedLine, [](CPortProbe& p) { p.StartAutoBaud(); }},
      {"a Bluetooth link's reopen", PORT_KIND_BLUETOOTH, bluetoothDown, [](CPortProbe& p) { p.OnTick(); }},
  };
  std::int64_t now = 1000000;
  SetStateClock([&now] { return now * 1000; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingProbeHost host;
    CPortProbe probe(host, kRates);
    probe.SelectKind(c.kind);
    if (c.before) c.before(probe, host);
    const bool wasConnected = probe.IsConnected();
    const int kind = probe.GetPortKind();
    host.Clear();
    host.bPlayingBack = true;
    now += 60;
    c.act(probe);
    EXPECT_THAT(host.Calls(), Contains("RefuseWhilePlayingBack()"));
    for (const std::string& call : host.Calls()) {
      EXPECT_THAT(call, Not(testing::AnyOf(StartsWith("Open"), StartsWith("CloseSerialPort"), StartsWith("Send"),
                                           StartsWith("ShowConnected"))));
    }
    EXPECT_EQ(probe.IsConnected(), wasConnected);
    if (c.kind == PORT_KIND_BLUETOOTH && c.before) {
      EXPECT_EQ(probe.GetBluetoothState(), BLUETOOTH_STATE_IDLE) << "the cycle goes on under the playback";
      host.Clear();
      now += 60;
      probe.OnTick();
      EXPECT_EQ(host.Count("OpenSerialPort(6)"), 0);
    } else {
      EXPECT_EQ(probe.GetPortKind(), kind);
    }
  }
  SetStateClock(nullptr);
}

// Ethernet: four pings, then four releases, then the link closes; an answered ping connects and
// asks for the receiver's parameters; Disconnect releases and closes on the receiver's "[OK]".
TEST_F(PortProbeTest, EthernetPingsReleasesAndClosesOnTheReceiversOk) {
  probe.SelectKind(PORT_KIND_ETHERNET);
  probe.Connect(-1);
  EXPECT_EQ(probe.GetEthernetState(), ETHERNET_STATE_PINGING);
  probe.OnReply("[OK]", "[OK]\r\n");
  EXPECT_EQ(probe.GetEthernetState(), ETHERNET_STATE_PINGING) << "an [OK] releases nothing while pinging";
  Tick(7);
  EXPECT_EQ(host.Count("SendEthernet([PING])"), 4);
  EXPECT_EQ(host.Count("SendEthernet([ETHVCOM]ON,0.0.0.0,0)"), 4);
  EXPECT_EQ(host.Count("CloseEthernet()"), 0);
  Tick();
  EXPECT_EQ(host.Count("CloseEthernet()"), 1);
  EXPECT_EQ(probe.GetEthernetState(), ETHERNET_STATE_IDLE);
  EXPECT_FALSE(probe.IsConnected());

  host.Clear();
  probe.Connect(-1);
  probe.OnReply("[PING]", "[PING] eth1\r\n");
  EXPECT_TRUE(probe.IsConnected());
  EXPECT_EQ(probe.GetEthernetState(), ETHERNET_STATE_CONNECTED);
  EXPECT_THAT(host.Calls(), Contains("SubscribeEthernet([ETHVCOM])"));
  EXPECT_EQ(host.Calls().back(), "Send([ETHVCOM])");

  host.Clear();
  probe.Disconnect();
  EXPECT_EQ(probe.GetEthernetState(), ETHERNET_STATE_RELEASING);
  EXPECT_THAT(host.Calls(), ElementsAre("SubscribeEthernet([OK])", "SendEthernet([ETHVCOM]ON,0.0.0.0,0)", "StartTicks()"));
  host.Clear();
  probe.OnReply("[OK]", "[OK]\r\n");
  EXPECT_THAT(host.Calls(), ElementsAre("StopTicks()", "UnsubscribeEthernet([OK])", "CloseEthernet()", "ShowKind(4)",
                                        "ShowDisconnected()"));
  EXPECT_EQ(probe.GetEthernetState(), ETHERNET_STATE_IDLE);

  // A link that would not open is reported, and the dialog goes back to the serial port.
  host.bEthernetOpens = false;
  host.Clear();
  probe.Connect(-1);
  EXPECT_EQ(host.Calls().back(), "ReportOpenFailure(ethernet)");
  EXPECT_EQ(probe.GetPortKind(), PORT_KIND_COM);
}

// The parameters reply counts only when it names the port the ping reached; its second field, and
// its third when a comma follows it, are shown.
TEST(PortProbe, TheEthernetParametersOfThePortThePingReachedAreShown) {
  struct Case {
    const char* reply;
    const char* note;  // null: nothing shown
  };
  const Case cases[] = {
      {"[ETHVCOM]ETH2,OFF,10.0.0.9,5017\r\n", nullptr},
      {"[ETHVCOM] eth1, on ,0.0.0.0,0\r\n", "Remote Ethernet Connection Parameters: ON, 0.0.0.0"},
      {"[ETHVCOM]ETH1,ON,10.0.0.9\r\n", "Remote Ethernet Connection Parameters: ON, "},
      {"[ETHVCOM]ETH1\r\n", "Remote Ethernet Connection Parameters: , "},
      {"[ETHVCOM]", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    RecordingProbeHost host;
    CPortProbe probe(host, kRates);
    probe.SelectKind(PORT_KIND_ETHERNET);
    probe.Connect(-1);
    probe.OnReply("[PING]", "[PING]ETH1\r\n");
    host.Clear();
    probe.OnReply("[ETHVCOM]", c.reply);
    if (c.note) {
      EXPECT_THAT(host.Calls(), ElementsAre(std::string("ShowNote(") + c.note + ")", "UnsubscribeEthernet([ETHVCOM])"));
    } else {
      EXPECT_TRUE(host.Calls().empty());
    }
  }
}

// A link lost under the dialog ends in the kind it came from and says why; a release under way
// ends as the user asked, without a word.
TEST(PortProbe, ALostLinkEndsInItsOwnKindAndSaysWhy) {
  struct Case {
    int state;
    int error;
    std::string note;  // empty: none
  };
  const Case cases[] = {
      {ETHERNET_STATE_CONNECTED, 0, "Connection lost: 127.0.0.1:40123. The receiver closed the connection."},
      {ETHERNET_STATE_CONNECTED, ECONNRESET, "Connection lost: 127.0.0.1:40123. The receiver closed the connection."},
      {ETHERNET_STATE_CONNECTED, ETIMEDOUT, "Connection lost: 127.0.0.1:40123. The receiver stopped answering."},
      {ETHERNET_STATE_PINGING, ECONNREFUSED, "No connection to 127.0.0.1:40123. The receiver refused the connection."},
      {ETHERNET_STATE_PINGING, EHOSTUNREACH,
       "No connection to 127.0.0.1:40123. " + std::string(std::strerror(EHOSTUNREACH)) + "."},
      {ETHERNET_STATE_RELEASING, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.error));
    RecordingProbeHost host;
    CPortProbe probe(host, kRates);
    probe.SelectKind(PORT_KIND_ETHERNET);
    probe.Connect(-1);
    if (c.state != ETHERNET_STATE_PINGING) probe.OnReply("[PING]", "[PING]ETH1\r\n");
    if (c.state == ETHERNET_STATE_RELEASING) probe.Disconnect();
    ASSERT_EQ(probe.GetEthernetState(), c.state);
    host.Clear();
    probe.OnEthernetLinkLost(c.error);
    EXPECT_EQ(probe.GetEthernetState(), ETHERNET_STATE_IDLE);
    EXPECT_FALSE(probe.IsConnected());
    EXPECT_EQ(probe.GetPortKind(), PORT_KIND_ETHERNET);
    EXPECT_EQ(host.Count("CloseEthernet()"), 1);
    for (const char* tag : {"[PING]", "[OK]", "[ETHVCOM]"}) EXPECT_THAT(host.Calls(), Contains("UnsubscribeEthernet(" + std::string(tag) + ")"));
    if (c.note.empty()) {
      EXPECT_THAT(host.Calls(), Not(Contains(StartsWith("ReportLinkLost"))));
    } else {
      EXPECT_EQ(host.Calls().back(), "ReportLinkLost(" + c.note + ")");
    }
    // Once down, a second notice is old news, and so is a reply the link brought before it went:
    // it must not cover up why the link went.
    host.Clear();
    probe.OnEthernetLinkLost(c.error);
    probe.OnReply("[ETHVCOM]", "[ETHVCOM]ETH1,ON,0.0.0.0,0\r\n");
    EXPECT_TRUE(host.Calls().empty());
  }

  // A serial port lost while it was probed, or in the middle of a baud search.
  for (const bool search : {false, true}) {
    SCOPED_TRACE(search ? "search" : "probe");
    RecordingProbeHost host;
    CPortProbe probe(host, kRates);
    probe.SelectKind(PORT_KIND_USB);
    if (search) probe.StartAutoBaud();
    else probe.Connect(3);
    host.Clear();
    probe.OnSerialLinkLost("The receiver port was closed.");
    EXPECT_THAT(host.Calls(), Contains("ReleaseLostPort()"));
    EXPECT_THAT(host.Calls(), Contains("StopTicks()"));
    EXPECT_THAT(host.Calls(), Contains("ShowDisconnected()"));
    EXPECT_EQ(host.Calls().back(), "ReportLinkLost(Connection lost: /dev/ttyUSB0. The receiver port was closed.)");
    EXPECT_EQ(probe.GetPortKind(), PORT_KIND_USB);
    EXPECT_FALSE(probe.IsConnected());
  }
}
