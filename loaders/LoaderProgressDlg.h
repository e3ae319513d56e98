#pragma once
// What the loaders' two progress dialogs share (template 155, run modally): the time-stamped log
// that keeps 100 lines in the desktop's fixed-width font, the status line, the progress bar from
// 0 to 100 and the reply names they subscribe straight at the connection manager, on the receiver
// port and the Ethernet link, for as long as they run.

#include <QString>

#include <string>
#include <vector>

#include "controls/ScrollEdit.h"
#include "dialogs/base/ConfigureBaseDlg.h"
#include "loaders/LoaderGuards.h"

class CLoaderProgressDlg : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 155;
  static constexpr UINT IDC_LOG = 1212;
  static constexpr UINT IDC_STATUS = 1198;
  static constexpr UINT IDC_PROGRESS = 1005;
  static constexpr UINT IDC_CANCEL = IDC_BTN_CLOSE;

  explicit CLoaderProgressDlg(CWnd* parent);
  ~CLoaderProgressDlg() override;

  BOOL OnInitDialog() override;

  // What the dialog shows, for the tests and the screenshots.
  QString GetLogText() const;
  QString GetStatusText() const;
  int GetProgressPos() const;

 protected:
  // Appends the text and CR LF to the log; with a time stamp "%H:%M:%S: " of the local time first.
  void AppendLog(const QString& text);
  void AppendStampedLog(const QString& text);
  void SetStatusLine(const QString& text);
  void SetProgressPos(int percent);
  // The response timer's tick drives the running load; other timers go to the base. A receiver
  // link the frame lost since the dialog began ends the load first (OnReceiverLost), at the tick
  // or at the connection notice that follows the loss, whichever comes first.
  void OnTimer(UINT_PTR id) override;
  LRESULT OnConnectionChanged(WPARAM wParam, LPARAM lParam) override;
  virtual void OnLoaderTick() = 0;
  virtual void OnReceiverLost() = 0;
  // Subscribes (or drops) the names on the receiver port and on the Ethernet link, each when open.
  void SubscribeReplies(const std::vector<std::string>& names, bool subscribe);

  CScrollEdit m_logWindow;

 private:
  // Ends the load once when the frame lost the receiver; true when it did.
  bool EndIfReceiverLost();

  CReceiverLossWatch m_loss;
  bool m_bLossTold = false;
};
