// The simulated receiver's boot loaders and bulk-load side, driven over a pseudo-terminal with the
// loaders' own frames.

#include <gtest/gtest.h>

#include "LoaderTestSupport.h"
#include "loaders/protocol/BootLoaderFrame.h"
#include "loaders/protocol/BulkLoad.h"
#include "tests/simreceiver/SimBootLoader.h"
#include "tests/simreceiver/SimBulkLoad.h"

namespace {

// Sends a frame and reads the next packet.
std::string Ask(CLoaderLine& line, const std::vector<std::uint8_t>& frame) {
  line.Write(frame);
  return line.Read();
}

SBootLoaderReply Decode(const std::string& packet) {
  const std::size_t h = packet.rfind("[BOOTLOADPIOB]", 0) == 0 ? 14 : 11;
  SBootLoaderReply reply;
  EXPECT_TRUE(IsBootLoaderFrameName(packet.substr(0, h))) << packet;
  EXPECT_TRUE(DecodeBootLoaderReply(reinterpret_cast<const std::uint8_t*>(packet.data()) + h, packet.size() - h, reply))
      << packet;
  return reply;
}

std::vector<std::uint8_t> Command(bool pio, std::uint8_t function, std::uint32_t address = 0, std::uint32_t count = 0,
                                  const std::uint8_t* data = nullptr, std::uint8_t pass = 0) {
  std::vector<std::uint8_t> frame;
  EXPECT_EQ(BuildBootLoaderFrame(pio, function, pass, count, address, data, kUnifiedMaxDataCount, frame),
            EBootFrameError::None);
  return frame;
}

struct SimFixture {
  std::unique_ptr<CSimReceiver> sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
  CLoaderLine host{sim->DevicePath(), 115200};
};

// Loads an image into one board through a window of three Load Data frames; answers the bytes
// the boot loader acknowledged.
void LoadImage(SimFixture& f, bool pio, const std::string& records, std::uint32_t low, std::uint32_t high) {
  std::uint8_t highBytes[4] = {static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(high >> 8),
                               static_cast<std::uint8_t>(high >> 16), static_cast<std::uint8_t>(high >> 24)};
  const SBootLoaderReply setup = Decode(Ask(f.host, Command(pio, KB_SetupCmd, low, 4, highBytes)));
  ASSERT_EQ(setup.nFunction, KB_SetupRep);
  ASSERT_EQ(setup.nStatus, 1);

  CTempSRecordFile file(records);
  SetChunkSize(kUnifiedLongChunk);
  ResetChunkReader();
  CResendSlots slots;
  constexpr int kWindow = 3;
  std::uint8_t pass = 0;
  bool dataLeft = true;
  while (dataLeft || slots.AnyWaiting(kWindow)) {
    for (int slot; dataLeft && (slot = slots.FirstFree(kWindow)) >= 0;) {
      SRecordChunk chunk;
      const SRecordResult result = ReadNextChunk(file.File(), chunk);
      ASSERT_NE(result, RS_ERR) << GetSRecordErrorReport();
      if (result == RS_EOF) {
        dataLeft = false;
        break;
      }
      const std::vector<std::uint8_t> frame =
          Command(pio, KB_LoadDataCmd, chunk.startAddress, chunk.length, chunk.data, pass);
      f.host.Write(frame);
      slots.Keep(slot, frame, chunk.startAddress, pass);
      pass = NextPass(pass);
    }
    if (!slots.AnyWaiting(kWindow)) continue;
    const std::string packet = f.host.ReadSettled(*f.sim);
    ASSERT_FALSE(f.host.Stuck());
    if (packet.empty()) {
      // Answered all it will answer: every frame still waiting goes again, byte for byte.
      for (int i = 0; i < kWindow; ++i)
        if (!slots[i].bFree) f.host.Write(slots[i].abFrame);
      continue;
    }
    const SBootLoaderReply reply = Decode(packet);
    ASSERT_EQ(reply.nFunction, KB_LoadDataRep);
    ASSERT_EQ(reply.nStatus, 1);
    slots.FreeOnReply(kWindow, reply, true);
  }
  const SBootLoaderReply crc = Decode(Ask(f.host, Command(pio, KB_ChkCrcCmd)));
  EXPECT_EQ(crc.nFunction, KB_ChkCrcRep);
  EXPECT_EQ(crc.nStatus, 1);
}

// Asks the board to program its flash; answers the function codes of its replies up to the write
// reply.
std::vector<unsigned> ProgramFlash(SimFixture& f, bool pio) {
  f.host.Write(Command(pio, KB_ProgCmd));
  std::vector<unsigned> functions;
  while (functions.empty() || functions.back() != KB_WriteFRep) {
    const std::string packet = f.host.Read();
    if (packet.empty()) break;
    functions.push_back(Decode(packet).nFunction);
  }
  return functions;
}

}  // namespace

TEST(SimBootLoader, WholeLoadWithBaudChangeFlashAndReset) {
  SimFixture f;
  CSimBootLoader boot(*f.sim);
  CTestClock clock;
  boot.SetClock(clock.Reader());
  boot.SetResetMs(500);
  f.host.Write(std::string("[VERSION]BOOT1\r\n"));
  EXPECT_EQ(f.host.Read(), "[VERSION]BOOT1, 1.1.5,\r\n");
  // The program answers at its own 115200 and hands the port over to the boot loader at 57600.
  f.host.Write(std::string("[BOOTLOADA]PING,BOOT2\r\n"));
  EXPECT_EQ(f.host.Read(), "[BOOTLOADA]PING,NAV_PROG\r\n");
  // The simulator changes its rate once the answer is out, on its own thread: wait for it.
  ASSERT_TRUE(f.sim->WaitBaud(CSimBootLoader::kBootLoaderBaud, kEventWaitMs))
      << "the receiver never handed its port to the boot loader; it runs at " << f.sim->GetBaud();
  f.host.SetBaud(CSimBootLoader::kBootLoaderBaud);

  const SBootLoaderReply ping = Decode(Ask(f.host, Command(false, KB_PingCmd, ST_Bootblock2)));
  EXPECT_EQ(ping.nFunction, KB_PingRep);
  EXPECT_EQ(ping.nAddress, 1u);

  // The baud reply comes at the old rate, then the receiver listens at the new one.
  const SBootLoaderReply baud = Decode(Ask(f.host, Command(false, KB_BaudCmd, 38400)));
  EXPECT_EQ(baud.nFunction, KB_BaudRep);
  f.host.SetBaud(38400);
  ASSERT_EQ(Decode(Ask(f.host, Command(false, KB_PingCmd, ST_Bootblock1))).nFunction, KB_PingRep);

  const std::vector<std::uint8_t> image = PatternBytes(6000, 9);
  LoadImage(f, false, SRecordsOf(image, 0xFFF40000, 55), 0xFFF40000, 0xFFF40000 + 6000 - 1);
  EXPECT_EQ(boot.Memory(CSimBootLoader::MainBoard), AsMemory(image, 0xFFF40000));

  EXPECT_EQ(ProgramFlash(f, false), (std::vector<unsigned>{19, 19, KB_EraseRep, 19, 19, KB_WriteFRep}));
  EXPECT_EQ(boot.Flash(CSimBootLoader::MainBoard), AsMemory(image, 0xFFF40000));

  EXPECT_EQ(Decode(Ask(f.host, Command(false, KB_ResetCmd))).nFunction, KB_ResetRep);
  // Restarting: silent for the reset's time, then the program answers its ping again, at its own
  // rate, which the receiver takes on its thread once the reset's answer is out.
  ASSERT_TRUE(f.sim->WaitBaud(115200, kEventWaitMs))
      << "the receiver's program never came back at its own 115200; it runs at " << f.sim->GetBaud();
  f.host.SetBaud(115200);
  f.host.Write(std::string("[PING]\r\n"));
  EXPECT_EQ(f.host.ReadSettled(*f.sim), "");
  clock.Advance(499);
  f.host.Write(std::string("[PING]\r\n"));
  EXPECT_EQ(f.host.ReadSettled(*f.sim), "");
  clock.Advance(1);
  f.host.Write(std::string("[PING]\r\n"));
  EXPECT_EQ(f.host.Read(), "[PING]1\r\n");
  f.host.Write(std::string("[FOO]\r\n"));
  EXPECT_EQ(f.host.Read(), "[??]FOO\r\n");
}

TEST(SimBootLoader, PioBoardDroppedFramesAreResent) {
  SimFixture f;
  CSimBootLoader boot(*f.sim);
  boot.DropFrames(KB_LoadDataCmd, 2);
  const std::vector<std::uint8_t> image = PatternBytes(3000, 1);
  LoadImage(f, true, SRecordsOf(image, 0x00200000, 32), 0x00200000, 0x00200000 + 3000 - 1);
  EXPECT_EQ(boot.Memory(CSimBootLoader::PioBoard), AsMemory(image, 0x00200000));
  EXPECT_TRUE(boot.Memory(CSimBootLoader::MainBoard).empty());
  const std::vector<std::uint8_t> functions = boot.Functions();
  EXPECT_GT(std::count(functions.begin(), functions.end(), KB_LoadDataCmd), 2);
  // The PIO board sends no erase reply: only "working" replies come before the write reply.
  EXPECT_EQ(ProgramFlash(f, true), (std::vector<unsigned>{19, 19, 19, 19, KB_WriteFRep}));
  EXPECT_EQ(boot.Flash(CSimBootLoader::PioBoard), AsMemory(image, 0x00200000));
}

TEST(SimBootLoader, RefusalsSilenceAndBadFrames) {
  SimFixture f;
  CSimBootLoader boot(*f.sim);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> frame;
    unsigned function;
    std::uint32_t errorIndex;
  };
  std::uint8_t low[4] = {0, 0, 0, 0};  // highest address below the lowest
  const Case cases[] = {
      {"ping for boot block 5", Command(false, KB_PingCmd, 5), KB_PingRep, 0},
      {"baud 12345", Command(false, KB_BaudCmd, 12345), KB_BaudRep, 1},
      {"set-up backwards", Command(false, KB_SetupCmd, 0x1000, 4, low), KB_SetupRep, 2},
      {"load data before set-up", Command(false, KB_LoadDataCmd, 0x1000, 4, low), KB_LoadDataRep, 3},
      {"CRC check of nothing", Command(false, KB_ChkCrcCmd), KB_ChkCrcRep, 4},
      {"unknown function", Command(false, 23), 24, 100},
  };
  for (const Case& c : cases) {
    const SBootLoaderReply reply = Decode(Ask(f.host, c.frame));
    EXPECT_EQ(reply.nFunction, c.function) << c.what;
    EXPECT_EQ(reply.nStatus, 0) << c.what;
    EXPECT_EQ(reply.nAddress, c.errorIndex) << c.what;
  }
  boot.RefuseNext(KB_PingCmd, 9);
  EXPECT_EQ(Decode(Ask(f.host, Command(false, KB_PingCmd))).nAddress, 9u);

  // A frame with a damaged CRC gets no answer; nor does anything while silent.
  std::vector<std::uint8_t> damaged = Command(false, KB_PingCmd);
  damaged[damaged.size() - 3] ^= 1;
  f.host.Write(damaged);
  EXPECT_EQ(f.host.ReadSettled(*f.sim), "");
  boot.SetSilent(true);
  f.host.Write(Command(false, KB_PingCmd));
  EXPECT_EQ(f.host.ReadSettled(*f.sim), "");
  boot.SetSilent(false);
  EXPECT_EQ(Decode(Ask(f.host, Command(false, KB_PingCmd))).nStatus, 1);

  // A wrong CRC after a whole load.
  boot.SetWrongCrc(true);
  std::uint8_t high[4] = {0x0F, 0x10, 0, 0};
  ASSERT_EQ(Decode(Ask(f.host, Command(false, KB_SetupCmd, 0x1000, 4, high))).nStatus, 1);
  const std::vector<std::uint8_t> data = PatternBytes(16);
  ASSERT_EQ(Decode(Ask(f.host, Command(false, KB_LoadDataCmd, 0x1000, 16, data.data(), 1))).nStatus, 1);
  const SBootLoaderReply crc = Decode(Ask(f.host, Command(false, KB_ChkCrcCmd)));
  EXPECT_EQ(crc.nStatus, 0);
  EXPECT_EQ(crc.nAddress, 5u);

  // So does a range whose first and last bytes came but not those between.
  boot.SetWrongCrc(false);
  ASSERT_EQ(Decode(Ask(f.host, Command(false, KB_SetupCmd, 0x1000, 4, high))).nStatus, 1);
  ASSERT_EQ(Decode(Ask(f.host, Command(false, KB_LoadDataCmd, 0x1000, 4, data.data(), 1))).nStatus, 1);
  ASSERT_EQ(Decode(Ask(f.host, Command(false, KB_LoadDataCmd, 0x100C, 4, data.data(), 2))).nStatus, 1);
  EXPECT_EQ(Decode(Ask(f.host, Command(false, KB_ChkCrcCmd))).nAddress, 5u);
}

namespace {

// Runs an upload against the simulated receiver: frames over the line, replies back in, and the
// reply timer's tick (the real one waits 8 s) once the receiver has answered all it will answer.
struct PtyUploadHost : IBulkUploadHost {
  PtyUploadHost(CLoaderLine& host, const CSimReceiver& receiver) : line(host), sim(receiver) {}
  void SendBinary(const std::vector<std::uint8_t>& frame) override { line.Write(frame); }
  void StartReplyTimer(int) override { timer = true; }
  void StopReplyTimer() override { timer = false; }
  void AppendLog(const std::string& text) override { log.push_back(text); }
  void SetStatus(const std::string&) override {}
  void SetProgress(int) override {}
  void UploadComplete() override { complete = true; }

  void Run(CBulkUpload& upload) {
    upload.Start();
    CTestClock clock;
    RunOnTestClock(line, sim, clock,
                   {[&] { return !timer; },
                    [&](const std::string& packet) {
                      upload.OnReply(PacketName(packet), reinterpret_cast<const std::uint8_t*>(packet.data()), packet.size());
                    },
                    [] { return 8000; }, [&] { upload.OnReplyTimer(); }});
  }
  bool Logged(const std::string& text) const { return std::find(log.begin(), log.end(), text) != log.end(); }

  CLoaderLine& line;
  const CSimReceiver& sim;
  bool timer = false;
  bool complete = false;
  std::vector<std::string> log;
};

std::string HeightBytes(const SBulkContent& content) {
  std::string bytes;
  for (const std::int16_t h : content.heights) {
    bytes += static_cast<char>(h & 0xFF);
    bytes += static_cast<char>(static_cast<std::uint16_t>(h) >> 8);
  }
  return bytes;
}

}  // namespace

TEST(SimBulkLoad, BuiltInTableArrivesByteForByte) {
  SimFixture f;
  CSimBulkLoad receiver(*f.sim);
  PtyUploadHost host(f.host, *f.sim);
  const SBulkContent content = BuiltInGeoidContent();
  CBulkUpload upload(host, content);
  host.Run(upload);
  EXPECT_TRUE(host.complete);
  EXPECT_TRUE(receiver.Complete());
  EXPECT_EQ(receiver.AnnouncedFrames(), 519);
  EXPECT_EQ(receiver.AnnouncedBytes(), 518400u);
  EXPECT_EQ(receiver.SetupName(), "GGM02B");
  EXPECT_EQ(receiver.SetupVersion(), GetBuiltInVersion());
  EXPECT_EQ(receiver.Content(), HeightBytes(content));
}

TEST(SimBulkLoad, HeightMapWithLostAndDuplicateAcknowledgements) {
  SimFixture f;
  CSimBulkLoad receiver(*f.sim);
  receiver.DropAck(2);       // frame 2 is resent after a silent second
  receiver.DuplicateAck(2);  // and its resend acknowledged twice
  PtyUploadHost host(f.host, *f.sim);
  SBulkContent content;
  content.nDataId = BULK_USER_HEIGHT_MAP;
  content.nRows = 30;
  content.nColumns = 50;
  content.adHeader[0] = 1.5;
  for (int i = 0; i < 1500; ++i) content.heights.push_back(static_cast<std::int16_t>(i * 7 - 5000));
  CBulkUpload upload(host, content);
  host.Run(upload);
  EXPECT_TRUE(host.complete);
  EXPECT_TRUE(receiver.Complete());
  EXPECT_TRUE(host.Logged("Send [LOADBULKB]Data - retry"));
  EXPECT_EQ(receiver.Content().size(), 40u + 3000u);
  EXPECT_EQ(receiver.Content().substr(40), HeightBytes(content));
}

TEST(SimBulkLoad, AcknowledgementsCountedFromZeroMoveTheUploadOn) {
  SimFixture f;
  CSimBulkLoad receiver(*f.sim);
  receiver.NumberAcksFromZero(true);
  receiver.DropAck(2);       // frame 2's acknowledgement is lost once
  receiver.DuplicateAck(2);  // and its resend acknowledged twice
  PtyUploadHost host(f.host, *f.sim);
  SBulkContent content;
  content.nDataId = BULK_USER_HEIGHT_MAP;
  content.nRows = 40;
  content.nColumns = 50;  // 4040 bytes: 5 frames
  for (int i = 0; i < 2000; ++i) content.heights.push_back(static_cast<std::int16_t>(3 * i - 2500));
  CBulkUpload upload(host, content);
  host.Run(upload);
  EXPECT_TRUE(host.complete);
  EXPECT_TRUE(receiver.Complete());
  EXPECT_TRUE(host.Logged("ACK: Data @ frame=0"));
  EXPECT_TRUE(host.Logged("ACK: Data @ frame=4"));
  EXPECT_EQ(receiver.Content().substr(40), HeightBytes(content));
}

TEST(SimBulkLoad, RejectionAndUnansweredEndStopTheUpload) {
  SimFixture f;
  CSimBulkLoad receiver(*f.sim);
  {
    receiver.RejectNext(BULK_DATA, 6);
    PtyUploadHost host(f.host, *f.sim);
    CBulkUpload upload(host, BuiltInGeoidContent());
    host.Run(upload);
    EXPECT_TRUE(host.Logged("NAK: CRC failed"));
    EXPECT_EQ(upload.State(), CBulkUpload::EState::Failed);
    EXPECT_FALSE(host.complete);
  }
  {
    receiver.IgnoreDataEnd(true);
    PtyUploadHost host(f.host, *f.sim);
    SBulkContent content;
    content.nDataId = BULK_USER_HEIGHT_MAP;
    content.nRows = 2;
    content.nColumns = 2;
    content.heights = {1, 2, 3, 4};
    CBulkUpload upload(host, content);
    host.Run(upload);
    EXPECT_TRUE(host.Logged("Error: No response from receiver to Data_End command"));
    EXPECT_FALSE(host.complete);
  }
  {
    receiver.SetSilent(true);
    receiver.IgnoreDataEnd(false);
    PtyUploadHost host(f.host, *f.sim);
    CBulkUpload upload(host, BuiltInGeoidContent());
    host.Run(upload);
    EXPECT_TRUE(host.Logged("Error: No response from receiver to setup command"));
  }
}
