/*
 * Drives one CProfileSender from a dialog timer. Start builds the sender and takes the first step,
 * each step returns the wait before the next, and OnTimer continues until the sender reports it is
 * done. The hooks are set once and serve every run, while the sender and the callback last for one
 * run.
 */
#include "dialogs/ProfileSendRun.h"

#include "dialogs/base/ConfigureBaseDlg.h"
#include "dialogs/base/ReceiverPort.h"
#include "dialogs/base/StateClock.h"
#include "io/TVXVeviROConfigurator.h"
#include "shell/MainFrameServices.h"

CProfileSendRun::CProfileSendRun(CConfigureBaseDlg& dialog, UINT_PTR timerId) : m_dialog(dialog), m_nTimerId(timerId) {
  // The hook holds this, so the object must stay at its address while a run can step.
  m_hooks.send = [this](const std::string& line) { return m_dialog.SendCommand(QString::fromStdString(line)); };
  m_hooks.isEthernetOpen = [] {
    const CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
    return manager && manager->IsEthernetOpen();
  };
  m_hooks.backlog = [] {
    const CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
    return manager ? manager->GetPortWriteBacklog(RECEIVER_PORT_INDEX) : SVeviROWriteBacklog{};
  };
  m_hooks.reopenPortAtBaud = ReopenReceiverPortAtBaud;
  m_hooks.setConnectionBaudRate = [](int baud) {
    if (IMainFrameServices* frame = GetMainFrameServices()) frame->SetConnectionBaudRate(baud);
  };
}

void CProfileSendRun::Start(std::vector<SProfileCommand> commands, SProfileSendOptions options, Done done) {
  Stop();
  m_sender.emplace(std::move(commands), std::move(options));
  m_done = std::move(done);
  Step();
}

void CProfileSendRun::Stop() {
  m_dialog.KillTimer(m_nTimerId);
  // What went out of a profile given up may have set rates already.
  if (m_sender) NoteProfileSent();
  m_sender.reset();
  m_done = nullptr;
}

// A profile's lines may set the rate of any stream the receiver sends, whatever their keywords:
// the link watch forgets what it learnt of the streams' paces.
void CProfileSendRun::NoteProfileSent() {
  if (CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetExistingInstance()) manager->GetLinkWatch().NoteProfile();
}

bool CProfileSendRun::OnTimer(UINT_PTR id) {
  // A tick of this timer that arrives after the run ended is still claimed, but does nothing.
  if (id != m_nTimerId) return false;
  if (m_sender) Step();
  return true;
}

void CProfileSendRun::Step() {
  const int wait = m_sender->Step(m_hooks, StateClockMs());
  if (wait != CProfileSender::kStepDone) {
    // The timer is set anew after each step because the wait may differ each time.
    m_dialog.SetTimer(m_nTimerId, static_cast<UINT>(wait));
    return;
  }
  m_dialog.KillTimer(m_nTimerId);
  NoteProfileSent();
  const SProfileSendResult result = m_sender->Result();
  // The result and the callback are taken out and the run is cleared before the call, so the
  // callback may call Start without its new run being wiped afterwards.
  const Done done = std::move(m_done);
  m_sender.reset();
  m_done = nullptr;
  if (done) done(result);
}
