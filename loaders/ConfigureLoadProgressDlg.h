#pragma once
// The single-image load's "Progress" dialog: it runs one CSingleImageLoader modally over the
// connection that is open, with the loader's log, status line and progress bar. It is the
// loader's host: frames and commands go to the receiver port and the Ethernet link, its timer is
// the dialog's response timer, the replies come through the connection manager, and the serial
// port's baud is changed (and the port closed and reopened around a USB reset) through the
// connection manager from the port globals. While it runs the frame refuses to close.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "loaders/LoaderProgressDlg.h"
#include "loaders/protocol/SingleImageLoader.h"

class CConfigureLoadProgressDlg : public CLoaderProgressDlg, private ISingleLoaderHost {
 public:
  CConfigureLoadProgressDlg(const QString& imagePath, const QString& target, std::uint8_t portKind, int loadBaud,
                            int bufferChoice, int bootLoaderChoice, int windowSize, CWnd* parent, bool forceLoad);
  ~CConfigureLoadProgressDlg() override;

  BOOL OnInitDialog() override;
  void OnCancel() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;

  const CSingleImageLoader& GetLoader() const { return *m_loader; }

  using CConfigureBaseDlg::SendBinary;
  using CConfigureBaseDlg::SendCommand;

 protected:
  void OnLoaderTick() override;
  void OnReceiverLost() override;

 private:
  // The loader's host.
  void SendBinary(const std::vector<std::uint8_t>& bytes) override;
  void SendCommand(const std::string& text) override;
  void SetTimerPeriod(int ms) override;
  std::int64_t Now() override;
  void LogText(const std::string& text) override;
  void LogRaw(const std::string& text) override;
  void SetStatus(const std::string& text) override;
  void SetProgress(int percent) override;
  int PortBaud() override;
  void SetPortBaud(int baud) override;
  bool ClosePort() override;
  bool ReopenPort() override;
  void Pause(int ms) override;
  bool ConfirmStopWhileFlashing() override;
  void ShowLoadSucceeded() override;
  void ShowLoadFailed(const std::string& reason) override;
  void EndWithOk() override;
  void EndWithCancel() override;

  // The reply names the load listens to, on the receiver port and the Ethernet link.
  std::vector<std::string> StandardReplies() const;
  void Finish(int result);

  std::unique_ptr<CSingleImageLoader> m_loader;
  bool m_bFinished = false;
};
