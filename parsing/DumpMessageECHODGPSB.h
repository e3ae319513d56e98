#pragma once
// The [ECHODGPSB] table: one line per echoed correction message with its length, type,
// identifier and time stamp, and the RTCM 2 header of type-64 echoes.

#include "messages/KivoECHODGPSB.h"
#include "parsing/DumpMessageHandler.h"

class DumpMessageECHODGPSB : public DumpMessageHandler {
 public:
  void WriteHeader(std::FILE* out) override;
  bool ProcessNext(std::FILE* in, std::FILE* out) override;
  // Answers the line count after the row.
  int WriteRow(std::FILE* out, const CKivoECHODGPSB& msg);
};
