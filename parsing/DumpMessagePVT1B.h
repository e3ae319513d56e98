#pragma once
// The [PVT1B] table: one line per position/velocity/time solution, with the differences from a
// truth position and an accuracy grade.

#include <cstdint>

#include "messages/KivoPVT1B.h"
#include "parsing/DumpMessageHandler.h"
#include "parsing/TableLine.h"

class DumpMessagePVT1B : public DumpMessageHandler {
 public:
  void WriteHeader(std::FILE* out) override;
  bool ProcessNext(std::FILE* in, std::FILE* out) override;
  void WriteRow(std::FILE* out, const CKivoPVT1B& msg);
  // Accuracy grade 0 to 10 from the position's standard deviations.
  static std::uint8_t ComputeGai(const CKivoPVT1B& msg);

 private:
  TableLine m_line;
};
