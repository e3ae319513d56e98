#pragma once
// One output file of a conversion: buffered writes whose failures are remembered, and a close
// that reports whether everything reached the file.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class CRinexOutputFile {
 public:
  CRinexOutputFile() = default;
  ~CRinexOutputFile();  // closes without reporting
  CRinexOutputFile(const CRinexOutputFile&) = delete;
  CRinexOutputFile& operator=(const CRinexOutputFile&) = delete;

  // Creates (or truncates) the file; false when it cannot be created.
  bool Open(const std::string& path);
  bool IsOpen() const { return m_pFile != nullptr; }
  const std::string& Path() const { return m_strPath; }

  void Put(std::string_view text);
  void Put(char c);
  // printf-style; numbers follow the calling thread's numeric locale (see RinexClassicNumbers).
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // True once a write failed; later writes are dropped.
  bool Failed() const { return m_bFailed; }
  // Flushes and closes; false when a write, the flush or the close failed. Closing a file that is
  // not open answers true.
  bool Close();

 private:
  std::FILE* m_pFile = nullptr;
  std::string m_strPath;
  std::vector<char> m_buffer;
  bool m_bFailed = false;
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
