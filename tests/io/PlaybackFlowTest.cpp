// A playback waits for delivery instead of outrunning it: into a window whose thread falls behind
// it neither refuses a copy nor lets its queues grow past their bounds, and it still plays to the
// end. A live device cannot wait: what the queue has no room for is dropped, whole batches, and
// counted.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <memory>
#include <string>
#include <thread>

#include "io/TVXErrorCounters.h"
#include "io/TVXVeviRO.h"
#include "io/VeviROStatus.h"
#include "platform/Sync.h"
#include "platform/Window.h"
#include "tests/common/EventWait.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/TempDir.h"
#include "tests/common/TestWindow.h"
#include "tests/io/IoTestSupport.h"

namespace {

// The failure number of a copy that a full window queue refused.
constexpr int kRefusedCopy = 5;

// A window whose thread does not pump until let go: a receiver that has fallen behind. It keeps
// the bytes it receives and the deepest its thread's queue has been.
class CLaggingReceiver {
 public:
  CLaggingReceiver() {
    m_thread = std::thread([this] {
      m_hWnd = CreateWindowHandle([this](HWND hWnd, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
        if (message == WM_TVX_RX_PACKET) {
          m_nDeepest = std::max(m_nDeepest.load(), GetQueuedMessageCount(hWnd));
          const std::unique_ptr<CTVXVeviROPacket> packet(reinterpret_cast<CTVXVeviROPacket*>(lParam));
          std::lock_guard lock(m_mutex);
          m_strBytes.append(packet->GetText(), packet->GetLength());
        }
        return 0;
      });
      m_evReady.SetEvent();
      m_evGo.Wait(-1);
      while (!m_bStop) {
        PumpMessages();
        WaitMessage(5);
      }
      DestroyWindowHandle(m_hWnd);
    });
    m_evReady.Wait(-1);
  }
  ~CLaggingReceiver() {
    m_bStop = true;
    m_evGo.SetEvent();
    m_thread.join();
  }
  HWND Handle() const { return m_hWnd; }
  void LetGo() { m_evGo.SetEvent(); }
  std::string Bytes() {
    std::lock_guard lock(m_mutex);
    return m_strBytes;
  }
  // Asked while the bytes pour in: cheap, so the asking does not slow the receiver down.
  std::size_t Size() {
    std::lock_guard lock(m_mutex);
    return m_strBytes.size();
  }
  std::size_t Deepest() const { return m_nDeepest; }

 private:
  std::thread m_thread;
  HWND m_hWnd;
  CEvent m_evReady{true};
  CEvent m_evGo{true};
  std::atomic<bool> m_bStop{false};
  std::atomic<std::size_t> m_nDeepest{0};
  std::mutex m_mutex;
  std::string m_strBytes;
};

class PlaybackFlowTest : public TempDirTest {
 protected:
  void SetUp() override {
    core = std::make_unique<CTVXVeviRO>();
    ASSERT_TRUE(core->StartThread());
  }
  void TearDown() override { core.reset(); }
  std::unique_ptr<CTVXVeviRO> core;
};

TEST_F(PlaybackFlowTest, APlaybackWaitsForAReceiverThatFellBehindAndLosesNothing) {
  // Far more than the bounds hold together (the window's queue, the batch the dispatch thread is
  // posting and the receive queue behind it: about 2 MB): about 4.6 MB in 100000 sentences, played
  // at full speed.
  std::string log;
  for (int i = 0; i < 100000; ++i) log += NmeaSentence("GPGGA," + std::to_string(100000 + i) + ",4807.038,N,01131.000,E,1,08");
  const auto path = tempDir.WriteFile("nmea.dat", log);
  CLaggingReceiver receiver;
  const int refusedBefore = GetErrorCount(kRefusedCopy);
  const CTVXVeviRO::SPlaybackWaits before = CTVXVeviRO::GetPlaybackWaits();
  int handle = -1;
  ASSERT_TRUE(core->OpenDevice(DEVICE_TYPE_FILE, (path.string() + ",0,r,b,KIVO,0").c_str(), &handle, true));
  ASSERT_EQ(core->SubscribeWindow(handle, "ALL", DELIVERY_POST_PACKET, receiver.Handle()), VEVIRO_OK);
  ASSERT_EQ(core->StartDevice(handle), VEVIRO_OK);

  // Where the playback has read to in the file, as it reads on.
  const auto read = [&]() -> std::uint64_t {
    char position[VEVIRO_POSITION_TEXT_SIZE] = "";
    return core->ControlDevice(handle, "GETPOS", position, sizeof position) == VEVIRO_OK ? std::stoull(position) : 0;
  };

  // The receiver does not pump: the playback fills the window's queue to its bound, then the
  // receive queue, and waits; for as long as it reads on or the window's queue grows, as slowly as
  // a loaded machine lets it. (Were it not to wait, the copies past the window queue's own bound
  // would be refused.)
  ASSERT_TRUE(WaitWhileMoving(
      [&] {
        const CTVXVeviRO::SPlaybackWaits now = CTVXVeviRO::GetPlaybackWaits();
        return (now.nDelivering > before.nDelivering && now.nReading > before.nReading) ||
               GetErrorCount(kRefusedCopy) > refusedBefore;
      },
      [&] { return read() + GetQueuedMessageCount(receiver.Handle()); }, "the playback's position and the window's queue"))
      << "the playback neither waited for the receiver nor had a copy refused";
  EXPECT_EQ(GetErrorCount(kRefusedCopy), refusedBefore) << "copies were refused";
  EXPECT_LE(GetQueuedMessageCount(receiver.Handle()), VEVIRO_WINDOW_COPIES);
  char position[VEVIRO_POSITION_TEXT_SIZE] = "";
  ASSERT_EQ(core->ControlDevice(handle, "GETPOS", position, sizeof position), VEVIRO_OK);
  EXPECT_LT(std::stoull(position), log.size()) << "the file was read ahead of delivery";

  receiver.LetGo();
  const std::string all = log + std::string("EOF\0", 4);
  // For as long as the bytes keep coming: a loaded machine running a sanitizer takes its time.
  ASSERT_TRUE(WaitWhileMoving([&] { return receiver.Size() >= all.size(); }, [&] { return receiver.Size(); }, "the bytes received"))
      << "the receiver got " << receiver.Size() << " of " << all.size() << " bytes";
  EXPECT_EQ(receiver.Bytes(), all);
  EXPECT_EQ(GetErrorCount(kRefusedCopy), refusedBefore);
  EXPECT_LE(receiver.Deepest(), VEVIRO_WINDOW_COPIES);
  core->CloseDevice(handle);
}

// At full pace the copies for a window come and go by the hundred thousand. Each copy's memory is
// used again for a later one while the playback runs (were it handed back between them, every copy
// would take its pages from the system anew, and the window's thread would contend with the
// dispatch thread for the allocator), and all of it goes back once the playback has closed.
TEST_F(PlaybackFlowTest, AFullPacePlaybackReusesItsCopiesMemoryAndGivesItBackOnceClosed) {
  constexpr int kSentences = 100000;
  std::string log;
  for (int i = 0; i < kSentences; ++i) log += NmeaSentence("GPGGA," + std::to_string(100000 + i) + ",4807.038,N,01131.000,E,1,08");
  const auto path = tempDir.WriteFile("nmea.dat", log);
  CLaggingReceiver receiver;
  receiver.LetGo();
  const std::uint64_t blocksBefore = PacketBlocksAllocated();
  const std::size_t copiesBefore = LivePacketCopies();
  const std::uint64_t releasesBefore = CTVXVeviRO::GetReceiveHold().nReleases;
  int handle = -1;
  ASSERT_TRUE(core->OpenDevice(DEVICE_TYPE_FILE, (path.string() + ",0,r,b,KIVO,0").c_str(), &handle, true));
  ASSERT_EQ(core->SubscribeWindow(handle, "ALL", DELIVERY_POST_PACKET, receiver.Handle()), VEVIRO_OK);
  ASSERT_EQ(core->StartDevice(handle), VEVIRO_OK);
  const std::string all = log + std::string("EOF\0", 4);
  ASSERT_TRUE(WaitWhileMoving([&] { return receiver.Size() >= all.size(); }, [&] { return receiver.Size(); }, "the bytes received"))
      << "the receiver got " << receiver.Size() << " of " << all.size() << " bytes";
  EXPECT_EQ(receiver.Bytes(), all);
  // What the window's queue and a batch being posted hold at once comes from the heap, a little
  // more should the road fall quiet for a moment on a busy machine; not a block per copy.
  EXPECT_LT(PacketBlocksAllocated() - blocksBefore, static_cast<std::uint64_t>(kSentences / 10));

  core->CloseDevice(handle);
  EXPECT_TRUE(WaitUntil([&] {
    const CTVXVeviRO::SReceiveHold hold = CTVXVeviRO::GetReceiveHold();
    return hold.nKept == 0 && hold.nReleases > releasesBefore && LivePacketCopies() == copiesBefore;
  })) << CTVXVeviRO::GetReceiveHold().nKept << " bytes kept, " << LivePacketCopies() - copiesBefore << " copies alive";
}

// A live device cannot wait. While its window takes nothing, the dispatch thread waits for the
// window instead of refusing copies, the receive queue fills to its bound, and the batches that
// find no room are dropped whole and counted; the window then gets every other packet, whole and in
// order.
TEST_F(PlaybackFlowTest, ALiveDevicesBatchesBeyondTheQueuesRoomAreDroppedWholeAndCounted) {
  // A log stream's file device stands in for a port: open, silent, in the device table.
  int live = -1;
  ASSERT_TRUE(core->OpenDevice(DEVICE_TYPE_FILE, (tempDir.File("live.dat").string() + ",0,w,b,KIVO,0").c_str(), &live));
  TestWindow window;  // on this thread, not pumped until the flood is handed over
  ASSERT_EQ(core->SubscribeWindow(live, "ALL", DELIVERY_POST_PACKET, window.Handle()), VEVIRO_OK);
  const int refusedBefore = GetErrorCount(kRefusedCopy);
  const CTVXVeviRO::SLiveDrops before = CTVXVeviRO::GetLiveDrops();
  const auto dropped = [&] { return CTVXVeviRO::GetLiveDrops().nPackets - before.nPackets; };
  constexpr int kBatch = 100;
  int sent = 0;
  CTVXVeviROPacketBatch batch;
  // Far more than the window and the queue hold together, until batches are being dropped.
  while (dropped() < 50 * kBatch && sent < 1000000) {
    for (int i = 0; i < kBatch; ++i, ++sent) {
      const std::string text = "[N]" + std::to_string(sent) + "\r\n";
      batch.Add(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), PACKET_KIND_KIVO, live);
    }
    CTVXVeviRO::OnDevicePackets(live, batch);
  }
  ASSERT_GE(dropped(), 50u * kBatch);
  EXPECT_EQ(dropped() % kBatch, 0u) << "a batch was cut";
  EXPECT_EQ(GetErrorCount(kRefusedCopy), refusedBefore) << "copies were refused";
  EXPECT_LE(GetQueuedMessageCount(window.Handle()), VEVIRO_WINDOW_COPIES);
  EXPECT_LE(CTVXVeviRO::GetReceiveHold().nPeak, 2 * VEVIRO_RECEIVE_QUEUE_BYTES);

  // For as long as packets keep coming: on a loaded machine under a sanitizer they take their time.
  const auto told = [&] { return window.Count(WM_TVX_RX_PACKET) + dropped(); };
  ASSERT_TRUE(PumpWhileMoving([&] { return told() == static_cast<std::size_t>(sent); }, told, "the packets shown and dropped"))
      << window.Count(WM_TVX_RX_PACKET) << " shown and " << dropped() << " dropped of " << sent;
  int next = 0;
  for (const auto& message : window.Messages(WM_TVX_RX_PACKET)) {
    const auto* packet = reinterpret_cast<const CTVXVeviROPacket*>(message.lParam);
    const int number = std::stoi(std::string(packet->GetText() + 3, packet->GetLength() - 5));
    // A gap is whole batches, never a part of one.
    if (number != next) {
      ASSERT_GT(number, next);
      ASSERT_EQ(next % kBatch, 0) << "packet " << next << " lost alone";
      ASSERT_EQ(number % kBatch, 0) << "packet " << number << " came without the start of its batch";
    }
    next = number + 1;
  }
  EXPECT_EQ(GetErrorCount(kRefusedCopy), refusedBefore);
  window.Clear();
}

}  // namespace
