// The serial, polled serial and Ethernet devices against the simulated receiver: a
// pseudo-terminal for the serial ports, UDP and TCP on 127.0.0.1 for the Ethernet device.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io/TVXErrorCounters.h"
#include "io/TVXVeviRODeviceCOMPort.h"
#include "io/TVXVeviRODeviceEthernet.h"
#include "io/TVXVeviRODevicePollingPort.h"
#include "io/TVXVeviROPortDevices.h"
#include "io/TVXVeviROStringParser.h"
#include "io/UDPSocket.h"
#include "io/VeviROStatus.h"
#include "platform/MessageBox.h"
#include "tests/io/IoTestSupport.h"
#include "tests/io/StreamSamples.h"
#include "tests/simreceiver/SimReceiver.h"

namespace {

// Every packet any device delivered, in order.
class DeviceDeliveries {
 public:
  static DeviceDeliveries& Instance() {
    static DeviceDeliveries instance;
    return instance;
  }
  static int Callback(int, CTVXVeviROPacketBatch& batch) {
    CTVXVeviROPacket packet;
    for (std::size_t i = 0; i < batch.Size(); ++i) {
      batch.CopyTo(i, packet);
      Instance().Add(packet);
    }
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
  std::size_t Count() const {
    std::lock_guard lock(m_mutex);
    return m_packets.size();
  }
  std::size_t CountNamed(const std::string& name) const {
    std::lock_guard lock(m_mutex);
    std::size_t n = 0;
    for (const auto& p : m_packets) n += p.GetMessageName() == name ? 1 : 0;
    return n;
  }
  bool WaitFor(const std::function<bool()>& condition, int timeoutMs = kEventWaitMs) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      lock.unlock();
      const bool met = condition();
      lock.lock();
      return met;
    });
  }
  bool WaitNamed(const std::string& name, std::size_t count = 1, int timeoutMs = kEventWaitMs) const {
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

std::string DeviceSettingsText(const std::string& path, int baud, const std::string& parser = "KIVO") {
  return path + "," + std::to_string(baud) + ",N," + parser + ",0,0";
}

template <typename Device>
std::unique_ptr<Device> StartDevice(int handle) {
  auto device = std::make_unique<Device>();
  device->SetDeviceHandle(handle);
  device->SetReceiveCallback(&DeviceDeliveries::Callback);
  EXPECT_TRUE(device->CreateThread(ThreadPriority::Normal));
  return device;
}

class SerialPortDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    DeviceDeliveries::Instance().Clear();
    sim_ = CSimReceiver::Create(CSimReceiver::Link::Pty, {});
  }
  std::unique_ptr<CSimReceiver> sim_;
};

TEST_F(SerialPortDevice, PingReplyAndStreamedFramesArriveByName) {
  auto port = StartDevice<CTVXVeviRODeviceCOMPort>(7);
  ASSERT_EQ(port->Configure(DeviceSettingsText(sim_->DevicePath(), 115200).c_str(), false), VEVIRO_CONFIGURED);
  ASSERT_EQ(port->Open(), VEVIRO_OPEN);
  EXPECT_EQ(sim_->LineBaud(), 115200);

  int written = -1;
  ASSERT_EQ(port->WriteRaw("[PING]\r\n", 8, &written), VEVIRO_OK);
  EXPECT_EQ(written, 8);
  ASSERT_TRUE(DeviceDeliveries::Instance().WaitNamed("[PING]"));
  EXPECT_EQ(DeviceDeliveries::Instance().Text("[PING]"), "[PING]1\r\n");
  EXPECT_TRUE(sim_->WaitReceived("[PING]\r\n", kEventWaitMs));

  sim_->Stream({"PVT1B"}, 20, 5);
  ASSERT_TRUE(DeviceDeliveries::Instance().WaitNamed("[PVT1B]", 5));
  for (const auto& packet : DeviceDeliveries::Instance().Packets()) {
    EXPECT_EQ(packet.GetSourceHandle(), 7);
    EXPECT_EQ(packet.GetKind(), PACKET_KIND_KIVO);
  }
  port->Close();
  EXPECT_EQ(port->GetStatus(), VEVIRO_CLOSED);
}

TEST_F(SerialPortDevice, ReconfiguringTheRateTakesEffectOnTheOpenPort) {
  sim_->SetBaud(57600);
  auto port = StartDevice<CTVXVeviRODeviceCOMPort>(8);
  ASSERT_EQ(port->Configure(DeviceSettingsText(sim_->DevicePath(), 115200).c_str(), false), VEVIRO_CONFIGURED);
  ASSERT_EQ(port->Open(), VEVIRO_OPEN);
  // At the wrong rate the receiver hears noise and answers nothing.
  ASSERT_EQ(port->WriteRaw("[PING]\r\n", 8, nullptr), VEVIRO_OK);
  ASSERT_TRUE(sim_->WaitReceived("[PING]", kEventWaitMs));
  EXPECT_TRUE(sim_->Commands().empty());

  EXPECT_EQ(port->Configure(DeviceSettingsText(sim_->DevicePath(), 57600).c_str(), true), VEVIRO_CONFIGURED);
  EXPECT_EQ(sim_->LineBaud(), 57600);
  EXPECT_EQ(port->GetBaudRate(), 57600);
  ASSERT_EQ(port->WriteRaw("[PING]\r\n", 8, nullptr), VEVIRO_OK);
  EXPECT_TRUE(DeviceDeliveries::Instance().WaitNamed("[PING]"));
}

TEST_F(SerialPortDevice, WritesAreRefusedWhileClosedAndAfterTheLineIsGone) {
  auto port = StartDevice<CTVXVeviRODeviceCOMPort>(9);
  ASSERT_EQ(port->Configure(DeviceSettingsText(sim_->DevicePath(), 115200).c_str(), false), VEVIRO_CONFIGURED);
  int written = -1;
  EXPECT_EQ(port->WriteRaw("[PING]\r\n", 8, &written), VEVIRO_ERROR);
  EXPECT_EQ(written, 0);

  ASSERT_EQ(port->Open(), VEVIRO_OPEN);
  sim_->Unplug();
  EXPECT_TRUE(WaitUntil([&] { return port->GetStatus() == VEVIRO_ERROR; }));
  EXPECT_EQ(port->WriteRaw("[PING]\r\n", 8, &written), VEVIRO_ERROR);
  EXPECT_EQ(written, 0);
  // One hang-up, one failure number.
  EXPECT_EQ(GetErrorCount(53), 1);
  EXPECT_EQ(GetErrorCount(54), 0);
  EXPECT_EQ(GetErrorCount(15), 0);
  port->Close();
  EXPECT_EQ(port->GetStatus(), VEVIRO_CLOSED);
}

TEST_F(SerialPortDevice, ClosedPortOpensAgainAndReadsAgain) {
  auto port = StartDevice<CTVXVeviRODeviceCOMPort>(10);
  ASSERT_EQ(port->Configure(DeviceSettingsText(sim_->DevicePath(), 115200).c_str(), false), VEVIRO_CONFIGURED);
  ASSERT_EQ(port->Open(), VEVIRO_OPEN);
  port->Close();
  ASSERT_EQ(port->GetStatus(), VEVIRO_CLOSED);
  ASSERT_EQ(port->Open(), VEVIRO_OPEN);
  ASSERT_EQ(port->WriteRaw("[PING]\r\n", 8, nullptr), VEVIRO_OK);
  EXPECT_TRUE(DeviceDeliveries::Instance().WaitNamed("[PING]"));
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
  EXPECT_EQ(GetSerialOpenError("/dev/does-not-exist"), ENOENT) << "the reason is kept for the one who asked";
  com.Close();
  CTVXVeviRODevicePollingPort polled;
  ASSERT_EQ(polled.Configure("/dev/does-not-exist,115200,N,KIVO,0,0", false), VEVIRO_CONFIGURED);
  EXPECT_EQ(polled.Open(), VEVIRO_ERROR);
  polled.Close();
  EXPECT_EQ(polled.GetStatus(), VEVIRO_CLOSED);
  // A path that is there but no terminal has its own reason.
  ASSERT_EQ(polled.Configure("/dev/null,115200,N,KIVO,0,0", false), VEVIRO_CONFIGURED);
  EXPECT_EQ(polled.Open(), VEVIRO_ERROR);
  EXPECT_EQ(GetSerialOpenError("/dev/null"), ENOTTY);
  polled.Close();
}

// What the line brings goes through the framer the parser type names. The serial port drops the
// byte framer's raw runs; the polled port hands them on, as every framer's.
template <typename Device>
void ExpectFramedByTheParserType(CSimReceiver& sim, bool byteFramerRawDropped) {
  struct Case {
    const char* parser;
    samples::Bytes frame;
    int kind;
  };
  const Case cases[] = {
      {"KIVO", samples::MakeNmea("GPGGA,1,2"), PACKET_KIND_NMEA},
      {"VARDOSS", samples::MakeByteFrame(0x10, {0xAA, 0xBB}), PACKET_KIND_BYTE_FRAME},
      {"KF7316", samples::MakeKF7316Frame(7, {0x01, 0x02}), PACKET_KIND_KF7316},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parser);
    DeviceDeliveries::Instance().Clear();
    auto port = StartDevice<Device>(23);
    ASSERT_EQ(port->Configure(DeviceSettingsText(sim.DevicePath(), 115200, c.parser).c_str(), false),
              VEVIRO_CONFIGURED);
    ASSERT_EQ(port->Open(), VEVIRO_OPEN);
    sim.Send("xy" + std::string(c.frame.begin(), c.frame.end()));
    const auto framed = [&] {
      for (const auto& packet : DeviceDeliveries::Instance().Packets())
        if (packet.GetKind() == c.kind) return true;
      return false;
    };
    ASSERT_TRUE(DeviceDeliveries::Instance().WaitFor(framed));
    // The raw run came first, so whatever of it was handed on is here by now.
    std::string raw;
    for (const auto& packet : DeviceDeliveries::Instance().Packets()) {
      EXPECT_EQ(packet.GetSourceHandle(), 23);
      if (packet.GetKind() == PACKET_KIND_RAW) raw.append(packet.GetText(), packet.GetLength());
    }
    EXPECT_EQ(raw, byteFramerRawDropped && c.kind == PACKET_KIND_BYTE_FRAME ? "" : "xy");
    port->Close();
  }
}

TEST_F(SerialPortDevice, EachParserTypeFramesWhatTheLineBrings) {
  ExpectFramedByTheParserType<CTVXVeviRODeviceCOMPort>(*sim_, true);
}

class PolledPortDevice : public SerialPortDevice {};

TEST_F(PolledPortDevice, EachParserTypeFramesWhatTheLineBrings) {
  ExpectFramedByTheParserType<CTVXVeviRODevicePollingPort>(*sim_, false);
}

TEST_F(PolledPortDevice, FullPacketsAndBatchesReachTheReceiverInOrder) {
  auto port = StartDevice<CTVXVeviRODevicePollingPort>(11);
  ASSERT_EQ(port->Configure(DeviceSettingsText(sim_->DevicePath(), 115200).c_str(), false), VEVIRO_CONFIGURED);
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
  ASSERT_TRUE(WaitUntil([&] { return sim_->Received().size() >= expected.size(); }));
  EXPECT_EQ(sim_->Received(), expected);
  EXPECT_EQ(port->GetFailedWrites(), 0);
}

TEST_F(PolledPortDevice, AnswersArriveAndClosedPortRefusesWrites) {
  auto port = StartDevice<CTVXVeviRODevicePollingPort>(12);
  ASSERT_EQ(port->Configure(DeviceSettingsText(sim_->DevicePath(), 115200).c_str(), false), VEVIRO_CONFIGURED);
  int written = -1;
  EXPECT_EQ(port->WriteRaw("[PIOPING]\r\n", 11, &written), VEVIRO_ERROR);
  EXPECT_EQ(written, 0);
  ASSERT_EQ(port->Open(), VEVIRO_OPEN);
  ASSERT_EQ(port->WriteRaw("[PIOPING]\r\n", 11, &written), VEVIRO_OK);
  EXPECT_EQ(written, 11);
  ASSERT_TRUE(DeviceDeliveries::Instance().WaitNamed("[PIOPING]"));

  // A reconfiguration with a wrong field count is refused and leaves the port running.
  EXPECT_EQ(port->Configure("x,1,N,KIVO,0", true), VEVIRO_BAD_SETTINGS);
  EXPECT_EQ(port->GetStatus(), VEVIRO_OPEN);
  EXPECT_EQ(port->Configure(DeviceSettingsText(sim_->DevicePath(), 115200).c_str(), true), VEVIRO_CONFIGURED);
  EXPECT_EQ(port->GetStatus(), VEVIRO_OPEN);

  sim_->Unplug();
  EXPECT_TRUE(WaitUntil([&] { return port->GetStatus() == VEVIRO_ERROR; }));
  EXPECT_EQ(port->WriteRaw("[PING]\r\n", 8, nullptr), VEVIRO_ERROR);
  port->Close();
  EXPECT_EQ(port->GetStatus(), VEVIRO_CLOSED);
}

// Seconds of processor time the whole test program has used.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST(SerialPortSettings, AFailedOpenLeavesTheThreadAsleep) {
  auto port = StartDevice<CTVXVeviRODeviceCOMPort>(13);
  ASSERT_EQ(port->Configure("/dev/does-not-exist,115200,N,KIVO,0,0", false), VEVIRO_CONFIGURED);
  ASSERT_EQ(port->Open(), VEVIRO_ERROR);
  // A thread woken after every failed open would spin a whole core; asleep it costs nothing.
  // Nothing marks a thread as asleep, so the test gives it a second and counts the processor
  // time it took meanwhile: a loaded machine only gives a spinning thread less, never more.
  const double before = ProcessCpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_LT(ProcessCpuSeconds() - before, 0.2);
  EXPECT_EQ(port->GetStatus(), VEVIRO_ERROR);
}

TEST(SerialPortSettings, PortPathsMayBeAsLongAsAnyPath) {
  const std::string longPath = "/dev/serial/by-id/" + std::string(4000, 'u');
  const std::string tooLong = "/dev/serial/by-id/" + std::string(4078, 'u');  // 4096 bytes
  CTVXVeviRODeviceCOMPort com;
  EXPECT_EQ(com.Configure((longPath + ",115200,N,KIVO,0,0").c_str(), false), VEVIRO_CONFIGURED);
  EXPECT_EQ(com.Configure((tooLong + ",115200,N,KIVO,0,0").c_str(), false), VEVIRO_BAD_SETTINGS);
  CTVXVeviRODevicePollingPort polled;
  EXPECT_EQ(polled.Configure((longPath + ",115200,N,KIVO,0,0").c_str(), false), VEVIRO_CONFIGURED);
  EXPECT_EQ(polled.Configure((tooLong + ",115200,N,KIVO,0,0").c_str(), false), VEVIRO_BAD_SETTINGS);
}

template <typename Device>
void ExpectRefusedReconfigureKeepsThePort(CSimReceiver& sim, int handle) {
  auto port = StartDevice<Device>(handle);
  const std::string good = DeviceSettingsText(sim.DevicePath(), 115200);
  ASSERT_EQ(port->Configure(good.c_str(), false), VEVIRO_CONFIGURED);
  ASSERT_EQ(port->Open(), VEVIRO_OPEN);
  for (const std::string& refused : {sim.DevicePath() + ",fast,N,KIVO,0,0", sim.DevicePath() + ",57600,N,FOO,0,0"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(port->Configure(refused.c_str(), true), VEVIRO_BAD_SETTINGS);
    EXPECT_EQ(port->GetStatus(), VEVIRO_OPEN);
    EXPECT_EQ(port->GetBaudRate(), 115200);
    EXPECT_EQ(port->GetParserIndex(), PARSER_INDEX_KIVO);
    std::vector<char> buffer(good.size() + 1);
    EXPECT_EQ(port->GetSettings(buffer.data(), static_cast<unsigned>(buffer.size())), VEVIRO_OPEN);
    EXPECT_EQ(std::string(buffer.data()), good);
  }
  DeviceDeliveries::Instance().Clear();
  ASSERT_EQ(port->WriteRaw("[PING]\r\n", 8, nullptr), VEVIRO_OK);
  EXPECT_TRUE(DeviceDeliveries::Instance().WaitNamed("[PING]"));
}

TEST_F(SerialPortDevice, ARefusedReconfigureLeavesThePortWorkingWithItsOldSettings) {
  ExpectRefusedReconfigureKeepsThePort<CTVXVeviRODeviceCOMPort>(*sim_, 14);
}

TEST_F(PolledPortDevice, ARefusedReconfigureLeavesThePortWorkingWithItsOldSettings) {
  ExpectRefusedReconfigureKeepsThePort<CTVXVeviRODevicePollingPort>(*sim_, 15);
}

TEST_F(SerialPortDevice, SetBaudRateIsTheRateTheDeviceKeeps) {
  auto port = StartDevice<CTVXVeviRODeviceCOMPort>(16);
  ASSERT_EQ(port->Configure(DeviceSettingsText(sim_->DevicePath(), 115200).c_str(), false), VEVIRO_CONFIGURED);
  ASSERT_EQ(port->Open(), VEVIRO_OPEN);
  ASSERT_TRUE(port->SetBaudRate(57600));
  EXPECT_EQ(sim_->LineBaud(), 57600);
  const std::string expected = DeviceSettingsText(sim_->DevicePath(), 57600);
  std::vector<char> buffer(expected.size() + 8);
  EXPECT_EQ(port->GetSettings(buffer.data(), static_cast<unsigned>(buffer.size())), VEVIRO_OPEN);
  EXPECT_EQ(std::string(buffer.data()), expected);
  // A later reconfigure that changes nothing else keeps the new rate on the line.
  ASSERT_EQ(port->Configure(expected.c_str(), true), VEVIRO_CONFIGURED);
  EXPECT_EQ(sim_->LineBaud(), 57600);
}

template <typename Device>
std::unique_ptr<Device> OpenOnSim(CSimReceiver& sim, int handle) {
  auto port = StartDevice<Device>(handle);
  EXPECT_EQ(port->Configure(DeviceSettingsText(sim.DevicePath(), 115200).c_str(), false), VEVIRO_CONFIGURED);
  EXPECT_EQ(port->Open(), VEVIRO_OPEN);
  return port;
}

TEST_F(SerialPortDevice, ABlockLongerThanOnePacketIsWrittenWhole) {
  auto port = OpenOnSim<CTVXVeviRODeviceCOMPort>(*sim_, 17);
  std::string block;
  for (int i = 0; block.size() < 5000; ++i) block += static_cast<char>('a' + i % 26);
  int written = -1;
  ASSERT_EQ(port->WriteRaw(block.data(), static_cast<int>(block.size()), &written), VEVIRO_OK);
  EXPECT_EQ(written, static_cast<int>(block.size()));
  ASSERT_TRUE(WaitUntil([&] { return sim_->Received().size() >= block.size(); }));
  EXPECT_EQ(sim_->Received(), block);
}

TEST_F(PolledPortDevice, ABlockLongerThanOnePacketIsWrittenWhole) {
  auto port = OpenOnSim<CTVXVeviRODevicePollingPort>(*sim_, 18);
  const std::string block(2079, 'f');
  int written = -1;
  ASSERT_EQ(port->WriteRaw(block.data(), static_cast<int>(block.size()), &written), VEVIRO_OK);
  EXPECT_EQ(written, 2079);
  ASSERT_TRUE(WaitUntil([&] { return sim_->Received().size() >= block.size(); }));
  EXPECT_EQ(sim_->Received(), block);
}

// A receiver answers every line it is sent, and reads no further line while an answer of its waits
// for room on the line. Far more lines than the line holds are queued at once. A port that read
// nothing while a write waits for room would meet a receiver waiting for it to read: neither moves
// again, however long each waits, until the port's write gives up. A port that reads while it
// writes never meets that: every line arrives, every answer comes back, no write fails, and the
// backlog the port reports (at the line's rate) empties, however slowly either thread runs.
TEST_F(SerialPortDevice, AnswersAreReadWhileWritesWaitForRoom) {
  auto port = OpenOnSim<CTVXVeviRODeviceCOMPort>(*sim_, 24);
  sim_->SetOutputStallLimit(-1);
  // The port's patient time-out: its write gives up only when the line took nothing for ten
  // seconds, which no busy machine's delay comes near, while the locked pair above never moves.
  port->SetTimeoutMode(1);
  constexpr int kLines = 20000;  // 160 KB each way, several times what a pseudo-terminal holds
  std::string block;
  for (int i = 0; i < 100; ++i) block += "[PING]\r\n";
  for (int i = 0; i < kLines / 100; ++i)
    ASSERT_EQ(port->WriteRaw(block.data(), static_cast<int>(block.size()), nullptr), VEVIRO_OK);
  EXPECT_GT(port->GetWriteBacklog().nBytes, 0u) << "nothing was waiting to go out";
  // Every answer, or a write that gave up (the port no longer open): whichever comes first, for as
  // long as answers keep coming.
  DeviceDeliveries& deliveries = DeviceDeliveries::Instance();
  ASSERT_TRUE(WaitWhileMoving([&] { return deliveries.CountNamed("[PING]") >= kLines || port->GetStatus() != VEVIRO_OPEN; },
                              [&] { return deliveries.Count(); }, "the answers read"))
      << deliveries.CountNamed("[PING]") << " of " << kLines << " answers came";
  ASSERT_EQ(GetErrorCount(92), 0) << "a write gave up, with " << deliveries.CountNamed("[PING]") << " of " << kLines
                                   << " answers come";
  EXPECT_EQ(port->GetStatus(), VEVIRO_OPEN);
  EXPECT_EQ(sim_->Received().size(), block.size() * (kLines / 100));
  const SVeviROWriteBacklog backlog = port->GetWriteBacklog();
  EXPECT_EQ(backlog.nBytes, 0u);
  EXPECT_EQ(backlog.nBaudRate, 115200);
}

// Whether the serial line at path has no room for another byte, so that writes to it come back
// short: the device's own descriptor of the line, which this process holds, no longer polls
// writable.
bool LineIsFull(const std::string& path) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    if (std::filesystem::read_symlink(entry.path(), error) != path) continue;
    pollfd line{std::stoi(entry.path().filename().string()), POLLOUT, 0};
    if (::poll(&line, 1, 0) == 0) return true;
  }
  return false;
}

// Queues blocks until far more than the line's buffer holds is waiting.
template <typename Device>
std::string QueueMuchMoreThanTheLineHolds(Device& port) {
  std::string all;
  for (int i = 0; i < 100; ++i) {
    const std::string block(2000, static_cast<char>('A' + i % 26));
    EXPECT_EQ(port.WriteRaw(block.data(), static_cast<int>(block.size()), nullptr), VEVIRO_OK);
    all += block;
  }
  return all;
}

// The receiver stops reading: the line's buffer fills, the write in progress runs out of time and
// the thread counts the failure once, under its own number with the write's own error.
template <typename Device>
void ExpectAStalledWriteCounted(CSimReceiver& sim, Device& port, int failure, const CTVXErrorText& errors) {
  sim.HoldInput(true);
  QueueMuchMoreThanTheLineHolds(port);
  ASSERT_TRUE(WaitUntil([&] { return port.GetStatus() == VEVIRO_ERROR; }));
  EXPECT_EQ(GetErrorCount(failure), 1);
  EXPECT_EQ(errors.GetText(), FormatErrorReport(failure, ETIMEDOUT));
  EXPECT_EQ(port.WriteRaw("[PING]\r\n", 8, nullptr), VEVIRO_ERROR);
  sim.HoldInput(false);
}

TEST_F(SerialPortDevice, AWriteThatStallsOnTheLineIsCountedWithItsOwnError) {
  auto port = OpenOnSim<CTVXVeviRODeviceCOMPort>(*sim_, 19);
  ExpectAStalledWriteCounted(*sim_, *port, 92, g_errCOMPort);
  EXPECT_EQ(GetErrorCount(94), 1);
}

TEST_F(PolledPortDevice, AWriteThatStallsOnTheLineIsCountedWithItsOwnError) {
  auto port = OpenOnSim<CTVXVeviRODevicePollingPort>(*sim_, 20);
  ExpectAStalledWriteCounted(*sim_, *port, 102, g_errPollingPort);
  EXPECT_EQ(port->GetFailedWrites(), 1);
}

TEST_F(PolledPortDevice, ShortWritesOfAFullLineSendTheRest) {
  auto port = OpenOnSim<CTVXVeviRODevicePollingPort>(*sim_, 21);
  sim_->HoldInput(true);
  const std::string all = QueueMuchMoreThanTheLineHolds(*port);
  // The line's buffer fills and the writes come back short; then the receiver reads again.
  ASSERT_TRUE(WaitUntil([&] { return LineIsFull(sim_->DevicePath()); })) << "the line never filled";
  sim_->HoldInput(false);
  const auto received = [&] { return sim_->Received().size(); };
  ASSERT_TRUE(WaitWhileMoving([&] { return received() >= all.size(); }, received, "the bytes the receiver read"));
  EXPECT_EQ(sim_->Received(), all);
  EXPECT_EQ(port->GetFailedWrites(), 0);
  EXPECT_EQ(port->GetStatus(), VEVIRO_OPEN);
}

class EthernetDevice : public ::testing::TestWithParam<CSimReceiver::Link> {
 protected:
  void SetUp() override {
    DeviceDeliveries::Instance().Clear();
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
  ASSERT_TRUE(DeviceDeliveries::Instance().WaitNamed("[PING]"));
  EXPECT_EQ(DeviceDeliveries::Instance().Text("[PING]"), "[PING]ETH1\r\n");
  EXPECT_EQ(device_->GetStatus(), VEVIRO_OK);

  // Datagrams that arrive back to back are all parsed, none overwritten by the next.
  sim_->Stream({"PVT1B", "CHNLSTATUS1B"}, 1, 20);
  ASSERT_TRUE(DeviceDeliveries::Instance().WaitNamed("[CHNLSTATUS1B]", 20));
  EXPECT_EQ(DeviceDeliveries::Instance().CountNamed("[PVT1B]"), 20u);

  device_->Close();
  EXPECT_EQ(device_->GetStatus(), VEVIRO_CLOSED);
  EXPECT_EQ(device_->WriteRaw("[PING]\r\n", 8, nullptr), VEVIRO_ERROR);
}

TEST_P(EthernetDevice, UnpluggedReceiverIsReportedWithoutHanging) {
  ASSERT_EQ(device_->WriteRaw("[PING]\r\n", 8, nullptr), VEVIRO_OK);
  ASSERT_TRUE(DeviceDeliveries::Instance().WaitNamed("[PING]"));
  sim_->Unplug();
  // TCP sees the connection end; UDP learns of the closed port from the next send's answer.
  EXPECT_TRUE(WaitUntil([&] {
    return device_->WriteRaw("[PING]\r\n", 8, nullptr) == VEVIRO_ERROR;
  }));
  device_->Close();
  EXPECT_EQ(device_->GetStatus(), VEVIRO_CLOSED);
}

INSTANTIATE_TEST_SUITE_P(UdpAndTcp, EthernetDevice,
                         ::testing::Values(CSimReceiver::Link::Udp, CSimReceiver::Link::Tcp),
                         [](const auto& info) { return info.param == CSimReceiver::Link::Udp ? "Udp" : "Tcp"; });

TEST(EthernetUdp, DatagramsFromAnotherLocalPortAreIgnored) {
  DeviceDeliveries::Instance().Clear();
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Udp, {});
  auto device = StartDevice<CTVXVeviRODeviceEthernet>(21);
  const std::string settings = "127.0.0.1," + std::to_string(sim->Port()) + ",2";
  ASSERT_EQ(device->Configure(settings.c_str(), false), VEVIRO_CONFIGURED);
  ASSERT_EQ(device->Open(), VEVIRO_OPEN);
  ASSERT_EQ(device->WriteRaw("[PING]\r\n", 8, nullptr), VEVIRO_OK);
  ASSERT_TRUE(DeviceDeliveries::Instance().WaitNamed("[PING]"));
  ASSERT_EQ(sim->PeerPort(), device->GetLocalPort());

  ASSERT_TRUE(sim->SendFromOtherPort(CSimReceiver::BuildMessage("EPHEM1B", 1)));
  // The receiver's own answer after the stranger's datagram arrives; the stranger's never does.
  ASSERT_EQ(device->WriteRaw("[OUTPUT]PVT1B,ONCE\r\n", 20, nullptr), VEVIRO_OK);
  ASSERT_TRUE(DeviceDeliveries::Instance().WaitNamed("[PVT1B]"));
  EXPECT_EQ(DeviceDeliveries::Instance().CountNamed("[EPHEM1B]"), 0u);
}

TEST(EthernetUdp, DatagramsStoredBeforeTheThreadWakesAreAllParsedAndWhatWaitsStaysBounded) {
  DeviceDeliveries::Instance().Clear();
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Udp, {});
  auto device = StartDevice<CTVXVeviRODeviceEthernet>(22);
  ASSERT_EQ(device->Configure(("127.0.0.1," + std::to_string(sim->Port()) + ",2").c_str(), false), VEVIRO_CONFIGURED);
  ASSERT_EQ(device->Open(), VEVIRO_OPEN);
  // Datagrams stored while the thread sleeps, far more than may wait for it: the caller frames
  // those beyond the bound itself, so what waits stays bounded and the order holds.
  std::vector<std::string> expected{"[OK]1\r\n", "[OK]2\r\n", "[OK]3\r\n"};
  std::size_t stored = 0;
  for (int i = 0; stored < 3 * CTVXVeviRODeviceEthernet::STORED_DATAGRAM_BYTES; ++i) {
    if (i >= 3) expected.push_back("[OK]" + std::string(1000, 'x') + std::to_string(i) + "\r\n");
    stored += expected[static_cast<std::size_t>(i)].size();
  }
  for (const std::string& datagram : expected) {
    ASSERT_EQ(device->OnDatagram(datagram.data(), static_cast<int>(datagram.size())), VEVIRO_OK);
  }
  std::size_t framed = 0;
  for (const auto& packet : DeviceDeliveries::Instance().Packets()) framed += packet.GetLength();
  EXPECT_GT(framed + CTVXVeviRODeviceEthernet::STORED_DATAGRAM_BYTES, stored) << "more than the bound waits";
  // The reply to the ping wakes the thread.
  ASSERT_EQ(device->WriteRaw("[PING]\r\n", 8, nullptr), VEVIRO_OK);
  ASSERT_TRUE(DeviceDeliveries::Instance().WaitNamed("[PING]"));
  std::vector<std::string> texts;
  for (const auto& packet : DeviceDeliveries::Instance().Packets()) texts.emplace_back(packet.GetText(), packet.GetLength());
  expected.push_back("[PING]ETH1\r\n");
  EXPECT_EQ(texts, expected);
}

TEST(EthernetUdp, ABlockLongerThanOnePacketLeavesAsOneDatagram) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Udp, {});
  CTVXVeviRODeviceEthernet device;
  ASSERT_EQ(device.Configure(("127.0.0.1," + std::to_string(sim->Port()) + ",2").c_str(), false), VEVIRO_CONFIGURED);
  ASSERT_EQ(device.Open(), VEVIRO_OPEN);
  const std::string frame(2079, 'L');
  ASSERT_EQ(device.WriteRaw(frame.data(), static_cast<int>(frame.size()), nullptr), VEVIRO_OK);
  ASSERT_TRUE(sim->WaitReceived(frame, kEventWaitMs));
  EXPECT_EQ(sim->Received(), frame);
  device.Close();
}

TEST(EthernetSettings, TheSerialPortsQueriesAlwaysAnswerYes) {
  CTVXVeviRODeviceEthernet device;
  EXPECT_TRUE(device.IsReadable());
  EXPECT_TRUE(device.IsWritable());
  EXPECT_EQ(device.SetTimeoutMode(1), VEVIRO_OK);
}

TEST(EthernetSettings, ASocketWithoutAnOwnerDeviceListensOnItsOwnPortAndDropsWhatComes) {
  std::vector<std::string> boxes;
  const auto previous = SetMessageBoxHandler([&](HWND, const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return IDOK;
  });
  int marker = 0;
  CUDPSocket socket(static_cast<void*>(&marker));
  EXPECT_EQ(socket.GetOwnerPointer(), &marker);
  if (socket.IsCreated()) {
    EXPECT_EQ(socket.GetLocalPort(), CUDPSocket::OWNERLESS_LOCAL_PORT);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(socket.OnReceive());  // nothing waits, and nothing has an owner to go to
  } else {
    // Another program holds the port on this machine.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Socket was already created.");
  }
  SetMessageBoxHandler(previous);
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
