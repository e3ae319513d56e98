#pragma once
// A file written whole or not at all: the bytes go to a new file beside it, which takes the
// file's place only when the writer commits. A write that is cut short, fails or is given up on
// leaves the earlier file as it was. Every file the program writes for the user (the tables, the
// RINEX files, profiles and almanacs, the settings) is written through this one piece, under one
// rule for reaching the disk: the bytes are flushed and synced, the new file takes its name, and
// the folder is synced, so that after a crash the name holds the earlier file or the new one, whole.
//
// The new file takes the earlier file's mode (and owner, where the process may), so a replaced
// file stays as private as it was; a file made new gets the mode Open is given (less the umask).
//
// A symbolic link under the name is never followed: the new file takes the link's place, and the
// file the link points to stays as it was. (A link another account planted in a shared folder
// would otherwise have the program write wherever it points.)
//
// The new file is named from the file's own name, ".<name>.part" beside it (cut, with a digest of
// the whole name, where that would be longer than a name may be), one name for every write to
// that file, so a write killed midway leaves at most that one file, which the next write removes
// and makes anew. While it is written the new file is locked, so two writes to one file cannot mix.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

class CReplacingFile {
 public:
  CReplacingFile() = default;
  // Discards what an uncommitted write wrote.
  ~CReplacingFile();
  CReplacingFile(const CReplacingFile&) = delete;
  CReplacingFile& operator=(const CReplacingFile&) = delete;

  // Starts a new file for path (to take the place of a link under that name, never of the file
  // the link names); false when it cannot be made, or when path names something other than a
  // regular file or a link, or a file the user may not write. ErrorText then says why.
  bool Open(const std::string& path, mode_t newFileMode = 0666);
  bool IsOpen() const { return m_pStream != nullptr; }
  // The new file's stream, for a writer that formats, buffers or seeks in it itself (and checks
  // its errors itself); null when no file is open.
  std::FILE* Stream() const { return m_pStream; }
  // Appends bytes and hands them to the system; false when no file is open or the write failed
  // (and every later write and the commit fail too).
  bool Write(const void* bytes, std::size_t count);
  // Everything written reaches the disk; false when it could not (and the commit fails too).
  bool Flush();
  // The new file takes the place of path. False when no file was open, or a write, the flush, the
  // close or the replacement failed (path then stays as it was, and the new file is removed).
  bool Commit() { return CommitAs(m_strTarget); }
  // The same under another name (in the folder of path, whose name the new file was named from),
  // which is looked at as Open looks at path.
  bool CommitAs(const std::string& path);
  // The write ends unfinished: the new file goes, path stays as it was.
  void Discard();

  // The reason of the last failure, in the system's words, and its errno value (EBUSY for
  // another write to the file under way; 0 for a name that holds no regular file).
  const std::string& ErrorText() const { return m_strError; }
  int Error() const { return m_nError; }
  // The new file, while it is open.
  const std::string& TemporaryPath() const { return m_strTempPath; }

 private:
  // Whether what stands under path may be replaced (nothing, a link, or a regular file the user
  // may write); false with the reason kept when not. exists: a regular file, whose mode and owner
  // earlier then holds.
  bool CheckReplaceable(const std::string& path, struct stat& earlier, bool& exists);
  // The write failed: error, an errno value, or text says why.
  bool Fail(int error);
  bool Fail(int error, std::string text);

  std::FILE* m_pStream = nullptr;
  std::string m_strTarget;
  std::string m_strTempPath;
  bool m_bFailed = false;
  int m_nError = 0;
  std::string m_strError;
};

// The name of the new file of a write to a file of that name (no folder): ".<name>.part", never
// longer than a file name may be.
std::string ReplacingFileTemporaryName(const std::string& name);
