#pragma once
// A profile on its way from a profile dialog to the receiver: the sender (CProfileSender) stepped
// on one of the dialog's timers, sending through the dialog to the receiver port and the network
// link, pacing itself by the receiver port's backlog and following a "[PORT]" line with the PC's
// port. The window answers all along, however long the profile takes at the line's rate. Once
// the profile has gone out, or was given up, the link watch learns the receiver's streams anew.

#include <functional>
#include <optional>
#include <vector>

#include "dialogs/ProfileFile.h"
#include "platform/Types.h"

class CConfigureBaseDlg;

class CProfileSendRun {
 public:
  using Done = std::function<void(const SProfileSendResult& result)>;

  // timerId: a timer of the dialog's own that nothing else uses.
  CProfileSendRun(CConfigureBaseDlg& dialog, UINT_PTR timerId);

  // Starts sending (a run still going is dropped); the first step runs at once. done is called from
  // a later step (or this one) when every command has reached the receiver or a send failed.
  void Start(std::vector<SProfileCommand> commands, SProfileSendOptions options, Done done);
  // Nothing more goes out; done is not called. What the port holds already still goes.
  void Stop();
  bool IsRunning() const { return m_sender.has_value(); }
  // The dialog's timer: true when the tick was this run's.
  bool OnTimer(UINT_PTR id);

 private:
  void Step();
  static void NoteProfileSent();

  CConfigureBaseDlg& m_dialog;
  UINT_PTR m_nTimerId;
  SProfileSendHooks m_hooks;
  std::optional<CProfileSender> m_sender;
  Done m_done;
};
