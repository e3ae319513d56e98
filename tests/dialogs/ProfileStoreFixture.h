#pragma once
// A profile dialog's test against the simulated receiver's profile store: a fake main frame,
// scripted message boxes, and the receiver on a pseudo-terminal opened as the receiver port.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dialogs/base/ConfigureBaseDlg.h"
#include "io/TVXVeviROConfigurator.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/simreceiver/SimProfileStore.h"
#include "tests/dialogs/ReceiverMarkers.h"
#include "tests/simreceiver/SimReceiver.h"
#include "tests/toolkit/QtPump.h"

class ProfileStoreTest : public TempDirTest {
 protected:
  void SetUp() override;
  // The dialog goes first (DropDialog), then the store, the port and the receiver.
  void TearDown() override;
  virtual void DropDialog() = 0;

  // Shows the dialog and runs its probe to the end, ticking it rather than waiting for its timer;
  // the receiver's acknowledgements of the probe's requests pass before a test starts.
  template <typename Dialog>
  void ShowAndProbe(Dialog& dialog) {
    dialog.ShowWindow(SW_SHOW);
    ASSERT_TRUE(RunQtUntil([&] { return !dialog.GetProbe().GetPingReply().empty(); })) << "the probe's ping was never answered";
    while (dialog.GetProbe().IsProbing()) dialog.SendMessage(WM_TIMER, Dialog::PROBE_TIMER_ID, 0);
    ASSERT_TRUE(dialog.GetProbe().IsAnswered());
    ASSERT_TRUE(PumpAnswered(*sim)) << "the receiver's marker never came back";
  }

  CFakeShell shell;
  ScriptedMessageBoxes boxes;
  CTVXVeviROConfigurator* manager = nullptr;
  std::unique_ptr<CSimReceiver> sim;
  std::unique_ptr<CSimProfileStore> store;
};
