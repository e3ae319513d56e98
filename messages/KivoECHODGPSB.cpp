/*
 * Keeps the bytes after the type byte of an echoed correction message and, for the types in
 * Decode's switch, a second short record taken from the same bytes. The cursor is copied for each
 * purpose, so the general copy and the type's own record both start just after the type byte.
 * Records of the other types keep what an earlier decode put there, so check GetType before using
 * a record's getter.
 */
#include "messages/KivoECHODGPSB.h"

#include "messages/ByteCodec.h"

#include <algorithm>

CKivoECHODGPSB::CKivoECHODGPSB() { m_pszName = "[ECHODGPSB]"; }

std::uint32_t CKivoECHODGPSB::Word(const std::uint8_t* p, int at) {
  const std::uint8_t* cursor = p + at;
  return ReadU32(cursor);
}

void CKivoECHODGPSB::CopyFixed(CKivoCursor body, std::uint8_t* area, std::size_t areaSize) {
  std::fill(area, area + areaSize, 0);
  body.Skip(1);
  body.ReadU16();
  body.ReadBytes(area, std::min(areaSize, body.Remaining()));
}

void CKivoECHODGPSB::CopyLengthPrefixed(CKivoCursor body, std::uint8_t* area, std::size_t areaSize) {
  std::fill(area, area + areaSize, 0);
  body.Skip(1);
  const int n = body.ReadU16();
  if (!body.Ok() || n <= 3) return;  // a count that leaves nothing (or less) copies nothing
  // With n = 22 this takes 19 bytes, if the area and the body both have room for them.
  const std::size_t count = std::min({static_cast<std::size_t>(n - 3), areaSize, body.Remaining()});
  body.ReadBytes(area, count);
}

bool CKivoECHODGPSB::Decode(const std::uint8_t* data, int length) {
  CKivoMessageBase::Decode(data, length);
  CKivoCursor body = DecodeHeader();
  if (!body.Ok()) return false;
  m_d.m_abEcho.fill(0);
  m_d.m_byType = body.ReadU8();
  if (!body.Ok()) return true;  // an empty body echoes nothing
  {
    CKivoCursor echo = body;
    echo.ReadBytes(m_d.m_abEcho.data(), std::min<std::size_t>(ECHO_BODY_SIZE, echo.Remaining()));
  }
  switch (m_d.m_byType) {
    case 16:
      CopyFixed(body, m_d.m_abType16.data(), m_d.m_abType16.size());
      break;
    case 80:
      CopyFixed(body, m_d.m_abType80.data(), m_d.m_abType80.size());
      break;
    case 32:
      CopyLengthPrefixed(body, m_d.m_abType32.data(), m_d.m_abType32.size());
      break;
    case 144:
      CopyLengthPrefixed(body, m_d.m_abType144.data(), m_d.m_abType144.size());
      break;
    case 176:
      CopyLengthPrefixed(body, m_d.m_abType176.data(), m_d.m_abType176.size());
      break;
    case 64: {
      // Zeroed first, so header bytes beyond the end of a short body read as 0.
      std::uint8_t b[5] = {};
      body.ReadBytes(b, std::min<std::size_t>(5, body.Remaining()));
      m_d.m_rtcmHeader.preamble = b[0];
      m_d.m_rtcmHeader.messageType = static_cast<std::uint8_t>(b[1] >> 2);
      // The 10-bit station id straddles two bytes: b[1] = 0x05 and b[2] = 0x02 give message type 1
      // and station 258.
      m_d.m_rtcmHeader.stationId = static_cast<std::uint16_t>((b[1] & 3) * 256 + b[2]);
      m_d.m_rtcmHeader.modifiedZCount = static_cast<std::uint16_t>(b[3] * 32 + (b[4] >> 3));
      m_d.m_rtcmHeader.sequenceNumber = b[4] & 7;
      break;
    }
    default:
      break;
  }
  return true;
}
