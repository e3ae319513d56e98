#include "parsing/DumpMessageASCII.h"

#include <algorithm>
#include <cstring>

namespace {

// The first '[' or '$' in [p, end), or end.
const char* NextMessageStart(const char* p, const char* end) {
  const auto* bracket = static_cast<const char*>(std::memchr(p, '[', static_cast<std::size_t>(end - p)));
  const char* stop = bracket ? bracket : end;
  const auto* dollar = static_cast<const char*>(std::memchr(p, '$', static_cast<std::size_t>(stop - p)));
  return dollar ? dollar : stop;
}

}  // namespace

void DumpMessageASCII::WriteHeader(std::FILE*) { m_nCharCount = 0; }

void DumpMessageASCII::Reset() {
  DumpMessageHandler::Reset();
  m_strText.clear();
  m_bInMessage = false;
  m_nCharCount = 0;
  m_block.clear();
}

bool DumpMessageASCII::ProcessNext(std::FILE* in, std::FILE* out) {
  // One block of the log per call, read at once: the call takes as many bytes as its limit allows.
  m_block.resize(static_cast<std::size_t>(m_nCharLimit) + 1);
  const std::size_t n = std::fread(m_block.data(), 1, m_block.size(), in);
  m_nCharCount = static_cast<int>(n);
  Scan(m_block.data(), m_block.data() + n, out);
  if (n < m_block.size()) {
    // The log ends the last message as a new start would.
    if (m_bInMessage) WriteMessage(out, m_strText);
    m_bInMessage = false;
    m_strText.clear();
  }
  return true;
}

void DumpMessageASCII::Scan(const char* p, const char* end, std::FILE* out) {
  while (p < end) {
    if (m_bInMessage) {
      // The message runs to the next start.
      const char* start = NextMessageStart(p, end);
      m_strText.append(p, static_cast<std::size_t>(start - p));
      p = start;
      if (p == end) return;
      WriteMessage(out, m_strText);
      m_bInMessage = false;
      m_strText.assign(1, *p++);
      continue;
    }
    if (m_strText.size() < m_strTag.size() && !m_strText.empty() &&
        m_strTag.compare(0, m_strText.size(), m_strText) == 0) {
      // A start that may still become the mnemonic: its next bytes decide.
      const char c = *p++;
      if (c == '[' || c == '$') {
        m_strText.assign(1, c);
        continue;
      }
      m_strText.push_back(c);
      if (m_strText == m_strTag) {
        m_bInMessage = true;
        if (m_bMatlab) m_strText.clear();
      }
      continue;
    }
    // Text that cannot become the mnemonic: on to the next start.
    p = NextMessageStart(p, end);
    if (p == end) return;
    m_strText.assign(1, *p++);
  }
}

void DumpMessageASCII::WriteMessage(std::FILE* out, const std::string& text) {
  const std::size_t cr = text.find('\r');
  if (cr == std::string::npos || cr == 0) return;
  std::fwrite(text.data(), 1, text.size(), out);
  ++m_nLineCount;
}
