#include "app/ReceiverLink.h"

#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"

void RegisterReceiverDevices() { RegisterVeviROPortDevices(); }

void ShutDownConnectionManager() { CTVXVeviROConfigurator::DestroyInstance(); }

std::uint64_t ReceiverBytesReceived() {
  const CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  return manager->GetReceiverReceivedBytes(RECEIVER_PORT_INDEX);
}

void ListenToConnections(HWND window) { CTVXVeviROConfigurator::GetInstance()->AddListener(window); }
