// The connection manager end to end: playback of a log into subscribed windows, log streams,
// listener notifications and echoes, reconfiguration failures, and shutdown under load.

#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviRODeviceFile.h"
#include "io/TVXVeviROStringParser.h"
#include "io/VeviROStatus.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/TempDir.h"
#include "tests/common/TestWindow.h"
#include "tests/io/IoTestSupport.h"

namespace {

const std::string kEof("EOF\0", 4);

// A window that keeps copies of the echoes sent to it (their text lives only during the send).
class EchoWindow {
 public:
  EchoWindow()
      : m_hWnd(CreateWindowHandle([this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
          if (message == WM_TVX_TX_ECHO) {
            std::lock_guard lock(m_mutex);
            m_echoes.push_back({static_cast<int>(wParam), reinterpret_cast<const char*>(lParam)});
          }
          return 0;
        })) {}
  ~EchoWindow() { DestroyWindowHandle(m_hWnd); }
  HWND Handle() const { return m_hWnd; }
  std::vector<std::pair<int, std::string>> Echoes() {
    std::lock_guard lock(m_mutex);
    return m_echoes;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::pair<int, std::string>> m_echoes;
  HWND m_hWnd;
};

struct Delivered {
  std::string bytes;
  std::string name;
  int source;
};

std::vector<Delivered> DeliveredPackets(const TestWindow& window) {
  std::vector<Delivered> packets;
  for (const auto& message : window.Messages(WM_TVX_RX_PACKET)) {
    const auto* packet = reinterpret_cast<const CTVXVeviROPacket*>(message.lParam);
    packets.push_back({std::string(packet->GetText(), packet->GetLength()), packet->GetMessageName(),
                       packet->GetSourceHandle()});
  }
  return packets;
}

// Pumps until the playback's end packet reached the window, for as long as the playback's packets
// keep coming: a loaded machine running a sanitizer plays a log slowly.
::testing::AssertionResult PumpUntilPlayedToTheEnd(const TestWindow& window) {
  return PumpWhileMoving(
      [&] {
        const auto packets = DeliveredPackets(window);
        return !packets.empty() && packets.back().bytes == kEof;
      },
      [&] { return window.Count(WM_TVX_RX_PACKET); }, "the packets the playback delivered");
}

std::vector<std::pair<std::uint64_t, LPARAM>> Changes(const TestWindow& window) {
  std::vector<std::pair<std::uint64_t, LPARAM>> changes;
  for (const auto& message : window.Messages(WM_TVX_CONNECTION_CHANGED)) {
    changes.emplace_back(message.wParam, message.lParam);
  }
  return changes;
}

int ThreadCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count;
}

class ConfiguratorTest : public TempDirTest {
 protected:
  // The fake stands in for the port devices during each test; whatever was registered before
  // (the real devices, for other tests of this program) is put back afterwards.
  static constexpr int kPortTypes[] = {DEVICE_TYPE_COM, DEVICE_TYPE_POLLING, DEVICE_TYPE_ETHERNET};

  void SetUp() override {
    for (const int type : kPortTypes) saved.push_back(FindVeviRODeviceFactory(type));
    FakePortDevice::RegisterTypes();
    FakePortDevice::ResetWrites();
    cfg = CTVXVeviROConfigurator::GetInstance();
  }
  void TearDown() override {
    CTVXVeviROConfigurator::DestroyInstance();
    for (std::size_t i = 0; i < saved.size(); ++i) RegisterVeviRODeviceType(kPortTypes[i], saved[i]);
  }

  std::vector<VeviRODeviceFactory> saved;

  std::string LogSettings(const std::string& name) {
    std::string settings;
    EXPECT_EQ(BuildLogSettingsText(tempDir.File(name).string(), settings), VEVIRO_OK);
    return settings;
  }
  static std::string PlaybackSettings(const std::filesystem::path& path, unsigned delayMs) {
    std::string settings;
    EXPECT_EQ(BuildPlaybackSettingsText(path.string(), delayMs, settings), VEVIRO_OK);
    return settings;
  }

  // The handle a listener was told with the last change of this code.
  static int HandleOf(const TestWindow& window, LPARAM code) {
    int handle = -2;
    for (const auto& [wParam, lParam] : Changes(window)) {
      if (lParam == code) handle = static_cast<int>(static_cast<std::uint32_t>(wParam));
    }
    return handle;
  }

  std::string Position() {
    char buffer[VEVIRO_POSITION_TEXT_SIZE] = {};
    return cfg->ControlFileDevice("GETPOS", buffer, sizeof(buffer)) ? std::string(buffer) : std::string("?");
  }

  CTVXVeviROConfigurator* cfg = nullptr;
};

TEST_F(ConfiguratorTest, PlaybackDeliversEveryFrameOncePerSubscriptionInFileOrder) {
  std::vector<std::string> names;
  const std::string log = BuildReceiverLog(30, &names);
  const auto path = tempDir.WriteFile("play.dat", log);
  TestWindow window;
  cfg->AddListener(window.Handle());
  // The playback starts once this thread handles the start the manager posted, so the
  // subscriptions are in place before its first message.
  ASSERT_TRUE(cfg->OpenFileDevice(PlaybackSettings(path, 5)));
  ASSERT_TRUE(cfg->SubscribeFileDevice("[PVT1B]", window.Handle()));
  ASSERT_TRUE(cfg->SubscribeFileDevice("ALL", window.Handle()));
  EXPECT_FALSE(cfg->SubscribeFileDevice("ALL", window.Handle()));
  ASSERT_TRUE(PumpUntilPlayedToTheEnd(window));
  const int file = HandleOf(window, CONNECTION_FILE_OPENED);
  ASSERT_GT(file, 0);

  // Walk the deliveries: every "[PVT1B]" arrives twice in a row (by name, then "ALL"), everything
  // else once, and the "ALL" copies put together are the file followed by the end packet.
  std::string all;
  std::vector<std::string> bracketed;
  const auto packets = DeliveredPackets(window);
  for (std::size_t i = 0; i < packets.size(); ++i) {
    EXPECT_EQ(packets[i].source, file);
    if (packets[i].name == "[PVT1B]") {
      ASSERT_LT(i + 1, packets.size());
      EXPECT_EQ(packets[i + 1].bytes, packets[i].bytes);
      ++i;
    }
    all += packets[i].bytes;
    if (!packets[i].name.empty() && packets[i].name[0] == '[') bracketed.push_back(packets[i].name);
  }
  EXPECT_EQ(all, log + kEof);
  EXPECT_EQ(bracketed, names);
  EXPECT_EQ(packets.back().name, "00");

  ASSERT_TRUE(cfg->CloseFileDevice());
  EXPECT_FALSE(cfg->IsFileDeviceOpen());
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_TVX_CONNECTION_CHANGED) == 2; }));
  EXPECT_EQ(HandleOf(window, CONNECTION_FILE_CLOSED), file);
}

TEST_F(ConfiguratorTest, PauseStepRewindAndResume) {
  std::string log;
  for (int i = 0; i < 600; ++i) log += "[OK]" + std::to_string(i) + "\r\n";
  ASSERT_GT(log.size(), 2u * 2048u);
  const auto path = tempDir.WriteFile("steps.dat", log);
  TestWindow window;
  ASSERT_TRUE(cfg->OpenFileDevice(PlaybackSettings(path, 2)));
  ASSERT_TRUE(cfg->SubscribeFileDevice("ALL", window.Handle()));
  ASSERT_TRUE(cfg->ControlFileDevice("PAUSE", nullptr, 0));
  // The playback starts (once this thread handles the start the manager posted) paused: it reads
  // nothing until a step, which reads the first chunk and lets its first message go.
  ASSERT_TRUE(PumpPosted());
  ASSERT_EQ(Position(), "0");
  ASSERT_TRUE(cfg->ControlFileDevice("FORWARD", nullptr, 0));
  ASSERT_TRUE(PumpUntil([&] { return Position() == "2048" && window.Count(WM_TVX_RX_PACKET) == 1; }));
  const std::size_t before = window.Count(WM_TVX_RX_PACKET);
  ASSERT_LT(before, 100u);
  for (std::size_t step = 1; step <= 3; ++step) {
    ASSERT_TRUE(cfg->ControlFileDevice("FORWARD", nullptr, 0));
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_TVX_RX_PACKET) == before + step; }));
  }
  EXPECT_EQ(DeliveredPackets(window).back().bytes, "[OK]" + std::to_string(before + 2) + "\r\n");

  // Back 4096 bytes from 2048 is the start. The rewind releases one wait: the packet already taken
  // from the chunk, or (when the thread waited to read) the first chunk and its first message.
  const std::size_t beforeRewind = window.Count(WM_TVX_RX_PACKET);
  ASSERT_TRUE(cfg->ControlFileDevice("REWIND", nullptr, 0));
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_TVX_RX_PACKET) == beforeRewind + 1; }));
  // Stepping on replays the file from its start, one message a step.
  if (DeliveredPackets(window).back().bytes != "[OK]0\r\n") {
    ASSERT_TRUE(cfg->ControlFileDevice("FORWARD", nullptr, 0));
    ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_TVX_RX_PACKET) == beforeRewind + 2; }));
  }
  EXPECT_EQ(DeliveredPackets(window).back().bytes, "[OK]0\r\n");
  // Nothing more comes without a step. Nothing can mark the playback's thread as waiting for one,
  // so the test looks for a moment: a slower machine makes the look prove less, never fail.
  PumpUntil([] { return false; }, 100);
  EXPECT_LE(window.Count(WM_TVX_RX_PACKET), beforeRewind + 2);

  ASSERT_TRUE(cfg->ControlFileDevice("RESUME", nullptr, 0));
  ASSERT_TRUE(PumpUntilPlayedToTheEnd(window));
  EXPECT_EQ(Position(), std::to_string(log.size()));
  EXPECT_FALSE(cfg->ControlFileDevice("STOP", nullptr, 0));
}

// Whether a log plays back, and whether it is paused, follows the playback slot and what it was
// told: every opening plays (the device resumes as it opens its file), a pause lasts until a
// resume, and a closed slot plays nothing whatever it was told before.
TEST_F(ConfiguratorTest, ThePlaybackStateFollowsTheSlotAndItsPauses) {
  const auto path = tempDir.WriteFile("state.dat", "[OK]\r\n");
  const struct {
    const char* step;
    std::function<bool()> act;
    int state;
  } steps[] = {
      {"nothing open", [] { return true; }, PLAYBACK_STOPPED},
      {"a pause with nothing open", [&] { return !cfg->ControlFileDevice("PAUSE", nullptr, 0); }, PLAYBACK_STOPPED},
      {"opened", [&] { return cfg->OpenFileDevice(PlaybackSettings(path, 100)); }, PLAYBACK_PLAYING},
      {"paused", [&] { return cfg->ControlFileDevice("PAUSE", nullptr, 0); }, PLAYBACK_PAUSED},
      {"a refused command", [&] { return !cfg->ControlFileDevice("STOP", nullptr, 0); }, PLAYBACK_PAUSED},
      {"a step", [&] { return cfg->ControlFileDevice("FORWARD", nullptr, 0); }, PLAYBACK_PAUSED},
      {"resumed", [&] { return cfg->ControlFileDevice("RESUME", nullptr, 0); }, PLAYBACK_PLAYING},
      {"paused again", [&] { return cfg->ControlFileDevice("PAUSE", nullptr, 0); }, PLAYBACK_PAUSED},
      {"refused new settings", [&] { return !cfg->ReconfigureFileDevice(path.string() + ",0,r,b,KF7316,0"); }, PLAYBACK_PAUSED},
      {"reconfigured", [&] { return cfg->ReconfigureFileDevice(PlaybackSettings(path, 50)); }, PLAYBACK_PLAYING},
      {"paused once more", [&] { return cfg->ControlFileDevice("PAUSE", nullptr, 0); }, PLAYBACK_PAUSED},
      {"closed", [&] { return cfg->CloseFileDevice(); }, PLAYBACK_STOPPED},
      {"opened again", [&] { return cfg->OpenFileDevice(PlaybackSettings(path, 100)); }, PLAYBACK_PLAYING},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    ASSERT_TRUE(step.act());
    EXPECT_EQ(cfg->GetPlaybackState(), step.state);
    EXPECT_EQ(cfg->IsFileDeviceOpen(), step.state != PLAYBACK_STOPPED);
  }
  ASSERT_TRUE(cfg->CloseFileDevice());
  ASSERT_TRUE(PumpPosted());
}

TEST_F(ConfiguratorTest, PositionsPastFourGigabytes) {
  const std::uint64_t far = 4294967296ull + 10;
  const std::string frame = "[OK]far\r\n";
  const auto path = tempDir.File("sparse.dat");
  {
    std::ofstream out(path, std::ios::binary);
    out.seekp(static_cast<std::streamoff>(far));
    out.write(frame.data(), static_cast<std::streamsize>(frame.size()));
  }
  TestWindow window;
  ASSERT_TRUE(cfg->OpenFileDevice(PlaybackSettings(path, 1)));
  ASSERT_TRUE(cfg->SubscribeFileDevice("[OK]", window.Handle()));
  ASSERT_TRUE(cfg->ControlFileDevice("PAUSE", nullptr, 0));
  ASSERT_TRUE(PumpPosted());  // the start: paused, the playback reads nothing until a step

  char position[VEVIRO_POSITION_TEXT_SIZE];
  std::snprintf(position, sizeof(position), "%llu", static_cast<unsigned long long>(far));
  ASSERT_TRUE(cfg->ControlFileDevice("SETPOS", position, sizeof(position)));
  EXPECT_EQ(Position(), "4294967306");
  // One step reads the chunk there, the next releases its bracketed message.
  ASSERT_TRUE(cfg->ControlFileDevice("FORWARD", nullptr, 0));
  ASSERT_TRUE(PumpUntil([&] { return Position() == std::to_string(far + frame.size()); }));
  ASSERT_TRUE(cfg->ControlFileDevice("FORWARD", nullptr, 0));
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_TVX_RX_PACKET) == 1; }));
  EXPECT_EQ(DeliveredPackets(window)[0].bytes, frame);

  // "GETPOS" never writes past the buffer it is given.
  char small[8] = "xxxxxxx";
  EXPECT_FALSE(cfg->ControlFileDevice("GETPOS", small, sizeof(small)));
  EXPECT_EQ(small[0], '\0');
  EXPECT_FALSE(cfg->ControlFileDevice("GETPOS", nullptr, 0));
  char garbage[] = "ten";
  EXPECT_FALSE(cfg->ControlFileDevice("SETPOS", garbage, sizeof(garbage)));
}

TEST_F(ConfiguratorTest, LogStreamRecordsWhatThePlaybackDelivered) {
  const std::string log = BuildReceiverLog(25);
  const auto path = tempDir.WriteFile("in.dat", log);
  TestWindow window;
  ASSERT_TRUE(cfg->OpenStream(LogSettings("out.dat"), RECEIVER_PORT_INDEX));
  ASSERT_TRUE(cfg->OpenFileDevice(PlaybackSettings(path, 2)));
  ASSERT_TRUE(cfg->SubscribeFileDevice("ALL", window.Handle()));
  // The stream gets each packet before any window does.
  ASSERT_TRUE(PumpUntilPlayedToTheEnd(window));
  ASSERT_TRUE(cfg->CloseStream(RECEIVER_PORT_INDEX));
  // The log is the input byte for byte, followed by the end packet, which takes the same road.
  EXPECT_EQ(TempDir::ReadFile(tempDir.File("out.dat")), log + kEof);
}

TEST_F(ConfiguratorTest, StreamRecordsOnlyTheEthernetLinkWhileItIsOpen) {
  TestWindow window;
  ASSERT_TRUE(cfg->OpenPort("COM4,115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
  ASSERT_TRUE(cfg->OpenEthernet("127.0.0.1,5000,2"));
  ASSERT_TRUE(cfg->OpenStream(LogSettings("eth.dat"), RECEIVER_PORT_INDEX));
  ASSERT_TRUE(cfg->SubscribePort("ALL", window.Handle(), RECEIVER_PORT_INDEX));
  ASSERT_TRUE(cfg->SubscribeEthernet("ALL", window.Handle()));
  for (const auto& [text, handle] : {std::pair<std::string, int>{"[FROMPORT]\r\n", cfg->GetPortHandle(RECEIVER_PORT_INDEX)},
                                     {"[FROMETH]\r\n", -1}}) {
    const int source = handle == -1 ? cfg->GetPortHandle(RECEIVER_PORT_INDEX) + 1 : handle;
    CTVXVeviROPacketBatch batch;
    batch.Add(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), PACKET_KIND_KIVO, source);
    CTVXVeviRO::OnDevicePackets(source, batch);
  }
  ASSERT_TRUE(PumpUntil([&] { return window.Count(WM_TVX_RX_PACKET) == 2; }));
  // Commands offered to the log are refused by its option 0.
  ASSERT_TRUE(cfg->SendCommand("[PING]\r\n", window.Handle(), RECEIVER_PORT_INDEX));
  ASSERT_TRUE(cfg->CloseStream(RECEIVER_PORT_INDEX));
  EXPECT_EQ(TempDir::ReadFile(tempDir.File("eth.dat")), "[FROMETH]\r\n");
}

TEST_F(ConfiguratorTest, EveryOpenAndClosePostsItsCode) {
  TestWindow first;
  TestWindow second;
  cfg->AddListener(first.Handle());
  cfg->AddListener(second.Handle());
  cfg->AddListener(first.Handle());
  const auto path = tempDir.WriteFile("p.dat", "[OK]\r\n");

  ASSERT_TRUE(cfg->OpenPort("COM4,115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
  const int port1 = cfg->GetPortHandle(RECEIVER_PORT_INDEX);
  EXPECT_TRUE(cfg->IsCurrentPort("COM4"));
  ASSERT_TRUE(cfg->OpenPort("COM5,9600,N,KIVO,0,0", false, RECEIVER_PORT_INDEX));
  const int port2 = cfg->GetPortHandle(RECEIVER_PORT_INDEX);
  EXPECT_GT(port2, port1);
  EXPECT_TRUE(cfg->IsCurrentPort("COM5"));
  ASSERT_TRUE(cfg->OpenStream(LogSettings("s.dat"), RECEIVER_PORT_INDEX));
  ASSERT_TRUE(cfg->CloseStream(RECEIVER_PORT_INDEX));
  ASSERT_TRUE(cfg->OpenEthernet("127.0.0.1,5000,2"));
  ASSERT_TRUE(cfg->CloseEthernet());
  ASSERT_TRUE(cfg->OpenFileDevice(PlaybackSettings(path, 0)));
  ASSERT_TRUE(cfg->CloseFileDevice());
  ASSERT_TRUE(cfg->ClosePort(RECEIVER_PORT_INDEX));
  EXPECT_FALSE(cfg->IsCurrentPort("COM5"));
  ASSERT_TRUE(cfg->ClosePort(RECEIVER_PORT_INDEX));
  // Failed opens post nothing and leave no current port behind.
  EXPECT_FALSE(cfg->OpenPort("BAD,115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
  EXPECT_FALSE(cfg->IsCurrentPort("BAD"));
  EXPECT_FALSE(cfg->OpenPort("NOOPEN,115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
  EXPECT_FALSE(cfg->IsCurrentPort("NOOPEN"));
  EXPECT_FALSE(cfg->IsPortOpen(RECEIVER_PORT_INDEX));
  EXPECT_FALSE(cfg->OpenFileDevice(PlaybackSettings(tempDir.File("none.dat"), 0)));
  EXPECT_FALSE(cfg->OpenStream(LogSettings("x.dat"), 0));  // port slot 0 is closed

  ASSERT_TRUE(PumpUntil([&] { return first.Count(WM_TVX_CONNECTION_CHANGED) == 11; }));
  const auto changes = Changes(first);
  ASSERT_EQ(changes.size(), 11u);
  const std::vector<LPARAM> codes{CONNECTION_PORT_OPENED,    CONNECTION_PORT_CLOSED,     CONNECTION_PORT_OPENED,
                                  CONNECTION_STREAM_OPENED,  CONNECTION_STREAM_CLOSED,   CONNECTION_ETHERNET_OPENED,
                                  CONNECTION_ETHERNET_CLOSED, CONNECTION_FILE_OPENED,    CONNECTION_FILE_CLOSED,
                                  CONNECTION_PORT_CLOSED,    CONNECTION_PORT_CLOSED};
  for (std::size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(changes[i].second, codes[i]) << i;
  EXPECT_EQ(changes[0].first, static_cast<std::uint64_t>(port1));
  EXPECT_EQ(changes[1].first, static_cast<std::uint64_t>(port1));
  EXPECT_EQ(changes[2].first, static_cast<std::uint64_t>(port2));
  EXPECT_EQ(changes[3].first, changes[4].first);
  EXPECT_EQ(changes[9].first, static_cast<std::uint64_t>(port2));
  EXPECT_EQ(changes[10].first, 4294967295u);
  EXPECT_EQ(Changes(second), changes);

  cfg->RemoveListener(first.Handle());
  ASSERT_TRUE(cfg->ClosePort(RECEIVER_PORT_INDEX));
  ASSERT_TRUE(PumpUntil([&] { return second.Count(WM_TVX_CONNECTION_CHANGED) == 12; }));
  EXPECT_EQ(first.Count(WM_TVX_CONNECTION_CHANGED), 11u);
}

TEST_F(ConfiguratorTest, AcceptedWritesAreEchoedToEveryListener) {
  EchoWindow a;
  EchoWindow b;
  cfg->AddListener(a.Handle());
  cfg->AddListener(b.Handle());
  EXPECT_FALSE(cfg->SendCommand("[PING]\r\n", NULL_HWND, RECEIVER_PORT_INDEX));
  EXPECT_FALSE(cfg->SendEthernetCommand("[PING]\r\n", NULL_HWND));
  EXPECT_TRUE(a.Echoes().empty());

  ASSERT_TRUE(cfg->OpenPort("COM4,115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
  ASSERT_TRUE(cfg->OpenEthernet("127.0.0.1,5000,1"));
  EXPECT_TRUE(cfg->SendCommand("[PING]\r\n", NULL_HWND, RECEIVER_PORT_INDEX));
  EXPECT_TRUE(cfg->SendEthernetCommand("[OUTPUT]PVT1B,ONCE\r\n", NULL_HWND));
  const std::uint8_t frame[] = {'[', 'B', ']', 0, 7, 9};
  EXPECT_TRUE(cfg->SendData(frame, sizeof(frame), NULL_HWND, RECEIVER_PORT_INDEX));
  EXPECT_FALSE(cfg->SendCommand("", NULL_HWND, RECEIVER_PORT_INDEX));
  EXPECT_TRUE(cfg->SendCommand(std::string(3000, 'x'), NULL_HWND, RECEIVER_PORT_INDEX));

  const std::vector<std::pair<int, std::string>> expected{
      {8, "[PING]\r\n"}, {20, "[OUTPUT]PVT1B,ONCE\r\n"}, {6, "[B]"}, {3000, std::string(3000, 'x')}};
  EXPECT_EQ(a.Echoes(), expected);
  EXPECT_EQ(b.Echoes(), expected);
  const auto writes = FakePortDevice::Writes();
  ASSERT_EQ(writes.size(), 4u);
  EXPECT_EQ(writes[0].device, cfg->GetPortHandle(RECEIVER_PORT_INDEX));
  EXPECT_EQ(writes[0].bytes, "[PING]\r\n");
  EXPECT_EQ(writes[1].bytes, "[OUTPUT]PVT1B,ONCE\r\n");
  EXPECT_EQ(writes[2].bytes, std::string(reinterpret_cast<const char*>(frame), sizeof(frame)));
  // A block longer than one packet goes to the device whole, never cut.
  EXPECT_EQ(writes[3].bytes, std::string(3000, 'x'));
}

TEST_F(ConfiguratorTest, ConnectionNoticesReachAListenerWhoseQueueIsFull) {
  TestWindow listener;
  TestWindow gone;
  cfg->AddListener(listener.Handle());
  cfg->AddListener(gone.Handle());
  const auto path = tempDir.WriteFile("p.dat", "[OK]\r\n");
  ASSERT_TRUE(cfg->OpenFileDevice(PlaybackSettings(path, 0)));
  // The listeners' thread (this one) has its queue filled to the brim, as full-speed playback
  // does to the GUI thread.
  std::size_t filled = 0;
  while (PostMessage(listener.Handle(), WM_APP, 0, 0)) ++filled;
  ASSERT_GT(filled, 0u);
  ASSERT_TRUE(cfg->CloseFileDevice());
  ASSERT_TRUE(cfg->ClosePort(RECEIVER_PORT_INDEX));
  DestroyWindowHandle(gone.Handle());  // a listener that dies meanwhile is simply forgotten
  ASSERT_TRUE(PumpUntil([&] { return listener.Count(WM_TVX_CONNECTION_CHANGED) == 3; }));
  const auto changes = Changes(listener);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].second, CONNECTION_FILE_OPENED);
  EXPECT_EQ(changes[1].second, CONNECTION_FILE_CLOSED);
  EXPECT_EQ(changes[1].first, changes[0].first);
  EXPECT_EQ(changes[2].second, CONNECTION_PORT_CLOSED);
  EXPECT_EQ(listener.Count(WM_APP), filled);
}

// A playback plays at once (delay 0), but only after every listener has handled its opening notice
// and so could subscribe: also a listener whose queue was full, whose notice had to wait.
TEST_F(ConfiguratorTest, APlaybackBeginsOnceEveryListenerHasHadItsNotice) {
  const std::string log = BuildReceiverLog(20);
  const auto path = tempDir.WriteFile("held.dat", log);
  bool heldAtNotice = false;
  std::string heard;
  const HWND listener = CreateWindowHandle([&](HWND self, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_TVX_CONNECTION_CHANGED && lParam == CONNECTION_FILE_OPENED) {
      auto* device = dynamic_cast<CTVXVeviRODeviceFile*>(g_pVeviRO->FindDevice(ConnectionDevice(wParam)));
      heldAtNotice = device != nullptr && device->IsHeld();
      cfg->SubscribeFileDevice("ALL", self);
    }
    if (message == WM_TVX_RX_PACKET) {
      const std::unique_ptr<CTVXVeviROPacket> packet(reinterpret_cast<CTVXVeviROPacket*>(lParam));
      heard.append(packet->GetText(), packet->GetLength());
    }
    return 0;
  });
  cfg->AddListener(listener);
  std::size_t filled = 0;
  while (PostMessage(listener, WM_APP, 0, 0)) ++filled;
  ASSERT_GT(filled, 0u);
  ASSERT_TRUE(cfg->OpenFileDevice(PlaybackSettings(path, 0)));
  ASSERT_TRUE(PumpWhileMoving([&] { return heard.size() >= log.size() + kEof.size(); }, [&] { return heard.size(); },
                              "the bytes the playback delivered"));
  EXPECT_TRUE(heldAtNotice);
  EXPECT_EQ(heard, log + kEof);
  cfg->RemoveListener(listener);
  DestroyWindowHandle(listener);
}

TEST_F(ConfiguratorTest, ReconfigureAnswersFalseWhenTheChangeWasRefused) {
  ASSERT_TRUE(cfg->OpenPort("COM4,115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
  EXPECT_TRUE(cfg->ReconfigurePort("COM4,57600,N,KIVO,0,0", RECEIVER_PORT_INDEX));
  EXPECT_FALSE(cfg->ReconfigurePort("BAD,57600,N,KIVO,0,0", RECEIVER_PORT_INDEX));
  EXPECT_TRUE(cfg->IsPortOpen(RECEIVER_PORT_INDEX));
  EXPECT_TRUE(cfg->IsCurrentPort("COM4"));
  EXPECT_FALSE(cfg->ReconfigurePort("COM4,57600,N,KIVO,0,0", 0));

  // A log rollover into a file that cannot be created is a failure, and the stream says so.
  EXPECT_FALSE(cfg->ReconfigureStream(LogSettings("b.dat"), RECEIVER_PORT_INDEX));
  ASSERT_TRUE(cfg->OpenStream(LogSettings("a.dat"), RECEIVER_PORT_INDEX));
  EXPECT_TRUE(cfg->ReconfigureStream(LogSettings("b.dat"), RECEIVER_PORT_INDEX));
  EXPECT_TRUE(std::filesystem::exists(tempDir.File("b.dat")));
  EXPECT_FALSE(cfg->ReconfigureStream(LogSettings("gone/c.dat"), RECEIVER_PORT_INDEX));
  EXPECT_EQ(cfg->GetStreamStatus(RECEIVER_PORT_INDEX), VEVIRO_ERROR);
  EXPECT_FALSE(cfg->ReconfigureStream("bad", RECEIVER_PORT_INDEX));
  EXPECT_TRUE(cfg->IsStreamOpen(RECEIVER_PORT_INDEX));
  EXPECT_TRUE(cfg->ReconfigureStream(LogSettings("d.dat"), RECEIVER_PORT_INDEX));
  EXPECT_EQ(cfg->GetStreamStatus(RECEIVER_PORT_INDEX), VEVIRO_OPEN);

  const auto path = tempDir.WriteFile("p.dat", "[OK]\r\n");
  EXPECT_FALSE(cfg->ReconfigureFileDevice(PlaybackSettings(path, 0)));
  ASSERT_TRUE(cfg->OpenFileDevice(PlaybackSettings(path, 0)));
  EXPECT_TRUE(cfg->ReconfigureFileDevice(PlaybackSettings(path, 100)));
  EXPECT_FALSE(cfg->ReconfigureFileDevice(path.string() + ",0,r,b,KF7316,0"));
}

TEST_F(ConfiguratorTest, ARolloverWhoseOldLogLostItsTailAnswersFalseAndLogsOn) {
  TestWindow window;
  // A full disk: the old log is already as long as any file may grow.
  constexpr std::size_t kFullDiskBytes = 1024;
  const CFileSizeLimit disk(kFullDiskBytes);
  ASSERT_TRUE(disk.IsSet());
  const auto full = tempDir.WriteFile("full.dat", std::string(kFullDiskBytes, 'x'));
  ASSERT_TRUE(cfg->OpenStream(full.string() + ",0,a,b,KIVO,0", RECEIVER_PORT_INDEX));
  const auto path = tempDir.WriteFile("p.dat", "[OK]\r\n");
  // The playback starts once this thread handles the start the manager posted, so the window
  // subscribes before anything is delivered.
  ASSERT_TRUE(cfg->OpenFileDevice(PlaybackSettings(path, 0)));
  ASSERT_TRUE(cfg->SubscribeFileDevice("ALL", window.Handle()));
  // The log got its copy of each packet before the window did; it waits in the stdio buffer.
  ASSERT_TRUE(PumpUntilPlayedToTheEnd(window));
  EXPECT_FALSE(cfg->ReconfigureStream(LogSettings("next.dat"), RECEIVER_PORT_INDEX));
  EXPECT_TRUE(cfg->IsStreamOpen(RECEIVER_PORT_INDEX));
  ASSERT_TRUE(cfg->CloseFileDevice());
  ASSERT_TRUE(cfg->CloseStream(RECEIVER_PORT_INDEX));
  EXPECT_TRUE(std::filesystem::exists(tempDir.File("next.dat")));
}

TEST_F(ConfiguratorTest, BluetoothFlagAndThrottle) {
  EXPECT_FALSE(cfg->IsBluetoothLink());
  cfg->SetBluetoothLink(true);
  EXPECT_TRUE(cfg->IsBluetoothLink());
  EXPECT_FALSE(cfg->IsBluetoothPortOpen(RECEIVER_PORT_INDEX));
  ASSERT_TRUE(cfg->OpenPort("COM7,115200,N,KIVO,0,0", false, RECEIVER_PORT_INDEX));
  EXPECT_TRUE(cfg->IsBluetoothPortOpen(RECEIVER_PORT_INDEX));
  cfg->SetBluetoothLink(false);
  EXPECT_FALSE(cfg->IsBluetoothPortOpen(RECEIVER_PORT_INDEX));

  EXPECT_EQ(cfg->GetThrottleLimit(), 95);
  cfg->SetThrottleLimit(0);
  EXPECT_EQ(cfg->GetThrottleLimit(), 0);
}

TEST_F(ConfiguratorTest, ShutdownUnderLoadStopsEveryThreadAndLeaksNoPacket) {
  CTVXVeviROConfigurator::DestroyInstance();
  const int threadsBefore = ThreadCount();
  const std::size_t copiesBefore = LivePacketCopies();
  const int fakesBefore = FakePortDevice::Alive();
  std::string log;
  while (log.size() < 4'000'000) log += BuildReceiverLog(200);
  const auto path = tempDir.WriteFile("big.dat", log);
  {
    TestWindow window;  // never pumped while the load runs: its queue fills up
    cfg = CTVXVeviROConfigurator::GetInstance();
    ASSERT_TRUE(cfg->OpenPort("COM4,115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
    ASSERT_TRUE(cfg->OpenStream(LogSettings("load.dat"), RECEIVER_PORT_INDEX));
    ASSERT_TRUE(cfg->OpenFileDevice(PlaybackSettings(path, 0)));
    ASSERT_TRUE(cfg->SubscribeFileDevice("ALL", window.Handle()));
    ASSERT_TRUE(cfg->SubscribeFileDevice("[PVT1B]", window.Handle()));
    ASSERT_TRUE(PumpUntil([&] { return Position() != "0" && Position() != "?"; }));
    CTVXVeviROConfigurator::DestroyInstance();
    EXPECT_EQ(ThreadCount(), threadsBefore);
    EXPECT_EQ(FakePortDevice::Alive(), fakesBefore);
  }  // the window's queued copies are freed with it
  EXPECT_EQ(LivePacketCopies(), copiesBefore);
  cfg = CTVXVeviROConfigurator::GetInstance();
}

}  // namespace
