/*
 * Decodes the RTK engine status from one of two wire layouts into one set of fields. Decode parses
 * the header first, since the version it yields selects the layout, then hands the same cursor to
 * DecodeCompact or DecodeFull. Both write straight into m_d and rely on DecodeOrKeep to bring back
 * the earlier values when they return false.
 */
#include "messages/KivoRTKSTATUS1B.h"

namespace {

constexpr int COMPACT_SIZE_WITHOUT_SYSTEMS = 29;
constexpr int FULL_SIZE = 45;
constexpr std::size_t SYSTEM_BLOCK_SIZE = 12;
constexpr std::size_t COMPACT_TAIL_SIZE = 14;  // base vector and correction age

// Presence bit of each system index in the compact layout.
constexpr std::uint8_t SYSTEM_PRESENCE_BIT[RTK_SYSTEM_COUNT] = {0x01, 0x02, 0x10};

}  // namespace

CKivoRTKSTATUS1B::CKivoRTKSTATUS1B() { m_pszName = "[RTKSTATUS1B]"; }

CKivoRTKSTATUS1B::~CKivoRTKSTATUS1B() = default;

bool CKivoRTKSTATUS1B::Decode(const std::uint8_t* data, int length) {
  CKivoMessageBase::Decode(data, length);
  CKivoCursor body = DecodeHeader();
  return DecodeOrKeep(m_d, [&] {
    if (!body.Ok()) return false;
    // Set here and not cleared by an accepted message, so after one accepted version 1 message
    // later ones take the compact path whatever their version.
    if (GetVersion() == 1) m_d.m_byCompact = 1;
    return m_d.m_byCompact ? DecodeCompact(body) : DecodeFull(body);
  });
}

bool CKivoRTKSTATUS1B::DecodeCompact(CKivoCursor& body) {
  if (m_wLength - 9 < COMPACT_SIZE_WITHOUT_SYSTEMS) return false;
  m_d.m_byCompactNavStatus = body.ReadU8();
  m_d.m_byCompactMode = body.ReadU8();
  m_d.m_wRefStnId = body.ReadU16();
  // The compact layout sends these four counts as single bytes; the fields are 16 bits wide
  // because the full layout sends words.
  m_d.m_wNumSatTrackBase = body.ReadU8();
  m_d.m_wNumSatTrackRover = body.ReadU8();
  m_d.m_wNumUsedL1 = body.ReadU8();
  m_d.m_wNumUsedL2 = body.ReadU8();
  m_d.m_wSearchFlag = body.ReadU16();
  m_d.m_dwSearchDuration = body.ReadU32();
  m_d.m_byCompactSystems = body.ReadU8();

  // The system blocks are bounded by the body: a presence byte that announces more than the body
  // holds refuses the message.
  std::size_t present = 0;
  for (std::uint8_t bit : SYSTEM_PRESENCE_BIT) present += (m_d.m_byCompactSystems & bit) ? 1 : 0;
  // For example, presence 0x11 announces GPS and SBAS, so 2 * 12 + 14 = 38 bytes must remain. Bits
  // outside the table add nothing to the count.
  if (!body.Ok() || body.Remaining() < present * SYSTEM_BLOCK_SIZE + COMPACT_TAIL_SIZE) return false;

  for (int system = 0; system < RTK_SYSTEM_COUNT; ++system) {
    const bool isPresent = (m_d.m_byCompactSystems & SYSTEM_PRESENCE_BIT[system]) != 0;
    // An absent system takes no bytes on the wire; its masks are zeroed so that those of an
    // earlier message don't linger.
    m_d.m_adwL1Amb[system] = isPresent ? body.ReadU32() : 0;
    m_d.m_adwL2Amb[system] = isPresent ? body.ReadU32() : 0;
    m_d.m_adwWlAmb[system] = isPresent ? body.ReadU32() : 0;
  }
  m_d.m_nBaseN = body.ReadI32();
  m_d.m_nBaseE = body.ReadI32();
  m_d.m_nBaseU = body.ReadI32();
  m_d.m_wCorrAge = body.ReadU16();
  return body.Ok();
}

bool CKivoRTKSTATUS1B::DecodeFull(CKivoCursor& body) {
  if (m_wLength - 9 < FULL_SIZE) return false;
  m_d.m_byNavStatus = body.ReadU8();
  m_d.m_byPosSolMode = body.ReadU8();
  m_d.m_byDgpsMode = body.ReadU8();
  m_d.m_wRefStnId = body.ReadU16();
  m_d.m_wNumSatTrackBase = body.ReadU16();
  m_d.m_wNumSatTrackRover = body.ReadU16();
  m_d.m_wNumUsedL1 = body.ReadU16();
  m_d.m_wNumUsedL2 = body.ReadU16();
  m_d.m_wSearchFlag = body.ReadU16();
  m_d.m_dwSearchDuration = body.ReadU32();
  // The full layout carries the GPS masks only; the others keep their values.
  m_d.m_adwL1Amb[RTK_SYSTEM_GPS] = body.ReadU32();
  m_d.m_adwL2Amb[RTK_SYSTEM_GPS] = body.ReadU32();
  m_d.m_adwWlAmb[RTK_SYSTEM_GPS] = body.ReadU32();
  m_d.m_nBaseN = body.ReadI32();
  m_d.m_nBaseE = body.ReadI32();
  m_d.m_nBaseU = body.ReadI32();
  m_d.m_wCorrAge = body.ReadU16();
  return body.Ok();
}
