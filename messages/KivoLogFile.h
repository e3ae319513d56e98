#pragma once
// A recorded log opened for reading by the message reader. The reader searches the bytes the
// stream has read ahead in place, so the stream's buffer sets how much it reads per system call:
// the C library's default is one file-system block (4 KB); this one is 256 KB, which still fits
// a core's second-level cache, where the reader finds the bytes the system call just copied. The
// stream takes no lock: one thread at a time may use a log.

#include <cstddef>
#include <cstdio>
#include <memory>

class CKivoLogFile {
 public:
  static constexpr std::size_t BUFFER_SIZE = 256 * 1024;

  // Takes over a log opened for reading ("rb", by OpenRegularFile) that nothing was read from yet:
  // the stream gets the buffer and loses its lock as above, and is closed here. A null stream
  // stays null.
  explicit CKivoLogFile(std::FILE* file);
  ~CKivoLogFile();
  CKivoLogFile(const CKivoLogFile&) = delete;
  CKivoLogFile& operator=(const CKivoLogFile&) = delete;

  // The open stream for ReadFromFile and ReadRawMessage, or nullptr when none was given.
  std::FILE* Get() const { return m_file; }

 private:
  void SetUpStream();

  std::unique_ptr<char[]> m_buffer;  // the stream's buffer: outlives the stream
  std::FILE* m_file = nullptr;
};
