// What a link brings that the views never show is named for what it is, through the real port
// dialog, the simulated receiver on TCP or UDP and the whole main frame: bytes that form no
// message are noise, not silence, and what the console could not take is told as dropped. The
// state clock is the test's; it moves a second per frame tick.

#include <gtest/gtest.h>

#include <ostream>
#include <cstdint>
#include <string>

#include "dialogs/ConfigureCOMPortDlg.h"
#include "io/TVXVeviRO.h"
#include "io/TVXVeviROConfigurator.h"
#include "tests/app/ReceiverLinkFixture.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/TestWindow.h"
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
  // A receiver on TCP waits for the console to read, however long that takes on a loaded machine;
  // the simulator's own limit (output dropped after 100 ms without room) would cut the flood short.
  sim->SetOutputStallLimit(-1);
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  const QString connected = ControlPane();
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  const std::uint64_t before = CTVXVeviRO::GetLiveDrops().nBytes;

  // Noise, which the views pass over, so they soon catch up with what was not dropped.
  std::string flood;
  while (flood.size() < 4 * VEVIRO_RECEIVE_QUEUE_BYTES) flood += "bytes that form no message, pouring in ";
  const std::uint64_t read = manager->GetEthernetReceivedBytes() + flood.size();
  sim->Send(flood);
  // Waits, handling nothing, until the link has read all of it, however slowly a loaded machine
  // reads and frames four times the road's bytes.
  ASSERT_TRUE(WaitWhileMoving([&] { return manager->GetEthernetReceivedBytes() >= read; },
                              [&] { return manager->GetEthernetReceivedBytes(); }, "the bytes the link read"));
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

  // A new connection starts with nothing dropped (once the views have what was not, however slowly
  // a loaded machine hands them the road's megabyte).
  const auto held = [] {
    const CTVXVeviRO::SReceiveHold hold = CTVXVeviRO::GetReceiveHold();
    return std::uint64_t{hold.nQueued} + hold.nDelivering;
  };
  ASSERT_TRUE(RunEventsWhileMoving([&] { return held() == 0; }, held, "the bytes the receive road holds"));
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
  // Everything the link brings, noise too, reaches this window once the link watch has noted it:
  // the frame's next tick hears each second's noise, however late a busy machine notes it.
  TestWindow all;
  ASSERT_TRUE(manager->SubscribeEthernet("ALL", all.Handle()));
  const auto noise = [&] {
    const std::size_t copies = all.Count(WM_TVX_RX_PACKET);
    sim->Send("no frame in here, only noise\r\n");
    // (The port dialog may give the link up meanwhile.)
    EXPECT_TRUE(RunEventsUntil([&] { return all.Count(WM_TVX_RX_PACKET) > copies || !Port().IsConnected(); }));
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

// When the port dialog gives a silent UDP link up, its reason says what the link did last: noise
// that still comes, noise that stopped (and how long nothing at all came), or nothing at all. The
// dialog watches the link at each second of the test's clock.
TEST_F(ReceiverFloodAndNoiseTest, AUdpLinkGivenUpSaysWhatItDidLast) {
  struct Row {
    const char* what;
    int noiseSeconds;  // seconds with noise after the message; -1: every second
    const char* reason;
  };
  const Row rows[] = {
      {"noise throughout", -1, "No receiver message for 10 s (bytes come but form none)."},
      {"noise that stopped", 3,
       "Nothing came from the receiver for 7 s (no receiver message for 10 s: the bytes before formed none)."},
      {"nothing", 0, "Nothing came from the receiver for 10 s."},
  };
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto sim = CSimReceiver::Create(CSimReceiver::Link::Udp);
    ASSERT_NO_FATAL_FAILURE(Connect(*sim));
    TestWindow all;
    ASSERT_TRUE(manager->SubscribeEthernet("ALL", all.Handle()));
    // A receiver message in the first second, then the noise.
    for (int second = 0; second < 20 && Port().IsConnected(); ++second) {
      if (second == 0 || row.noiseSeconds < 0 || second <= row.noiseSeconds) {
        // Handling nothing meanwhile, so that the frame's tick is the first to hear it.
        const std::size_t queued = GetQueuedMessageCount(all.Handle());
        sim->Send(second == 0 ? CSimReceiver::BuildMessage("CVSTATUS1B", 1) : "no frame in here, only noise\r\n");
        ASSERT_TRUE(WaitQueued(all.Handle(), queued + 1));
      }
      Tick();
      Port().SendMessage(WM_TIMER, CConfigureCOMPortDlg::LINK_WATCH_TIMER, 0);
      ASSERT_TRUE(PumpPosted());
    }
    EXPECT_EQ(Port().GetDlgItemText(CConfigureCOMPortDlg::IDC_STATIC_REMOTE).toStdString(),
              "Connection lost: 127.0.0.1:" + std::to_string(sim->Port()) + ". " + row.reason);
    EXPECT_FALSE(manager->IsEthernetOpen());
  }
}

// What the control-port pane says follows what the link does now, on a serial line, over UDP and
// over TCP: the connected link while messages come (noise among them or not), a silence as no data,
// noise as bytes that form no message (on a serial line, pointing to Auto Baud), and noise that
// stopped as the silence it now is, with how long no message came. Each row: what the link does
// every second for so many seconds, and the pane's text after them.
enum class LinkDoes { Messages, Nothing, Noise, MessagesAndNoise };

struct LinkPhase {
  const char* what;
  LinkDoes does;
  int seconds;
  std::string told;  // after the connected text; "{rate}" stands for the serial line's note
};

struct NoiseLink {
  const char* name;
  CSimReceiver::Link link;
};

void PrintTo(const NoiseLink& link, std::ostream* os) { *os << link.name; }

class LinkNoiseTextTest : public ReceiverFloodAndNoiseTest, public ::testing::WithParamInterface<NoiseLink> {};

TEST_P(LinkNoiseTextTest, TheControlPaneSaysWhatTheLinkDoesNow) {
  auto sim = CSimReceiver::Create(GetParam().link);
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  const std::string connected = ControlPane().toStdString();
  const bool serial = GetParam().link == CSimReceiver::Link::Pty;
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  // Everything the link brings, noise too, reaches this window once the link watch has noted it.
  TestWindow all;
  ASSERT_TRUE(serial ? manager->SubscribePort("ALL", all.Handle(), RECEIVER_PORT_INDEX)
                     : manager->SubscribeEthernet("ALL", all.Handle()));
  const std::string noise = "no frame in here, only noise\r\n";
  const LinkPhase phases[] = {
      {"messages", LinkDoes::Messages, 2, ""},
      {"silence", LinkDoes::Nothing, 3, ": No data from the receiver for 3 s"},
      {"messages again", LinkDoes::Messages, 1, ""},
      {"noise", LinkDoes::Noise, 3, ": No receiver message for 3 s (bytes come but form none{rate})"},
      {"noise, then two seconds of silence", LinkDoes::Nothing, 2,
       ": No receiver message for 5 s (bytes come but form none{rate})"},
      {"noise, then silence", LinkDoes::Nothing, 2,
       ": No data from the receiver for 4 s (no receiver message for 7 s: the bytes before formed none)"},
      {"noise again", LinkDoes::Noise, 1, ": No receiver message for 8 s (bytes come but form none{rate})"},
      {"noise, then messages", LinkDoes::Messages, 1, ""},
      {"messages with noise among them", LinkDoes::MessagesAndNoise, 2, ""},
  };
  std::uint32_t sequence = 0;
  for (const LinkPhase& phase : phases) {
    SCOPED_TRACE(phase.what);
    for (int second = 0; second < phase.seconds; ++second) {
      std::string bytes;
      if (phase.does == LinkDoes::Messages || phase.does == LinkDoes::MessagesAndNoise)
        bytes += CSimReceiver::BuildMessage("CVSTATUS1B", ++sequence);
      if (phase.does == LinkDoes::Noise || phase.does == LinkDoes::MessagesAndNoise) bytes += noise;
      if (!bytes.empty()) {
        // Handling nothing meanwhile, so that the frame's tick is the first to hear it.
        const std::size_t queued = GetQueuedMessageCount(all.Handle());
        sim->Send(bytes);
        ASSERT_TRUE(WaitQueued(all.Handle(), queued + (phase.does == LinkDoes::MessagesAndNoise ? 2 : 1)));
      }
      Tick();
      ASSERT_TRUE(PumpPosted());
    }
    std::string told = phase.told;
    if (const auto rate = told.find("{rate}"); rate != std::string::npos)
      told.replace(rate, 6, serial ? ": is the baud rate wrong? Auto Baud finds it" : "");
    EXPECT_EQ(ControlPane().toStdString(), connected + told);
    ASSERT_TRUE(Port().IsConnected());
  }
}

INSTANTIATE_TEST_SUITE_P(Links, LinkNoiseTextTest,
                         testing::Values(NoiseLink{"Serial", CSimReceiver::Link::Pty}, NoiseLink{"Udp", CSimReceiver::Link::Udp},
                                         NoiseLink{"Tcp", CSimReceiver::Link::Tcp}),
                         [](const testing::TestParamInfo<NoiseLink>& info) { return std::string(info.param.name); });

}  // namespace
