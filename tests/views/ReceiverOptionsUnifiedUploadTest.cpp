// The File Upload pane's unified choice: Upload runs the receiver's identification modally with
// the file box's path, against a receiver connected on a pseudo-terminal.

#include <gtest/gtest.h>

#include <QWidget>

#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"
#include "loaders/ConfigureUnifileDlg.h"
#include "tests/common/ModalWatch.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/simreceiver/SimReceiver.h"
#include "tests/toolkit/QtPump.h"
#include "toolkit/Controls.h"
#include "views/NewMessageViewReceiverOptions.h"

using Pane = CReceiverOptionsPaneFileUpload;

TEST(ReceiverOptionsUnifiedUpload, UploadRunsTheIdentificationWithTheFilesPath) {
  CFakeShell shell;
  ScriptedMessageBoxes boxes;
  RegisterVeviROPortDevices();
  std::unique_ptr<CSimReceiver> sim = CSimReceiver::Create(CSimReceiver::Link::Pty, {115200, ""});
  TempDir folder;
  const std::string images = folder.WriteFile("receiver-images.hex", "S00600004844521B\n").string();
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  ASSERT_TRUE(manager->OpenPort(sim->DevicePath() + ",115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
  {
    CNewMessageViewReceiverOptions view(nullptr);
    Pane& pane = view.GetFileUploadPane();
    pane.SetDlgItemText(Pane::IDC_EDIT_FILE_NAME, QString::fromStdString(images));
    pane.GetDlgItemAs<CButton>(Pane::IDC_RADIO_UNIFIED_FILE_LOADER)->Click();
    ASSERT_TRUE(pane.GetDlgItem(Pane::IDC_BTN_UPLOAD)->IsWindowEnabled());
    // The identification is modal: this looks at it once it is up and presses its button.
    QString caption;
    bool pinged = false;
    CModalWatch watch(20, [&](QWidget* modal) {
      auto* probe = dynamic_cast<CConfigureUnifileDlg*>(CWnd::FromWidget(modal));
      if (!probe) return;
      watch.Stop();
      caption = probe->GetWindowText();
      pinged = RunQtUntil([&] { return sim->Received().find("[PING]\r\n") != std::string::npos; });
      probe->SendCommand(CConfigureUnifileDlg::IDC_BTN_STOP_SEARCH);
    });
    pane.GetDlgItemAs<CButton>(Pane::IDC_BTN_UPLOAD)->Click();
    EXPECT_FALSE(watch.Watching());
    EXPECT_EQ(caption.toStdString(), "Unifile Loader: " + images);
    EXPECT_TRUE(pinged);
    EXPECT_EQ(boxes.Count(), 0u);
  }
  manager->ClosePort(RECEIVER_PORT_INDEX);
  EXPECT_TRUE(RunQtPosted());  // what the closing posted
}
