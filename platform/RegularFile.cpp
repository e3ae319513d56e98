#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

RegularFileInput OpenRegularFile(const std::string& path) {
  RegularFileInput input;
  struct stat status {};
  // Looked at before it is opened: opening some devices already acts on them (a serial line
  // raises its control lines).
  if (::stat(path.c_str(), &status) != 0) {
    input.error = errno ? errno : EIO;
    return input;
  }
  if (!S_ISREG(status.st_mode)) {
    input.notRegular = true;
    return input;
  }
  // O_NONBLOCK: an open of a pipe with no writer returns at once instead of waiting for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    input.error = errno ? errno : EIO;
    return input;
  }
  // Checked again on what was opened: the name may have been given to a pipe meanwhile.
  if (::fstat(fd, &status) != 0) {
    input.error = errno ? errno : EIO;
    ::close(fd);
    return input;
  }
  if (!S_ISREG(status.st_mode)) {
    input.notRegular = true;
    ::close(fd);
    return input;
  }
  // Reads of a regular file never wait on a writer: the flag is dropped so they behave as usual.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || !(input.file = ::fdopen(fd, "rb"))) {
    input.error = errno ? errno : EIO;
    ::close(fd);
    return input;
  }
  input.size = status.st_size;
  return input;
}

RegularFileInput CheckRegularFile(const std::string& path) {
  RegularFileInput input = OpenRegularFile(path);
  if (input.file) std::fclose(input.file);
  input.file = nullptr;
  return input;
}

std::string NotRegularFileText(const std::string& path) { return path + " is not a regular file"; }
