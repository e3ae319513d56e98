#pragma once
// One output file of a conversion: buffered writes whose failures are remembered, written through
// a CReplacingFile, so that the file gets its name only once it is complete and no cut-off file
// ever carries a final name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ReplacingFile.h"

class CRinexOutputFile {
 public:
  CRinexOutputFile() = default;
  ~CRinexOutputFile();  // what was written goes, unnamed
  CRinexOutputFile(const CRinexOutputFile&) = delete;
  CRinexOutputFile& operator=(const CRinexOutputFile&) = delete;

  // Starts the file for path: it is written under a new name beside it (named from path's name)
  // and named path (or another name) only when it is closed; false when it cannot be made
  // (ErrorText tells why).
  bool Open(const std::string& path);
  bool IsOpen() const { return m_file.IsOpen(); }
  const std::string& Path() const { return m_strPath; }

  void Put(std::string_view text);
  void Put(char c);
  // printf-style; numbers follow the calling thread's numeric locale (see RinexClassicNumbers).
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Bytes put so far.
  std::int64_t Offset() const { return m_nOffset; }
  // Writes text over bytes put before, from offset on (the file keeps its length when the text
  // lies within it).
  void Patch(std::int64_t offset, std::string_view text);

  // True once a write failed; later writes are dropped. Error() is the errno of the failure,
  // ErrorText() its reason in the system's words (also of an open, flush or close that failed).
  bool Failed() const { return m_bFailed; }
  int Error() const { return m_nError; }
  const std::string& ErrorText() const { return m_strError; }
  // Everything put reaches the disk; false when a write or the flush failed. Flushing a file that
  // is not open answers true.
  bool Flush();
  // Flushes and gives the file its name (path, or the one Open was given); false when a write,
  // the flush or the naming failed: the file is then removed. Closing a file that is not open
  // answers true.
  bool Close() { return CloseAs(m_strPath); }
  bool CloseAs(const std::string& path);
  // What was written goes, unnamed.
  void Discard();

 private:
  void Fail();
  void Fail(int error, const std::string& text);

  CReplacingFile m_file;
  std::string m_strPath;
  std::vector<char> m_buffer;
  std::int64_t m_nOffset = 0;
  bool m_bFailed = false;
  int m_nError = 0;
  std::string m_strError;
};

// Makes the calling thread format and parse numbers in the "C" locale while it lives, whatever the
// process's locale is, so every RINEX number has a '.' decimal point.
class RinexClassicNumbers {
 public:
  RinexClassicNumbers();
  ~RinexClassicNumbers();
  RinexClassicNumbers(const RinexClassicNumbers&) = delete;
  RinexClassicNumbers& operator=(const RinexClassicNumbers&) = delete;

 private:
  void* m_previous;
};
