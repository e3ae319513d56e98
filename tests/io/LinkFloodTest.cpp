// A live link that brings more than the windows take: a peer pours a receiver's output (or noise)
// into the link over TCP or UDP on 127.0.0.1, or into a pseudo-terminal, while the one window
// subscribed to it does not pump, so the dispatch thread waits for it and the receive queue fills
// whatever the machine's speed. The road keeps within its bounds and counts what it could not take;
// the log still has every byte the link read; once the flood is over and the window has caught up,
// every byte read either reached the window or was counted, and the road has handed its memory back.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "io/TVXVeviRO.h"
#include "io/TVXVeviRODeviceEthernet.h"
#include "io/TVXVeviROPacketBatch.h"
#include "io/TVXVeviROPortDevices.h"
#include "io/VeviROStatus.h"
#include "platform/Window.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/TempDir.h"
#include "tests/io/IoTestSupport.h"

namespace {

enum class FloodLink { Tcp, Udp, Pty };

// Every chunk the peer sends has this size: numbered lines of a receiver's replies, or noise that
// forms no frame (no "[" and no "$").
constexpr std::size_t kChunkSize = 1400;
// The peer's last words, sent again and again once the flood is over until the window has them.
constexpr const char* kMarker = "[FLOODEND]\r\n";

std::string Chunk(std::uint64_t number, bool noise) {
  char head[32];
  std::snprintf(head, sizeof head, "%010llu", static_cast<unsigned long long>(number));
  std::string chunk;
  if (noise) {
    chunk = head;
    while (chunk.size() < kChunkSize) chunk += static_cast<char>('a' + chunk.size() % 26);
    return chunk;
  }
  for (int line = 0; chunk.size() < kChunkSize; ++line) {
    std::string text = "[FLOOD]" + std::string(head) + "," + std::to_string(line) + ",";
    text.resize(std::min<std::size_t>(68, kChunkSize - chunk.size() - 2), 'x');
    chunk += text + "\r\n";
  }
  return chunk;
}

// The receiver's end of the link, and a thread that sends one numbered chunk after another as fast
// as the link takes them until the flood stops, then the marker every few milliseconds until told
// to finish. It keeps what it sent.
class CFloodPeer {
 public:
  CFloodPeer(FloodLink link, bool noise) : m_link(link), m_bNoise(noise) {
    if (link == FloodLink::Pty) {
      m_fd = posix_openpt(O_RDWR | O_NOCTTY);
      if (m_fd >= 0 && grantpt(m_fd) == 0 && unlockpt(m_fd) == 0) m_strPath = ptsname(m_fd);
      return;
    }
    const int listener = socket(AF_INET, link == FloodLink::Tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      close(listener);
      return;
    }
    m_nPort = ntohs(address.sin_port);
    if (link == FloodLink::Tcp && listen(listener, 1) != 0) {
      close(listener);
      return;
    }
    (link == FloodLink::Tcp ? m_nListener : m_fd) = listener;
  }
  ~CFloodPeer() {
    m_bAbandon = true;
    Finish();
    for (const int fd : {m_fd, m_nListener}) {
      if (fd >= 0) close(fd);
    }
  }
  CFloodPeer(const CFloodPeer&) = delete;
  CFloodPeer& operator=(const CFloodPeer&) = delete;

  // The settings text of the device that reads the link.
  int DeviceType() const { return m_link == FloodLink::Pty ? DEVICE_TYPE_COM : DEVICE_TYPE_ETHERNET; }
  std::string Settings() const {
    if (m_link == FloodLink::Pty) return m_strPath + ",115200,N,KIVO,0,0";
    return "127.0.0.1," + std::to_string(m_nPort) + (m_link == FloodLink::Tcp ? ",1" : ",2");
  }
  // The device has opened its end: a TCP connection to take, or a UDP port to send to.
  bool Attach(CTVXVeviRODevice& device) {
    if (m_link == FloodLink::Tcp) {
      m_fd = accept(m_nListener, nullptr, nullptr);
    } else if (m_link == FloodLink::Udp) {
      auto* ethernet = dynamic_cast<CTVXVeviRODeviceEthernet*>(&device);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<std::uint16_t>(ethernet ? ethernet->GetLocalPort() : 0));
      if (connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    }
    return m_fd >= 0 && fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK) == 0;
  }
  void Start() {
    m_thread = std::thread([this] {
      for (std::uint64_t number = 0; m_bFlooding && !m_bAbandon; ++number) {
        if (!Send(Chunk(number, m_bNoise))) return;
      }
      while (!m_bFinished && !m_bAbandon && Send(kMarker)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
  }
  void StopFlood() { m_bFlooding = false; }
  void Finish() {
    m_bFlooding = false;
    m_bFinished = true;
    if (m_thread.joinable()) m_thread.join();
  }
  std::string Sent() {
    std::lock_guard lock(m_mutex);
    return m_strSent;
  }

 private:
  // A chunk whole (a datagram, or every byte of it on a stream), unless the peer is abandoned.
  bool Send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t sent = m_link == FloodLink::Pty ? write(m_fd, bytes.data() + done, bytes.size() - done)
                                                     : send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (sent > 0) {
        done += static_cast<std::size_t>(sent);
        continue;
      }
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS) return false;
      pollfd room{m_fd, POLLOUT, 0};
      poll(&room, 1, 20);
      if (m_bAbandon) return false;
    }
    std::lock_guard lock(m_mutex);
    m_strSent += bytes;
    return true;
  }

  FloodLink m_link;
  bool m_bNoise;
  int m_fd = -1;
  int m_nListener = -1;
  std::uint16_t m_nPort = 0;
  std::string m_strPath;
  std::thread m_thread;
  std::atomic<bool> m_bFlooding{true};
  std::atomic<bool> m_bFinished{false};
  std::atomic<bool> m_bAbandon{false};
  std::mutex m_mutex;
  std::string m_strSent;
};

// A window on the test's thread: it takes every copy when the thread pumps and keeps only the
// bytes it got and whether the marker came.
class CCountingWindow {
 public:
  CCountingWindow()
      : m_hWnd(CreateWindowHandle([this](HWND, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
          if (message == WM_TVX_RX_PACKET) {
            const std::unique_ptr<CTVXVeviROPacket> packet(reinterpret_cast<CTVXVeviROPacket*>(lParam));
            m_nBytes += packet->GetLength();
            m_bMarker = m_bMarker || std::string(packet->GetText(), packet->GetLength()) == kMarker;
          }
          return 0;
        })) {}
  ~CCountingWindow() { DestroyWindowHandle(m_hWnd); }
  CCountingWindow(const CCountingWindow&) = delete;
  CCountingWindow& operator=(const CCountingWindow&) = delete;
  HWND Handle() const { return m_hWnd; }
  std::uint64_t Bytes() const { return m_nBytes; }
  bool MarkerCame() const { return m_bMarker; }

 private:
  std::uint64_t m_nBytes = 0;
  bool m_bMarker = false;
  HWND m_hWnd;
};

// The log is the device's input as it came: whole chunks in the order they were sent (a datagram
// the system dropped on its way leaves a gap in the numbers, never a cut), then markers only.
::testing::AssertionResult IsWholeChunksThenMarkers(const std::string& log, bool noise) {
  std::size_t at = 0;
  long long last = -1;
  while (at + kChunkSize <= log.size() && log.compare(at, std::strlen(kMarker), kMarker) != 0) {
    const long long number = std::stoll(log.substr(noise ? at : at + 7, 10));
    if (number <= last || log.compare(at, kChunkSize, Chunk(static_cast<std::uint64_t>(number), noise)) != 0)
      return ::testing::AssertionFailure() << "the log is cut or out of order at byte " << at;
    last = number;
    at += kChunkSize;
  }
  for (; at < log.size(); at += std::strlen(kMarker)) {
    if (log.compare(at, std::strlen(kMarker), kMarker) != 0)
      return ::testing::AssertionFailure() << "the log holds a cut chunk at byte " << at;
  }
  return ::testing::AssertionSuccess();
}

struct FloodCase {
  const char* name;
  FloodLink link;
  bool noise;
};
void PrintTo(const FloodCase& c, std::ostream* out) { *out << c.name; }

class LinkFloodTest : public TempDirTest, public ::testing::WithParamInterface<FloodCase> {
 protected:
  void SetUp() override {
    RegisterVeviROPortDevices();
    core = std::make_unique<CTVXVeviRO>();
    ASSERT_TRUE(core->StartThread());
  }
  void TearDown() override { core.reset(); }
  std::unique_ptr<CTVXVeviRO> core;
};

TEST_P(LinkFloodTest, KeepsItsBoundsCountsWhatItDropsLogsEverythingAndGivesTheMemoryBack) {
  const FloodCase& c = GetParam();
  CFloodPeer peer(c.link, c.noise);
  const std::size_t copiesBefore = LivePacketCopies();
  const CTVXVeviRO::SLiveDrops dropsBefore = CTVXVeviRO::GetLiveDrops();
  const std::uint64_t releasesBefore = CTVXVeviRO::GetReceiveHold().nReleases;
  int link = -1, log = -1;
  ASSERT_TRUE(core->OpenDevice(peer.DeviceType(), peer.Settings().c_str(), &link)) << peer.Settings();
  CTVXVeviRODevice* device = core->FindDevice(link);
  ASSERT_TRUE(peer.Attach(*device));
  const std::string logPath = tempDir.File("flood.dat").string();
  ASSERT_TRUE(core->OpenStream(DEVICE_TYPE_FILE, (logPath + ",0,w,b,KIVO,0").c_str(), link, &log, false));
  CCountingWindow window;
  ASSERT_EQ(core->SubscribeWindow(link, "ALL", DELIVERY_POST_PACKET, window.Handle()), VEVIRO_OK);

  // The window does not pump: the road fills to its bounds, and whatever comes on is dropped.
  peer.Start();
  const auto dropped = [&] { return CTVXVeviRO::GetLiveDrops().nBytes - dropsBefore.nBytes; };
  const auto held = [] {
    const CTVXVeviRO::SReceiveHold hold = CTVXVeviRO::GetReceiveHold();
    return hold.nQueued + hold.nDelivering;
  };
  // (A road that keeps no bound stops the flood long before it takes the machine's memory.) As long
  // as the link reads on, however slowly a loaded machine frames what it reads.
  ASSERT_TRUE(WaitWhileMoving([&] { return dropped() >= 4 * VEVIRO_RECEIVE_QUEUE_BYTES || held() > 8 * VEVIRO_RECEIVE_QUEUE_BYTES; },
                              [&] { return device->GetReceivedBytes(); }, "the bytes the link read"))
      << "only " << dropped() << " bytes dropped";
  ASSERT_GE(dropped(), 4 * VEVIRO_RECEIVE_QUEUE_BYTES) << held() << " bytes held";
  EXPECT_GT(CTVXVeviRO::GetLiveDrops().nPackets, dropsBefore.nPackets);
  EXPECT_LE(CTVXVeviRO::GetReceiveHold().nPeak, 2 * VEVIRO_RECEIVE_QUEUE_BYTES);
  EXPECT_LE(GetQueuedMessageCount(window.Handle()), VEVIRO_WINDOW_COPIES);

  // The flood ends; the window catches up until the peer's marker comes through, for as long as it
  // takes more (the peer's markers keep the link reading on whatever the window does). Once the
  // device has stopped reading, every byte it read reached the window or was counted as dropped.
  peer.StopFlood();
  ASSERT_TRUE(PumpWhileMoving([&] { return window.MarkerCame(); }, [&] { return window.Bytes(); }, "the bytes the window took"));
  peer.Finish();
  device->Close();
  const std::uint64_t read = device->GetReceivedBytes();
  ASSERT_TRUE(PumpWhileMoving([&] { return window.Bytes() + dropped() == read; }, [&] { return window.Bytes() + dropped(); },
                              "the bytes the window took or the road dropped"))
      << window.Bytes() << " bytes shown and " << dropped() << " dropped of " << read << " read";
  EXPECT_LE(CTVXVeviRO::GetReceiveHold().nPeak, 2 * VEVIRO_RECEIVE_QUEUE_BYTES);

  // The log has every byte the device read, in order.
  ASSERT_EQ(core->CloseStream(log, false, -1), VEVIRO_OK);
  const std::string logged = TempDir::ReadFile(logPath);
  EXPECT_EQ(logged.size(), read);
  if (c.link == FloodLink::Udp) {
    EXPECT_TRUE(IsWholeChunksThenMarkers(logged, c.noise));
  } else {
    const std::string sent = peer.Sent();
    ASSERT_LE(logged.size(), sent.size());
    EXPECT_TRUE(logged == sent.substr(0, logged.size())) << "the log differs from what was sent";
  }

  // The road holds nothing more, and has freed what it kept warm.
  ASSERT_TRUE(WaitUntil([&] {
    const CTVXVeviRO::SReceiveHold hold = CTVXVeviRO::GetReceiveHold();
    return hold.nQueued == 0 && hold.nDelivering == 0 && hold.nKept == 0 && hold.nReleases > releasesBefore;
  })) << CTVXVeviRO::GetReceiveHold().nKept << " bytes kept, "
      << CTVXVeviRO::GetReceiveHold().nReleases - releasesBefore << " releases";
  core->CloseDevice(link);
  EXPECT_EQ(LivePacketCopies(), copiesBefore);
}

INSTANTIATE_TEST_SUITE_P(Links, LinkFloodTest,
                         ::testing::Values(FloodCase{"TcpMessages", FloodLink::Tcp, false},
                                           FloodCase{"TcpNoise", FloodLink::Tcp, true},
                                           FloodCase{"UdpMessages", FloodLink::Udp, false},
                                           FloodCase{"UdpNoise", FloodLink::Udp, true},
                                           FloodCase{"SerialMessages", FloodLink::Pty, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same road fed by the test's own thread, batch by batch, so that it takes exactly the turns
// that leave memory behind whatever the machine's speed: the batches come from a source no device
// has, to a window subscribed to it that pumps only when the test says so.
class FloodMemoryTest : public ::testing::Test {
 protected:
  static constexpr int kSource = 1 << 30;
  static constexpr std::size_t kPacketBytes = 1400;
  static constexpr std::size_t kReplyBytes = 64;
  void SetUp() override {
    core = std::make_unique<CTVXVeviRO>();
    ASSERT_TRUE(core->StartThread());
    ASSERT_EQ(core->SubscribeWindow(kSource, "ALL", DELIVERY_POST_PACKET, window.Handle()), VEVIRO_OK);
    releasesBefore = CTVXVeviRO::GetReceiveHold().nReleases;
    dropsBefore = CTVXVeviRO::GetLiveDrops();
  }
  void TearDown() override {
    core->UnsubscribeWindow(kSource, "ALL", window.Handle());
    core.reset();
  }
  // One batch of one packet of the given size, handed over as a live device hands its reads.
  void Send(std::size_t bytes) {
    CTVXVeviROPacketBatch batch;
    const std::string text(bytes, 'f');
    batch.Add(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), PACKET_KIND_RAW, kSource);
    CTVXVeviRO::OnDevicePackets(kSource, batch);
    sent += bytes;
  }
  std::uint64_t Dropped() const { return CTVXVeviRO::GetLiveDrops().nBytes - dropsBefore.nBytes; }
  // The window has every byte that was not dropped.
  bool Delivered() const { return window.Bytes() + Dropped() == sent; }
  static bool HoldsNothing() {
    const CTVXVeviRO::SReceiveHold hold = CTVXVeviRO::GetReceiveHold();
    return hold.nQueued == 0 && hold.nDelivering == 0 && hold.nKept == 0;
  }

  std::unique_ptr<CTVXVeviRO> core;
  CCountingWindow window;
  std::uint64_t sent = 0;
  std::uint64_t releasesBefore = 0;
  CTVXVeviRO::SLiveDrops dropsBefore;
};

// A burst the road just takes: the window does not pump, the dispatch thread waits for it, and the
// queue fills up to its bound, each batch no bigger than the room left, so none is dropped. That
// is a flood all the same, and its memory goes back once the window has caught up.
TEST_F(FloodMemoryTest, ABurstThatFillsTheRoadWithoutADropIsGivenBack) {
  // For as long as the road makes room for more, however slowly a loaded machine lets it.
  CProgressWatch handed([&] { return sent; }, "the bytes handed to the road", kEventWaitMs);
  for (;;) {
    const CTVXVeviRO::SReceiveHold hold = CTVXVeviRO::GetReceiveHold();
    if (hold.nQueued + hold.nDelivering >= VEVIRO_RECEIVE_QUEUE_BYTES) break;
    if (handed.Stalled()) FAIL() << handed.Stall().message() << "; " << hold.nQueued << " bytes queued";
    // (Only this thread adds to the queue, so its room can only have grown by the time it takes this.)
    const std::size_t room = VEVIRO_RECEIVE_QUEUE_BYTES - std::min(hold.nQueued, VEVIRO_RECEIVE_QUEUE_BYTES);
    if (room > sizeof(CTVXVeviROPacketBatch::Entry)) {
      Send(std::min(kPacketBytes, room - sizeof(CTVXVeviROPacketBatch::Entry)));
    } else {
      std::this_thread::yield();
    }
  }
  ASSERT_EQ(Dropped(), 0u);
  ASSERT_TRUE(PumpWhileMoving([&] { return Delivered(); }, [&] { return window.Bytes(); }, "the bytes the window took"))
      << window.Bytes() << " of " << sent << " bytes shown";
  EXPECT_TRUE(WaitUntil([&] { return HoldsNothing() && CTVXVeviRO::GetReceiveHold().nReleases > releasesBefore; }))
      << CTVXVeviRO::GetReceiveHold().nKept << " bytes kept";
}

// A flood with drops settles and gives its memory back; then the link brings a little more (a
// receiver's next replies, the tail of what the socket held) and falls silent. What that warmed
// goes back too: the road keeps nothing once nothing comes.
TEST_F(FloodMemoryTest, WhatComesAfterASettledFloodIsGivenBackToo) {
  for (int i = 0; i < 100000 && Dropped() == 0; ++i) Send(kPacketBytes);
  ASSERT_GT(Dropped(), 0u);
  ASSERT_TRUE(PumpWhileMoving([&] { return Delivered(); }, [&] { return window.Bytes(); }, "the bytes the window took"))
      << window.Bytes() << " bytes shown and " << Dropped() << " dropped of " << sent;
  ASSERT_TRUE(PumpUntil([&] { return HoldsNothing() && CTVXVeviRO::GetReceiveHold().nReleases > releasesBefore; }))
      << CTVXVeviRO::GetReceiveHold().nKept << " bytes kept";

  for (int i = 0; i < 3; ++i) Send(kReplyBytes);
  ASSERT_TRUE(PumpUntil([&] { return Delivered(); }));
  EXPECT_TRUE(WaitUntil([] { return HoldsNothing(); })) << CTVXVeviRO::GetReceiveHold().nKept << " bytes kept";
}

}  // namespace
