#include "dialogs/ReplacingFile.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Time.h"

namespace {

constexpr const char* kBusy = "another write to it is under way";

// The new file of a write to the same file that was killed midway: removed, so the new write
// starts afresh under that name. Empty, or why it stays: a write still under way on it, or
// something there that no write made.
std::string RemoveLeftover(const char* path) {
  // Not blocked by a FIFO planted there.
  const int fd = ::open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return SystemErrorText(errno == ELOOP || errno == ENXIO ? EEXIST : errno);
  struct stat left {};
  std::string error;
  if (::fstat(fd, &left) != 0)
    error = SystemErrorText(errno);
  else if (!S_ISREG(left.st_mode))
    error = SystemErrorText(EEXIST);
  else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    error = kBusy;
  else if (::unlink(path) != 0)
    error = SystemErrorText(errno);
  ::close(fd);
  return error;
}

}  // namespace

CReplacingFile::~CReplacingFile() { Discard(); }

bool CReplacingFile::Fail(int error) { return Fail(SystemErrorText(error)); }

bool CReplacingFile::Fail(std::string text) {
  m_bFailed = true;
  m_strError = std::move(text);
  return false;
}

bool CReplacingFile::Open(const std::string& path) {
  Discard();
  m_bFailed = false;
  m_strError.clear();
  // (Each look below answers "not found" for a file that does not exist yet, which is no error.)
  std::error_code ignored;
  std::filesystem::path target(path);
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(target, ignored))) {
    std::error_code error;
    target = std::filesystem::weakly_canonical(target, error);
    if (error) return Fail(error.value());
  }
  if (target.filename().empty()) return Fail(EISDIR);
  // Only a regular file is replaced; one the user may not write stays as it is, as it would if it
  // were opened for writing.
  struct stat earlier {};
  const bool exists = ::stat(target.c_str(), &earlier) == 0;
  if (exists && !S_ISREG(earlier.st_mode)) return Fail("it is not a regular file");
  if (exists && ::access(target.c_str(), W_OK) != 0) return Fail(errno);
  // Made beside the file, so it can take its place in one step; a link planted under the name is
  // not followed.
  const std::filesystem::path temp = target.parent_path() / ("." + target.filename().string() + ".part");
  constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(temp.c_str(), kCreate, 0666);
  if (fd < 0 && errno == EEXIST) {
    if (std::string error = RemoveLeftover(temp.c_str()); !error.empty()) return Fail(std::move(error));
    fd = ::open(temp.c_str(), kCreate, 0666);
  }
  if (fd < 0) return Fail(errno);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return Fail(kBusy);
  }
  if (exists) {
    // The owner first: a change of owner may clear the mode's set-id bits. Only root may give a
    // file away; anyone else keeps the file as their own.
    if (::fchown(fd, earlier.st_uid, earlier.st_gid) != 0)
      static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), earlier.st_gid));
    static_cast<void>(::fchmod(fd, earlier.st_mode & 07777));
  }
  m_fd = fd;
  m_strTarget = target.string();
  m_strTempPath = temp.string();
  return true;
}

bool CReplacingFile::Write(const void* bytes, std::size_t count) {
  if (m_fd < 0 || m_bFailed) return false;
  const auto* next = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t written = ::write(m_fd, next, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return Fail(written < 0 ? errno : ENOSPC);
    next += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

bool CReplacingFile::Commit() {
  if (m_fd < 0) return false;
  // On the disk before it replaces the old file, so a crash leaves one of the two whole.
  if (!m_bFailed && ::fsync(m_fd) != 0) Fail(errno);
  if (::close(m_fd) != 0 && !m_bFailed) Fail(errno);
  m_fd = -1;
  if (!m_bFailed && std::rename(m_strTempPath.c_str(), m_strTarget.c_str()) != 0) Fail(errno);
  if (!m_bFailed) return true;
  ::unlink(m_strTempPath.c_str());
  return false;
}

void CReplacingFile::Discard() {
  if (m_fd < 0) return;
  ::close(m_fd);
  m_fd = -1;
  ::unlink(m_strTempPath.c_str());
}
