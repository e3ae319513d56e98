// Fuzz target: the byteframes stream processor keeps the framing invariant on any input.

#include "fuzz/FramerFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzFramer(samples::Framer::Byte, data, size);
}
