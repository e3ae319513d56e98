#pragma once
// The framers of a serial or Ethernet device: one stream processor for each parser index, built
// here once for every such device, and the delivery of what a read brings through the one the
// device's parser index names.

#include <cstddef>

#include "io/TVXVeviROByteStreamProc.h"
#include "io/TVXVeviRODevice.h"
#include "io/TVXVeviROKF7316StreamProc.h"
#include "io/TVXVeviROKivoStreamProc.h"

class CTVXVeviROStreamProcSet {
 public:
  // Feeds the bytes to the processor the device's parser index names and hands the packets it
  // completes, stamped with the device's handle, to the device's receive callback in one batch.
  // The byte-frame processor's raw runs are dropped when bSkipByteRaw is set. False, with nothing
  // fed, when the parser index names no processor.
  bool Deliver(CTVXVeviRODevice& device, const void* pBytes, std::size_t nCount, bool bSkipByteRaw = false);

 private:
  CTVXVeviROStreamProc* Find(int nParserIndex);

  CTVXVeviROByteStreamProc m_procByte;
  CTVXVeviROKivoStreamProc m_procKivo;
  CTVXVeviROKF7316StreamProc m_procKF7316;
};
