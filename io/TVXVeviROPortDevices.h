#pragma once
// Plugs the serial port, polled serial port and Ethernet devices into the I/O core, which builds
// them by device type without knowing their classes. Call once at start-up, before the first
// port opens (the application and the tests that open ports do).
//
// The windows that open ports also find here why a serial path would not open
// (GetSerialOpenError, kept by the serial device) and the notice of a lost network link.

#include "io/TVXVeviROLinkLoss.h"
#include "io/TVXVeviROSerialDevice.h"

void RegisterVeviROPortDevices();
