#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <utility>

#include "platform/Time.h"

namespace {

int LastError() { return errno ? errno : EIO; }

std::mutex g_openHookMutex;
std::function<void(const std::string&)> g_openHook;

void RunOpenHook(const std::string& path) {
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard lock(g_openHookMutex);
    hook = g_openHook;
  }
  if (hook) hook(path);
}

// Opens path with flags (O_NONBLOCK among them) when it names a regular file, and keeps the
// descriptor only when it still is one; the flag is then dropped, so reads and writes behave as
// usual. Answers the descriptor, or -1 with opened saying why.
int OpenRegularDescriptor(const std::string& path, int flags, OpenedFile& opened) {
  struct stat status {};
  // A file written is never reached through a link: one planted under its name (by another
  // account, in a shared folder) would have the writes land wherever it points.
  const bool write = (flags & O_ACCMODE) != O_RDONLY;
  // Looked at before it is opened: opening some devices already acts on them (a serial line
  // raises its control lines). A name that does not exist is made only when flags say so.
  if ((write ? ::lstat(path.c_str(), &status) : ::stat(path.c_str(), &status)) != 0) {
    if (errno != ENOENT || !(flags & O_CREAT)) {
      opened.error = LastError();
      return -1;
    }
  } else if (write && S_ISLNK(status.st_mode)) {
    opened.link = true;
    return -1;
  } else if (!S_ISREG(status.st_mode)) {
    opened.notRegular = true;
    return -1;
  }
  RunOpenHook(path);
  // O_NONBLOCK: an open of a pipe with no writer (or, to write, no reader) returns at once
  // instead of waiting for one.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (write ? O_NOFOLLOW : 0), 0666);
  if (fd < 0) {
    // ENXIO: a pipe nobody reads, put under the name since it was looked at, or a device that is
    // not there; either way no regular file. ELOOP: a link, put there since.
    if (errno == ENXIO)
      opened.notRegular = true;
    else if (write && errno == ELOOP)
      opened.link = true;
    else
      opened.error = LastError();
    return -1;
  }
  // Looked at again on what was opened: the name may have been given to a pipe meanwhile.
  const int flagsNow = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &status) != 0 || flagsNow < 0) {
    opened.error = LastError();
  } else if (!S_ISREG(status.st_mode)) {
    opened.notRegular = true;
  } else if (::fcntl(fd, F_SETFL, flagsNow & ~O_NONBLOCK) != 0) {
    opened.error = LastError();
  } else {
    opened.size = status.st_size;
    return fd;
  }
  ::close(fd);
  return -1;
}

// The stream over a descriptor, or null with the reason in opened (the descriptor is then closed).
std::FILE* Stream(int fd, const char* mode, OpenedFile& opened) {
  std::FILE* file = ::fdopen(fd, mode);
  if (!file) {
    opened.error = LastError();
    ::close(fd);
  }
  return file;
}

}  // namespace

OpenedFile OpenRegularFile(const std::string& path) {
  OpenedFile opened;
  const int fd = OpenRegularDescriptor(path, O_RDONLY, opened);
  if (fd >= 0) opened.file = Stream(fd, "rb", opened);
  return opened;
}

OpenedFile CheckRegularFile(const std::string& path) {
  OpenedFile opened;
  const int fd = OpenRegularDescriptor(path, O_RDONLY, opened);
  if (fd >= 0) ::close(fd);
  return opened;
}

OpenedFile OpenRegularFileToWrite(const std::string& path, bool append) {
  OpenedFile opened;
  const int fd = OpenRegularDescriptor(path, O_WRONLY | O_CREAT | (append ? O_APPEND : 0), opened);
  if (fd < 0) return opened;
  // Emptied only once it is known to be a regular file.
  if (!append && ::ftruncate(fd, 0) != 0) {
    opened.error = LastError();
    ::close(fd);
    return opened;
  }
  opened.size = append ? opened.size : 0;
  opened.file = Stream(fd, append ? "ab" : "wb", opened);
  return opened;
}

OpenedFile ReadRegularFile(const std::string& path, std::size_t limit, std::string& bytes) {
  bytes.clear();
  OpenedFile opened;
  const int fd = OpenRegularDescriptor(path, O_RDONLY, opened);
  if (fd < 0) return opened;
  // Never more than one byte past the limit, whatever the file grows to meanwhile.
  const std::size_t wanted = limit + 1;
  bytes.resize(std::min<std::size_t>(wanted, static_cast<std::size_t>(opened.size) + 1));
  std::size_t done = 0;
  while (done < wanted) {
    if (done == bytes.size()) bytes.resize(std::min(wanted, bytes.size() * 2 + 4096));
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) opened.error = LastError();
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  ::close(fd);
  return opened;
}

int AccessError(const std::string& path, int mode) {
  return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0 ? 0 : LastError();
}

std::string NotRegularFileText(const std::string& path) { return path + " is not a regular file"; }

std::string CannotOpenReason(const OpenedFile& opened) {
  if (opened.link) {
    // Made once, out of line: g++ 12 warns of a bound it misreads wherever the sum is inlined.
    static const std::string reason = std::string("it is ") + kLinkNotWrittenThrough;
    return reason;
  }
  return opened.notRegular ? "it is not a regular file" : SystemErrorText(opened.error ? opened.error : EIO);
}

std::string CannotOpenText(const std::string& path, const OpenedFile& opened) {
  if (opened.notRegular) return NotRegularFileText(path) + ".";
  if (opened.link) return path + " is " + kLinkNotWrittenThrough + ".";
  return path + ": " + CannotOpenReason(opened) + ".";
}

std::string WriteRefusalReason(const std::string& path) {
  struct stat info{};
  OpenedFile seen;
  if (::lstat(path.c_str(), &info) == 0) {
    seen.link = S_ISLNK(info.st_mode);
    seen.notRegular = !seen.link && !S_ISREG(info.st_mode);
    if (!seen.Failed()) seen.error = AccessError(path, W_OK);
  } else if (const int error = LastError(); error != ENOENT) {
    seen.error = error;
  } else {
    const std::string::size_type slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    seen.error = AccessError(folder, W_OK | X_OK);
  }
  return seen.Failed() ? CannotOpenReason(seen) : "the system would not create it";
}

void SetRegularFileOpenHookForTesting(std::function<void(const std::string& path)> hook) {
  std::lock_guard lock(g_openHookMutex);
  g_openHook = std::move(hook);
}
