/*
 * Routes each read of a device through one of three framers and passes the finished packets to the
 * device's callback. The framers keep separate state, so an unfinished frame stays with the one
 * that began it.
 */
#include "io/TVXVeviROStreamProcSet.h"

#include "io/TVXVeviROStringParser.h"
#include "io/VeviROStatus.h"

CTVXVeviROStreamProc* CTVXVeviROStreamProcSet::Find(int nParserIndex) {
  switch (nParserIndex) {
    case PARSER_INDEX_BYTE_FRAME:
      return &m_procByte;
    case PARSER_INDEX_KIVO:
      return &m_procKivo;
    case PARSER_INDEX_KF7316:
      return &m_procKF7316;
    default:
      return nullptr;
  }
}

bool CTVXVeviROStreamProcSet::Deliver(CTVXVeviRODevice& device, const void* pBytes, std::size_t nCount,
                                      bool bSkipByteRaw) {
  CTVXVeviROStreamProc* processor = Find(device.GetParserIndex());
  if (processor == nullptr) return false;
  // Counted only after the lookup, so refused bytes are left out.
  device.CountReceived(nCount);
  if (processor->Feed(pBytes, nCount) != VEVIRO_PACKETS_READY) return true;
  // Per device thread, so that its buffers keep their capacity from one read to the next.
  thread_local CTVXVeviROPacketBatch batch;
  // The batch still holds the previous read's packets; emptying it also lets TakePackets swap
  // buffers.
  batch.Clear();
  processor->TakePackets(batch);
  if (bSkipByteRaw && processor == &m_procByte) {
    CTVXVeviROPacketBatch framed;
    for (std::size_t i = 0; i < batch.Size(); ++i) {
      if (batch[i].kind != PACKET_KIND_RAW) framed.Append(batch, i, 1);
    }
    batch.Swap(framed);
  }
  const int handle = device.GetDeviceHandle();
  batch.SetSource(handle);
  // The framer's lock is already released here. After filtering, the batch may be empty.
  if (VeviROReceiveCallback callback = device.GetReceiveCallback()) callback(handle, batch);
  return true;
}
