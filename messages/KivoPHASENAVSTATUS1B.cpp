/*
 * Decodes the carrier-phase solution state: a fixed header in one of two layouts, then a counted
 * run of satellite blocks. The compact layout sends scaled integers, which are turned into the
 * same units as the full layout's floating-point values, so the getters need not know which one
 * arrived. The layout choice is made first, because the header size, several field widths and the
 * block size depend on it.
 */
#include "messages/KivoPHASENAVSTATUS1B.h"

#include "messages/CompactStatus.h"

namespace {

// Body bytes up to and including the block count, so a frame needs L of at least 75 in the compact
// layout and 76 in the full one.
constexpr int COMPACT_HEADER_SIZE = 66;
constexpr int FULL_HEADER_SIZE = 67;
constexpr std::size_t PHASE_COMPACT_BLOCK_SIZE = 21;
constexpr std::size_t PHASE_FULL_BLOCK_SIZE = 23;

}  // namespace

CKivoPHASENAVSTATUS1B::CKivoPHASENAVSTATUS1B() { m_pszName = "[PHASENAVSTATUS1B]"; }

CKivoPHASENAVSTATUS1B::~CKivoPHASENAVSTATUS1B() = default;

bool CKivoPHASENAVSTATUS1B::Decode(const std::uint8_t* data, int length) {
  CKivoMessageBase::Decode(data, length);
  CKivoCursor body = DecodeHeader();
  return DecodeOrKeep(m_d, [&] {
    if (!body.Ok()) return false;
    // Nothing clears the flag: once a version 1 message is accepted, this object reads later ones
    // as compact too. A refused version 1 message does not set it, since DecodeOrKeep restores the
    // old value.
    if (GetVersion() == 1) m_d.m_dwCompact = 1;

    const int L = m_wLength;
    if (L - 9 < (IsCompact() ? COMPACT_HEADER_SIZE : FULL_HEADER_SIZE)) return false;

    if (IsCompact()) {
      const std::int32_t latitude = body.ReadI32();
      const std::int32_t longitude = body.ReadI32();
      // One byte refines both angles: 0xA3 gives 10 to the latitude and 3 to the longitude.
      const std::uint8_t fraction = body.ReadU8();
      m_d.m_dLatitude = compactstatus::AngleToDegrees(latitude, static_cast<std::uint8_t>(fraction >> 4));
      m_d.m_dLongitude = compactstatus::AngleToDegrees(longitude, static_cast<std::uint8_t>(fraction & 0x0F));
      // Thousandths, so 123456 becomes 123.456; the RMS values below are in 1/1024, so 1536
      // becomes 1.5.
      m_d.m_dHeight = body.ReadI32() / 1000.0;
      m_d.m_fRmsN = static_cast<float>(body.ReadU16() / 1024.0);
      m_d.m_fRmsE = static_cast<float>(body.ReadU16() / 1024.0);
      m_d.m_fRmsU = static_cast<float>(body.ReadU16() / 1024.0);
    } else {
      m_d.m_dLatitude = body.ReadDouble();
      m_d.m_dLongitude = body.ReadDouble();
      m_d.m_dHeight = body.ReadDouble();
      m_d.m_fRmsN = body.ReadFloat();
      m_d.m_fRmsE = body.ReadFloat();
      m_d.m_fRmsU = body.ReadFloat();
    }
    m_d.m_wFilterTime = body.ReadU16();
    m_d.m_byAmbProcCount = body.ReadU8();
    m_d.m_byCodeUsedNum = body.ReadU8();
    m_d.m_byPhaseUsedNum = body.ReadU8();
    m_d.m_byRoveUsedNum = body.ReadU8();
    m_d.m_adwSpareWords = {};
    // The full layout fills only the first word; the other two stay at the zero just assigned.
    const int wordCount = IsCompact() ? 3 : 1;
    for (int i = 0; i < wordCount; ++i) m_d.m_adwSpareWords[static_cast<std::size_t>(i)] = body.ReadU32();
    m_d.m_bySpareByte = body.ReadU8();
    m_d.m_byErrorCode = body.ReadU8();
    m_d.m_byKfState = body.ReadU8();
    m_d.m_byMinAge = body.ReadU8();
    m_d.m_dwGpsAmbSet = body.ReadU32();
    if (IsCompact()) {
      m_d.m_dwGlnAmbSet = body.ReadU32();
      m_d.m_dwWasAmbSet = body.ReadU32();
    } else {
      m_d.m_dwGlnAmbSet = 0;
      m_d.m_dwWasAmbSet = 0;
    }
    m_d.m_fFormalScale = static_cast<float>(body.ReadU16() * 0.001);
    m_d.m_fTropo = static_cast<float>(body.ReadI16() * 0.001);
    m_d.m_fTropoSigma = static_cast<float>(body.ReadU16() * 0.001);
    m_d.m_wQuickStartMode = body.ReadU16();
    m_d.m_wStartStatus = body.ReadU16();
    m_d.m_wQrxDelayTime = body.ReadU16();
    m_d.m_byNumSatBlocks = body.ReadU8();

    // The blocks are bounded by the body like the header: announced blocks that are not all there
    // refuse the message.
    const std::size_t blockSize = IsCompact() ? PHASE_COMPACT_BLOCK_SIZE : PHASE_FULL_BLOCK_SIZE;
    // 10 compact blocks need 210 bytes. Checking before the assign keeps a short body from growing
    // the list.
    if (!body.Ok() || body.Remaining() < blockSize * m_d.m_byNumSatBlocks) return false;

    m_d.m_aSatBlocks.assign(m_d.m_byNumSatBlocks, CPhaseNavSatStatus{});
    for (CPhaseNavSatStatus& block : m_d.m_aSatBlocks) {
      compactstatus::ReadSatBlockHead(body, IsCompact(), block.m_byPrn, block.m_bySatType, block.m_dwSatStatus,
                                       block.m_wAzimuth, block.m_wElev);
      // These seven values take 14 bytes, which leaves 7 of the block size for the head in the
      // compact layout and 9 in the full one.
      block.m_nRcCode = body.ReadI16();
      block.m_nRcPhase = body.ReadI16();
      block.m_nAmb = body.ReadI16();
      block.m_wAmbSigma = body.ReadU16();
      block.m_nDgpsCorr = body.ReadI16();
      block.m_nIonoCorr = body.ReadI16();
      block.m_wCorrAge = body.ReadU16();
    }
    return body.Ok();
  });
}
