#include "messages/KivoLogFile.h"

#include <cerrno>

CKivoLogFile::CKivoLogFile(const std::string& path) {
  errno = 0;
  m_file = std::fopen(path.c_str(), "rb");
  if (!m_file) {
    m_nOpenError = errno ? errno : EIO;
    return;
  }
  m_buffer = std::make_unique<char[]>(BUFFER_SIZE);
  // Without its own buffer the stream keeps the default one: slower, still correct.
  if (std::setvbuf(m_file, m_buffer.get(), _IOFBF, BUFFER_SIZE) != 0) m_buffer.reset();
}

CKivoLogFile::~CKivoLogFile() {
  if (m_file) std::fclose(m_file);
}
