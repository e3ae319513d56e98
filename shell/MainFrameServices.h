#pragma once
// What the dialogs, views, loaders and converters ask of the main frame, and nothing more: what
// only the shell itself reads (its flags, its panes' texts, its registries) stays on the frame. The
// frame implements it; everything outside the shell reaches the frame only through
// GetMainFrameServices(), so those folders never include or link the shell itself. Tests install
// a fake (tests/shellfake) that records the calls.
//
// Every service runs on the GUI thread and returns at once; none touches a device.

#include <QString>

#include <string>

// The information panel's navigation summary of one solution (or of none: every text empty but
// the navigation text, which then says why).
struct SInfoNavSummary {
  QString strHeight, strLatitude, strLongitude, strAltitude;
  // Satellites used for the position and for the velocity, and tracked.
  QString strSatsPosition, strSatsTracked, strSatsVelocity;
  QString strPdop, strHdop, strVdop;
  // The navigation mode, and the summary status ("Nav valid: 3D: Dual freq").
  QString strNavText, strStatus;
  // The age of the corrections a fix used; empty without them.
  QString strCorrectionsAge;
  QString strGpsTime, strGpsWeek;
};

class IMainFrameServices {
 public:
  virtual ~IMainFrameServices() = default;

  // FRAME_MODE_ADVANCED or FRAME_MODE_RTK_WIZARD, fixed when the frame is made.
  virtual int GetMode() const = 0;

  // Status panes and title. A pane that does not exist is skipped.
  virtual void SetBattery1Status(int state) = 0;
  virtual void SetBattery2Status(int state) = 0;
  // An empty path shows "Log File: None" and clears the logging flag; any other sets it.
  virtual void SetLogFile(const std::string& path) = 0;
  // What the operator must know of the log being written (a day folder that could not be made),
  // shown with its file as a warning; empty: nothing. The next file, or the end, clears it.
  virtual void SetLogFileNote(const std::string& note) = 0;
  // The title shows the port; an empty text restores the bare title and clears the port flag.
  virtual void SetConnectedPort(const std::string& port) = 0;
  virtual void SetStatusPaneText(int paneId, const QString& text) = 0;
  // A playback is shown (the path of its file; empty: none any more), paused or playing: the
  // status bar says so, as its values are no live receiver's, nor moving while paused.
  virtual void SetPlayback(const std::string& path, bool paused) = 0;

  // Connection state the dialogs leave with the frame.
  virtual void SetEthernetConnection(const std::string& settings) = 0;
  virtual std::string GetEthernetConnection() const = 0;
  virtual void SetEthernetTcp(bool tcp) = 0;
  virtual bool IsEthernetTcp() const = 0;
  // Passed to the port dialog, which keeps it when it is one of its rates.
  virtual void SetConnectionBaudRate(int baud) = 0;
  // Shows the port dialog and starts its Auto Baud search (a receiver that answers at another
  // rate than the port's).
  virtual void StartAutoBaud() = 0;
  // The process-wide firmware-load flag: while it is set, the frame refuses to close.
  static void SetFirmwareLoadActive(bool active) { s_bFirmwareLoadActive = active; }
  static bool IsFirmwareLoadActive() { return s_bFirmwareLoadActive; }

  // The connection-settings table (ten texts kept in the settings store).
  virtual void SaveConnectionSettings() = 0;
  virtual std::string GetConnectionSetting(int index) = 0;
  virtual void SetConnectionSetting(int index, const std::string& value) = 0;

  // Views.
  virtual void ShowView(int viewId) = 0;
  // The correction satellite in use (its id, 0 for none), for the dashboard's coverage map.
  virtual void ForwardToDashboardMap(int satelliteId) = 0;

  // The information panel, told by the frame's own hearing of the receiver (CInfoPanelFeed);
  // each call returns after the panel has handled it, so the pointers only need to live for the
  // call. A null correction time-out means the receiver gave no limit for the corrections in use:
  // the panel's gauge keeps its own scale.
  virtual void SetInfoCorrectionTimeout(const QString* text) = 0;
  virtual void SetInfoRoverCorrections(const QString& text) = 0;
  virtual void SetInfoRtkRole(bool base, const QString& text) = 0;
  virtual void SetInfoNavSummary(const SInfoNavSummary& summary) = 0;
  virtual void SetInfoRadioMode(const QString& text) = 0;
  virtual void SetInfoRadioChannel(const QString& text) = 0;
  virtual void SetInfoRadioNetId(const QString& text) = 0;

 private:
  static inline bool s_bFirmwareLoadActive = false;
};

// The main frame's services; null before the frame exists and after it is gone.
IMainFrameServices* GetMainFrameServices();
// Installed by the main frame (or a test's fake shell); null uninstalls.
void SetMainFrameServices(IMainFrameServices* services);
