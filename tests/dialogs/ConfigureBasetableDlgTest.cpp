// The reference location editor: its fields' checks, and the one "[BASETABLE]ADD" line OK sends
// to a simulated receiver.
#include <gtest/gtest.h>

#include "dialogs/ConfigureBasetableDlg.h"
#include "dialogs/ReferenceLocation.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/dialogs/ReceiverMarkers.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/simreceiver/SimReceiver.h"
#include "tests/toolkit/QtPump.h"

namespace {

using BasetableDlg = CConfigureBasetableDlg;

// Members live in the fixture, so they outlast each test's dialog and receiver, which are locals
// of the test body. TearDown() runs after those locals are gone and while the members still exist.
class BasetableEditorTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterVeviROPortDevices(); }
  // The connection manager is one shared instance. Dropping it here keeps a port opened by one
  // test from being seen as connected by the next, which OkWithoutAReceiverSaysSoAndStaysOpen
  // relies on.
  void TearDown() override { CTVXVeviROConfigurator::DestroyInstance(); }
  // The editor as a window of its own (the pane runs it modally; its handlers are the same).
  std::unique_ptr<BasetableDlg> Open(const QString& location = {}, const QString& latitude = {}, const QString& longitude = {},
                            const QString& altitude = {}) {
    auto dialog = std::make_unique<BasetableDlg>(nullptr, location, latitude, longitude, altitude);
    // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be used
    // in a function that returns the dialog.
    EXPECT_TRUE(dialog->Create(BasetableDlg::IDD, nullptr));
    return dialog;
  }
  static void Type(BasetableDlg& dialog, const QString& location, const QString& latitude, const QString& longitude,
                   const QString& altitude) {
    // Setting the text counts as an edit, just as typing does. The tests read the OK button
    // straight afterwards without running the event loop, so the dialog has to react within these
    // calls.
    dialog.SetDlgItemText(BasetableDlg::IDC_EDIT_LOCATION, location);
    dialog.SetDlgItemText(BasetableDlg::IDC_EDIT_LATITUDE, latitude);
    dialog.SetDlgItemText(BasetableDlg::IDC_EDIT_LONGITUDE, longitude);
    dialog.SetDlgItemText(BasetableDlg::IDC_EDIT_ALTITUDE, altitude);
  }
  static bool OkEnabled(BasetableDlg& dialog) { return dialog.GetDlgItem(IDOK)->IsWindowEnabled() != FALSE; }
  // The caller has to keep the returned receiver alive while it uses the link. The dialog is not
  // handed it: the two meet only through the manager's port at RECEIVER_PORT_INDEX.
  std::unique_ptr<CSimReceiver> Connect() {
    auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
    EXPECT_TRUE(CTVXVeviROConfigurator::GetInstance()->OpenPort(sim->DevicePath() + ",115200,N,KIVO,0,0", true,
                                                               RECEIVER_PORT_INDEX));
    return sim;
  }

  CFakeShell shell;
  ScriptedMessageBoxes boxes;
};

}  // namespace

TEST(ReferenceLocationText, NumbersAreReadWholeOrNotAtAll) {
  EXPECT_EQ(ParseDecimalText("45.7"), 45.7);
  EXPECT_EQ(ParseDecimalText(" -1.25 "), -1.25);
  EXPECT_EQ(ParseDecimalText("+3"), 3.0);
  EXPECT_EQ(ParseDecimalText("-0.5"), -0.5);
  // A plain strtod() would take "1e5", "nan" and "inf", and would read "12abc" as 12 and "1.2.3"
  // as 1.2. Here the whole text has to be a plain decimal number.
  for (const char* bad : {"", " ", "abc", "12abc", "1.2.3", "-", ".", "1e5", "nan", "inf", "--1"}) {
    EXPECT_FALSE(ParseDecimalText(bad)) << bad;
  }
  EXPECT_EQ(ParseWholeText(" 12"), 12);
  // A fraction is refused, not cut down to 12.
  EXPECT_FALSE(ParseWholeText("12.5"));
  EXPECT_FALSE(ParseWholeText("x"));
}

TEST(ReferenceLocationText, TheAddLineCarriesTheSignOfSmallNegativeCoordinates) {
  // The last two arguments are the decimals of the seconds and of the altitude. 51.5 becomes 51
  // degrees, 30 minutes, 0.0000 seconds, and the sign of -1.25 stands on the degrees alone: -1,15.
  EXPECT_EQ(FormatBaseTableAdd(7, 51.5, -1.25, 80, 4, 4), "[BASETABLE]ADD,7,51,30,0.0000,-1,15,0.0000,80.0000\r\n");
  // The whole degrees of -0.5 are 0, and an integer 0 has no sign. It has to be written as "-0",
  // or the point would move to the other side of the equator.
  EXPECT_EQ(FormatBaseTableAdd(1, -0.5, -0.25, -12.5, 5, 8),
            "[BASETABLE]ADD,1,-0,30,0.00000,-0,15,0.00000,-12.50000000\r\n");
  EXPECT_EQ(FormatBaseTableAdd(2, -33.5, 0.0, 0, 5, 8), "[BASETABLE]ADD,2,-33,30,0.00000,0,0,0.00000,0.00000000\r\n");
  // Seconds that round to 60 at the written precision carry into the minutes and the degrees.
  EXPECT_EQ(FormatBaseTableAdd(3, 51.49999999, -1.99999999, 10, 4, 0), "[BASETABLE]ADD,3,51,30,0.0000,-2,0,0.0000,10\r\n");
  // The same latitude as above, with one more decimal: its seconds are 59.999964, which four
  // decimals round to 60.0000 and carry, while five give 59.99996 and leave 29 minutes.
  EXPECT_EQ(FormatBaseTableAdd(4, 51.49999999, -0.99999999, 10, 5, 0), "[BASETABLE]ADD,4,51,29,59.99996,-0,59,59.99996,10\r\n");
}

TEST_F(BasetableEditorTest, OkIsEnabledOnlyOnceEveryFieldWasEditedIntoAValidValue) {
  auto dialog = Open();
  EXPECT_EQ(dialog->GetDlgItemText(BasetableDlg::IDC_STATIC_LOCATION), "Location: (1 to 200)");
  EXPECT_EQ(dialog->GetDlgItemText(BasetableDlg::IDC_STATIC_ALTITUDE), "Altitude: (1 to 8 digits)");
  EXPECT_FALSE(OkEnabled(*dialog));
  Type(*dialog, "12", "51.5", "-1.25", "-100");
  EXPECT_TRUE(OkEnabled(*dialog));
  // Each bad value disables OK again: out of range, not a number, too long.
  const struct {
    UINT id;
    const char* text;
  } bad[] = {{BasetableDlg::IDC_EDIT_LOCATION, "0"},         {BasetableDlg::IDC_EDIT_LOCATION, "201"},
             {BasetableDlg::IDC_EDIT_LOCATION, "12.5"},      {BasetableDlg::IDC_EDIT_LATITUDE, "90.9"},
             {BasetableDlg::IDC_EDIT_LATITUDE, "abc"},       {BasetableDlg::IDC_EDIT_LATITUDE, ""},
             {BasetableDlg::IDC_EDIT_LONGITUDE, "-180.01"},  {BasetableDlg::IDC_EDIT_LONGITUDE, "1x"},
             {BasetableDlg::IDC_EDIT_ALTITUDE, "123456789"}, {BasetableDlg::IDC_EDIT_ALTITUDE, "abc"}};
  // Each round starts and ends with four valid fields. Without putting the good text back, the
  // first bad value would keep OK disabled and the later cases would prove nothing.
  for (const auto& field : bad) {
    const QString good = dialog->GetDlgItemText(field.id);
    dialog->SetDlgItemText(field.id, field.text);
    EXPECT_FALSE(OkEnabled(*dialog)) << field.id << " " << field.text;
    dialog->SetDlgItemText(field.id, good);
    EXPECT_TRUE(OkEnabled(*dialog)) << field.id;
  }
}

TEST_F(BasetableEditorTest, APresetEntryWaitsForEveryFieldToBeEdited) {
  auto dialog = Open("12", " 51.5", "-1.25", "80");
  EXPECT_EQ(dialog->GetDlgItemText(BasetableDlg::IDC_EDIT_LATITUDE), " 51.5");
  EXPECT_FALSE(OkEnabled(*dialog));
  dialog->SetDlgItemText(BasetableDlg::IDC_EDIT_LOCATION, "13");
  // The same number as the preset " 51.5" without its blank: the field counts as edited although
  // its value is unchanged.
  dialog->SetDlgItemText(BasetableDlg::IDC_EDIT_LATITUDE, "51.5");
  dialog->SetDlgItemText(BasetableDlg::IDC_EDIT_LONGITUDE, "-1.5");
  // All four values are valid by now, but the altitude is still the preset one.
  EXPECT_FALSE(OkEnabled(*dialog));
  dialog->SetDlgItemText(BasetableDlg::IDC_EDIT_ALTITUDE, "81");
  EXPECT_TRUE(OkEnabled(*dialog));
}

// OK checks every field again (the Enter key reaches it whatever the button's state) and refuses
// with the field's message; nothing is sent and the editor stays open.
TEST_F(BasetableEditorTest, OkRefusesBadValuesWithTheirMessages) {
  auto sim = Connect();
  const struct {
    // Each row spoils one field and leaves the other three valid, so the message shows which check
    // refused it.
    const char *location, *latitude, *longitude, *altitude, *message;
  } cases[] = {
      {"0", "10", "10", "5", "Please enter a storage location between 1 and 200."},
      {"x", "10", "10", "5", "Please enter a storage location between 1 and 200."},
      {"1", "90.9", "10", "5", "Please enter a latitude between -90 and 90."},
      {"1", "abc", "10", "5", "Please enter a latitude between -90 and 90."},
      {"1", "", "10", "5", "Please enter a latitude between -90 and 90."},
      {"1", "10", "180.5", "5", "Please enter a longitude between -180 and 180."},
      {"1", "10", "10", "", "Please enter a value for Altitude."},
      {"1", "10", "10", "45.7.1", "Please enter a value for Altitude."},
  };
  for (const auto& c : cases) {
    auto dialog = Open();
    dialog->ShowWindow(SW_SHOW);
    Type(*dialog, c.location, c.latitude, c.longitude, c.altitude);
    boxes.Clear();
    dialog->OnOK();
    // Fatal, because the next line reads the last box and needs one to exist.
    ASSERT_EQ(boxes.Count(), 1u) << c.message;
    EXPECT_EQ(boxes.Last().text, c.message);
    EXPECT_TRUE(dialog->IsWindowVisible());
    EXPECT_TRUE(dialog->GetSentCommand().empty());
  }
  // An empty buffer read at once could mean that bytes are still on their way, so the receiver has
  // to answer first. One look after the loop covers every case.
  ASSERT_TRUE(PumpAnswered(*sim));
  EXPECT_EQ(WithoutMarkers(sim->Received()), "");
}

TEST_F(BasetableEditorTest, OkWithoutAReceiverSaysSoAndStaysOpen) {
  auto dialog = Open();
  dialog->ShowWindow(SW_SHOW);
  // All four values are valid, so the missing link is the only reason left to refuse.
  Type(*dialog, "3", "45", "7", "12");
  dialog->OnOK();
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Last().text.find("not connected"), std::string::npos);
  EXPECT_TRUE(dialog->IsWindowVisible());
  EXPECT_NE(dialog->GetResult(), IDOK);
}

TEST_F(BasetableEditorTest, OkSendsTheLocationWithDecimalsAndTheReceiverKeepsIt) {
  auto sim = Connect();
  auto dialog = Open();
  dialog->ShowWindow(SW_SHOW);
  Type(*dialog, "12", "51.5", "-0.25", "45.7");
  dialog->OnOK();
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_EQ(dialog->GetResult(), IDOK);
  EXPECT_FALSE(dialog->IsWindowVisible());
  ASSERT_TRUE(sim->WaitReceived("\r\n", kEventWaitMs));
  // Comparing everything received, not searching in it, also shows that no other command went out
  // before the line.
  EXPECT_EQ(sim->Received(), "[BASETABLE]ADD,12,51,30,0.0000,-0,15,0.0000,45.7000\r\n");
  // The bytes arriving and the receiver storing the location are separate steps, so this waits for
  // the entry before the lookups below.
  ASSERT_TRUE(RunQtUntil([&] { return sim->Rtk().Locations().count(12) == 1; })) << "the receiver never kept it";
  // The "-0,15" on the line has to be read back as -(0 + 15/60), so the sign survives the whole
  // trip.
  EXPECT_DOUBLE_EQ(sim->Rtk().Locations()[12].dLongitude, -0.25);
  EXPECT_DOUBLE_EQ(sim->Rtk().Locations()[12].dHeight, 45.7);
}
