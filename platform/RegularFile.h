#pragma once
// Opening a file the user named as an input (a log to play back or convert) without ever waiting
// on it. A named pipe nobody writes, a terminal or another device would hold open() or every read
// until something happens elsewhere; only a regular file is an input here, and anything else is
// refused before a byte is read.

#include <cstdint>
#include <cstdio>
#include <string>

struct RegularFileInput {
  std::FILE* file = nullptr;  // open for binary reading ("rb"), or null
  int error = 0;  // the errno of a failed open; 0 when the file opened or is not a regular file
  bool notRegular = false;  // the path names a pipe, a device, a folder or a socket
  std::int64_t size = 0;  // the file's size when it was opened
};

// Opens the file for reading when it is a regular file; the caller closes it. The open itself
// never blocks on a pipe or a device: it is made non-blocking and checked before it is kept.
RegularFileInput OpenRegularFile(const std::string& path);

// Only checks: the same answer as OpenRegularFile, with nothing left open.
RegularFileInput CheckRegularFile(const std::string& path);

// "<path> is not a regular file", the refusal of such an input.
std::string NotRegularFileText(const std::string& path);
