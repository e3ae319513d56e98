/*
 * Copies a moving-base solution field by field in wire order; the status byte stays packed and the
 * getters split it.
 */
#include "messages/KivoMBRTK1B.h"

#include <cmath>

namespace {
// Turns NaN and the infinities into 0 before a value is stored, so users of the getters need no
// check.
float Finite(float value) { return std::isfinite(value) ? value : 0.0f; }
}  // namespace

CKivoMBRTK1B::CKivoMBRTK1B() { m_pszName = "[MBRTK1B]"; }

bool CKivoMBRTK1B::Decode(const std::uint8_t* data, int length) {
  CKivoMessageBase::Decode(data, length);
  CKivoCursor body = DecodeHeader();
  return DecodeOrKeep(m_d, [&] {
    // Time, base id and status take 7 bytes, heading and baseline 20, RMS values 6, velocity 12
    // and latencies 4: together 49.
    if (!body.Ok() || GetLength() - KIVO_HEADER_SIZE < 49) return false;
    m_d.m_dwTow = body.ReadU32();
    m_d.m_wBaseId = body.ReadU16();
    m_d.m_byStatus = body.ReadU8();
    m_d.m_fHeading = Finite(body.ReadFloat());
    m_d.m_fHeadingRms = Finite(body.ReadFloat());
    m_d.m_fBaselineNorth = Finite(body.ReadFloat());
    m_d.m_fBaselineEast = Finite(body.ReadFloat());
    m_d.m_fBaselineUp = Finite(body.ReadFloat());
    m_d.m_wRmsNorth = body.ReadU16();
    m_d.m_wRmsEast = body.ReadU16();
    m_d.m_wRmsUp = body.ReadU16();
    m_d.m_fVelNorth = Finite(body.ReadFloat());
    m_d.m_fVelEast = Finite(body.ReadFloat());
    m_d.m_fVelUp = Finite(body.ReadFloat());
    m_d.m_wRtkLatency = body.ReadU16();
    m_d.m_wBaseLatency = body.ReadU16();
    return body.Ok();
  });
}
