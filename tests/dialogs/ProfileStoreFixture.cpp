#include "tests/dialogs/ProfileStoreFixture.h"

#include "dialogs/base/ReceiverPort.h"
#include "io/TVXVeviROPortDevices.h"

void ProfileStoreTest::SetUp() {
  RegisterVeviROPortDevices();
  manager = CTVXVeviROConfigurator::GetInstance();
  sim = CSimReceiver::Create(CSimReceiver::Link::Pty, {});
  store = std::make_unique<CSimProfileStore>(*sim);
  ASSERT_TRUE(manager->OpenPort(sim->DevicePath() + ",115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
  // The port a "[PORT]" line may move.
  g_strComPort = QString::fromStdString(sim->DevicePath());
  g_strComParity = "N";
}

void ProfileStoreTest::TearDown() {
  DropDialog();
  // The receiver's thread ends first: it may still be answering the dialog's last requests through
  // the store's handler, which must not outlive the store.
  sim->Stop();
  store.reset();
  if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) manager->ClosePort(RECEIVER_PORT_INDEX);
  RunQtPosted();
  sim.reset();
  CTVXVeviROConfigurator::DestroyInstance();
}
