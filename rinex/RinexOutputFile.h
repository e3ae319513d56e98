#pragma once
// One output file of a conversion: buffered writes whose failures are remembered, and a close
// that reports whether everything reached the file. A file may be made under a temporary name
// and given its final name only once it is complete, so that no cut-off file ever carries a
// final name.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class CRinexOutputFile {
 public:
  CRinexOutputFile() = default;
  ~CRinexOutputFile();  // closes without reporting; a temporary file is removed
  CRinexOutputFile(const CRinexOutputFile&) = delete;
  CRinexOutputFile& operator=(const CRinexOutputFile&) = delete;

  // Creates (or truncates) the file; false when it cannot be created (errno tells why).
  bool Open(const std::string& path);
  // Creates a new file of a name that starts with prefix (a path) and is not taken yet; false when
  // none can be created (errno tells why).
  bool OpenTemporary(const std::string& prefix);
  bool IsOpen() const { return m_pFile != nullptr; }
  bool IsTemporary() const { return m_bTemporary; }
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

  // True once a write failed; later writes are dropped. Error() is the errno of the failure.
  bool Failed() const { return m_bFailed; }
  int Error() const { return m_nError; }
  // Flushes and closes; false when a write, the flush or the close failed. Closing a file that is
  // not open answers true.
  bool Close();
  // Gives the closed temporary file its final name (replacing a file of that name); false when
  // that fails (errno tells why), the file then keeps its temporary name.
  bool Rename(const std::string& path);
  // Closes the file and, when it is temporary, removes it.
  void Discard();

 private:
  void Fail();

  std::FILE* m_pFile = nullptr;
  std::string m_strPath;
  bool m_bTemporary = false;
  std::vector<char> m_buffer;
  std::int64_t m_nOffset = 0;
  bool m_bFailed = false;
  int m_nError = 0;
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
