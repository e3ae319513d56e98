/*
 * Fills, copies and names a packet held in a fixed-size array. The writers together keep one rule:
 * the bytes past m_nLength are zero, so a later write clears only what longer, earlier content
 * left behind. SetData and BuildByteFrame take the packet's lock and pass the bytes to StoreBytes,
 * which takes none itself. GetMessageName then derives the subscription key from the kind and
 * those bytes.
 */
#include "io/TVXVeviROPacket.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const std::array<const char*, 61> g_astrByteFrameIds = {
    "06", "11", "12", "14", "15", "16", "19", "1A", "20", "21", "22", "2C", "30", "32", "3F", "44",
    "46", "47", "48", "4A", "81", "86", "8C", "8D", "B0", "B1", "B2", "B4", "B5", "B9", "D0", "D1",
    "D3", "D5", "EC", "EB", "ED", "FE", "A0", "AE", "42", "49", "4B", "4E", "50", "51", "52", "53",
    "55", "56", "57", "58", "5A", "5E", "71", "73", "78", "7B", "7E", "96", "9C"};

CTVXVeviROPacket::CTVXVeviROPacket() { m_abData.fill(0); }

CTVXVeviROPacket::CTVXVeviROPacket(const void* bytes, std::size_t count, int kind, int source)
    : m_nKind(kind), m_nSource(source) {
  count = bytes ? std::min(count, VEVIRO_PACKET_SIZE) : 0;
  if (count) std::memcpy(m_abData.data(), bytes, count);
  // The array starts out uninitialised, so the whole tail has to be cleared here. StoreBytes could
  // not do this, as it clears only up to the old length.
  std::memset(m_abData.data() + count, 0, m_abData.size() - count);
  m_nLength = static_cast<std::uint16_t>(count);
}

CTVXVeviROPacket::CTVXVeviROPacket(const CTVXVeviROPacket& other)
    : m_nLength(other.m_nLength), m_nKind(other.m_nKind), m_nSource(other.m_nSource) {
  std::memcpy(m_abData.data(), other.m_abData.data(), m_nLength);
  std::memset(m_abData.data() + m_nLength, 0, m_abData.size() - m_nLength);
}

CTVXVeviROPacket& CTVXVeviROPacket::operator=(const CTVXVeviROPacket& other) {
  // Copying a packet onto itself would give memcpy overlapping ranges.
  if (this == &other) return *this;
  CTVXLock lock(&m_lock);
  // Everything past this packet's own length is zero already; clear only what the new data
  // does not cover.
  const std::uint16_t oldLength = m_nLength;
  std::memcpy(m_abData.data(), other.m_abData.data(), other.m_nLength);
  if (oldLength > other.m_nLength) std::memset(m_abData.data() + other.m_nLength, 0, oldLength - other.m_nLength);
  m_nLength = other.m_nLength;
  m_nKind = other.m_nKind;
  m_nSource = other.m_nSource;
  return *this;
}

void CTVXVeviROPacket::StoreBytes(const void* bytes, std::size_t count) {
  count = std::min(count, VEVIRO_PACKET_SIZE);
  if (!bytes) count = 0;
  const std::uint16_t oldLength = m_nLength;
  if (count) std::memcpy(m_abData.data(), bytes, count);
  // Replacing 100 bytes with 30 clears bytes 30 to 99; those from 100 on are zero already.
  if (oldLength > count) std::memset(m_abData.data() + count, 0, oldLength - count);
  m_nLength = static_cast<std::uint16_t>(count);
}

void CTVXVeviROPacket::SetLength(std::uint16_t length) {
  length = static_cast<std::uint16_t>(std::min<std::size_t>(length, VEVIRO_PACKET_SIZE));
  // Only shrinking needs clearing. Growing the length exposes zeros, not stale bytes.
  if (length < m_nLength) std::memset(m_abData.data() + length, 0, m_nLength - length);
  m_nLength = length;
}

void CTVXVeviROPacket::SetData(const void* bytes, std::size_t count, int kind) {
  CTVXLock lock(&m_lock);
  StoreBytes(bytes, count);
  m_nKind = kind;
}

std::uint16_t CTVXVeviROPacket::GetData(void* buffer, std::size_t bufferSize, std::uint16_t* length,
                                        int* kind) const {
  // A buffer that is too small cuts the data without an error: the result tells what was copied,
  // not what the packet holds. With a null buffer it is 0, but the kind is still stored.
  const std::uint16_t copied = buffer ? static_cast<std::uint16_t>(std::min<std::size_t>(m_nLength, bufferSize)) : 0;
  if (copied) std::memcpy(buffer, m_abData.data(), copied);
  if (length) *length = copied;
  if (kind) *kind = m_nKind;
  return copied;
}

int CTVXVeviROPacket::Release() {
  int count = 0;
  {
    // The inner scope ends the lock before the delete, because the lock is a member of the object
    // being destroyed.
    CTVXLock lock(&m_lock);
    count = --m_nCount;
  }
  if (count <= 0) delete this;
  return count;
}

void CTVXVeviROPacket::BuildByteFrame(std::uint8_t identifier, const void* payload, std::size_t count, int kind) {
  CTVXLock lock(&m_lock);
  if (!payload) count = 0;
  count = std::min<std::size_t>(count, VEVIRO_PACKET_SIZE - 8);
  // Identifier 0x20 with payload 01 02 gives a field of 6, so the frame is 02 99 66 20 06 00 01 02
  // 25 03, where 25 is 20^06^00^01^02.
  const std::uint16_t field = static_cast<std::uint16_t>(count + 4);
  // Built aside, so a payload that lies in this packet's own data is read before it is
  // overwritten.
  std::uint8_t frame[VEVIRO_PACKET_SIZE];
  frame[0] = 0x02;
  frame[1] = 0x99;
  frame[2] = 0x66;
  frame[3] = identifier;
  frame[4] = static_cast<std::uint8_t>(field & 0xFF);
  frame[5] = static_cast<std::uint8_t>(field >> 8);
  if (count) std::memcpy(frame + 6, payload, count);
  std::uint8_t check = 0;
  for (std::size_t i = 3; i < 6 + count; ++i) check ^= frame[i];
  frame[6 + count] = check;
  frame[7 + count] = 0x03;
  StoreBytes(frame, count + 8);
  m_nKind = kind;
}

std::string CTVXVeviROPacket::GetMessageName() const {
  const std::uint8_t* data = m_abData.data();
  char text[16];
  switch (m_nKind) {
    case PACKET_KIND_RAW:
      return "00";
    case PACKET_KIND_BYTE_FRAME:
      // With fewer than four bytes stored, byte 3 is zero and the name becomes "00", the same as
      // for raw data.
      std::snprintf(text, sizeof text, "%02X", data[3]);
      return text;
    case PACKET_KIND_KIVO: {
      if (m_nLength == 0 || data[0] != '[') return {};
      const void* close = std::memchr(data, ']', m_nLength);
      if (!close) return {};
      // The closing bracket belongs to the key: "[AB]12" gives "[AB]". The NMEA case leaves its
      // comma out: "$AB,12" gives "$AB".
      return std::string(reinterpret_cast<const char*>(data),
                         static_cast<const std::uint8_t*>(close) - data + 1);
    }
    case PACKET_KIND_NMEA: {
      if (m_nLength == 0 || data[0] != '$') return {};
      const void* comma = std::memchr(data, ',', m_nLength);
      if (!comma) return {};
      return std::string(reinterpret_cast<const char*>(data), static_cast<const std::uint8_t*>(comma) - data);
    }
    case PACKET_KIND_KF7316:
      if (m_nLength < 4 || data[0] != 0x66 || data[1] != 0x99) return {};
      // Bytes 01 02 give "258".
      std::snprintf(text, sizeof text, "%d", data[2] * 256 + data[3]);
      return text;
    default:
      return {};
  }
}
