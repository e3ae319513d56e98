#pragma once
// A stand-in for the main frame in tests of dialogs and views: it installs itself as the frame's
// services for its lifetime, answers like the frame (mode, Ethernet link, settings), keeps what the
// frame would show (the port and logging flags, the panes' texts) for the test to read, and
// records every call the code under test made, in order, as readable text:
//
//   CFakeShell shell;
//   dialog.Disconnect();
//   EXPECT_THAT(shell.Calls(), ElementsAre("SetStatusPaneText(173, Connected Port: Not Connected)",
//                                          "SetConnectedPort()"));

#include <map>
#include <string>
#include <vector>

#include "shell/MainFrameServices.h"
#include "shell/ShellIds.h"

class CFakeShell : public IMainFrameServices {
 public:
  CFakeShell();
  ~CFakeShell() override;
  CFakeShell(const CFakeShell&) = delete;
  CFakeShell& operator=(const CFakeShell&) = delete;

  // Every call so far, oldest first; ClearCalls forgets them.
  const std::vector<std::string>& Calls() const { return m_calls; }
  void ClearCalls() { m_calls.clear(); }
  // What the frame would now show: its port and logging flags and a status pane's text.
  bool IsPortActive() const { return m_bPortActive; }
  bool IsLogging() const { return m_bLogging; }
  QString GetStatusPaneText(int paneId) const;

  int GetMode() const override;
  void SetBattery1Status(int state) override;
  void SetBattery2Status(int state) override;
  void SetLogFile(const std::string& path) override;
  void SetLogFileNote(const std::string& note) override;
  void SetConnectedPort(const std::string& port) override;
  void SetStatusPaneText(int paneId, const QString& text) override;
  void SetPlayback(const std::string& path, bool paused) override;

  void SetEthernetConnection(const std::string& settings) override;
  std::string GetEthernetConnection() const override { return m_strEthernetConnection; }
  void SetEthernetTcp(bool tcp) override;
  bool IsEthernetTcp() const override { return m_bEthernetTcp; }
  void SetConnectionBaudRate(int baud) override;
  void StartAutoBaud() override;

  void SaveConnectionSettings() override;
  std::string GetConnectionSetting(int index) override;
  void SetConnectionSetting(int index, const std::string& value) override;

  void ShowView(int viewId) override;
  void ForwardToDashboardMap(int satelliteId) override;

  void SetInfoCorrectionTimeout(const QString* text) override;
  void SetInfoRoverCorrections(const QString& text) override;
  void SetInfoRtkRole(bool base, const QString& text) override;
  void SetInfoNavSummary(const SInfoNavSummary& summary) override;
  void SetInfoRadioMode(const QString& text) override;
  void SetInfoRadioChannel(const QString& text) override;
  void SetInfoRadioNetId(const QString& text) override;

  // What GetMode answers.
  int m_nMode = FRAME_MODE_ADVANCED;

 private:
  void Record(std::string call) { m_calls.push_back(std::move(call)); }

  std::vector<std::string> m_calls;
  std::map<int, QString> m_panes;
  std::map<int, std::string> m_settings;
  bool m_bLogging = false;
  bool m_bPortActive = false;
  std::string m_strEthernetConnection;
  bool m_bEthernetTcp = false;
  IMainFrameServices* m_pPrevious = nullptr;
};
