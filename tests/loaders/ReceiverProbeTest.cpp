/*
 * Drives a CReceiverProbe by hand: a fake host records what the probe sends, logs and asks, and
 * the tests stand in for both the timer and the receiver. After Start, a test calls OnTimer once
 * per tick and feeds replies in between, so the order of ticks and replies decides which step the
 * probe reaches. Checks are made on the recorded traffic, on the probe's result and state, and on
 * the result handed to the loader.
 */
#include "loaders/protocol/ReceiverProbe.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct FakeProbeHost : IReceiverProbeHost {
  std::vector<std::string> sent;
  std::vector<std::string> log;
  std::vector<int> bauds;
  int timerMs = 0;
  int portBaud = 115200;
  bool tcp = false;
  bool answerYes = false;
  int questions = 0;
  bool stopped = false;
  std::vector<SProbeResult> loaders;

  void SendBinary(const std::string& bytes) override { sent.push_back(bytes); }
  void SetTimerPeriod(int ms) override { timerMs = ms; }
  void AppendLog(const std::string& text) override { log.push_back(text); }
  int PortBaud() override { return portBaud; }
  void SetBaudRate(int baud) override { bauds.push_back(baud); }
  // Returns at once, so a test runs through the probe's pauses without waiting.
  void Pause(int) override {}
  bool IsEthernetTcp() override { return tcp; }
  bool AskBlindStart(const std::string&) override {
    ++questions;
    return answerYes;
  }
  void SearchStopped() override { stopped = true; }
  void RunUnifileLoader(const SProbeResult& result) override { loaders.push_back(result); }

  bool Logged(const std::string& text) const { return std::find(log.begin(), log.end(), text) != log.end(); }
};

// The name passed on ends with the first ']', brackets included, while the bytes are the whole
// packet: "[PING]1\r\n" gives the name "[PING]" and 9 bytes. The data must therefore be looked for
// behind the name.
void Reply(CReceiverProbe& probe, const std::string& packet) {
  probe.OnReply(packet.substr(0, packet.find(']') + 1), reinterpret_cast<const std::uint8_t*>(packet.data()),
                packet.size());
}

}  // namespace

TEST(ReceiverProbe, TypicalRunHandsEverythingToTheLoader) {
  FakeProbeHost host;
  CReceiverProbe probe(host);
  probe.Start();
  EXPECT_EQ(host.timerMs, 1000);
  probe.OnTimer();
  EXPECT_EQ(host.sent.back(), "[PING]\r\n");
  Reply(probe, "[PING]1\r\n");
  EXPECT_TRUE(host.Logged("Received PING for Serial Port : 1"));
  EXPECT_TRUE(host.Logged("...at 115200 baud"));
  probe.OnTimer();
  // Index 0 holds the ping. The second tick makes two sends, with both version queries sharing one
  // string, so adding or splitting a send shifts these indexes.
  EXPECT_EQ(host.sent[1], "[VERSION]\r\n[PIOVERSION]\r\n");
  EXPECT_EQ(host.sent[2], "[PRODUCTINFO]\r\n");
  Reply(probe, "[VERSION]BOOT1, 1.1.5,\r\n");
  Reply(probe, "[VERSION]NAV, VERILON, 01.02.03.04\r\n");
  Reply(probe, "[PIOVERSION]PIOAPP \"VERILON 01.02.03.04\r\n");
  Reply(probe, "[PRODUCTINFO]VERILON-7150,10500 more\r\n");
  // This tick closes the collecting step: whatever has not been answered is logged as a timeout.
  // Missing versions don't stop the run, as the images that did answer are enough; the loader
  // itself starts one tick later.
  probe.OnTimer();
  for (const char* missing : {"Version timeout : Nav Boot 2", "Version timeout : Pio Boot"})
    EXPECT_TRUE(host.Logged(missing)) << missing;
  EXPECT_FALSE(host.Logged("Serial number timeout"));
  EXPECT_TRUE(host.Logged("Images found in the receiver, starting download..."));
  probe.OnTimer();
  ASSERT_EQ(host.loaders.size(), 1u);
  const SProbeResult& r = host.loaders[0];
  EXPECT_EQ(r.nRxPort, 1);
  EXPECT_EQ(r.nProduct, 2);
  EXPECT_EQ(r.astrVersions[0], "BOOT1, 1.1.5,");
  EXPECT_EQ(r.astrVersions[4], "PIOAPP \"VERILON 01.02.03.04");
  EXPECT_TRUE(r.bSerialNumber);
  EXPECT_EQ(r.nSerialNumber, 10500);
  EXPECT_EQ(r.nBaudRate, 115200);
  EXPECT_TRUE(host.stopped);
  EXPECT_EQ(probe.State(), PROBE_IDLE);
}

TEST(ReceiverProbe, PingWordsNameThePort) {
  struct Case {
    const char* word;
    bool tcp;
    int port;
    const char* logged;
  };
  // For Ethernet the host's IsEthernetTcp picks between port 9 and port 10, not the word. Of the
  // digits, "0" and "7" are refused although 7 is a valid port number: that one is reached through
  // "usb2".
  const Case cases[] = {
      {"usb2", false, 7, "Received PING for USB Port : usb2"},
      {"bt", false, 8, "Received PING for Bluetooth Port : bt"},
      {"Eth", false, 9, "Received PING for Ethernet UDP Port : Eth"},
      {"ETH1", true, 10, "Received PING for Ethernet TCP Port : ETH1"},
      {"0", false, 0, "Received PING for Unknown Port: 0"},
      {"7", false, 0, "Received PING for Unknown Port: 7"},
      {"Bx", false, 0, ""},
  };
  for (const Case& c : cases) {
    FakeProbeHost host;
    host.tcp = c.tcp;
    CReceiverProbe probe(host);
    probe.Start();
    probe.OnTimer();
    const std::size_t before = host.log.size();
    Reply(probe, std::string("[PING]") + c.word + "\r\n");
    EXPECT_EQ(probe.Result().nRxPort, c.port) << c.word;
    // An empty text stands for a word that gets no port line at all, not even the "Unknown Port"
    // one, so the log may grow by one entry only.
    if (*c.logged) {
      EXPECT_TRUE(host.Logged(c.logged)) << c.word;
    } else {
      EXPECT_EQ(host.log.size(), before + 1) << c.word;  // "Received PING" only
    }
  }
}

TEST(ReceiverProbe, SilentSerialReceiverSearchesLowerBauds) {
  struct Case {
    int portBaud;
    std::vector<int> tried;
  };
  // The search begins with the port's own baud and goes down from there. 38400 is tried alone,
  // although 19200 and lower rates are used when starting at 115200.
  const Case cases[] = {
      {115200, {115200, 57600, 19200, 9600, 4800}},
      {38400, {38400}},
      {-1, {}},  // no port opened yet: the baud is unknown and nothing is tried
  };
  for (const Case& c : cases) {
    FakeProbeHost host;
    host.portBaud = c.portBaud;
    CReceiverProbe probe(host);
    probe.Start();
    probe.OnTimer();
    Reply(probe, "[PING]1\r\n");  // it answered once on serial port 1, then falls silent
    // The limit of 200 ticks keeps a probe that never returns to idle from hanging the test.
    for (int tick = 0; tick < 200 && probe.State() != PROBE_IDLE; ++tick) probe.OnTimer();
    EXPECT_EQ(host.bauds, c.tried) << c.portBaud;
    EXPECT_TRUE(host.stopped);
    for (const int baud : host.bauds) EXPECT_GT(baud, 0);
  }
}

TEST(ReceiverProbe, NothingEverAnsweredOffersABlindStart) {
  for (const bool yes : {true, false}) {
    FakeProbeHost host;
    host.answerYes = yes;
    CReceiverProbe probe(host);
    probe.Start();
    int ticks = 0;
    while (host.questions == 0 && ticks < 50) {
      probe.OnTimer();
      ++ticks;
    }
    // The question comes on the eleventh tick after Start when no reply arrives. Agreeing only
    // moves the state on; the loader runs on the tick after that, with port 2 in the result.
    EXPECT_EQ(ticks, 11);
    if (yes) {
      EXPECT_EQ(probe.State(), PROBE_START_LOADER);
      probe.OnTimer();
      ASSERT_EQ(host.loaders.size(), 1u);
      EXPECT_EQ(host.loaders[0].nRxPort, 2);
    } else {
      EXPECT_TRUE(host.stopped);
      EXPECT_TRUE(host.loaders.empty());
    }
  }
}

TEST(ReceiverProbe, NoNavigationImageResetsAndWaits) {
  FakeProbeHost host;
  CReceiverProbe probe(host);
  probe.Start();
  probe.OnTimer();
  Reply(probe, "[PING]USB1\r\n");
  probe.OnTimer();
  Reply(probe, "[PRODUCTINFO]CALDERIX\r\n");
  probe.OnTimer();
  EXPECT_TRUE(host.Logged("No images found in the receiver, sending reset"));
  // The reply carries no serial number, yet it counts as received: the flag is set and the number
  // stays -1.
  EXPECT_EQ(probe.Result().nSerialNumber, -1);
  EXPECT_TRUE(probe.Result().bSerialNumber);
  probe.OnTimer();
  EXPECT_EQ(host.sent.back(), "[RESET]\r\n");
  // The tick before this loop sent the reset. These seven ticks are waiting tries 1 to 7; the
  // eighth, after the loop, uses up the tries and starts over with a ping.
  for (int i = 1; i < 8; ++i) probe.OnTimer();
  EXPECT_TRUE(host.Logged("...waiting for the reset to take effect (try 7, of 8), please stand by..."));
  EXPECT_NE(host.sent.back(), "[PING]\r\n");
  probe.OnTimer();
  EXPECT_EQ(host.sent.back(), "[PING]\r\n");
  EXPECT_TRUE(host.Logged("RESET retries expired after 8 tries,  send PING"));
}
