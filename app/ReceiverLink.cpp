#include "app/ReceiverLink.h"

void ShutDownConnectionManager() {}
