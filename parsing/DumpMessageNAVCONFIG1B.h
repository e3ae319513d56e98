#pragma once
// The [NAVCONFIG1B] table: one row per message with every navigation-configuration field in its
// own column, then the navigation modes and the mode precedences.

#include "messages/KivoNAVCONFIG1B.h"
#include "parsing/DumpMessageHandler.h"

class DumpMessageNAVCONFIG1B : public DumpMessageHandler {
 public:
  void WriteHeader(std::FILE* out) override;
  bool ProcessNext(std::FILE* in, std::FILE* out) override;
  void WriteRow(std::FILE* out, const CKivoNAVCONFIG1B& msg);
};
