#include "rinex/RinexOutputFile.h"

#include <locale.h>

#include <cstdarg>

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

locale_t ClassicLocale() {
  static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return classic;
}

}  // namespace

CRinexOutputFile::~CRinexOutputFile() {
  if (m_pFile) std::fclose(m_pFile);
}

bool CRinexOutputFile::Open(const std::string& path) {
  Close();
  m_strPath = path;
  m_bFailed = false;
  m_pFile = std::fopen(path.c_str(), "w");
  if (!m_pFile) return false;
  m_buffer.resize(kBufferSize);
  std::setvbuf(m_pFile, m_buffer.data(), _IOFBF, m_buffer.size());
  return true;
}

void CRinexOutputFile::Put(std::string_view text) {
  if (!m_pFile || m_bFailed || text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), m_pFile) != text.size()) m_bFailed = true;
}

void CRinexOutputFile::Put(char c) {
  if (!m_pFile || m_bFailed) return;
  if (std::fputc(c, m_pFile) == EOF) m_bFailed = true;
}

void CRinexOutputFile::Printf(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof text) {
    m_bFailed = true;  // a line never grows this long; refuse rather than cut it
    return;
  }
  Put(std::string_view(text, static_cast<std::size_t>(n)));
}

bool CRinexOutputFile::Close() {
  if (!m_pFile) return true;
  bool ok = !m_bFailed;
  if (std::fflush(m_pFile) != 0 || std::ferror(m_pFile)) ok = false;
  if (std::fclose(m_pFile) != 0) ok = false;
  m_pFile = nullptr;
  m_buffer.clear();
  m_buffer.shrink_to_fit();
  return ok;
}

RinexClassicNumbers::RinexClassicNumbers() : m_previous(uselocale(ClassicLocale())) {}

RinexClassicNumbers::~RinexClassicNumbers() { uselocale(static_cast<locale_t>(m_previous)); }
