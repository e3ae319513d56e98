// The loader's options dialog on its own and behind the loader's Options button.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QTimer>

#include <fstream>
#include <iterator>

#include "loaders/ConfigureUnifileProgressDlg.h"
#include "loaders/UnifileOptions.h"
#include "tests/loaders/unified/UnifiedDialogFixture.h"
#include "tests/toolkit/QtPump.h"
#include "toolkit/Controls.h"

using Opt = CUnifileOptions;

namespace {

bool Enabled(CDialog& dialog, UINT id) { return dialog.GetDlgItem(id)->IsWindowEnabled(); }

// The Packets choice shown, "1" to "7"; 0 when no button is checked.
int PacketsShown(CDialog& dialog) {
  for (std::size_t k = 0; k < Opt::kPacketRadios.size(); ++k)
    if (dialog.IsDlgButtonChecked(Opt::kPacketRadios[k])) return static_cast<int>(k) + 1;
  return 0;
}

// The options dialog that the loader opened modally, once it is up.
CUnifileOptions* OpenOptions() {
  CUnifileOptions* options = nullptr;
  RunQtUntil([&] {
    options = dynamic_cast<CUnifileOptions*>(CWnd::FromWidget(QApplication::activeModalWidget()));
    return options != nullptr;
  });
  return options;
}

}  // namespace

TEST(UnifileOptions, DefaultsRestoreAndTheFileEntryFollowsTheCopyBox) {
  Opt options(nullptr);
  options.SetPacketCount(4);
  QTimer::singleShot(0, [&] {
    // The loader's defaults: "4", Error and User.
    EXPECT_EQ(PacketsShown(options), 4);
    EXPECT_TRUE(options.IsDlgButtonChecked(Opt::IDC_CHECK_ERROR));
    EXPECT_TRUE(options.IsDlgButtonChecked(Opt::IDC_CHECK_USER));
    EXPECT_FALSE(options.IsDlgButtonChecked(Opt::IDC_CHECK_STATE_MACHINE));
    EXPECT_FALSE(Enabled(options, Opt::IDC_EDIT_DEBUG_FILE));
    for (int k = 0; k < Opt::kTestRecoveryFlags; ++k) EXPECT_FALSE(Enabled(options, Opt::IDC_CHECK_TEST_RECOVERY + static_cast<UINT>(k)));
    // Every caption whole in its control; a picture for a look.
    const QImage picture = UnifiedDialogTest::Screenshot(options, "unifile-options.png");
    EXPECT_EQ(picture.size(), options.GetWidget()->size() * picture.devicePixelRatio());
    // The template's boxes are tight: each caption must fit beside its indicator.
    for (QAbstractButton* button : options.GetWidget()->findChildren<QAbstractButton*>()) {
      const int room = button->width() - (button->isCheckable() ? 20 : 8);
      EXPECT_LE(QFontMetrics(button->font()).horizontalAdvance(button->text().remove('&')), room)
          << button->text().toStdString();
    }
    // The copy box enables the file entry and disables it again.
    options.GetDlgItemAs<CButton>(Opt::IDC_CHECK_COPY_TO_FILE)->Click();
    EXPECT_TRUE(Enabled(options, Opt::IDC_EDIT_DEBUG_FILE));
    options.SetDlgItemText(Opt::IDC_EDIT_DEBUG_FILE, "/tmp/unifile-debug.log");
    options.GetDlgItemAs<CButton>(Opt::IDC_CHECK_COPY_TO_FILE)->Click();
    EXPECT_FALSE(Enabled(options, Opt::IDC_EDIT_DEBUG_FILE));
    options.GetDlgItemAs<CButton>(Opt::IDC_CHECK_COPY_TO_FILE)->Click();
    options.GetDlgItemAs<CButton>(Opt::kPacketRadios[6])->Click();
    options.GetDlgItemAs<CButton>(Opt::IDC_CHECK_LOAD_DATA)->Click();
    options.GetDlgItemAs<CButton>(Opt::IDC_CHECK_USER)->Click();
    // Restore Defaults: "4", Error and User only, no copy, no file name.
    options.GetDlgItemAs<CButton>(Opt::IDC_BTN_RESTORE_DEFAULTS)->Click();
    EXPECT_EQ(PacketsShown(options), 4);
    EXPECT_FALSE(options.IsDlgButtonChecked(Opt::IDC_CHECK_LOAD_DATA));
    EXPECT_TRUE(options.IsDlgButtonChecked(Opt::IDC_CHECK_USER));
    EXPECT_FALSE(options.IsDlgButtonChecked(Opt::IDC_CHECK_COPY_TO_FILE));
    EXPECT_EQ(options.GetDlgItemText(Opt::IDC_EDIT_DEBUG_FILE), "");
    options.GetDlgItemAs<CButton>(IDOK)->Click();
  });
  EXPECT_EQ(options.DoModal(), IDOK);
  EXPECT_EQ(options.GetPacketCount(), 4);
  EXPECT_EQ(options.m_bDebugToFile, 0);
  // Counts outside 1 to 7.
  options.SetPacketCount(0);
  EXPECT_EQ(options.GetPacketCount(), 1);
  options.SetPacketCount(9);
  EXPECT_EQ(options.GetPacketCount(), 7);
}

TEST_F(UnifiedDialogTest, OptionsTakenBackOnOkOnlyAndTheDebugFileWritten) {
  Connect();
  WriteImageFile(Image("PENTREL NAV APP", PatternBytes(3000, 20), 0x00100000));
  CTempSRecordFile debug("");
  CConfigureUnifileProgressDlg dialog(QString::fromStdString(m_file->Path()), 1, 3, {}, 57600, false, -1, nullptr);
  RunModal(dialog, [&] {
    // Cancel after changes leaves the loader's settings as they were.
    QTimer::singleShot(0, [&] {
      CUnifileOptions* options = OpenOptions();
      ASSERT_NE(options, nullptr);
      options->GetDlgItemAs<CButton>(Opt::kPacketRadios[6])->Click();
      options->GetDlgItemAs<CButton>(Opt::IDC_CHECK_STATE_MACHINE)->Click();
      options->GetDlgItemAs<CButton>(IDCANCEL)->Click();
    });
    dialog.SendCommand(CConfigureUnifileProgressDlg::IDC_BTN_OPTIONS);
    EXPECT_EQ(dialog.PacketCount(), 4);
    EXPECT_FALSE(dialog.LogSwitches().bDebugStateMachine);
    // OK: seven frames a round and the trace copied to the file.
    QTimer::singleShot(0, [&] {
      CUnifileOptions* options = OpenOptions();
      ASSERT_NE(options, nullptr);
      options->GetDlgItemAs<CButton>(Opt::kPacketRadios[6])->Click();
      options->GetDlgItemAs<CButton>(Opt::IDC_CHECK_STATE_MACHINE)->Click();
      options->GetDlgItemAs<CButton>(Opt::IDC_CHECK_COPY_TO_FILE)->Click();
      options->SetDlgItemText(Opt::IDC_EDIT_DEBUG_FILE, QString::fromStdString(debug.Path()));
      options->GetDlgItemAs<CButton>(IDOK)->Click();
    });
    dialog.SendCommand(CConfigureUnifileProgressDlg::IDC_BTN_OPTIONS);
    EXPECT_EQ(dialog.PacketCount(), 7);
    EXPECT_TRUE(dialog.LogSwitches().bDebugStateMachine);
    EXPECT_TRUE(dialog.LogSwitches().bDebugToFile);
    Click(dialog, CConfigureUnifileProgressDlg::IDC_BTN_START);
    ASSERT_TRUE(RunLoad(dialog, [&] { return dialog.Loader()->Finished() || dialog.Loader()->Failed(); }));
    EXPECT_TRUE(dialog.Loader()->Finished());
  });
  // State-machine lines go to the file alone; user lines to both.
  std::ifstream in(debug.Path());
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[sm] state change: move to: WaitLoadData"), std::string::npos);
  EXPECT_NE(text.find("Total Bytes Downloaded: 3000"), std::string::npos);
  EXPECT_EQ(dialog.GetDlgItemText(CConfigureUnifileProgressDlg::IDC_LOG).indexOf("[sm] "), -1);
}
