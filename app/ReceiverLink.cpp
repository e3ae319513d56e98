#include "app/ReceiverLink.h"

#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"

void RegisterReceiverDevices() { RegisterVeviROPortDevices(); }

void ShutDownConnectionManager() { CTVXVeviROConfigurator::DestroyInstance(); }

CLinkWatch& ReceiverLinkWatch() { return CTVXVeviROConfigurator::GetInstance()->GetLinkWatch(); }

bool IsReceiverOnSerialPort() { return CTVXVeviROConfigurator::GetInstance()->IsPortOpen(RECEIVER_PORT_INDEX); }

void ListenToConnections(HWND window) { CTVXVeviROConfigurator::GetInstance()->AddListener(window); }
