/*
 * Binds message tags and sub-formats to dumper objects and looks them up. The constructor fills
 * the fixed table once and FindDumper scans it in order, so the order of rows decides which dumper
 * wins. The pointers handed out stay owned by the registry.
 */
#include "parsing/DumperRegistry.h"

#include "parsing/DumpMessageALM1B.h"
#include "parsing/DumpMessageCHNLSTATUS1B.h"
#include "parsing/DumpMessageCHNLSTATUS1BPrn.h"
#include "parsing/DumpMessageCorvanta.h"
#include "parsing/DumpMessageECHODGPSB.h"
#include "parsing/DumpMessageEPHEM1B.h"
#include "parsing/DumpMessageMEAS1B.h"
#include "parsing/DumpMessageNAVCONFIG1B.h"
#include "parsing/DumpMessageNavStatus.h"
#include "parsing/DumpMessagePVT1B.h"
#include "parsing/DumpMessageRtk.h"

// m_prnFilter is declared before m_aRows, so it already exists when two of the dumpers receive it;
// keep that order. The plain [CHNLSTATUS1B] row must stay ahead of AZEL, TRK and CNO, because an
// empty sub-format takes the first match.
DumperRegistry::DumperRegistry()
    : m_aRows{{
          {"[PVT1B]", "", std::make_unique<DumpMessagePVT1B>()},
          {"[CHNLSTATUS1B]", "", std::make_unique<DumpMessageCHNLSTATUS1B>(m_prnFilter)},
          {"[CHNLSTATUS1B]", "AZEL", std::make_unique<DumpMessageCHNLSTATUS1B_AZEL>()},
          {"[CHNLSTATUS1B]", "TRK", std::make_unique<DumpMessageCHNLSTATUS1B_TRK>()},
          {"[CHNLSTATUS1B]", "CNO", std::make_unique<DumpMessageCHNLSTATUS1B_CNO>()},
          {"[MEAS1B]", "", std::make_unique<DumpMessageMEAS1B>(m_prnFilter)},
          {"[EPHEM1B]", "", std::make_unique<DumpMessageEPHEM1B>()},
          {"[CVSATLIST1B]", "", std::make_unique<DumpMessageCVSATLIST1B>()},
          {"[CVSTATUS1B]", "", std::make_unique<DumpMessageCVSTATUS1B>()},
          {"[ALM1B]", "", std::make_unique<DumpMessageALM1B>()},
          {"[ECHODGPSB]", "", std::make_unique<DumpMessageECHODGPSB>()},
          {"[RTKSTATUS1B]", "", std::make_unique<DumpMessageRTKSTATUS1B>()},
          {"[PHASENAVSTATUS1B]", "", std::make_unique<DumpMessagePHASENAVSTATUS1B>()},
          {"[CODENAVSTATUS1B]", "", std::make_unique<DumpMessageCODENAVSTATUS1B>()},
          {"[MBRTK1B]", "", std::make_unique<DumpMessageMBRTK1B>()},
          {"[NAVCONFIG1B]", "", std::make_unique<DumpMessageNAVCONFIG1B>()},
          {"ASCII message (type mnemonic in the box below)", "", nullptr},
      }} {}

DumpMessageHandler* DumperRegistry::FindDumper(const std::string& tag, const std::string& subtype) {
  for (const DumperRegistryRow& row : m_aRows) {
    // The null handler test skips the ASCII row, whose tag is only a caption.
    if (row.handler && row.tag == tag && (subtype.empty() || row.subtype == subtype)) return row.handler.get();
  }
  // The last character is normally "]", so the one before it decides: "[XYZ1B]" gives none,
  // "[XYZ]" the ASCII dumper. The size test keeps the index from wrapping.
  if (tag.size() >= 2) {
    const char beforeLast = tag[tag.size() - 2];
    if (beforeLast == 'B' || beforeLast == 'b') return nullptr;
  }
  return &m_asciiDumper;
}
