/*
 * Reads the code solution in either layout, then one block per satellite, and scales the integers
 * sent to metres and seconds. All reads go straight into m_d inside DecodeOrKeep, which puts the
 * old values back when the body is refused. The layout flag is settled first because it decides
 * the header fields, the block size and later which stored position the getters convert.
 */
#include "messages/KivoCODENAVSTATUS1B.h"

#include "messages/CompactStatus.h"

namespace {

constexpr int SIZE_TEST_BYTES = 35;  // the size test for either layout
// The block tails are the same 18 bytes in both layouts; the heads differ, 7 bytes compact and 9
// full.
constexpr int CODE_COMPACT_BLOCK_SIZE = 25;
constexpr int CODE_FULL_BLOCK_SIZE = 27;

}  // namespace

CKivoCODENAVSTATUS1B::CKivoCODENAVSTATUS1B() { m_pszName = "[CODENAVSTATUS1B]"; }

CKivoCODENAVSTATUS1B::~CKivoCODENAVSTATUS1B() = default;

bool CKivoCODENAVSTATUS1B::Decode(const std::uint8_t* data, int length) {
  CKivoMessageBase::Decode(data, length);
  CKivoCursor body = DecodeHeader();
  return DecodeOrKeep(m_d, [&] {
    if (!body.Ok()) return false;
    // Set inside DecodeOrKeep, so a refused version-1 message does not switch the object to the
    // compact layout.
    if (GetVersion() == 1) m_d.m_dwCompact = 1;

    const int L = m_wLength;
    if (L - 9 < SIZE_TEST_BYTES) return false;

    m_d.m_byStatusByte = body.ReadU8();
    m_d.m_byDgpsMode = body.ReadU8();
    if (IsCompact()) {
      m_d.m_nCompactLatitude = body.ReadI32();
      m_d.m_nCompactLongitude = body.ReadI32();
      m_d.m_byCompactFraction = body.ReadU8();
      m_d.m_nCompactHeight = body.ReadI32();
      m_d.m_dwGpsUsed = body.ReadU32();
      m_d.m_dwGlnUsed = body.ReadU32();
      m_d.m_dwWasUsed = body.ReadU32();
      m_d.m_dwGpsCorrSet = body.ReadU32();
      m_d.m_dwGlnCorrSet = body.ReadU32();
      m_d.m_dwWasCorrSet = body.ReadU32();
    } else {
      m_d.m_dLatitude = body.ReadDouble();
      m_d.m_dLongitude = body.ReadDouble();
      m_d.m_dHeight = body.ReadDouble();
      m_d.m_dwGpsUsed = body.ReadU32();
      m_d.m_dwGpsCorrSet = body.ReadU32();
    }
    m_d.m_byNumSats = body.ReadU8();
    // The compact header is 40 bytes, more than the size test counts; a body that ends inside it is
    // refused rather than read on into the frame's trailer.
    if (!body.Ok()) return false;

    const int blockSize = IsCompact() ? CODE_COMPACT_BLOCK_SIZE : CODE_FULL_BLOCK_SIZE;
    const int blockBytes = blockSize * m_d.m_byNumSats;
    // 44 is 9 plus the 35 bytes of the full header. The compact header takes 40, so there the
    // cursor's own remainder, taken after the header, is the closer limit. Two compact blocks need
    // 50 bytes.
    if (L - 44 < blockBytes || body.Remaining() < static_cast<std::size_t>(blockBytes)) return false;

    // Replaces the blocks of the previous message, so none survive when the new count is smaller.
    m_d.m_aSatBlocks.assign(m_d.m_byNumSats, CCodeNavSatStatus{});
    for (CCodeNavSatStatus& block : m_d.m_aSatBlocks) {
      compactstatus::ReadSatBlockHead(body, IsCompact(), block.m_byPrn, block.m_bySatType, block.m_dwSatStatus,
                                       block.m_wAzimuth, block.m_wElevation);
      block.m_fMeasUncertainty = static_cast<float>(body.ReadU32() / 100.0);
      block.m_fPrefitResid = static_cast<float>(body.ReadI16() / 100.0);
      block.m_fPostfitResid = static_cast<float>(body.ReadI16() / 100.0);
      block.m_wSmoothCount = body.ReadU16();
      block.m_fSmoothCorr = static_cast<float>(body.ReadI16() / 100.0);
      block.m_fIonoCorr = static_cast<float>(body.ReadI16() / 100.0);
      block.m_fDgpsCorr = static_cast<float>(body.ReadI16() / 100.0);
      block.m_fDgpsAge = static_cast<float>(body.ReadU16() / 10.0);
    }
    return body.Ok();
  });
}

double CKivoCODENAVSTATUS1B::GetLatitude() const {
  // The fraction's high nibble refines the latitude in sixteenths of a 1/2048 arcsecond unit: 0xA3
  // adds 10 here and 3 to the longitude.
  return IsCompact() ? compactstatus::AngleToDegrees(m_d.m_nCompactLatitude, static_cast<std::uint8_t>(m_d.m_byCompactFraction >> 4))
                     : m_d.m_dLatitude;
}

double CKivoCODENAVSTATUS1B::GetLongitude() const {
  return IsCompact() ? compactstatus::AngleToDegrees(m_d.m_nCompactLongitude, static_cast<std::uint8_t>(m_d.m_byCompactFraction & 0x0F))
                     : m_d.m_dLongitude;
}

double CKivoCODENAVSTATUS1B::GetHeight() const { return IsCompact() ? m_d.m_nCompactHeight / 1000.0 : m_d.m_dHeight; }
