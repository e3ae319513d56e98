#pragma once
// The code and phase navigation-status tables: per message one epoch line, then one line per
// satellite block whose epoch columns stay empty.

#include "messages/KivoCODENAVSTATUS1B.h"
#include "messages/KivoPHASENAVSTATUS1B.h"
#include "parsing/DumpMessageHandler.h"

class DumpMessageCODENAVSTATUS1B : public DumpMessageHandler {
 public:
  void WriteHeader(std::FILE* out) override;
  bool ProcessNext(std::FILE* in, std::FILE* out) override;
  void WriteRow(std::FILE* out, const CKivoCODENAVSTATUS1B& msg);
};

class DumpMessagePHASENAVSTATUS1B : public DumpMessageHandler {
 public:
  void WriteHeader(std::FILE* out) override;
  bool ProcessNext(std::FILE* in, std::FILE* out) override;
  void WriteRow(std::FILE* out, const CKivoPHASENAVSTATUS1B& msg);
};
