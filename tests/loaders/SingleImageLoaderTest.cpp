// The single-image loader: its time-outs and replies on an injected clock, and whole loads into the
// simulated receiver's boot loader over a pseudo-terminal.

#include "loaders/protocol/SingleImageLoader.h"

#include <gtest/gtest.h>


#include "LoaderTestSupport.h"
#include "tests/simreceiver/SimBootLoader.h"

namespace {

// Records what the loader asks of its dialog; the clock moves only when the test says so.
struct FakeSingleHost : ISingleLoaderHost {
  std::vector<std::vector<std::uint8_t>> binary;
  std::vector<std::string> commands;
  std::vector<std::string> log;
  std::string status;
  int progress = 0;
  int timerMs = 0;
  std::int64_t now = 1000;
  int portBaud = 57600;
  bool succeeded = false;
  bool endedOk = false;
  bool cancelled = false;
  int stopQuestions = 0;
  bool stopAnswer = false;
  std::vector<std::string> failures;

  void SendBinary(const std::vector<std::uint8_t>& bytes) override { binary.push_back(bytes); }
  void SendCommand(const std::string& text) override { commands.push_back(text); }
  void SetTimerPeriod(int ms) override { timerMs = ms; }
  std::int64_t Now() override { return now; }
  void LogText(const std::string& text) override { log.push_back(text); }
  void LogRaw(const std::string& text) override { log.push_back(text); }
  void SetStatus(const std::string& text) override { status = text; }
  void SetProgress(int percent) override { progress = percent; }
  int PortBaud() override { return portBaud; }
  void SetPortBaud(int baud) override { portBaud = baud; }
  bool ClosePort() override { return true; }
  bool ReopenPort() override { return true; }
  void Pause(int) override {}
  bool ConfirmStopWhileFlashing() override {
    ++stopQuestions;
    return stopAnswer;
  }
  void ShowLoadSucceeded() override { succeeded = true; }
  void ShowLoadFailed(const std::string& reason) override { failures.push_back(reason); }
  void EndWithOk() override { endedOk = true; }
  void EndWithCancel() override { cancelled = true; }

  bool Logged(const std::string& text) const { return std::find(log.begin(), log.end(), text) != log.end(); }
  std::string LastFrameName() const {
    const std::string f(binary.back().begin(), binary.back().end());
    return f.substr(0, f.find(']') + 1);
  }
  unsigned LastFunction() const {
    const std::vector<std::uint8_t>& f = binary.back();
    const std::size_t h = f[9] == 'B' && f[10] == ']' ? 11 : 14;
    return f[h + 2];
  }
};

void Reply(CSingleImageLoader& loader, const std::string& packet) {
  loader.OnReply(PacketName(packet), reinterpret_cast<const std::uint8_t*>(packet.data()), packet.size());
}

void BootReply(CSingleImageLoader& loader, std::uint8_t function, std::uint8_t status, std::uint32_t address,
               const std::string& data = {}) {
  Reply(loader, CSimBootLoader::BuildReply(CSimBootLoader::MainBoard, function, status, address, data));
}

// The load runs at the boot loader's 57600: no baud change.
SSingleLoadOptions Options(const std::string& path, int buffer = 1) {
  SSingleLoadOptions options;
  options.strImagePath = path;
  options.nBufferChoice = buffer;
  options.nLoadBaud = 57600;
  return options;
}

}  // namespace

TEST(SingleImageLoader, NoVersionReplyGoesOnWithTheShortBuffer) {
  CTempSRecordFile file(SRecordsOf(PatternBytes(100), 0x1000));
  FakeSingleHost host;
  CSingleImageLoader loader(host, Options(file.Path(), 0));
  ASSERT_TRUE(loader.Start());
  EXPECT_EQ(loader.State(), SingleWaitVersion);
  EXPECT_EQ(host.commands.back(), "[VERSION]BOOT1\r\n");
  host.now += 5;
  loader.OnTimer();
  EXPECT_EQ(loader.State(), SingleWaitVersion);
  host.now += 1;
  loader.OnTimer();
  EXPECT_EQ(loader.State(), SingleWaitPingBootloadA);
  EXPECT_FALSE(loader.LongBuffer());
  EXPECT_EQ(GetChunkSize(), 256);
}

TEST(SingleImageLoader, VersionReplyWithFewNumbersReadsTheRestAsZero) {
  CTempSRecordFile file(SRecordsOf(PatternBytes(100), 0xFFF00000));
  FakeSingleHost host;
  CSingleImageLoader loader(host, Options(file.Path(), 0));
  ASSERT_TRUE(loader.Start());
  EXPECT_EQ(host.commands.back(), "[VERSION]BOOT2\r\n");  // a boot block 1 image is loaded by BOOT2
  Reply(loader, "[VERSION]BOOT2, 1,\r\n");
  EXPECT_TRUE(loader.LongBuffer());  // 1.0.0 is above 0.7.3
  EXPECT_EQ(GetChunkSize(), kSingleLongChunk);
}

TEST(SingleImageLoader, PingTimeoutsAndRefusals) {
  CTempSRecordFile file(SRecordsOf(PatternBytes(100), 0x1000));
  {
    FakeSingleHost host;
    CSingleImageLoader loader(host, Options(file.Path()));
    ASSERT_TRUE(loader.Start());
    Reply(loader, "[BOOTLOADA]PING,NAV_PROG\r\n");
    ASSERT_EQ(loader.State(), SingleWaitPingBootloadB);
    EXPECT_EQ(host.timerMs, 100);
    BootReply(loader, KB_PingRep, 1, 1);  // the other boot loader: ignored
    EXPECT_EQ(loader.State(), SingleWaitPingBootloadB);
    host.now += 181;
    loader.OnTimer();
    EXPECT_TRUE(host.Logged("Error: Did not receive ping from bootloader"));
    EXPECT_EQ(loader.State(), SingleIdle);
  }
  {
    FakeSingleHost host;
    CSingleImageLoader loader(host, Options(file.Path()));
    ASSERT_TRUE(loader.Start());
    Reply(loader, "[BOOTLOADA]PING,NAV_PROG\r\n");
    // "[??]" is a refusal in text, never a frame: it is logged and changes nothing.
    Reply(loader, "[??]BOOTLOADA\r\n");
    EXPECT_TRUE(host.Logged(">[??]BOOTLOADA\r\n"));
    EXPECT_EQ(loader.State(), SingleWaitPingBootloadB);
    // A reply shorter than its fields is not read past its end.
    Reply(loader, std::string("[BOOTLOADB]\x0a\x00\x02", 14));
    EXPECT_EQ(loader.State(), SingleWaitPingBootloadB);
    BootReply(loader, KB_PingRep, 0, 50);  // an undefined error number: nothing
    EXPECT_EQ(loader.State(), SingleWaitPingBootloadB);
    BootReply(loader, KB_PingRep, 0, 100);
    EXPECT_TRUE(host.Logged("Error: SubID Error"));
  }
  {
    FakeSingleHost host;
    CSingleImageLoader loader(host, Options(file.Path()));
    ASSERT_TRUE(loader.Start());
    Reply(loader, "[PING]BT\r\n");
    EXPECT_TRUE(host.Logged("Error: Can't load through Bluetooth Virtual COM port!"));
  }
}

TEST(SingleImageLoader, LastFramesInFlightAreWaitedForBeforeTheCheck) {
  SSwInfoFields info;
  info.product = "CALDERIX GNSS APP";
  const std::vector<std::uint8_t> image = PatternBytes(1000);
  CTempSRecordFile file(SwInfoRecords(info) + SRecordsOf(image, 0x1000));
  FakeSingleHost host;
  SSingleLoadOptions options = Options(file.Path(), 2);
  options.strTarget = "GNSS";
  options.nWindowSize = 3;
  CSingleImageLoader loader(host, options);
  ASSERT_TRUE(loader.Start());
  Reply(loader, "[BOOTLOADA]PING,NAV_PROG\r\n");
  BootReply(loader, KB_PingRep, 1, 0);
  ASSERT_EQ(loader.State(), SingleWaitSetup);
  BootReply(loader, KB_SetupRep, 1, 0x1000);
  ASSERT_EQ(loader.State(), SingleWaitLoadData);
  // Short buffer: 256-byte chunks (after whole 32-byte records), three in flight with passes 1 to 3.
  ASSERT_EQ(host.binary.size(), 5u);
  EXPECT_EQ(host.binary[2][14], 1);
  EXPECT_EQ(host.binary[4][14], 3);
  BootReply(loader, KB_LoadDataRep, 1, 0x1000, "\x01");
  BootReply(loader, KB_LoadDataRep, 1, 0x1100, "\x02");
  // The fourth (last, 232 bytes) and fifth calls: the data has ended while frame 3 waits.
  EXPECT_EQ(loader.BytesSent(), 1000u);
  EXPECT_EQ(loader.State(), SingleWaitLoadData);
  BootReply(loader, KB_LoadDataRep, 1, 0x1300, "\x04");
  EXPECT_EQ(loader.State(), SingleWaitLoadData);  // frame 3 (0x1200) still unanswered
  // Overdue: it is sent again, then its reply lets the check go.
  const std::size_t before = host.binary.size();
  host.now += 3;
  loader.OnTimer();
  ASSERT_EQ(host.binary.size(), before + 1);
  EXPECT_EQ(host.binary.back()[14], 3);
  BootReply(loader, KB_LoadDataRep, 1, 0x1200, "\x03");
  EXPECT_EQ(loader.State(), SingleWaitChkCrc);
  EXPECT_EQ(host.LastFunction(), KB_ChkCrcCmd);
  BootReply(loader, KB_ChkCrcRep, 1, 0);
  BootReply(loader, KB_Working, 1, 0);
  BootReply(loader, KB_EraseRep, 1, 0);
  EXPECT_EQ(loader.State(), SingleWaitWrite);
  BootReply(loader, KB_WriteFRep, 0, 7);
  EXPECT_TRUE(host.Logged("Error: Write Flash Error"));
}

TEST(SingleImageLoader, OneByteImageProgressAndRefusedImage) {
  CTempSRecordFile one(SRecordsOf({0x42}, 0x2000));
  FakeSingleHost host;
  CSingleImageLoader loader(host, Options(one.Path()));
  ASSERT_TRUE(loader.Start());
  Reply(loader, "[BOOTLOADA]PING,NAV_PROG\r\n");
  BootReply(loader, KB_PingRep, 1, 0);
  BootReply(loader, KB_SetupRep, 1, 0x2000);
  EXPECT_EQ(host.progress, 100);
  EXPECT_EQ(host.status, "Downloading data 1 of 1 bytes...");

  // A GNSS target refuses an image that does not say GNSS; a damaged image is refused with its line.
  SSingleLoadOptions gnss = Options(one.Path());
  gnss.strTarget = "GNSS";
  FakeSingleHost refusedHost;
  CSingleImageLoader refused(refusedHost, gnss);
  EXPECT_FALSE(refused.Start());
  std::string text = SRecordsOf(PatternBytes(64), 0x2000);
  text[90] = '#';
  CTempSRecordFile damaged(text);
  FakeSingleHost damagedHost;
  CSingleImageLoader bad(damagedHost, Options(damaged.Path()));
  EXPECT_FALSE(bad.Start());
  EXPECT_EQ(bad.Error(), "Bad S-Record in file '" + damaged.Path() + "': Illegal character in input (line 2)");
  // A refused image is the dialog's to report: the loader shows no failure of a load of its own.
  EXPECT_TRUE(damagedHost.failures.empty());

  // Records of other kinds only: nothing to load, refused before anything goes out.
  CTempSRecordFile noS3(SRecordLine(1, 0x100, PatternBytes(16)) + SRecordLine(2, 0x10000, PatternBytes(16)) +
                        SRecordLine(9, 0x100, {}));
  FakeSingleHost noS3Host;
  CSingleImageLoader empty(noS3Host, Options(noS3.Path(), 0));
  EXPECT_FALSE(empty.Start());
  EXPECT_EQ(empty.Error(), CSingleImageLoader::kNothingToLoad);
  EXPECT_TRUE(noS3Host.binary.empty());
  EXPECT_TRUE(noS3Host.commands.empty());
}

TEST(SingleImageLoader, RefusedPingsEndTheLoadWithTheReceiversAnswer) {
  CTempSRecordFile file(SRecordsOf(PatternBytes(100), 0x1000));
  FakeSingleHost host;
  SSingleLoadOptions options = Options(file.Path());
  options.bForceLoad = true;
  CSingleImageLoader loader(host, options);
  ASSERT_TRUE(loader.Start());
  EXPECT_EQ(host.status, "Asking the receiver to start its boot loader...");
  // "[??]" to the text ping, then to the frames that follow it.
  for (int i = 0; i < 3; ++i) Reply(loader, "[??]BOOTLOADA\r\n");
  host.now += 4;
  loader.OnTimer();
  ASSERT_EQ(loader.State(), SingleWaitPingBootloadB);
  EXPECT_EQ(host.status, "Waiting for the boot loader BOOT1 to answer...");
  for (int i = 3; i < CSingleImageLoader::kMaxPingRefusals - 1; ++i) Reply(loader, "[??]BOOTLOADB\r\n");
  EXPECT_EQ(loader.State(), SingleWaitPingBootloadB);
  Reply(loader, "[??]BOOTLOADB\r\n");
  EXPECT_EQ(loader.State(), SingleIdle);
  EXPECT_EQ(loader.Error(), "The receiver refused the boot loader's ping 20 times; it answered: [??]BOOTLOADB");
  EXPECT_EQ(host.timerMs, 0);
  // The end is told once, with the same reason, and the status line keeps it.
  EXPECT_EQ(host.failures, std::vector<std::string>{loader.Error()});
  EXPECT_EQ(host.status, "Error: " + loader.Error());

  // Refusals before the program hands over do not count against its boot loader.
  FakeSingleHost handedHost;
  CSingleImageLoader handed(handedHost, options);
  ASSERT_TRUE(handed.Start());
  for (int i = 0; i < CSingleImageLoader::kMaxPingRefusals - 1; ++i) Reply(handed, "[??]BOOTLOADA\r\n");
  Reply(handed, "[BOOTLOADA]PING,NAV_PROG\r\n");
  for (int i = 0; i < CSingleImageLoader::kMaxPingRefusals - 1; ++i) Reply(handed, "[??]BOOTLOADB\r\n");
  EXPECT_EQ(handed.State(), SingleWaitPingBootloadB);
  BootReply(handed, KB_PingRep, 1, 0);
  EXPECT_EQ(handed.State(), SingleWaitSetup);
}

TEST(SingleImageLoader, CancelWhileTheFlashIsErasedOrWrittenAsksFirst) {
  CTempSRecordFile file(SRecordsOf(PatternBytes(100), 0x1000));
  FakeSingleHost host;
  CSingleImageLoader loader(host, Options(file.Path()));
  ASSERT_TRUE(loader.Start());
  Reply(loader, "[BOOTLOADA]PING,NAV_PROG\r\n");
  BootReply(loader, KB_PingRep, 1, 0);
  BootReply(loader, KB_SetupRep, 1, 0x1000);
  BootReply(loader, KB_LoadDataRep, 1, 0x1000, "\x01");
  ASSERT_EQ(loader.State(), SingleWaitChkCrc);
  BootReply(loader, KB_ChkCrcRep, 1, 0);
  for (const ESingleState state : {SingleWaitErase, SingleWaitWrite}) {
    ASSERT_EQ(loader.State(), state);
    // No: the load goes on and the receiver is not reset.
    host.stopAnswer = false;
    loader.Cancel();
    EXPECT_EQ(loader.State(), state);
    if (state == SingleWaitErase) BootReply(loader, KB_EraseRep, 1, 0);
  }
  EXPECT_EQ(host.stopQuestions, 2);
  EXPECT_TRUE(host.commands.empty() || host.commands.back() != "[RESET]\r\n");
  // Yes: the receiver is reset.
  host.stopAnswer = true;
  loader.Cancel();
  EXPECT_EQ(loader.State(), SingleResetReceiver);
  EXPECT_EQ(host.commands.back(), "[RESET]\r\n");
  EXPECT_EQ(host.stopQuestions, 3);
}

namespace {

// A host over a pseudo-terminal to the simulated receiver: real bytes, the test's clock (the
// receiver's resets last on it too). The line starts at the boot loader's 57600.
struct PtyLoaderHost : FakeSingleHost {
  PtyLoaderHost(const CSimReceiver& receiver, CSimBootLoader& boot) : sim(receiver), line(receiver.DevicePath(), 57600) {
    boot.SetClock(clock.Reader());
  }
  void SendBinary(const std::vector<std::uint8_t>& bytes) override { line.Write(bytes); }
  void SendCommand(const std::string& text) override { line.Write(text); }
  std::int64_t Now() override { return clock.Seconds(); }
  void SetPortBaud(int baud) override {
    portBaud = baud;
    line.SetBaud(baud);
  }
  // Hands on the replies; once the receiver has answered all, moves the clock on by one timer
  // period and ticks, until the load ends.
  void Run(CSingleImageLoader& loader) {
    RunOnTestClock(line, sim, clock,
                   {[&] { return succeeded || loader.State() == SingleIdle; },
                    [&](const std::string& packet) { Reply(loader, packet); }, [&] { return timerMs; },
                    [&] { loader.OnTimer(); }});
  }

  const CSimReceiver& sim;
  CLoaderLine line;
  CTestClock clock;
};

}  // namespace

TEST(SingleImageLoaderOnSim, WholeImageWithBaudChangeIntoFlash) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty, {57600, ""});
  CSimBootLoader boot(*sim);
  const std::vector<std::uint8_t> image = PatternBytes(5000, 3);
  CTempSRecordFile file(SRecordsOf(image, 0x00100000, 55));
  PtyLoaderHost host(*sim, boot);
  SSingleLoadOptions options = Options(file.Path(), 0);
  options.nLoadBaud = 115200;  // not the port's: the baud changes after the boot loader answers
  CSingleImageLoader loader(host, options);
  ASSERT_TRUE(loader.Start());
  host.Run(loader);
  EXPECT_TRUE(host.succeeded) << (host.log.empty() ? "" : host.log.back());
  EXPECT_TRUE(loader.LongBuffer());  // the simulator's BOOT1 is 1.1.5
  EXPECT_EQ(boot.Flash(CSimBootLoader::MainBoard), AsMemory(image, 0x00100000));
  EXPECT_TRUE(host.Logged("Set Baudrate to 115200"));
  // The data went at 115200; the reset brought the receiver's program back at its own 57600, a
  // move the receiver makes on its thread once the reset's answer is out.
  EXPECT_EQ(sim->LineBauds(), (std::vector<int>{57600, 115200}));
  EXPECT_TRUE(sim->WaitBaud(57600, kEventWaitMs))
      << "the receiver's program never came back at its own 57600; it runs at " << sim->GetBaud();
}

TEST(SingleImageLoaderOnSim, DroppedFrameIsResentAndRefusalEndsTheLoad) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty, {57600, ""});
  CSimBootLoader boot(*sim);
  SSwInfoFields info;
  info.product = "CALDERIX PIO APP";
  const std::vector<std::uint8_t> image = PatternBytes(4000, 5);
  CTempSRecordFile file(SwInfoRecords(info) + SRecordsOf(image, 0x00300000, 32));
  // One host for both loads: the receiver knows no other since it was made.
  PtyLoaderHost host(*sim, boot);
  {
    boot.DropFrames(KB_LoadDataCmd, 1);
    SSingleLoadOptions options = Options(file.Path(), 1);
    options.strTarget = "PIO";
    options.nWindowSize = 3;
    CSingleImageLoader loader(host, options);
    ASSERT_TRUE(loader.Start());
    host.Run(loader);
    EXPECT_TRUE(host.succeeded) << (host.log.empty() ? "" : host.log.back());
    EXPECT_TRUE(host.Logged("Sent KIVO data: retry"));
    EXPECT_EQ(boot.Flash(CSimBootLoader::PioBoard), AsMemory(image, 0x00300000));
  }
  {
    boot.RefuseNext(KB_ChkCrcCmd, 5);
    host.succeeded = false;
    host.log.clear();
    SSingleLoadOptions options = Options(file.Path(), 1);
    options.strTarget = "PIO";
    CSingleImageLoader loader(host, options);
    ASSERT_TRUE(loader.Start());
    host.Run(loader);
    EXPECT_FALSE(host.succeeded);
    EXPECT_TRUE(host.Logged("Error: Bad CRC"));
  }
}

TEST(SingleImageLoaderOnSim, ChunksOfTheLongestLfRecordsAreSentWhole) {
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty, {57600, ""});
  CSimBootLoader boot(*sim);
  // srec_cat's records ending in LF alone: 1385 bytes in records of up to 55 bytes, then a 56-byte
  // record (the longest the reader takes) make a 1441-byte chunk, the largest this loader sends.
  const std::vector<std::uint8_t> image = PatternBytes(3000, 8);
  CTempSRecordFile file(LfRecordsInRuns(image, 0x00100000, {{1385, 55}, {1615, 56}}));
  PtyLoaderHost host(*sim, boot);
  CSingleImageLoader loader(host, Options(file.Path(), 1));
  ASSERT_TRUE(loader.Start());
  host.Run(loader);
  EXPECT_TRUE(host.succeeded) << (host.log.empty() ? "" : host.log.back());
  EXPECT_EQ(boot.Flash(CSimBootLoader::MainBoard), AsMemory(image, 0x00100000));
}
