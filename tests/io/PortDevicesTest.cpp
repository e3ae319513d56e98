// The serial, polled serial and Ethernet devices against the simulated receiver: a
// pseudo-terminal for the serial ports, UDP and TCP on 127.0.0.1 for the Ethernet device.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "io/TVXErrorCounters.h"
#include "io/TVXVeviRODeviceCOMPort.h"
#include "io/TVXVeviRODeviceEthernet.h"
#include "io/TVXVeviRODevicePollingPort.h"
#include "io/VeviROStatus.h"
#include "platform/MessageBox.h"
#include "tests/simreceiver/SimReceiver.h"

namespace {

constexpr int kWaitMs = 5000;

// Every packet any device delivered, in order.
class Delivered {
 public:
  static Delivered& Instance() {
    static Delivered instance;
    return instance;
  }
  static int Callback(int, CTVXVeviROPacket* packet) {
    Instance().Add(*packet);
    return 0;
  }
  void Clear() {
    std::lock_guard lock(m_mutex);
    m_packets.clear();
  }
  std::vector<CTVXVeviROPacket> Packets() const {
    std::lock_guard lock(m_mutex);
    return m_packets;
  }
  std::size_t CountNamed(const std::string& name) const {
    std::lock_guard lock(m_mutex);
    std::size_t n = 0;
    for (const auto& p : m_packets) n += p.GetMessageName() == name ? 1 : 0;
    return n;
  }
  bool WaitFor(const std::function<bool()>& condition, int timeoutMs = kWaitMs) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      lock.unlock();
      const bool met = condition();
      lock.lock();
      return met;
    });
  }
  bool WaitNamed(const std::string& name, std::size_t count = 1, int timeoutMs = kWaitMs) const {
    return WaitFor([&] { return CountNamed(name) >= count; }, timeoutMs);
  }
  std::string Text(const std::string& name) const {
    std::lock_guard lock(m_mutex);
    for (const auto& p : m_packets)
      if (p.GetMessageName() == name) return std::string(p.GetText(), p.GetLength());
    return {};
  }

 private:
  void Add(const CTVXVeviROPacket& packet) {
    {
      std::lock_guard lock(m_mutex);
      m_packets.push_back(packet);
    }
    m_changed.notify_all();
  }
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::vector<CTVXVeviROPacket> m_packets;
};

// Polls a condition that no delivery signals (a device status) until it holds or time runs out.
bool Eventually(const std::function<bool()>& condition, int timeoutMs = kWaitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::string SerialSettings(const std::string& path, int baud, const std::string& parser = "KIVO") {
  return path + "," + std::to_string(baud) + ",N," + parser + ",0,0";
}

template <typename Device>
std::unique_ptr<Device> StartDevice(int handle) {
  auto device = std::make_unique<Device>();
  device->SetDeviceHandle(handle);
  device->SetReceiveCallback(&Delivered::Callback);
  EXPECT_TRUE(device->CreateThread(ThreadPriority::Normal));
  return device;
}

class SerialPortDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    Delivered::Instance().Clear();
    sim_ = CSimReceiver::Create(CSimReceiver::Link::Pty, {});
  }
  std::unique_ptr<CSimReceiver> sim_;
};

TEST_F(SerialPortDevice, PingReplyAndStreamedFramesArriveByName) {
  auto port = StartDevice<CTVXVeviRODeviceCOMPort>(7);
  ASSERT_EQ(port->Configure(SerialSettings(sim_->DevicePath(), 115200).c_str(), false), VEVIRO_CONFIGURED);
  ASSERT_EQ(port->Open(), VEVIRO_OPEN);
  EXPECT_EQ(sim_->LineBaud(), 115200);

  int written = -1;
  ASSERT_EQ(port->WriteRaw("[PING]\r\n", 8, &written), VEVIRO_OK);
  EXPECT_EQ(written, 8);
  ASSERT_TRUE(Delivered::Instance().WaitNamed("[PING]"));
  EXPECT_EQ(Delivered::Instance().Text("[PING]"), "[PING]1\r\n");
  EXPECT_TRUE(sim_->WaitReceived("[PING]\r\n", kWaitMs));

  sim_->Stream({"PVT1B"}, 20, 5);
  ASSERT_TRUE(Delivered::Instance().WaitNamed("[PVT1B]", 5));
  for (const auto& packet : Delivered::Instance().Packets()) {
    EXPECT_EQ(packet.GetSourceHandle(), 7);
    EXPECT_EQ(packet.GetKind(), PACKET_KIND_KIVO);
  }
  port->Close();
  EXPECT_EQ(port->GetStatus(), VEVIRO_CLOSED);
}

TEST_F(SerialPortDevice, ReconfiguringTheRateTakesEffectOnTheOpenPort) {
  sim_->SetBaud(57600);
  auto port = StartDevice<CTVXVeviRODeviceCOMPort>(8);
  ASSERT_EQ(port->Configure(SerialSettings(sim_->DevicePath(), 115200).c_str(), false), VEVIRO_CONFIGURED);
  ASSERT_EQ(port->Open(), VEVIRO_OPEN);
  // At the wrong rate the receiver hears noise and answers nothing.
  ASSERT_EQ(port->WriteRaw("[PING]\r\n", 8, nullptr), VEVIRO_OK);
  ASSERT_TRUE(sim_->WaitReceived("[PING]", kWaitMs));
  EXPECT_TRUE(sim_->Commands().empty());

  EXPECT_EQ(port->Configure(SerialSettings(sim_->DevicePath(), 57600).c_str(), true), VEVIRO_CONFIGURED);
  EXPECT_EQ(sim_->LineBaud(), 57600);
  EXPECT_EQ(port->GetBaudRate(), 57600);
  ASSERT_EQ(port->WriteRaw("[PING]\r\n", 8, nullptr), VEVIRO_OK);
  EXPECT_TRUE(Delivered::Instance().WaitNamed("[PING]"));
}

TEST_F(SerialPortDevice, WritesAreRefusedWhileClosedAndAfterTheLineIsGone) {
  auto port = StartDevice<CTVXVeviRODeviceCOMPort>(9);
  ASSERT_EQ(port->Configure(SerialSettings(sim_->DevicePath(), 115200).c_str(), false), VEVIRO_CONFIGURED);
  int written = -1;
  EXPECT_EQ(port->WriteRaw("[PING]\r\n", 8, &written), VEVIRO_ERROR);
  EXPECT_EQ(written, 0);

  ASSERT_EQ(port->Open(), VEVIRO_OPEN);
  sim_->Unplug();
  EXPECT_TRUE(Eventually([&] { return port->GetStatus() == VEVIRO_ERROR; }));
  EXPECT_EQ(port->WriteRaw("[PING]\r\n", 8, &written), VEVIRO_ERROR);
  EXPECT_EQ(written, 0);
  port->Close();
  EXPECT_EQ(port->GetStatus(), VEVIRO_CLOSED);
}

TEST_F(SerialPortDevice, ClosedPortOpensAgainAndReadsAgain) {
  auto port = StartDevice<CTVXVeviRODeviceCOMPort>(10);
  ASSERT_EQ(port->Configure(SerialSettings(sim_->DevicePath(), 115200).c_str(), false), VEVIRO_CONFIGURED);
  ASSERT_EQ(port->Open(), VEVIRO_OPEN);
  port->Close();
  ASSERT_EQ(port->GetStatus(), VEVIRO_CLOSED);
  ASSERT_EQ(port->Open(), VEVIRO_OPEN);
  ASSERT_EQ(port->WriteRaw("[PING]\r\n", 8, nullptr), VEVIRO_OK);
  EXPECT_TRUE(Delivered::Instance().WaitNamed("[PING]"));
}

TEST(SerialPortSettings, TextsAreCheckedByFieldCountAndParserType) {
  struct Case {
    const char* text;
    int status;
    int parserIndex;
  };
  const Case cases[] = {
      {"/dev/ttyUSB0,115200,N,kivo,0,0", VEVIRO_CONFIGURED, 1},
      {"/dev/ttyUSB0,115200,N,DAWNGLINT,0,0", VEVIRO_CONFIGURED, 0},
      {"/dev/ttyUSB0,115200,N,KF7316,1,1", VEVIRO_CONFIGURED, 2},
      {"/dev/ttyUSB0,115200,N,FOO,0,0", VEVIRO_BAD_SETTINGS, 0},
      {"/dev/ttyUSB0,115200,N, KIVO,0,0", VEVIRO_BAD_SETTINGS, 0},
      {"/dev/ttyUSB0,115200,N,KIVO,0", VEVIRO_BAD_SETTINGS, 0},
      {"/dev/ttyUSB0,115200,N,KIVO,0,0,0", VEVIRO_BAD_SETTINGS, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CTVXVeviRODeviceCOMPort com;
    EXPECT_EQ(com.Configure(c.text, false), c.status);
    EXPECT_EQ(com.GetParserIndex(), c.parserIndex);
    CTVXVeviRODevicePollingPort polled;
    EXPECT_EQ(polled.Configure(c.text, false), c.status);
    EXPECT_EQ(polled.GetParserIndex(), c.parserIndex);
  }
  CTVXVeviRODeviceCOMPort com;
  const std::string text = "/dev/ttyUSB0,115200,N,KIVO,0,0";
  ASSERT_EQ(com.Configure(text.c_str(), false), VEVIRO_CONFIGURED);
  std::vector<char> buffer(text.size());
  EXPECT_EQ(com.GetSettings(buffer.data(), static_cast<unsigned>(buffer.size())), VEVIRO_ERROR);
  EXPECT_EQ(buffer[0], '\0');
  buffer.resize(text.size() + 1);
  EXPECT_EQ(com.GetSettings(buffer.data(), static_cast<unsigned>(buffer.size())), VEVIRO_CONFIGURED);
  EXPECT_EQ(std::string(buffer.data()), text);
}

TEST(SerialPortSettings, AMissingPortFailsToOpen) {
  CTVXVeviRODeviceCOMPort com;
  ASSERT_EQ(com.Configure("/dev/does-not-exist,115200,N,KIVO,0,0", false), VEVIRO_CONFIGURED);
  EXPECT_EQ(com.Open(), VEVIRO_ERROR);
  EXPECT_GT(GetErrorCount(16), 0);
  com.Close();
  CTVXVeviRODevicePollingPort polled;
  ASSERT_EQ(polled.Configure("/dev/does-not-exist,115200,N,KIVO,0,0", false), VEVIRO_CONFIGURED);
  EXPECT_EQ(polled.Open(), VEVIRO_ERROR);
  polled.Close();
  EXPECT_EQ(polled.GetStatus(), VEVIRO_CLOSED);
}

class PolledPortDevice : public SerialPortDevice {};

TEST_F(PolledPortDevice, FullPacketsAndBatchesReachTheReceiverInOrder) {
  auto port = StartDevice<CTVXVeviRODevicePollingPort>(11);
  ASSERT_EQ(port->Configure(SerialSettings(sim_->DevicePath(), 115200).c_str(), false), VEVIRO_CONFIGURED);
  ASSERT_EQ(port->Open(), VEVIRO_OPEN);

  // A packet of the full 2048 bytes goes out alone; three of 1000 go in two batches.
  std::string expected;
  const std::string full(2048, 'A');
  int written = -1;
  ASSERT_EQ(port->WriteRaw(full.data(), static_cast<int>(full.size()), &written), VEVIRO_OK);
  EXPECT_EQ(written, 2048);
  expected += full;
  for (char c : {'x', 'y', 'z'}) {
    const std::string part(1000, c);
    ASSERT_EQ(port->WriteRaw(part.data(), static_cast<int>(part.size()), nullptr), VEVIRO_OK);
    expected += part;
  }
  ASSERT_TRUE(Eventually([&] { return sim_->Received().size() >= expected.size(); }));
  EXPECT_EQ(sim_->Received(), expected);
  EXPECT_EQ(port->GetFailedWrites(), 0);
}

TEST_F(PolledPortDevice, AnswersArriveAndClosedPortRefusesWrites) {
  auto port = StartDevice<CTVXVeviRODevicePollingPort>(12);
  ASSERT_EQ(port->Configure(SerialSettings(sim_->DevicePath(), 115200).c_str(), false), VEVIRO_CONFIGURED);
  int written = -1;
  EXPECT_EQ(port->WriteRaw("[PIOPING]\r\n", 11, &written), VEVIRO_ERROR);
  EXPECT_EQ(written, 0);
  ASSERT_EQ(port->Open(), VEVIRO_OPEN);
  ASSERT_EQ(port->WriteRaw("[PIOPING]\r\n", 11, &written), VEVIRO_OK);
  EXPECT_EQ(written, 11);
  ASSERT_TRUE(Delivered::Instance().WaitNamed("[PIOPING]"));

  // A reconfiguration with a wrong field count is refused and leaves the port running.
  EXPECT_EQ(port->Configure("x,1,N,KIVO,0", true), VEVIRO_BAD_SETTINGS);
  EXPECT_EQ(port->GetStatus(), VEVIRO_OPEN);
  EXPECT_EQ(port->Configure(SerialSettings(sim_->DevicePath(), 115200).c_str(), true), VEVIRO_CONFIGURED);
  EXPECT_EQ(port->GetStatus(), VEVIRO_OPEN);

  sim_->Unplug();
  EXPECT_TRUE(Eventually([&] { return port->GetStatus() == VEVIRO_ERROR; }));
  EXPECT_EQ(port->WriteRaw("[PING]\r\n", 8, nullptr), VEVIRO_ERROR);
  port->Close();
  EXPECT_EQ(port->GetStatus(), VEVIRO_CLOSED);
}

class EthernetDevice : public ::testing::TestWithParam<CSimReceiver::Link> {
 protected:
  void SetUp() override {
    Delivered::Instance().Clear();
    sim_ = CSimReceiver::Create(GetParam(), {});
    device_ = StartDevice<CTVXVeviRODeviceEthernet>(20);
    const std::string settings = "127.0.0.1," + std::to_string(sim_->Port()) + "," +
                                 (GetParam() == CSimReceiver::Link::Tcp ? "1" : "2");
    ASSERT_EQ(device_->Configure(settings.c_str(), false), VEVIRO_CONFIGURED);
    ASSERT_EQ(device_->Open(), VEVIRO_OPEN);
  }
  std::unique_ptr<CSimReceiver> sim_;
  std::unique_ptr<CTVXVeviRODeviceEthernet> device_;
};

TEST_P(EthernetDevice, PingReplyAndStreamedFramesArrive) {
  ASSERT_EQ(device_->WriteRaw("[PING]\r\n", 8, nullptr), VEVIRO_OK);
  ASSERT_TRUE(Delivered::Instance().WaitNamed("[PING]"));
  EXPECT_EQ(Delivered::Instance().Text("[PING]"), "[PING]ETH1\r\n");
  EXPECT_EQ(device_->GetStatus(), VEVIRO_OK);

  // Datagrams that arrive back to back are all parsed, none overwritten by the next.
  sim_->Stream({"PVT1B", "CHNLSTATUS1B"}, 1, 20);
  ASSERT_TRUE(Delivered::Instance().WaitNamed("[CHNLSTATUS1B]", 20));
  EXPECT_EQ(Delivered::Instance().CountNamed("[PVT1B]"), 20u);

  device_->Close();
  EXPECT_EQ(device_->GetStatus(), VEVIRO_CLOSED);
  EXPECT_EQ(device_->WriteRaw("[PING]\r\n", 8, nullptr), VEVIRO_ERROR);
}

TEST_P(EthernetDevice, UnpluggedReceiverIsReportedWithoutHanging) {
  ASSERT_EQ(device_->WriteRaw("[PING]\r\n", 8, nullptr), VEVIRO_OK);
  ASSERT_TRUE(Delivered::Instance().WaitNamed("[PING]"));
  sim_->Unplug();
  // TCP sees the connection end; UDP learns of the closed port from the next send's answer.
  EXPECT_TRUE(Eventually([&] {
    return device_->WriteRaw("[PING]\r\n", 8, nullptr) == VEVIRO_ERROR;
  }));
  device_->Close();
  EXPECT_EQ(device_->GetStatus(), VEVIRO_CLOSED);
}

INSTANTIATE_TEST_SUITE_P(UdpAndTcp, EthernetDevice,
                         ::testing::Values(CSimReceiver::Link::Udp, CSimReceiver::Link::Tcp),
                         [](const auto& info) { return info.param == CSimReceiver::Link::Udp ? "Udp" : "Tcp"; });

TEST(EthernetUdp, DatagramsFromAnotherLocalPortAreIgnored) {
  Delivered::Instance().Clear();
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Udp, {});
  auto device = StartDevice<CTVXVeviRODeviceEthernet>(21);
  const std::string settings = "127.0.0.1," + std::to_string(sim->Port()) + ",2";
  ASSERT_EQ(device->Configure(settings.c_str(), false), VEVIRO_CONFIGURED);
  ASSERT_EQ(device->Open(), VEVIRO_OPEN);
  ASSERT_EQ(device->WriteRaw("[PING]\r\n", 8, nullptr), VEVIRO_OK);
  ASSERT_TRUE(Delivered::Instance().WaitNamed("[PING]"));
  ASSERT_EQ(sim->PeerPort(), device->GetLocalPort());

  ASSERT_TRUE(sim->SendFromOtherPort(CSimReceiver::BuildMessage("EPHEM1B", 1)));
  // The receiver's own answer after the stranger's datagram arrives; the stranger's never does.
  ASSERT_EQ(device->WriteRaw("[OUTPUT]PVT1B,ONCE\r\n", 20, nullptr), VEVIRO_OK);
  ASSERT_TRUE(Delivered::Instance().WaitNamed("[PVT1B]"));
  EXPECT_EQ(Delivered::Instance().CountNamed("[EPHEM1B]"), 0u);
}

TEST(EthernetSettings, FieldsAreReadByCommaAndAnUnusableSocketFailsTheOpen) {
  std::vector<std::string> boxes;
  const auto previous = SetMessageBoxHandler([&](HWND, const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return IDOK;
  });
  CTVXVeviRODeviceEthernet device;
  ASSERT_EQ(device.Configure("192.168.0.10,4361,2", false), VEVIRO_CONFIGURED);
  EXPECT_EQ(device.GetHost(), "192.168.0.10");
  EXPECT_EQ(device.GetRemotePort(), 4361);
  EXPECT_EQ(device.GetSocketType(), 2);

  ASSERT_EQ(device.Configure("receiver", false), VEVIRO_CONFIGURED);
  EXPECT_EQ(device.GetHost(), "receiver");
  EXPECT_EQ(device.GetRemotePort(), 0);
  EXPECT_EQ(device.GetSocketType(), 0);
  EXPECT_EQ(device.Open(), VEVIRO_ERROR);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Socket cannot be created.");

  // A socket that can be made but names no usable address fails as well.
  ASSERT_EQ(device.Configure("not-an-address,4361,2", false), VEVIRO_CONFIGURED);
  EXPECT_EQ(device.Open(), VEVIRO_ERROR);
  device.Close();
  SetMessageBoxHandler(previous);
}

}  // namespace
