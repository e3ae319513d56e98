#pragma once
// How far a sender of many lines (a profile, a command script) runs ahead of the receiver's line.
// A port takes whatever it is given and queues it, and a pseudo-terminal or a USB adapter holds
// far more than it tells of: a sender that handed over everything at once could not stop when the
// user asks, nor tell when its last line has reached the receiver. The pace keeps what was written
// and not yet carried below a limit, by the port's own count (its backlog) and by the time the
// bytes need on the wire at the line's rate.

#include <cstddef>
#include <cstdint>

#include "io/TVXVeviRODevice.h"

class CTVXVeviROWritePace {
 public:
  // What a sender may have written ahead of the line: about 2 s at 9600 baud.
  static constexpr std::size_t kAheadBytes = 2048;
  // How often a port whose own count is the limit is looked at again.
  static constexpr int kPollMs = 20;

  // nBytes were written at nowMs to a port with this backlog (its rate 0: no line to wait for).
  void Sent(std::size_t nBytes, const SVeviROWriteBacklog& backlog, std::int64_t nowMs);
  // Milliseconds to wait before the next write; 0 when it may go now.
  int WaitMs(const SVeviROWriteBacklog& backlog, std::int64_t nowMs) const;
  // Milliseconds until everything written has reached the receiver (the port holds none of it and
  // the line has had the time to carry it); 0 once it has.
  int DrainMs(const SVeviROWriteBacklog& backlog, std::int64_t nowMs) const;

 private:
  // When the line will have carried everything written so far, in microseconds of the callers'
  // clock.
  std::int64_t m_nLineFreeUs = 0;
};
