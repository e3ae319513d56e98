// The frame refuses its port dialog while the playback dialog plays or pauses a log file.
#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "app/Resource.h"
#include "app/StartupRules.h"
#include "app/ZelviorApp.h"
#include "dialogs/ConfigureCOMPortDlg.h"
#include "dialogs/ConfigureSimulationDlg.h"
#include "io/TVXVeviROConfigurator.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"
#include "tests/simreceiver/SimReceiver.h"

namespace {

TEST(PlaybackConnections, PortDialogRefusedWhileAFilePlaysOrPauses) {
  ScopedConfigHome home;
  ScriptedMessageBoxes boxes;
  TempDir folder;
  theApp.SetRegistryKey(SETTINGS_APP_KEY);
  auto* frame = new CMainFrame;
  theApp.m_pMainWnd = frame;
  ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME_ADVANCED));
  auto* playback = dynamic_cast<CConfigureSimulationDlg*>(frame->FindToolDialog(IDS_TOOL_SIMULATION));
  ASSERT_NE(playback, nullptr);
  std::string log;
  for (std::uint32_t i = 0; i < 50; ++i) log += CSimReceiver::BuildMessage("PVT1B", i);
  playback->SetDlgItemText(CConfigureSimulationDlg::IDC_FILE, QString::fromStdString(folder.WriteFile("a.DAT", log).string()));
  playback->SetDlgItemText(CConfigureSimulationDlg::IDC_INTERVAL, "100");
  playback->OnBtnPlay();
  ASSERT_EQ(frame->GetSimulationState(), SIM_PLAYING);
  for (int state : {SIM_PLAYING, SIM_PAUSED}) {
    ASSERT_EQ(playback->GetPlayState(), state);
    frame->OnConnections();
    EXPECT_EQ(boxes.Last().text, "Please close the simulation to run port configuration!");
    EXPECT_FALSE(frame->GetDockBarTools().GetPortDialog()->IsWindowVisible());
    playback->OnBtnPlay();  // pause, then play again
  }
  playback->OnBtnStop();
  boxes.Clear();
  frame->OnConnections();
  EXPECT_TRUE(frame->GetDockBarTools().GetPortDialog()->IsWindowVisible());
  EXPECT_EQ(boxes.Count(), 0u);
  delete frame;
  theApp.m_pMainWnd = nullptr;
  CTVXVeviROConfigurator::DestroyInstance();
}

}  // namespace
