#pragma once
// The shell's few calls into the connection manager, in one place.

// Destroys the connection manager: every device and log stream closed, every I/O thread joined.
void ShutDownConnectionManager();
