/*
 * Pairs names with lambdas that open windows lying behind a view, a pane or another dialog of the
 * main frame. The views are looked up once, while the table is built, but nothing opens and no
 * file is written until a caller runs an entry. Entries that use ShowWindow come straight back,
 * while those that use DoModal stay until the dialog ends.
 */
#include "tests/app/InnerWindows.h"

#include "app/EulaDlg.h"
#include "app/MainFrame.h"
#include "dialogs/ConfigureQRXQuickStartStatusDlg.h"
#include "loaders/ConfigureLoadGGM02ProgressDlg.h"
#include "loaders/ConfigureUnifileDlg.h"
#include "loaders/ConfigureUnifileProgressDlg.h"
#include "loaders/UnifileOptions.h"
#include "tests/common/TempDir.h"
#include "views/NewMessageViewChannelStatus.h"
#include "views/NewMessageViewReceiverOptions.h"
#include "views/SolutionPlotPaneSatelliteLocations.h"

std::vector<InnerWindow> InnerWindows(CMainFrame& frame, const TempDir& dir) {
  auto* options = dynamic_cast<CNewMessageViewReceiverOptions*>(frame.FindView(IDS_VIEW_RECEIVER_OPTIONS));
  CMessageViewBase* channels = frame.FindView(IDS_VIEW_CHANNEL_STATUS);
  CMessageViewBase* pvt = frame.FindView(IDS_VIEW_PVT);
  // If one of the three views is missing, or the options view is of another class, the table is
  // empty, and a caller that just loops over it checks nothing.
  if (!options || !channels || !pvt) return {};
  CReceiverOptionsPaneFileUpload* upload = &options->GetFileUploadPane();
  // The lambdas keep pointers by value because they run after this function has returned; the
  // frame, its views and the directory must outlive the table.
  CMainFrame* main = &frame;
  const TempDir* files = &dir;
  return {
      {"Receiver Options: Receiver Firmware, Upload",
       [main, upload] {
         main->ShowView(IDS_VIEW_RECEIVER_OPTIONS);
         upload->GetDlgItemAs<CButton>(CReceiverOptionsPaneFileUpload::IDC_RADIO_RECEIVER_FIRMWARE)->Click();
         upload->GetDlgItemAs<CButton>(CReceiverOptionsPaneFileUpload::IDC_BTN_UPLOAD)->Click();
       }},
      {"Receiver Options: Load GGM02, Upload with a receiver", [options] { options->m_dlgLoadGGM02.ShowWindow(SW_SHOW); }},
      {"Receiver Options: Geoid Height Map, Upload with a receiver", [options] { options->m_dlgLoadGeoid99.ShowWindow(SW_SHOW); }},
      {"a geoid load's progress", [options] { CConfigureLoadGGM02ProgressDlg(&options->m_dlgLoadGGM02).DoModal(); }},
      {"Receiver Options: Unified File Loader, Upload with a receiver",
       [files, upload] { CConfigureUnifileDlg(files->WriteFile("images.s19", "S0030000FC\n").c_str(), upload).DoModal(); }},
      {"the unified loader",
       [files, upload] {
         // c_str() points into the string WriteFile returned; making and running the dialog in one
         // expression keeps a temporary string alive until DoModal ends.
         CConfigureUnifileProgressDlg(files->WriteFile("images.s19", "S0030000FC\n").c_str(), 0, 0, {}, 115200, false, 0, upload).DoModal();
       }},
      {"the unified loader's Options", [upload] { CUnifileOptions(upload).DoModal(); }},
      {"Channel Status: Display Options...", [channels] { channels->SendCommand(CNewMessageViewChannelStatus::ID_CHANNEL_STATUS_OPTIONS); }},
      {"PVT: Solution Plot, Radius", [pvt] { pvt->SendCommand(ID_PLOT_RADIUS); }},
      {"PVT: Solution Plot, Origin, Enter Origin Manually", [pvt] { pvt->SendCommand(ID_PLOT_ORIGIN_MANUAL); }},
      {"Corvanta QuickStart: Start with a receiver",
       [main] { CConfigureQRXQuickStartStatusDlg(45.5, -122.7, 60.0, main->FindToolDialog(IDS_TOOL_QUICKSTART)).DoModal(); }},
      {"Input Terminal: from a file", [main] { main->GetTerminalWnd().OnFromFile(); }},
      {"the licence agreement at the first start", [] { CEulaDlg().DoModal(); }},
  };
}
