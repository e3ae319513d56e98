#pragma once
// A file written whole or not at all: the bytes go to a new file beside it, which takes the
// file's place only when the writer commits. A write that is cut short, fails or is given up on
// leaves the earlier file as it was. The new file takes the earlier file's mode (and owner,
// where the process may), so a replaced file stays as private as it was.
//
// The new file is ".<name>.part" beside the file, one name for every write to that file, so a
// write killed midway leaves at most that one file, which the next write removes and makes anew.
// While it is written the new file is locked, so two writes to one file cannot mix.

#include <cstddef>
#include <string>

class CReplacingFile {
 public:
  CReplacingFile() = default;
  // Discards what an uncommitted write wrote.
  ~CReplacingFile();
  CReplacingFile(const CReplacingFile&) = delete;
  CReplacingFile& operator=(const CReplacingFile&) = delete;

  // Starts a new file for path (a link is followed to the file it names); false when it cannot
  // be made, or when path names something other than a regular file, or a file the user may not
  // write. ErrorText then says why.
  bool Open(const std::string& path);
  bool IsOpen() const { return m_fd >= 0; }
  // Appends bytes; false when no file is open or the write failed (and every later write and the
  // commit fail too).
  bool Write(const void* bytes, std::size_t count);
  // The new file takes the place of path. False when no file was open, or a write, the close or
  // the replacement failed (path then stays as it was).
  bool Commit();
  // The write ends unfinished: the new file goes, path stays as it was.
  void Discard();
  // The reason of the last failure, in the system's words.
  const std::string& ErrorText() const { return m_strError; }

 private:
  // The write failed: error, an errno value, or text says why.
  bool Fail(int error);
  bool Fail(std::string text);

  int m_fd = -1;
  std::string m_strTarget;
  std::string m_strTempPath;
  bool m_bFailed = false;
  std::string m_strError;
};
