#pragma once
// The body of the three framer fuzz targets: the input's first byte picks how the rest is cut
// into reads, the bytes go through the framer as a device feeds it, and the framing invariant
// (every byte out once, in order; frames whole) must hold. A violation aborts with its reason.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tests/io/StreamSamples.h"

inline int FuzzFramer(samples::Framer framer, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Read sizes: a pattern of four derived from the first byte, 1 to 2048 bytes each.
  const std::uint8_t pick = data[0];
  const std::vector<std::size_t> pieces = {1u + (pick & 0x07) * 37u, 2048u, 1u + (pick >> 3) * 13u, 1u + pick};
  ++data;
  --size;
  std::unique_ptr<CTVXVeviROStreamProc> proc(samples::NewStreamProc(framer, 42));
  samples::InvariantChecker checker(framer, data, size, 42);
  const std::string feedError =
      samples::FeedEach(*proc, data, size, pieces, [&](const CTVXVeviROPacket& packet) { checker.Add(packet); });
  std::string error = checker.Finish();
  if (error.empty()) error = feedError;
  if (!error.empty()) {
    std::fprintf(stderr, "%s framing invariant broken: %s\n", samples::FramerName(framer), error.c_str());
    std::abort();
  }
  return 0;
}
