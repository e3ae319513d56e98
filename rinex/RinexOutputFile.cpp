#include "rinex/RinexOutputFile.h"

#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

#include "platform/UniqueFile.h"

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

locale_t ClassicLocale() {
  static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return classic;
}

}  // namespace

CRinexOutputFile::~CRinexOutputFile() { Discard(); }

bool CRinexOutputFile::Open(const std::string& path) {
  Discard();
  m_strPath = path;
  m_bTemporary = false;
  m_pFile = std::fopen(path.c_str(), "w");
  if (!m_pFile) return false;
  m_buffer.resize(kBufferSize);
  std::setvbuf(m_pFile, m_buffer.data(), _IOFBF, m_buffer.size());
  return true;
}

bool CRinexOutputFile::OpenTemporary(const std::string& prefix) {
  Discard();
  m_pFile = CreateUniqueFile(prefix, &m_strPath);
  if (!m_pFile) return false;
  m_bTemporary = true;
  m_buffer.resize(kBufferSize);
  std::setvbuf(m_pFile, m_buffer.data(), _IOFBF, m_buffer.size());
  return true;
}

void CRinexOutputFile::Fail() {
  if (!m_bFailed) m_nError = errno ? errno : EIO;
  m_bFailed = true;
}

void CRinexOutputFile::Put(std::string_view text) {
  if (!m_pFile || m_bFailed || text.empty()) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), m_pFile) != text.size()) Fail();
  m_nOffset += static_cast<std::int64_t>(text.size());
}

void CRinexOutputFile::Put(char c) { Put(std::string_view(&c, 1)); }

void CRinexOutputFile::Printf(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof text) {
    errno = EINVAL;  // a line never grows this long; refuse rather than cut it
    Fail();
    return;
  }
  Put(std::string_view(text, static_cast<std::size_t>(n)));
}

void CRinexOutputFile::Patch(std::int64_t offset, std::string_view text) {
  if (!m_pFile || m_bFailed) return;
  errno = 0;
  if (std::fflush(m_pFile) != 0 || ::fseeko(m_pFile, offset, SEEK_SET) != 0 ||
      std::fwrite(text.data(), 1, text.size(), m_pFile) != text.size() || ::fseeko(m_pFile, 0, SEEK_END) != 0) {
    Fail();
  }
}

bool CRinexOutputFile::Close() {
  if (!m_pFile) return true;
  errno = 0;
  if (std::fflush(m_pFile) != 0 || std::ferror(m_pFile)) Fail();
  if (std::fclose(m_pFile) != 0) Fail();
  m_pFile = nullptr;
  m_buffer.clear();
  m_buffer.shrink_to_fit();
  return !m_bFailed;
}

bool CRinexOutputFile::Rename(const std::string& path) {
  if (m_pFile || !m_bTemporary) return false;
  if (std::rename(m_strPath.c_str(), path.c_str()) != 0) return false;
  m_strPath = path;
  m_bTemporary = false;
  return true;
}

void CRinexOutputFile::Discard() {
  if (m_pFile) std::fclose(m_pFile);
  m_pFile = nullptr;
  if (m_bTemporary) ::unlink(m_strPath.c_str());
  m_bTemporary = false;
  m_buffer.clear();
  m_nOffset = 0;
  m_bFailed = false;
  m_nError = 0;
}

RinexClassicNumbers::RinexClassicNumbers() : m_previous(uselocale(ClassicLocale())) {}

RinexClassicNumbers::~RinexClassicNumbers() { uselocale(static_cast<locale_t>(m_previous)); }
