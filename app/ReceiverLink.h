#pragma once
// The shell's few calls into the connection manager, in one place.

#include "platform/Window.h"

class CLinkWatch;

// Makes the serial, polled serial and Ethernet devices known to the I/O core; before any port opens.
void RegisterReceiverDevices();

// Destroys the connection manager: every device and log stream closed, every I/O thread joined.
void ShutDownConnectionManager();

// The watch of the receiver's live links (the receiver port and the Ethernet link).
CLinkWatch& ReceiverLinkWatch();

// Whether the receiver port or the Ethernet link is open.
bool IsReceiverLinkOpen();

// Whether a log plays back, playing or paused: the connection manager's one answer to it.
bool IsPlayingBack();

// Whether the receiver is reached over a serial port (plain, USB or Bluetooth), where a wrong rate
// turns its messages into noise.
bool IsReceiverOnSerialPort();

// The window hears of every opened and closed connection (WM_TVX_CONNECTION_CHANGED).
void ListenToConnections(HWND window);
