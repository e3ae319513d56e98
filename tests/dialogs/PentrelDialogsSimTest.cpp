// The navigation-mode, battery and radio dialogs against the simulated receiver on a
// pseudo-terminal: the exact bytes each sends, and the receiver's answers shown.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dialogs/ConfigureNavModeDlg.h"
#include "dialogs/ConfigurePentrelBattery.h"
#include "dialogs/ConfigurePentrelRadio.h"
#include "tests/common/PumpUntil.h"
#include "tests/dialogs/ReceiverMarkers.h"
#include "tests/dialogs/SimReceiverPortTest.h"

namespace {

using ::testing::Contains;

class PentrelSimTest : public SimReceiverPortTest {
 protected:
  // Runs the command and answers the bytes the receiver got from it.
  std::string SentBy(CConfigureBaseDlg& dialog, UINT command, std::size_t expectedSize) {
    const std::size_t before = sim->Received().size();
    dialog.SendMessage(WM_COMMAND, command, 0);
    EXPECT_TRUE(PumpUntil([&] { return sim->Received().size() >= before + expectedSize; }))
        << "the receiver got " << sim->Received().size() - before << " of " << expectedSize << " bytes";
    return sim->Received().substr(before);
  }
};

}  // namespace

TEST_F(PentrelSimTest, NavigationModesAreReadAndSwitched) {
  using Dlg = CConfigureNavModeDlg;
  Dlg dialog(nullptr);
  dialog.ShowWindow(SW_SHOW);
  auto checked = [&](UINT id) { return dialog.IsDlgButtonChecked(id) == BST_CHECKED; };
  EXPECT_EQ(SentBy(dialog, Dlg::IDC_BTN_RETRIEVE, 14), "[PRDGPSMODE]\r\n");
  ASSERT_TRUE(PumpUntil([&] { return checked(Dlg::IDC_RTCM1_OFF) && checked(Dlg::IDC_WAASEGNOS_ON) && checked(Dlg::IDC_CVQRX_OFF); }));

  dialog.CheckRadioButton(Dlg::IDC_RTCM1_ON, Dlg::IDC_RTCM1_OFF, Dlg::IDC_RTCM1_ON);
  dialog.CheckRadioButton(Dlg::IDC_WAASEGNOS_ON, Dlg::IDC_WAASEGNOS_OFF, Dlg::IDC_WAASEGNOS_OFF);
  dialog.CheckRadioButton(Dlg::IDC_CVQRX_ON, Dlg::IDC_CVQRX_OFF, Dlg::IDC_CVQRX_ON);
  const std::string apply = "[PRDGPSMODE]RTCM1,ON\r\n[PRDGPSMODE]WAASEGNOS,OFF\r\n[PRDGPSMODE]CVQRX,ON\r\n";
  EXPECT_EQ(SentBy(dialog, Dlg::IDC_BTN_APPLY, apply.size()), apply);
  ASSERT_TRUE(PumpUntil([&] { return sim->Setup().NavMode("CVQRX") == "ON"; }));
  EXPECT_EQ(sim->Setup().NavMode("RTCM1"), "ON");
  EXPECT_EQ(sim->Setup().NavMode("WAASEGNOS"), "OFF");

  // Read back: the buttons show what the receiver now holds.
  SentBy(dialog, Dlg::IDC_BTN_RETRIEVE, 14);
  ASSERT_TRUE(PumpUntil([&] { return checked(Dlg::IDC_RTCM1_ON) && checked(Dlg::IDC_WAASEGNOS_OFF) && checked(Dlg::IDC_CVQRX_ON); }));
}

TEST_F(PentrelSimTest, BatteryReportReachesTheDialogAndTheFramesPanes) {
  using Dlg = CConfigurePentrelBattery;
  sim->Setup().SetBatteryReport("BAT2,1,11.9,6.9,-3.5,LOW,8.0,41.0,GOOD");
  sim->Setup().SetAlarmLevelReport("1,6.8,7.1,7.5");
  Dlg dialog(nullptr);
  dialog.ShowWindow(SW_SHOW);
  EXPECT_EQ(SentBy(dialog, Dlg::IDC_BTN_REQUEST_STATUS, 36), "[OUTPUT]BATSTAT,ONCE\r\n[PWALARMLVL]\r\n");
  ASSERT_TRUE(PumpUntil([&] { return !dialog.GetDlgItemText(Dlg::IDC_PWALARMLVL_TEXT).isEmpty() &&
                                     !dialog.GetDlgItemText(Dlg::IDC_BATSTAT_TEXT).isEmpty(); }));
  EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_POWER_SOURCE), "Power Source : Using Battery 2");
  EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_BATSTAT_TEXT), "[BATSTAT]BAT2,1,11.9,6.9,-3.5,LOW,8.0,41.0,GOOD");
  EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_BATTERY1_VOLTAGE), "6.9");
  EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_BATTERY2_TEMPERATURE), "41.0");
  EXPECT_TRUE(dialog.GetDlgItemText(Dlg::IDC_BATTERY1_STATE).startsWith("LOW"));
  EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_THRESHOLD_HIGH), "7.5");
  EXPECT_EQ(dialog.GetDlgItemAs<CProgressCtrl>(Dlg::IDC_BATTERY1_THERMOMETER)->GetPos(), -3 + 45);
  EXPECT_EQ(dialog.GetDlgItemAs<CProgressCtrl>(Dlg::IDC_BATTERY2_THERMOMETER)->GetPos(), 41 + 45);
  EXPECT_THAT(shell.Calls(), Contains("SetBattery1Status(2)"));
  EXPECT_THAT(shell.Calls(), Contains("SetBattery2Status(0)"));

  // A reading that is no finite number is an unknown temperature, drawn at 0 C.
  for (const char* reading : {"NAN", "nan", "INF", "-inf"}) {
    SCOPED_TRACE(reading);
    sim->Setup().SetBatteryReport(std::string("EXT,1,12.6,8.1,") + reading + ",GOOD,7.2," + reading + ",LOW");
    SentBy(dialog, Dlg::IDC_BTN_REQUEST_STATUS, 36);
    ASSERT_TRUE(PumpUntil([&] { return dialog.GetDlgItemText(Dlg::IDC_BATTERY1_TEMPERATURE) == reading; }));
    EXPECT_EQ(dialog.GetDlgItemAs<CProgressCtrl>(Dlg::IDC_BATTERY1_THERMOMETER)->GetPos(), 0 + 45);
    EXPECT_EQ(dialog.GetDlgItemAs<CProgressCtrl>(Dlg::IDC_BATTERY2_THERMOMETER)->GetPos(), 0 + 45);
  }
}

TEST_F(PentrelSimTest, RadioReportThenSendGoesOutAsParsedNumbers) {
  using Dlg = CConfigurePentrelRadio;
  Dlg dialog(nullptr);
  dialog.ShowWindow(SW_SHOW);
  auto* send = dialog.GetDlgItem(Dlg::IDC_BTN_SEND);
  EXPECT_EQ(SentBy(dialog, Dlg::IDC_BTN_RETRIEVE, 24), "[OUTPUT]RADIOSTAT,ONCE\r\n");
  ASSERT_TRUE(PumpUntil([&] { return dialog.GetDlgItemText(Dlg::IDC_SERIAL_NUMBER) == "SN40321"; }));
  EXPECT_TRUE(send->IsWindowEnabled());
  EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_NETWORK_ID), "12");

  // Out of range: Send is off until the value is back inside.
  dialog.SetDlgItemText(Dlg::IDC_FREQUENCY, "480");
  EXPECT_FALSE(send->IsWindowEnabled());
  EXPECT_EQ(dialog.GetDlgItemText(Dlg::IDC_FREQUENCY_TEXT2), "Max 473.000000");
  // A text that is not wholly a number (a decimal comma, a typing slip) is no valid value, and
  // Send stays off rather than send the digits before the slip.
  const struct {
    UINT edit;
    const char* text;
    UINT check;
  } slips[] = {{Dlg::IDC_FREQUENCY, "460,5", Dlg::IDC_FREQUENCY_TEXT1},
               {Dlg::IDC_THRESHOLD, "-110,5", Dlg::IDC_THRESHOLD_TEXT1},
               {Dlg::IDC_NETWORK_ID, "12abc", Dlg::IDC_NETWORK_ID_TEXT},
               {Dlg::IDC_NETWORK_ID, "12.5", Dlg::IDC_NETWORK_ID_TEXT}};
  dialog.SetDlgItemText(Dlg::IDC_FREQUENCY, "450.125");
  ASSERT_TRUE(send->IsWindowEnabled());
  const std::size_t received = sim->Received().size();
  for (const auto& slip : slips) {
    SCOPED_TRACE(slip.text);
    const QString valid = dialog.GetDlgItemText(slip.edit);
    dialog.SetDlgItemText(slip.edit, slip.text);
    EXPECT_FALSE(dialog.GetDlgItemText(slip.check).endsWith("Valid"));
    EXPECT_FALSE(send->IsWindowEnabled());
    // Sent by hand all the same: nothing goes out.
    dialog.SendMessage(WM_COMMAND, Dlg::IDC_BTN_SEND, 0);
    dialog.SetDlgItemText(slip.edit, valid);
    EXPECT_TRUE(send->IsWindowEnabled());
  }
  EXPECT_EQ(boxes.Count(), std::size(slips));
  ASSERT_TRUE(PumpAnswered(*sim));
  EXPECT_EQ(WithoutMarkers(sim->Received()).size(), received);

  dialog.SetDlgItemText(Dlg::IDC_FREQUENCY, " 460.5 ");
  dialog.SetDlgItemText(Dlg::IDC_NETWORK_ID, "77");
  EXPECT_TRUE(send->IsWindowEnabled());
  const std::string line = "[RADIO]ON,460.500000,500,-110.000000,77,12.5,1\r\n[OUTPUT]RADIOSTAT,ONCE\r\n";
  EXPECT_EQ(SentBy(dialog, Dlg::IDC_BTN_SEND, line.size()), line);
  // The receiver keeps the settings once it handled the line, which may be after it got it.
  EXPECT_TRUE(PumpUntil([&] { return sim->Setup().RadioSettings() == "ON,460.500000,500,-110.000000,77,12.5,1"; }))
      << sim->Setup().RadioSettings();
  ASSERT_TRUE(PumpUntil([&] { return dialog.GetDlgItemText(Dlg::IDC_FREQUENCY) == "460.500000"; }));
  EXPECT_TRUE(dialog.GetStatusText().startsWith("[RADIO]ON,460.500000,500,-110.000000,77,12.5,1"));
  EXPECT_EQ(boxes.Count(), std::size(slips));
}
