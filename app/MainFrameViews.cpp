// The frame's registries of views and tool dialogs and the commands that show and hide them.

#include "app/MainFrame.h"
#include "app/Resource.h"
#include "dialogs/ConfigureBaseDlg.h"
#include "dialogs/ConfigureCOMPortDlg.h"
#include "dialogs/ConfigureLoggingDlg.h"
#include "dialogs/ConfigureNavModeDlg.h"
#include "dialogs/ConfigurePentrelBattery.h"
#include "dialogs/ConfigurePentrelRadio.h"
#include "dialogs/ConfigureQRXQuickStartDlg.h"
#include "dialogs/ConfigureSimulationDlg.h"
#include "dialogs/ConfigureUserProfileDlg.h"
#include "dialogs/ConfigureRinexConvDlg.h"
#include "dialogs/DumpKivo.h"
#include "platform/MessageBox.h"
#include "toolkit/Resources.h"
#include "views/MessageViewBase.h"
#include "views/MessageViewDashBoard.h"
#include "views/MessageViewRawData.h"
#include "views/NewMessageViewChannelStatus.h"
#include "views/NewMessageViewCorvanta.h"
#include "views/NewMessageViewMeas1b.h"
#include "views/NewMessageViewNmea.h"
#include "views/NewMessageViewPvt1b.h"
#include "views/NewMessageViewReceiverOptions.h"
#include "views/NewMessageViewSkyPlot.h"

void CMainFrame::CreateViewsAndTools() {
  m_strTitle = toolkit::LoadString(IDS_TITLE_ADVANCED);
  SetWindowText(m_strTitle);
  CreateViews();
  CreateTools();
}

void CMainFrame::CreateViews() {
  CMessageTab* tab = &m_wndView.GetMessageTab();
  auto* dashboard = new CMessageViewDashBoard(tab);
  AddView(IDS_VIEW_DASHBOARD, dashboard);
  // The dashboard subscribes its messages and becomes the first tab.
  dashboard->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);

  AddView(IDS_VIEW_PVT, new CNewMessageViewPvt1b(tab));
  AddView(IDS_VIEW_CORVANTA, new CNewMessageViewCorvanta(tab));
  AddView(IDS_VIEW_CHANNEL_STATUS, new CNewMessageViewChannelStatus(tab));
  AddView(IDS_VIEW_MEAS1B, new CNewMessageViewMeas1b(tab));
  AddView(IDS_VIEW_RECEIVER_OPTIONS, new CNewMessageViewReceiverOptions(tab));
  AddView(IDS_VIEW_SKYPLOT, new CNewMessageViewSkyPlot(tab));
  AddView(IDS_VIEW_NMEA, new CNewMessageViewNmea(tab));
  AddView(IDS_VIEW_RAW_DATA, new MessageViewRawData(tab));
}

void CMainFrame::CreateTools() {
  AddToolDialog(IDS_TOOL_DATA_PARSING, new DumpKivo(this), 214);
  AddToolDialog(IDS_TOOL_SIMULATION, new CConfigureSimulationDlg(this), 206);
  AddToolDialog(IDS_TOOL_RINEX, new CConfigureRinexConvDlg(this), 207);
  AddToolDialog(IDS_TOOL_QUICKSTART, new CConfigureQRXQuickStartDlg(this), 205);
  AddToolDialog(IDS_TOOL_NAV_MODES, new CConfigureNavModeDlg(this), 208);
  AddToolDialog(IDS_TOOL_RADIO, new CConfigurePentrelRadio(this), 209);
  AddToolDialog(IDS_TOOL_BATTERIES, new CConfigurePentrelBattery(this), 210);
}

BOOL CMainFrame::AddView(int viewId, CMessageViewBase* view) {
  std::unique_ptr<CMessageViewBase> owned(view);
  const QString text = toolkit::LoadString(static_cast<UINT>(viewId));
  const int lineBreak = text.indexOf('\n');
  const QString title = lineBreak >= 0 ? text.mid(lineBreak + 1) : text;
  view->SetViewId(viewId);
  view->SetTitle(title);
  const BOOL added = m_wndView.GetMessageTab().AddView(title, view->GetImage(), view->GetFlags(), view);
  if (view->GetFlags() & VIEW_FLAG_TOOLBAR_BUTTON) {
    m_arrViewItems.push_back({title, view, viewId, -1, false});
  }
  m_arrViews.push_back(std::move(owned));
  return added;
}

void CMainFrame::AddToolDialog(int toolId, CConfigureBaseDlg* dialog, int image) {
  if (!dialog) return;
  dialog->SetToolId(toolId);
  m_arrToolItems.push_back({toolkit::LoadString(static_cast<UINT>(toolId)), dialog, toolId, image, false});
  m_arrToolDialogs.emplace_back(dialog);
}

void CMainFrame::ShowView(int viewId) {
  for (auto& item : m_arrViewItems) {
    if (item.id == viewId && item.window && item.window->IsWindow()) {
      item.shown = true;
      item.window->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);
      return;
    }
  }
}

void CMainFrame::ShowToolDialog(int toolId) {
  for (const auto& item : m_arrToolItems) {
    if (item.id == toolId && item.window) item.window->ShowWindow(SW_SHOW);
  }
}

CConfigureBaseDlg* CMainFrame::FindToolDialog(int toolId) const {
  for (std::size_t i = 0; i < m_arrToolItems.size(); ++i) {
    if (m_arrToolItems[i].id == toolId) return m_arrToolDialogs[i].get();
  }
  return nullptr;
}

void CMainFrame::CloseAllViews() {
  for (CConfigureBaseDlg* dialog : {static_cast<CConfigureBaseDlg*>(m_wndDockBarTools.GetProfileDialog()),
                                    static_cast<CConfigureBaseDlg*>(m_wndDockBarTools.GetLoggingDialog()),
                                    static_cast<CConfigureBaseDlg*>(m_wndDockBarTools.GetPortDialog())}) {
    if (dialog && dialog->IsWindow()) dialog->ShowWindow(SW_HIDE);
  }
  if (IsWindow()) {
    for (const auto& dialog : m_arrToolDialogs) {
      if (dialog->IsWindow()) dialog->ShowWindow(SW_HIDE);
    }
  }
  for (auto& item : m_arrViewItems) {
    if (item.window && item.window->IsWindow()) {
      item.shown = false;
      item.window->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 0);
    }
  }
}

int CMainFrame::GetSimulationState() const {
  const auto* playback = dynamic_cast<const CConfigureSimulationDlg*>(FindToolDialog(IDS_TOOL_SIMULATION));
  return playback ? playback->GetPlayState() : 4;
}

void CMainFrame::OnConnections() {
  const int state = GetSimulationState();
  if (state == PLAY_STATE_PLAYING || state == PLAY_STATE_PAUSED) {
    MessageBox(GetSafeHwnd(), "Please close the simulation to run port configuration!", "Zelvior",
               MB_ICONERROR | MB_OK);
    return;
  }
  if (CConfigureCOMPortDlg* port = m_wndDockBarTools.GetPortDialog()) port->ShowWindow(SW_SHOW);
}

LRESULT CMainFrame::OnTaskPanelNotify(WPARAM code, LPARAM item) {
  if (code == 2) return 1;
  if (code != 1) return 0;
  switch (static_cast<int>(item)) {
    case ID_TASKITEM_PVT: ShowView(IDS_VIEW_PVT); break;
    case ID_TASKITEM_CORVANTA: ShowView(IDS_VIEW_CORVANTA); break;
    case ID_TASKITEM_CHANNEL_STATUS: ShowView(IDS_VIEW_CHANNEL_STATUS); break;
    case ID_TASKITEM_MEASUREMENTS: ShowView(IDS_VIEW_MEAS1B); break;
    case ID_TASKITEM_RECEIVER_OPTIONS: ShowView(IDS_VIEW_RECEIVER_OPTIONS); break;
    case ID_TASKITEM_SKYPLOT: ShowView(IDS_VIEW_SKYPLOT); break;
    case ID_TASKITEM_NMEA: ShowView(IDS_VIEW_NMEA); break;
    case ID_TASKITEM_RAW_DATA: ShowView(IDS_VIEW_RAW_DATA); break;
    case ID_TASKITEM_DATA_PARSING: ShowToolDialog(IDS_TOOL_DATA_PARSING); break;
    case ID_TASKITEM_SIMULATION: ShowToolDialog(IDS_TOOL_SIMULATION); break;
    case ID_TASKITEM_RINEX: ShowToolDialog(IDS_TOOL_RINEX); break;
    case ID_TASKITEM_QUICKSTART: ShowToolDialog(IDS_TOOL_QUICKSTART); break;
    case ID_TASKITEM_NAV_MODES: ShowToolDialog(IDS_TOOL_NAV_MODES); break;
    case ID_TASKITEM_RADIO: ShowToolDialog(IDS_TOOL_RADIO); break;
    case ID_TASKITEM_BATTERIES: ShowToolDialog(IDS_TOOL_BATTERIES); break;
    default: break;
  }
  return 0;
}

void CMainFrame::DeleteViewsAndTools() {
  CloseAllViews();
  for (auto& dialog : m_arrToolDialogs) dialog.reset();
  m_arrToolDialogs.clear();
  for (auto& view : m_arrViews) view.reset();
  m_arrViews.clear();
}
