/*
 * Forwards the shell's calls to the connection manager, fetching the single instance at each call
 * instead of holding a pointer that DestroyInstance would leave dangling.
 */
#include "app/ReceiverLink.h"

#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"

void RegisterReceiverDevices() { RegisterVeviROPortDevices(); }

void ShutDownConnectionManager() { CTVXVeviROConfigurator::DestroyInstance(); }

CLinkWatch& ReceiverLinkWatch() { return CTVXVeviROConfigurator::GetInstance()->GetLinkWatch(); }

bool IsReceiverLinkOpen() {
  const CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  return manager->IsPortOpen(RECEIVER_PORT_INDEX) || manager->IsEthernetOpen();
}

bool IsPlayingBack() { return CTVXVeviROConfigurator::GetInstance()->GetPlaybackState() != PLAYBACK_STOPPED; }

// With the Ethernet link alone open this is false, while IsReceiverLinkOpen is true.
bool IsReceiverOnSerialPort() { return CTVXVeviROConfigurator::GetInstance()->IsPortOpen(RECEIVER_PORT_INDEX); }

void ListenToConnections(HWND window) { CTVXVeviROConfigurator::GetInstance()->AddListener(window); }
