/*
 * Writes one output file through a large buffer and keeps the first error instead of reporting
 * each write. After a failure Put and Patch do nothing, so callers can write freely and check
 * once, at Flush or CloseAs. CloseAs names the file only after a successful flush; Discard or the
 * destructor drops it otherwise.
 */
#include "rinex/RinexOutputFile.h"

#include <locale.h>
#include <stdio.h>

#include <cerrno>
#include <cstdarg>

#include "platform/Time.h"

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

locale_t ClassicLocale() {
  // Created once and kept for the life of the process, since threads may have it in use.
  static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return classic;
}

}  // namespace

CRinexOutputFile::~CRinexOutputFile() { Discard(); }

bool CRinexOutputFile::Open(const std::string& path) {
  Discard();
  m_strPath = path;
  m_bFailed = false;
  m_nError = 0;
  m_strError.clear();
  if (!m_file.Open(path)) {
    Fail(m_file.Error(), m_file.ErrorText());
    return false;
  }
  m_buffer.resize(kBufferSize);
  // setvbuf has to come before the first write, and the buffer must outlive the stream's use of
  // it.
  std::setvbuf(m_file.Stream(), m_buffer.data(), _IOFBF, m_buffer.size());
  return true;
}

void CRinexOutputFile::Fail() {
  // Falls back to EIO so that a failure never carries error 0.
  const int error = errno ? errno : EIO;
  Fail(error, SystemErrorText(error));
}

void CRinexOutputFile::Fail(int error, const std::string& text) {
  // The first failure is kept, as later ones are often just its consequences.
  if (!m_bFailed) {
    m_nError = error;
    m_strError = text;
  }
  m_bFailed = true;
}

void CRinexOutputFile::Put(std::string_view text) {
  if (!IsOpen() || m_bFailed || text.empty()) return;
  // Cleared so that Fail cannot pick up an old errno.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), m_file.Stream()) != text.size()) Fail();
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
  if (!IsOpen() || m_bFailed) return;
  std::FILE* file = m_file.Stream();
  errno = 0;
  // Goes back to the end afterwards, so the next Put appends again; m_nOffset stays as it was.
  if (std::fflush(file) != 0 || ::fseeko(file, offset, SEEK_SET) != 0 ||
      std::fwrite(text.data(), 1, text.size(), file) != text.size() || ::fseeko(file, 0, SEEK_END) != 0) {
    Fail();
  }
}

bool CRinexOutputFile::Flush() {
  if (!IsOpen()) return true;
  if (!m_bFailed && !m_file.Flush()) Fail(m_file.Error(), m_file.ErrorText());
  return !m_bFailed;
}

bool CRinexOutputFile::CloseAs(const std::string& path) {
  if (!IsOpen()) return true;
  if (!Flush()) {
    Discard();
    return false;
  }
  if (!m_file.CommitAs(path)) {
    Fail(m_file.Error(), m_file.ErrorText());
    return false;
  }
  m_strPath = path;
  // Released only now, when the commit is done with the stream that wrote through it.
  m_buffer.clear();
  m_buffer.shrink_to_fit();
  return true;
}

void CRinexOutputFile::Discard() {
  // The stream goes before the buffer it uses.
  m_file.Discard();
  m_buffer.clear();
  m_nOffset = 0;
}

RinexClassicNumbers::RinexClassicNumbers() : m_previous(uselocale(ClassicLocale())) {}

RinexClassicNumbers::~RinexClassicNumbers() { uselocale(static_cast<locale_t>(m_previous)); }
