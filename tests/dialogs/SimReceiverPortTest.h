#pragma once
// A dialog test against the simulated receiver: a fake main frame, scripted message boxes, and
// the receiver on a pseudo-terminal opened as the receiver port.

#include <memory>

#include "io/TVXVeviROConfigurator.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/simreceiver/SimReceiver.h"

class SimReceiverPortTest : public TempDirTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  CFakeShell shell;
  ScriptedMessageBoxes boxes;
  CTVXVeviROConfigurator* manager = nullptr;
  std::unique_ptr<CSimReceiver> sim;
};
