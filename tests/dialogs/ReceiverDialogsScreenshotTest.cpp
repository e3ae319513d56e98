// The quick-start, almanac, navigation-mode, battery and radio dialogs as the eye sees them, each
// filled with what the receiver reports: whole captions, nothing outside the dialog, the values
// and the bars drawn; a PNG of each under the build tree.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QProgressBar>

#include <cmath>
#include <set>

#include "dialogs/ConfigureAlm1BDlg.h"
#include "dialogs/ConfigureNavModeDlg.h"
#include "dialogs/ConfigurePentrelBattery.h"
#include "dialogs/ConfigurePentrelRadio.h"
#include "dialogs/ConfigureQRXQuickStartDlg.h"
#include "dialogs/ConfigureQRXQuickStartStatusDlg.h"
#include "io/TVXVeviROPacket.h"
#include "tests/common/Screenshot.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/dialogs/DialogLook.h"
#include "tests/shellfake/FakeShell.h"
#include "toolkit/Controls.h"
#include "toolkit/DialogTemplate.h"

namespace {

// The number of different colours on a grid of every third pixel.
int CountColours(const QImage& image) {
  // The set keeps a colour once however often it occurs, so a blank picture counts as 1 and fails
  // the check in Shoot, which wants more than 4.
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3) {
    for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
  }
  return static_cast<int>(colours.size());
}

// Hands the dialog a reply as if it had been received, with no port or simulated receiver behind
// it. The packet lives on this function's stack, so the dialog may use the pointer only during the
// call.
void DeliverText(CConfigureBaseDlg& dialog, const std::string& text) {
  CTVXVeviROPacket packet(text.data(), text.size(), PACKET_KIND_KIVO, 1);
  dialog.ProcRxMessage(&packet);
}

// The share of the bar's row, from its left edge, drawn in a colour other than its right end's:
// about the bar's position.
double FilledShare(QWidget* dialog, const QImage& image, CProgressCtrl* progress) {
  // The picture is of the whole dialog, so the bar's corner is mapped into the dialog's
  // coordinates before pixels are read.
  QWidget* bar = progress->Bar();
  const QRect r(bar->mapTo(dialog, QPoint(0, 0)), bar->size());
  const int y = r.center().y();
  // The right end serves as the sample of the unfilled colour, so the bar must not be full: at 100
  // percent the sample would be the fill itself and the share would come out near 0.
  const QRgb empty = image.pixel(r.right() - 3, y);
  int filled = 0;
  // A few pixels at both ends are skipped to keep the bar's edges out of the count.
  for (int x = r.left() + 3; x < r.right() - 3; ++x)
    if (image.pixel(x, y) != empty) ++filled;
  return static_cast<double>(filled) / (r.width() - 6);
}

// Shows the dialog, checks it as the eye would, saves it and answers the picture.
QImage Shoot(CDialog& dialog, const QString& caption, const QString& name) {
  // Callers deliver their replies before this call, so the picture shows the filled dialog. The
  // checks here are EXPECTs because a fatal ASSERT cannot be used in a function that returns a
  // value.
  dialog.ShowWindow(SW_SHOW);
  QWidget* widget = dialog.GetWidget();
  EXPECT_EQ(widget->windowTitle(), caption);
  EXPECT_TRUE(ClippedCaptions(widget).isEmpty()) << ClippedCaptions(widget).join(", ").toStdString();
  const QPixmap shot = widget->grab();
  const auto dialogTemplate = LoadDialogTemplate(dialog.GetTemplateId());
  EXPECT_TRUE(dialogTemplate.has_value());
  // A failed EXPECT does not stop the function, so the template is tested again before it is
  // dereferenced.
  if (dialogTemplate) {
    // The template's size is in dialog units; MapDialogRect turns it into pixels, the measure of
    // the grabbed picture.
    EXPECT_EQ(shot.size(), dialog.MapDialogRect(QRect(QPoint(0, 0), dialogTemplate->size)).size());
  }
  EXPECT_FALSE(WriteScreenshot(shot.toImage(), name.toStdString()).isNull()) << name.toStdString();
  const QImage image = shot.toImage();
  EXPECT_GT(CountColours(image), 4);
  return image;
}

}  // namespace

TEST(ReceiverDialogsScreenshot, QuickStartEntryAndStatus) {
  // Declared ahead of the dialogs so that it is destroyed after them; the other tests keep the
  // same order.
  CFakeShell shell;
  CConfigureQRXQuickStartDlg entry(nullptr);
  DeliverText(entry, "[SETPOSITION]51,30,0.000000,-2,15,0.000000,45.500000\r\n");
  Shoot(entry, "Corvanta QuickStart", "quickstart_entry.png");
  CTVXLatLonControl& control = entry.LatLonControl();
  // The expected texts are built with whichever format the control has selected, so the test does
  // not depend on the default one.
  const int format = control.FormatList().GetCurSel();
  EXPECT_EQ(control.LatitudeEdit().GetWindowText(), FormatLatLonAngle(51.5, format, false));
  // The edit shows the size of the angle without its minus, 2.25, while GetLongitude still answers
  // -2.25.
  EXPECT_EQ(control.LongitudeEdit().GetWindowText(), FormatLatLonAngle(2.25, format, true));
  EXPECT_DOUBLE_EQ(control.GetLongitude(), -2.25);
  EXPECT_DOUBLE_EQ(control.GetHeight(), 45.5);
  // The control fills its place inside the group box.
  const QRect place = entry.MapDialogRect(QRect(47, 18, 210, 60));
  EXPECT_EQ(control.GetWidget()->geometry(), place);

  // Create opens the dialog without a modal loop, so the test can deliver a status itself and take
  // the picture. 10 cycles of 40 should fill a quarter of the bar.
  CConfigureQRXQuickStartStatusDlg status(51.5, -2.25, 45.5, nullptr);
  ASSERT_TRUE(status.Create(CConfigureQRXQuickStartStatusDlg::IDD, nullptr));
  DeliverText(status, "[QRXQUICKSTART]2,40,10,0,0\r\n");
  const QImage image = Shoot(status, "QRX QuickStart Status", "quickstart_status.png");
  EXPECT_EQ(status.GetDlgItemText(CConfigureQRXQuickStartStatusDlg::IDC_STATUS), "Quick start in progress...");
  EXPECT_FALSE(status.GetDlgItem(CConfigureQRXQuickStartStatusDlg::IDC_BTN_CLOSE_STATUS)->IsWindowEnabled());
  auto* progress = status.GetDlgItemAs<CProgressCtrl>(CConfigureQRXQuickStartStatusDlg::IDC_PROGRESS);
  ASSERT_TRUE(progress);
  EXPECT_NEAR(FilledShare(status.GetWidget(), image, progress), 0.25, 0.08);
}

TEST(ReceiverDialogsScreenshot, Almanac) {
  CFakeShell shell;
  CConfigureAlm1BDlg dialog(nullptr);
  // A file name alone must not enable Inject; Save is available all the same.
  dialog.SetDlgItemText(CConfigureAlm1BDlg::IDC_FILENAME, "/home/surveyor/almanac/week2200.dat");
  Shoot(dialog, "ALM1B", "almanac.png");
  EXPECT_TRUE(dialog.GetDlgItem(CConfigureAlm1BDlg::IDC_BTN_SAVE)->IsWindowEnabled());
  EXPECT_FALSE(dialog.GetDlgItem(CConfigureAlm1BDlg::IDC_BTN_INJECT)->IsWindowEnabled());
}

TEST(ReceiverDialogsScreenshot, NavigationModes) {
  CFakeShell shell;
  CConfigureNavModeDlg dialog(nullptr);
  // Each reply reports one mode, so the dialog has to gather its state over several messages. Only
  // the last one, CVQRX, has its button checked below.
  for (const char* reply : {"[PRDGPSMODE]RTCM1,OFF\r\n", "[PRDGPSMODE]WAASEGNOS,ON\r\n", "[PRDGPSMODE]CVQRX,ON\r\n"})
    DeliverText(dialog, reply);
  Shoot(dialog, "Set Navigation Modes", "navigation_modes.png");
  EXPECT_EQ(dialog.IsDlgButtonChecked(CConfigureNavModeDlg::IDC_CVQRX_ON), BST_CHECKED);
}

TEST(ReceiverDialogsScreenshot, Battery) {
  CFakeShell shell;
  CConfigurePentrelBattery dialog(nullptr);
  // The bars show the 20.9 and the -30. The -30 is expected 15 degrees above the bottom, which
  // puts the bottom at -45; 20.9 then lies 65.9 above it, and the difference from the 65 used
  // below is far inside the tolerance.
  DeliverText(dialog, "[BATSTAT]BAT1,1,12.6,8.1,20.9,GOOD,7.2,-30,LOW\r\n");
  DeliverText(dialog, "[PWALARMLVL]1,7.0,7.2,7.4\r\n");
  const QImage image = Shoot(dialog, dialog.GetWidget()->windowTitle(), "battery.png");
  auto* bar1 = dialog.GetDlgItemAs<CProgressCtrl>(CConfigurePentrelBattery::IDC_BATTERY1_THERMOMETER);
  auto* bar2 = dialog.GetDlgItemAs<CProgressCtrl>(CConfigurePentrelBattery::IDC_BATTERY2_THERMOMETER);
  // Both bars are dereferenced below, so a missing one has to end the test here.
  ASSERT_TRUE(bar1 && bar2);
  // 65 and 15 degrees above the bottom of the 120-degree scale.
  EXPECT_NEAR(FilledShare(dialog.GetWidget(), image, bar1), 65.0 / 120, 0.08);
  EXPECT_NEAR(FilledShare(dialog.GetWidget(), image, bar2), 15.0 / 120, 0.08);
  // The filled part in the thermometer's grey.
  QWidget* bar = bar1->Bar();
  // A quarter of the way along is well inside the fill, as this bar is filled to a little over
  // half.
  const QColor fill = image.pixelColor(bar->mapTo(dialog.GetWidget(), QPoint(bar->width() / 4, bar->height() / 2)));
  // Grey has nearly equal red, green and blue, so the two differences together must stay small;
  // the next check then bounds the brightness.
  EXPECT_LT(std::abs(fill.red() - fill.blue()) + std::abs(fill.green() - fill.blue()), 12);
  EXPECT_NEAR(fill.red(), 128, 40);
  EXPECT_EQ(dialog.GetDlgItemText(CConfigurePentrelBattery::IDC_POWER_SOURCE), "Power Source : Using Battery 1");
}

TEST(ReceiverDialogsScreenshot, Radio) {
  CFakeShell shell;
  CConfigurePentrelRadio dialog(nullptr);
  // One reply fills the whole dialog, units included in its fields. The serial number checked
  // below is the seventh of the nine.
  DeliverText(dialog, "[RADIOSTAT]-95 dBm,450.1250 MHz,500 mW,-110 dBm,12,V2.10,SN40321,12.5 kHz,2\r\n");
  Shoot(dialog, "CV-7140 Radio Configuration And Status", "radio.png");
  EXPECT_EQ(dialog.GetDlgItemText(CConfigurePentrelRadio::IDC_SERIAL_NUMBER), "SN40321");
  EXPECT_TRUE(dialog.GetDlgItem(CConfigurePentrelRadio::IDC_BTN_SEND)->IsWindowEnabled());
}
