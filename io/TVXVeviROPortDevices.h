#pragma once
// Plugs the serial port, polled serial port and Ethernet devices into the I/O core, which builds
// them by device type without knowing their classes. Call once at start-up, before the first
// port opens (the application and the tests that open ports do).
//
// The windows that open ports also find here why a serial path would not open
// (GetSerialOpenError, kept by the serial device) and the notice of a lost network link.

#include "io/TVXVeviROSerialDevice.h"
#include "platform/Window.h"

void RegisterVeviROPortDevices();

// Posted to every window that asked for it when a network link ends under its device: the TCP
// peer closed or reset the connection, the connection could not be made, or reading it failed.
// wParam the device handle, lParam the system error (0 when none is known).
inline constexpr UINT WM_TVX_LINK_LOST = WM_USER + 109;
void AddLinkLossWindow(HWND hWnd);
void RemoveLinkLossWindow(HWND hWnd);
// Tells those windows; any thread.
void NotifyLinkLost(int nDevice, int nError);
