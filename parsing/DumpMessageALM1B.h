#pragma once
// The [ALM1B] tables: GPS almanacs (with the ionosphere and UTC lines) and SBAS almanacs in the
// main file, GLONASS almanacs in the "_GLN" file.

#include "messages/KivoALM1B.h"
#include "parsing/DumpMessageHandler.h"

class DumpMessageALM1B : public DumpMessageHandler {
 public:
  bool HasGlonass() const override { return true; }
  void WriteHeader(std::FILE* out) override;
  bool ProcessNext(std::FILE* in, std::FILE* out) override;
  void WriteRow(std::FILE* out, const CKivoALM1B& msg);

 private:
  void WriteGps(std::FILE* out, const CKivoALM1B& msg);
  void WriteGlonass(const CKivoALM1B& msg);
  void WriteSbas(std::FILE* out, const CKivoALM1B& msg);
};
