#pragma once
// Plugs the serial port, polled serial port and Ethernet devices into the I/O core, which builds
// them by device type without knowing their classes. Call once at start-up, before the first
// port opens (the application and the tests that open ports do).

void RegisterVeviROPortDevices();
