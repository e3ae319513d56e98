// The playback dialog: a log recorded from the simulated receiver plays back into a subscribed
// window; the controls move the playback device.
#include "dialogs/ConfigureSimulationDlg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QPixmap>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "dialogs/ConfigureLoggingDlg.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviRODeviceFile.h"
#include "io/TVXVeviROPacket.h"
#include "io/TVXVeviROPortDevices.h"
#include "tests/common/PipeWatch.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/Screenshot.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"
#include "tests/common/TestWindow.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/simreceiver/SimReceiver.h"

namespace {

using ::testing::HasSubstr;

constexpr int kDefaultThrottle = 95;

class PlaybackDlgTest : public TempDirTest {
 protected:
  void SetUp() override {
    RegisterVeviROPortDevices();
    manager = CTVXVeviROConfigurator::GetInstance();
    manager->SetThrottleLimit(kDefaultThrottle);
    dialog = std::make_unique<CConfigureSimulationDlg>(nullptr);
  }
  void TearDown() override {
    dialog.reset();
    CTVXVeviROConfigurator::DestroyInstance();
  }

  // Plays the file. The window subscribes once the device is open, while the first message
  // waits out its interval: tests that must hear every packet play at an interval long enough
  // for a busy machine to get there first.
  void Play(const std::filesystem::path& file, const QString& interval) {
    dialog->SetDlgItemText(CConfigureSimulationDlg::IDC_FILE, QString::fromStdString(file.string()));
    dialog->SetDlgItemText(CConfigureSimulationDlg::IDC_INTERVAL, interval);
    dialog->SendMessage(WM_COMMAND, CConfigureSimulationDlg::IDC_BTN_PLAY, 0);
    if (manager->IsFileDeviceOpen()) manager->SubscribeFileDevice("ALL", window.Handle());
  }
  void Press(UINT id) { dialog->SendMessage(WM_COMMAND, id, 0); }
  // Pumps until done() holds while a playback runs: it takes as long as its pauses and the machine
  // make it, so it is waited for while the dialog's count of the bytes read moves.
  ::testing::AssertionResult PlayedUntil(const std::function<bool()>& done) {
    return PumpWhileMoving(done, [this] { return static_cast<std::uint64_t>(dialog->GetBytesRead()); },
                           "the playback's bytes read");
  }
  // The bytes of every packet the window received so far, the end packet left out.
  std::string Received() {
    std::string bytes;
    for (std::size_t i = 0; i < window.Count(WM_TVX_RX_PACKET); ++i) {
      auto packet = window.TakePayload<CTVXVeviROPacket>(WM_TVX_RX_PACKET, i);
      if (!packet) continue;
      const std::string data(reinterpret_cast<const char*>(packet->GetDataPtr()), packet->GetLength());
      if (data.rfind("EOF", 0) == 0 && packet->GetLength() <= 4) {
        ++m_nEnds;
        continue;
      }
      m_strReceived += data;
      if (packet->GetKind() == PACKET_KIND_KIVO) ++m_nMessages;
    }
    window.Clear();
    bytes = m_strReceived;
    return bytes;
  }
  int Ends() {
    Received();
    return m_nEnds;
  }
  std::size_t PacketsSoFar() {
    Received();
    return m_strReceived.size();
  }
  // The bracketed messages so far: what a step releases, one at a time (the raw bytes ahead of the
  // first whole message at a new place go with it, in a packet of their own).
  std::size_t MessagesSoFar() {
    Received();
    return m_nMessages;
  }
  std::int64_t DevicePosition() {
    char buffer[64] = "";
    EXPECT_TRUE(manager->ControlFileDevice("GETPOS", buffer, sizeof buffer));
    return std::atoll(buffer);
  }
  bool Enabled(UINT id) { return dialog->GetDlgItem(id)->IsWindowEnabled(); }
  qint64 PlayIcon() { return dialog->GetDlgItemAs<CButton>(CConfigureSimulationDlg::IDC_BTN_PLAY)->GetIconKey(); }

  // A log of n PVT1B messages written as the receiver sends them.
  std::filesystem::path WriteLog(int n) {
    std::string bytes;
    for (int i = 0; i < n; ++i) bytes += CSimReceiver::BuildMessage("PVT1B", static_cast<std::uint32_t>(i));
    m_strLog = bytes;
    return tempDir.WriteFile("play.DAT", bytes);
  }

  CFakeShell shell;
  ScriptedMessageBoxes boxes;
  CTVXVeviROConfigurator* manager = nullptr;
  std::unique_ptr<CConfigureSimulationDlg> dialog;
  TestWindow window;
  std::string m_strLog;
  std::string m_strReceived;
  int m_nEnds = 0;
  std::size_t m_nMessages = 0;
};

TEST_F(PlaybackDlgTest, ARecordedLogPlaysBackAsTheReceiverSentIt) {
  // Record through the logging dialog.
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty, {});
  ASSERT_TRUE(manager->OpenPort(sim->DevicePath() + ",115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
  std::filesystem::path recorded;
  {
    CConfigureLoggingDlg logging(nullptr);
    logging.SetDlgItemText(CConfigureLoggingDlg::IDC_LOG_DIRECTORY, QString::fromStdString(tempDir.Path().string()));
    logging.SetDlgItemText(CConfigureLoggingDlg::IDC_LOG_NAME, "track.DAT");
    logging.CheckDlgButton(CConfigureLoggingDlg::IDC_ROLLOVER, BST_UNCHECKED);
    logging.CheckDlgButton(CConfigureLoggingDlg::IDC_INCLUDE_PROFILE, BST_UNCHECKED);
    logging.OnBtnStart();
    ASSERT_TRUE(logging.IsLoggingActive());
    recorded = logging.GetLogFilePath();
    ASSERT_TRUE(PumpUntil([&] { return sim->Received().find("[OUTPUT]EPHEM1B,ONCE\r\n") != std::string::npos; }));
    sim->Stream({"PVT1B", "CHNLSTATUS1B", "MEAS1B"}, 20, 20);
    ASSERT_TRUE(PumpUntil([&] { return sim->StreamedEpochs() >= 20; }));
    logging.StopLogging();
    ASSERT_TRUE(PumpUntil([&] { return !logging.IsLoggingActive(); }));
  }
  const std::string sent = sim->Sent();
  ASSERT_EQ(TempDir::ReadFile(recorded), sent);

  // A file does not play while the receiver port is open.
  Play(recorded, "1");
  EXPECT_EQ(boxes.Last().text, "Please close the port before running a simulation!");
  EXPECT_EQ(manager->GetPlaybackState(), PLAYBACK_STOPPED);
  ASSERT_TRUE(manager->ClosePort(RECEIVER_PORT_INDEX));

  Play(recorded, "25");
  ASSERT_EQ(manager->GetPlaybackState(), PLAYBACK_PLAYING);
  EXPECT_EQ(manager->GetThrottleLimit(), 0);
  EXPECT_FALSE(Enabled(CConfigureSimulationDlg::IDC_FILE));
  ASSERT_TRUE(PlayedUntil([&] { return manager->GetPlaybackState() == PLAYBACK_STOPPED; }));
  // The window's copy of the end packet follows the dialog's.
  ASSERT_TRUE(PumpUntil([&] { return Ends() == 1; }));
  EXPECT_EQ(Received(), sent);
  EXPECT_EQ(manager->GetThrottleLimit(), kDefaultThrottle);
  EXPECT_FALSE(manager->IsFileDeviceOpen());
  EXPECT_TRUE(Enabled(CConfigureSimulationDlg::IDC_FILE));
  EXPECT_EQ(dialog->GetDlgItemText(CConfigureSimulationDlg::IDC_PROGRESS),
            QString("%1 of %1 bytes read...").arg(sent.size()));
}

TEST_F(PlaybackDlgTest, PauseStepRewindSkipAndTheSlider) {
  const auto file = WriteLog(400);
  const std::int64_t size = static_cast<std::int64_t>(m_strLog.size());
  const qint64 playIcon = PlayIcon();
  Play(file, "5");
  ASSERT_EQ(manager->GetPlaybackState(), PLAYBACK_PLAYING);
  EXPECT_NE(PlayIcon(), playIcon);  // the pause picture
  EXPECT_FALSE(Enabled(CConfigureSimulationDlg::IDC_BTN_REWIND));
  ASSERT_TRUE(PumpUntil([&] { return PacketsSoFar() > 0; }));

  Press(CConfigureSimulationDlg::IDC_BTN_PLAY);
  EXPECT_EQ(manager->GetPlaybackState(), PLAYBACK_PAUSED);
  EXPECT_EQ(PlayIcon(), playIcon);
  EXPECT_TRUE(Enabled(CConfigureSimulationDlg::IDC_BTN_REWIND));
  EXPECT_TRUE(Enabled(CConfigureSimulationDlg::IDC_BTN_SKIP));
  // The device thread parks at its next message, but nothing marks when it got there, nor when the
  // messages it handed on before the pause have all reached the dialog: a quiet time without a
  // message shows that the playback stands. Playing on, it would bring one every 5 ms; a slower
  // machine makes the look prove less, never fail.
  bool quiet = false;
  for (int look = 0; look < 10 && !quiet; ++look) {
    const std::size_t paused = MessagesSoFar();
    PumpUntil([] { return false; }, 300);
    quiet = MessagesSoFar() == paused;
  }
  EXPECT_TRUE(quiet) << "the playback went on after the pause";

  // Skip moves the read position 2048 bytes on and lets one packet go (read from there, so the
  // device may have read on by now).
  const std::int64_t before = DevicePosition();
  const std::size_t messages = MessagesSoFar();
  Press(CConfigureSimulationDlg::IDC_BTN_SKIP);
  EXPECT_EQ(dialog->GetBytesRead(), std::min(before + 2048, size));
  ASSERT_TRUE(PumpUntil([&] { return MessagesSoFar() > messages; }));
  // Rewind steps 4096 bytes back and lets one message go. (Counting bytes would let the skip's
  // message, behind its raw run, pass for the rewind's, and the slider below race the rewind.)
  const std::size_t stepped = MessagesSoFar();
  const std::int64_t ahead = DevicePosition();
  Press(CConfigureSimulationDlg::IDC_BTN_REWIND);
  ASSERT_TRUE(PumpUntil([&] { return MessagesSoFar() > stepped; }));
  EXPECT_EQ(MessagesSoFar(), stepped + 1);
  EXPECT_LE(DevicePosition(), std::max<std::int64_t>(ahead - 4096, 0) + 2048);

  // The slider: dragged to 50 % and let go, as the track bar tells it.
  auto* slider = dialog->GetDlgItemAs<CSliderCtrl>(CConfigureSimulationDlg::IDC_POSITION);
  slider->SetPos(50);
  dialog->SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 50), 0);
  dialog->SendMessage(WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), 0);
  NMHDR released{slider->GetSafeHwnd(), CConfigureSimulationDlg::IDC_POSITION, NM_RELEASEDCAPTURE};
  dialog->SendMessage(WM_NOTIFY, CConfigureSimulationDlg::IDC_POSITION, reinterpret_cast<LPARAM>(&released));
  EXPECT_EQ(dialog->GetBytesRead(), size / 2);
  EXPECT_EQ(DevicePosition(), size / 2);
  EXPECT_EQ(dialog->GetDlgItemText(CConfigureSimulationDlg::IDC_PROGRESS),
            QString("%1 of %2 bytes read...").arg(size / 2).arg(size));

  // Skip at the end goes exactly to the end.
  char end[32];
  std::snprintf(end, sizeof end, "%lld", static_cast<long long>(size - 100));
  ASSERT_TRUE(manager->ControlFileDevice("SETPOS", end, sizeof end));
  Press(CConfigureSimulationDlg::IDC_BTN_SKIP);
  EXPECT_EQ(dialog->GetBytesRead(), size);

  // Play again: resumes to the end, without repeat the dialog stops there.
  Press(CConfigureSimulationDlg::IDC_BTN_PLAY);
  EXPECT_EQ(manager->GetPlaybackState(), PLAYBACK_PLAYING);
  ASSERT_TRUE(PlayedUntil([&] { return manager->GetPlaybackState() == PLAYBACK_STOPPED; }));
  EXPECT_EQ(Ends(), 1);
  EXPECT_EQ(manager->GetThrottleLimit(), kDefaultThrottle);
}

TEST_F(PlaybackDlgTest, RepeatStartsAgainAtTheEnd) {
  const auto file = WriteLog(20);
  dialog->CheckDlgButton(CConfigureSimulationDlg::IDC_REPEAT, BST_CHECKED);
  Play(file, "abc");  // not a positive number: one millisecond
  ASSERT_EQ(manager->GetPlaybackState(), PLAYBACK_PLAYING);
  // After the first end the same file opens again; the window is subscribed anew each time.
  ASSERT_TRUE(PlayedUntil([&] {
    if (!manager->IsFileDeviceOpen()) return false;
    manager->SubscribeFileDevice("ALL", window.Handle());
    return Received().size() >= 2 * m_strLog.size();
  }));
  EXPECT_EQ(manager->GetPlaybackState(), PLAYBACK_PLAYING);
  EXPECT_EQ(manager->GetThrottleLimit(), 0);
  Press(IDC_BTN_CLOSE);
  EXPECT_EQ(manager->GetPlaybackState(), PLAYBACK_STOPPED);
  EXPECT_FALSE(manager->IsFileDeviceOpen());
  EXPECT_EQ(manager->GetThrottleLimit(), kDefaultThrottle);
  // Stop when nothing plays leaves the dialog stopped.
  Press(CConfigureSimulationDlg::IDC_BTN_STOP);
  EXPECT_EQ(manager->GetPlaybackState(), PLAYBACK_STOPPED);
}

// A log of NMEA sentences alone has no bracketed message to wait for, so it plays at once. A view
// that subscribes when it hears of the playback still hears the file from its first byte, and the
// dialog counts its progress in bytes and stops at its end.
TEST_F(PlaybackDlgTest, AnNmeaOnlyLogPlaysWithProgress) {
  std::string log;
  for (int i = 0; i < 300; ++i) {
    const std::string body = "GPGGA,12" + std::to_string(1000 + i) + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,,";
    unsigned checksum = 0;
    for (const char c : body) checksum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", checksum);
    log += "$" + body + tail;
  }
  const auto file = tempDir.WriteFile("nmea.DAT", log);
  std::string heard;
  const HWND view = CreateWindowHandle([&](HWND self, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
    if (message == WM_TVX_CONNECTION_CHANGED && lParam == CONNECTION_FILE_OPENED) manager->SubscribeFileDevice("ALL", self);
    if (message == WM_TVX_RX_PACKET) {
      const std::unique_ptr<CTVXVeviROPacket> packet(reinterpret_cast<CTVXVeviROPacket*>(lParam));
      heard.append(packet->GetText(), packet->GetLength());
    }
    return 0;
  });
  manager->AddListener(view);
  Play(file, "300");
  // In the program the view hears of the playback only when the event loop comes round, by when
  // an unheld device has long read the file: here it may read as far as it will first.
  auto* device = dynamic_cast<CTVXVeviRODeviceFile*>(g_pVeviRO->FindDevice(manager->GetFileDeviceHandle()));
  ASSERT_NE(device, nullptr);
  auto readAsFarAsItWill = [&] { return device->IsHeld() || DevicePosition() == static_cast<std::int64_t>(log.size()); };
  ASSERT_TRUE(WaitWhileMoving(readAsFarAsItWill, [&] { return static_cast<std::uint64_t>(DevicePosition()); },
                              "the playback's position in the file"));
  ASSERT_TRUE(PlayedUntil([&] { return manager->GetPlaybackState() == PLAYBACK_STOPPED; }));
  EXPECT_EQ(dialog->GetDlgItemText(CConfigureSimulationDlg::IDC_PROGRESS),
            QString("%1 of %1 bytes read...").arg(log.size()));
  ASSERT_TRUE(PumpUntil([&] { return heard.size() >= log.size() + 4; }));
  EXPECT_EQ(heard, log + std::string("EOF\0", 4));
  EXPECT_EQ(Received(), log);
  manager->RemoveListener(view);
  DestroyWindowHandle(view);
}

// While paused, Skip and Rewind move what the views see: the message the device lets go is the
// first one at the new position, not the next one of the old. The log's 16-byte numbered replies
// line up with the device's 2048-byte reads, so a position names a message number.
TEST_F(PlaybackDlgTest, SkipAndRewindWhilePausedDeliverFromTheNewPosition) {
  constexpr int kMessages = 2000;
  constexpr int kBytes = 16;
  std::string log;
  for (int i = 0; i < kMessages; ++i) {
    char line[kBytes + 1];
    std::snprintf(line, sizeof line, "[OK]%010d\r\n", i);
    log += line;
  }
  const auto file = tempDir.WriteFile("numbered.DAT", log);
  std::vector<int> numbers;
  auto receive = [&] {
    for (std::size_t i = 0; i < window.Count(WM_TVX_RX_PACKET); ++i) {
      auto packet = window.TakePayload<CTVXVeviROPacket>(WM_TVX_RX_PACKET, i);
      if (packet && packet->GetKind() == PACKET_KIND_KIVO) numbers.push_back(std::atoi(packet->GetText() + 4));
    }
    window.Clear();
  };
  auto receivedNumber = [&](int number) {
    receive();
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
  };

  Play(file, "5");
  ASSERT_TRUE(PumpUntil([&] { return receive(), !numbers.empty(); }));
  Press(CConfigureSimulationDlg::IDC_BTN_PLAY);
  ASSERT_EQ(manager->GetPlaybackState(), PLAYBACK_PAUSED);
  // The device has read up to here; what it delivered so far, and the one message that may still
  // have been waiting out its interval, lie before.
  const std::int64_t read = DevicePosition();
  ASSERT_EQ(read % 2048, 0);
  const int skippedTo = static_cast<int>((read + 2048) / kBytes);
  Press(CConfigureSimulationDlg::IDC_BTN_SKIP);
  ASSERT_TRUE(PumpUntil([&] { return receivedNumber(skippedTo); }))
      << "the skip let go message " << numbers.back() << ", not " << skippedTo;
  for (const int number : numbers) EXPECT_TRUE(number < read / kBytes || number == skippedTo) << number;

  numbers.clear();
  const std::int64_t ahead = DevicePosition();
  Press(CConfigureSimulationDlg::IDC_BTN_REWIND);
  const int rewoundTo = static_cast<int>((ahead - 4096) / kBytes);
  ASSERT_TRUE(PumpUntil([&] { return receivedNumber(rewoundTo); }))
      << "the rewind let go message " << (numbers.empty() ? -1 : numbers.back()) << ", not " << rewoundTo;
  EXPECT_EQ(numbers, std::vector<int>{rewoundTo});
  Press(CConfigureSimulationDlg::IDC_BTN_STOP);
}

// A file that is no clean log (4000 random bytes and one "[K]") plays in a blink, so with repeat
// its end packets keep coming. One that was on its way when the user pressed Stop or Pause must
// neither restart the playback nor undo the pause.
TEST_F(PlaybackDlgTest, StopAndPauseHoldAgainstAnEndOnItsWay) {
  std::string noise(4000, '\0');
  std::uint32_t seed = 12345;
  for (char& c : noise) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  noise.replace(1900, 3, "[K]");
  const auto file = tempDir.WriteFile("noise.DAT", noise);
  dialog->CheckDlgButton(CConfigureSimulationDlg::IDC_REPEAT, BST_CHECKED);
  const qint64 playIcon = PlayIcon();
  auto endOf = [](int handle) {
    return reinterpret_cast<LPARAM>(new CTVXVeviROPacket("EOF", 4, PACKET_KIND_RAW, handle));
  };

  // Round after round; then Stop, and whatever was still on its way is handled.
  Play(file, "1");
  const int first = manager->GetFileDeviceHandle();
  ASSERT_TRUE(PlayedUntil([&] { return manager->GetFileDeviceHandle() > first + 2; }));
  const int last = manager->GetFileDeviceHandle();
  Press(CConfigureSimulationDlg::IDC_BTN_STOP);
  dialog->SendMessage(WM_TVX_RX_PACKET, 0, endOf(last));
  constexpr UINT kMarker = WM_USER + 77;
  PostMessage(window.Handle(), kMarker, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return window.Count(kMarker) > 0; }));
  EXPECT_EQ(manager->GetPlaybackState(), PLAYBACK_STOPPED);
  EXPECT_FALSE(manager->IsFileDeviceOpen());
  EXPECT_TRUE(Enabled(CConfigureSimulationDlg::IDC_FILE));

  // Paused while the end of the round was on its way: the next round starts paused.
  Play(file, "1");
  Press(CConfigureSimulationDlg::IDC_BTN_PLAY);
  ASSERT_EQ(manager->GetPlaybackState(), PLAYBACK_PAUSED);
  const int paused = manager->GetFileDeviceHandle();
  dialog->SendMessage(WM_TVX_RX_PACKET, 0, endOf(paused));
  ASSERT_TRUE(manager->IsFileDeviceOpen());
  EXPECT_NE(manager->GetFileDeviceHandle(), paused);
  EXPECT_EQ(manager->GetPlaybackState(), PLAYBACK_PAUSED);
  EXPECT_EQ(PlayIcon(), playIcon);
  EXPECT_TRUE(Enabled(CConfigureSimulationDlg::IDC_BTN_SKIP));
  auto* device = dynamic_cast<CTVXVeviRODeviceFile*>(g_pVeviRO->FindDevice(manager->GetFileDeviceHandle()));
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->IsPaused());
  Press(CConfigureSimulationDlg::IDC_BTN_STOP);
  EXPECT_EQ(manager->GetPlaybackState(), PLAYBACK_STOPPED);
  EXPECT_FALSE(manager->IsFileDeviceOpen());
}

// A playback that ends short of the file's size says so instead of stopping as if all was played.
TEST_F(PlaybackDlgTest, APlaybackThatEndsShortSaysWhy) {
  const auto file = WriteLog(100);
  const std::int64_t size = static_cast<std::int64_t>(m_strLog.size());
  Play(file, "1");
  Press(CConfigureSimulationDlg::IDC_BTN_PLAY);  // paused before it began
  ASSERT_EQ(manager->GetPlaybackState(), PLAYBACK_PAUSED);
  std::filesystem::resize_file(file, static_cast<std::uintmax_t>(size / 2));  // the rest is lost meanwhile
  Press(CConfigureSimulationDlg::IDC_BTN_PLAY);
  ASSERT_TRUE(PlayedUntil([&] { return manager->GetPlaybackState() == PLAYBACK_STOPPED; }));
  EXPECT_EQ(dialog->GetDlgItemText(CConfigureSimulationDlg::IDC_PROGRESS),
            QString("Playback ended after %1 of %2 bytes: the rest of the file could not be read.").arg(size / 2).arg(size));
  EXPECT_EQ(Received(), m_strLog.substr(0, static_cast<std::size_t>(size / 2)));
}

TEST_F(PlaybackDlgTest, RefusesWhatCannotPlay) {
  // A comma in the path travels as '*' and the file still plays.
  const auto file = tempDir.WriteFile("a,b.DAT", CSimReceiver::BuildMessage("PVT1B", 0));
  Play(file, "300");
  ASSERT_TRUE(PlayedUntil([&] { return manager->GetPlaybackState() == PLAYBACK_STOPPED; }));
  EXPECT_EQ(Received(), CSimReceiver::BuildMessage("PVT1B", 0));
  ASSERT_NE(dialog->GetDlgItemText(CConfigureSimulationDlg::IDC_PROGRESS), "");

  // A pipe nobody writes: opening it to read would hold the window until a writer came.
  const std::string pipe = tempDir.File("pipe.DAT").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string missing = tempDir.File("missing.DAT").string();
  const struct {
    std::string file, box;
  } cases[] = {
      {"", "Please choose a file name."},
      {missing, "Cannot open input file.\n" + missing + ": No such file or directory."},
      {pipe, "Cannot open input file.\n" + pipe + " is not a regular file."},
      {tempDir.Path().string(), "Cannot open input file.\n" + tempDir.Path().string() + " is not a regular file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CPipeWatch watch(pipe);
    Play(c.file, "300");
    EXPECT_FALSE(watch.LetGo()) << "the window waited in opening the file";
    EXPECT_EQ(boxes.Last().text, c.box);
    EXPECT_EQ(manager->GetPlaybackState(), PLAYBACK_STOPPED);
    EXPECT_FALSE(manager->IsFileDeviceOpen());
    EXPECT_EQ(manager->GetThrottleLimit(), kDefaultThrottle);
    // Nothing of the file played before stays on the line.
    if (!c.file.empty()) {
      EXPECT_EQ(dialog->GetDlgItemText(CConfigureSimulationDlg::IDC_PROGRESS), "");
    }
  }
}

// A file that holds no receiver message plays to its end and says so.
TEST_F(PlaybackDlgTest, AFileWithoutAReceiverMessageSaysSo) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"an empty file", ""},
      {"bytes outside any frame", std::string(3000, '\x5a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = tempDir.WriteFile("noise.DAT", c.bytes);
    Play(file, "1");
    ASSERT_TRUE(PlayedUntil([&] { return manager->GetPlaybackState() == PLAYBACK_STOPPED; }));
    EXPECT_EQ(dialog->GetDlgItemText(CConfigureSimulationDlg::IDC_PROGRESS),
              QString::fromStdString("No receiver message was found in " + file.string() + "."));
    EXPECT_FALSE(manager->IsFileDeviceOpen());
  }
}

// The interval box sets the playback's pause: none or less than one becomes 1 ms, and one longer
// than the device's 16 bits keep becomes the longest it keeps, not what is left over.
TEST_F(PlaybackDlgTest, TheIntervalBecomesThePause) {
  const auto file = tempDir.WriteFile("pause.DAT", CSimReceiver::BuildMessage("PVT1B", 0));
  const struct {
    const char* interval;
    std::uint16_t pause;
  } cases[] = {{"300", 300}, {"0", 1}, {"65535", 65535}, {"70000", 65535}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval);
    Play(file, c.interval);
    auto* device = dynamic_cast<CTVXVeviRODeviceFile*>(g_pVeviRO->FindDevice(manager->GetFileDeviceHandle()));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetDelay(), c.pause);
    Press(CConfigureSimulationDlg::IDC_BTN_STOP);
    ASSERT_FALSE(manager->IsFileDeviceOpen());
  }
}

TEST_F(PlaybackDlgTest, ScreenshotWhilePlaying) {
  const auto file = WriteLog(200);
  dialog->ShowWindow(SW_SHOW);
  Play(file, "20");
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetBytesRead() > 0; }));
  Press(CConfigureSimulationDlg::IDC_BTN_PLAY);  // paused, so the picture holds still
  const QPixmap shot = dialog->GetWidget()->grab();
  EXPECT_GE(shot.width(), 400);
  EXPECT_THAT(dialog->GetDlgItemText(CConfigureSimulationDlg::IDC_PROGRESS).toStdString(), HasSubstr(" bytes read..."));
  EXPECT_FALSE(WriteScreenshot(shot.toImage(), "playback_dialog.png").isNull());
  Press(CConfigureSimulationDlg::IDC_BTN_STOP);
}

}  // namespace
