#include "io/LinkWatch.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <utility>

#include "io/TVXVeviROPacket.h"

namespace {

// The key of a message's kind, under which its output is set and asked for: its name, or for a
// standard NMEA sentence ("$GPGGA", "$GNGGA") its type with any talker ("$--GGA"); a proprietary
// sentence ("$PTVXIMU") is its own.
std::string MessageKey(const std::string& name) {
  if (name.size() == 6 && name[0] == '$' && name[1] != 'P') return "$--" + name.substr(3);
  return name;
}

// The key of the messages an output name sets: "PVT1B" sets "[PVT1B]"; "NMEAGGA" the GGA sentence
// whatever its talker; "NMEAPTVXIMU" "$PTVXIMU".
std::string OutputKey(std::string_view output) {
  static constexpr std::string_view nmea = "NMEA";
  if (output.starts_with(nmea) && output.size() > nmea.size()) {
    const std::string sentence(output.substr(nmea.size()));
    return sentence.size() == 3 ? "$--" + sentence : "$" + sentence;
  }
  return "[" + std::string(output) + "]";
}

// A request line without the "*hh" check a profile's lines end with.
std::string_view WithoutCheck(std::string_view line) {
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  const std::size_t n = line.size();
  if (n >= 3 && line[n - 3] == '*' && hex(line[n - 2]) && hex(line[n - 1])) line.remove_suffix(3);
  return line;
}

// The seconds of "ONTIME,<seconds>" ("1", ".2", "0.10") in milliseconds; -1 for any other text.
std::int64_t OnTimeMs(std::string_view seconds) {
  seconds = seconds.substr(0, seconds.find(','));
  std::int64_t ms = 0;
  int digits = 0, fraction = -1;
  for (const char c : seconds) {
    if (c == '.' && fraction < 0) {
      fraction = 0;
    } else if (c >= '0' && c <= '9') {
      ++digits;
      if (fraction < 0) ms = ms * 10 + (c - '0') * 1000;
      else if (fraction < 3) ms += (c - '0') * (fraction == 0 ? 100 : fraction == 1 ? 10 : 1);
      if (fraction >= 0) ++fraction;
      // A day is longer than any rate the receiver sends at.
      if (ms > 86400000) return -1;
    } else {
      return -1;
    }
  }
  return digits > 0 && ms > 0 ? ms : -1;
}

}  // namespace

void CLinkWatch::SetLinks(int portHandle, int ethernetHandle) {
  std::lock_guard lock(m_mutex);
  const bool hadLink = m_nPortHandle >= 0 || m_nEthernetHandle >= 0;
  m_nPortHandle = portHandle;
  m_nEthernetHandle = ethernetHandle;
  // A link opened beside one that is watched goes on being watched; a link after none (a connect,
  // or a port a loader closed and opened again) starts afresh.
  if (hadLink || (portHandle < 0 && ethernetHandle < 0)) return;
  m_mapAsked.clear();
  m_strAnswerKey.clear();
  m_strLastName.clear();
  m_mapHeard.clear();
  m_mapKeyPeriods.clear();
  m_bSlowStreamed = false;
  m_nMessages = 0;
  m_nNoiseBytes = 0;
  m_nMessagesAtUpdate = 0;
  m_mapCounts.clear();
  m_bRestart = true;
}

void CLinkWatch::Note(const CTVXVeviROPacket& packet) {
  const int source = packet.GetSourceHandle();
  if (source < 0 || (source != m_nPortHandle && source != m_nEthernetHandle)) return;
  const bool message = packet.GetKind() != PACKET_KIND_RAW;
  const std::string name = message ? packet.GetMessageName() : std::string();
  HWND wake = NULL_HWND;
  UINT wakeMessage = 0;
  {
    std::lock_guard lock(m_mutex);
    if (!message) {
      m_nNoiseBytes += packet.GetLength();
      return;
    }
    ++m_nMessages;
    SCounts& counts = CountsOf(name);
    // An NMEA sentence's parts come one after another: the same name again, with nothing between
    // since the last update, is the same coming.
    const bool part = name.starts_with('$') && name == m_strLastName;
    if (!part) {
      const bool answer = TakeAnswer(name);
      ++(answer ? counts.nAnswers : counts.nUnasked);
    }
    counts.nLastMessage = m_nMessages;
    m_strLastName = name;
    std::swap(wake, m_hWake);
    wakeMessage = m_nWakeMessage;
  }
  if (wake != NULL_HWND) PostMessage(wake, wakeMessage, 0, 0);
}

CLinkWatch::SCounts& CLinkWatch::CountsOf(const std::string& name) {
  if (const auto it = m_mapCounts.find(name); it != m_mapCounts.end()) return it->second;
  if (m_mapCounts.size() >= MAX_NAMES) MakeRoom();
  SCounts& counts = m_mapCounts[name];
  counts.nEntry = ++m_nEntries;
  return counts;
}

void CLinkWatch::MakeRoom() {
  // A name that was current at the last update, or came since, is one the views may be showing;
  // one that came more than once may be a stream on its way to a period. Of each kind the one
  // heard longest ago goes first.
  enum { ONCE, AGAIN, SHOWN, KINDS };
  std::map<std::string, SCounts>::iterator oldest[KINDS];
  std::fill(std::begin(oldest), std::end(oldest), m_mapCounts.end());
  for (auto it = m_mapCounts.begin(); it != m_mapCounts.end(); ++it) {
    // The receiver's own binary messages, a fixed few, are always kept: a flood of other names
    // never takes the solution's age.
    if (it->first.starts_with('[') && StreamPace(it->first)) continue;
    const SCounts& counts = it->second;
    const int kind = counts.bCurrent || counts.nLastMessage > m_nMessagesAtUpdate ? SHOWN
                     : counts.nUnasked + counts.nAnswers > 1                     ? AGAIN
                                                                                  : ONCE;
    if (oldest[kind] == m_mapCounts.end() || counts.nLastMessage < oldest[kind]->second.nLastMessage) oldest[kind] = it;
  }
  const auto victim = std::find_if(std::begin(oldest), std::end(oldest), [&](const auto& it) { return it != m_mapCounts.end(); });
  if (victim != std::end(oldest)) m_mapCounts.erase(*victim);
}

bool CLinkWatch::TakeAnswer(const std::string& name) {
  if (m_strAnswerKey.empty() && m_mapAsked.empty()) return false;
  const std::string key = MessageKey(name);
  if (!m_strAnswerKey.empty()) {
    if (key == m_strAnswerKey) return true;
    m_strAnswerKey.clear();
  }
  const auto asked = m_mapAsked.find(key);
  if (asked == m_mapAsked.end()) return false;
  // A binary message answers in one frame, a request each. An NMEA sentence's answer is every
  // talker's, in parts, and answers every request for it written before (two such answers one
  // after the other cannot be told apart).
  if (key.starts_with('$')) {
    m_mapAsked.erase(asked);
    m_strAnswerKey = key;
  } else if (--asked->second == 0) {
    m_mapAsked.erase(asked);
  }
  return true;
}

void CLinkWatch::WakeOnNextMessage(HWND window, UINT message) {
  std::lock_guard lock(m_mutex);
  m_hWake = window;
  m_nWakeMessage = message;
}

void CLinkWatch::TakeSnapshot() {
  std::lock_guard lock(m_mutex);
  m_snapshot.bWatching = m_nPortHandle >= 0 || m_nEthernetHandle >= 0;
  m_snapshot.bRestart = std::exchange(m_bRestart, false);
  m_snapshot.nMessages = m_nMessages;
  m_snapshot.nNoiseBytes = m_nNoiseBytes;
  m_snapshot.mapCounts = m_mapCounts;
  m_nMessagesAtUpdate = m_nMessages;
  // An answer, or a sentence's parts, come whole before the next update; what comes after is a
  // coming of its own.
  m_strAnswerKey.clear();
  m_strLastName.clear();
}

void CLinkWatch::Update(std::int64_t nowMs) {
  TakeSnapshot();
  const std::int64_t lastMs = std::exchange(m_nNowMs, nowMs);
  m_bWatching = m_snapshot.bWatching;
  if (!m_bWatching) return;
  HearLink(m_snapshot, nowMs);
  // Both by name: what the receive road counts, and what is kept of each (a name it dropped to
  // make room is forgotten here too).
  auto heard = m_mapHeard.begin();
  for (const auto& [name, counts] : m_snapshot.mapCounts) {
    while (heard != m_mapHeard.end() && heard->first < name) heard = m_mapHeard.erase(heard);
    if (heard == m_mapHeard.end() || heard->first != name) heard = m_mapHeard.try_emplace(heard, name);
    TakeComings(name, HeardOf(heard->second, name, counts.nEntry), counts, lastMs, nowMs);
    ++heard;
  }
  m_mapHeard.erase(heard, m_mapHeard.end());
  PublishCurrent();
}

void CLinkWatch::HearLink(const SSnapshot& snapshot, std::int64_t nowMs) {
  if (snapshot.bRestart) {
    m_nHeardMs = m_nNoiseHeardMs = nowMs;
    m_nMessagesSeen = m_nNoiseSeen = m_nNoiseAtQuiet = 0;
    m_nSilenceEndMs = -1;
  }
  if (snapshot.nMessages != m_nMessagesSeen) {
    if (nowMs - m_nHeardMs >= QUIET_LIMIT_MS) m_nSilenceEndMs = nowMs;
    m_nMessagesSeen = snapshot.nMessages;
    m_nHeardMs = nowMs;
    m_nNoiseAtQuiet = snapshot.nNoiseBytes;
  }
  if (snapshot.nNoiseBytes != m_nNoiseSeen) m_nNoiseHeardMs = nowMs;
  m_nNoiseSeen = snapshot.nNoiseBytes;
}

CLinkWatch::SHeard& CLinkWatch::HeardOf(SHeard& heard, const std::string& name, std::uint64_t entry) {
  if (heard.nEntry == entry) return heard;
  // A name first heard (or heard again after it was dropped) starts at the rate last set for it.
  heard = SHeard{};
  heard.nEntry = entry;
  if (const auto period = m_mapKeyPeriods.find(MessageKey(name)); period != m_mapKeyPeriods.end()) heard.nPeriodMs = period->second;
  // A slow list the link ever sent unasked is a stream, whether or not its name was dropped since.
  heard.bUnasked = StreamPace(name) == Pace::Slow && m_bSlowStreamed;
  return heard;
}

void CLinkWatch::TakeComings(const std::string& name, SHeard& heard, const SCounts& counts, std::int64_t lastMs, std::int64_t nowMs) {
  if (counts.nUnasked == heard.nUnasked && counts.nAnswers == heard.nAnswers) return;
  if (counts.nUnasked > heard.nUnasked) {
    TakeStreamComings(name, heard, counts.nUnasked - heard.nUnasked, lastMs, nowMs);
    heard.bUnasked = true;
    m_bSlowStreamed = m_bSlowStreamed || StreamPace(name) == Pace::Slow;
  }
  heard.nUnasked = counts.nUnasked;
  heard.nAnswers = counts.nAnswers;
  heard.nHeardMs = nowMs;
}

void CLinkWatch::TakeStreamComings(const std::string& name, SHeard& heard, std::uint64_t comings, std::int64_t lastMs,
                                   std::int64_t nowMs) {
  const std::int64_t stepMs = nowMs - lastMs;
  const std::uint64_t count = heard.nUnasked + comings;
  // The ends these comings passed: the last of them starts the stream anew at its period.
  const auto passed = std::find_if(heard.arrEnds.begin(), heard.arrEnds.end(), [&](const SStreamEnd& end) { return end.nAfter >= count; });
  if (passed != heard.arrEnds.begin()) {
    // With a later end still to pass, what that request made of the period at once stands where
    // it keeps the message the shorter.
    const std::int64_t periodMs = std::prev(passed)->nPeriodMs;
    if (passed == heard.arrEnds.end() || Shorter(name, heard, periodMs)) heard.nPeriodMs = periodMs;
    heard.arrEnds.erase(heard.arrEnds.begin(), passed);
    heard.nGapMs = -1;
  } else if (!heard.arrEnds.empty()) {
    // The last of the stream a request ended, which came before it: they tell nothing of the next.
    return;
  } else if (heard.nStreamMs < 0) {
    // The first coming of a stream.
  } else if (WentStale(name, heard, lastMs)) {
    heard.nPeriodMs = -1;
    heard.nGapMs = -1;
  } else if (heard.nStreamMs < m_nSilenceEndMs || comings > 1) {
    // The gap a silence of the link left says nothing of the rate the receiver sends at; nor do
    // several comings in one update, each known only to within its step (a stream that fast is
    // current for QUIET_LIMIT_MS after each coming whatever its period).
    heard.nGapMs = -1;
  } else {
    LearnGap(heard, nowMs - heard.nStreamMs, std::max(heard.nStreamStepMs, stepMs));
  }
  // Two comings within one step belie a period longer than the step (a rate changed unseen).
  if (comings > 1 && heard.nPeriodMs > stepMs) heard.nPeriodMs = -1;
  heard.nStreamMs = nowMs;
  heard.nStreamStepMs = stepMs;
}

bool CLinkWatch::WentStale(const std::string& name, const SHeard& heard, std::int64_t lastMs) {
  // A stream whose period is not known yet did not: it may come slowly (the list too, at any rate
  // it was set to).
  if (heard.nPeriodMs < 0) return false;
  return lastMs - heard.nHeardMs >= *CurrentForMs(name, heard.nPeriodMs, heard.bUnasked);
}

void CLinkWatch::LearnGap(SHeard& heard, std::int64_t gapMs, std::int64_t stepMs) {
  const std::int64_t earlierMs = std::exchange(heard.nGapMs, gapMs);
  const std::int64_t earlierStepMs = std::exchange(heard.nGapStepMs, stepMs);
  // Of two gaps that agree the longer is the period: a stray coming between a stream's may make a
  // short gap agree with a longer one, and a period too short would take the next for a pause.
  if (earlierMs >= 0 && GapsAgree(earlierMs, gapMs, std::max(earlierStepMs, stepMs))) heard.nPeriodMs = std::max(earlierMs, gapMs);
}

bool CLinkWatch::GapsAgree(std::int64_t earlierMs, std::int64_t laterMs, std::int64_t stepMs) {
  // Each coming is known only to within the step of the update that took it, so the difference
  // of two gaps that share a coming may be off by two steps.
  return AGREE_PARTS * (std::abs(earlierMs - laterMs) - 2 * stepMs) <= std::min(earlierMs, laterMs);
}

void CLinkWatch::PublishCurrent() {
  std::lock_guard lock(m_mutex);
  auto heard = m_mapHeard.begin();
  for (auto& [name, counts] : m_mapCounts) {
    while (heard != m_mapHeard.end() && heard->first < name) ++heard;
    counts.bCurrent = heard != m_mapHeard.end() && heard->first == name && IsCurrent(name, heard->second);
  }
}

void CLinkWatch::NoteRequests(const std::string& requests) {
  static constexpr std::string_view output = "[OUTPUT]", useProfile = "[USEPROFILE]", once = "ONCE", onTime = "ONTIME,";
  std::size_t begin = 0;
  while (begin < requests.size()) {
    const std::size_t end = std::min(requests.find_first_of("\r\n", begin), requests.size());
    const std::string_view line = WithoutCheck(std::string_view(requests).substr(begin, end - begin));
    begin = end + 1;
    if (line.starts_with(useProfile)) {
      if (line.size() > useProfile.size()) NoteProfile();
      continue;
    }
    const std::size_t comma = line.find(',');
    if (!line.starts_with(output) || comma == std::string_view::npos || comma == output.size()) continue;
    const std::string key = OutputKey(line.substr(output.size(), comma - output.size()));
    const std::string_view mode = line.substr(comma + 1);
    if (mode.empty()) continue;
    // ONCE sets an NMEA sentence's output to once; a binary message's stream goes on.
    if (mode != once || key.starts_with('$')) NoteStreamEnd(key, mode.starts_with(onTime) ? OnTimeMs(mode.substr(onTime.size())) : -1);
    if (mode == once) {
      std::lock_guard lock(m_mutex);
      // Keys the receiver never answers take no more room than the names it sends.
      if (m_mapAsked.contains(key) || m_mapAsked.size() < MAX_NAMES) ++m_mapAsked[key];
    }
  }
}

void CLinkWatch::NoteStreamEnd(const std::string& key, std::int64_t periodMs) {
  const auto ends = [&](const std::string& name) { return key.empty() ? StreamPace(name).has_value() : MessageKey(name) == key; };
  // The comings the link brought of each name it ends so far, whether or not an update took them in
  // yet: those are the old stream's.
  std::map<std::string, SCounts> counts;
  {
    std::lock_guard lock(m_mutex);
    for (const auto& [name, count] : m_mapCounts)
      if (ends(name)) counts.emplace(name, count);
  }
  for (const auto& [name, count] : counts) {
    SHeard& heard = HeardOf(m_mapHeard[name], name, count.nEntry);
    if (heard.arrEnds.size() >= MAX_STREAM_ENDS) heard.arrEnds.erase(heard.arrEnds.begin());
    heard.arrEnds.push_back({count.nUnasked, periodMs});
    if (key.empty()) continue;
    // What was known ends at once where it would keep the message longer than the rate set does.
    if (Shorter(name, heard, periodMs)) heard.nPeriodMs = periodMs;
  }
  if (key.empty() || periodMs < 0) {
    if (key.empty()) m_mapKeyPeriods.clear();
    else m_mapKeyPeriods.erase(key);
  } else {
    if (!m_mapKeyPeriods.contains(key) && m_mapKeyPeriods.size() >= MAX_NAMES) m_mapKeyPeriods.erase(m_mapKeyPeriods.begin());
    m_mapKeyPeriods[key] = periodMs;
  }
}

void CLinkWatch::NoteProfile() { NoteStreamEnd({}, -1); }

std::optional<CLinkWatch::Pace> CLinkWatch::StreamPace(const std::string& name) {
  // The correction satellites' list comes every few seconds, or only when asked for.
  if (name == "[CVSATLIST1B]") return Pace::Slow;
  static constexpr std::string_view epochs[] = {"[PVT1B]",        "[PVT2B]",      "[MEAS1B]",          "[MEAS2B]",
                                                "[CHNLSTATUS1B]", "[CVSTATUS1B]", "[RTKRADIOSTATUS1B]"};
  if (name.starts_with('$') || std::find(std::begin(epochs), std::end(epochs), name) != std::end(epochs)) return Pace::Epoch;
  return std::nullopt;
}

std::optional<std::int64_t> CLinkWatch::CurrentForMs(const std::string& name, std::int64_t periodMs, bool unasked) {
  if (periodMs < 0 && StreamPace(name) == Pace::Slow) {
    // A list only ever sent when asked is the receiver's for as long as the link lives. One the
    // link sent unasked is a stream, which may be switched off before a second coming shows its
    // period: it goes at the pace the receiver sends it at of its own accord.
    if (!unasked) return std::nullopt;
    periodMs = SLOW_PERIOD_MS;
  }
  return std::max(QUIET_LIMIT_MS, STALE_PERIODS * periodMs);
}

bool CLinkWatch::Shorter(const std::string& name, const SHeard& heard, std::int64_t periodMs) {
  const std::optional<std::int64_t> now = CurrentForMs(name, heard.nPeriodMs, heard.bUnasked);
  const std::optional<std::int64_t> then = CurrentForMs(name, periodMs, heard.bUnasked);
  return !now || (then && *then <= *now);
}

bool CLinkWatch::IsCurrent(const std::string& name) const {
  const auto it = m_mapHeard.find(name);
  return it != m_mapHeard.end() && IsCurrent(name, it->second);
}

bool CLinkWatch::IsCurrent(const std::string& name, const SHeard& heard) const {
  if (!m_bWatching || heard.nUnasked + heard.nAnswers == 0) return false;
  const std::optional<std::int64_t> currentFor = CurrentForMs(name, heard.nPeriodMs, heard.bUnasked);
  return !currentFor || m_nNowMs - heard.nHeardMs < *currentFor;
}

void CLinkWatch::NoteLinkGone(std::int64_t nowMs) {
  if (IsLinkGone()) return;
  m_nGoneMs = nowMs;
  m_nBackMs = -1;
}

void CLinkWatch::NoteLinkBack(std::int64_t nowMs) {
  if (IsLinkGone()) m_nBackMs = nowMs;
}

int CLinkWatch::LastGapSeconds() const {
  return m_nGoneMs >= 0 && m_nBackMs >= 0 ? static_cast<int>((m_nBackMs - m_nGoneMs) / 1000) : -1;
}
