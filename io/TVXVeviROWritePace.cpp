#include "io/TVXVeviROWritePace.h"

#include <algorithm>

namespace {

// Microseconds the line needs for bytes by its rate and framing: a short line's time on a fast
// wire is a fraction of a millisecond.
std::int64_t WireUs(std::size_t nBytes, const SVeviROWriteBacklog& line) {
  if (line.nBaudRate <= 0) return 0;
  return static_cast<std::int64_t>(nBytes) * line.nBitsPerByte * 1000000 / line.nBaudRate;
}

// Whole milliseconds, rounded up, of a wait in microseconds.
int WaitOfUs(std::int64_t us) { return static_cast<int>(std::clamp<std::int64_t>((us + 999) / 1000, 0, 60000)); }

}  // namespace

void CTVXVeviROWritePace::Sent(std::size_t nBytes, const SVeviROWriteBacklog& backlog, std::int64_t nowMs) {
  m_nLineFreeUs = std::max(m_nLineFreeUs, nowMs * 1000) + WireUs(nBytes, backlog);
}

int CTVXVeviROWritePace::WaitMs(const SVeviROWriteBacklog& backlog, std::int64_t nowMs) const {
  if (backlog.nBytes >= kAheadBytes) return kPollMs;
  // Ahead of the line by the limit's time on the wire: wait until the line has carried half of it,
  // so that each wake-up has a good part of the limit to send.
  const std::int64_t aheadUs = m_nLineFreeUs - nowMs * 1000;
  if (aheadUs <= WireUs(kAheadBytes, backlog)) return 0;
  return std::max(1, WaitOfUs(aheadUs - WireUs(kAheadBytes / 2, backlog)));
}

int CTVXVeviROWritePace::DrainMs(const SVeviROWriteBacklog& backlog, std::int64_t nowMs) const {
  if (backlog.nBytes > 0) return kPollMs;
  return WaitOfUs(m_nLineFreeUs - nowMs * 1000);
}
