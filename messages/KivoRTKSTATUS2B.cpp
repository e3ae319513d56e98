/*
 * Decodes the RTK engine's detailed status: a header whose layout depends on the version, then one
 * block per satellite. The header's last byte gives the block count, which is checked against the
 * message length before the list is resized. Everything runs inside DecodeOrKeep because m_d is
 * written while reading, and a refusal can come after many fields have changed.
 */
#include "messages/KivoRTKSTATUS2B.h"

#include "messages/CompactStatus.h"

namespace {

constexpr int COMPACT_HEADER_TEST = 55;
constexpr int FULL_HEADER_TEST = 33;  // counts 33 of the full header's 35 bytes
constexpr int RTK2_COMPACT_BLOCK_SIZE = 21;
constexpr int RTK2_FULL_BLOCK_SIZE = 22;

}  // namespace

CKivoRTKSTATUS2B::CKivoRTKSTATUS2B() { m_pszName = "[RTKSTATUS2B]"; }

CKivoRTKSTATUS2B::~CKivoRTKSTATUS2B() = default;

bool CKivoRTKSTATUS2B::Decode(const std::uint8_t* data, int length) {
  CKivoMessageBase::Decode(data, length);
  CKivoCursor body = DecodeHeader();
  return DecodeOrKeep(m_d, [&] {
    if (!body.Ok()) return false;
    if (GetVersion() == 1) m_d.m_byCompact = 1;

    const int L = m_wLength;
    if (L - 9 < (m_d.m_byCompact ? COMPACT_HEADER_TEST : FULL_HEADER_TEST)) return false;

    m_d.m_byFilter = body.ReadU8();
    if (m_d.m_byCompact) {
      // All three systems are read unconditionally, as this layout has no presence byte: 1 + 3 *
      // 12 + 18 gives the 55 bytes tested above.
      for (int system = 0; system < RTK_SYSTEM_COUNT; ++system) {
        m_d.m_adwL1Amb[system] = body.ReadU32();
        m_d.m_adwL2Amb[system] = body.ReadU32();
        m_d.m_adwIonoBit[system] = body.ReadU32();
      }
      // Not carried by the compact layout.
      m_d.m_wAccuracy = 0;
      m_d.m_wRawAmbRatio = 0;
    } else {
      m_d.m_adwL1Amb[RTK_SYSTEM_GPS] = body.ReadU32();
      m_d.m_adwL2Amb[RTK_SYSTEM_GPS] = body.ReadU32();
      m_d.m_adwIonoBit[RTK_SYSTEM_GPS] = body.ReadU32();
      m_d.m_wAccuracy = body.ReadU16();
      m_d.m_wRawAmbRatio = body.ReadU16();
    }
    // From here to the satellite count both layouts have the same fields and widths.
    m_d.m_wSmoothAmbRatio = body.ReadU16();
    m_d.m_dwResetCause = body.ReadU32();
    m_d.m_dwErrorCore = body.ReadU32();
    m_d.m_byPosModel = body.ReadU8();
    m_d.m_byMultipath = body.ReadU8();
    m_d.m_byTimeSync = body.ReadU8();
    m_d.m_byRtkEnable = body.ReadU8();
    m_d.m_wAge = body.ReadU16();
    m_d.m_byAgeAr = body.ReadU8();
    m_d.m_byNumSat = body.ReadU8();
    // A body that ends inside the header (the full layout's test leaves two bytes uncounted) is
    // refused rather than read on into the frame's trailer.
    if (!body.Ok()) return false;

    const int blockSize = m_d.m_byCompact ? RTK2_COMPACT_BLOCK_SIZE : RTK2_FULL_BLOCK_SIZE;
    const int blockBytes = blockSize * m_d.m_byNumSat;
    // 64 and 42 are 9 plus the header test sizes. Ten compact satellites need 210 bytes, so L must
    // be at least 274. The full layout's 42 misses two header bytes, which the Remaining test
    // accounts for.
    if ((m_d.m_byCompact ? L - 64 : L - 42) < blockBytes) return false;
    if (body.Remaining() < static_cast<std::size_t>(blockBytes)) return false;

    // Replaces the previous message's list, and a count of zero empties it. Full blocks carry no
    // satellite type, so theirs keeps its default.
    m_d.m_aSatStatus.assign(m_d.m_byNumSat, CRTKSatStatus{});
    for (CRTKSatStatus& block : m_d.m_aSatStatus) {
      if (m_d.m_byCompact) {
        const compactstatus::SatId id = compactstatus::DecodeSatId(body.ReadU8());
        block.m_byPrn = id.prn;
        block.m_bySatType = id.satType;
        block.m_dwStatusBitMask = body.ReadU32();
        // One byte in steps of two: 90 on the wire becomes 180, matching the full layout's 16-bit
        // value.
        block.m_wAzim = static_cast<std::uint16_t>(body.ReadU8() * 2);
      } else {
        block.m_byPrn = body.ReadU8();
        block.m_dwStatusBitMask = body.ReadU32();
        block.m_wAzim = body.ReadU16();
      }
      block.m_byElev = body.ReadU8();
      block.m_nCa = body.ReadI16();
      block.m_nP1 = body.ReadI16();
      block.m_nL1 = body.ReadI16();
      block.m_nP2 = body.ReadI16();
      block.m_nL2 = body.ReadI16();
      block.m_nIono = body.ReadI16();
      block.m_nSigmaIono = body.ReadI16();
    }
    return body.Ok();
  });
}
