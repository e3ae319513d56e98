#pragma once
// Starting the windowing layer: call Initialize() once on the GUI thread after the QApplication
// exists and before any window is made.

namespace toolkit {

// Compiled-in resources, message boxes through QMessageBox and the message pump
// (InstallMessagePump). The desktop's font stays the application's.
void Initialize();

// Links the GUI thread's window-message queue to Qt's event loop: whenever the queue gains a
// message (from any thread) or its next timer changes, a queued Qt event pumps it, and a Qt
// timer wakes the loop when the next window timer is due. No polling; nested loops (modal
// dialogs, message boxes) keep posted messages and timers flowing, as the outer loop does.
void InstallMessagePump();

// Shows the platform's message boxes as QMessageBox dialogs (texts shown as plain text).
void InstallMessageBoxHandler();

}  // namespace toolkit
