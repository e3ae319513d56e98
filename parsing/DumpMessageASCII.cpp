#include "parsing/DumpMessageASCII.h"

void DumpMessageASCII::WriteHeader(std::FILE*) { m_nCharCount = 0; }

void DumpMessageASCII::Reset() {
  DumpMessageHandler::Reset();
  m_strText.clear();
  m_bInMessage = false;
  m_nCharCount = 0;
}

bool DumpMessageASCII::ProcessNext(std::FILE* in, std::FILE* out) {
  m_nCharCount = 0;
  for (;;) {
    const int c = std::getc(in);
    if (c == EOF) {
      // The log ends the last message as a new start would.
      if (m_bInMessage) WriteMessage(out, m_strText);
      m_bInMessage = false;
      m_strText.clear();
      break;
    }
    if (c == '[' || c == '$') {
      if (m_bInMessage) WriteMessage(out, m_strText);
      m_bInMessage = false;
      m_strText.assign(1, static_cast<char>(c));
    } else if (m_bInMessage || m_strText.size() < m_strTag.size()) {
      // Text longer than the tag and not a reply of the mnemonic can never match nor be written.
      m_strText.push_back(static_cast<char>(c));
      if (!m_bInMessage && m_strText == m_strTag) {
        m_bInMessage = true;
        if (m_bMatlab) m_strText.clear();
      }
    }
    if (++m_nCharCount > m_nCharLimit) break;
  }
  return true;
}

void DumpMessageASCII::WriteMessage(std::FILE* out, const std::string& text) {
  const std::size_t cr = text.find('\r');
  if (cr == std::string::npos || cr == 0) return;
  std::fwrite(text.data(), 1, text.size(), out);
  ++m_nLineCount;
}
