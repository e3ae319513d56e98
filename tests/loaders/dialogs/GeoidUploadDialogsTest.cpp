// The geoid and height-map upload dialogs: the built-in table and a small height map uploaded
// byte for byte into the simulated receiver's bulk-load side through the real connection manager,
// a rejection, a late duplicate acknowledgement, a silent receiver and the height-map files the
// dialog refuses.
#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROStringParser.h"
#include "io/VeviROStatus.h"
#include "loaders/ConfigureLoadGGM02Dlg.h"
#include "loaders/ConfigureLoadGGM02ProgressDlg.h"
#include "loaders/ConfigureLoadGeoid99.h"
#include "loaders/protocol/GeoidTable.h"
#include "tests/common/Screenshot.h"
#include "tests/common/TextShown.h"
#include "tests/loaders/dialogs/LoaderDialogFixture.h"
#include "tests/simreceiver/SimBulkLoad.h"
#include "tests/toolkit/QtPump.h"

namespace {

template <typename T>
void Put(std::string& out, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));  // the machine is little-endian, as the file is
  out.append(bytes, sizeof(T));
}

struct MapHeader {
  double south = 40.0, west = -120.0, latSpacing = 0.5, lonSpacing = 0.25;
  std::int32_t rows = 10, columns = 10, kind = 1;
};

std::string HeightMapFile(const MapHeader& h, const std::vector<float>& heights) {
  std::string out;
  for (const double v : {h.south, h.west, h.latSpacing, h.lonSpacing}) Put(out, v);
  for (const std::int32_t v : {h.rows, h.columns, h.kind}) Put(out, v);
  for (const float v : heights) Put(out, v);
  return out;
}

std::vector<float> Heights(std::size_t count) {
  std::vector<float> heights(count);
  for (std::size_t i = 0; i < count; ++i) heights[i] = static_cast<float>(-20.0 + 0.37 * static_cast<double>(i % 500));
  return heights;
}

class GeoidDialogTest : public LoaderDialogTest {
 protected:
  void TearDown() override {
    SetGeoidProgressRunner(nullptr);
    LoaderDialogTest::TearDown();
  }

  // Runs the next upload with watch called every 20 ms while it runs; answers its result. The
  // upload is waited for while what its dialog shows moves; one that stands still (CLoadWatch)
  // fails the test and is ended.
  void Watch(const std::function<void(CConfigureLoadGGM02ProgressDlg&)>& watch) {
    SetGeoidProgressRunner([this, watch](CConfigureLoadGGM02ProgressDlg& progress) {
      QTimer timer;
      CLoadWatch loadWatch;
      QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!progress.IsWindow()) return;
        if (watch) watch(progress);
        if (!progress.IsWindow()) return;
        m_log = progress.GetLogText();
        // A failed upload waits for the user: the test is the user.
        if (progress.GetUpload().State() == CBulkUpload::EState::Failed) {
          progress.SendCommand(CLoaderProgressDlg::IDC_CANCEL);
          return;
        }
        const std::string stuck =
            loadWatch.Stuck(QString("%1\n%2\n%3").arg(m_log, progress.GetStatusText()).arg(progress.GetProgressPos()));
        if (!stuck.empty()) {
          ADD_FAILURE() << stuck << ":\n" << m_log.toStdString();
          progress.SendCommand(CLoaderProgressDlg::IDC_CANCEL);
        }
      });
      timer.start(20);
      m_result = progress.DoModal();
      return m_result;
    });
  }

  QString m_log;
  int m_result = -2;
};

}  // namespace

TEST_F(GeoidDialogTest, TheBuiltInTableIsUploadedByteForByteAndTheReceiverReset) {
  Connect(115200);
  CSimBulkLoad bulk(*m_sim);
  CConfigureLoadGGM02Dlg dialog(nullptr);
  // The dialog says what the heights are; the Setup frame carries the version text the receiver
  // checks (the simulated receiver refuses any other).
  EXPECT_EQ(dialog.GetDlgItemText(CConfigureLoadGGM02Dlg::IDC_STATIC_VERSION),
            "EGM96 geoid heights on a 0.5 degree grid,\nsent to the receiver as VERSION 1 GGM02C 2008/2/19");
  EXPECT_EQ(dialog.IsDlgButtonChecked(CConfigureLoadGGM02Dlg::IDC_CHECK_RESTART), BST_CHECKED);
  dialog.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WriteScreenshot(dialog.GetWidget()->grab().toImage(), "geoid_dialog.png").isNull());
  EXPECT_TRUE(ClippedCaptions(dialog.GetWidget()).empty()) << testing::PrintToString(ClippedCaptions(dialog.GetWidget()));
  m_boxes.TakePictures(true);
  Watch(nullptr);
  dialog.SendCommand(CConfigureLoadGGM02Dlg::IDC_BTN_START_LOADING);
  ASSERT_EQ(m_result, IDOK) << m_log.toStdString() << bulk.FramesReceived() << " sent: " << m_sim->Sent().size() << " recv: " << m_sim->Received().size();
  EXPECT_FALSE(dialog.IsWindowVisible());

  EXPECT_EQ(bulk.AnnouncedFrames(), 519);
  EXPECT_EQ(bulk.AnnouncedBytes(), 518400u);
  EXPECT_EQ(bulk.SetupName(), "GGM02B");
  EXPECT_EQ(bulk.SetupVersion(), "VERSION 1 GGM02C 2008/2/19");
  std::string table;
  for (const std::int16_t h : ggm02_cm) Put(table, h);
  EXPECT_TRUE(bulk.Content() == table);
  EXPECT_TRUE(bulk.Complete());
  ASSERT_TRUE(m_sim->WaitReceived("[RESET]\r\n", kEventWaitMs));

  ASSERT_EQ(m_boxes.Boxes().size(), 1u);
  const CRecordedBoxes::Box& done = m_boxes.Boxes().back();
  EXPECT_EQ(done.text, "Load successful!");
  EXPECT_EQ(done.type & MB_ICONMASK, MB_ICONINFORMATION);
  EXPECT_TRUE(done.progressLog.contains("ACK: Data @ frame=519\nSend [LOADBULKB]Data_End")) << done.progressLog.right(300).toStdString();

  // The progress dialog after the upload, as the user sees it.
  ASSERT_FALSE(done.picture.isNull());
  const QImage saved = SaveProgressScreenshot(done.picture, "geoid_progress.png");
  ASSERT_TRUE(done.progressBar.isValid());
  EXPECT_TRUE(BarFilledAt(saved, done.progressBar, 0.97));
  EXPECT_NE(saved.pixel(done.progressBar.left() + 4, done.progressBar.center().y()), saved.pixel(5, saved.height() - 5));
}

TEST_F(GeoidDialogTest, ASmallHeightMapIsUploadedAndALateDuplicateAcknowledgementSkipsNothing) {
  Connect(115200);
  CSimBulkLoad bulk(*m_sim);
  MapHeader header;
  header.rows = 20;
  header.columns = 30;  // 600 heights: two Data frames
  const std::vector<float> heights = Heights(600);
  const std::string path = WriteFile("map.bin", HeightMapFile(header, heights));
  CConfigureLoadGeoid99 dialog(nullptr);
  EXPECT_FALSE(dialog.GetDlgItem(CConfigureLoadGeoid99::IDC_BTN_START_LOADING)->IsWindowEnabled());
  dialog.SetDlgItemText(CConfigureLoadGeoid99::IDC_EDIT_FILE_NAME, QString::fromStdString(path));
  EXPECT_EQ(dialog.GetDlgItemText(CConfigureLoadGeoid99::IDC_EDIT_SOUTH_LATITUDE), "40.00000000");
  EXPECT_EQ(dialog.GetDlgItemText(CConfigureLoadGeoid99::IDC_EDIT_WEST_LONGITUDE), "-120.00000000");
  EXPECT_EQ(dialog.GetDlgItemText(CConfigureLoadGeoid99::IDC_EDIT_TOTAL_POINTS), "600");
  EXPECT_TRUE(dialog.GetDlgItem(CConfigureLoadGeoid99::IDC_BTN_START_LOADING)->IsWindowEnabled());
  dialog.CheckDlgButton(CConfigureLoadGeoid99::IDC_CHECK_RESTART, BST_UNCHECKED);
  dialog.ShowWindow(SW_SHOW);
  ASSERT_FALSE(WriteScreenshot(dialog.GetWidget()->grab().toImage(), "height_map_dialog.png").isNull());
  EXPECT_TRUE(ClippedCaptions(dialog.GetWidget()).empty()) << testing::PrintToString(ClippedCaptions(dialog.GetWidget()));

  bulk.DuplicateAck(1);
  Watch(nullptr);
  dialog.SendCommand(CConfigureLoadGeoid99::IDC_BTN_START_LOADING);
  ASSERT_EQ(m_result, IDOK) << m_log.toStdString();
  EXPECT_TRUE(bulk.Complete());
  EXPECT_EQ(bulk.SetupName(), "GEOID99");
  EXPECT_EQ(bulk.AnnouncedBytes(), 1240u);
  std::string expected;
  for (const double v : {header.south, header.west, header.latSpacing, header.lonSpacing}) Put(expected, v);
  Put(expected, header.rows);
  Put(expected, header.columns);
  for (const float h : heights) Put(expected, static_cast<std::int16_t>(std::trunc(static_cast<double>(h) * 100.0)));
  EXPECT_TRUE(bulk.Content() == expected);
  ASSERT_FALSE(m_boxes.Boxes().empty());
  EXPECT_EQ(m_boxes.Boxes().back().text, "Load successful!\nYou must restart the receiver for new GGM02 to take effect");
  EXPECT_TRUE(m_boxes.Boxes().back().progressLog.contains("(a repeat of the last acknowledgement, ignored)"));
  EXPECT_FALSE(m_sim->Received().find("[RESET]") != std::string::npos);
}

TEST_F(GeoidDialogTest, ARejectionAndASilentReceiverEndTheUploadInTheLog) {
  Connect(115200);
  CSimBulkLoad bulk(*m_sim);
  CConfigureLoadGGM02Dlg dialog(nullptr);
  dialog.ShowWindow(SW_SHOW);

  // A rejected Data frame: its reason in the log, the upload over, the dialog open until Cancel.
  bulk.RejectNext(2, 6);
  bool cancelled = false;
  Watch([&](CConfigureLoadGGM02ProgressDlg& progress) {
    if (!cancelled && progress.GetLogText().contains("NAK: CRC failed")) {
      cancelled = true;
      EXPECT_EQ(progress.GetUpload().State(), CBulkUpload::EState::Failed);
      EXPECT_EQ(progress.GetProgressPos(), 0);
      progress.SendCommand(CLoaderProgressDlg::IDC_CANCEL);
    }
  });
  dialog.SendCommand(CConfigureLoadGGM02Dlg::IDC_BTN_START_LOADING);
  EXPECT_EQ(m_result, IDCANCEL);
  EXPECT_TRUE(cancelled) << m_log.toStdString();
  EXPECT_TRUE(dialog.IsWindowVisible());

  // A receiver that stops answering: three resends 8 s apart (the timer's ticks sent here), then
  // the upload gives up.
  bulk.DropAck(3, 4);  // the frame and its three resends
  int ticks = 0;
  cancelled = false;
  Watch([&](CConfigureLoadGGM02ProgressDlg& progress) {
    if (progress.GetUpload().FrameNumber() == 3 && ticks < 4) {
      ++ticks;
      progress.SendMessage(WM_TIMER, CLoaderProgressDlg::IDD, 0);
    }
    if (!cancelled && progress.GetLogText().contains("Undefined Error from receiver")) {
      cancelled = true;
      progress.SendCommand(CLoaderProgressDlg::IDC_CANCEL);
    }
  });
  dialog.SendCommand(CConfigureLoadGGM02Dlg::IDC_BTN_START_LOADING);
  EXPECT_EQ(m_result, IDCANCEL);
  EXPECT_TRUE(cancelled) << m_log.toStdString();
  EXPECT_EQ(m_log.count("Send [LOADBULKB]Data - retry"), 3);

  // A Data_End that is never answered is reported once its wait is over.
  bulk.IgnoreDataEnd(true);
  bool ticked = false;
  Watch([&](CConfigureLoadGGM02ProgressDlg& progress) {
    if (!ticked && progress.GetUpload().State() == CBulkUpload::EState::WaitDataEnd) {
      ticked = true;
      progress.SendMessage(WM_TIMER, CLoaderProgressDlg::IDD, 0);
    }
  });
  dialog.SendCommand(CConfigureLoadGGM02Dlg::IDC_BTN_START_LOADING);
  EXPECT_EQ(m_result, IDCANCEL);
  EXPECT_TRUE(m_log.contains("Error: No response from receiver to Data_End command")) << m_log.toStdString();
  EXPECT_FALSE(bulk.Complete());
}

TEST_F(GeoidDialogTest, AReceiverWithoutBulkLoadsIsNamedWithItsAnswer) {
  // Nothing takes "[LOADBULKB]" frames: the receiver answers "[??]" to the Setup frame.
  Connect(115200);
  CConfigureLoadGGM02Dlg dialog(nullptr);
  dialog.ShowWindow(SW_SHOW);
  QImage ended;
  bool ticked = false;
  Watch([&](CConfigureLoadGGM02ProgressDlg& progress) {
    // The reply wait (8 s) is over once the refusal is in.
    if (!ticked && progress.GetLogText().contains("[??]LOADBULKB")) {
      ticked = true;
      progress.SendMessage(WM_TIMER, CLoaderProgressDlg::IDD, 0);
      ended = progress.GetWidget()->grab().toImage();
    }
  });
  dialog.SendCommand(CConfigureLoadGGM02Dlg::IDC_BTN_START_LOADING);
  EXPECT_EQ(m_result, IDCANCEL);
  ASSERT_TRUE(ticked) << m_log.toStdString();
  EXPECT_TRUE(m_log.contains("Error: The receiver refused the setup command: [??]LOADBULKB")) << m_log.toStdString();
  EXPECT_FALSE(m_log.contains("No response"));
  // The whole error is in sight: the log wraps its lines rather than cut them.
  SaveProgressScreenshot(ended, "geoid_refused.png");
}

TEST_F(GeoidDialogTest, NoUploadStartsWhileALogPlaysBack) {
  const std::string log = WriteFile("replay.log", "[PING]1\r\n");
  std::string settings;
  ASSERT_EQ(BuildPlaybackSettingsText(log, 0, settings), VEVIRO_OK);
  ASSERT_TRUE(CTVXVeviROConfigurator::GetInstance()->OpenFileDevice(settings));
  int runs = 0;
  SetGeoidProgressRunner([&](CConfigureLoadGGM02ProgressDlg&) {
    ++runs;
    return IDCANCEL;
  });
  CConfigureLoadGGM02Dlg builtIn(nullptr);
  builtIn.SendCommand(CConfigureLoadGGM02Dlg::IDC_BTN_START_LOADING);
  CConfigureLoadGeoid99 map(nullptr);
  map.SetDlgItemText(CConfigureLoadGeoid99::IDC_EDIT_FILE_NAME,
                     QString::fromStdString(WriteFile("map.bin", HeightMapFile({}, Heights(100)))));
  map.SendCommand(CConfigureLoadGeoid99::IDC_BTN_START_LOADING);
  EXPECT_EQ(runs, 0);
  ASSERT_EQ(m_boxes.Boxes().size(), 2u);
  EXPECT_EQ(m_boxes.Boxes()[0].caption, "Not Ready");
  EXPECT_EQ(m_boxes.Boxes()[1].caption, "Not Ready");
}

// Each refusal is shown whole, from its first word, its end within reach: under a long folder
// name it runs over several lines.
TEST_F(GeoidDialogTest, BadHeightMapFilesAreRefusedWithTheirReasons) {
  CConfigureLoadGeoid99 dialog(nullptr);
  dialog.ShowWindow(SW_SHOW);
  // A folder of 120 letters (built in place: g++ 12 misreads the sum of a temporary).
  std::string folder(121, 'f');
  folder.back() = '/';
  std::filesystem::create_directory(m_temp.File(folder));
  const auto start = [&] { return dialog.GetDlgItem(CConfigureLoadGeoid99::IDC_BTN_START_LOADING)->IsWindowEnabled(); };
  const std::string good = WriteFile("good.bin", HeightMapFile({}, Heights(100)));
  MapHeader kind2;
  kind2.kind = 2;
  MapHeader wide;
  wide.rows = 512;
  wide.columns = 512;
  MapHeader exact;
  exact.rows = 500;
  exact.columns = 524;
  MapHeader huge;
  huge.rows = 65536;
  huge.columns = 65537;  // the product wraps to 65536 in 32 bits
  MapHeader flat;
  flat.latSpacing = 0.000005;
  std::vector<float> wrapping = Heights(100);
  wrapping[57] = 400.0f;
  std::vector<float> nan = Heights(100);
  nan[3] = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::string bytes;
    std::string status;  // "" when the file is accepted; "<file>" stands for the file's path
  };
  const Case cases[] = {
      {"short.bin", HeightMapFile({}, Heights(99)), "File too short: its header announces 100 heights !!!"},
      {"empty.bin", "", "Invalid file !!! <file> is empty."},
      {"header.bin", HeightMapFile({}, {}).substr(0, 30),
       "Invalid file !!! <file> holds 30 bytes, less than the 44-byte header of a height map."},
      {"kind.bin", HeightMapFile(kind2, Heights(100)),
       "Invalid file !!! <file>: its header gives 10 rows, 10 columns and kind 2, where a height map has rows and "
       "columns above 0 and kind 1."},
      {"wide.bin", HeightMapFile(wide, {}), "Total points must not exceed 262,000 !!!"},
      {"huge.bin", HeightMapFile(huge, {}), "Total points must not exceed 262,000 !!!"},
      {"flat.bin", HeightMapFile(flat, Heights(100)),
       "Invalid file !!! <file>: its spacing is 0.00000500 by 0.25000000 degrees, where a height map's is at least "
       "0.00001."},
      {"wrap.bin", HeightMapFile({}, wrapping), "Height 400.00 m at row 5, column 7 is out of range !!!"},
      {"nan.bin", HeightMapFile({}, nan), "Height at row 0, column 3 is not a finite number !!!"},
      {"exact.bin", HeightMapFile(exact, Heights(262000)), ""},
  };
  for (const Case& c : cases) {
    dialog.SetDlgItemText(CConfigureLoadGeoid99::IDC_EDIT_FILE_NAME, QString::fromStdString(good));
    ASSERT_TRUE(start());
    const std::string path = WriteFile(folder + c.name, c.bytes);
    dialog.SetDlgItemText(CConfigureLoadGeoid99::IDC_EDIT_FILE_NAME, QString::fromStdString(path));
    std::string status = c.status;
    if (const std::size_t file = status.find("<file>"); file != std::string::npos) status.replace(file, 6, path);
    EXPECT_EQ(dialog.GetDlgItemText(CConfigureLoadGeoid99::IDC_EDIT_STATUS).toStdString(), status) << c.name;
    if (!status.empty()) {
      EXPECT_EQ(TextHiddenIn(dialog.GetDlgItem(CConfigureLoadGeoid99::IDC_EDIT_STATUS)->GetWidget()), "") << c.name;
    }
    EXPECT_EQ(start(), c.status.empty()) << c.name;
    EXPECT_EQ(dialog.GetHeightMap() != nullptr, c.status.empty()) << c.name;
  }
  // A header that could not be read leaves the values of the last file shown.
  dialog.SetDlgItemText(CConfigureLoadGeoid99::IDC_EDIT_FILE_NAME, QString::fromStdString(good));
  const std::string kind2File = WriteFile("k.bin", HeightMapFile(kind2, {}));
  dialog.SetDlgItemText(CConfigureLoadGeoid99::IDC_EDIT_FILE_NAME, QString::fromStdString(kind2File));
  EXPECT_EQ(dialog.GetDlgItemText(CConfigureLoadGeoid99::IDC_EDIT_TOTAL_POINTS), "100");
  const QString refused = dialog.GetDlgItemText(CConfigureLoadGeoid99::IDC_EDIT_STATUS);
  EXPECT_TRUE(refused.startsWith(QString::fromStdString("Invalid file !!! " + kind2File + ":"))) << refused.toStdString();
  // A name that does not open (yet) changes nothing shown; Start Loading then does nothing.
  dialog.SetDlgItemText(CConfigureLoadGeoid99::IDC_EDIT_FILE_NAME, QString::fromStdString(good + ".missing"));
  EXPECT_EQ(dialog.GetHeightMap(), nullptr);
  EXPECT_EQ(dialog.GetDlgItemText(CConfigureLoadGeoid99::IDC_EDIT_STATUS), refused);
  int runs = 0;
  SetGeoidProgressRunner([&](CConfigureLoadGGM02ProgressDlg&) {
    ++runs;
    return IDCANCEL;
  });
  dialog.SendCommand(CConfigureLoadGeoid99::IDC_BTN_START_LOADING);
  EXPECT_EQ(runs, 0);
}
