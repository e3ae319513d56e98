/*
 * Writes one line per echoed correction message. The echo's type decides which identifier and time
 * stamp are shown and whether RTCM header fields follow.
 */
#include "parsing/DumpMessageECHODGPSB.h"

void DumpMessageECHODGPSB::WriteHeader(std::FILE* out) {
  std::fprintf(out, "%%ECHODGPSB: Week\tEchoTime\tBodyLen\tType\tCorrID\tTimeStamp\t");
  std::fprintf(out, "FrameID\tStationID\tzCount\n");
}

bool DumpMessageECHODGPSB::ProcessNext(std::FILE* in, std::FILE* out) {
  return ProcessWith<CKivoECHODGPSB>(in, [&](const CKivoECHODGPSB& msg) { WriteRow(out, msg); });
}

int DumpMessageECHODGPSB::WriteRow(std::FILE* out, const CKivoECHODGPSB& msg) {
  unsigned corrId = 0;
  double timeStamp = 0.0;
  // Types 32 and 80 have their stamp divided by 1000, so 5500 prints as 5.5000. Type 144 has an
  // identifier but keeps time 0, and an unlisted type, 64 included, keeps zero for both.
  switch (msg.GetType()) {
    case 16: corrId = 0x5b; timeStamp = msg.GetTimeStampType16(); break;
    case 32: corrId = 0x23; timeStamp = msg.GetTimeStampType32() / 1000.0; break;
    case 80: corrId = 0x5e; timeStamp = msg.GetTimeStampType80() / 1000.0; break;
    case 144: corrId = 0x5c; break;
    case 176: corrId = 0x5d; timeStamp = msg.GetTimeStampType176(); break;
    default: break;
  }
  // A length field below 10 leaves no correction bytes.
  const unsigned bodyLength = msg.GetLength() >= 10 ? msg.GetLength() - 10u : 0u;
  std::fprintf(out, "%u\t%.4f\t%u\t0x%02x\t0x%02x\t%.4f\t", unsigned{msg.GetWeek()}, msg.GetTimeOfWeekMs() / 1000.0,
               bodyLength, unsigned{msg.GetType()}, corrId, timeStamp);
  // Other types end after the time stamp, leaving the last three columns unfilled.
  if (msg.GetType() == 64) {
    const Rtcm2Header& header = msg.GetRtcmHeader();
    std::fprintf(out, "%d\t%d\t%d\t", int{header.messageType}, int{header.stationId}, int{header.modifiedZCount});
  }
  std::fputc('\n', out);
  return ++m_nLineCount;
}
