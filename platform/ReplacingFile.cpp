#include "platform/ReplacingFile.h"

#include <climits>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/RegularFile.h"
#include "platform/Text.h"
#include "platform/Time.h"

namespace {

constexpr const char* kBusy = "another write to it is under way";
constexpr const char* kNotRegular = "it is not a regular file";
constexpr const char* kPartSuffix = ".part";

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

// The folder's entry of a renamed file reaches the disk.
void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  static_cast<void>(::fsync(fd));
  ::close(fd);
}

}  // namespace

std::string ReplacingFileTemporaryName(const std::string& name) {
  return "." + FitNameWithDigest(name, NAME_MAX - 1 - std::char_traits<char>::length(kPartSuffix)) + kPartSuffix;
}

CReplacingFile::~CReplacingFile() { Discard(); }

bool CReplacingFile::Fail(int error) { return Fail(error, SystemErrorText(error)); }

bool CReplacingFile::Fail(int error, std::string text) {
  m_bFailed = true;
  m_nError = error;
  m_strError = std::move(text);
  return false;
}

bool CReplacingFile::Open(const std::string& path, mode_t newFileMode) {
  Discard();
  m_bFailed = false;
  m_nError = 0;
  m_strError.clear();
  const std::filesystem::path target(path);
  if (target.filename().empty()) return Fail(EISDIR);
  struct stat earlier {};
  bool exists = false;
  if (!CheckReplaceable(path, earlier, exists)) return false;
  // Made beside the name, so it can take its place in one step; a link planted under the name it
  // is made by is not followed.
  const std::filesystem::path temp = target.parent_path() / ReplacingFileTemporaryName(target.filename().string());
  const int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(temp.c_str(), kCreate, exists ? 0600 : newFileMode);
  if (fd < 0 && errno == EEXIST) {
    if (std::string error = RemoveLeftover(temp.c_str()); !error.empty())
      return Fail(error == kBusy ? EBUSY : EEXIST, std::move(error));
    fd = ::open(temp.c_str(), kCreate, exists ? 0600 : newFileMode);
  }
  if (fd < 0) return Fail(errno);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return Fail(EBUSY, kBusy);
  }
  if (exists) {
    // The owner first: a change of owner may clear the mode's set-id bits. Only root may give a
    // file away; anyone else keeps the file as their own.
    if (::fchown(fd, earlier.st_uid, earlier.st_gid) != 0)
      static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), earlier.st_gid));
    static_cast<void>(::fchmod(fd, earlier.st_mode & 07777));
  }
  m_pStream = ::fdopen(fd, "w");
  if (!m_pStream) {
    const int error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return Fail(error);
  }
  m_strTarget = path;
  m_strTempPath = temp.string();
  return true;
}

bool CReplacingFile::CheckReplaceable(const std::string& path, struct stat& earlier, bool& exists) {
  // Looked at, never followed: the program resolving a link itself would write wherever another
  // account pointed it, past the kernel's guard of links in shared folders. A link gives way to
  // the new file as a whole; what it points to stays as it was.
  exists = false;
  if (::lstat(path.c_str(), &earlier) != 0) return true;  // not there (yet): the open tells any other reason
  if (S_ISLNK(earlier.st_mode)) return true;
  if (S_ISDIR(earlier.st_mode)) return Fail(EISDIR);
  if (!S_ISREG(earlier.st_mode)) return Fail(0, kNotRegular);
  // Only a regular file is replaced; one the user may not write stays as it is, as it would if it
  // were opened for writing.
  if (const int denied = AccessError(path, W_OK)) return Fail(denied);
  exists = true;
  return true;
}

bool CReplacingFile::Write(const void* bytes, std::size_t count) {
  if (!m_pStream || m_bFailed) return false;
  errno = 0;
  // Handed to the system at once, so a full disk is told at the write that meets it.
  if (std::fwrite(bytes, 1, count, m_pStream) != count || std::fflush(m_pStream) != 0)
    return Fail(errno ? errno : ENOSPC);
  return true;
}

bool CReplacingFile::Flush() {
  if (!m_pStream || m_bFailed) return false;
  errno = 0;
  if (std::fflush(m_pStream) != 0 || std::ferror(m_pStream)) return Fail(errno ? errno : EIO);
  // On the disk before it replaces the old file, so a crash leaves one of the two whole.
  if (::fsync(::fileno(m_pStream)) != 0) return Fail(errno);
  return true;
}

bool CReplacingFile::CommitAs(const std::string& path) {
  if (!m_pStream) return false;
  Flush();
  if (std::fclose(m_pStream) != 0 && !m_bFailed) Fail(errno);
  m_pStream = nullptr;
  const std::filesystem::path target(path);
  // Another name than the one it was opened for is looked at as that one was.
  struct stat other {};
  bool exists = false;
  if (!m_bFailed && path != m_strTarget) CheckReplaceable(path, other, exists);
  if (!m_bFailed && std::rename(m_strTempPath.c_str(), target.c_str()) != 0) Fail(errno);
  if (m_bFailed) {
    ::unlink(m_strTempPath.c_str());
    m_strTempPath.clear();
    return false;
  }
  m_strTempPath.clear();
  SyncFolder(target.parent_path());
  return true;
}

void CReplacingFile::Discard() {
  if (!m_pStream) return;
  std::fclose(m_pStream);
  m_pStream = nullptr;
  ::unlink(m_strTempPath.c_str());
  m_strTempPath.clear();
}
