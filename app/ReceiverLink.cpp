#include "app/ReceiverLink.h"

#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"

void RegisterReceiverDevices() { RegisterVeviROPortDevices(); }

void ShutDownConnectionManager() { CTVXVeviROConfigurator::DestroyInstance(); }
