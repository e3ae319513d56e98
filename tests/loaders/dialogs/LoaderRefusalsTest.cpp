// The single-image loader's refusals and a bulk load the receiver refuses end their progress log
// with what was last done or the reason: nothing after it says that a load starts or succeeded,
// and the status line says no such thing either.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QStringList>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "loaders/ConfigureLoadFirmwareDlg.h"
#include "loaders/ConfigureLoadGGM02Dlg.h"
#include "loaders/ConfigureLoadGGM02ProgressDlg.h"
#include "loaders/ConfigureLoadProgressDlg.h"
#include "loaders/protocol/SingleImageLoader.h"
#include "tests/loaders/LoaderTestSupport.h"
#include "tests/loaders/dialogs/LoaderDialogFixture.h"
#include "tests/toolkit/QtPump.h"

using ::testing::HasSubstr;

namespace {

// What a progress dialog showed as it ended.
struct Ended {
  QString log;
  QString status;
};

class LoaderRefusalsTest : public LoaderDialogTest {
 protected:
  void TearDown() override {
    CConfigureLoadFirmwareDlg::SetProgressRunner(nullptr);
    SetGeoidProgressRunner(nullptr);
    LoaderDialogTest::TearDown();
  }

  // Loads the file into the receiver with the single-image loader's dialogs.
  Ended LoadFirmware(const std::string& target, const std::string& records) {
    Ended ended;
    // The dialog closes with the box that tells the refusal: its log is the one the box showed over.
    const std::size_t boxes = m_boxes.Boxes().size();
    CConfigureLoadFirmwareDlg::SetProgressRunner([&](CConfigureLoadProgressDlg& progress) {
      const int result = progress.DoModal();
      if (m_boxes.Boxes().size() > boxes) ended = {m_boxes.Boxes().back().progressLog, progress.GetStatusText()};
      return result;
    });
    CConfigureLoadFirmwareDlg dialog(nullptr);
    auto* combo = dialog.GetDlgItemAs<CComboBox>(CConfigureLoadFirmwareDlg::IDC_COMBO_TARGET);
    EXPECT_GE(combo->SelectString(-1, QString::fromStdString(target)), 0);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CConfigureLoadFirmwareDlg::IDC_COMBO_TARGET, CBN_SELCHANGE), 0);
    dialog.ShowWindow(SW_SHOW);
    EXPECT_TRUE(RunQtUntil([&] { return !dialog.IsWaitingForPing(); })) << "the receiver's answer to the ping never came";
    dialog.SetDlgItemText(CConfigureLoadFirmwareDlg::IDC_EDIT_FILE, QString::fromStdString(WriteFile("image.s19", records)));
    dialog.SendCommand(CConfigureLoadFirmwareDlg::IDC_BTN_LOAD);
    return ended;
  }

  // Uploads the built-in geoid table; the reply wait is over at once once the log shows the text.
  Ended UploadGeoid(const char* waitFor) {
    Ended ended;
    SetGeoidProgressRunner([&](CConfigureLoadGGM02ProgressDlg& progress) {
      QTimer timer;
      bool ticked = false;
      QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!progress.IsWindow()) return;
        if (!ticked && progress.GetLogText().contains(waitFor)) {
          ticked = true;
          progress.SendMessage(WM_TIMER, CLoaderProgressDlg::IDD, 0);
        }
        // A failed upload waits for the user: the test is the user.
        if (progress.GetUpload().State() != CBulkUpload::EState::Failed) return;
        ended = {progress.GetLogText(), progress.GetStatusText()};
        progress.SendCommand(CLoaderProgressDlg::IDC_CANCEL);
      });
      timer.start(20);
      return progress.DoModal();
    });
    CConfigureLoadGGM02Dlg dialog(nullptr);
    dialog.ShowWindow(SW_SHOW);
    dialog.SendCommand(CConfigureLoadGGM02Dlg::IDC_BTN_START_LOADING);
    return ended;
  }
};

}  // namespace

TEST_F(LoaderRefusalsTest, ARefusalOrFailureIsTheLastWordOfTheProgressLog) {
  struct Case {
    const char* what;
    std::function<Ended()> run;
    std::string lastLine;
  };
  const Case cases[] = {
      // The box that closes the dialog names the refusal; the log has only read the file.
      {"an image of the wrong kind", [&] { return LoadFirmware("GNSS", SRecordsOf(PatternBytes(64), 0x00100000)); },
       "Process input hex file: "},
      {"an image with nothing to load",
       [&] {
         return LoadFirmware("GEN5", SRecordLine(1, 0x0100, PatternBytes(16)) + SRecordLine(2, 0x010000, PatternBytes(16)) +
                                         SRecordLine(9, 0x0100, {}));
       },
       std::string("Error: ") + CSingleImageLoader::kNothingToLoad},
      {"an empty image file", [&] { return LoadFirmware("GEN5", ""); }, "Error: File has no data."},
      // Nothing takes "[LOADBULKB]" frames: the receiver answers "[??]".
      {"a geoid table the receiver refuses", [&] { return UploadGeoid("[??]LOADBULKB"); },
       "Error: The receiver refused the setup command: [??]LOADBULKB"},
  };
  Connect(57600);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ended ended = c.run();
    const QStringList lines = ended.log.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << "the progress dialog never ended";
    EXPECT_THAT(lines.back().toStdString(), HasSubstr(c.lastLine)) << ended.log.toStdString();
    for (const QString& said : {lines.back(), ended.status}) {
      for (const char* untrue : {"start", "Start", "succe", "Load successful", "Downloading"})
        EXPECT_FALSE(said.contains(untrue)) << "\"" << said.toStdString() << "\" says " << untrue;
    }
  }
}
