#pragma once
// The [EPHEM1B] tables: GPS ephemerides in the main file, GLONASS ephemerides in the "_GLN" file.

#include "messages/KivoEPHEM1B.h"
#include "parsing/DumpMessageHandler.h"

class DumpMessageEPHEM1B : public DumpMessageHandler {
 public:
  bool HasGlonass() const override { return true; }
  void WriteHeader(std::FILE* out) override;
  bool ProcessNext(std::FILE* in, std::FILE* out) override;
  // Answers the line count after the row.
  int WriteRow(std::FILE* out, const CKivoEPHEM1B& msg);
};
