// The identification before a unified load, end to end: the probe's pings and questions reach the
// simulated receiver through the connection manager, and what it learns reaches the loader.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>

#include "dialogs/base/ReceiverPort.h"
#include "io/TVXVeviROConfigurator.h"
#include "loaders/ConfigureUnifileDlg.h"
#include "tests/loaders/unified/UnifiedDialogFixture.h"
#include "tests/toolkit/QtPump.h"

using ::testing::HasSubstr;

namespace {

std::string ProbeLog(CConfigureUnifileDlg& dialog) {
  return dialog.GetDlgItemText(CConfigureUnifileDlg::IDC_LOG).toStdString();
}

}  // namespace

TEST_F(UnifiedDialogTest, IdentifiedReceiverIsHandedToTheLoader) {
  SSimBootVersions versions;
  versions.strProductInfo = "PENTREL,10500";
  Connect(versions);
  WriteImageFile(Image("PENTREL NAV APP", PatternBytes(500, 30), 0x00100000));
  CConfigureUnifileDlg probe(QString::fromStdString(m_file->Path()), nullptr);
  std::array<QString, 5> nvram;
  QString portRow;
  EUnifiedPortType portType = PPT_COM_FIXEDBAUD;
  // The loader runs modally on top of the probe: this looks at it and closes it.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    CConfigureUnifileProgressDlg* loader = probe.LoaderDialog();
    if (!loader || !loader->GetWidget() || !loader->GetWidget()->isVisible()) return;
    watch.stop();
    for (std::size_t row = 0; row < nvram.size(); ++row) nvram[row] = loader->GetDlgItemText(CConfigureUnifileProgressDlg::kNvramIds[row]);
    portType = loader->PortType();
    loader->SendCommand(CConfigureUnifileProgressDlg::IDC_BTN_CLOSE);
  });
  watch.start(20);
  const int result = RunModal(probe, [&] {
    EXPECT_EQ(probe.GetWindowText().toStdString(), "Unifile Loader: " + m_file->Path());
    ASSERT_TRUE(TickUntil(probe, CConfigureUnifileDlg::IDD, [&] { return probe.Probe().State() == PROBE_IDLE && !watch.isActive(); }));
    // Back from the loader: the probe shows again, its button reads "Close".
    EXPECT_TRUE(probe.GetWidget()->isVisible());
    EXPECT_EQ(probe.GetDlgItemText(CConfigureUnifileDlg::IDC_BTN_STOP_SEARCH), "Close");
    const std::string log = ProbeLog(probe);
    EXPECT_THAT(log, HasSubstr(" : Send PING\n"));
    EXPECT_THAT(log, HasSubstr("Received PING for Serial Port : 1"));
    EXPECT_THAT(log, HasSubstr("...at 57600 baud"));
    EXPECT_THAT(log, HasSubstr("Received : [PRODUCTINFO] PENTREL, 10500"));
    EXPECT_THAT(log, HasSubstr("Images found in the receiver, starting download..."));
    const QImage picture = Screenshot(probe, "unifile-identification.png");
    EXPECT_EQ(picture.size(), probe.GetWidget()->size() * picture.devicePixelRatio());
    probe.SendCommand(CConfigureUnifileDlg::IDC_BTN_STOP_SEARCH);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(portType, PPT_COM);
  EXPECT_EQ(nvram[0].toStdString(), "BOOT1, 1.1.5,");
  EXPECT_THAT(nvram[2].toStdString(), HasSubstr("NAV"));
  EXPECT_THAT(m_sim->Received(), HasSubstr("[VERSION]\r\n[PIOVERSION]\r\n[PRODUCTINFO]\r\n"));
}

TEST_F(UnifiedDialogTest, SilentReceiverIsOfferedABlindStartAndNoEndsTheSearch) {
  Connect();
  m_boot->SetSilent(true);
  g_nComBaud = -1;  // no serial port answered before: no baud search, the question instead
  WriteImageFile(Image("PENTREL NAV APP", PatternBytes(500, 31), 0x00100000));
  CConfigureUnifileDlg probe(QString::fromStdString(m_file->Path()), nullptr);
  m_boxes.Answer(IDNO);
  const int result = RunModal(probe, [&] {
    ASSERT_TRUE(TickUntil(probe, CConfigureUnifileDlg::IDD, [&] { return m_boxes.Count() == 1; }));
    EXPECT_THAT(ProbeLog(probe), HasSubstr("No response to PIOPING after 4 tries, sending PING"));
    ASSERT_TRUE(RunQtUntil([&] { return !probe.GetWidget()->isVisible(); })) << "the probe stayed open";
  });
  EXPECT_EQ(result, IDOK);
  ASSERT_EQ(m_boxes.Count(), 1u);
  EXPECT_THAT(m_boxes.Last().text, HasSubstr("it appears not to have responded with a PING."));
}

TEST_F(UnifiedDialogTest, NoIdentificationWhileALogPlaysBack) {
  WriteImageFile(Image("PENTREL NAV APP", PatternBytes(200, 32), 0x00100000));
  CTempSRecordFile log("[PING]1\r\n");
  ASSERT_TRUE(CTVXVeviROConfigurator::GetInstance()->OpenFileDevice(log.Path() + ",0,r,b,KIVO,0"));
  CConfigureUnifileDlg probe(QString::fromStdString(m_file->Path()), nullptr);
  const int result = RunModal(probe, [&] {
    ASSERT_TRUE(RunQtPosted());  // what showing the probe posted
    EXPECT_EQ(probe.Probe().State(), PROBE_IDLE);
    EXPECT_EQ(probe.GetDlgItemText(CConfigureUnifileDlg::IDC_BTN_STOP_SEARCH), "Close");
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().caption, "Not Ready");
    EXPECT_THAT(m_boxes.Last().text, HasSubstr("A log file is playing back."));
    // Escape ends the dialog as the framework does, without the button's result.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(probe.GetWidget(), &press);
  });
  EXPECT_EQ(result, IDCANCEL);
}

// A receiver at 115200 identified and loaded with a two-image file through both dialogs: its
// program hands the port over to the boot loader at 57600 and is back at its own rate after each
// reset, so every image loads and the link is live afterwards.
TEST_F(UnifiedDialogTest, TwoImagesLoadFromAReceiverAtItsOwnRateAndTheLinkIsLiveAfterwards) {
  SSimBootVersions versions;
  versions.strProductInfo = "PENTREL,10500";
  Connect(versions, 115200);
  const std::vector<std::uint8_t> nav = PatternBytes(3000, 40);
  const std::vector<std::uint8_t> pio = PatternBytes(1500, 41);
  WriteImageFile(Image("PENTREL NAV APP", nav, 0x00100000) + Image("PENTREL PIO APP", pio, 0x00200000));
  CConfigureUnifileDlg probe(QString::fromStdString(m_file->Path()), nullptr);
  bool finished = false;
  std::string log;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    CConfigureUnifileProgressDlg* loader = probe.LoaderDialog();
    if (!loader || !loader->GetWidget() || !loader->GetWidget()->isVisible()) return;
    watch.stop();
    Click(*loader, CConfigureUnifileProgressDlg::IDC_BTN_START);
    finished = RunLoad(*loader, [&] { return loader->Loader()->Finished() || loader->Loader()->Failed(); }) &&
               loader->Loader()->Finished();
    log = loader->GetDlgItemText(CConfigureUnifileProgressDlg::IDC_LOG).toStdString();
    loader->SendCommand(CConfigureUnifileProgressDlg::IDC_BTN_CLOSE);
  });
  watch.start(20);
  RunModal(probe, [&] {
    ASSERT_TRUE(TickUntil(probe, CConfigureUnifileDlg::IDD, [&] { return probe.Probe().State() == PROBE_IDLE && !watch.isActive(); }));
    probe.SendCommand(CConfigureUnifileDlg::IDC_BTN_STOP_SEARCH);
  });
  EXPECT_TRUE(finished) << log;
  EXPECT_EQ(m_boot->Flash(CSimBootLoader::MainBoard), AsMemory(nav, 0x00100000));
  EXPECT_EQ(m_boot->Flash(CSimBootLoader::PioBoard), AsMemory(pio, 0x00200000));
  EXPECT_EQ(g_nComBaud, 115200);
  EXPECT_TRUE(SolutionArrives(*m_sim));
}

// The identification says a download starts before the loader has read the file: however the
// loader then ends without a load (a file it refuses, closed before Start, a load that fails), the
// identification's log ends saying so, and neither log ends saying that a download starts.
TEST_F(UnifiedDialogTest, ALoadThatNeverStartedIsTheLastWordOfTheLogs) {
  SSimBootVersions versions;
  versions.strProductInfo = "PENTREL,10500";
  Connect(versions);
  struct Case {
    const char* what;
    std::string file;
    std::string probeEnds;
    bool start = false;  // Start is pressed, and the boot loader falls silent
  };
  const std::string refused = "No download was started: The file holds no image the loader can offer: ";
  const Case cases[] = {
      {"no image information", S3RecordsOf(PatternBytes(200, 40), 0x00100000), refused + "it carries no image information."},
      {"no image for this receiver", Image("VERILON NAV APP", PatternBytes(200, 41), 0x00100000),
       refused + "none of its images is for this receiver."},
      {"an empty file", "", "No download was started: the file could not be read: File '"},
      {"closed before Start", Image("PENTREL NAV APP", PatternBytes(200, 42), 0x00100000),
       "No download was started: the loader was closed before Start."},
      {"a load that fails", Image("PENTREL NAV APP", PatternBytes(200, 43), 0x00100000), "The download did not finish.", true},
  };
  const auto lastLine = [](const std::string& log) {
    const QStringList lines = QString::fromStdString(log).split('\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? std::string() : lines.back().trimmed().toStdString();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_boxes.Clear();
    WriteImageFile(c.file);
    CConfigureUnifileDlg probe(QString::fromStdString(m_file->Path()), nullptr);
    // The loader runs modally on top of the probe: its log is read as it shows, then it is closed.
    std::string loaderLog;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      CConfigureUnifileProgressDlg* loader = probe.LoaderDialog();
      if (!loader || !loader->GetWidget() || !loader->GetWidget()->isVisible() || !watch.isActive()) return;
      watch.stop();
      if (c.start) {
        m_boot->SetSilent(true);
        Click(*loader, CConfigureUnifileProgressDlg::IDC_BTN_START);
        EXPECT_TRUE(RunLoad(*loader, [&] { return loader->Loader()->Failed(); })) << "the load never failed";
      }
      loaderLog = loader->GetDlgItemText(CConfigureUnifileProgressDlg::IDC_LOG).toStdString();
      loader->SendCommand(CConfigureUnifileProgressDlg::IDC_BTN_CLOSE);
    });
    watch.start(20);
    RunModal(probe, [&] {
      ASSERT_TRUE(TickUntil(probe, CConfigureUnifileDlg::IDD, [&] {
        return probe.Probe().State() == PROBE_IDLE && !probe.LoaderDialog() && ProbeLog(probe).find("Images found") != std::string::npos;
      }));
      const std::string log = ProbeLog(probe);
      EXPECT_THAT(lastLine(log), HasSubstr(" : " + c.probeEnds)) << log;
      EXPECT_THAT(lastLine(log), testing::Not(HasSubstr("starting download")));
      probe.SendCommand(CConfigureUnifileDlg::IDC_BTN_STOP_SEARCH);
    });
    watch.stop();
    m_boot->SetSilent(false);
    EXPECT_THAT(lastLine(loaderLog), testing::Not(HasSubstr("Starting Download"))) << loaderLog;
  }
}
