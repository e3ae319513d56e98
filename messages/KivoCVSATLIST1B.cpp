/*
 * Decodes a count byte and that many 12-byte satellite blocks inside DecodeOrKeep, so a body too
 * short for its count leaves the previous list in place.
 */
#include "messages/KivoCVSATLIST1B.h"

CKivoCVSATLIST1B::CKivoCVSATLIST1B() { m_pszName = "[CVSATLIST1B]"; }

bool CKivoCVSATLIST1B::Decode(const std::uint8_t* data, int length) {
  CKivoMessageBase::Decode(data, length);
  CKivoCursor body = DecodeHeader();
  return DecodeOrKeep(m_d, [&] {
    if (!body.Ok()) return false;
    const std::uint8_t n = body.ReadU8();
    if (!body.Ok()) return false;
    SetSatBlockCount(n);
    // Three satellites need 1 + 36 = 37 body bytes; a longer body is accepted.
    if (GetLength() - KIVO_HEADER_SIZE < 1 + 12 * n) return false;
    m_d.m_aSatBlocks.assign(n, CvSatBlock{});
    for (CvSatBlock& block : m_d.m_aSatBlocks) {
      block.SetSatId(body.ReadU16());
      block.SetLongitude(body.ReadDouble());
      block.SetLook(body.ReadU8());
      block.SetMode(body.ReadU8());
    }
    return body.Ok();
  });
}
