#pragma once
// The simulated receiver's view of a pseudo-terminal's line settings, read and set through the
// master side (the kernel applies line-setting requests on the master to the slave's settings).
// Kept apart because the kernel's termios2 header and the C library's termios header cannot meet
// in one translation unit.

// The rate the slave side runs at (any rate, standard or not); 0 when it cannot be read.
int SimReadLineBaud(int nMasterFd);

// Raw line without echo on the slave side, so bytes written before the host configures the line
// are neither echoed back nor cooked.
bool SimMakeLineRaw(int nMasterFd);
