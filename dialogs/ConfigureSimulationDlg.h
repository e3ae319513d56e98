#pragma once
// The playback dialog: plays a recorded log file back as if it were a live receiver. The file opens
// as the connection manager's playback device, so every view and dialog receives its packets
// through the same subscriptions as from a port; the device waits the chosen milliseconds before
// each bracketed packet. Play, pause, stop, rewind and skip (while paused), a position slider over
// the file's 64-bit size, and repeat at the end. While a file plays the manager's throttle limit
// is 0, so no packet is held back; the limit it had comes back when the playback closes. Whether a
// file plays, and whether it is paused, is the connection manager's to answer (GetPlaybackState):
// this dialog asks it as the frame, the port dialog and the loaders do, and keeps no state of its
// own. The frame's status bar says which file plays and when it is paused (SetPlayback).

#include <QPixmap>

#include <cstdint>
#include <map>
#include <string>

#include "dialogs/base/ConfigureBaseDlg.h"

class CTVXVeviROConfigurator;

class CConfigureSimulationDlg : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 153;
  static constexpr UINT IDC_FILE = 1206;
  static constexpr UINT IDC_INTERVAL = 1227;
  static constexpr UINT IDC_REPEAT = 1171;
  static constexpr UINT IDC_BTN_PLAY = 1183;
  static constexpr UINT IDC_BTN_STOP = 1185;
  static constexpr UINT IDC_BTN_REWIND = 1187;
  static constexpr UINT IDC_BTN_SKIP = 1194;
  static constexpr UINT IDC_POSITION = 1365;
  static constexpr UINT IDC_PROGRESS = 1198;

  // The progress line is shown at most this often while packets stream in (and always at the end).
  static constexpr std::uint64_t PROGRESS_REFRESH_MS = 100;

  static constexpr const char* IMAGE_PLAY = "175";
  static constexpr const char* IMAGE_STOP = "177";
  static constexpr const char* IMAGE_PAUSE = "181";
  static constexpr const char* IMAGE_FORWARD = "183";
  static constexpr const char* IMAGE_REWIND = "185";

  explicit CConfigureSimulationDlg(CWnd* parent);

  BOOL OnInitDialog() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;

  void OnBtnPlay();
  void OnBtnStop();
  void OnBtnRewind();
  void OnBtnSkip();
  void OnBtnClose();

  std::int64_t GetBytesRead() const { return m_nBytesRead; }
  std::int64_t GetFileSize() const { return m_nFileSize; }

 private:
  LRESULT OnSliderReleased(NMHDR* header);
  void OnHScroll(UINT code);
  // Opens the file as the playback device, pausing delayMs between its messages; answers why it
  // does not play (empty when it does).
  std::string OpenPlayback(CTVXVeviROConfigurator& manager, const std::string& path, unsigned delayMs);
  bool ClosePlayback();
  // Opens the file again after its end with "Repeat play" checked, paused when it was.
  void RepeatPlayback(bool paused);
  void TogglePause();
  // The connection manager's answer: its playback is paused.
  static bool IsPaused();
  // The frame's status bar says what plays and whether it is paused.
  void ShowPlaybackInFrame();
  void EnableSetupControls(BOOL bEnable);
  void ShowPlayIcon();
  void ShowPauseIcon();
  void UpdateProgress();
  // Bounds the bytes read by the device's position, shows them, and notes when.
  void RefreshProgress();
  void SetButtonImage(UINT id, const char* image);
  // The playback device's read position, or -1 when it does not answer.
  std::int64_t GetDevicePosition();
  bool SetDevicePosition(std::int64_t position);
  bool ControlFileDevice(const char* command);

  // The file the playback device plays; empty while none is open.
  std::string m_strPlayedPath;
  bool m_bSliderTracking = false;
  std::int64_t m_nBytesRead = 0;
  std::int64_t m_nFileSize = 0;
  // A packet of the playback was a receiver message (not bytes outside any frame).
  bool m_bMessageFound = false;
  // When the progress line was last shown (GetTickCount64).
  std::uint64_t m_nProgressShownMs = 0;
  int m_nSavedThrottleLimit = 0;
  // A playback was opened since the dialog was made, so m_nSavedThrottleLimit holds a value.
  bool m_bThrottleSaved = false;
  // The button pictures by name, loaded once.
  std::map<std::string, QPixmap> m_images;
};
