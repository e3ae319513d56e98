#include "dialogs/ConfigureSimulationDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "shell/MainFrameServices.h"
#include "shell/ShellIds.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviRODeviceFile.h"
#include "io/TVXVeviROPacket.h"
#include "io/TVXVeviROStringParser.h"
#include "io/VeviROStatus.h"
#include "platform/MessageBox.h"
#include "platform/RegularFile.h"
#include "platform/Time.h"
#include "messages/ByteCodec.h"
#include "toolkit/Controls.h"
#include "toolkit/Resources.h"

namespace {

constexpr std::size_t kPositionBufferSize = 2048;
constexpr std::int64_t kSkipBytes = 2048;

// The file device's end packet: a raw packet of its own holding "EOF" and a zero byte.
bool IsEndPacket(const CTVXVeviROPacket& packet) {
  return packet.GetKind() == PACKET_KIND_RAW && packet.GetLength() == CTVXVeviRODeviceFile::END_PACKET_SIZE &&
         std::memcmp(packet.GetDataPtr(), CTVXVeviRODeviceFile::END_PACKET, CTVXVeviRODeviceFile::END_PACKET_SIZE) == 0;
}

std::int64_t ParsePosition(const char* text) {
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  return end == text || value < 0 ? -1 : value;
}

}  // namespace

CConfigureSimulationDlg::CConfigureSimulationDlg(CWnd* parent) : CConfigureBaseDlg(IDD, parent) {
  OnCommand(IDC_BTN_PLAY, [this] { OnBtnPlay(); });
  OnCommand(IDC_BTN_STOP, [this] { OnBtnStop(); });
  OnCommand(IDC_BTN_REWIND, [this] { OnBtnRewind(); });
  OnCommand(IDC_BTN_SKIP, [this] { OnBtnSkip(); });
  OnCommand(IDC_BTN_CLOSE, [this] { OnBtnClose(); });
  OnNotify(NM_RELEASEDCAPTURE, IDC_POSITION, [this](NMHDR* header) { return OnSliderReleased(header); });
  OnMessage(WM_HSCROLL, [this](WPARAM wParam, LPARAM) {
    OnHScroll(LOWORD(wParam));
    return 0;
  });
  CreateModeless(IDD, parent);
}

BOOL CConfigureSimulationDlg::OnInitDialog() {
  CConfigureBaseDlg::OnInitDialog();
  if (auto* file = GetDlgItemAs<CBrowseEdit>(IDC_FILE)) {
    file->SetPickerKind(PickerRequest::Kind::OpenFile);
    // Log files are written with an upper-case extension; both spellings are data files here.
    file->SetFilter("Data Files (*.dat *.DAT);;All Files (*)");
  }
  if (auto* slider = GetDlgItemAs<CSliderCtrl>(IDC_POSITION)) {
    slider->SetRange(0, 100);
    slider->SetPos(0);
  }
  SetButtonImage(IDC_BTN_PLAY, IMAGE_PLAY);
  SetButtonImage(IDC_BTN_STOP, IMAGE_STOP);
  SetButtonImage(IDC_BTN_REWIND, IMAGE_REWIND);
  SetButtonImage(IDC_BTN_SKIP, IMAGE_FORWARD);
  SetDlgItemText(IDC_INTERVAL, "300");
  m_bSliderTracking = false;
  EnableSetupControls(TRUE);
  return TRUE;
}

void CConfigureSimulationDlg::SetButtonImage(UINT id, const char* image) {
  auto found = m_images.find(image);
  if (found == m_images.end()) found = m_images.emplace(image, QPixmap::fromImage(toolkit::LoadImageResource(image))).first;
  if (auto* button = GetDlgItemAs<CButton>(id)) button->SetIcon(found->second);
}

void CConfigureSimulationDlg::EnableSetupControls(BOOL bEnable) {
  for (UINT id : {IDC_FILE, IDC_INTERVAL, IDC_REPEAT}) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(bEnable);
  }
  if (bEnable) {
    ShowPlayIcon();
  } else {
    ShowPauseIcon();
  }
  for (UINT id : {IDC_BTN_REWIND, IDC_BTN_SKIP}) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(FALSE);
  }
}

void CConfigureSimulationDlg::ShowPlayIcon() {
  SetButtonImage(IDC_BTN_PLAY, IMAGE_PLAY);
  for (UINT id : {IDC_BTN_REWIND, IDC_BTN_SKIP}) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(TRUE);
  }
}

void CConfigureSimulationDlg::ShowPauseIcon() {
  SetButtonImage(IDC_BTN_PLAY, IMAGE_PAUSE);
  for (UINT id : {IDC_BTN_REWIND, IDC_BTN_SKIP}) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(FALSE);
  }
}

void CConfigureSimulationDlg::OnBtnPlay() {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (!manager) return;
  if (manager->IsPortOpen(RECEIVER_PORT_INDEX) || manager->IsEthernetOpen()) {
    MessageBox(GetSafeHwnd(), "Please close the port before running a simulation!", MESSAGE_BOX_CAPTION, MB_OK | MB_ICONERROR);
    return;
  }
  if (manager->IsFileDeviceOpen()) {
    TogglePause();
    return;
  }
  const QString file = GetDlgItemText(IDC_FILE);
  if (file.isEmpty()) {
    MessageBox(GetSafeHwnd(), "Please choose a file name.", MESSAGE_BOX_CAPTION, MB_OK);
    return;
  }
  // No pause, or less than one, is 1 ms. The device keeps its pause in 16 bits: a longer one is its
  // longest, not what is left over.
  const auto delayMs = static_cast<unsigned>(std::clamp(StringToInt(GetDlgItemText(IDC_INTERVAL).toStdString()), 1, 0xFFFF));
  if (const std::string refusal = OpenPlayback(*manager, file.toStdString(), delayMs); !refusal.empty()) {
    // The line must not go on showing the figures of the file played before.
    m_nBytesRead = m_nFileSize = 0;
    SetDlgItemText(IDC_PROGRESS, "");
    if (auto* slider = GetDlgItemAs<CSliderCtrl>(IDC_POSITION)) slider->SetPos(0);
    MessageBox(GetSafeHwnd(), "Cannot open input file.\n" + refusal, MESSAGE_BOX_CAPTION, MB_OK);
    return;
  }
  EnableSetupControls(FALSE);
}

std::string CConfigureSimulationDlg::OpenPlayback(CTVXVeviROConfigurator& manager, const std::string& path, unsigned delayMs) {
  // Looked at without waiting on it: a pipe or a device picked by mistake would hold the window.
  const OpenedFile input = CheckRegularFile(path);
  if (input.Failed()) return CannotOpenText(path, input);
  m_nFileSize = input.size;
  m_nSavedThrottleLimit = manager.GetThrottleLimit();
  m_bThrottleSaved = true;
  manager.SetThrottleLimit(0);
  std::string settings;
  if (BuildPlaybackSettingsText(path, delayMs, settings) != VEVIRO_OK || !manager.OpenFileDevice(settings)) {
    // Nothing plays: the views get their throttle back at once.
    manager.SetThrottleLimit(m_nSavedThrottleLimit);
    return path;
  }
  manager.SubscribeFileDevice("ALL", GetSafeHwnd());
  m_strPlayedPath = path;
  ShowPlaybackInFrame();
  m_nBytesRead = 0;
  m_nProgressShownMs = 0;
  m_bMessageFound = false;
  return {};
}

bool CConfigureSimulationDlg::ClosePlayback() {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (!manager) return false;
  manager->CloseFileDevice();
  if (manager->IsFileDeviceOpen()) return false;
  manager->UnsubscribeFileDevice("ALL", GetSafeHwnd());
  if (m_bThrottleSaved) manager->SetThrottleLimit(m_nSavedThrottleLimit);
  m_strPlayedPath.clear();
  ShowPlaybackInFrame();
  return true;
}

bool CConfigureSimulationDlg::ControlFileDevice(const char* command) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  char buffer[kPositionBufferSize] = "";
  return manager && manager->ControlFileDevice(command, buffer, sizeof buffer);
}

std::int64_t CConfigureSimulationDlg::GetDevicePosition() {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  char buffer[kPositionBufferSize] = "";
  if (!manager || !manager->ControlFileDevice("GETPOS", buffer, sizeof buffer)) return -1;
  return ParsePosition(buffer);
}

bool CConfigureSimulationDlg::SetDevicePosition(std::int64_t position) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  char buffer[kPositionBufferSize];
  std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(position));
  return manager && manager->ControlFileDevice("SETPOS", buffer, sizeof buffer);
}

bool CConfigureSimulationDlg::IsPaused() {
  const CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  return manager && manager->GetPlaybackState() == PLAYBACK_PAUSED;
}

void CConfigureSimulationDlg::TogglePause() {
  if (IsPaused()) {
    if (ControlFileDevice("RESUME")) ShowPauseIcon();
  } else if (ControlFileDevice("PAUSE")) {
    ShowPlayIcon();
  }
  ShowPlaybackInFrame();
}

void CConfigureSimulationDlg::ShowPlaybackInFrame() {
  if (IMainFrameServices* frame = GetMainFrameServices()) frame->SetPlayback(m_strPlayedPath, IsPaused());
}

void CConfigureSimulationDlg::OnBtnStop() {
  if (ClosePlayback()) EnableSetupControls(TRUE);
}

void CConfigureSimulationDlg::OnBtnClose() {
  OnBtnStop();
  CConfigureBaseDlg::OnBtnClose();
}

void CConfigureSimulationDlg::OnBtnRewind() { ControlFileDevice("REWIND"); }

void CConfigureSimulationDlg::OnBtnSkip() {
  const std::int64_t position = GetDevicePosition();
  if (position < 0) return;
  SetDevicePosition(std::min(position + kSkipBytes, m_nFileSize));
  const std::int64_t moved = GetDevicePosition();
  if (moved >= 0) m_nBytesRead = moved;
  ControlFileDevice("FORWARD");
}

void CConfigureSimulationDlg::OnHScroll(UINT code) { m_bSliderTracking = code != TB_ENDTRACK; }

LRESULT CConfigureSimulationDlg::OnSliderReleased(NMHDR*) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (!manager || !manager->IsFileDeviceOpen()) return 0;
  const auto* slider = GetDlgItemAs<CSliderCtrl>(IDC_POSITION);
  const int percent = slider ? slider->GetPos() : 0;
  const auto position = static_cast<std::int64_t>(percent / 100.0 * static_cast<double>(m_nFileSize));
  m_nBytesRead = position;
  SetDevicePosition(position);
  UpdateProgress();
  return 0;
}

void CConfigureSimulationDlg::ProcRxMessage(CTVXVeviROPacket* packet) {
  if (!packet) return;
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  // Copies of a playback that has closed since (Stop, or the round before a repeat) may still be
  // on their way: they neither move the progress nor end, let alone restart, the playback.
  if (!manager || !manager->IsFileDeviceOpen() || packet->GetSourceHandle() != manager->GetFileDeviceHandle()) return;
  if (IsEndPacket(*packet)) {
    // Where the device stopped reading: short of the file's size when a read failed (or the file
    // shrank meanwhile), which the user is told rather than left to guess.
    const std::int64_t position = GetDevicePosition();
    RefreshProgress();
    if (IsDlgButtonChecked(IDC_REPEAT) != BST_CHECKED) {
      OnBtnStop();
      if (position >= 0 && position < m_nFileSize) {
        SetDlgItemText(IDC_PROGRESS, QString("Playback ended after %1 of %2 bytes: the rest of the file could not be read.")
                                         .arg(position)
                                         .arg(m_nFileSize));
      } else if (!m_bMessageFound) {
        SetDlgItemText(IDC_PROGRESS, "No receiver message was found in " + GetDlgItemText(IDC_FILE) + ".");
      }
    } else if (const bool paused = IsPaused(); ClosePlayback()) {
      RepeatPlayback(paused);
    } else {
      EnableSetupControls(TRUE);
    }
    return;
  }
  m_nBytesRead += packet->GetLength();
  if (packet->GetKind() != PACKET_KIND_RAW) m_bMessageFound = true;
  // The figures are counted for every packet but shown at a pace a reader can follow: a fast
  // playback delivers thousands of packets a second.
  if (GetTickCount64() - m_nProgressShownMs >= PROGRESS_REFRESH_MS) RefreshProgress();
}

void CConfigureSimulationDlg::RefreshProgress() {
  const std::int64_t position = GetDevicePosition();
  if (position >= 0 && position < m_nBytesRead) m_nBytesRead = position;
  UpdateProgress();
  m_nProgressShownMs = GetTickCount64();
}

void CConfigureSimulationDlg::RepeatPlayback(bool paused) {
  OnBtnPlay();
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (!manager || !manager->IsFileDeviceOpen()) {
    // The file is gone or unreadable now: the playback has ended, and the port may be opened.
    EnableSetupControls(TRUE);
    return;
  }
  // The end was on its way when the user paused: the new round starts paused, as the dialog says.
  if (paused) TogglePause();
}

void CConfigureSimulationDlg::UpdateProgress() {
  if (m_bSliderTracking || m_nFileSize == 0) return;
  SetDlgItemText(IDC_PROGRESS, QString::number(m_nBytesRead) + " of " + QString::number(m_nFileSize) + " bytes read...");
  if (auto* slider = GetDlgItemAs<CSliderCtrl>(IDC_POSITION)) {
    slider->SetPos(static_cast<int>(static_cast<double>(m_nBytesRead) / static_cast<double>(m_nFileSize) * 100.0));
  }
}
