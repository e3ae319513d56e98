// Inputs that are no log, picked in the program's own tool dialogs: a named pipe nobody writes is
// refused by playback, Data Parsing and RINEX at once, and the program stays responsive and closes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QTimer>

#include <string>

#include "app/MainFrame.h"
#include "app/ZelviorApp.h"
#include "dialogs/ConfigureRinexConvDlg.h"
#include "dialogs/ConfigureSimulationDlg.h"
#include "dialogs/DumpKivo.h"
#include "io/TVXVeviROConfigurator.h"
#include "shell/ShellIds.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"

namespace {

TEST(HostileInputs, APipeIsRefusedByEveryToolAndTheProgramStillCloses) {
  ScopedConfigHome home;
  ScriptedMessageBoxes boxes;
  TempDir folder;
  const std::string pipe = folder.File("pipe.DAT").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_TRUE(theApp.InitInstance());
  CMainFrame* frame = theApp.m_pMainWnd;

  const struct {
    int tool;
    UINT edit;
    UINT button;
    std::string box;
  } cases[] = {
      {IDS_TOOL_SIMULATION, CConfigureSimulationDlg::IDC_FILE, CConfigureSimulationDlg::IDC_BTN_PLAY,
       "Cannot open input file.\n" + pipe + " is not a regular file."},
      {IDS_TOOL_DATA_PARSING, DumpKivo::IDC_BROWSE_INPUT_FILE, DumpKivo::IDC_BTN_START, pipe + " is not a regular file."},
      {IDS_TOOL_RINEX, CConfigureRinexConvDlg::IDC_BROWSE_INPUT, CConfigureRinexConvDlg::IDC_BTN_START,
       pipe + " is not a regular file. Please specify another and try again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    CConfigureBaseDlg* dialog = frame->FindToolDialog(c.tool);
    ASSERT_NE(dialog, nullptr);
    dialog->SetDlgItemText(c.edit, QString::fromStdString(pipe));
    if (c.tool == IDS_TOOL_DATA_PARSING) {
      dialog->GetDlgItemAs<CListCtrl>(DumpKivo::IDC_LIST_DUMPERS)->SetCheck(0, TRUE);
      dialog->SetDlgItemText(DumpKivo::IDC_EDIT_TRUTH, "371520.5:-1223015.5:12.3");
    }
    if (c.tool == IDS_TOOL_RINEX) {
      dialog->SetDlgItemText(CConfigureRinexConvDlg::IDC_BROWSE_OUTPUT, QString::fromStdString(folder.Path().string()));
    }
    boxes.Clear();
    dialog->SendMessage(WM_COMMAND, c.button, 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, c.box);
  }
  // The window's thread goes on taking events, and closing the frame ends the program.
  bool ticked = false;
  QTimer::singleShot(0, [&] { ticked = true; });
  EXPECT_TRUE(RunEventsUntil([&] { return ticked; }));
  frame->PostMessage(WM_CLOSE);
  EXPECT_EQ(theApp.Run(), 0);
  EXPECT_EQ(theApp.m_pMainWnd, nullptr);
  CTVXVeviROConfigurator::DestroyInstance();
}

}  // namespace
