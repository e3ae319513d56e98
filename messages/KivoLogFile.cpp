#include "messages/KivoLogFile.h"

#ifdef __GLIBC__
#include <stdio_ext.h>
#endif

CKivoLogFile::CKivoLogFile(std::FILE* file) : m_file(file) {
  if (m_file) SetUpStream();
}

void CKivoLogFile::SetUpStream() {
  m_buffer = std::make_unique<char[]>(BUFFER_SIZE);
  // Without its own buffer the stream keeps the default one: slower, still correct.
  if (std::setvbuf(m_file, m_buffer.get(), _IOFBF, BUFFER_SIZE) != 0) m_buffer.reset();
#ifdef __GLIBC__
  // One thread at a time uses a log: neither the C library nor the reader need lock the stream.
  __fsetlocking(m_file, FSETLOCKING_BYCALLER);
#endif
}

CKivoLogFile::~CKivoLogFile() {
  if (m_file) std::fclose(m_file);
}
