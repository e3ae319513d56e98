/*
 * Reads the RTK radio message in wire order into a local copy that replaces the stored fields only
 * when the body held them all.
 */
#include "messages/KivoRTKRADIOSTATUS1B.h"

CKivoRTKRADIOSTATUS1B::CKivoRTKRADIOSTATUS1B() { m_pszName = "[RTKRADIOSTATUS1B]"; }

bool CKivoRTKRADIOSTATUS1B::Decode(const std::uint8_t* data, int length) {
  CKivoMessageBase::Decode(data, length);
  CKivoCursor body = DecodeHeader();
  if (!body.Ok()) return false;
  Fields d;
  d.m_byRadioKind = body.ReadU8();
  d.m_byRadioMode = body.ReadU8();
  d.m_wNetworkId = body.ReadU16();
  d.m_byRadioChannel = body.ReadU8();
  d.m_wDataReceived = body.ReadU16();
  body.Skip(5);  // fields no user reads
  d.m_bySatCorrections = body.ReadU8();
  body.Skip(2);
  d.m_byConnectionValid = body.ReadU8();
  d.m_byBaseStatus = body.ReadU8();
  d.m_wLocationNumber = body.ReadU16();
  d.m_fBaseDistance = body.ReadFloat();
  d.m_fBaseDirection = body.ReadFloat();
  d.m_byConnectionKind = body.ReadU8();
  // A version 0 body ends after 28 bytes, so reading this 29th one there would make the check
  // below refuse it.
  d.m_bySatCorrectionsExtra = GetVersion() >= 1 ? body.ReadU8() : 0;
  if (!body.Ok()) return false;
  m_d = d;
  return true;
}
