// The file device: log writing in its three modes, playback with delay, pause, step, rewind and
// positions, the end-of-file packet, its settings rules and its stop.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "io/TVXErrorCounters.h"
#include "io/TVXVeviRODeviceFile.h"
#include "io/VeviROStatus.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/TempDir.h"
#include "tests/io/IoTestSupport.h"
#include "tests/simreceiver/SimReceiver.h"

namespace {

constexpr int kHandle = 77;

// Pauses the device from its own thread as the first bracketed message is delivered, so the pause
// is in place before the second one whatever the timing.
CTVXVeviRODeviceFile* g_pPauseOnFirst = nullptr;
int PauseOnFirst(int handle, CTVXVeviROPacketBatch& batch) {
  for (std::size_t i = 0; i < batch.Size(); ++i) {
    if (batch[i].kind == PACKET_KIND_KIVO && g_pPauseOnFirst != nullptr) {
      g_pPauseOnFirst->Pause();
      g_pPauseOnFirst = nullptr;
    }
  }
  return PacketCollector::Callback()(handle, batch);
}

class DeviceFileTest : public TempDirTest {
 protected:
  void SetUp() override { PacketCollector::Reset(); }

  // A device as the core starts one: handle, thread, callback.
  std::unique_ptr<CTVXVeviRODeviceFile> Started(VeviROReceiveCallback callback = PacketCollector::Callback()) {
    auto device = std::make_unique<CTVXVeviRODeviceFile>();
    device->SetDeviceHandle(kHandle);
    EXPECT_TRUE(device->CreateThread(ThreadPriority::Normal));
    device->SetReceiveCallback(callback);
    return device;
  }

  std::unique_ptr<CTVXVeviRODeviceFile> OpenLog(const std::string& name, const std::string& access,
                                                const std::string& option) {
    auto device = Started();
    const std::string settings = tempDir.File(name).string() + ",0," + access + ",b,KIVO," + option;
    EXPECT_EQ(device->Configure(settings.c_str(), false), VEVIRO_CONFIGURED);
    EXPECT_EQ(device->Open(), VEVIRO_OPEN);
    return device;
  }

  // A log on a full disk (while a CFileSizeLimit of kFullDiskBytes lives): its file is already as
  // long as any file may grow, and is written after its end.
  std::unique_ptr<CTVXVeviRODeviceFile> OpenFullLog() {
    tempDir.WriteFile("full.dat", std::string(kFullDiskBytes, 'x'));
    return OpenLog("full.dat", "a", "0");
  }
  static constexpr std::size_t kFullDiskBytes = 1024;

  std::unique_ptr<CTVXVeviRODeviceFile> OpenPlayback(const std::string& path, const std::string& delay,
                                                     VeviROReceiveCallback callback = PacketCollector::Callback()) {
    auto device = Started(callback);
    const std::string settings = path + ",0,r,b,KIVO," + delay;
    EXPECT_EQ(device->Configure(settings.c_str(), false), VEVIRO_CONFIGURED);
    EXPECT_EQ(device->Open(), VEVIRO_OPEN);
    return device;
  }

  // A playback that pauses itself as it hands on its first bracketed message, once that came.
  // Paced (a delay above 0) the messages go on one by one, so the pause stops the playback right
  // after the first; at delay 0 a read's packets go on together and a pause holds from the next.
  std::unique_ptr<CTVXVeviRODeviceFile> PausedAfterFirst(const std::string& path) {
    auto device = Started(&PauseOnFirst);
    g_pPauseOnFirst = device.get();
    EXPECT_EQ(device->Configure((path + ",0,r,b,KIVO,1").c_str(), false), VEVIRO_CONFIGURED);
    EXPECT_EQ(device->Open(), VEVIRO_OPEN);
    EXPECT_TRUE(PumpUntil([] { return KivoCount() == 1; })) << "the first message never came";
    return device;
  }

  static CTVXVeviROPacket Packet(const std::string& bytes) {
    return CTVXVeviROPacket(bytes.data(), bytes.size(), PACKET_KIND_KIVO, kHandle);
  }

  static std::string Joined() {
    std::string all;
    for (const auto& packet : PacketCollector::Packets()) all += packet.bytes;
    return all;
  }

  static std::size_t KivoCount() {
    std::size_t count = 0;
    for (const auto& packet : PacketCollector::Packets()) count += packet.kind == PACKET_KIND_KIVO;
    return count;
  }

  static bool EndAnnounced() {
    const auto packets = PacketCollector::Packets();
    return !packets.empty() && packets.back().bytes == std::string("EOF\0", 4) &&
           packets.back().kind == PACKET_KIND_RAW;
  }
  // Until the playback announced its end, for as long as it hands on packets.
  static ::testing::AssertionResult PlayedToTheEnd() {
    return PumpWhileMoving(EndAnnounced, PacketCollector::Count, "the packets the playback handed on");
  }
};

TEST_F(DeviceFileTest, LogOptionsDecideWhatLandsInTheFile) {
  struct Case {
    const char* option;
    int packetAnswer;
    int rawAnswer;
    const char* file;
  };
  for (const Case& c : {Case{"0", VEVIRO_OK, VEVIRO_ERROR, "[A]\r\n[C]\r\n"},
                        Case{"", VEVIRO_OK, VEVIRO_ERROR, "[A]\r\n[C]\r\n"},
                        Case{"7", VEVIRO_OK, VEVIRO_ERROR, "[A]\r\n[C]\r\n"},
                        Case{"1", VEVIRO_OK, VEVIRO_OK, "[A]\r\ncmd[C]\r\n"},
                        Case{"2", VEVIRO_ERROR, VEVIRO_OK, "cmd"}}) {
    SCOPED_TRACE(std::string("option '") + c.option + "'");
    const std::string name = std::string("log") + c.option + ".dat";
    {
      auto device = OpenLog(name, "w", c.option);
      int written = -1;
      EXPECT_EQ(device->Write(Packet("[A]\r\n"), &written), c.packetAnswer);
      EXPECT_EQ(device->WriteRaw("cmd", 3, nullptr), c.rawAnswer);
      EXPECT_EQ(device->Write(Packet("[C]\r\n"), nullptr), c.packetAnswer);
      if (c.packetAnswer == VEVIRO_OK) {
        EXPECT_EQ(written, 5);
      }
    }
    EXPECT_EQ(TempDir::ReadFile(tempDir.File(name)), c.file);
  }
}

TEST_F(DeviceFileTest, AppendModeKeepsWhatTheFileHeld) {
  tempDir.WriteFile("old.dat", "before");
  {
    auto device = OpenLog("old.dat", "a", "0");
    device->Write(Packet("[A]\r\n"), nullptr);
  }
  EXPECT_EQ(TempDir::ReadFile(tempDir.File("old.dat")), "before[A]\r\n");
}

TEST_F(DeviceFileTest, FailedWritesAreErrorsNotSuccess) {
  const CFileSizeLimit disk(kFullDiskBytes);
  ASSERT_TRUE(disk.IsSet());
  auto device = OpenFullLog();
  const CTVXVeviROPacket packet = Packet(std::string(2048, 'x'));
  int answer = VEVIRO_OK;
  for (int i = 0; i < 64 && answer == VEVIRO_OK; ++i) answer = device->Write(packet, nullptr);
  EXPECT_EQ(answer, VEVIRO_ERROR);
  EXPECT_EQ(device->GetStatus(), VEVIRO_ERROR);
}

TEST_F(DeviceFileTest, LostTailOfALogAtCloseIsAnError) {
  const CFileSizeLimit disk(kFullDiskBytes);
  ASSERT_TRUE(disk.IsSet());
  auto device = OpenFullLog();
  ASSERT_EQ(device->Write(Packet("[A]\r\n"), nullptr), VEVIRO_OK);  // still in the stdio buffer
  device->Close();
  EXPECT_EQ(device->GetStatus(), VEVIRO_ERROR);
}

TEST_F(DeviceFileTest, WritesWithoutAnOpenFileAnswerClosed) {
  auto device = Started();
  ASSERT_EQ(device->Configure((tempDir.File("x.dat").string() + ",0,w,b,KIVO,0").c_str(), false), VEVIRO_CONFIGURED);
  EXPECT_EQ(device->Write(Packet("[A]\r\n"), nullptr), VEVIRO_CLOSED);
}

TEST_F(DeviceFileTest, PlaybackDeliversEveryByteInOrderThenAnnouncesTheEnd) {
  std::vector<std::string> names;
  const std::string log = BuildReceiverLog(40, &names);
  ASSERT_GT(log.size(), 3 * CTVXVeviRODeviceFile::CHUNK_SIZE);
  const auto path = tempDir.WriteFile("play.dat", log);
  auto device = OpenPlayback(path.string(), "0");
  ASSERT_TRUE(PlayedToTheEnd());
  EXPECT_EQ(device->GetStatus(), VEVIRO_EOF);
  const std::string all = Joined();
  EXPECT_EQ(all, log + std::string("EOF\0", 4));
  EXPECT_EQ(KivoCount(), names.size());
  for (const auto& packet : PacketCollector::Packets()) EXPECT_EQ(packet.source, kHandle);
  std::uint64_t position = 0;
  EXPECT_EQ(device->GetPos64(&position), VEVIRO_OK);
  EXPECT_EQ(position, log.size());
}

// What a playback hands on, one entry a hand-off, with the moment it was handed.
struct SHandOff {
  std::chrono::steady_clock::time_point at;
  std::string bytes;
};
std::mutex g_handOffMutex;
std::vector<SHandOff> g_handOffs;
int RecordHandOff(int, CTVXVeviROPacketBatch& batch) {
  SHandOff handOff{std::chrono::steady_clock::now(), {}};
  for (std::size_t i = 0; i < batch.Size(); ++i) handOff.bytes.append(reinterpret_cast<const char*>(batch.Bytes(i)), batch[i].length);
  std::lock_guard lock(g_handOffMutex);
  g_handOffs.push_back(std::move(handOff));
  return 0;
}
std::vector<SHandOff> HandOffs() {
  std::lock_guard lock(g_handOffMutex);
  return g_handOffs;
}

TEST_F(DeviceFileTest, DelayPacesEachBracketedMessage) {
  const std::string nmea = NmeaSentence("GPGGA,1");
  const std::string log = "[OK]\r\n" + nmea + "[OK]\r\n[OK]\r\n";
  const auto path = tempDir.WriteFile("slow.dat", log);
  g_handOffs.clear();
  const auto opened = std::chrono::steady_clock::now();
  auto device = OpenPlayback(path.string(), "40", &RecordHandOff);
  EXPECT_EQ(device->GetDelay(), 40);
  ASSERT_TRUE(PumpUntil([] {
    const auto handOffs = HandOffs();
    return !handOffs.empty() && handOffs.back().bytes == std::string("EOF\0", 4);
  })) << "the playback never announced its end";
  // Each bracketed message is handed on by itself, the NMEA sentence behind it unpaced, and the
  // device waited its delay before each (measured as they were handed on: a slow machine only
  // lengthens the waits).
  const auto handOffs = HandOffs();
  std::vector<std::string> bytes;
  for (const SHandOff& handOff : handOffs) bytes.push_back(handOff.bytes);
  EXPECT_EQ(bytes, (std::vector<std::string>{"[OK]\r\n" + nmea, "[OK]\r\n", "[OK]\r\n", std::string("EOF\0", 4)}));
  auto previous = opened;
  for (std::size_t i = 0; i < 3 && i < handOffs.size(); ++i) {
    EXPECT_GE(handOffs[i].at - previous, std::chrono::milliseconds(40)) << "message " << i;
    previous = handOffs[i].at;
  }
}

TEST_F(DeviceFileTest, PausedPlaybackReleasesOneBracketedMessagePerStep) {
  std::string log;
  for (int i = 0; i < 8; ++i) log += "[OK]" + std::to_string(i) + "\r\n";
  const auto path = tempDir.WriteFile("steps.dat", log);
  auto device = PausedAfterFirst(path.string());
  ASSERT_EQ(KivoCount(), 1u);
  for (std::size_t step = 1; step <= 3; ++step) {
    ASSERT_EQ(device->Step(), VEVIRO_OK);
    ASSERT_TRUE(PumpUntil([step] { return KivoCount() == 1 + step; }));
  }
  // Nothing more comes without a step. Nothing can mark the device's thread as waiting for one,
  // so the test looks for a moment: a slower machine makes the look prove less, never fail.
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(KivoCount(), 4u);
  EXPECT_EQ(PacketCollector::Packets()[3].bytes, "[OK]3\r\n");
  ASSERT_EQ(device->Resume(), VEVIRO_OK);
  ASSERT_TRUE(PlayedToTheEnd());
  EXPECT_EQ(KivoCount(), 8u);
  EXPECT_EQ(Joined(), log + std::string("EOF\0", 4));
}

// Stepping across the end of a read: the step that lets the next read happen is the one that
// releases the next message, so no step is swallowed by the read.
TEST_F(DeviceFileTest, EachStepReleasesOneMessageAcrossReads) {
  std::string log;
  constexpr int kMessages = CTVXVeviRODeviceFile::CHUNK_SIZE / 16 + 8;
  for (int i = 0; i < kMessages; ++i) {
    char line[17];
    std::snprintf(line, sizeof line, "[OK]%010d\r\n", i);  // 16 bytes: reads end between messages
    log += line;
  }
  const auto path = tempDir.WriteFile("steps.dat", log);
  auto device = PausedAfterFirst(path.string());
  ASSERT_EQ(KivoCount(), 1u);
  for (std::size_t step = 1; step < kMessages; ++step) {
    ASSERT_EQ(device->Step(), VEVIRO_OK);
    ASSERT_TRUE(PumpUntil([step] { return KivoCount() == 1 + step; })) << "step " << step;
  }
  ASSERT_EQ(device->Resume(), VEVIRO_OK);
  ASSERT_TRUE(PlayedToTheEnd());
  EXPECT_EQ(Joined(), log + std::string("EOF\0", 4));
}

TEST_F(DeviceFileTest, RewindAndPositionsWithoutAThread) {
  const auto path = tempDir.WriteFile("pos.dat", std::string(20000, 'z'));
  CTVXVeviRODeviceFile device;
  EXPECT_EQ(device.Rewind(), VEVIRO_ERROR);
  std::uint64_t position = 1;
  EXPECT_EQ(device.GetPos64(&position), VEVIRO_ERROR);
  ASSERT_EQ(device.Configure((path.string() + ",0,r,b,KIVO,0").c_str(), false), VEVIRO_CONFIGURED);
  ASSERT_EQ(device.Open(), VEVIRO_OPEN);
  for (const auto& [from, to] : {std::pair<int, std::uint64_t>{1000, 0}, {4096, 0}, {10000, 5904}}) {
    ASSERT_EQ(device.SetPos(from), VEVIRO_OK);
    ASSERT_EQ(device.Rewind(), VEVIRO_OK);
    ASSERT_EQ(device.GetPos64(&position), VEVIRO_OK);
    EXPECT_EQ(position, to) << "from " << from;
  }
  int small = -1;
  EXPECT_EQ(device.GetPos(&small), VEVIRO_OK);
  EXPECT_EQ(small, 5904);
  EXPECT_EQ(device.SetPos64(-5), VEVIRO_ERROR);
}

TEST_F(DeviceFileTest, SettingsRules) {
  const std::string dat = tempDir.File("s.dat").string();
  struct Case {
    std::string settings;
    int status;
  };
  for (const Case& c : {Case{dat + ",0,r,b,KIVO,0", VEVIRO_CONFIGURED},
                        Case{dat + ",0,R,B,kivo,0", VEVIRO_CONFIGURED},
                        Case{dat + ",0,w,b,DAWNGLINT,0", VEVIRO_CONFIGURED},
                        Case{dat + ",0,r,b,KF7316,0", VEVIRO_BAD_SETTINGS},
                        Case{dat + ",0,r,b, KIVO,0", VEVIRO_BAD_SETTINGS},
                        Case{dat + ",0,x,b,KIVO,0", VEVIRO_BAD_SETTINGS},
                        Case{dat + ",0,,b,KIVO,0", VEVIRO_BAD_SETTINGS},
                        Case{dat + ",0,w,q,KIVO,0", VEVIRO_BAD_SETTINGS},
                        Case{dat + ",0,w,b,KIVO", VEVIRO_BAD_SETTINGS},
                        Case{"a,b" + dat + ",0,w,b,KIVO,0", VEVIRO_BAD_SETTINGS},
                        Case{"a*b,0,w,b,KIVO,0", VEVIRO_CONFIGURED}}) {
    CTVXVeviRODeviceFile device;
    EXPECT_EQ(device.Configure(c.settings.c_str(), false), c.status) << c.settings;
    EXPECT_EQ(device.GetStatus(), c.status) << c.settings;
  }
  CTVXVeviRODeviceFile device;
  ASSERT_EQ(device.Configure((dat + ",0,r,b,KIVO,70000").c_str(), false), VEVIRO_CONFIGURED);
  EXPECT_EQ(device.GetDelay(), 4464);
}

TEST_F(DeviceFileTest, GetSettingsNeedsRoomForTheTerminator) {
  CTVXVeviRODeviceFile device;
  char buffer[64];
  EXPECT_EQ(device.GetSettings(buffer, sizeof(buffer)), -1);
  const std::string settings = "a.dat,0,w,b,KIVO,0";
  device.Configure(settings.c_str(), false);
  EXPECT_EQ(device.GetSettings(buffer, static_cast<unsigned>(settings.size())), -1);
  EXPECT_EQ(device.GetSettings(buffer, static_cast<unsigned>(settings.size() + 1)), 0);
  EXPECT_EQ(std::string(buffer), settings);
}

TEST_F(DeviceFileTest, OpenAfterRefusedSettingsClosesThePreviousFile) {
  auto device = OpenLog("first.dat", "w", "0");
  ASSERT_EQ(device->Configure("bad", true), VEVIRO_BAD_SETTINGS);
  EXPECT_EQ(device->Open(), VEVIRO_BAD_SETTINGS);
  EXPECT_EQ(device->Write(Packet("[A]\r\n"), nullptr), VEVIRO_CLOSED);
}

TEST_F(DeviceFileTest, AFileThatCannotBeOpenedIsAnError) {
  auto device = Started();
  const std::string settings = tempDir.File("missing/x.dat").string() + ",0,w,b,KIVO,0";
  ASSERT_EQ(device->Configure(settings.c_str(), false), VEVIRO_CONFIGURED);
  EXPECT_EQ(device->Open(), VEVIRO_ERROR);
  EXPECT_EQ(device->GetStatus(), VEVIRO_ERROR);
}

// A log is never written through a link under its name, made anew or appended to: the open fails
// with the system's reason for a link not followed, and what the link names stays as it was.
TEST_F(DeviceFileTest, ALogIsNeverWrittenThroughALink) {
  TempDir elsewhere;
  const auto victim = elsewhere.WriteFile("victim", "victim");
  for (const auto& target : {victim, elsewhere.File("missing")}) {
    for (const char* access : {"w", "a"}) {
      SCOPED_TRACE(target.string() + ", access " + access);
      const auto link = tempDir.File("log.dat");
      std::filesystem::remove(link);
      std::filesystem::create_symlink(target, link);
      auto device = Started();
      const std::string settings = link.string() + ",0," + access + ",b,KIVO,0";
      ASSERT_EQ(device->Configure(settings.c_str(), false), VEVIRO_CONFIGURED);
      EXPECT_EQ(device->Open(), VEVIRO_ERROR);
      EXPECT_EQ(device->GetWriteError(), ELOOP);
      EXPECT_EQ(device->Write(Packet("[A]\r\n"), nullptr), VEVIRO_CLOSED);
    }
  }
  EXPECT_EQ(TempDir::ReadFile(victim), "victim");
  EXPECT_FALSE(std::filesystem::exists(elsewhere.File("missing")));
}

TEST_F(DeviceFileTest, DestructionStopsAThreadHeldByPauseOrDelay) {
  std::string log;
  for (int i = 0; i < 4; ++i) log += "[OK]\r\n";
  const auto path = tempDir.WriteFile("held.dat", log);
  {
    auto device = OpenPlayback(path.string(), "65000");  // waiting out the first delay
  }
  {
    auto device = PausedAfterFirst(path.string());  // then waiting for a step
  }
  EXPECT_EQ(KivoCount(), 1u);
}

TEST_F(DeviceFileTest, AFailedReadEndsThePlaybackAsTheEndOfTheFileDoes) {
  // A regular file of the process whose very first read fails (nothing is mapped at address 0).
  auto device = OpenPlayback("/proc/self/mem", "0");
  ASSERT_TRUE(PlayedToTheEnd());
  EXPECT_EQ(device->GetStatus(), VEVIRO_ERROR);
  EXPECT_GE(GetErrorCount(CTVXVeviRODeviceFile::ERROR_READ), 1);
  EXPECT_EQ(Joined(), std::string("EOF\0", 4));
}

TEST_F(DeviceFileTest, APathThatIsNoRegularFileFailsToOpenForPlayback) {
  for (const std::string& path : {tempDir.Path().string(), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    auto device = Started();
    ASSERT_EQ(device->Configure((path + ",0,r,b,KIVO,0").c_str(), false), VEVIRO_CONFIGURED);
    EXPECT_EQ(device->Open(), VEVIRO_ERROR);
    EXPECT_EQ(device->GetStatus(), VEVIRO_ERROR);
  }
}

TEST_F(DeviceFileTest, ALogCutInsideAFrameEndsWithItsBytesRawThenTheEndPacketAlone) {
  const std::string binaryStart = CSimReceiver::BuildMessage("PVT1B", 1).substr(0, 20);
  for (const std::string& log : {std::string("[OK]\r\n[VERSION]1.2"), "[OK]\r\n" + binaryStart}) {
    SCOPED_TRACE(log);
    PacketCollector::Reset();
    const auto path = tempDir.WriteFile("cut.dat", log);
    auto device = OpenPlayback(path.string(), "0");
    ASSERT_TRUE(PlayedToTheEnd());
    const auto packets = PacketCollector::Packets();
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[0].bytes, "[OK]\r\n");
    EXPECT_EQ(packets[1].bytes, log.substr(6));
    EXPECT_EQ(packets[1].kind, PACKET_KIND_RAW);
    EXPECT_EQ(packets[2].bytes, std::string("EOF\0", 4));
  }
}

TEST_F(DeviceFileTest, AWakeUpBeforeTheFileIsOpenAnnouncesNoEnd) {
  const auto path = tempDir.WriteFile("late.dat", "[OK]\r\n");
  auto device = Started();
  ASSERT_EQ(device->Configure((path.string() + ",0,r,b,KIVO,0").c_str(), false), VEVIRO_CONFIGURED);
  device->Step();
  device->Resume();
  ASSERT_EQ(device->Open(), VEVIRO_OPEN);
  ASSERT_TRUE(PlayedToTheEnd());
  // An end announced by the early wake-up would stand before the file's message.
  EXPECT_EQ(Joined(), std::string("[OK]\r\nEOF\0", 10));
}

TEST_F(DeviceFileTest, ARolloverWhoseOldFileLostItsTailReportsTheFailure) {
  const CFileSizeLimit disk(kFullDiskBytes);
  ASSERT_TRUE(disk.IsSet());
  auto device = OpenFullLog();
  ASSERT_EQ(device->Write(Packet("[A]\r\n"), nullptr), VEVIRO_OK);  // still in the stdio buffer
  const std::string next = tempDir.File("next.dat").string();
  ASSERT_EQ(device->Configure((next + ",0,w,b,KIVO,0").c_str(), true), VEVIRO_CONFIGURED);
  EXPECT_EQ(device->Open(), VEVIRO_ERROR);
  EXPECT_EQ(device->GetStatus(), VEVIRO_ERROR);
  // The new file records all the same.
  ASSERT_EQ(device->Write(Packet("[B]\r\n"), nullptr), VEVIRO_OK);
  device->Close();
  EXPECT_EQ(TempDir::ReadFile(next), "[B]\r\n");
}

}  // namespace
