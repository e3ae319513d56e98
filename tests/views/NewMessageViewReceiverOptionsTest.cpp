// The receiver options view: "[VERSION]" lines to the Firmware Info pane's texts (read by their
// fields, escaped in the markup), the Refresh request answered by the simulated receiver on a
// pseudo-terminal, the File Upload pane's choices opening the right loader, and a screenshot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>


#include "shell/ShellIds.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/simreceiver/SimBootLoader.h"
#include "tests/toolkit/QtPump.h"
#include "tests/views/ViewTestSupport.h"
#include "views/NewMessageViewReceiverOptions.h"

namespace {

using Upload = CReceiverOptionsPaneFileUpload;

// The host and view are really shown here, since the tests measure captions, check which loaders
// are visible and photograph the panes.
class ReceiverOptionsViewTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterVeviROPortDevices();
    ASSERT_TRUE(m_host.Create(nullptr, 0, QRect(0, 0, 900, 600), true));
    m_view = std::make_unique<CNewMessageViewReceiverOptions>(&m_host);
    m_view->MoveWindow(0, 0, 900, 600);
    m_view->ShowWindow(SW_SHOW);
    // Shown, the panes get their contents.
    ASSERT_TRUE(RunQtUntil([&] {
      // Both children must exist before a test starts, because the tests press, measure and grab
      // what is inside these panes.
      return Pane(CNewMessageViewReceiverOptions::IDP_FILE_UPLOAD)->GetChild() &&
             Pane(CNewMessageViewReceiverOptions::IDP_FIRMWARE_INFO)->GetChild();
    }));
  }
  void TearDown() override {
    // The port is closed while the view still exists, so the notices that posts are handled by a
    // live window. The port and the Bluetooth flag belong to a singleton and would otherwise carry
    // over into the next test.
    CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
    if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) manager->ClosePort(RECEIVER_PORT_INDEX);
    manager->SetBluetoothLink(false);
    EXPECT_TRUE(RunQtPosted());  // what the closing posted
  }

  CDockingPane* Pane(UINT id) { return m_view->GetPaneManager().FindPane(id); }
  // Hands the text to the view directly, so its effect can be checked on the next line without
  // running the event loop.
  void Feed(const std::string& text) { m_view->ProcRxMessage(MakePacket(text).get()); }
  std::unique_ptr<CSimReceiver> Connect() {
    auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
    EXPECT_TRUE(CTVXVeviROConfigurator::GetInstance()->OpenPort(sim->DevicePath() + ",115200,N,KIVO,0,0", true,
                                                                RECEIVER_PORT_INDEX));
    EXPECT_TRUE(RunQtPosted());  // the opening notice: the view subscribes
    return sim;
  }

  CFakeShell m_shell;
  ScriptedMessageBoxes m_boxes;
  CWnd m_host;
  std::unique_ptr<CNewMessageViewReceiverOptions> m_view;
};

}  // namespace

TEST(ReceiverVersionLine, FieldsAreReadNotCutAtFixedPlaces) {
  struct Case {
    const char* text;
    bool read;
    const char* item;
    const char* value;
  };
  for (const Case& c : {Case{"[VERSION]NAV, VERILON, 01.02.03.04\r\n", true, "NAV", "VERILON, 01.02.03.04"},
                        Case{"[VERSION]BOOT1, 1.1.5,\r\n", true, "BOOT1", "1.1.5"},  // the comma ends it
                        Case{"[VERSION]BOOT2, 0.7.3a, \r\n", true, "BOOT2", "0.7.3a"},
                        Case{"[VERSION]NAV,1.2.3\r\n", true, "NAV", "1.2.3"},  // no blank: nothing lost
                        Case{"[VERSION] , PIOAPP ,  2.0\n", true, "PIOAPP", "2.0"},
                        Case{"[VERSION]BLUETOOTH\r\n", true, "BLUETOOTH", ""},
                        Case{"[VERSION]\r\n", false, "", ""}, Case{"[VERSION]", false, "", ""},
                        Case{"[VERS", false, "", ""}, Case{"[PING]NAV, 1", false, "", ""}}) {
    const auto line = ParseVersionLine(c.text);
    // This one is fatal because the checks below dereference the result, which must not be done
    // when the line was not read.
    ASSERT_EQ(line.has_value(), c.read) << c.text;
    if (!line) continue;
    EXPECT_EQ(line->strItem, c.item) << c.text;
    EXPECT_EQ(line->strValue, c.value) << c.text;
  }
}

TEST_F(ReceiverOptionsViewTest, VersionLinesFillTheirRowsAsText) {
  CReceiverOptionsPaneFirmwareInfo& info = m_view->GetFirmwareInfoPane();
  // Labels and values alternate in this list, so a value that lands in the wrong row is noticed as
  // well as a missing one.
  EXPECT_THAT(PaneTexts(info), testing::ElementsAre("Navigation:", "", "Boot 1:", "", "Boot 2:", "", "PIO Boot:", "",
                                                    "PIO App:", "", "Bluetooth:", ""));
  // The value holds both a tag and an entity. Each must come out letter for letter, neither styled
  // nor turned into "&".
  Feed("[VERSION]NAV, 2.1 <Bold>&amp;</Bold>\r\n");
  Feed("[VERSION]nav, 9.9\r\n");        // the item is compared exactly
  Feed("[VERSION]NAVIGATION, 9.9\r\n");  // not an item of the pane
  Feed("[VERSION]\r\n");                 // short: nothing, no failure
  Feed("[PIOVERSION]PIOAPP 1\r\n");      // another reply
  Feed("[VERSION]PIOBOOT,3.4\r\n");
  // The member holds the text as received; escaping belongs to the markup made from it. The later
  // "nav" and "NAVIGATION" lines have not replaced it.
  EXPECT_EQ(info.m_strNavigation, "2.1 <Bold>&amp;</Bold>");
  EXPECT_EQ(info.m_strPioBoot, "3.4");
  EXPECT_TRUE(info.m_strBoot1.isEmpty());
  EXPECT_TRUE(info.m_strPioApp.isEmpty());
  EXPECT_THAT(PaneTexts(info), testing::ElementsAre("Navigation:", "2.1 <Bold>&amp;</Bold>", "Boot 1:", "", "Boot 2:", "",
                                                    "PIO Boot:", "3.4", "PIO App:", "", "Bluetooth:", ""));
  // Lines that are not understood are dropped silently, without a message to the user.
  EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(ReceiverOptionsViewTest, RefreshAsksTheReceiverOnceAndItsAnswerFillsThePane) {
  auto sim = Connect();
  CSimBootLoader boot(*sim);
  m_view->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);
  // A planted value that the receiver's answer does not replace, so an empty text at the end shows
  // that Refresh cleared it.
  m_view->GetFirmwareInfoPane().m_strBluetooth = "old";
  // The File Upload pane has no Refresh button.
  EXPECT_FALSE(Pane(CNewMessageViewReceiverOptions::IDP_FILE_UPLOAD)->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
  ASSERT_TRUE(Pane(CNewMessageViewReceiverOptions::IDP_FIRMWARE_INFO)->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
  // No events have run since the button was pressed, so the clearing comes from the press itself
  // and not from the answer.
  EXPECT_TRUE(m_view->GetFirmwareInfoPane().m_strBluetooth.isEmpty());
  CReceiverOptionsPaneFirmwareInfo& info = m_view->GetFirmwareInfoPane();
  // Only the navigation text is waited for. The boot versions are checked right after it, so their
  // lines must have arrived no later than this one.
  ASSERT_TRUE(RunQtUntil([&] { return !info.m_strNavigation.isEmpty(); }));
  // The exact comparison shows that one press sends one request and nothing else.
  EXPECT_EQ(sim->Received(), "[VERSION]\r\n");
  EXPECT_EQ(info.m_strBoot1, "1.1.5");
  EXPECT_EQ(info.m_strBoot2, "0.7.3");
  EXPECT_EQ(info.m_strNavigation, "VERILON, 01.02.03.04");
  EXPECT_TRUE(info.m_strBluetooth.isEmpty());

  // The view as the eye sees it, put together from its panes' windows.
  const QImage shot = PhotographPanes(*m_view, m_view->GetPaneManager(),
                                      {CNewMessageViewReceiverOptions::IDP_FILE_UPLOAD, CNewMessageViewReceiverOptions::IDP_FIRMWARE_INFO},
                                      "receiver_options_view.png", QSize(300, 100));
  EXPECT_EQ(shot.size(), QSize(900, 600));
  // The version texts are drawn in their dark grey (the labels are lighter).
  const QImage info2 = info.GetWidget()->grab().toImage();
  // Counts pixels with a grey value below 80 on a scale from 0 (black) to 255 (white). A minimum
  // of 30 shows that dark text was drawn without depending on the exact shape of the glyphs.
  int dark = 0;
  for (int y = 0; y < info2.height(); ++y)
    for (int x = 0; x < info2.width(); ++x) dark += qGray(info2.pixel(x, y)) < 80 ? 1 : 0;
  EXPECT_GE(dark, 30);
}

TEST_F(ReceiverOptionsViewTest, TheUploadChoicesOpenTheirLoaders) {
  Upload& pane = m_view->GetFileUploadPane();
  const auto enabled = [&](UINT id) { return pane.GetDlgItem(id)->IsWindowEnabled() != FALSE; };
  // Upload stays grey until a choice is made.
  EXPECT_FALSE(enabled(Upload::IDC_BTN_UPLOAD));
  // Every choice's caption is whole.
  for (const UINT id : {Upload::IDC_RADIO_LOAD_GGM02, Upload::IDC_RADIO_GEOID_HEIGHT_MAP, Upload::IDC_RADIO_RECEIVER_FIRMWARE,
                        Upload::IDC_RADIO_UNIFIED_FILE_LOADER}) {
    const QWidget* radio = pane.GetDlgItem(id)->GetWidget();
    // The size hint is the width the radio button needs for its whole caption; a control narrower
    // than that would cut it off.
    EXPECT_LE(radio->sizeHint().width(), radio->width()) << id;
  }

  // Not connected: only the firmware loader opens.
  pane.SendCommand(Upload::IDC_RADIO_LOAD_GGM02);
  EXPECT_TRUE(enabled(Upload::IDC_BTN_UPLOAD));
  EXPECT_FALSE(enabled(Upload::IDC_EDIT_FILE_NAME));
  pane.SendCommand(Upload::IDC_BTN_UPLOAD);
  EXPECT_EQ(m_boxes.Last().text, "Not Connected; Please make a connection and try again.");
  EXPECT_EQ(m_boxes.Last().caption, "Not Ready");
  EXPECT_FALSE(m_view->m_dlgLoadGGM02.IsWindowVisible());
  pane.SendCommand(Upload::IDC_RADIO_RECEIVER_FIRMWARE);
  // Choosing one radio button must clear the one chosen before, or Upload would find two choices.
  EXPECT_EQ(pane.IsDlgButtonChecked(Upload::IDC_RADIO_LOAD_GGM02), BST_UNCHECKED);
  pane.SendCommand(Upload::IDC_BTN_UPLOAD);
  // The loader is already visible when the command returns, so it is not modal and the test can go
  // on while it is open.
  EXPECT_TRUE(m_view->m_dlgLoadFirmware.IsWindowVisible());
  m_view->m_dlgLoadFirmware.ShowWindow(SW_HIDE);

  // Connected: each choice its own loader.
  auto sim = Connect();
  pane.SendCommand(Upload::IDC_RADIO_GEOID_HEIGHT_MAP);
  pane.SendCommand(IDOK);  // Enter acts like Upload
  EXPECT_TRUE(m_view->m_dlgLoadGeoid99.IsWindowVisible());
  // The GGM02 loader was refused earlier and has never been shown, so only the chosen loader may
  // be visible here.
  EXPECT_FALSE(m_view->m_dlgLoadGGM02.IsWindowVisible());
  pane.SendCommand(Upload::IDC_RADIO_LOAD_GGM02);
  pane.SendCommand(Upload::IDC_BTN_UPLOAD);
  EXPECT_TRUE(m_view->m_dlgLoadGGM02.IsWindowVisible());

  // The unified loader needs a file name; switching away keeps the name but greys the box.
  pane.SendCommand(Upload::IDC_RADIO_UNIFIED_FILE_LOADER);
  // Upload was enabled for the previous choice and goes grey again, because this choice has no
  // file name yet.
  EXPECT_FALSE(enabled(Upload::IDC_BTN_UPLOAD));
  EXPECT_TRUE(enabled(Upload::IDC_EDIT_FILE_NAME));
  // A single character is enough: the button follows whether the box is empty, and it is updated
  // on every change of the text.
  pane.SetDlgItemText(Upload::IDC_EDIT_FILE_NAME, "a");
  EXPECT_TRUE(enabled(Upload::IDC_BTN_UPLOAD));
  pane.SetDlgItemText(Upload::IDC_EDIT_FILE_NAME, "");
  EXPECT_FALSE(enabled(Upload::IDC_BTN_UPLOAD));
  pane.SetDlgItemText(Upload::IDC_EDIT_FILE_NAME, "/tmp/multi.S19");
  EXPECT_TRUE(enabled(Upload::IDC_BTN_UPLOAD));  // Upload runs the identification: ReceiverOptionsUnifiedUploadTest
  pane.SendCommand(Upload::IDC_RADIO_LOAD_GGM02);
  EXPECT_FALSE(enabled(Upload::IDC_EDIT_FILE_NAME));
  EXPECT_EQ(pane.GetDlgItemText(Upload::IDC_EDIT_FILE_NAME), "/tmp/multi.S19");

  // Nothing chosen, and a Bluetooth link.
  pane.ResetChoices();
  // Enter still reaches the upload handler with no choice made, so the handler itself has to check
  // for one.
  pane.SendCommand(IDOK);
  EXPECT_EQ(m_boxes.Last().caption, "Nothing Selected");
  // The port stays open, so the refusal comes from the Bluetooth link alone. It applies even to
  // the firmware loader, which opened above without a connection.
  CTVXVeviROConfigurator::GetInstance()->SetBluetoothLink(true);
  // Hidden first, so that the visibility check below can only be about this attempt.
  m_view->m_dlgLoadFirmware.ShowWindow(SW_HIDE);
  pane.SendCommand(Upload::IDC_RADIO_RECEIVER_FIRMWARE);
  pane.SendCommand(Upload::IDC_BTN_UPLOAD);
  EXPECT_EQ(m_boxes.Last().text, "This Function is Not Supported over Bluetooth; Please re-connect and try again.");
  EXPECT_FALSE(m_view->m_dlgLoadFirmware.IsWindowVisible());
  // Escape does nothing to the pane.
  pane.SendCommand(IDCANCEL);
  EXPECT_TRUE(pane.IsWindowVisible());
}

TEST(ReceiverOptionsWizardMode, ThePaneOffersOnlyTheUploadButton) {
  CFakeShell shell;
  // The mode is set before the view is constructed, so the pane finds it already in place while it
  // is being built.
  shell.m_nMode = 3;  // the RTK wizard
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 600, 400), false));
  CNewMessageViewReceiverOptions view(&host);
  Upload& pane = view.GetFileUploadPane();
  for (const UINT id : {Upload::IDC_EDIT_FILE_NAME, Upload::IDC_RADIO_LOAD_GGM02, Upload::IDC_RADIO_GEOID_HEIGHT_MAP,
                        Upload::IDC_RADIO_RECEIVER_FIRMWARE, Upload::IDC_RADIO_UNIFIED_FILE_LOADER}) {
    EXPECT_FALSE(pane.GetDlgItem(id)->IsWindowEnabled()) << id;
    // The view is never shown in this test, so a visibility check would be false for every
    // control. isHidden tells apart the controls that were hidden on purpose, and Upload below
    // must not be one of them.
    EXPECT_TRUE(pane.GetDlgItem(id)->GetWidget()->isHidden()) << id;
  }
  EXPECT_FALSE(pane.GetDlgItem(Upload::IDC_BTN_UPLOAD)->GetWidget()->isHidden());
}
