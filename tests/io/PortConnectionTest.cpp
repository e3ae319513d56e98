// Whole connections through the connection manager, as the dialogs make them: a serial port on a
// pseudo-terminal, a polled serial port, and UDP and TCP links on 127.0.0.1, each against the
// simulated receiver, with a window subscribed to the replies.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "io/TVXErrorCounters.h"
#include "io/TVXVeviRO.h"
#include "io/TVXVeviROCallBackSubscriber.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"
#include "io/TVXVeviROPortDevices.h"
#include "io/TVXVeviROStringParser.h"
#include "io/UDPSocket.h"
#include "io/VeviROStatus.h"
#include "platform/MessageBox.h"
#include "platform/Time.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/TempDir.h"
#include "tests/common/TestWindow.h"
#include "tests/simreceiver/SimReceiver.h"

namespace {

class PortConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterVeviROPortDevices();
    manager_ = CTVXVeviROConfigurator::GetInstance();
    window_ = std::make_unique<TestWindow>();
    manager_->AddListener(window_->Handle());
  }
  void TearDown() override {
    window_.reset();
    CTVXVeviROConfigurator::DestroyInstance();
  }

  // Names of the packets the window received, in order.
  std::vector<std::string> Received() const {
    std::vector<std::string> names;
    for (const auto& m : window_->Messages(WM_TVX_RX_PACKET))
      names.push_back(reinterpret_cast<const CTVXVeviROPacket*>(m.lParam)->GetMessageName());
    return names;
  }
  std::size_t CountReceived(const std::string& name) const {
    std::size_t n = 0;
    for (const std::string& received : Received()) n += received == name ? 1 : 0;
    return n;
  }
  std::string TextOfFirst(const std::string& name) const {
    for (const auto& m : window_->Messages(WM_TVX_RX_PACKET)) {
      const auto* packet = reinterpret_cast<const CTVXVeviROPacket*>(m.lParam);
      if (packet->GetMessageName() == name) return std::string(packet->GetText(), packet->GetLength());
    }
    return {};
  }
  bool PumpUntilReceived(const std::string& name, std::size_t count = 1) {
    return PumpUntil([&] { return CountReceived(name) >= count; });
  }
  HWND Window() const { return window_->Handle(); }

  CTVXVeviROConfigurator* manager_ = nullptr;
  std::unique_ptr<TestWindow> window_;
};

std::string SerialSettings(const std::string& path, int baud) { return path + "," + std::to_string(baud) + ",N,KIVO,0,0"; }

TEST_F(PortConnection, SerialPortPingsStreamsLogsReconfiguresSurvivesUnplugAndReopens) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty, {});
  const std::string path = sim->DevicePath();
  ASSERT_TRUE(manager_->OpenPort(SerialSettings(path, 115200), true, RECEIVER_PORT_INDEX));
  EXPECT_TRUE(manager_->IsCurrentPort(path));

  ASSERT_TRUE(manager_->SubscribePort("[PING]", Window(), RECEIVER_PORT_INDEX));
  ASSERT_TRUE(manager_->SendCommand("[PING]\r\n", Window(), RECEIVER_PORT_INDEX));
  ASSERT_TRUE(PumpUntilReceived("[PING]"));
  EXPECT_EQ(TextOfFirst("[PING]"), "[PING]1\r\n");

  ASSERT_TRUE(manager_->SubscribePort("[PVT1B]", Window(), RECEIVER_PORT_INDEX));
  sim->Stream({"PVT1B"}, 10, 5);
  ASSERT_TRUE(PumpUntilReceived("[PVT1B]", 5));
  ASSERT_TRUE(sim->WaitEpochs(5, kEventWaitMs));
  // The link counts what it brought: a count that stands still is a receiver that sends nothing.
  EXPECT_EQ(manager_->GetPortReceivedBytes(RECEIVER_PORT_INDEX), sim->SentSize());

  // The log holds exactly what the receiver sent while it was open.
  TempDir dir;
  const std::string logPath = dir.File("receiver.DAT").string();
  std::string logSettings;
  ASSERT_EQ(BuildLogSettingsText(logPath, logSettings), VEVIRO_OK);
  ASSERT_TRUE(manager_->OpenStream(logSettings, RECEIVER_PORT_INDEX));
  const std::size_t mark = sim->SentSize();
  sim->Stream({"PVT1B"}, 10, 10);
  ASSERT_TRUE(PumpUntilReceived("[PVT1B]", 15));
  ASSERT_TRUE(manager_->CloseStream(RECEIVER_PORT_INDEX));
  ASSERT_TRUE(sim->WaitEpochs(10, kEventWaitMs));
  const std::string sent = sim->Sent().substr(mark);
  EXPECT_EQ(sent.size(), 10 * CSimReceiver::BuildMessage("PVT1B", 0).size());
  EXPECT_EQ(TempDir::ReadFile(logPath), sent);

  // A new rate applies to the open port at once; the receiver answers at its own rate only.
  sim->SetBaud(57600);
  ASSERT_TRUE(manager_->ReconfigurePort(SerialSettings(path, 57600), RECEIVER_PORT_INDEX));
  EXPECT_EQ(sim->LineBaud(), 57600);
  ASSERT_TRUE(manager_->SendCommand("[PING]\r\n", Window(), RECEIVER_PORT_INDEX));
  ASSERT_TRUE(PumpUntilReceived("[PING]", 2));

  // Closed and opened again, the port works as before.
  ASSERT_TRUE(manager_->ClosePort(RECEIVER_PORT_INDEX));
  EXPECT_FALSE(manager_->SendCommand("[PING]\r\n", Window(), RECEIVER_PORT_INDEX));
  EXPECT_EQ(manager_->GetPortReceivedBytes(RECEIVER_PORT_INDEX), 0u);
  ASSERT_TRUE(manager_->OpenPort(SerialSettings(path, 57600), true, RECEIVER_PORT_INDEX));
  ASSERT_TRUE(manager_->SubscribePort("[PING]", Window(), RECEIVER_PORT_INDEX));
  ASSERT_TRUE(manager_->SendCommand("[PING]\r\n", Window(), RECEIVER_PORT_INDEX));
  ASSERT_TRUE(PumpUntilReceived("[PING]", 3));

  // Pulling the plug: sends fail (the dialogs then ask to check power and cables), nothing hangs.
  sim->Unplug();
  EXPECT_TRUE(PumpUntil([&] { return !manager_->SendCommand("[PING]\r\n", Window(), RECEIVER_PORT_INDEX); }));
  EXPECT_TRUE(manager_->ClosePort(RECEIVER_PORT_INDEX));
  EXPECT_FALSE(manager_->IsPortOpen(RECEIVER_PORT_INDEX));
}

TEST_F(PortConnection, PolledPortAnswersAndRejectsAMissingDevice) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty, {});
  ASSERT_TRUE(manager_->OpenPort(SerialSettings(sim->DevicePath(), 115200), false, RECEIVER_PORT_INDEX));
  ASSERT_TRUE(manager_->SubscribePort("[PIOPING]", Window(), RECEIVER_PORT_INDEX));
  ASSERT_TRUE(manager_->SendCommand("[PIOPING]\r\n", Window(), RECEIVER_PORT_INDEX));
  ASSERT_TRUE(PumpUntilReceived("[PIOPING]"));
  ASSERT_TRUE(manager_->ClosePort(RECEIVER_PORT_INDEX));

  EXPECT_FALSE(manager_->OpenPort(SerialSettings("/dev/no-such-port", 115200), false, RECEIVER_PORT_INDEX));
  EXPECT_FALSE(manager_->OpenPort(SerialSettings("/dev/no-such-port", 115200), true, RECEIVER_PORT_INDEX));
  EXPECT_FALSE(manager_->IsPortOpen(RECEIVER_PORT_INDEX));
}

class EthernetConnection : public PortConnection, public ::testing::WithParamInterface<CSimReceiver::Link> {};

TEST_P(EthernetConnection, PingsStreamsAndReportsAVanishedReceiver) {
  const bool tcp = GetParam() == CSimReceiver::Link::Tcp;
  auto sim = CSimReceiver::Create(GetParam(), {});
  ASSERT_TRUE(manager_->OpenEthernet("127.0.0.1," + std::to_string(sim->Port()) + (tcp ? ",1" : ",2")));
  ASSERT_TRUE(manager_->SubscribeEthernet("[PING]", Window()));
  ASSERT_TRUE(manager_->SubscribeEthernet("[PVT1B]", Window()));
  ASSERT_TRUE(manager_->SendEthernetCommand("[PING]\r\n", Window()));
  ASSERT_TRUE(PumpUntilReceived("[PING]"));
  EXPECT_EQ(TextOfFirst("[PING]"), "[PING]ETH1\r\n");

  if (!tcp) {
    // A stranger on another local port cannot put receiver data into the link.
    ASSERT_TRUE(sim->SendFromOtherPort(CSimReceiver::BuildMessage("PVT1B", 99)));
  }
  sim->Stream({"PVT1B"}, 5, 10);
  ASSERT_TRUE(PumpUntilReceived("[PVT1B]", 10));
  EXPECT_EQ(CountReceived("[PVT1B]"), 10u);
  // The receiver notes what it sent only after the send, which the link may have read already.
  ASSERT_TRUE(sim->WaitEpochs(10, kEventWaitMs));
  // What the receiver sent is counted, and nothing of the stranger's.
  EXPECT_EQ(manager_->GetEthernetReceivedBytes(), sim->SentSize());

  AddLinkLossWindow(Window());
  sim->Unplug();
  if (tcp) {
    // The end of the connection is told at once, with no send needed to find it.
    ASSERT_TRUE(PumpUntil([&] { return window_->Count(WM_TVX_LINK_LOST) == 1; }));
    const auto opened = window_->Messages(WM_TVX_CONNECTION_CHANGED);
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back().lParam, CONNECTION_ETHERNET_OPENED);
    EXPECT_EQ(window_->Messages(WM_TVX_LINK_LOST)[0].wParam, opened.back().wParam) << "the device that lost its link";
  }
  EXPECT_TRUE(PumpUntil([&] { return !manager_->SendEthernetCommand("[PING]\r\n", Window()); }));
  EXPECT_TRUE(manager_->CloseEthernet());
  EXPECT_FALSE(manager_->IsEthernetOpen());
  RemoveLinkLossWindow(Window());
  // A datagram link has no connection to lose: its receiver may answer again.
  if (!tcp) {
    EXPECT_EQ(window_->Count(WM_TVX_LINK_LOST), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(UdpAndTcp, EthernetConnection,
                         ::testing::Values(CSimReceiver::Link::Udp, CSimReceiver::Link::Tcp),
                         [](const auto& info) { return info.param == CSimReceiver::Link::Udp ? "Udp" : "Tcp"; });

TEST_F(PortConnection, EthernetWithoutAUsableSocketDoesNotOpen) {
  std::vector<std::string> boxes;
  const auto previous = SetMessageBoxHandler([&](HWND, const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return IDOK;
  });
  EXPECT_FALSE(manager_->OpenEthernet("127.0.0.1"));
  EXPECT_FALSE(manager_->IsEthernetOpen());
  EXPECT_EQ(boxes, std::vector<std::string>{"Socket cannot be created."});
  SetMessageBoxHandler(previous);
}

TEST(EthernetCore, DatagramsUpTo4096BytesAreLoggedRawWholeAndLongerOnesAreDropped) {
  RegisterVeviROPortDevices();
  TempDir dir;
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Udp, {});
  CTVXVeviRO core;
  ASSERT_TRUE(core.StartThread());
  int eth = -1;
  ASSERT_TRUE(core.OpenDevice(DEVICE_TYPE_ETHERNET, ("127.0.0.1," + std::to_string(sim->Port()) + ",2").c_str(), &eth));
  const auto path = dir.File("raw.dat");
  int log = -1;
  ASSERT_TRUE(core.OpenStream(DEVICE_TYPE_FILE, (path.string() + ",0,w,b,KIVO,2").c_str(), eth, &log, true));
  TestWindow window;
  ASSERT_EQ(core.SubscribeWindow(eth, "[END]", DELIVERY_POST_PACKET, window.Handle()), VEVIRO_OK);

  ASSERT_EQ(core.WriteCommand(eth, "[PING]\r\n", 8), VEVIRO_OK);  // the receiver learns where to send
  ASSERT_TRUE(sim->WaitPeer(kEventWaitMs));
  const std::string largest(ETHERNET_DATAGRAM_SIZE, 'D');
  sim->Send(largest);
  sim->Send(std::string(ETHERNET_DATAGRAM_SIZE + 1, 'X'));
  sim->Send("[END]\r\n");
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_TVX_RX_PACKET) == 1; }));
  EXPECT_EQ(GetErrorCount(26), 1);
  ASSERT_EQ(core.CloseStream(log, true, eth), VEVIRO_OK);
  EXPECT_EQ(TempDir::ReadFile(path), "[PING]ETH1\r\n" + largest + "[END]\r\n");
}

TEST(EthernetCore, ASendWaitingForItsConnectionHoldsNeitherTheTableNorTheDevice) {
  RegisterVeviROPortDevices();
  // A listener whose queue of waiting connections is full: a further connection hangs in its
  // handshake, so the device's send waits for it.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t size = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  std::vector<int> fillers;
  for (int i = 0; i < 3; ++i) {
    fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    ::connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  }

  CTVXVeviRO core;
  ASSERT_TRUE(core.StartThread());
  int eth = -1;
  const std::string settings = "127.0.0.1," + std::to_string(ntohs(address.sin_port)) + ",1";
  ASSERT_TRUE(core.OpenDevice(DEVICE_TYPE_ETHERNET, settings.c_str(), &eth));
  CTVXVeviRODevice* device = core.FindDevice(eth);
  ASSERT_NE(device, nullptr);
  // The send holds the device's write lock, and only that, for as long as it waits.
  const auto sendWaits = [device] {
    if (!device->GetWriteLock()->TryLock()) return true;
    device->GetWriteLock()->Unlock();
    return false;
  };
  // The send gives the handshake half a second: the look at both locks must fall inside that wait,
  // so a look that a slow machine let pass after the send had ended is taken again with a new send.
  bool seenWaiting = false;
  bool answeredDuringTheSend = false;
  const std::uint64_t deadline = GetTickCount64() + kEventWaitMs;
  while (!answeredDuringTheSend && GetTickCount64() < deadline) {
    std::atomic<bool> sending{true};
    std::thread sender([&] {
      core.WriteCommand(eth, "[PING]\r\n", 8);
      sending = false;
    });
    const bool waiting = PumpUntil([&] { return sendWaits() || !sending; }) && sending;
    seenWaiting = seenWaiting || waiting;
    // Both locks are free while the send waits: the table answers and so does the device.
    core.GetOpenDevices();
    device->GetStatus();
    answeredDuringTheSend = waiting && sendWaits();
    sender.join();
  }
  ASSERT_TRUE(seenWaiting) << "no send ever waited for its connection";
  EXPECT_TRUE(answeredDuringTheSend) << "the table or the device was held while the send waited";
  core.CloseDevice(eth);
  for (const int fd : fillers) ::close(fd);
  ::close(listener);
}

}  // namespace
