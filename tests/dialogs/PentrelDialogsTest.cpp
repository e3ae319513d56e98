// The navigation-mode, battery and radio dialogs fed with the receiver's replies: buttons,
// texts, thermometers and the frame's battery panes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dialogs/ConfigureNavModeDlg.h"
#include "dialogs/ConfigurePentrelBattery.h"
#include "dialogs/ConfigurePentrelRadio.h"
#include "io/TVXVeviROPacket.h"
#include "tests/shellfake/FakeShell.h"

using testing::ElementsAre;

namespace {

// Hands the reply straight to the dialog's ProcRxMessage, with no port or message loop between, so
// a test can check the controls on its next line. The packet is a local that lives for this one
// call, and the length passed to it includes the line end.
void Deliver(CConfigureBaseDlg& dialog, const std::string& text) {
  CTVXVeviROPacket packet(text.data(), text.size(), PACKET_KIND_KIVO, 1);
  dialog.ProcRxMessage(&packet);
}

}  // namespace

TEST(NavModeDialog, RepliesSelectTheirPairOnly) {
  CConfigureNavModeDlg dialog(nullptr);
  Deliver(dialog, "[PRDGPSMODE]WAASEGNOS,ON\r\n");
  // Lower case and the blanks around each word must not matter: " rtcm1 , off " has to check the
  // same button as "RTCM1,OFF" would.
  Deliver(dialog, "[PRDGPSMODE] rtcm1 , off \r\n");
  // A mode the dialog has no pair for must leave the buttons as they are, not fall through to some
  // pair.
  Deliver(dialog, "[PRDGPSMODE]OTHER,ON\r\n");
  EXPECT_EQ(dialog.IsDlgButtonChecked(CConfigureNavModeDlg::IDC_WAASEGNOS_ON), BST_CHECKED);
  EXPECT_EQ(dialog.IsDlgButtonChecked(CConfigureNavModeDlg::IDC_WAASEGNOS_OFF), BST_UNCHECKED);
  EXPECT_EQ(dialog.IsDlgButtonChecked(CConfigureNavModeDlg::IDC_RTCM1_OFF), BST_CHECKED);
  // No reply named CVQRX, so neither of its buttons is checked: a mode not yet reported is not
  // shown as off.
  EXPECT_EQ(dialog.IsDlgButtonChecked(CConfigureNavModeDlg::IDC_CVQRX_ON), BST_UNCHECKED);
  EXPECT_EQ(dialog.IsDlgButtonChecked(CConfigureNavModeDlg::IDC_CVQRX_OFF), BST_UNCHECKED);
  // Retrieving clears the buttons at once, before a new reply comes, so an old answer cannot pass
  // for a fresh one.
  dialog.OnBtnRetrieve();
  EXPECT_EQ(dialog.IsDlgButtonChecked(CConfigureNavModeDlg::IDC_WAASEGNOS_ON), BST_UNCHECKED);
}

TEST(BatteryDialog, StatusReachesTextsBarsAndTheFramesPanes) {
  // Declared before the dialog and so destroyed after it: the shell is there to record calls for
  // the dialog's whole life.
  CFakeShell shell;
  CConfigurePentrelBattery dialog(nullptr);
  Deliver(dialog, "[BATSTAT]BAT1,1,12.6,8.1,20.9,GOOD,7.2,-60,SWITCHED\r\n");
  // One line reports both batteries, battery 1 first. GOOD gives 0 and SWITCHED gives -1, and
  // ElementsAre allows no further call.
  EXPECT_THAT(shell.Calls(), ElementsAre("SetBattery1Status(0)", "SetBattery2Status(-1)"));
  EXPECT_EQ(dialog.GetDlgItemText(CConfigurePentrelBattery::IDC_POWER_SOURCE), "Power Source : Using Battery 1");
  EXPECT_EQ(dialog.GetDlgItemText(CConfigurePentrelBattery::IDC_BATTERY1_STATE),
            "GOOD - above threshold; battery is operating properly");
  EXPECT_EQ(dialog.GetDlgItemText(CConfigurePentrelBattery::IDC_SOURCE_VOLTAGE), "12.6");
  // The raw line is shown whole but without its "\r\n".
  EXPECT_EQ(dialog.GetDlgItemText(CConfigurePentrelBattery::IDC_BATSTAT_TEXT),
            "[BATSTAT]BAT1,1,12.6,8.1,20.9,GOOD,7.2,-60,SWITCHED");
  auto* bar1 = dialog.GetDlgItemAs<CProgressCtrl>(CConfigurePentrelBattery::IDC_BATTERY1_THERMOMETER);
  auto* bar2 = dialog.GetDlgItemAs<CProgressCtrl>(CConfigurePentrelBattery::IDC_BATTERY2_THERMOMETER);
  // The bars are dereferenced below, so a missing one has to end the test here.
  ASSERT_TRUE(bar1 && bar2);
  // The field before each battery's word moves its bar: 20.9 puts the first at 65, while -60
  // leaves the second at 0 rather than at a negative position.
  EXPECT_EQ(bar1->GetPos(), 65);
  EXPECT_EQ(bar2->GetPos(), 0);
  EXPECT_EQ(bar1->GetBarColor(), RGB(128, 128, 128));
  // Another source keeps the sentence; lower-case words report not installed.
  shell.ClearCalls();
  // The empty last field counts as not installed too, so both batteries report 1.
  Deliver(dialog, "[BATSTAT]USB,1,12.6,8.1,100,good,7.2,35,\r\n");
  EXPECT_THAT(shell.Calls(), ElementsAre("SetBattery1Status(1)", "SetBattery2Status(1)"));
  EXPECT_EQ(dialog.GetDlgItemText(CConfigurePentrelBattery::IDC_POWER_SOURCE), "Power Source : Using Battery 1");
  EXPECT_EQ(bar1->GetPos(), 120);
  // The third field, 7.2, is the one the normal threshold shows.
  Deliver(dialog, "[PWALARMLVL]1,7.0,7.2,7.4\r\n");
  EXPECT_EQ(dialog.GetDlgItemText(CConfigurePentrelBattery::IDC_THRESHOLD_NORMAL), "7.2");
  EXPECT_EQ(dialog.GetDlgItemText(CConfigurePentrelBattery::IDC_PWALARMLVL_TEXT), "[PWALARMLVL]1,7.0,7.2,7.4");
}

TEST(RadioDialog, ReportFillsTheSettingsButOnlyInRangeValuesCount) {
  CConfigurePentrelRadio dialog(nullptr);
  auto* send = dialog.GetDlgItem(CConfigurePentrelRadio::IDC_BTN_SEND);
  ASSERT_TRUE(send);
  // Nothing has been reported or typed yet, so Send is disabled and the texts show the limits.
  EXPECT_FALSE(send->IsWindowEnabled());
  EXPECT_EQ(dialog.GetDlgItemText(CConfigurePentrelRadio::IDC_FREQUENCY_TEXT1), "Min 403.000000");
  EXPECT_EQ(dialog.GetDlgItemText(CConfigurePentrelRadio::IDC_NETWORK_ID_TEXT), "1 to 4090");

  // The units are no part of the values: 450.1250 lies within 403 to 473, -110 is a good threshold
  // and 12 a good id, so together they enable Send.
  Deliver(dialog, "[RADIOSTAT]-95 dBm,450.1250 MHz,500 mW,-110 dBm,12,V2.10,SN40321,12.5 kHz,2\r\n");
  EXPECT_TRUE(send->IsWindowEnabled());
  EXPECT_EQ(dialog.IsDlgButtonChecked(CConfigurePentrelRadio::IDC_RADIO_ON), BST_CHECKED);
  EXPECT_EQ(dialog.IsDlgButtonChecked(CConfigurePentrelRadio::IDC_WIDTH_12K5), BST_CHECKED);
  EXPECT_EQ(dialog.IsDlgButtonChecked(CConfigurePentrelRadio::IDC_PROTOCOL_2), BST_CHECKED);
  EXPECT_EQ(dialog.GetDlgItemText(CConfigurePentrelRadio::IDC_SERIAL_NUMBER), "SN40321");
  EXPECT_TRUE(dialog.GetStatusText().endsWith("Channel Width: 12.5 kHz, Protocol option is Pacific Crest GMSK"));

  // A frequency outside the range is shown but does not count.
  Deliver(dialog, "[RADIOSTAT]-95 dBm,480.0 MHz,500 mW,-110 dBm,12,V2.10,SN40321,,\r\n");
  // One bad value is enough to disable Send: 480.0 is above 473, though the threshold and the id
  // are still good.
  EXPECT_FALSE(send->IsWindowEnabled());
  EXPECT_EQ(dialog.GetDlgItemText(CConfigurePentrelRadio::IDC_FREQUENCY_TEXT2), "Max 473.000000");
  // The last two fields came empty, so protocol and width go to 0 and 25 kHz instead of keeping
  // the 2 and 12.5 of the report before.
  EXPECT_EQ(dialog.IsDlgButtonChecked(CConfigurePentrelRadio::IDC_PROTOCOL_0), BST_CHECKED);
  EXPECT_EQ(dialog.IsDlgButtonChecked(CConfigurePentrelRadio::IDC_WIDTH_25K), BST_CHECKED);

  Deliver(dialog, "[RADIOSTAT]Radio off\r\n");
  EXPECT_EQ(dialog.IsDlgButtonChecked(CConfigurePentrelRadio::IDC_RADIO_OFF), BST_CHECKED);
  // "Radio off" carries no settings, so the frequency last shown stays in its field.
  EXPECT_EQ(dialog.GetDlgItemText(CConfigurePentrelRadio::IDC_FREQUENCY), "480.0");

  // Typed text that is no number says so rather than showing limits it may lie between; an
  // empty one shows the limits.
  const struct {
    UINT edit;
    UINT first;
    // Zero where the setting has a single text, as the network id does; the loop then skips the
    // second check.
    UINT second;
    const char* text;
    const char* shown;
  } typed[] = {
      {CConfigurePentrelRadio::IDC_FREQUENCY, CConfigurePentrelRadio::IDC_FREQUENCY_TEXT1,
       CConfigurePentrelRadio::IDC_FREQUENCY_TEXT2, "450,125", "Not a number"},
      {CConfigurePentrelRadio::IDC_THRESHOLD, CConfigurePentrelRadio::IDC_THRESHOLD_TEXT1,
       CConfigurePentrelRadio::IDC_THRESHOLD_TEXT2, "-110,5", "Not a number"},
      {CConfigurePentrelRadio::IDC_NETWORK_ID, CConfigurePentrelRadio::IDC_NETWORK_ID_TEXT, 0, "12abc", "Not a number"},
      {CConfigurePentrelRadio::IDC_FREQUENCY, CConfigurePentrelRadio::IDC_FREQUENCY_TEXT1,
       CConfigurePentrelRadio::IDC_FREQUENCY_TEXT2, " ", "Min 403.000000"},
  };
  for (const auto& t : typed) {
    SCOPED_TRACE(t.text);
    // Setting the text is enough to have it checked: the texts below are read without a click or a
    // pumped message in between.
    dialog.SetDlgItemText(t.edit, t.text);
    EXPECT_EQ(dialog.GetDlgItemText(t.first), t.shown);
    if (t.second != 0) {
      // The first letter tells the rows apart: "Not a number" leaves the second text empty, while
      // the blank row's "Min 403.000000" goes with the upper limit.
      EXPECT_EQ(dialog.GetDlgItemText(t.second), *t.shown == 'N' ? "" : "Max 473.000000");
    }
    // The frequency is bad in each row, first 480.0, then "450,125", then a blank, so Send stays
    // disabled throughout.
    EXPECT_FALSE(send->IsWindowEnabled());
  }
}
