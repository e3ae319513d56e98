/*
 * Remembers one receiver time and compares later solutions with it.
 */
#include "views/CompactSolutionTime.h"

#include "messages/KivoPVT1B.h"
#include "views/base/MessageViewBase.h"

void SCompactSolutionTime::Note(const CKivoPVT1B& compact) {
  nWeek = compact.GetWeek();
  nTowMs = compact.GetTimeOfWeekMs();
}

bool SCompactSolutionTime::FollowedBy(const CKivoPVT1B& full) const {
  const std::int64_t since = static_cast<std::int64_t>(full.GetTimeOfWeekMs()) - nTowMs;
  // The weeks must match, so a pair straddling the week's end does not count.
  return nWeek == full.GetWeek() && since >= 0 && since <= 2 * THROTTLE_INTERVAL_MS;
}
