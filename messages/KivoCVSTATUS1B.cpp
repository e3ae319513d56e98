/*
 * Reads the channel state into a local Fields and copies it to m_d only after the last read has
 * succeeded, so a refused message leaves the getters on the previous state.
 */
#include "messages/KivoCVSTATUS1B.h"

CKivoCVSTATUS1B::CKivoCVSTATUS1B() { m_pszName = "[CVSTATUS1B]"; }

bool CKivoCVSTATUS1B::Decode(const std::uint8_t* data, int length) {
  CKivoMessageBase::Decode(data, length);
  CKivoCursor body = DecodeHeader();
  if (!body.Ok() || GetLength() - KIVO_HEADER_SIZE < 31) return false;
  Fields decoded;
  const std::uint32_t word = body.ReadU32();
  if (GetVersion() >= 2) {
    // From version 2 on the word carries two values: 0x00C00005 gives channel 3 and detail 5, and
    // bit 21 goes to neither.
    decoded.m_dwChannel = word >> 22;
    decoded.m_dwChannelDetail = word & 0x1FFFFF;
  } else {
    decoded.m_dwChannel = decoded.m_dwChannelDetail = word;
  }
  decoded.m_byBeam = body.ReadU8();
  decoded.m_bySignalStatus = body.ReadU8();
  decoded.m_fSignalStrength = body.ReadFloat();
  decoded.m_fAgc = body.ReadFloat();
  decoded.m_fGood = body.ReadFloat();
  decoded.m_fIdle = body.ReadFloat();
  decoded.m_dwResync = body.ReadU32();
  decoded.m_fFrequencyOffset = body.ReadFloat();
  if (GetVersion() == 1) {
    // The size test does not count the channel step; a body that stops before it is refused.
    body.Skip(1);
    decoded.m_dwChannelStep = body.ReadU32();
  }
  if (!body.Ok()) return false;
  m_d = decoded;
  return true;
}
