#pragma once
// When the last compact solution came, for the position view and the information panel, which
// both show one solution stream of the two layouts.

#include <cstdint>

class CKivoPVT1B;

// The receiver time of the last compact solution (week -1: none yet). A receiver may send both
// layouts together (PVT1B compact, PVT2B full): a full-layout solution within two throttle
// intervals after the compact one, and not before it, follows it and tells less than it did.
struct SCompactSolutionTime {
  std::int32_t nWeek = -1;
  std::int64_t nTowMs = 0;

  void Note(const CKivoPVT1B& compact);
  bool FollowedBy(const CKivoPVT1B& full) const;
};
