#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/AboutDlg.h"
#include "app/EulaDlg.h"
#include "app/MainFrame.h"
#include "app/Resource.h"
#include "app/StartupRules.h"
#include "app/ZelviorApp.h"
#include "loaders/ConfigureLoadFirmwareDlg.h"
#include "platform/SettingsStore.h"
#include "shell/ShellIds.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"
#include "tests/toolkit/QtPump.h"
#include "toolkit/Controls.h"
#include "views/NewMessageViewReceiverOptions.h"

namespace {

// Runs the application's start-up with a fresh settings folder; the frame it makes is removed
// afterwards.
class StartUpTest : public ::testing::Test {
 protected:
  void TearDown() override {
    delete theApp.m_pMainWnd;
    theApp.m_pMainWnd = nullptr;
    EndAsTheProgramEnds();
  }

  static std::string SettingsKey() { return std::string(SETTINGS_APP_KEY).append("\\").append(APPLICATION_NAME); }
  void StoreSetting(const char* name, const char* value) {
    CSettingsStore(SettingsKey()).WriteProfileString("Settings", name, value);
  }
  std::string ReadSetting(const char* name) {
    return CSettingsStore(SettingsKey()).GetProfileString("Settings", name, "<absent>");
  }

  ScopedConfigHome home;
  ScriptedMessageBoxes boxes;
};

TEST_F(StartUpTest, NoPromptUnlessTheStoreEnablesIt) {
  ModalDialogAnswerer answerer(IDCANCEL);
  ASSERT_TRUE(theApp.InitInstance());
  EXPECT_EQ(answerer.TemplateId(), 0u);
  ASSERT_NE(theApp.m_pMainWnd, nullptr);
  EXPECT_TRUE(theApp.m_pMainWnd->IsWindowVisible());
  // The settings live under the application's key.
  EXPECT_NE(theApp.GetSettingsStore().FilePath().string().find("Talvex Technology"), std::string::npos);
}

TEST_F(StartUpTest, AcceptingTheLicenceOpensTheFrameAndIsRemembered) {
  StoreSetting(EULA_FEATURE_ENABLED, "YES");
  ModalDialogAnswerer answerer(IDOK);
  ASSERT_TRUE(theApp.InitInstance());
  EXPECT_EQ(answerer.TemplateId(), static_cast<unsigned>(IDD_EULA));
  EXPECT_NE(theApp.m_pMainWnd, nullptr);
  EXPECT_EQ(ReadSetting(EULA_USER_SIGNED), "YES");
}

TEST_F(StartUpTest, DecliningTheLicenceEndsStartUpAndAsksAgainNextTime) {
  StoreSetting(EULA_FEATURE_ENABLED, "YES");
  StoreSetting(EULA_USER_SIGNED, "NO");
  ModalDialogAnswerer answerer(IDCANCEL);
  EXPECT_FALSE(theApp.InitInstance());
  EXPECT_EQ(answerer.TemplateId(), static_cast<unsigned>(IDD_EULA));
  EXPECT_EQ(theApp.m_pMainWnd, nullptr);
  EXPECT_EQ(ReadSetting(EULA_USER_SIGNED), "NO");
  EXPECT_TRUE(EulaPromptNeeded(theApp.GetSettingsStore()));
}

// Trouble with the settings file is shown to the user, not only written where a desktop user never
// looks: at start-up (a damaged file, defaults used) and when settings are saved.
TEST_F(StartUpTest, SettingsTroubleIsShownToTheUser) {
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> spoil;
    const char* atStart;
    const char* atSave;
  } cases[] = {
      {"a damaged file", [](const std::filesystem::path& file) { std::ofstream(file) << "\x01 no section\n"; },
       "is damaged at line 1; using the default settings.", "The damaged settings file was kept as "},
      {"a folder in its place", [](const std::filesystem::path& file) { std::filesystem::create_directory(file); },
       "cannot be read (it is not a regular file); using the default settings.",
       "cannot be saved in "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedConfigHome own;
    const std::filesystem::path file = CSettingsStore(SettingsKey()).FilePath();
    std::filesystem::create_directories(file.parent_path());
    c.spoil(file);
    boxes.Clear();
    ASSERT_TRUE(theApp.InitInstance());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find(c.atStart), std::string::npos) << boxes.Last().text;
    theApp.m_pMainWnd->SaveConnectionSettings();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_NE(boxes.Last().text.find(c.atSave), std::string::npos) << boxes.Last().text;
    delete theApp.m_pMainWnd;
    theApp.m_pMainWnd = nullptr;
    EndAsTheProgramEnds();
  }
}

// Closing the frame ends the event loop, whatever other window of the program is open; the frame
// object goes with it. (A loop that is only asked to end is refused while another window is open.)
TEST_F(StartUpTest, RunEndsWhenTheFrameCloses) {
  const struct {
    const char* what;
    std::function<void(CMainFrame&)> open;
  } cases[] = {
      {"alone", [](CMainFrame&) {}},
      {"with the firmware loader's dialog open",
       [this](CMainFrame& frame) {
         auto& view = dynamic_cast<CNewMessageViewReceiverOptions&>(*frame.FindView(IDS_VIEW_RECEIVER_OPTIONS));
         CReceiverOptionsPaneFileUpload& pane = view.GetFileUploadPane();
         pane.GetDlgItemAs<CButton>(CReceiverOptionsPaneFileUpload::IDC_RADIO_RECEIVER_FIRMWARE)->Click();
         pane.GetDlgItemAs<CButton>(CReceiverOptionsPaneFileUpload::IDC_BTN_UPLOAD)->Click();
         // No receiver answers its ping: the dialog asks whether to load all the same, and stays.
         boxes.Answer(IDYES);
         CConfigureLoadFirmwareDlg& dialog = view.m_dlgLoadFirmware;
         EXPECT_TRUE(RunEventsUntil([&] { return !dialog.IsWaitingForPing(); })) << "the dialog never gave up its ping";
         EXPECT_TRUE(dialog.IsWindowVisible()) << "the dialog did not stay open";
       }},
  };
  // The frame's end alone ends the loop: Qt's own quitting, when a last window goes, comes or not
  // by the order in which windows go.
  const bool quitOnLastWindow = QGuiApplication::quitOnLastWindowClosed();
  QGuiApplication::setQuitOnLastWindowClosed(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(theApp.InitInstance());
    c.open(*theApp.m_pMainWnd);
    theApp.m_pMainWnd->PostMessage(WM_CLOSE);
    // A loop that does not end is ended after a while, with a code of its own.
    constexpr int kStillRunning = 99;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(kStillRunning); });
    bound.start(kEventWaitMs);
    EXPECT_EQ(theApp.Run(), 0) << "the program did not end within " << kEventWaitMs << " ms of its frame's closing";
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    EndAsTheProgramEnds();
  }
  QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindow);
}

// Opening a manual: the current folder is searched and the viewer gets the path as one argument.
class ManualTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    m_previousViewer = theApp.GetDocumentViewer();
    // A stand-in viewer that writes each argument it got on a line of its own; the record appears
    // whole (written aside, then renamed).
    m_record = tools.File("arguments.txt");
    m_viewer = tools.WriteFile("viewer.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                                m_record.string() + ".tmp\"\nmv \"" + m_record.string() + ".tmp\" \"" +
                                                m_record.string() + "\"\n");
    std::filesystem::permissions(m_viewer, std::filesystem::perms::owner_all);
    theApp.SetDocumentViewer(m_viewer.string());
  }
  void TearDown() override {
    std::filesystem::current_path(m_previous);
    theApp.SetDocumentViewer(m_previousViewer);
  }

  std::vector<std::string> RecordedArguments() {
    std::vector<std::string> lines;
    std::ifstream in(m_record);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  TempDir folder;
  TempDir tools;
  ScriptedMessageBoxes boxes;
  std::filesystem::path m_record;
  std::filesystem::path m_viewer;

 private:
  std::filesystem::path m_previous;
  std::string m_previousViewer;
};

TEST_F(ManualTest, NameWithBlanksAndShellCharactersReachesTheViewerAsOneArgument) {
  const std::string name = "User Guide 54-715536-5118; rm -rf $HOME `id` 'a' \"b\" & | *.pdf";
  const auto manual = folder.WriteFile(name, "%PDF-1.4\n");
  theApp.OnHelpUserGuide();
  ASSERT_TRUE(RunEventsUntil([&] { return std::filesystem::exists(m_record); })) << "the viewer never wrote its record";
  const auto arguments = RecordedArguments();
  ASSERT_EQ(arguments.size(), 1u);
  EXPECT_EQ(arguments[0], manual.string());
  EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ManualTest, EveryFailureIsToldToTheUser) {
  theApp.OnHelpTechReference();
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Last().text, "Unable to find PDF file starting with 54-718204-5118");
  EXPECT_EQ(boxes.Last().type & MB_ICONMASK, MB_ICONWARNING);

  // A folder named like the manual cannot be read as one, and the box says why.
  std::filesystem::create_directory(folder.File("54-718204-5118"));
  theApp.OnHelpTechReference();
  ASSERT_EQ(boxes.Count(), 2u);
  EXPECT_EQ(boxes.Last().text, "Unable to open the manual " + folder.File("54-718204-5118").string() +
                                   "\nThe file cannot be read (it is not a regular file).");

  // A viewer that cannot be started.
  folder.WriteFile("54-715536-5118.pdf", "%PDF-1.4\n");
  theApp.SetDocumentViewer((tools.Path() / "no-such-viewer").string());
  theApp.OnHelpUserGuide();
  ASSERT_EQ(boxes.Count(), 3u);
  EXPECT_NE(boxes.Last().text.find("Unable to start the PDF viewer"), std::string::npos) << boxes.Last().text;
  EXPECT_FALSE(std::filesystem::exists(m_record));
}

TEST(AboutBox, VersionLinksAndPicture) {
  ScriptedMessageBoxes boxes;
  CAboutDlg about;
  ASSERT_TRUE(about.Create(CAboutDlg::IDD, nullptr));
  about.ShowWindow(SW_SHOW);
  EXPECT_EQ(about.GetDlgItemText(IDC_ABOUT_VERSION), "Version: 11.2.11");
  for (UINT id : CAboutDlg::LinkControlIds()) {
    ASSERT_NE(about.GetDlgItem(id), nullptr) << id;
    EXPECT_TRUE(about.GetDlgItem(id)->IsWindowVisible()) << id;
    EXPECT_TRUE(CAboutDlg::LinkTarget(id).startsWith("https://")) << id;
    // The label shows its caption as the link's text, once.
    const QString text = about.GetDlgItem(id)->GetWindowText();
    EXPECT_EQ(text.count(CAboutDlg::LinkCaption(id)), 1) << text.toStdString();
    EXPECT_FALSE(text.contains("&lt;")) << text.toStdString();
  }
  EXPECT_TRUE(CAboutDlg::LinkTarget(IDC_LINK_MANUALS).endsWith("/Support/DownloadCenter.cfm?category=manuals"));
  const QImage shot = about.GetWidget()->grab().toImage();
  about.GetWidget()->repaint();  // on the screen too, not only into the grab
  ASSERT_TRUE(RunQtPosted());    // a failed paint is told after the paint, by a posted message
  EXPECT_FALSE(about.PictureFailed());
  EXPECT_EQ(boxes.Count(), 0u);
  // The picture sits right of the link column: its middle is not the plain face colour.
  const QColor face = shot.pixelColor(5, shot.height() - 5);
  int differing = 0;
  for (int x = shot.width() / 2; x < shot.width() - 10; x += 4) {
    if (shot.pixelColor(x, shot.height() / 2) != face) ++differing;
  }
  EXPECT_GT(differing, 10);

  about.SetShowLinks(false);
  for (UINT id : CAboutDlg::LinkControlIds()) EXPECT_FALSE(about.GetDlgItem(id)->IsWindowVisible()) << id;
}

// The icon is drawn whole in its control and every link label shows its caption to the colon.
TEST(AboutBox, IconAndLinkCaptionsAreWhole) {
  ScriptedMessageBoxes boxes;
  CAboutDlg about;
  ASSERT_TRUE(about.Create(CAboutDlg::IDD, nullptr));
  about.ShowWindow(SW_SHOW);
  int icons = 0;
  for (QLabel* label : about.GetWidget()->findChildren<QLabel*>()) {
    const QPixmap picture = label->pixmap();
    if (picture.isNull()) continue;
    ++icons;
    EXPECT_LE(picture.width(), label->width());
    EXPECT_LE(picture.height(), label->height());
    EXPECT_GE(picture.width(), label->width() - 2);
  }
  EXPECT_EQ(icons, 1);
  for (UINT id : CAboutDlg::LinkControlIds()) {
    QWidget* label = about.GetDlgItem(id)->GetWidget();
    QFont font = label->font();
    font.setUnderline(true);
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(CAboutDlg::LinkCaption(id)), label->width()) << id;
  }
}

// A picture that cannot be drawn is reported once; later paints leave it out without a word.
TEST(AboutBox, FailedPaintIsReportedOnce) {
  ScriptedMessageBoxes boxes;
  CAboutDlg about;
  about.SetImageSource("res://NO_SUCH_IMAGE");
  ASSERT_TRUE(about.Create(CAboutDlg::IDD, nullptr));
  about.ShowWindow(SW_SHOW);
  for (int i = 0; i < 5; ++i) {
    about.GetWidget()->grab();
    about.Invalidate();
    about.GetWidget()->repaint();
    ASSERT_TRUE(RunQtPosted());  // the report of a failed paint is posted
  }
  EXPECT_TRUE(about.PictureFailed());
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Last().text, "Unable to Paint the Dialog\n");
  EXPECT_EQ(boxes.Last().caption, "CAboutDlg::OnPaint");
  EXPECT_EQ(boxes.Last().type & MB_ICONMASK, MB_ICONWARNING);
}

}  // namespace
