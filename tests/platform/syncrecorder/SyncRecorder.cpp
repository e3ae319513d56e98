// Loaded into a test's child process before the C library (LD_PRELOAD): writes each fsync,
// fdatasync and rename of the process, in the order they are made, to the file named by
// ZELVIOR_SYNC_LOG, one line each ("fsync <path>", "fdatasync <path>", "rename <from> <to>"),
// then makes the call itself. A synced descriptor is named by the path it was opened on.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

void Record(const std::string& line) {
  const char* log = std::getenv("ZELVIOR_SYNC_LOG");
  if (!log) return;
  const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string whole = line + "\n";
  static_cast<void>(::write(fd, whole.data(), whole.size()));
  ::close(fd);
}

std::string PathOf(int fd) {
  char path[4096];
  const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "?";
}

template <typename Call>
Call Next(const char* name) {
  return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int fsync(int fd) {
  Record("fsync " + PathOf(fd));
  static const auto next = Next<int (*)(int)>("fsync");
  return next(fd);
}

int fdatasync(int fd) {
  Record("fdatasync " + PathOf(fd));
  static const auto next = Next<int (*)(int)>("fdatasync");
  return next(fd);
}

int rename(const char* from, const char* to) {
  Record(std::string("rename ") + from + " " + to);
  static const auto next = Next<int (*)(const char*, const char*)>("rename");
  return next(from, to);
}

}
