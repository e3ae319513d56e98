// The unified loader against the simulated receiver over a pseudo-terminal. The loader's clock is
// the test's: once the receiver has answered everything the test moves it on by one timer period,
// so time-outs of many seconds pass in moments and never while an answer is on its way.

#include "loaders/protocol/UnifiedLoader.h"

#include <gtest/gtest.h>

#include <functional>

#include "LoaderTestSupport.h"
#include "tests/simreceiver/SimBootLoader.h"

namespace {

struct UnifiedHost : IUnifiedLoaderHost {
  UnifiedHost(const CSimReceiver& receiver, const std::string& path, int baud) : sim(receiver), line(path, baud) {}
  UnifiedHost(const CSimReceiver& receiver, std::uint16_t tcpPort) : sim(receiver), line(tcpPort) {}

  void SendBinary(const std::vector<std::uint8_t>& bytes) override {
    const std::string_view name = "[BOOTLOADB]";
    if (bytes.size() > name.size() + 2 && std::equal(name.begin(), name.end(), bytes.begin()) &&
        bytes[name.size() + 2] == KB_LoadDataCmd)
      ++loadDataSent;
    line.Write(bytes);
  }
  void SendCommand(const std::string& text) override { line.Write(text); }
  bool SendEthernetCommand(const std::string&) override { return false; }
  void SetTimerPeriod(int ms) override { timerMs = ms; }
  std::int64_t Now() override { return clock.Seconds(); }
  void Pause(int) override {}
  void SetStatus(const std::string& text) override { status = text; }
  void SetProgress(int percent) override { progress = percent; }
  void SetCaption(const std::string& text) override { caption = text; }
  void SetBaudRate(int baud) override {
    bauds.push_back(baud);
    line.SetBaud(baud);
  }
  bool ConnectUsbComPort() override {
    ++reopened;
    return reopenWorks;
  }
  bool DisconnectUsbComPort() override { return true; }
  bool ConnectEthernetPort() override { return true; }
  bool DisconnectEthernetPort() override {
    ++ethernetClosed;
    return true;
  }
  void UnsubscribeEthernetAll() override {}
  void AddStandardMessageListeners() override {}
  void RemoveStandardMessageListeners() override {}
  void SetFirmwareLoadActive(bool active) override { loadActive = active; }
  bool IsRowChecked(int row) override { return checked[static_cast<std::size_t>(row)]; }
  std::string RowText(int row) override { return rows[static_cast<std::size_t>(row)]; }
  void SetRowText(int row, const std::string& text) override { rows[static_cast<std::size_t>(row)] = text; }

  // Replies as they come; a receiver that has answered all moves the clock on by a timer period.
  void Run(CUnifiedLoader& loader, const std::function<void(const std::string&)>& reply = {}) {
    RunOnTestClock(line, sim, clock,
                   {[&] { return loader.Finished() || loader.Failed(); },
                    [&](const std::string& packet) {
                      if (reply) {
                        reply(packet);
                      } else {
                        loader.OnReply(PacketName(packet), reinterpret_cast<const std::uint8_t*>(packet.data()), packet.size());
                      }
                    },
                    [&] { return stepMs > 0 ? stepMs : timerMs; }, [&] { loader.OnTimer(); }});
  }

  const CSimReceiver& sim;
  CLoaderLine line;
  CTestClock clock;
  int timerMs = 0;
  std::string status, caption;
  int progress = 0;
  bool loadActive = false;
  std::vector<int> bauds;
  std::array<bool, 5> checked{};
  int reopened = 0;
  bool reopenWorks = true;
  int loadDataSent = 0;
  int ethernetClosed = 0;
  // The clock's step on a quiet line; 0: one timer period.
  int stepMs = 0;
  std::array<std::string, 5> rows;
};

struct Lines {
  std::vector<std::string> lines;
  CLoaderLog log{[this](const std::string& line) { lines.push_back(line.substr(10, line.size() - 12)); }};
  bool Has(const std::string& text) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
};

std::string Image(const std::string& product, const std::vector<std::uint8_t>& bytes, std::uint32_t address) {
  SSwInfoFields fields;
  fields.product = product;
  return SwInfoRecords(fields) + SRecordsOf(bytes, address, 32);
}

struct UnifiedFixture {
  // A navigation image for the main board and an image for the PIO board. Under the name PENTREL
  // the first is a GEN5 image (it asks its boot block's version and needs no final PIO reset);
  // under VERILON it is a main-board image after which the PIO board is reset.
  std::vector<std::uint8_t> first = PatternBytes(3000, 1);
  std::vector<std::uint8_t> second = PatternBytes(2500, 2);
  CTempSRecordFile file;
  std::unique_ptr<CSimReceiver> sim = CSimReceiver::Create(CSimReceiver::Link::Pty, {57600, ""});
  CSimBootLoader boot{*sim};
  Lines trace;
  CMultiImageFile parsed;
  std::unique_ptr<UnifiedHost> host;

  explicit UnifiedFixture(int hostBaud = 57600, const std::string& family = "PENTREL", int product = 3,
                          std::size_t firstSize = 3000)
      : UnifiedFixture(PatternBytes(firstSize, 1), family, product, hostBaud, [&](const std::vector<std::uint8_t>& bytes) {
          return Image(family + " NAV APP", bytes, 0x00100000);
        }) {}
  // The first image's records made by the caller.
  UnifiedFixture(std::vector<std::uint8_t> firstBytes, const std::string& family, int product, int hostBaud,
                 const std::function<std::string(const std::vector<std::uint8_t>&)>& firstImage)
      : first(std::move(firstBytes)), file(firstImage(first) + Image(family + " PIO APP", second, 0x00200000)) {
    EXPECT_TRUE(parsed.ParseImageFile(file.Path(), trace.log));
    const auto rows = CMultiImageFile::OfferImages(product, {});
    host = std::make_unique<UnifiedHost>(*sim, sim->DevicePath(), hostBaud > 0 ? hostBaud : 115200);
    boot.SetClock(host->clock.Reader());
    for (int i = 0; i < 5; ++i) {
      host->rows[static_cast<std::size_t>(i)] = rows[static_cast<std::size_t>(i)].strText;
      host->checked[static_cast<std::size_t>(i)] = rows[static_cast<std::size_t>(i)].bChecked;
    }
  }
};

}  // namespace

TEST(UnifiedLoader, TwoImagesLoadByteForByte) {
  UnifiedFixture f;
  CUnifiedLoader loader(*f.host, f.trace.log, f.parsed, {1, 57600, 4});
  loader.Start();
  EXPECT_TRUE(f.host->loadActive);
  f.host->Run(loader);
  ASSERT_TRUE(loader.Finished()) << f.trace.lines.back();
  EXPECT_EQ(f.boot.Flash(CSimBootLoader::MainBoard), AsMemory(f.first, 0x00100000));
  EXPECT_EQ(f.boot.Flash(CSimBootLoader::PioBoard), AsMemory(f.second, 0x00200000));
  EXPECT_TRUE(f.trace.Has("Send G5 VERSION BOOT1"));
  EXPECT_EQ(loader.TotalBytes(), 5500u);
  EXPECT_FALSE(f.host->loadActive);
  EXPECT_TRUE(f.trace.Has("Total Bytes Downloaded: 5500"));
  EXPECT_EQ(f.host->caption, "Finished with All Downline Loads");
  EXPECT_NE(f.host->rows[0].find(" - working...   finished  "), std::string::npos) << f.host->rows[0];
  EXPECT_NE(f.host->rows[1].find("  finished  "), std::string::npos);
}

TEST(UnifiedLoader, ChunksOfTheLongestLfRecordsAllReachTheFlash) {
  // srec_cat's records ending in LF alone, up to 56 data bytes, the longest the reader takes:
  // 1960 bytes make a first chunk, then 1935 bytes in 43-byte records and a 56-byte record make a
  // 1991-byte chunk, the largest the loader sends.
  UnifiedFixture f(PatternBytes(6000, 3), "PENTREL", 3, 57600, [](const std::vector<std::uint8_t>& bytes) {
    SSwInfoFields fields;
    fields.product = "PENTREL NAV APP";
    return SwInfoRecords(fields) + LfRecordsInRuns(bytes, 0x00100000, {{1960, 56}, {1935, 43}, {2105, 56}});
  });
  f.host->checked = {true, false, false, false, false};
  f.trace.log.SetSwitches({false, true, false, true, true, false, ""});
  CUnifiedLoader loader(*f.host, f.trace.log, f.parsed, {1, 57600, 4});
  loader.Start();
  f.host->Run(loader);
  ASSERT_TRUE(loader.Finished()) << f.trace.lines.back();
  EXPECT_TRUE(f.trace.Has("count 1991 "));
  EXPECT_EQ(f.boot.Flash(CSimBootLoader::MainBoard), AsMemory(f.first, 0x00100000));
  EXPECT_EQ(loader.TotalBytes(), 6000u);
}

TEST(UnifiedLoader, RefusedSetupIsRetriedAndTheImageLoadedAgain) {
  UnifiedFixture f;
  f.host->checked = {true, false, false, false, false};
  f.boot.RefuseNext(KB_SetupCmd, 2);
  CUnifiedLoader loader(*f.host, f.trace.log, f.parsed, {1, 57600, 2});
  loader.Start();
  f.host->Run(loader);
  ASSERT_TRUE(loader.Finished()) << f.trace.lines.back();
  EXPECT_TRUE(f.trace.Has("'Set up address range error'"));
  EXPECT_TRUE(f.trace.Has("During Error Retry -- Sending [RESET]"));
  EXPECT_NE(f.host->rows[0].find(" - working...  -retry. "), std::string::npos) << f.host->rows[0];
  EXPECT_EQ(f.boot.Flash(CSimBootLoader::MainBoard), AsMemory(f.first, 0x00100000));
  EXPECT_EQ(loader.TotalBytes(), 3000u);  // counted once
}

TEST(UnifiedLoader, PortsWithoutRetryEndTheLoad) {
  UnifiedFixture f;
  f.boot.RefuseNext(KB_ChkCrcCmd, 5);
  CUnifiedLoader loader(*f.host, f.trace.log, f.parsed, {3, 57600, 4});
  loader.Start();
  f.host->Run(loader);
  ASSERT_TRUE(loader.Failed());
  EXPECT_TRUE(f.trace.Has("'Bad CRC'"));
  EXPECT_TRUE(f.trace.Has("Error : There is no recovery from this error"));
  EXPECT_EQ(f.host->caption, "Did not Finish All Downline Loads");
  EXPECT_FALSE(f.host->loadActive);
}

TEST(UnifiedLoader, LostBaudReplyTimesOut) {
  UnifiedFixture f;
  f.boot.DropFrames(KB_BaudCmd, 1000);
  // The load baud differs from the boot loader's 57600: the boot loader is asked to change.
  CUnifiedLoader loader(*f.host, f.trace.log, f.parsed, {3, 115200, 4});
  loader.Start();
  f.host->Run(loader);
  ASSERT_TRUE(loader.Failed());
  EXPECT_TRUE(f.trace.Has("waiting for reply to BAUD"));
}

TEST(UnifiedLoader, UnknownStartBaudSearchesTheCycle) {
  UnifiedFixture f(-1);
  f.host->checked = {true, false, false, false, false};
  CUnifiedLoader loader(*f.host, f.trace.log, f.parsed, {1, -1, 4});
  loader.Start();
  f.host->Run(loader);
  ASSERT_TRUE(loader.Finished()) << f.trace.lines.back();
  ASSERT_GE(f.host->bauds.size(), 2u);
  EXPECT_EQ(f.host->bauds[0], 115200);
  EXPECT_TRUE(std::find(f.host->bauds.begin(), f.host->bauds.end(), 57600) != f.host->bauds.end());
  for (const int baud : f.host->bauds) EXPECT_GT(baud, 0);
  EXPECT_EQ(f.boot.Flash(CSimBootLoader::MainBoard), AsMemory(f.first, 0x00100000));
}

TEST(UnifiedLoader, DroppedFramesAreResentBeforeTheCheck) {
  UnifiedFixture f;
  f.host->checked = {false, true, false, false, false};
  f.boot.DropFrames(KB_LoadDataCmd, 3);
  CUnifiedLoader loader(*f.host, f.trace.log, f.parsed, {1, 57600, 7});
  loader.Start();
  f.host->Run(loader);
  ASSERT_TRUE(loader.Finished()) << f.trace.lines.back();
  EXPECT_EQ(f.boot.Flash(CSimBootLoader::PioBoard), AsMemory(f.second, 0x00200000));
  EXPECT_FALSE(f.trace.Has("Error :"));
  // The PIO board answers the program-flash frame with its write reply only.
  EXPECT_FALSE(f.trace.Has("expecting Program Write Flash Reply"));
}

TEST(UnifiedLoader, PacketCountChangedDuringTheDataActsFromTheNextRound) {
  UnifiedFixture f(57600, "PENTREL", 3, 60000);
  f.host->checked = {true, false, false, false, false};
  CUnifiedLoader loader(*f.host, f.trace.log, f.parsed, {1, 57600, 2});
  loader.Start();
  // Frames of the main board's data sent but not yet answered, at most, in each phase.
  int answered = 0, mostInFlight = 0, mostAfterShrink = 0, sentAtOne = 0;
  enum { Two, Seven, Shrinking, One } phase = Two;
  f.host->Run(loader, [&](const std::string& packet) {
    SBootLoaderReply reply;
    const std::string name = PacketName(packet);
    if (name == "[BOOTLOADB]" &&
        DecodeBootLoaderReply(reinterpret_cast<const std::uint8_t*>(packet.data()) + name.size(), packet.size() - name.size(), reply) &&
        reply.nFunction == KB_LoadDataRep)
      ++answered;
    loader.OnReply(name, reinterpret_cast<const std::uint8_t*>(packet.data()), packet.size());
    const int inFlight = f.host->loadDataSent - answered;
    if (phase == Two && answered == 2) {
      loader.SetPackets(7);  // more at once: from the next frame on
      phase = Seven;
    } else if (phase == Seven) {
      mostInFlight = std::max(mostInFlight, inFlight);
      if (answered == 12) {
        loader.SetPackets(1);  // fewer: the frames in flight are still waited for
        phase = Shrinking;
      }
    } else if (phase == Shrinking && inFlight <= 1) {
      phase = One;
      sentAtOne = f.host->loadDataSent;
    } else if (phase == One) {
      mostAfterShrink = std::max(mostAfterShrink, inFlight);
    }
  });
  ASSERT_TRUE(loader.Finished()) << f.trace.lines.back();
  EXPECT_EQ(mostInFlight, 7);
  EXPECT_EQ(phase, One);
  // The window closed while data remained, and the rest went one frame at a time.
  EXPECT_GE(f.host->loadDataSent - sentAtOne, 5);
  EXPECT_LE(mostAfterShrink, 1);
  EXPECT_EQ(f.boot.Flash(CSimBootLoader::MainBoard), AsMemory(f.first, 0x00100000));
  EXPECT_FALSE(f.trace.Has("Re-Sending"));
}

TEST(UnifiedLoader, UsbLinkIsReopenedAroundThePioReset) {
  UnifiedFixture f(57600, "VERILON", 2);
  CUnifiedLoader loader(*f.host, f.trace.log, f.parsed, {7, 57600, 4});
  loader.Start();
  f.host->Run(loader);
  ASSERT_TRUE(loader.Finished()) << f.trace.lines.back();
  EXPECT_EQ(f.boot.Flash(CSimBootLoader::MainBoard), AsMemory(f.first, 0x00100000));
  EXPECT_EQ(f.boot.Flash(CSimBootLoader::PioBoard), AsMemory(f.second, 0x00200000));
  EXPECT_EQ(f.host->reopened, 1);
  EXPECT_TRUE(f.trace.Has("...Received return PING; the USB Port is Open."));
  EXPECT_FALSE(f.trace.Has("[PIORESET]"));  // the last image was the PIO board's
  EXPECT_EQ(loader.TotalBytes(), 5500u);
}

TEST(UnifiedLoader, FinalPioResetCountsNothingTwice) {
  UnifiedFixture f(57600, "VERILON", 2);
  f.host->checked = {true, false, false, false, false};
  CUnifiedLoader loader(*f.host, f.trace.log, f.parsed, {7, 57600, 4});
  loader.Start();
  f.host->Run(loader);
  ASSERT_TRUE(loader.Finished()) << f.trace.lines.back();
  EXPECT_TRUE(f.trace.Has("PIO Board Not Loaded, Sending [PIORESET]"));
  EXPECT_EQ(f.host->reopened, 1);
  EXPECT_EQ(loader.TotalBytes(), 3000u);
  EXPECT_TRUE(f.trace.Has("Total Bytes Downloaded: 3000"));
  EXPECT_EQ(f.host->rows[1].find("finished"), std::string::npos) << f.host->rows[1];
}

TEST(UnifiedLoader, RetryAfterTimeoutOnUsbLoadsTheImageAgain) {
  UnifiedFixture f(57600, "VERILON", 2);
  f.host->checked = {false, true, false, false, false};
  f.boot.DropFrames(KB_SetupCmd, 1);
  CUnifiedLoader loader(*f.host, f.trace.log, f.parsed, {7, 57600, 4});
  loader.Start();
  f.host->Run(loader);
  ASSERT_TRUE(loader.Finished()) << f.trace.lines.back();
  EXPECT_TRUE(f.trace.Has("Timeout expired after 31 seconds waiting for reply to SETUP"));
  EXPECT_NE(f.host->rows[1].find(" -retry. "), std::string::npos) << f.host->rows[1];
  // Loaded for real the second time, not taken as loaded after the retry's reopening.
  EXPECT_EQ(f.boot.Flash(CSimBootLoader::PioBoard), AsMemory(f.second, 0x00200000));
  EXPECT_EQ(f.host->reopened, 2);
  EXPECT_EQ(loader.TotalBytes(), 2500u);
}

TEST(UnifiedLoader, FailedReopenStopsTheLoad) {
  UnifiedFixture f(57600, "VERILON", 2);
  f.host->checked = {false, true, false, false, false};
  f.host->reopenWorks = false;
  CUnifiedLoader loader(*f.host, f.trace.log, f.parsed, {7, 57600, 4});
  loader.Start();
  f.host->Run(loader);
  ASSERT_TRUE(loader.Failed());
  EXPECT_TRUE(f.trace.Has("Waiting for the USB Port to Re-Open."));
  EXPECT_TRUE(f.trace.Has("Error : The port could not be re-opened"));
  EXPECT_FALSE(f.host->loadActive);
}

// One image offered in the first row, the simulated receiver on a TCP port of this host.
struct TcpFixture {
  TcpFixture(const std::string& product, const std::vector<std::uint8_t>& image, std::uint32_t address, int kind)
      : file(Image(product, image, address)) {
    EXPECT_TRUE(parsed.ParseImageFile(file.Path(), trace.log));
    const auto rows = CMultiImageFile::OfferImages(kind, {});
    host = std::make_unique<UnifiedHost>(*sim, sim->Port());
    boot.SetClock(host->clock.Reader());
    EXPECT_TRUE(sim->WaitPeer(kEventWaitMs));
    host->rows[0] = rows[0].strText;
    host->checked[0] = rows[0].bChecked;
  }

  CTempSRecordFile file;
  std::unique_ptr<CSimReceiver> sim = CSimReceiver::Create(CSimReceiver::Link::Tcp);
  CSimBootLoader boot{*sim};
  Lines trace;
  CMultiImageFile parsed;
  std::unique_ptr<UnifiedHost> host;
};

TEST(UnifiedLoader, MainBoardImageOverTcp) {
  const std::vector<std::uint8_t> image = PatternBytes(4000, 4);
  TcpFixture f("CALDERIX NAV APP", image, 0x00400000, 1);
  UnifiedHost& host = *f.host;
  CSimBootLoader& boot = f.boot;
  Lines& trace = f.trace;
  CMultiImageFile& parsed = f.parsed;
  // A CALDERIX image is the main board's: the PIO board is reset after it, over the link that
  // stays open (the simulator's TCP link is not dropped around the reset).
  CUnifiedLoader loader(host, trace.log, parsed, {10, 115200, 4});
  loader.Start();
  host.Run(loader);
  ASSERT_TRUE(loader.Finished()) << trace.lines.back();
  EXPECT_EQ(boot.Flash(CSimBootLoader::MainBoard), AsMemory(image, 0x00400000));
  EXPECT_EQ(GetChunkSize(), kSingleLongChunk);  // the long buffer over Ethernet
  EXPECT_TRUE(trace.Has("PIO Board Not Loaded, Sending [PIORESET]"));
  EXPECT_TRUE(trace.Has("...Received return PING; the Ethernet TCP Port is Open."));
  EXPECT_EQ(loader.TotalBytes(), 4000u);
}

TEST(UnifiedLoader, EthernetLinkIsClosedOnceForThePioResetWhateverTheTicks) {
  const std::vector<std::uint8_t> image = PatternBytes(2500, 5);
  TcpFixture f("VERILON PIO APP", image, 0x00200000, 2);
  UnifiedHost& host = *f.host;
  Lines& trace = f.trace;
  // A busy host ticks late: its ticks see 0, 2, 4, 6 ... seconds of the close wait, never 5.
  host.stepMs = 2000;
  CUnifiedLoader loader(host, trace.log, f.parsed, {10, 115200, 4});
  loader.Start();
  host.Run(loader);
  ASSERT_TRUE(loader.Finished()) << trace.lines.back();
  EXPECT_EQ(host.ethernetClosed, 1);
  EXPECT_TRUE(trace.Has("Closing the Ethernet port. ...Please Stand By"));
  EXPECT_EQ(f.boot.Flash(CSimBootLoader::PioBoard), AsMemory(image, 0x00200000));
}
