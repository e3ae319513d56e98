#pragma once
// Copies the receiver's ASCII replies of one mnemonic out of a log: every message that begins
// with the bracketed mnemonic (the tag) is written unchanged, one after another. A message
// starts at every '[' or '$' and ends where the next one starts, or at the end of the log.

#include <string>

#include "parsing/DumpMessageHandler.h"

class DumpMessageASCII : public DumpMessageHandler {
 public:
  // Writes nothing: the copied replies have no header. A reply being gathered is kept, so that a
  // new part of a split output receives it whole.
  void WriteHeader(std::FILE* out) override;
  // Reads on through at most m_nCharLimit + 1 bytes of the log.
  bool ProcessNext(std::FILE* in, std::FILE* out) override;
  void Reset() override;

  // Writes one gathered message when it holds a carriage return after its first character.
  void WriteMessage(std::FILE* out, const std::string& text);

 private:
  // Takes the bytes [p, end) of the log.
  void Scan(const char* p, const char* end, std::FILE* out);

  std::string m_strText;
  bool m_bInMessage = false;
  int m_nCharCount = 0;
  int m_nCharLimit = 10000;
  std::string m_block;  // the bytes of the log a call reads
};
