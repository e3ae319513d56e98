/*
 * Supplies the message objects to decode into and then reads back what a decode left in them.
 * MakeAllMessages builds one new object per class, and CheckDecoded finds the concrete type of a
 * message by dynamic_cast and walks its lists up to the counts the message itself reports. A
 * misplaced record or an exception from an accessor ends in Broken, which stops the process.
 */
#pragma once
// Every receiver message class, for the message fuzz targets, and the consistency checks that
// hold after any successful decode: each block below a message's own count can be reached, and
// the fixed tables answer for every index they name. A broken check aborts the run.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "messages/KivoALM1B.h"
#include "messages/KivoAntenna.h"
#include "messages/KivoCHNLSTATUS1B.h"
#include "messages/KivoCODENAVSTATUS1B.h"
#include "messages/KivoCVSATLIST1B.h"
#include "messages/KivoCVSTATUS1B.h"
#include "messages/KivoECHODGPSB.h"
#include "messages/KivoEPHEM1B.h"
#include "messages/KivoMBRTK1B.h"
#include "messages/KivoMEAS1B.h"
#include "messages/KivoNAVCONFIG1B.h"
#include "messages/KivoPHASENAVSTATUS1B.h"
#include "messages/KivoPVT1B.h"
#include "messages/KivoRTKRADIOSTATUS1B.h"
#include "messages/KivoRTKSTATUS1B.h"
#include "messages/KivoRTKSTATUS2B.h"

namespace messagefuzz {

// The caller owns the objects through the returned vector. A class left out of this list is not
// covered by a target that takes its messages from here.
inline std::vector<std::unique_ptr<CKivoMessageBase>> MakeAllMessages() {
  std::vector<std::unique_ptr<CKivoMessageBase>> all;
  all.push_back(std::make_unique<CKivoPVT1B>());
  all.push_back(std::make_unique<CKivoCHNLSTATUS1B>());
  all.push_back(std::make_unique<CKivoMEAS1B>());
  all.push_back(std::make_unique<CKivoMEAS2B>());
  all.push_back(std::make_unique<CKivoCVSTATUS1B>());
  all.push_back(std::make_unique<CKivoCVSATLIST1B>());
  all.push_back(std::make_unique<CKivoECHODGPSB>());
  all.push_back(std::make_unique<CKivoRTKRADIOSTATUS1B>());
  all.push_back(std::make_unique<CKivoMBRTK1B>());
  all.push_back(std::make_unique<KivoAntenna>());
  all.push_back(std::make_unique<CKivoALM1B>());
  all.push_back(std::make_unique<CKivoEPHEM1B>());
  all.push_back(std::make_unique<CKivoNAVCONFIG1B>());
  all.push_back(std::make_unique<CKivoCODENAVSTATUS1B>());
  all.push_back(std::make_unique<CKivoPHASENAVSTATUS1B>());
  all.push_back(std::make_unique<CKivoRTKSTATUS1B>());
  all.push_back(std::make_unique<CKivoRTKSTATUS2B>());
  return all;
}

// Aborting, rather than returning an error, is what makes a fuzzer record the input as a crash.
// The message name and the reason go to stderr first.
[[noreturn]] inline void Broken(const CKivoMessageBase& message, const char* what) {
  std::fprintf(stderr, "%s: %s\n", message.GetName(), what);
  std::abort();
}

// Sums what the lists hold, so that every reached block is read.
inline unsigned CheckDecoded(const CKivoMessageBase& message) {
  // The total has no meaning of its own; it gives the reads a result. Being unsigned, it may wrap
  // on large values without undefined behaviour.
  unsigned sum = 0;
  // An accessor that throws for an index below the message's own count has broken the check, so
  // the exception is turned into an abort that carries its text.
  try {
    // The first matching type wins and the rest of the chain is skipped. A message that matches no
    // branch is not checked and gives 0.
    if (const auto* m = dynamic_cast<const CKivoCHNLSTATUS1B*>(&message)) {
      for (int i = 0; i < m->GetSatBlockCount(); ++i) {
        const ChnlStatusSatBlock* sat = m->GetSatBlock(i);
        // The lists are nested: each satellite block has its own channel count, which bounds the
        // inner loop.
        for (int j = 0; j < sat->GetChnlBlockCount(); ++j) sum += sat->GetChnlBlock(j)->GetChannelNumber();
      }
    } else if (const auto* m = dynamic_cast<const CKivoMEAS1B*>(&message)) {
      for (int i = 0; i < m->GetMeasCount(); ++i) sum += m->GetMeasBlock(i)->GetPrn();
    } else if (const auto* m = dynamic_cast<const CKivoCVSATLIST1B*>(&message)) {
      for (int i = 0; i < m->GetSatBlockCount(); ++i) sum += m->GetSatBlock(i)->GetMode();
    } else if (const auto* m = dynamic_cast<const CKivoALM1B*>(&message)) {
      // Satellite numbers start at 1 and include the last one. Health is read only where an
      // almanac is present; a missing one adds 0.
      for (int sv = 1; sv <= CKivoALM1B::GPS_SV_COUNT; ++sv) sum += m->HasGpsAlmanac(sv) ? m->GetAlmanacHealth(sv) : 0u;
      // These slots also count from 1, but are read without a presence test, so the accessor has
      // to answer for an empty slot too.
      for (int slot = 1; slot <= CKivoALM1B::GLONASS_SLOT_COUNT; ++slot) sum += m->GetGlonassAlmanac(slot).n;
      SbasAlmanacRecord sbas;
      for (int index = 0; index < CKivoALM1B::SBAS_SLOT_COUNT; ++index) {
        // This table counts from 0, and a record's place fixes its PRN: the one at index 3 must
        // carry SBAS_FIRST_PRN + 3. A slot without a record returns false and passes.
        if (m->GetSbasAlmanac(index, sbas) && sbas.PRN != CKivoALM1B::SBAS_FIRST_PRN + index) Broken(message, "SBAS record in the wrong slot");
      }
    } else if (const auto* m = dynamic_cast<const CKivoEPHEM1B*>(&message)) {
      sum += m->GetGlonassEphemeris().n + m->GetSvId();
    } else if (const auto* m = dynamic_cast<const CKivoNAVCONFIG1B*>(&message)) {
      // The two lists have separate counts, so each loop is bounded by its own.
      for (int i = 0; i < m->GetNUM_NAV_MODES(); ++i) sum += static_cast<unsigned>(m->GetNavModes(i));
      for (int i = 0; i < m->Getnum_mode_precedence(); ++i) sum += m->Getmode_precedences(i);
    } else if (const auto* m = dynamic_cast<const CKivoCODENAVSTATUS1B*>(&message)) {
      for (int i = 0; i < m->GetNumSats(); ++i) sum += m->GetSatBlock(i)->GetPrn();
    } else if (const auto* m = dynamic_cast<const CKivoPHASENAVSTATUS1B*>(&message)) {
      for (int i = 0; i < m->GetNumSatBlocks(); ++i) sum += m->GetSatBlock(i)->GetPrn();
    } else if (const auto* m = dynamic_cast<const CKivoRTKSTATUS1B*>(&message)) {
      // The bound is the fixed number of systems, not a count from the message, so all three
      // ambiguity values must be readable for each system whatever was decoded.
      for (int s = 0; s < RTK_SYSTEM_COUNT; ++s) sum += m->GetL1Amb(s) + m->GetL2Amb(s) + m->GetWlAmb(s);
    } else if (const auto* m = dynamic_cast<const CKivoRTKSTATUS2B*>(&message)) {
      for (int i = 0; i < m->GetNumSat(); ++i) sum += m->GetSatStatus(i)->GetPrn();
    }
  } catch (const std::exception& e) {
    Broken(message, e.what());
  }
  return sum;
}

}  // namespace messagefuzz
