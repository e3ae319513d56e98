// Fuzz target: the kf7316 stream processor keeps the framing invariant on any input.

#include "fuzz/FramerFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzFramer(samples::Framer::KF7316, data, size);
}
