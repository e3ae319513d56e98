/*
 * Opens a fresh simulator's pseudo-terminal as the receiver port for each test.
 */
#include "tests/dialogs/SimReceiverPortTest.h"

#include "io/TVXVeviROPortDevices.h"

void SimReceiverPortTest::SetUp() {
  RegisterVeviROPortDevices();
  manager = CTVXVeviROConfigurator::GetInstance();
  sim = CSimReceiver::Create(CSimReceiver::Link::Pty, {});
  ASSERT_TRUE(manager->OpenPort(sim->DevicePath() + ",115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
}

// Runs before the fixture's members are destroyed, so the manager goes first.
void SimReceiverPortTest::TearDown() { CTVXVeviROConfigurator::DestroyInstance(); }
