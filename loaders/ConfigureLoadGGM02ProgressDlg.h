#pragma once
// The geoid upload's "Progress" dialog: it runs one CBulkUpload modally, of the built-in geoid
// table or of a user height map, with its log, status line and progress bar. It is the upload's
// host: the "[LOADBULKB]" frames go to the receiver port and the Ethernet link, the reply timer is
// the dialog's response timer, and "[LOADBULKB]" and "[??]" are subscribed for its whole run.
// A completed upload ends the dialog with IDOK (after resetting the receiver when asked); a failed
// one leaves it open with its log until the user cancels.

#include <memory>
#include <string>
#include <vector>

#include "loaders/LoaderProgressDlg.h"
#include "loaders/protocol/BulkLoad.h"

class CConfigureLoadGGM02ProgressDlg : public CLoaderProgressDlg, private IBulkUploadHost {
 public:
  // An upload of the built-in table.
  explicit CConfigureLoadGGM02ProgressDlg(CWnd* parent);
  // An upload of a user height map, read and checked when its file was opened.
  CConfigureLoadGGM02ProgressDlg(SBulkContent heightMap, CWnd* parent);
  ~CConfigureLoadGGM02ProgressDlg() override;

  BOOL OnInitDialog() override;
  void OnCancel() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;

  const CBulkUpload& GetUpload() const { return *m_upload; }

  // Whether the receiver is reset after a completed upload; true after construction.
  bool m_bRestartReceiver = true;

  using CConfigureBaseDlg::SendBinary;

 protected:
  void OnLoaderTick() override;
  void OnReceiverLost() override;

 private:
  void SendBinary(const std::vector<std::uint8_t>& frame) override;
  void StartReplyTimer(int ms) override;
  void StopReplyTimer() override;
  void AppendLog(const std::string& text) override;
  void SetStatus(const std::string& text) override;
  void SetProgress(int percent) override;
  void UploadComplete() override;

  std::unique_ptr<CBulkUpload> m_upload;
  bool m_bSubscribed = false;
};
