#pragma once
// The notice of a lost network link: the windows that asked for it, and telling them.

#include "platform/Window.h"

// Posted to every window that asked for it when a network link ends under its device: the TCP
// peer closed or reset the connection, the connection could not be made, or reading it failed.
// wParam the device handle, lParam the system error (0 when none is known).
inline constexpr UINT WM_TVX_LINK_LOST = WM_USER + 109;
void AddLinkLossWindow(HWND hWnd);
void RemoveLinkLossWindow(HWND hWnd);
// Tells those windows; any thread.
void NotifyLinkLost(int nDevice, int nError);
