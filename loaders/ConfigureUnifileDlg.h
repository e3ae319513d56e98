#pragma once
// The identification of the receiver before a unified load. The File Upload pane runs it modally
// with the path of a multi-image file. On a one-second timer it pings the receiver, learns which
// port answered, asks for the versions of its five images and its product information, writes
// every step time-stamped into its log, and then runs the unified loader's dialog modally on top
// of itself with what it learned. A silent receiver is pinged on its main and PIO interfaces in
// turn, at lower bauds on a serial port that answered before; one without a navigation image is
// reset; one that never answered is offered a blind start.

#include <QString>

#include <memory>
#include <string>

#include "controls/ScrollEdit.h"
#include "dialogs/base/ConfigureBaseDlg.h"
#include "loaders/protocol/ReceiverProbe.h"

class CConfigureUnifileProgressDlg;

class CConfigureUnifileDlg : public CConfigureBaseDlg, private IReceiverProbeHost {
 public:
  static constexpr UINT IDD = 229;
  static constexpr UINT IDC_BTN_STOP_SEARCH = 1494;
  static constexpr UINT IDC_LOG = 1498;

  CConfigureUnifileDlg(const QString& imagePath, CWnd* pParent);
  ~CConfigureUnifileDlg() override;

  BOOL OnInitDialog() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;
  void OnBtnStopSearch();
  void StopSearch();

  const CReceiverProbe& Probe() const { return m_probe; }
  // The unified loader's dialog while it runs on top of this one; null otherwise.
  CConfigureUnifileProgressDlg* LoaderDialog() const { return m_pLoaderDlg; }

 protected:
  void OnCancel() override;
  void OnTimer(UINT_PTR id) override;

 private:
  // The probe's host.
  void SendBinary(const std::string& bytes) override;
  void SetTimerPeriod(int ms) override;
  void AppendLog(const std::string& text) override;
  int PortBaud() override;
  void SetBaudRate(int baud) override;
  void Pause(int ms) override;
  bool IsEthernetTcp() override;
  bool AskBlindStart(const std::string& text) override;
  void SearchStopped() override;
  void RunUnifileLoader(const SProbeResult& result) override;

  CScrollEdit m_logWindow;
  QString m_strImagePath;
  CReceiverProbe m_probe{*this};
  CConfigureUnifileProgressDlg* m_pLoaderDlg = nullptr;
};
