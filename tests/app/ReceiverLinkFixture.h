#pragma once
// The whole main frame connected to the simulated receiver through its real port dialog, for the
// tests of what the frame, the views and the information panel make of a receiver that is heard,
// goes quiet or goes away. The state clock is the test's: it moves a second per frame tick, and
// the frame's clock ticks only when the test ticks it.

#include <cstdint>
#include <functional>

#include <QString>

#include "toolkit/Dialog.h"

#include "dialogs/ConfigureCOMPortDlg.h"
#include "tests/app/MainFrameFixture.h"
#include "tests/simreceiver/SimReceiver.h"

class ReceiverLinkFixture : public MainFrameFixture {
 protected:
  // The frame of that mode, built as the program builds it and shown.
  void BuildShownFrame(int mode = FRAME_MODE_ADVANCED);
  void TearDown() override;

  CConfigureCOMPortDlg& Port();
  QString ControlPane();
  QString LogPane();
  // Clicks a button of a dialog; one the dialog's template lacks is no click (wizard mode).
  void Click(CWnd& dialog, UINT id);
  // Connects the port dialog to the receiver: its device path at 115200 baud, or 127.0.0.1 and
  // its port over UDP or TCP; once the link has settled (ConnectThroughPortDialog).
  void Connect(CSimReceiver& sim);
  // Runs the frame's clock a second at a time until the condition holds.
  bool TickUntil(const std::function<bool()>& condition);
  // One tick of the frame's clock, a second later.
  void Tick();
  // Runs a dialog modally, the script inside its modal loop once it shows; a dialog the script
  // left open is then cancelled. Answers DoModal's result.
  static int RunModal(CDialog& dialog, const std::function<void()>& script);

  std::int64_t m_nNowMs = 1000000000;
};
