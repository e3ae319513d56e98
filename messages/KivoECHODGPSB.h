#pragma once
// "[ECHODGPSB]": an echo of a differential correction message the receiver received: a type byte
// naming the correction format, then the correction message's bytes. For some formats a short
// record is kept apart, from which the time stamp or the RTCM 2 header is read.

#include "messages/KivoMessageBase.h"

#include <array>
#include <cstdint>

// RTCM SC-104 version 2 header fields of a type-64 echo (parity bits removed).
struct Rtcm2Header {
  std::uint8_t preamble = 0;
  std::uint8_t messageType = 0;      // 6 bits
  std::uint16_t stationId = 0;       // 10 bits
  std::uint16_t modifiedZCount = 0;  // 13 bits
  std::uint8_t sequenceNumber = 0;   // 3 bits
};

constexpr int ECHO_BODY_SIZE = 1024;
constexpr int ECHO_TYPE16_SIZE = 10;
constexpr int ECHO_TYPE32_SIZE = 19;
constexpr int ECHO_TYPE80_SIZE = 8;
constexpr int ECHO_TYPE144_SIZE = 21;
constexpr int ECHO_TYPE176_SIZE = 38;

class CKivoECHODGPSB : public CKivoMessageBase {
 public:
  CKivoECHODGPSB();

  // False only when the frame has no whole header; every copy is cut to the bytes the body holds
  // and to the room of its area.
  bool Decode(const std::uint8_t* data, int length) override;

  std::uint8_t GetType() const { return m_d.m_byType; }
  // The body bytes after the type byte, zero-filled (at most 1024 kept).
  const std::array<std::uint8_t, ECHO_BODY_SIZE>& GetEchoBody() const { return m_d.m_abEcho; }
  // Bytes 4-7 of the type-16 record.
  std::uint32_t GetTimeStampType16() const { return Word(m_d.m_abType16.data(), 4); }
  // Bytes 2-5 of the type-32 record, shifted right by 2.
  std::uint32_t GetTimeStampType32() const { return Word(m_d.m_abType32.data(), 2) >> 2; }
  // Bytes 4-7 of the type-80 record, low 30 bits.
  std::uint32_t GetTimeStampType80() const { return Word(m_d.m_abType80.data(), 4) & 0x3FFFFFFF; }
  // Bytes 30-33 of the type-176 record.
  std::uint32_t GetTimeStampType176() const { return Word(m_d.m_abType176.data(), 30); }
  const Rtcm2Header& GetRtcmHeader() const { return m_d.m_rtcmHeader; }
  const std::array<std::uint8_t, ECHO_TYPE144_SIZE>& GetType144Record() const { return m_d.m_abType144; }

 private:
  static std::uint32_t Word(const std::uint8_t* p, int at);
  // Skips one byte, reads the 16-bit length n and copies n - 3 bytes (cut to the area and to the
  // body) into the area.
  static void CopyLengthPrefixed(CKivoCursor body, std::uint8_t* area, std::size_t areaSize);
  // Skips one byte and the 16-bit length and copies up to areaSize bytes.
  static void CopyFixed(CKivoCursor body, std::uint8_t* area, std::size_t areaSize);

  // What Decode reads from the body; a refused message leaves it as it was (see CKivoMessageBase).
  struct Fields {
    std::uint8_t m_byType = 0;
    std::array<std::uint8_t, ECHO_BODY_SIZE> m_abEcho{};
    std::array<std::uint8_t, ECHO_TYPE16_SIZE> m_abType16{};
    std::array<std::uint8_t, ECHO_TYPE144_SIZE> m_abType144{};
    std::array<std::uint8_t, ECHO_TYPE176_SIZE> m_abType176{};
    std::array<std::uint8_t, ECHO_TYPE80_SIZE> m_abType80{};
    std::array<std::uint8_t, ECHO_TYPE32_SIZE> m_abType32{};
    Rtcm2Header m_rtcmHeader;
  };
  Fields m_d;
};
