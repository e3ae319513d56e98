/*
 * Decides when logging moves to a new file, by local clock or by receiver time, and leaves the
 * switching to the caller. CLocalRollover looks for the rollover time between two successive
 * ticks, so Start must come before the first Tick. CGpsRollover filters the samples, measures the
 * spacing of the used ones and foresees midnight from it; its day memory outlives Reset.
 */
#include "dialogs/LogRollover.h"

#include "messages/ByteCodec.h"

namespace {

constexpr int kMsPerDay = 86400000;
constexpr int kRolloverMsPerWeek = 604800000;

}  // namespace

void CLocalRollover::Start(std::time_t now, int rolloverSec) {
  m_tLastTick = now;
  m_nRolloverSec = rolloverSec;
}

std::time_t CLocalRollover::NextRolloverAfter(std::time_t t) const {
  std::tm local{};
  localtime_r(&t, &local);
  local.tm_hour = m_nRolloverSec / 3600;
  local.tm_min = m_nRolloverSec / 60 % 60;
  local.tm_sec = m_nRolloverSec % 60;
  local.tm_isdst = -1;
  std::tm day = local;
  std::time_t next = mktime(&day);
  if (next <= t) {
    day = local;
    // mktime folds a day past the month's end into the next month, and a calendar step keeps the
    // time of day where adding 24 hours would shift it at a daylight saving change.
    ++day.tm_mday;
    next = mktime(&day);
  }
  return next;
}

bool CLocalRollover::Tick(std::time_t now) {
  const bool due = now > m_tLastTick && NextRolloverAfter(m_tLastTick) <= now;
  m_tLastTick = now;
  return due;
}

void CGpsRollover::Reset() {
  m_nLastWeek = -1;
  m_nLastTowMs = -1;
  m_nPrevTowMs = -1;
  m_nPvtIntervalMs = 0;
}

CGpsRollover::Action CGpsRollover::Sample(int week, int towMs, bool waiting, const std::string& name,
                                          std::vector<std::string>& log) {
  if (waiting) return Action::OpenFirst;
  {
    bool skip = false;
    if (week == m_nLastWeek) {
      if (towMs < m_nLastTowMs) {
        if (m_nLastTowMs > 0) {
          log.push_back(FormatString("Skipping over %s - the time (%d) is smaller than last (%d).", name.c_str(), towMs,
                                     m_nLastTowMs));
        }
        skip = true;
      } else if (towMs / kMsPerDay != m_nLastTowMs / kMsPerDay) {
        log.push_back(FormatString("Skipping over %s - the day (%d) differs from last (%d).", name.c_str(),
                                   towMs / kMsPerDay, m_nLastTowMs / kMsPerDay));
        skip = true;
      }
    } else {
      if (m_nLastWeek > 0) {
        log.push_back(
            FormatString("Skipping over %s - the week (%d) differs from last (%d).", name.c_str(), week, m_nLastWeek));
      }
      skip = true;
    }
    // A skipped sample still becomes the reference, so logging can go on from the new time. The
    // first sample after the waiting ends is skipped this way, without a log line.
    m_nLastWeek = week;
    m_nLastTowMs = towMs;
    if (skip) return Action::Skipped;
  }
  if (towMs < 0) return Action::None;
  const int day = towMs / kMsPerDay;
  const int lastDay = m_memory.nLastGpsDay;
  // Day 0 after day 6 is the week's wrap. The flag is read here before it is cleared below;
  // otherwise a folder entered ahead of midnight would be followed by a second switch.
  const bool dayChanged = lastDay >= 0 && lastDay <= 6 && (lastDay < day || (day == 0 && lastDay == 6)) &&
                          !m_memory.bGpsFolderChanged;
  const long long nextMidnight = static_cast<long long>(day + 1) * kMsPerDay;
  Action action = Action::None;
  if (m_nPrevTowMs >= 0) {
    m_nPvtIntervalMs = towMs - m_nPrevTowMs;
    if (m_nPvtIntervalMs < 0) m_nPvtIntervalMs += kRolloverMsPerWeek;
    m_memory.bGpsFolderChanged = false;
    // At 86399000 ms with an interval of 1000 ms the next sample is due at 86400000, midnight
    // itself, so the switch comes now.
    if (static_cast<long long>(towMs) + m_nPvtIntervalMs >= nextMidnight) {
      action = Action::SwitchPredicted;
    } else if (dayChanged) {
      action = Action::SwitchDay;
    }
  }
  m_nPrevTowMs = towMs;
  m_memory.nLastGpsDay = day;
  return action;
}

long long CGpsRollover::FolderTowMs(Action action, int towMs) const {
  // The interval is that of the latest Sample, so ask before feeding the next one.
  return action == Action::SwitchPredicted ? static_cast<long long>(towMs) + m_nPvtIntervalMs : towMs;
}
