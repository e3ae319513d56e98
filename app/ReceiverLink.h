#pragma once
// The shell's few calls into the connection manager, in one place.

// Makes the serial, polled serial and Ethernet devices known to the I/O core; before any port opens.
void RegisterReceiverDevices();

// Destroys the connection manager: every device and log stream closed, every I/O thread joined.
void ShutDownConnectionManager();
