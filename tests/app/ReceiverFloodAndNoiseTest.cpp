// What a link brings that the views never show is named for what it is, through the real port
// dialog, the simulated receiver on TCP or UDP and the whole main frame: bytes that form no
// message are noise, not silence, and what the console could not take is told as dropped. The
// state clock is the test's; it moves a second per frame tick.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "dialogs/ConfigureCOMPortDlg.h"
#include "io/TVXVeviRO.h"
#include "io/TVXVeviROConfigurator.h"
#include "tests/app/ReceiverLinkFixture.h"
#include "tests/simreceiver/SimReceiver.h"

namespace {

class ReceiverFloodAndNoiseTest : public ReceiverLinkFixture {
 protected:
  void SetUp() override { BuildShownFrame(); }
};

// A receiver that pours out more than the console takes: the frame does not pump while it comes,
// so its windows fall behind and the road drops what has no room. The control-port pane then tells
// the bytes dropped, until the link is connected anew.
TEST_F(ReceiverFloodAndNoiseTest, WhatALinkBroughtBeyondTheConsolesRoomIsToldInTheStatusBar) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Tcp);
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  const QString connected = ControlPane();
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  const std::uint64_t before = CTVXVeviRO::GetLiveDrops().nBytes;

  // Noise, which the views pass over, so they soon catch up with what was not dropped.
  std::string flood;
  while (flood.size() < 4 * VEVIRO_RECEIVE_QUEUE_BYTES) flood += "bytes that form no message, pouring in ";
  const std::uint64_t read = manager->GetEthernetReceivedBytes() + flood.size();
  sim->Send(flood);
  // Waits, handling nothing, until the link has read all of it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventWaitMs);
  while (manager->GetEthernetReceivedBytes() < read && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(manager->GetEthernetReceivedBytes(), read);
  ASSERT_GT(CTVXVeviRO::GetLiveDrops().nBytes, before);

  // (The count is whole once the link's last read has been handed over.)
  const auto told = [&] {
    return connected.toStdString() + ": " + std::to_string(CTVXVeviRO::GetLiveDrops().nBytes - before) +
           " bytes from the receiver dropped (more came than the console can take)";
  };
  ASSERT_TRUE(TickUntil([&] { return ControlPane().toStdString() == told(); }))
      << ControlPane().toStdString() << "\n" << told();
  EXPECT_TRUE(Port().IsConnected());

  // A new connection starts with nothing dropped (once the views have what was not).
  ASSERT_TRUE(RunEventsUntil([] {
    const CTVXVeviRO::SReceiveHold hold = CTVXVeviRO::GetReceiveHold();
    return hold.nQueued == 0 && hold.nDelivering == 0;
  }));
  Click(Port(), CConfigureCOMPortDlg::IDC_BTN_DISCONNECT);
  ASSERT_TRUE(RunEventsUntil([&] { return !manager->IsEthernetOpen(); }));
  auto next = CSimReceiver::Create(CSimReceiver::Link::Tcp);
  ASSERT_NO_FATAL_FAILURE(Connect(*next));
  Tick();
  EXPECT_EQ(ControlPane().toStdString(), connected.toStdString());
}

// A UDP receiver that sends only noise once it answered: the status bar says that bytes come but
// form no message (a network link has no baud rate to blame), and when the port dialog gives the
// link up after ten seconds it says the same, not that nothing came.
TEST_F(ReceiverFloodAndNoiseTest, AUdpLinkOfNoiseIsToldAsNoiseNotSilence) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Udp);
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  const QString connected = ControlPane();
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  const auto noise = [&] {
    const std::uint64_t before = manager->GetEthernetReceivedBytes();
    sim->Send("no frame in here, only noise\r\n");
    // (The port dialog may give the link up meanwhile.)
    EXPECT_TRUE(RunEventsUntil([&] { return manager->GetEthernetReceivedBytes() > before || !Port().IsConnected(); }));
  };
  ASSERT_TRUE(TickUntil([&] {
    noise();
    return ControlPane().contains("No receiver message for 3 s");
  })) << ControlPane().toStdString();
  EXPECT_EQ(ControlPane().toStdString(), connected.toStdString() + ": No receiver message for 3 s (bytes come but form none)");

  ASSERT_TRUE(TickUntil([&] {
    if (!Port().IsConnected()) return true;
    noise();
    return false;
  })) << ControlPane().toStdString();
  EXPECT_EQ(Port().GetDlgItemText(CConfigureCOMPortDlg::IDC_STATIC_REMOTE).toStdString(),
            "Connection lost: 127.0.0.1:" + std::to_string(sim->Port()) +
                ". No receiver message for 10 s (bytes come but form none).");
  EXPECT_FALSE(manager->IsEthernetOpen());
}

}  // namespace
