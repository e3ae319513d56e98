#pragma once
// Opening a file the user named or chose (a log, a profile, an almanac, a firmware image, a height
// map, a command script, a debug copy) without ever waiting on it. A named pipe nobody writes (or
// reads), a terminal or another device would hold open() or a read until something happens
// elsewhere, and a device such as /dev/zero never ends: only a regular file is opened, and
// anything else is refused before a byte is read or written. Every place that opens such a path
// does it here, so that one rule holds for all of them and for what they say when it fails.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

struct OpenedFile {
  std::FILE* file = nullptr;  // the open stream, or null
  int error = 0;  // the errno of a failed open or read; 0 when it opened or is not a regular file
  bool notRegular = false;  // the path names a pipe, a device, a folder or a socket
  bool link = false;  // the path to write names a symbolic link, which is not followed
  std::int64_t size = 0;  // the file's size when it was opened

  bool Failed() const { return error != 0 || notRegular || link; }
};

// What a link under the name of a file to write is to the program: "<name> is " this.
inline constexpr const char* kLinkNotWrittenThrough = "a symbolic link, which the program does not write through";

// Opens the file for reading ("rb") when it is a regular file; the caller closes it. The open
// itself never blocks on a pipe or a device: the type is looked at first, the open is made
// non-blocking and what was opened is looked at again before it is kept.
OpenedFile OpenRegularFile(const std::string& path);

// Only checks: the same answer as OpenRegularFile, with nothing left open.
OpenedFile CheckRegularFile(const std::string& path);

// Opens a file for writing, made when it does not exist (permissions 0666 less the umask), its
// old content kept and written after when append is true, else removed ("ab" or "wb"). Anything
// but a regular file under the name is refused, without waiting on a pipe nobody reads; so is a
// symbolic link, which is never followed (link then says so).
OpenedFile OpenRegularFileToWrite(const std::string& path, bool append);

// Reads a regular file whole, but at most limit + 1 bytes: bytes longer than limit tell a file
// longer than the caller takes. Failed() when it did not open or a read failed (error then says
// why; bytes holds what was read before).
OpenedFile ReadRegularFile(const std::string& path, std::size_t limit, std::string& bytes);

// 0 when the process may use path as mode asks (R_OK, W_OK, X_OK, or'd), else the errno that says
// why not. Judged by the rights the process opens files with (its effective ones), not by access(),
// which judges by the real ones and so lets root pass on rights it has set aside.
int AccessError(const std::string& path, int mode);

// "<path> is not a regular file", the refusal of such a path.
std::string NotRegularFileText(const std::string& path);

// Why a path could not be opened or read, without the path: "it is not a regular file", that it
// is a link not written through, or the system's reason ("Permission denied").
std::string CannotOpenReason(const OpenedFile& opened);

// Why a path could not be opened or read, as one sentence to put after a place's own words:
// "<path> is not a regular file.", "<path> is a symbolic link, which the program does not write
// through." or "<path>: <the system's reason>.".
std::string CannotOpenText(const std::string& path, const OpenedFile& opened);

// Why a file to write could not be had under path, told after the open failed elsewhere (a log
// stream's) from what the path shows now: that it is a link not written through, or not a regular
// file, or the system's reason the file or its folder refuses writing ("Permission denied"). When
// the path shows nothing in the way, that the system would not create the file.
std::string WriteRefusalReason(const std::string& path);

// For tests: called with the path after it was looked at and before it is opened, where another
// process may put something else under the name. Null removes it.
void SetRegularFileOpenHookForTesting(std::function<void(const std::string& path)> hook);
