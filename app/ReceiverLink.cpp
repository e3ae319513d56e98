#include "app/ReceiverLink.h"

#include "io/TVXVeviROConfigurator.h"

void ShutDownConnectionManager() { CTVXVeviROConfigurator::DestroyInstance(); }
