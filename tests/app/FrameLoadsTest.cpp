// Loads from the receiver options view, the whole main frame connected through its real port
// dialog to the simulated receiver on a pseudo-terminal. A load whose receiver goes away: once the
// port dialog has found the port hung up, each loader (a single image, a multi-image file, the
// built-in geoid) ends at once, says that the receiver port was lost, and sends nothing more. A
// geoid load with a restart: the receiver's solutions name the geoid it now holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "loaders/ConfigureLoadFirmwareDlg.h"
#include "loaders/ConfigureLoadGGM02Dlg.h"
#include "loaders/ConfigureLoadGGM02ProgressDlg.h"
#include "loaders/ConfigureLoadProgressDlg.h"
#include "loaders/ConfigureUnifileProgressDlg.h"
#include "loaders/LoaderGuards.h"
#include "tests/app/ReceiverLinkFixture.h"
#include "tests/common/TempDir.h"
#include "tests/loaders/LoaderTestSupport.h"
#include "tests/simreceiver/SimBootLoader.h"
#include "tests/simreceiver/SimBulkLoad.h"
#include "tests/simreceiver/SimWholeReceiver.h"
#include "views/MessageViewDashBoard.h"
#include "views/NewMessageViewReceiverOptions.h"

namespace {

// What one load's dialog shows: its log and its status line.
struct LoadSeen {
  QString log;
  QString status;
};

// What the running load's dialog offers the script: what it shows, whether the load is under way,
// and a tick of the load's timer.
struct LoadHandle {
  std::function<LoadSeen()> seen;
  std::function<bool()> underWay;
  std::function<void()> tick;
};

// The lines of the later log after the last line of the earlier one (a log keeps its newest lines).
QStringList LinesAfter(const QString& earlier, const QString& later) {
  const QStringList before = earlier.split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts);
  const QStringList after = later.split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts);
  if (before.isEmpty()) return after;
  const qsizetype at = after.lastIndexOf(before.last());
  return at < 0 ? QStringList{"(the log's line at the loss is gone: " + before.last() + ")"} : after.mid(at + 1);
}

class LoaderFrameTest;

struct LoaderCase {
  const char* name;
  // Runs the load modally with the script inside its modal loop.
  std::function<void(LoaderFrameTest&, const std::function<void(const LoadHandle&)>&)> run;
};
void PrintTo(const LoaderCase& c, std::ostream* out) { *out << c.name; }

class LoaderFrameTest : public ReceiverLinkFixture {
 public:
  using ReceiverLinkFixture::RunModal;
  CNewMessageViewReceiverOptions& Options() {
    return *dynamic_cast<CNewMessageViewReceiverOptions*>(frame->FindView(IDS_VIEW_RECEIVER_OPTIONS));
  }
  std::string WriteFile(const std::string& name, const std::string& text) { return m_dir.WriteFile(name, text).string(); }

  std::unique_ptr<CSimReceiver> m_sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
  std::unique_ptr<CSimBootLoader> m_boot;
  std::unique_ptr<CSimBulkLoad> m_bulk;

 protected:
  void SetUp() override { BuildShownFrame(); }
  void TearDown() override {
    CConfigureLoadFirmwareDlg::SetProgressRunner(nullptr);
    SetGeoidProgressRunner(nullptr);
    m_bulk.reset();
    m_boot.reset();
    ReceiverLinkFixture::TearDown();
  }

  TempDir m_dir;
};

class LoadPortLostTest : public LoaderFrameTest, public ::testing::WithParamInterface<LoaderCase> {};

const LoaderCase kCases[] = {
    {"SingleImage",
     [](LoaderFrameTest& test, const auto& script) {
       test.m_boot = std::make_unique<CSimBootLoader>(*test.m_sim);
       CConfigureLoadFirmwareDlg& dialog = test.Options().m_dlgLoadFirmware;
       dialog.ShowWindow(SW_SHOW);
       ASSERT_TRUE(RunEventsUntil([&] { return !dialog.IsWaitingForPing(); })) << "the receiver never answered the ping";
       dialog.SetDlgItemText(CConfigureLoadFirmwareDlg::IDC_EDIT_FILE,
                             QString::fromStdString(test.WriteFile("nav.s19", SRecordsOf(PatternBytes(60000, 3), 0x00100000, 32))));
       CConfigureLoadFirmwareDlg::SetProgressRunner([&](CConfigureLoadProgressDlg& progress) {
         return LoaderFrameTest::RunModal(progress, [&] {
           script({[&] { return LoadSeen{progress.GetLogText(), progress.GetStatusText()}; },
                   [&] { return progress.GetLogText().contains("Sent KIVO"); },
                   [&] { progress.SendMessage(WM_TIMER, CLoaderProgressDlg::IDD, 0); }});
         });
       });
       dialog.SendCommand(CConfigureLoadFirmwareDlg::IDC_BTN_LOAD);
     }},
    {"UnifiedFile",
     [](LoaderFrameTest& test, const auto& script) {
       test.m_boot = std::make_unique<CSimBootLoader>(*test.m_sim);
       SSwInfoFields fields;
       fields.product = "PENTREL NAV APP";
       const std::string path = test.WriteFile("all.s19", SwInfoRecords(fields) + SRecordsOf(PatternBytes(60000, 4), 0x00100000, 32));
       const std::array<std::string, 5> versions{"BOOT1, 1.1.5,", "BOOT2, 0.7.3,", "NAV, PENTREL, 01.02.02.09", "", ""};
       CConfigureUnifileProgressDlg dialog(QString::fromStdString(path), 1, 3, versions, 115200, false, -1, nullptr);
       LoaderFrameTest::RunModal(dialog, [&] {
         CWnd* start = nullptr;
         ASSERT_TRUE(RunEventsUntil([&] { return (start = dialog.GetDlgItem(CConfigureUnifileProgressDlg::IDC_BTN_START)) && start->IsWindowEnabled(); }));
         dialog.SendCommand(CConfigureUnifileProgressDlg::IDC_BTN_START);
         script({[&] {
                   return LoadSeen{dialog.GetDlgItemText(CConfigureUnifileProgressDlg::IDC_LOG),
                                   dialog.GetDlgItemText(CConfigureUnifileProgressDlg::IDC_STATUS)};
                 },
                 [&] { return dialog.GetDlgItemText(CConfigureUnifileProgressDlg::IDC_LOG).contains("Sent"); },
                 [&] { dialog.SendMessage(WM_TIMER, CConfigureUnifileProgressDlg::IDD, 0); }});
       });
     }},
    {"BuiltInGeoid",
     [](LoaderFrameTest& test, const auto& script) {
       test.m_bulk = std::make_unique<CSimBulkLoad>(*test.m_sim);
       CConfigureLoadGGM02Dlg& dialog = test.Options().m_dlgLoadGGM02;
       SetGeoidProgressRunner([&](CConfigureLoadGGM02ProgressDlg& progress) {
         return LoaderFrameTest::RunModal(progress, [&] {
           script({[&] { return LoadSeen{progress.GetLogText(), progress.GetStatusText()}; },
                   [&] { return test.m_bulk->FramesReceived() >= 3; },
                   [&] { progress.SendMessage(WM_TIMER, CLoaderProgressDlg::IDD, 0); }});
         });
       });
       dialog.SendCommand(CConfigureLoadGGM02Dlg::IDC_BTN_START_LOADING);
     }},
};

}  // namespace

TEST_P(LoadPortLostTest, ALoadEndsAtOnceWhenTheFrameLosesTheReceiverPort) {
  Connect(*m_sim);
  const std::string lost = CReceiverLossWatch::PORT_LOST_TEXT;
  bool ended = false;
  QString logAtLoss, logAtEnd;
  GetParam().run(*this, [&](const LoadHandle& load) {
    ASSERT_TRUE(RunEventsUntil(load.underWay)) << "the load never got under way:\n" << load.seen().log.toStdString();
    m_sim->Unplug();
    ASSERT_TRUE(RunEventsUntil([&] { return !Port().IsConnected(); })) << "the frame never lost the port";
    logAtLoss = load.seen().log;
    const QString text = QString::fromStdString(lost);
    ended = RunEventsUntil([&] { return load.seen().status.contains(text) || load.seen().log.contains(text); });
    // Time goes on, and the load's timer ticks: its waits pass, and nothing more goes out.
    for (int i = 0; i < 5; ++i) {
      Tick();
      load.tick();
    }
    logAtEnd = load.seen().log;
  });
  EXPECT_TRUE(ended) << "the load did not say the receiver port was lost:\n" << logAtEnd.toStdString();
  EXPECT_THAT(Port().GetDlgItemText(CConfigureCOMPortDlg::IDC_STATIC_REMOTE).toStdString(), testing::StartsWith("Connection lost: "));
  const QStringList after = LinesAfter(logAtLoss, logAtEnd);
  EXPECT_FALSE(after.join('\n').contains("Sent")) << "after the loss:\n" << after.join('\n').toStdString();
  EXPECT_FALSE(IMainFrameServices::IsFirmwareLoadActive());
}

INSTANTIATE_TEST_SUITE_P(Loaders, LoadPortLostTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<LoaderCase>& info) { return std::string(info.param.name); });

// The receiver's heights were on a geoid all along; after a load of the built-in table and the
// restart that puts it to use, its solutions say so, and the views show it.
TEST_F(LoaderFrameTest, AfterAGeoidLoadAndItsRestartTheSolutionsNameTheGeoid) {
  m_sim.reset();
  SSimWholeReceiverOptions options;
  options.stream = {"PVT1B"};
  options.nStreamMs = 200;
  CSimWholeReceiver receiver(options);
  Connect(receiver.Receiver());
  auto* dashboard = dynamic_cast<CMessageViewDashBoard*>(frame->FindView(IDS_VIEW_DASHBOARD));
  const auto geoid = [&] { return dashboard->GetPanePvt().m_strGeoid.trimmed().toStdString(); };
  ASSERT_TRUE(RunEventsUntil([&] { return geoid() == "/ No Geoid Model"; })) << geoid();
  int result = 0;
  SetGeoidProgressRunner([&](CConfigureLoadGGM02ProgressDlg& progress) { return result = progress.DoModal(); });
  CConfigureLoadGGM02Dlg& dialog = Options().m_dlgLoadGGM02;
  ASSERT_EQ(dialog.IsDlgButtonChecked(CConfigureLoadGGM02Dlg::IDC_CHECK_RESTART), BST_CHECKED);
  dialog.SendCommand(CConfigureLoadGGM02Dlg::IDC_BTN_START_LOADING);
  ASSERT_EQ(result, IDOK);
  EXPECT_TRUE(RunEventsUntil([&] { return geoid() == "GGM02"; })) << geoid();
}
