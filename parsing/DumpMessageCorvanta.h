#pragma once
// The correction service's status tables: one line per listed correction satellite of each
// [CVSATLIST1B] message, and one line per [CVSTATUS1B] message with the state of the correction
// receiver channel.

#include "messages/KivoCVSATLIST1B.h"
#include "messages/KivoCVSTATUS1B.h"
#include "parsing/DumpMessageHandler.h"

class DumpMessageCVSATLIST1B : public DumpMessageHandler {
 public:
  void WriteHeader(std::FILE* out) override;
  bool ProcessNext(std::FILE* in, std::FILE* out) override;
  void WriteRow(std::FILE* out, const CKivoCVSATLIST1B& msg);
};

class DumpMessageCVSTATUS1B : public DumpMessageHandler {
 public:
  void WriteHeader(std::FILE* out) override;
  bool ProcessNext(std::FILE* in, std::FILE* out) override;
  void WriteRow(std::FILE* out, const CKivoCVSTATUS1B& msg);
};
