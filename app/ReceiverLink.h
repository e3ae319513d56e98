#pragma once
// The shell's few calls into the connection manager, in one place.

#include <cstdint>

#include "platform/Window.h"

// Makes the serial, polled serial and Ethernet devices known to the I/O core; before any port opens.
void RegisterReceiverDevices();

// Destroys the connection manager: every device and log stream closed, every I/O thread joined.
void ShutDownConnectionManager();

// The bytes the receiver port and the Ethernet link have brought since they opened: a count that
// stands still while the receiver sends nothing.
std::uint64_t ReceiverBytesReceived();

// The window hears of every opened and closed connection (WM_TVX_CONNECTION_CHANGED).
void ListenToConnections(HWND window);
