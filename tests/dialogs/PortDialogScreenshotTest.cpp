// The port dialog as the eye sees it in each kind: every control inside the dialog, every caption
// whole, the controls of the kind enabled; a PNG of each for a look.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include <set>

#include "tests/common/Screenshot.h"
#include "tests/dialogs/DialogLook.h"
#include "tests/dialogs/PortDialogFixture.h"
#include "toolkit/Controls.h"

using PortDlg = CConfigureCOMPortDlg;

TEST_F(PortDialogTest, EachKindLooksWholeAndEnablesItsOwnControls) {
  // One port for each serial kind. Their nodes lead to /dev/null, which will do because the test
  // lists the ports without connecting.
  AddPort("ttyS0", "/dev/null");
  AddPort("ttyUSB0", "/dev/null");
  AddPort("rfcomm0", "/dev/null");
  PortDlg dialog(nullptr);
  // Filled in before the first shot, so the pictures differ by kind and not by what was typed.
  dialog.GetDlgItemAs<CIPAddressCtrl>(PortDlg::IDC_IPADDRESS)->SetAddress(192, 168, 0, 20);
  dialog.SetDlgItemText(PortDlg::IDC_EDIT_ETH_PORT, "4361");
  dialog.ShowWindow(SW_SHOW);
  struct Kind {
    UINT radio;
    const char* name;
    // What the kind should enable: Bluetooth uses the port box but has no line settings and no
    // baud search, and Ethernet has neither these nor a port.
    bool serialLine, ethernet, autoBaud;
  };
  std::set<QByteArray> looks;
  for (const Kind& kind : {Kind{PortDlg::IDC_RADIO_COM, "com", true, false, true},
                           Kind{PortDlg::IDC_RADIO_BLUETOOTH, "bluetooth", false, false, false},
                           Kind{PortDlg::IDC_RADIO_ETHERNET, "ethernet", false, true, false},
                           Kind{PortDlg::IDC_RADIO_USB, "usb", true, false, true}}) {
    SCOPED_TRACE(kind.name);
    // The same dialog goes through all the kinds, so each must also undo the one before: USB has
    // to bring back the baud box that Ethernet disabled.
    Click(dialog, kind.radio);
    EXPECT_EQ(IsEnabled(dialog, PortDlg::IDC_COMBO_BAUD), kind.serialLine);
    EXPECT_EQ(IsEnabled(dialog, PortDlg::IDC_CHECK_DTR), kind.serialLine);
    EXPECT_EQ(IsEnabled(dialog, PortDlg::IDC_IPADDRESS), kind.ethernet);
    EXPECT_EQ(IsEnabled(dialog, PortDlg::IDC_RADIO_TCP2), kind.ethernet);
    EXPECT_EQ(IsEnabled(dialog, PortDlg::IDC_COMBO_PORT), !kind.ethernet);
    EXPECT_EQ(IsEnabled(dialog, PortDlg::IDC_BTN_AUTO_BAUD), kind.autoBaud);
    EXPECT_TRUE(IsEnabled(dialog, PortDlg::IDC_BTN_CONNECT));

    QWidget* widget = dialog.GetWidget();
    EXPECT_EQ(widget->windowTitle(), "Port Configuration");
    EXPECT_TRUE(ClippedCaptions(widget).isEmpty()) << ClippedCaptions(widget).join(", ").toStdString();
    const QPixmap shot = widget->grab();
    // The template's 290 by 206 dialog units, turned into pixels, must be the size of the picture.
    EXPECT_EQ(shot.size(), dialog.MapDialogRect(QRect(0, 0, 290, 206)).size());
    ASSERT_FALSE(WriteScreenshot(shot.toImage(), std::string("port_dialog_") + kind.name + ".png").isNull());
    // Something is drawn, and each kind looks different.
    const QImage image = shot.toImage();
    std::set<QRgb> colours;
    // Every third pixel each way is enough to tell a drawn dialog from a blank one.
    for (int y = 0; y < image.height(); y += 3) {
      for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 4u);
    // The bytes are copied, since the image is gone at the end of this turn.
    looks.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
  }
  // A set keeps equal pictures once, so two kinds that look alike would leave 3.
  EXPECT_EQ(looks.size(), 4u);
}
