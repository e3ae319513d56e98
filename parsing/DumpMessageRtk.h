#pragma once
// The RTK status and moving-base tables: one line per [RTKSTATUS1B] and per [MBRTK1B] message.

#include "messages/KivoMBRTK1B.h"
#include "messages/KivoRTKSTATUS1B.h"
#include "parsing/DumpMessageHandler.h"

class DumpMessageRTKSTATUS1B : public DumpMessageHandler {
 public:
  void WriteHeader(std::FILE* out) override;
  bool ProcessNext(std::FILE* in, std::FILE* out) override;
  void WriteRow(std::FILE* out, const CKivoRTKSTATUS1B& msg);
};

class DumpMessageMBRTK1B : public DumpMessageHandler {
 public:
  void WriteHeader(std::FILE* out) override;
  bool ProcessNext(std::FILE* in, std::FILE* out) override;
  void WriteRow(std::FILE* out, const CKivoMBRTK1B& msg);
};
