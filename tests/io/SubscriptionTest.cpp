// The subscription rules and the delivery of one packet to the subscribers of its name and "ALL".

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "io/TVXErrorCounters.h"
#include "io/TVXVeviRO.h"
#include "io/VeviROStatus.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/TempDir.h"
#include "tests/common/TestWindow.h"
#include "tests/io/IoTestSupport.h"

namespace {

// A core with two open devices (write-mode file devices: open, in the device table, silent).
class CoreWithDevices : public ::testing::Test {
 protected:
  // Starts the core's thread but opens no device; each test opens the ones it needs through
  // OpenDevice. ASSERT_TRUE stops the test here if the thread does not start, since the tests
  // dispatch through a running core.
  void SetUp() override {
    core = std::make_unique<CTVXVeviRO>();
    ASSERT_TRUE(core->StartThread());
  }
  // Destroys the core at a fixed point, before the fixture's members go, so dir and the files in
  // it still exist while the core shuts down.
  void TearDown() override { core.reset(); }

  // Opens a write-mode file device on a file of its own (dev1.dat, then dev2.dat) and returns its
  // handle. A failed open is reported but does not stop the test: the handle then normally stays
  // -1, which the subscribe calls read as "any device".
  int OpenDevice() {
    int handle = -1;
    const std::string settings = dir.File("dev" + std::to_string(++opened) + ".dat").string() + ",0,w,b,KIVO,0";
    EXPECT_TRUE(core->OpenDevice(DEVICE_TYPE_FILE, settings.c_str(), &handle));
    return handle;
  }

  // Filters the registry's entries for the key by window and keeps their order, so a caller can
  // check both which devices remain and in what sequence. It compares the handle value alone and
  // therefore also works for a window already destroyed.
  static std::vector<int> DevicesOf(const std::string& key, HWND hWnd) {
    std::vector<int> devices;
    for (const auto& entry : CTVXVeviROSubscriptionRegistry::GetEntries(key)) {
      if (entry.GetWindow() == hWnd) devices.push_back(entry.GetDevice());
    }
    return devices;
  }

  // Declared before core, so it is destroyed after it: members are destroyed in reverse order of
  // declaration.
  TempDir dir;
  int opened = 0;
  std::unique_ptr<CTVXVeviRO> core;
};

// One step of a rule case. Devices are named by their index in the case's open devices (0, 1) or
// ANY (-1).
constexpr int ANY = -1;
enum class Op { Subscribe, Unsubscribe, SubscribeThread, UnsubscribeThread };
struct Step {
  Op op;
  int device;
  // Read by the two subscribe operations only; unsubscribing takes no mode, so the table puts 0
  // there.
  int mode;
  int expected;  // the answer of a subscribe
};
struct RuleCase {
  const char* name;
  // Every step index other than ANY must be below this number, because it indexes the vector of
  // handles opened for the case.
  int devicesOpen;
  std::vector<Step> steps;
  // Order and repeats count: {0, 1, 0} means device 0, then device 1, then device 0 again under
  // another mode.
  std::vector<int> entriesAfter;  // device indexes of the window's (or thread's) entries, in order
  // Chooses how the entries are picked out afterwards: by thread id when true, by window handle
  // otherwise. It must agree with the kind of operations in steps.
  bool thread = false;
};

// Window and thread rules differ on removal. For a window, ANY takes away one entry, the oldest:
// after subscribing 1 and then 0, it removes 1 and leaves {0}. For a thread, naming device 0
// removes its entries of both mode 3 and mode 4 at once and leaves {1}. Duplicates are refused
// only when a device is named; ANY twice with two devices open gives {0, 1, 0, 1}.
const std::vector<RuleCase> kRuleCases = {
    {"DuplicateRefused", 2, {{Op::Subscribe, 0, 3, VEVIRO_OK}, {Op::Subscribe, 0, 3, VEVIRO_ERROR}}, {0}},
    {"OtherDeviceOrModeIsNewEntry", 2,
     {{Op::Subscribe, 0, 3, VEVIRO_OK}, {Op::Subscribe, 1, 3, VEVIRO_OK}, {Op::Subscribe, 0, 4, VEVIRO_OK}},
     {0, 1, 0}},
    {"AnyDeviceMeansEveryOpenDevice", 2, {{Op::Subscribe, ANY, 3, VEVIRO_OK}}, {0, 1}},
    {"AnyDeviceTwiceIsNotADuplicate", 2,
     {{Op::Subscribe, ANY, 3, VEVIRO_OK}, {Op::Subscribe, ANY, 3, VEVIRO_OK}}, {0, 1, 0, 1}},
    {"AnyDeviceWithNothingOpenAddsNothing", 0, {{Op::Subscribe, ANY, 3, VEVIRO_OK}}, {}},
    {"UnsubscribeAnyRemovesOnlyTheOldest", 2,
     {{Op::Subscribe, 1, 3, VEVIRO_OK}, {Op::Subscribe, 0, 3, VEVIRO_OK}, {Op::Unsubscribe, ANY, 0, 0}}, {0}},
    {"UnsubscribeAnyTwiceRemovesTheNext", 2,
     {{Op::Subscribe, ANY, 3, VEVIRO_OK}, {Op::Unsubscribe, ANY, 0, 0}, {Op::Unsubscribe, ANY, 0, 0}}, {}},
    {"UnsubscribeMatchesDeviceNotMode", 2,
     {{Op::Subscribe, 0, 3, VEVIRO_OK}, {Op::Subscribe, 1, 4, VEVIRO_OK}, {Op::Unsubscribe, 1, 0, 0}}, {0}},
    {"UnsubscribeWhatIsNotThereChangesNothing", 2, {{Op::Subscribe, 0, 3, VEVIRO_OK}, {Op::Unsubscribe, 1, 0, 0}},
     {0}},
    {"ThreadInSendModeRejected", 2, {{Op::SubscribeThread, 0, 1, VEVIRO_REJECTED}}, {}, true},
    {"ThreadDuplicateRefused", 2,
     {{Op::SubscribeThread, 0, 3, VEVIRO_OK}, {Op::SubscribeThread, 0, 3, VEVIRO_ERROR}}, {0}, true},
    {"ThreadUnsubscribeRemovesEveryMatch", 2,
     {{Op::SubscribeThread, 0, 3, VEVIRO_OK}, {Op::SubscribeThread, 0, 4, VEVIRO_OK},
      {Op::SubscribeThread, 1, 3, VEVIRO_OK}, {Op::UnsubscribeThread, 0, 0, 0}},
     {1}, true},
};

// Runs each table row against the same core: opens the row's devices, plays its steps, then
// compares the registry's entries with the expected ones. SCOPED_TRACE adds the row's name to a
// failure, as all rows share one test.
TEST_F(CoreWithDevices, SubscriptionRules) {
  // The registry lives as long as the process: every run uses keys and thread ids of its own.
  static int caseNumber = 0;
  for (const RuleCase& rule : kRuleCases) {
    SCOPED_TRACE(rule.name);
    std::vector<int> devices;
    for (int i = 0; i < rule.devicesOpen; ++i) devices.push_back(OpenDevice());
    // ANY has to be caught before the index is used: cast to an unsigned size, -1 would become a
    // huge index.
    auto handleOf = [&devices](int index) { return index == ANY ? -1 : devices[static_cast<std::size_t>(index)]; };
    TestWindow window;
    // The number is raised here and reused for the key below, so these two lines must stay in this
    // order. The first case gets thread id 0x7001 and key "[RULE1B]". No thread with that id is
    // started; it only labels the registry entries.
    const DWORD thread = 0x7000 + static_cast<DWORD>(++caseNumber);
    const std::string key = std::string("[RULE") + std::to_string(caseNumber) + "B]";
    for (const Step& step : rule.steps) {
      switch (step.op) {
        case Op::Subscribe:
          EXPECT_EQ(core->SubscribeWindow(handleOf(step.device), key, step.mode, window.Handle()), step.expected);
          break;
        case Op::Unsubscribe:
          core->UnsubscribeWindow(handleOf(step.device), key, window.Handle());
          break;
        case Op::SubscribeThread:
          EXPECT_EQ(core->SubscribeThread(handleOf(step.device), key, step.mode, thread), step.expected);
          break;
        case Op::UnsubscribeThread:
          core->UnsubscribeThread(handleOf(step.device), key, thread);
          break;
      }
    }
    // The table holds indexes because handles are known only at run time; they are turned into
    // handles here, in the same order.
    std::vector<int> expected;
    for (const int index : rule.entriesAfter) expected.push_back(handleOf(index));
    std::vector<int> actual;
    for (const auto& entry : CTVXVeviROSubscriptionRegistry::GetEntries(key)) {
      if (rule.thread ? entry.GetThread() == thread : entry.GetWindow() == window.Handle()) {
        actual.push_back(entry.GetDevice());
      }
    }
    EXPECT_EQ(actual, expected);
    // Needed for the next row: ANY expands to every open device, so a device left open would add
    // entries there, and the row that expects nothing with no device open would fail.
    for (const int handle : devices) core->CloseDevice(handle);
  }
}

CTVXVeviROPacket MakePacket(const std::string& bytes, int kind, int source) {
  return CTVXVeviROPacket(bytes.data(), bytes.size(), kind, source);
}

// Renders each packet as its bytes, "@" and the source handle, in order of arrival; a packet
// "[OK]\r\n" from device 4 becomes "[OK]\r\n@4". It reads the packets through the recorded
// messages, so call it before window.Clear(), which releases them. Taking the text by length keeps
// control bytes such as \x01.
std::vector<std::string> ReceivedTexts(TestWindow& window) {
  std::vector<std::string> texts;
  for (const auto& message : window.Messages(WM_TVX_RX_PACKET)) {
    const auto* packet = reinterpret_cast<const CTVXVeviROPacket*>(message.lParam);
    texts.push_back(std::string(packet->GetText(), packet->GetLength()) + "@" +
                    std::to_string(packet->GetSourceHandle()));
  }
  return texts;
}

// Both subscriptions name device a, so nothing from b may arrive, neither by name nor through
// "ALL".
TEST_F(CoreWithDevices, ByNameCopyComesBeforeAllCopyAndOnlyFromTheSubscribedDevice) {
  const int a = OpenDevice();
  const int b = OpenDevice();
  TestWindow window;
  ASSERT_EQ(core->SubscribeWindow(a, "[PVT1B]", DELIVERY_POST_PACKET, window.Handle()), VEVIRO_OK);
  ASSERT_EQ(core->SubscribeWindow(a, "ALL", DELIVERY_POST_PACKET, window.Handle()), VEVIRO_OK);

  // Five packets give five copies: the first matches by name and again through "ALL", the one from
  // b matches neither, and the last three (raw, another name, no name) come through "ALL" alone.
  for (const auto& [text, kind, source] : std::vector<std::tuple<std::string, int, int>>{
           {"[PVT1B]x\r\n", PACKET_KIND_KIVO, a},
           {"[PVT1B]y\r\n", PACKET_KIND_KIVO, b},
           {"\x01raw", PACKET_KIND_RAW, a},
           {"[OK]\r\n", PACKET_KIND_KIVO, a},
           {"no name", PACKET_KIND_KIVO, a}}) {
    const CTVXVeviROPacket packet = MakePacket(text, kind, source);
    // The flag picks the pass: false delivers to the subscribers of the packet's name, true to
    // those of "ALL". Swapping the two calls would reverse the order of the copies.
    core->DispatchPacket(packet, false);
    core->DispatchPacket(packet, true);
  }
  // The dispatches posted their copies before they returned: once those are handled, no other
  // copy is on its way.
  ASSERT_TRUE(PumpPosted());
  const std::string sa = "@" + std::to_string(a);
  EXPECT_EQ(ReceivedTexts(window), (std::vector<std::string>{"[PVT1B]x\r\n" + sa, "[PVT1B]x\r\n" + sa,
                                                              "\x01raw" + sa, "[OK]\r\n" + sa, "no name" + sa}));
  for (const auto& message : window.Messages(WM_TVX_RX_PACKET)) EXPECT_EQ(message.wParam, 0u);
}

// Two device threads hand over batches of every size while the dispatch thread swaps the queue
// out: every packet reaches the window once, each device's packets in the order it sent them, and
// every copy the window got is its own to delete; the copies for a window that is gone are freed.
TEST_F(CoreWithDevices, BatchesFromTwoDevicesCrossingTheQueueSwapArriveWholeAndInOrder) {
  const int a = OpenDevice();
  const int b = OpenDevice();
  TestWindow window;
  ASSERT_EQ(core->SubscribeWindow(-1, "ALL", DELIVERY_POST_PACKET, window.Handle()), VEVIRO_OK);
  // Keeps the handle after its window is destroyed at the end of the block; the subscription stays
  // behind, so each packet from a is also tried on a dead window.
  HWND dead;
  {
    TestWindow gone;
    dead = gone.Handle();
    ASSERT_EQ(core->SubscribeWindow(a, "ALL", DELIVERY_POST_PACKET, dead), VEVIRO_OK);
  }
  // The counter is compared as a difference, so refusals counted before this point do not matter.
  const int refusedBefore = GetErrorCount(5);
  constexpr int kPerDevice = 2000;
  // Batch sizes run 1 to 37 and start again. Two full rounds carry 2 * 703 = 1406 packets; in the
  // third, sizes 1 to 33 add 561 and the batch of 34 is cut to 33 by the inner condition, which
  // makes exactly 2000.
  const auto send = [](int source) {
    CTVXVeviROPacketBatch batch;
    int next = 0;
    for (int size = 1; next < kPerDevice; size = size % 37 + 1) {
      for (int i = 0; i < size && next < kPerDevice; ++i, ++next) {
        const std::string text = "[N]" + std::to_string(next) + "\r\n";
        batch.Add(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), PACKET_KIND_KIVO, source);
      }
      CTVXVeviRO::OnDevicePackets(source, batch);
      // Handing over must leave the batch empty, because the next round fills the same object;
      // leftovers would be sent twice.
      EXPECT_TRUE(batch.Empty());
      std::this_thread::yield();
    }
  };
  const std::size_t before = LivePacketCopies();
  std::thread first(send, a);
  std::thread second(send, b);
  first.join();
  second.join();
  const auto shown = [&] { return window.Count(WM_TVX_RX_PACKET); };
  ASSERT_TRUE(PumpWhileMoving([&] { return shown() == 2 * kPerDevice; }, shown, "the packets the window took"));
  // Holds the next number expected from each device. The two devices may interleave in any way, so
  // only the sequence within one source is checked.
  std::map<int, int> next{{a, 0}, {b, 0}};
  for (const std::string& text : ReceivedTexts(window)) {
    // The packet text holds no "@", so the first one found marks the start of the source handle.
    const std::size_t at = text.find('@');
    const int source = std::stoi(text.substr(at + 1));
    ASSERT_EQ(text.substr(0, at), "[N]" + std::to_string(next[source]++) + "\r\n");
  }
  // The loop above finds gaps and swaps but not a missing tail; the final counts cover that.
  EXPECT_EQ(next[a], kPerDevice);
  EXPECT_EQ(next[b], kPerDevice);
  // Every copy for the dead window was refused, freed and counted.
  const auto refused = [&] { return static_cast<std::uint64_t>(GetErrorCount(5) - refusedBefore); };
  // Only a was subscribed for the dead window, so kPerDevice refusals are expected and not twice
  // that.
  EXPECT_TRUE(PumpWhileMoving([&] { return refused() == kPerDevice; }, refused, "the copies refused to the window that is gone"));
  // Clearing deletes the copies the window took. The live count can return to its starting value
  // only if the refused copies were freed too.
  window.Clear();
  EXPECT_EQ(LivePacketCopies(), before);
}

TEST_F(CoreWithDevices, CopyPostedToADestroyedWindowIsFreedAndTheEntryStays) {
  const int a = OpenDevice();
  HWND dead;
  {
    TestWindow window;
    dead = window.Handle();
    ASSERT_EQ(core->SubscribeWindow(a, "[PVT1B]", DELIVERY_POST_PACKET, dead), VEVIRO_OK);
  }
  const std::size_t before = LivePacketCopies();
  const CTVXVeviROPacket packet = MakePacket("[PVT1B]x\r\n", PACKET_KIND_KIVO, a);
  EXPECT_FALSE(core->DispatchPacket(packet, false));
  // The second dispatch shows that a failed delivery does not drop the entry: it fails in the same
  // way and again leaves no copy behind.
  EXPECT_FALSE(core->DispatchPacket(packet, false));
  EXPECT_EQ(LivePacketCopies(), before);
  EXPECT_EQ(DevicesOf("[PVT1B]", dead), std::vector<int>{a});
}

TEST_F(CoreWithDevices, DecodingModeDeliversNothingByNameWithoutACodecButPostsToAll) {
  const int a = OpenDevice();
  TestWindow window;
  ASSERT_EQ(core->SubscribeWindow(a, "[PVT1B]", DELIVERY_POST_DECODED, window.Handle()), VEVIRO_OK);
  ASSERT_EQ(core->SubscribeWindow(a, "ALL", DELIVERY_POST_DECODED_ALT, window.Handle()), VEVIRO_OK);
  const std::size_t before = LivePacketCopies();
  const CTVXVeviROPacket packet = MakePacket("[PVT1B]x\r\n", PACKET_KIND_KIVO, a);
  core->DispatchPacket(packet, false);
  core->DispatchPacket(packet, true);
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_TVX_RX_PACKET) == 1; }));
  // Exactly one copy is alive, the one the window holds from the "ALL" pass; the by-name pass left
  // none.
  EXPECT_EQ(LivePacketCopies(), before + 1);
  window.Clear();
  EXPECT_EQ(LivePacketCopies(), before);
}

// A delivery reached again from inside itself (a decoder or a sent handler on the delivering
// thread) that changes the registry refreshes the thread's cached lists: the outer delivery still
// walks its own list to the end.
TEST_F(CoreWithDevices, ADeliveryReenteredAfterARegistryChangeFinishesItsOwnList) {
  const int a = OpenDevice();
  TestWindow first, second, late;
  ASSERT_EQ(core->SubscribeWindow(a, "[PVT1B]", DELIVERY_POST_DECODED, first.Handle()), VEVIRO_OK);
  ASSERT_EQ(core->SubscribeWindow(a, "[PVT1B]", DELIVERY_POST_DECODED, second.Handle()), VEVIRO_OK);
  const CTVXVeviROPacket packet = MakePacket("[PVT1B]x\r\n", PACKET_KIND_KIVO, a);
  bool reentered = false;
  CTVXVeviROSubscriptionRegistry::PacketDecoder decode;
  // The first call subscribes late and dispatches the same packet again from inside the outer
  // delivery. The nested pass reaches first, second and late; the outer one then finishes its own
  // list of first and second. That gives 2, 2 and 1 messages. decode is declared before it is
  // assigned because the lambda passes itself on by reference.
  decode = [&](const CTVXVeviROPacket& p, CTVXVeviRODecodedRecord&) {
    if (!reentered) {
      // Set before the nested dispatch, which calls this decoder again; set later, the recursion
      // would not end.
      reentered = true;
      EXPECT_EQ(core->SubscribeWindow(a, "[PVT1B]", DELIVERY_POST_DECODED, late.Handle()), VEVIRO_OK);
      CTVXVeviROSubscriptionRegistry::DispatchPacket(p, false, decode);
    }
    return 0;
  };
  EXPECT_TRUE(CTVXVeviROSubscriptionRegistry::DispatchPacket(packet, false, decode));
  ASSERT_TRUE(PumpUntil([&] {
    return first.Count(WM_TVX_RX_PACKET) == 2 && second.Count(WM_TVX_RX_PACKET) == 2 &&
           late.Count(WM_TVX_RX_PACKET) == 1;
  }));
}

}  // namespace

namespace {

TEST_F(CoreWithDevices, HandlesAreNeverReusedAndFailedOpensUseOneUp) {
  const int first = OpenDevice();
  // A value no open would plausibly give, so the checks below show that a failed open leaves the
  // output untouched.
  int failed = -7;
  EXPECT_FALSE(core->OpenDevice(DEVICE_TYPE_FILE, "too,few,fields", &failed));
  EXPECT_EQ(failed, -7);
  EXPECT_FALSE(core->OpenDevice(DEVICE_TYPE_NONE, "x", &failed));
  EXPECT_EQ(core->CloseDevice(first), VEVIRO_OK);
  // Closing a handle twice, or one that was never given out, still answers VEVIRO_OK.
  EXPECT_EQ(core->CloseDevice(first), VEVIRO_OK);
  EXPECT_EQ(core->CloseDevice(123456), VEVIRO_OK);
  // The two failed opens used up first + 1 and first + 2, so the next device gets first + 3.
  EXPECT_EQ(OpenDevice(), first + 3);
  EXPECT_EQ(core->GetOpenDevices(), std::vector<int>{first + 3});
  EXPECT_EQ(core->ConfigureDevice(first, "x"), VEVIRO_NO_DEVICE);
  // The device is open here, so it is the empty command that is refused; the next line refuses a
  // proper command because its device is closed.
  EXPECT_EQ(core->WriteCommand(first + 3, "", 0), VEVIRO_ERROR);
  EXPECT_EQ(core->WriteCommand(first, "[PING]\r\n", 8), VEVIRO_ERROR);
  EXPECT_EQ(core->ControlDevice(first + 3, "PAUSE", nullptr, 0), VEVIRO_OK);
  EXPECT_EQ(core->ControlDevice(first, "PAUSE", nullptr, 0), VEVIRO_ERROR);
}

// The routing argument of OpenStream decides what is recorded: -1 takes packets from every device,
// b only those from b. So all.dat ends up with the three packets in sending order and b.dat with
// "[B]\r\n" alone.
TEST_F(CoreWithDevices, StreamRoutedToOneDeviceRecordsOnlyItsPackets) {
  const int a = OpenDevice();
  const int b = OpenDevice();
  int all = -1;
  int onlyB = -1;
  ASSERT_TRUE(core->OpenStream(DEVICE_TYPE_FILE, (dir.File("all.dat").string() + ",0,w,b,KIVO,0").c_str(), -1, &all,
                               false));
  ASSERT_TRUE(core->OpenStream(DEVICE_TYPE_FILE, (dir.File("b.dat").string() + ",0,w,b,KIVO,0").c_str(), b, &onlyB,
                               false));
  TestWindow window;
  ASSERT_EQ(core->SubscribeWindow(-1, "ALL", DELIVERY_POST_PACKET, window.Handle()), VEVIRO_OK);
  for (const auto& [text, source] : {std::pair<std::string, int>{"[A]\r\n", a}, {"[B]\r\n", b}, {"[A2]\r\n", a}}) {
    CTVXVeviROPacketBatch batch;
    batch.Add(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), PACKET_KIND_KIVO, source);
    CTVXVeviRO::OnDevicePackets(source, batch);
  }
  // A stream receives each packet before the windows do.
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_TVX_RX_PACKET) == 3; }));
  EXPECT_EQ(core->WriteStream(all, "cmd", 3), VEVIRO_ERROR);  // option 0 refuses raw bytes
  EXPECT_EQ(core->WriteStream(999999, "cmd", 3), VEVIRO_NO_DEVICE);
  // Both streams are closed before their files are read back and compared.
  EXPECT_EQ(core->CloseStream(all, false, -1), VEVIRO_OK);
  EXPECT_EQ(core->CloseStream(onlyB, false, -1), VEVIRO_OK);
  EXPECT_EQ(TempDir::ReadFile(dir.File("all.dat")), "[A]\r\n[B]\r\n[A2]\r\n");
  EXPECT_EQ(TempDir::ReadFile(dir.File("b.dat")), "[B]\r\n");
}

}  // namespace
