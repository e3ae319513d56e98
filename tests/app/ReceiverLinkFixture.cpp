/*
 * Puts the main frame under a clock the test owns: BuildShownFrame installs it and stops the
 * frame's own timer, Tick moves time on by hand, and TearDown closes every link before the frame
 * goes.
 */
#include "tests/app/ReceiverLinkFixture.h"

#include <QTimer>

#include "app/Resource.h"
#include "dialogs/base/StateClock.h"
#include "io/TVXVeviROConfigurator.h"
#include "tests/app/FrameTools.h"
#include "toolkit/Controls.h"

void ReceiverLinkFixture::BuildShownFrame(int mode) {
  SetStateClock([this] { return m_nNowMs; });
  BuildFrame(Catalogue(), mode);
  // The frame's clock ticks only when the test moves it.
  frame->KillTimer(TIMER_FRAME_CLOCK);
  frame->ShowWindow(SW_SHOW);
}

void ReceiverLinkFixture::TearDown() {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  manager->CloseAllStreams();
  manager->CloseAllPorts();
  manager->CloseEthernet();
  manager->CloseFileDevice();
  MainFrameFixture::TearDown();
  // The manager keeps what it heard of the links (a link gone, a gap): the next case starts anew.
  CTVXVeviROConfigurator::DestroyInstance();
  // The clock's lambda holds this fixture's pointer; left installed, it would read a destroyed
  // object in the next case.
  SetStateClock(nullptr);
}

CConfigureCOMPortDlg& ReceiverLinkFixture::Port() { return *frame->GetDockBarTools().GetPortDialog(); }

QString ReceiverLinkFixture::ControlPane() { return frame->GetStatusPaneText(ID_INDICATOR_CONTROL_PORT); }

QString ReceiverLinkFixture::LogPane() { return frame->GetStatusPaneText(ID_INDICATOR_LOG_FILE); }

void ReceiverLinkFixture::Click(CWnd& dialog, UINT id) {
  if (CButton* button = dialog.GetDlgItemAs<CButton>(id)) button->Click();
}

void ReceiverLinkFixture::Connect(CSimReceiver& sim) { ConnectThroughPortDialog(*frame, sim); }

void ReceiverLinkFixture::Tick() {
  m_nNowMs += 1000;
  // Sent after the time has moved, so the frame's handler already reads the new second.
  frame->SendMessage(WM_TIMER, TIMER_FRAME_CLOCK, 0);
}

bool ReceiverLinkFixture::TickUntil(const std::function<bool()>& condition) {
  return RunEventsUntil([&] {
    // A condition that already holds costs no second; otherwise each round moves the clock by one.
    if (condition()) return true;
    Tick();
    return condition();
  });
}

int ReceiverLinkFixture::RunModal(CDialog& dialog, const std::function<void()>& script) {
  // Queued before DoModal blocks, so the modal loop is what runs it.
  QTimer::singleShot(0, [&dialog, script] {
    script();
    if (dialog.IsWindow() && dialog.GetWidget()->isVisible()) dialog.EndDialog(IDCANCEL);
  });
  return dialog.DoModal();
}
