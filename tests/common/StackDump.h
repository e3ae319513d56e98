#pragma once
// Every test program writes its threads' stacks when asked, without being stopped: scripts/hang-watch
// asks a case that nears its bound, whose stacks then tell where it stood. A debugger attached to
// read them held the whole case still while it read the program's symbols, for minutes on a busy
// machine, and so could time out a slow case that would have passed.
//
// A program started with kStackDumpFolderVariable naming a folder answers StackDumpSignal() sent to
// it (a program started without it sets no handler and so is never asked): the thread that takes
// the signal passes it to every other thread, and each thread writes its own stack into the file
// "PID.TID" of that folder (its process and thread ids, in decimal), made whole at once (written
// under another name, then renamed). The file holds the addresses of the thread's frames, innermost
// first, one a line in hexadecimal ("0x..."): the interrupted instruction's, then each caller's call
// (a return address less one, so that a line read for it is the call's). The asker reads the
// program's mappings and symbols itself. The handler is linked into every test program
// (zelvior_test_program), which installs it as it starts.

#include <csignal>

inline constexpr const char* kStackDumpFolderVariable = "ZELVIOR_STACK_DUMP_DIR";

// A real-time signal that nothing in the test programs, Qt, the C library or the sanitizers uses
// (scripts/hang-watch sends the same number).
inline int StackDumpSignal() { return SIGRTMAX - 2; }
