// The firmware-load dialog and its progress dialog: pinging on show, the force-load question, the
// checks before a load, and whole loads through the real connection manager into the simulated
// receiver's boot loader on a pseudo-terminal, with a baud change, a lost frame, a refusal and a
// silent receiver.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

#include <map>
#include <optional>

#include "shell/MainFrameServices.h"
#include "dialogs/base/ReceiverPort.h"
#include "dialogs/base/StateClock.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"
#include "io/TVXVeviROStringParser.h"
#include "io/VeviROStatus.h"
#include "loaders/ConfigureLoadFirmwareDlg.h"
#include "loaders/ConfigureLoadProgressDlg.h"
#include "loaders/protocol/BootLoaderFrame.h"
#include "tests/common/Screenshot.h"
#include "tests/common/TextShown.h"
#include "tests/loaders/LoaderTestSupport.h"
#include "tests/loaders/dialogs/LoaderDialogFixture.h"
#include "tests/simreceiver/SimBootLoader.h"
#include "tests/toolkit/QtPump.h"

namespace {

void Select(CConfigureLoadFirmwareDlg& dialog, UINT id, const QString& text) {
  auto* combo = dialog.GetDlgItemAs<CComboBox>(id);
  ASSERT_NE(combo, nullptr);
  ASSERT_GE(combo->SelectString(-1, text), 0) << text.toStdString();
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), 0);
}

bool Enabled(CWnd& dialog, UINT id) {
  CWnd* control = dialog.GetDlgItem(id);
  return control && control->IsWindowEnabled();
}

class FirmwareDialogTest : public LoaderDialogTest {
 protected:
  void SetUp() override {
    LoaderDialogTest::SetUp();
    // The dialog's ping and the load's waits count on a clock that stands still unless the test
    // moves it: no question and no time-out comes because the machine was slow.
    SetStateClock([this] { return m_now * 1000; });
  }
  void TearDown() override {
    CConfigureLoadFirmwareDlg::SetProgressRunner(nullptr);
    SetStateClock(nullptr);
    LoaderDialogTest::TearDown();
  }

  // Shows the dialog and waits for the receiver's answer to its ping.
  void ShowAnswered(CConfigureLoadFirmwareDlg& dialog) {
    dialog.ShowWindow(SW_SHOW);
    ASSERT_TRUE(RunQtUntil([&] { return !dialog.IsWaitingForPing(); })) << "the receiver's answer to the ping never came";
  }

  // Runs the load the Load button starts; answers the progress dialog's result and keeps its last log.
  // With moveClock, the load's clock moves on by a second (and its timer ticks) whenever the
  // exchange with the receiver is at rest, so that the load's waits pass, and never while an
  // answer is on its way. The load is waited for while what its dialog shows moves; one that
  // stands still (CLoadWatch) fails the test and is ended.
  int Load(CConfigureLoadFirmwareDlg& dialog, const std::function<void(CConfigureLoadProgressDlg&)>& watch = {},
           bool moveClock = false) {
    int result = -2;
    CConfigureLoadFirmwareDlg::SetProgressRunner([&](CConfigureLoadProgressDlg& progress) {
      std::optional<CExchangeMarks> marks;
      if (moveClock) marks.emplace(*m_sim);
      bool inside = false;  // the look below runs Qt's loop, in which this timer fires again
      QTimer timer;
      CLoadWatch loadWatch;
      QObject::connect(&timer, &QTimer::timeout, [&] {
        if (inside || !progress.IsWindow()) return;
        m_log = progress.GetLogText();
        const std::string stuck = loadWatch.Stuck(QString("%1\n%2\n%3 %4")
                                                      .arg(m_log, progress.GetStatusText())
                                                      .arg(progress.GetProgressPos())
                                                      .arg(static_cast<int>(progress.GetLoader().State())));
        if (!stuck.empty()) {
          ADD_FAILURE() << stuck << ", in state " << static_cast<int>(progress.GetLoader().State()) << ":\n"
                        << m_log.toStdString();
          progress.EndDialog(-3);
          return;
        }
        if (watch) watch(progress);
        if (!marks || progress.GetLoader().State() == SingleIdle) return;
        inside = true;
        const bool atRest = marks->AtRest();
        inside = false;
        if (marks->Lost()) {
          progress.EndDialog(-3);
        } else if (atRest && progress.IsWindow() && progress.GetLoader().State() != SingleIdle) {
          ++m_now;
          progress.SendMessage(WM_TIMER, CLoaderProgressDlg::IDD, 0);
        }
      });
      timer.start(20);
      result = progress.DoModal();
      return result;
    });
    dialog.SendCommand(CConfigureLoadFirmwareDlg::IDC_BTN_LOAD);
    return result;
  }

  QString m_log;
  std::int64_t m_now = 1000;
};

}  // namespace

TEST_F(FirmwareDialogTest, AWholeImageLoadsThroughTheDialogsWithABaudChange) {
  Connect(57600);
  CSimBootLoader boot(*m_sim);
  boot.SetResetMs(300);
  // The first data frame is lost: the load waits (on its clock) for it, long enough to be seen.
  boot.DropFrames(KB_LoadDataCmd, 1);
  const std::vector<std::uint8_t> image = PatternBytes(4000, 7);
  const std::string path = WriteFile("nav.s19", SRecordsOf(image, 0x00100000, 32));

  CConfigureLoadFirmwareDlg dialog(nullptr);
  ShowAnswered(dialog);
  EXPECT_EQ(dialog.GetPortKind(), 1);
  dialog.SetDlgItemText(CConfigureLoadFirmwareDlg::IDC_EDIT_FILE, QString::fromStdString(path));
  // The dialog itself, every caption whole.
  const QImage form = dialog.GetWidget()->grab().toImage();
  ASSERT_FALSE(WriteScreenshot(form, "firmware_dialog.png").isNull());
  EXPECT_TRUE(ClippedCaptions(dialog.GetWidget()).empty()) << testing::PrintToString(ClippedCaptions(dialog.GetWidget()));

  // The dialog while the data goes out, as the user sees it.
  QImage during;
  QRect bar;
  int progressSeen = 0;
  bool flagged = false;
  const int result = Load(dialog, [&](CConfigureLoadProgressDlg& progress) {
    // The frame refuses to close while the load runs.
    flagged = flagged || IMainFrameServices::IsFirmwareLoadActive();
    const int pos = progress.GetProgressPos();
    if (during.isNull() && pos >= 30 && pos < 100 && progress.GetStatusText().startsWith("Downloading data")) {
      progressSeen = pos;
      during = progress.GetWidget()->grab().toImage();
      bar = progress.GetDlgItem(CLoaderProgressDlg::IDC_PROGRESS)->GetWidget()->geometry();
    }
  }, true);
  ASSERT_EQ(result, IDOK) << m_log.toStdString();
  EXPECT_TRUE(flagged);
  EXPECT_FALSE(IMainFrameServices::IsFirmwareLoadActive());
  EXPECT_TRUE(m_boxes.Shown("Load successfully!"));
  // The receiver answers its ping once it has restarted, and the dialog goes.
  EXPECT_TRUE(RunQtUntil([&] { return !dialog.IsWindowVisible(); }));
  EXPECT_EQ(boot.Flash(CSimBootLoader::MainBoard), AsMemory(image, 0x00100000));
  // The whole log, as the success box found it.
  m_log = m_boxes.Boxes().back().progressLog;
  // The load ran at 115200; the receiver restarted at its own baud (a move it makes on its thread
  // once the reset's answer is out) and the port went back to it.
  EXPECT_TRUE(m_sim->WaitBaud(57600, kEventWaitMs)) << "the receiver never came back at 57600; it runs at " << m_sim->GetBaud();
  EXPECT_EQ(g_nComBaud, 57600);
  for (const char* line : {"Process input hex file: ", "Input covers 0x00100000 to 0x00100F9F", "Sent KIVO data: retry", "Sent VERSION",
                           ">[VERSION]BOOT1, 1.1.5,", "Sent KIVO ping BOOT1", "Set Baudrate to 115200", "Sent KIVO baud",
                           "Sent KIVO setup", "Now loading...", "Sent KIVO check CRC", "Sent KIVO Program Flash",
                           "Sent KIVO Reset"})
    EXPECT_TRUE(m_log.contains(line)) << line << "\n" << m_log.toStdString();
  EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d: Process input hex file: ").match(m_log).hasMatch());

  ASSERT_FALSE(during.isNull());
  EXPECT_GE(progressSeen, 30);
  const QImage saved = SaveProgressScreenshot(during, "firmware_load.png");
  // The bar is filled about as far as the status line says, and no further.
  EXPECT_TRUE(BarFilledAt(saved, bar, 0.2));
  EXPECT_FALSE(BarFilledAt(saved, bar, 0.8));
}

// A receiver at 115200 and the dialog's own load baud: the program hands the port over to its boot
// loader at 57600, the load moves it to 115200, and after the reset the receiver's program and the
// port are both back at 115200, where the solution comes through.
TEST_F(FirmwareDialogTest, AnImageLoadsAtTheReceiversOwnRateAndTheLinkIsLiveAfterwards) {
  Connect(115200);
  CSimBootLoader boot(*m_sim);
  boot.SetResetMs(300);
  const std::vector<std::uint8_t> image = PatternBytes(3000, 5);
  const std::string path = WriteFile("nav.s19", SRecordsOf(image, 0x00100000, 32));
  CConfigureLoadFirmwareDlg dialog(nullptr);
  ShowAnswered(dialog);
  dialog.SetDlgItemText(CConfigureLoadFirmwareDlg::IDC_EDIT_FILE, QString::fromStdString(path));
  ASSERT_EQ(Load(dialog, {}, true), IDOK) << m_log.toStdString();
  EXPECT_EQ(boot.Flash(CSimBootLoader::MainBoard), AsMemory(image, 0x00100000));
  ASSERT_TRUE(RunQtUntil([&] { return !dialog.IsWindowVisible(); })) << "the receiver did not answer after the load";
  EXPECT_EQ(m_sim->LineBauds(), (std::vector<int>{115200, 57600, 115200}));
  EXPECT_EQ(g_nComBaud, 115200);
  EXPECT_TRUE(SolutionArrives(*m_sim));
  const std::vector<std::string>& calls = m_shell.Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "StartAutoBaud()"), 0);
}

// A receiver that does not answer at the port's rate after the load is not taken for a live one:
// the dialog says so and offers Auto Baud, which the frame starts.
TEST_F(FirmwareDialogTest, AReceiverSilentAfterTheLoadIsReportedAndAutoBaudOffered) {
  Connect(115200);
  CSimBootLoader boot(*m_sim);
  boot.SetResetMs(24 * 3600 * 1000);  // it never comes back within the test
  const std::string path = WriteFile("nav.s19", SRecordsOf(PatternBytes(500, 6), 0x00100000, 32));
  CConfigureLoadFirmwareDlg dialog(nullptr);
  ShowAnswered(dialog);
  dialog.SetDlgItemText(CConfigureLoadFirmwareDlg::IDC_EDIT_FILE, QString::fromStdString(path));
  ASSERT_EQ(Load(dialog, {}, true), IDOK) << m_log.toStdString();
  ASSERT_TRUE(dialog.IsProbingAfterLoad());
  EXPECT_TRUE(dialog.IsWindowVisible());
  m_shell.ClearCalls();
  m_boxes.Answer(IDYES);
  const std::size_t boxes = m_boxes.Boxes().size();
  m_now += CConfigureLoadFirmwareDlg::kAfterLoadProbeMs / 1000;
  dialog.SendMessage(WM_TIMER, CConfigureLoadFirmwareDlg::IDD, 0);
  ASSERT_EQ(m_boxes.Boxes().size(), boxes + 1);
  EXPECT_TRUE(m_boxes.Boxes().back().text.starts_with(
      "The firmware was loaded, but since its restart the receiver does not answer [PING] at 115200 baud, the port's rate."))
      << m_boxes.Boxes().back().text;
  EXPECT_EQ(m_boxes.Boxes().back().type & MB_TYPEMASK, MB_YESNO);
  EXPECT_EQ(m_shell.Calls(), std::vector<std::string>{"StartAutoBaud()"});
  EXPECT_FALSE(dialog.IsProbingAfterLoad());
  EXPECT_FALSE(dialog.IsWindowVisible());
}

TEST_F(FirmwareDialogTest, AOneByteImageLoadsWithItsProgressWhole) {
  Connect(57600);
  CSimBootLoader boot(*m_sim);
  boot.SetResetMs(300);
  // Its one frame is lost once, so the load stays a while where the progress shows.
  boot.DropFrames(KB_LoadDataCmd, 1);
  const std::string path = WriteFile("one.s19", SRecordsOf({0x5A}, 0x00200000));
  CConfigureLoadFirmwareDlg dialog(nullptr);
  ShowAnswered(dialog);
  dialog.SetDlgItemText(CConfigureLoadFirmwareDlg::IDC_EDIT_FILE, QString::fromStdString(path));
  Select(dialog, CConfigureLoadFirmwareDlg::IDC_COMBO_BAUD, "57600");
  int highest = 0;
  QString status;
  const int result = Load(dialog, [&](CConfigureLoadProgressDlg& progress) {
    if (progress.GetProgressPos() > highest) {
      highest = progress.GetProgressPos();
      status = progress.GetStatusText();
    }
  }, true);
  ASSERT_EQ(result, IDOK) << m_log.toStdString();
  EXPECT_EQ(boot.Flash(CSimBootLoader::MainBoard), (std::map<std::uint32_t, std::uint8_t>{{0x00200000, 0x5A}}));
  // The address range is empty: the progress is whole once its byte went out, never a division by 0.
  EXPECT_EQ(highest, 100);
  EXPECT_EQ(status, "Downloading data 1 of 1 bytes...");
}

TEST_F(FirmwareDialogTest, APioImageOverUsbClosesAndReopensThePortAroundTheReset) {
  m_sim = CSimReceiver::Create(CSimReceiver::Link::Pty, {57600, "USB1"});
  g_strComPort = QString::fromStdString(m_sim->DevicePath());
  g_strComParity = "N";
  g_nComBaud = 57600;
  ASSERT_TRUE(CTVXVeviROConfigurator::GetInstance()->OpenPort(m_sim->DevicePath() + ",57600,N,KIVO,0,0", true,
                                                              RECEIVER_PORT_INDEX));
  CSimBootLoader boot(*m_sim);
  SSwInfoFields info;
  info.product = "CALDERIX PIO APP";
  const std::vector<std::uint8_t> image = PatternBytes(3000, 4);
  const std::string path = WriteFile("pio.s19", SwInfoRecords(info) + SRecordsOf(image, 0x00300000, 32));
  CConfigureLoadFirmwareDlg dialog(nullptr);
  Select(dialog, CConfigureLoadFirmwareDlg::IDC_COMBO_TARGET, "PIO");
  ShowAnswered(dialog);
  EXPECT_EQ(dialog.GetPortKind(), 7);
  dialog.SetDlgItemText(CConfigureLoadFirmwareDlg::IDC_EDIT_FILE, QString::fromStdString(path));
  std::int64_t now = 1000;
  SetStateClock([&] { return now * 1000; });
  bool closed = false;
  const int result = Load(dialog, [&](CConfigureLoadProgressDlg& progress) {
    // The port stays closed for 20 s after the flash is written, then the receiver gets 2 s.
    const ESingleState state = progress.GetLoader().State();
    if (state == SingleWaitUSBPortClose) {
      closed = closed || !CTVXVeviROConfigurator::GetInstance()->IsPortOpen(RECEIVER_PORT_INDEX);
      now += 21;
    } else if (state == SingleWaitUSBPortOpen) {
      now += 3;
    }
  });
  ASSERT_EQ(result, IDOK) << m_log.toStdString();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(CTVXVeviROConfigurator::GetInstance()->IsPortOpen(RECEIVER_PORT_INDEX));
  EXPECT_EQ(boot.Flash(CSimBootLoader::PioBoard), AsMemory(image, 0x00300000));
  m_log = m_boxes.Boxes().back().progressLog;
  for (const char* line : {"Closing the USB COM port now, ...Please Stand By", "Open USB COM port", "Sent Ping Port"})
    EXPECT_TRUE(m_log.contains(line)) << line << "\n" << m_log.toStdString();
  EXPECT_FALSE(m_log.contains("Set Baudrate"));
}

TEST_F(FirmwareDialogTest, ALostFrameIsSentAgainAndARefusalEndsTheLoadInTheLog) {
  Connect(57600);
  CSimBootLoader boot(*m_sim);
  boot.SetResetMs(300);
  boot.DropFrames(KB_LoadDataCmd, 1);
  boot.RefuseNext(KB_ChkCrcCmd, 5);
  const std::string path = WriteFile("nav.s19", SRecordsOf(PatternBytes(3000, 1), 0x00100000, 32));
  CConfigureLoadFirmwareDlg dialog(nullptr);
  ShowAnswered(dialog);
  dialog.SetDlgItemText(CConfigureLoadFirmwareDlg::IDC_EDIT_FILE, QString::fromStdString(path));
  Select(dialog, CConfigureLoadFirmwareDlg::IDC_COMBO_BAUD, "57600");
  bool cancelled = false;
  const int result = Load(dialog, [&](CConfigureLoadProgressDlg& progress) {
    // The refused check ends the load; the dialog waits with its log until the user cancels.
    if (!cancelled && progress.GetLogText().contains("Error: Bad CRC")) {
      cancelled = true;
      EXPECT_EQ(progress.GetLoader().State(), SingleIdle);
      EXPECT_TRUE(progress.IsWindowVisible());
      progress.SendCommand(CLoaderProgressDlg::IDC_CANCEL);
    }
  }, true);
  EXPECT_EQ(result, IDCANCEL) << m_log.toStdString();
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(m_log.contains("Sent KIVO data: retry"));
  EXPECT_FALSE(m_log.contains("Set Baudrate to 115200"));
  // A cancelled load leaves the firmware dialog shown.
  EXPECT_TRUE(dialog.IsWindowVisible());
}

TEST_F(FirmwareDialogTest, ASilentBootLoaderIsGivenUpAfterThreeMinutes) {
  Connect(57600);
  CSimBootLoader boot(*m_sim);
  CConfigureLoadFirmwareDlg dialog(nullptr);
  ShowAnswered(dialog);
  boot.SetSilent(true);
  std::int64_t now = 1000;
  SetStateClock([&] { return now * 1000; });
  dialog.SetDlgItemText(CConfigureLoadFirmwareDlg::IDC_EDIT_FILE,
                        QString::fromStdString(WriteFile("nav.s19", SRecordsOf(PatternBytes(100), 0x00100000))));
  Select(dialog, CConfigureLoadFirmwareDlg::IDC_COMBO_BUFFER_SIZE, "Long");
  bool cancelled = false;
  QString status;
  QString button;
  const int result = Load(dialog, [&](CConfigureLoadProgressDlg& progress) {
    const CSingleImageLoader& loader = progress.GetLoader();
    // No hand-over within 3 s of the first text ping, then no boot loader within 180 s.
    if (loader.State() == SingleWaitPingBootloadA && progress.GetLogText().contains("Sent KIVO ping ASCII")) now = 1004;
    if (loader.State() == SingleWaitPingBootloadB) now = 1004 + 181;
    if (!cancelled && progress.GetLogText().contains("Error: Did not receive ping from bootloader")) {
      cancelled = true;
      status = progress.GetStatusText();
      button = progress.GetDlgItemText(CLoaderProgressDlg::IDC_CANCEL);
      progress.SendCommand(CLoaderProgressDlg::IDC_CANCEL);
    }
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(cancelled) << m_log.toStdString();
  EXPECT_TRUE(m_log.contains("Sent KIVO ping ASCII to BOOT1"));
  EXPECT_TRUE(m_log.contains("Sent KIVO ping BOOT1"));
  // The end is told, not only logged: a box with the reason, the status line, and a button that
  // closes the dialog.
  ASSERT_FALSE(m_boxes.Boxes().empty());
  EXPECT_EQ(m_boxes.Boxes().back().text, "The firmware load failed:\nDid not receive ping from bootloader");
  EXPECT_EQ(m_boxes.Boxes().back().type & MB_ICONMASK, MB_ICONERROR);
  EXPECT_EQ(status, "Error: Did not receive ping from bootloader");
  EXPECT_EQ(button, "Close");
  EXPECT_TRUE(dialog.IsWindowVisible());
}

TEST_F(FirmwareDialogTest, APingReplyNamesThePortAndDecidesTheBaudList) {
  CConfigureLoadFirmwareDlg dialog(nullptr);
  struct Case {
    const char* target;
    const char* reply;
    int kind;
    bool baudEnabled;
  };
  for (const Case& c : {Case{"GNSS", "[PING]3\r\n", 3, true}, Case{"GNSS", "[PING]2\r\n", 2, false},
                        Case{"PIO", "[PIOPING]4\r\n", 4, true}, Case{"GEN5", "[PING]2\r\n", 2, true},
                        Case{"GEN5", "[PING]ETH1\r\n", 9, true}, Case{"GEN5", "[PING]USB1\r\n", 7, true},
                        Case{"GEN5", "[PING]BT\r\n", 8, true}, Case{"GNSS", "[PING]\r\n", 2, false}}) {
    Select(dialog, CConfigureLoadFirmwareDlg::IDC_COMBO_TARGET, c.target);
    dialog.ProcRxMessage(MakeTextPacket(c.reply).get());
    EXPECT_EQ(dialog.GetPortKind(), c.kind) << c.reply;
    EXPECT_EQ(Enabled(dialog, CConfigureLoadFirmwareDlg::IDC_COMBO_BAUD), c.baudEnabled) << c.target << " " << c.reply;
  }
  // A GNSS or PIO target asks for the long buffer.
  auto* buffer = dialog.GetDlgItemAs<CComboBox>(CConfigureLoadFirmwareDlg::IDC_COMBO_BUFFER_SIZE);
  EXPECT_EQ(buffer->GetLBText(buffer->GetCurSel()), "Long");
}

TEST_F(FirmwareDialogTest, ASilentReceiverIsOfferedTheForceLoadAndEarlyLoadsAreRefused) {
  std::int64_t now = 5000;
  SetStateClock([&] { return now; });
  int runs = 0;
  CConfigureLoadFirmwareDlg::SetProgressRunner([&](CConfigureLoadProgressDlg&) {
    ++runs;
    return IDCANCEL;
  });
  CConfigureLoadFirmwareDlg dialog(nullptr);
  EXPECT_EQ(dialog.GetPortKind(), CConfigureLoadFirmwareDlg::PORT_KIND_OTHER);
  dialog.ShowWindow(SW_SHOW);
  ASSERT_TRUE(dialog.IsWaitingForPing());

  // Nothing chosen: the missing file is named and nothing starts.
  dialog.SendCommand(CConfigureLoadFirmwareDlg::IDC_BTN_LOAD);
  ASSERT_EQ(m_boxes.Boxes().size(), 1u);
  EXPECT_EQ(m_boxes.Boxes().back().text, "Please select loading software\n");
  EXPECT_EQ(m_boxes.Boxes().back().caption, "Warning");
  // A file, but the ping is still unanswered: the port kind is not known yet.
  dialog.SetDlgItemText(CConfigureLoadFirmwareDlg::IDC_EDIT_FILE, "/tmp/image.s19");
  dialog.SendCommand(CConfigureLoadFirmwareDlg::IDC_BTN_LOAD);
  ASSERT_EQ(m_boxes.Boxes().size(), 2u);
  EXPECT_EQ(m_boxes.Boxes().back().caption, "Warning");
  EXPECT_EQ(runs, 0);

  // Within the second nothing is asked; after it the force-load question comes once.
  dialog.SendMessage(WM_TIMER, CConfigureLoadFirmwareDlg::IDD, 0);
  EXPECT_EQ(m_boxes.Boxes().size(), 2u);
  now += 1000;
  m_boxes.Answer(IDYES);
  dialog.SendMessage(WM_TIMER, CConfigureLoadFirmwareDlg::IDD, 0);
  dialog.SendMessage(WM_TIMER, CConfigureLoadFirmwareDlg::IDD, 0);
  ASSERT_EQ(m_boxes.Boxes().size(), 3u);
  EXPECT_EQ(m_boxes.Boxes().back().type & MB_TYPEMASK, MB_YESNO);
  EXPECT_TRUE(m_boxes.Boxes().back().text.starts_with("The COM Port seems to have been correctly connected"));
  EXPECT_TRUE(dialog.IsForceLoad());
  EXPECT_EQ(dialog.IsDlgButtonChecked(CConfigureLoadFirmwareDlg::IDC_CHECK_FORCE_LOAD), BST_CHECKED);
  EXPECT_FALSE(Enabled(dialog, CConfigureLoadFirmwareDlg::IDC_CHECK_FORCE_LOAD));
  EXPECT_TRUE(dialog.IsWindowVisible());

  // Now the load starts, with the port kind of a silent receiver.
  dialog.SendCommand(CConfigureLoadFirmwareDlg::IDC_BTN_LOAD);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(m_boxes.Boxes().size(), 3u);

  // Answering No closes the dialog.
  dialog.ShowWindow(SW_HIDE);
  dialog.ShowWindow(SW_SHOW);
  now += 1000;
  m_boxes.Answer(IDNO);
  dialog.SendMessage(WM_TIMER, CConfigureLoadFirmwareDlg::IDD, 0);
  EXPECT_FALSE(dialog.IsWindowVisible());
}

TEST_F(FirmwareDialogTest, ImagesOfTheWrongKindOrWithNothingToLoadAreRefusedAndTheDialogsClose) {
  Connect(57600);
  struct Case {
    const char* target;
    std::string records;
    std::string box;
  };
  const std::string refused = CSingleImageLoader::kImageRefused;
  const Case cases[] = {
      // A GNSS target takes only an image whose information block says GNSS.
      {"GNSS", SRecordsOf(PatternBytes(64), 0x00100000), refused},
      // S1 and S2 records only: nothing the boot loader would load, whatever the target.
      {"GEN5", SRecordLine(1, 0x0100, PatternBytes(16)) + SRecordLine(2, 0x010000, PatternBytes(16)) + SRecordLine(9, 0x0100, {}),
       refused + "\n\n" + CSingleImageLoader::kNothingToLoad},
  };
  CExchangeMarks marks(*m_sim);
  for (const Case& c : cases) {
    CConfigureLoadFirmwareDlg dialog(nullptr);
    Select(dialog, CConfigureLoadFirmwareDlg::IDC_COMBO_TARGET, c.target);
    ASSERT_NO_FATAL_FAILURE(ShowAnswered(dialog)) << c.target;
    dialog.SetDlgItemText(CConfigureLoadFirmwareDlg::IDC_EDIT_FILE, QString::fromStdString(WriteFile("image.s19", c.records)));
    const std::string received = marks.ReceivedSoFar();
    const std::size_t boxes = m_boxes.Boxes().size();
    const int result = Load(dialog);
    EXPECT_EQ(result, IDOK) << c.target;
    ASSERT_EQ(m_boxes.Boxes().size(), boxes + 1) << c.target;
    EXPECT_EQ(m_boxes.Boxes().back().text, c.box);
    EXPECT_EQ(m_boxes.Boxes().back().type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_FALSE(dialog.IsWindowVisible());
    EXPECT_FALSE(IMainFrameServices::IsFirmwareLoadActive());
    EXPECT_EQ(marks.ReceivedSoFar(), received) << c.target;
  }
}

TEST_F(FirmwareDialogTest, CancelWhileTheFlashIsErasedAsksBeforeTheReceiverIsReset) {
  Connect(57600);
  CSimBootLoader boot(*m_sim);
  // The program-flash frame goes unanswered: the load waits in the erase for as long as the
  // test's clock stands still.
  boot.DropFrames(KB_ProgCmd, 1);
  std::int64_t now = 1000;
  SetStateClock([&] { return now * 1000; });
  CConfigureLoadFirmwareDlg dialog(nullptr);
  ShowAnswered(dialog);
  dialog.SetDlgItemText(CConfigureLoadFirmwareDlg::IDC_EDIT_FILE,
                        QString::fromStdString(WriteFile("nav.s19", SRecordsOf(PatternBytes(500), 0x00100000))));
  Select(dialog, CConfigureLoadFirmwareDlg::IDC_COMBO_BAUD, "57600");
  int step = 0;
  std::size_t boxes = 0;
  const int result = Load(dialog, [&](CConfigureLoadProgressDlg& progress) {
    const ESingleState state = progress.GetLoader().State();
    if (step == 0 && state == SingleWaitErase) {
      // Cancel, and No: the load goes on, the receiver is not reset.
      boxes = m_boxes.Boxes().size();
      m_boxes.Answer(IDNO);
      progress.SendCommand(CLoaderProgressDlg::IDC_CANCEL);
      ASSERT_EQ(m_boxes.Boxes().size(), boxes + 1);
      const CRecordedBoxes::Box& question = m_boxes.Boxes().back();
      EXPECT_NE(question.text.find("Stopping now may leave the receiver without firmware."), std::string::npos);
      EXPECT_EQ(question.type & MB_TYPEMASK, MB_YESNO);
      EXPECT_EQ(progress.GetLoader().State(), SingleWaitErase);
      // Cancel, and Yes: the receiver is reset.
      m_boxes.Answer(IDYES);
      progress.SendCommand(CLoaderProgressDlg::IDC_CANCEL);
      EXPECT_EQ(progress.GetLoader().State(), SingleResetReceiver);
      step = 1;
    } else if (step == 1 && m_sim->Received().find("[RESET]\r\n") != std::string::npos) {
      // The reset goes unanswered; once its wait is over the load has ended and Cancel closes.
      now += 6;
      progress.SendMessage(WM_TIMER, CLoaderProgressDlg::IDD, 0);
      progress.SendCommand(CLoaderProgressDlg::IDC_CANCEL);
      step = 2;
    }
  });
  EXPECT_EQ(result, IDCANCEL) << m_log.toStdString();
  EXPECT_EQ(step, 2);
  EXPECT_EQ(m_boxes.Boxes().size(), boxes + 2);
  // One "[RESET]", after the Yes.
  const std::string received = m_sim->Received();
  EXPECT_EQ(received.find("[RESET]\r\n"), received.rfind("[RESET]\r\n"));
}

TEST_F(FirmwareDialogTest, APioImageOverASerialPortShowsItsBoxBeforeTheResetAndNothingTimesOutUnderIt) {
  Connect(57600);
  CSimBootLoader boot(*m_sim);
  SSwInfoFields info;
  info.product = "CALDERIX PIO APP";
  const std::vector<std::uint8_t> image = PatternBytes(2000, 6);
  const std::string path = WriteFile("pio.s19", SwInfoRecords(info) + SRecordsOf(image, 0x00300000, 32));
  std::int64_t now = 1000;
  SetStateClock([&] { return now * 1000; });
  CConfigureLoadFirmwareDlg dialog(nullptr);
  Select(dialog, CConfigureLoadFirmwareDlg::IDC_COMBO_TARGET, "PIO");
  ShowAnswered(dialog);
  dialog.SetDlgItemText(CConfigureLoadFirmwareDlg::IDC_EDIT_FILE, QString::fromStdString(path));
  // The user reads the box for a while: long enough for any timer left running to run out.
  QString logAfterTheBox;
  bool resetBeforeTheBox = true;
  m_boxes.WhileShown([&](CLoaderProgressDlg& progress) {
    resetBeforeTheBox = m_sim->Received().find("[RESET]\r\n") != std::string::npos;
    now += 10;
    progress.SendMessage(WM_TIMER, CLoaderProgressDlg::IDD, 0);
    logAfterTheBox = progress.GetLogText();
  });
  const int result = Load(dialog, [&](CConfigureLoadProgressDlg& progress) {
    // No reset reply from the PIO board: the loader sends the reset frame after 2 s and succeeds
    // 5 s later.
    const ESingleState state = progress.GetLoader().State();
    if (state == SingleWaitReset || state == SingleResetAgain) now += 3;
  });
  ASSERT_EQ(result, IDOK) << m_log.toStdString();
  EXPECT_TRUE(m_boxes.Shown("Load successfully!"));
  EXPECT_FALSE(resetBeforeTheBox);
  EXPECT_TRUE(logAfterTheBox.contains("Sent KIVO Reset")) << logAfterTheBox.toStdString();
  // The file's path is in the log too, and its folder may be named anything.
  EXPECT_FALSE(QString(logAfterTheBox).remove(QString::fromStdString(path)).contains("Error"))
      << logAfterTheBox.toStdString();
  // The box, then the reset by command, then the end.
  EXPECT_TRUE(m_sim->WaitReceived("[RESET]\r\n", kEventWaitMs));
  EXPECT_EQ(boot.Flash(CSimBootLoader::PioBoard), AsMemory(image, 0x00300000));
}

TEST_F(FirmwareDialogTest, AReceiverThatRefusesThePingsEndsTheLoadWithItsAnswer) {
  // No boot loader: the receiver answers "[??]" to the hand-over and to every ping frame.
  Connect(57600);
  CConfigureLoadFirmwareDlg dialog(nullptr);
  ShowAnswered(dialog);
  dialog.SetDlgItemText(CConfigureLoadFirmwareDlg::IDC_EDIT_FILE,
                        QString::fromStdString(WriteFile("nav.s19", SRecordsOf(PatternBytes(100), 0x00100000))));
  Select(dialog, CConfigureLoadFirmwareDlg::IDC_COMBO_BUFFER_SIZE, "Long");
  Select(dialog, CConfigureLoadFirmwareDlg::IDC_COMBO_BAUD, "57600");
  QString pingStatus;
  QImage ended;
  bool cancelled = false;
  const int result = Load(dialog, [&](CConfigureLoadProgressDlg& progress) {
    if (pingStatus.isEmpty() && progress.GetLoader().State() == SingleWaitPingBootloadB) pingStatus = progress.GetStatusText();
    if (!cancelled && progress.GetLogText().contains("Error: ")) {
      cancelled = true;
      // The status line says it too, from its first word, its end within reach.
      EXPECT_TRUE(progress.GetStatusText().startsWith("Error: The receiver refused the boot loader's ping"))
          << progress.GetStatusText().toStdString();
      EXPECT_EQ(TextHiddenIn(progress.GetDlgItem(CLoaderProgressDlg::IDC_STATUS)->GetWidget()), "");
      ended = progress.GetWidget()->grab().toImage();
      m_log = progress.GetLogText();
      progress.SendCommand(CLoaderProgressDlg::IDC_CANCEL);
    }
  }, true);
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_TRUE(cancelled) << m_log.toStdString();
  EXPECT_TRUE(m_log.contains("Error: The receiver refused the boot loader's ping 20 times; it answered: [??]BOOTLOAD"))
      << m_log.toStdString();
  EXPECT_EQ(pingStatus, "Waiting for the boot loader BOOT1 to answer...");
  // The whole error is in sight: the log and the status wrap their lines rather than cut them.
  SaveProgressScreenshot(ended, "firmware_refused.png");
}

TEST_F(FirmwareDialogTest, NoLoadStartsWhileALogPlaysBack) {
  const std::string log = WriteFile("replay.log", "[PING]1\r\n");
  std::string settings;
  ASSERT_EQ(BuildPlaybackSettingsText(log, 0, settings), VEVIRO_OK);
  ASSERT_TRUE(CTVXVeviROConfigurator::GetInstance()->OpenFileDevice(settings));
  int runs = 0;
  CConfigureLoadFirmwareDlg::SetProgressRunner([&](CConfigureLoadProgressDlg&) {
    ++runs;
    return IDCANCEL;
  });
  CConfigureLoadFirmwareDlg dialog(nullptr);
  dialog.ProcRxMessage(MakeTextPacket("[PING]1\r\n").get());
  dialog.SetDlgItemText(CConfigureLoadFirmwareDlg::IDC_EDIT_FILE, "/tmp/image.s19");
  dialog.SendCommand(CConfigureLoadFirmwareDlg::IDC_BTN_LOAD);
  EXPECT_EQ(runs, 0);
  ASSERT_FALSE(m_boxes.Boxes().empty());
  EXPECT_EQ(m_boxes.Boxes().back().caption, "Not Ready");
}
