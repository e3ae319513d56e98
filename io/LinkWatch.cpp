#include "io/LinkWatch.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <utility>

#include "io/TVXVeviROPacket.h"

namespace {

// The key under which what is asked of a message is kept: its name, or for a standard NMEA
// sentence ("$GPGGA", "$GNGGA") its type with any talker ("$--GGA"), since its output is set by
// type; a proprietary sentence ("$PTVXIMU") is its own.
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

bool IsSentenceType(const std::string& key) { return key.starts_with("$--"); }

// A request line without the "*hh" check a profile's lines end with.
std::string_view WithoutCheck(std::string_view line) {
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  const std::size_t n = line.size();
  if (n >= 3 && line[n - 3] == '*' && hex(line[n - 2]) && hex(line[n - 1])) line.remove_suffix(3);
  return line;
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
  // Nothing was asked of a link that only now opens, nor heard on it.
  m_mapAsked.clear();
  m_mapHeard.clear();
  m_mapSentencePeriods.clear();
  m_nMessages = 0;
  m_nNoiseBytes = 0;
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
    if (const auto it = m_mapCounts.find(name); it != m_mapCounts.end()) {
      ++it->second;
    } else if (m_mapCounts.size() < MAX_NAMES) {
      m_mapCounts.emplace(name, 1);
    }
    std::swap(wake, m_hWake);
    wakeMessage = m_nWakeMessage;
  }
  if (wake != NULL_HWND) PostMessage(wake, wakeMessage, 0, 0);
}

void CLinkWatch::WakeOnNextMessage(HWND window, UINT message) {
  std::lock_guard lock(m_mutex);
  m_hWake = window;
  m_nWakeMessage = message;
}

void CLinkWatch::Update(std::int64_t nowMs) {
  std::uint64_t messages = 0, noise = 0;
  std::map<std::string, std::uint64_t> counts;
  bool restart = false;
  {
    std::lock_guard lock(m_mutex);
    m_bWatching = m_nPortHandle >= 0 || m_nEthernetHandle >= 0;
    messages = m_nMessages;
    noise = m_nNoiseBytes;
    counts = m_mapCounts;
    restart = std::exchange(m_bRestart, false);
  }
  const std::int64_t lastMs = std::exchange(m_nNowMs, nowMs);
  if (!m_bWatching) return;
  if (restart) {
    m_nHeardMs = m_nNoiseHeardMs = nowMs;
    m_nMessagesSeen = m_nNoiseSeen = m_nNoiseAtQuiet = 0;
    m_nSilenceEndMs = -1;
  }
  if (messages != m_nMessagesSeen) {
    if (nowMs - m_nHeardMs >= QUIET_LIMIT_MS) m_nSilenceEndMs = nowMs;
    m_nMessagesSeen = messages;
    m_nHeardMs = nowMs;
    m_nNoiseAtQuiet = noise;
  }
  if (noise != m_nNoiseSeen) m_nNoiseHeardMs = nowMs;
  m_nNoiseSeen = noise;
  for (const auto& [name, count] : counts) {
    const std::string key = MessageKey(name);
    const auto [found, fresh] = m_mapHeard.try_emplace(name);
    SHeard& heard = found->second;
    // A talker first heard after its sentence's rate was set starts its stream at that rate.
    if (const auto rate = m_mapSentencePeriods.find(key); fresh && rate != m_mapSentencePeriods.end())
      heard.arrStreamEnds.push_back({0, rate->second});
    if (count == heard.nCount) continue;
    // Each coming answers one request still pending for it, as long as any is; the others the link
    // sent unasked, as a stream.
    const std::uint64_t came = count - heard.nCount;
    std::uint64_t answers = 0;
    if (const auto asked = m_mapAsked.find(key); asked != m_mapAsked.end()) {
      answers = std::min(asked->second, came);
      asked->second -= answers;
      if (asked->second == 0) m_mapAsked.erase(asked);
    }
    // The stream's period is the time between two of its own comings, shared by the several that
    // came since the last update; an answer between them leaves it as it is (the stream goes on at
    // its rate whatever the user asks). A time that spans a silence is no period, and the one
    // learned before it stands. A time across which a request ended the stream is none either: the
    // stream starts anew at the period the request gave, or the one it had. Nor is a time across
    // which the message had gone stale by what was known of it (the views already showed it gone):
    // it paused, and its stream starts anew at no known period. A time longer than the quiet
    // limit is the period only once the next agrees with it (LearnInterval).
    if (const std::uint64_t unasked = came - answers; unasked > 0) {
      // What is known of a stream shows whether it paused; one of the epochs' streams whose period
      // is not known yet has not (it may come slowly).
      const bool known = heard.nStreamMs >= 0 && (heard.nPeriodMs >= 0 || StreamPace(name) == Pace::Slow);
      const bool paused = known && lastMs - heard.nHeardMs >= CurrentForMs(name, heard).value_or(INT64_MAX);
      // The ends these comings passed; an answer is no coming of the stream, so the ends it alone
      // passed still wait for the stream's own.
      const auto passed = std::find_if(heard.arrStreamEnds.begin(), heard.arrStreamEnds.end(),
                                       [now = count](const SStreamEnd& end) { return end.nAfter >= now; });
      if (passed != heard.arrStreamEnds.begin()) {
        for (auto it = heard.arrStreamEnds.begin(); it != passed; ++it) {
          if (it->bForget) heard.nPeriodMs = -1;
          else if (it->nPeriodMs > 0) heard.nPeriodMs = it->nPeriodMs;
        }
        heard.arrStreamEnds.erase(heard.arrStreamEnds.begin(), passed);
        heard.nIntervalMs = -1;
      } else if (paused) {
        heard.nPeriodMs = -1;
        heard.nIntervalMs = -1;
      } else if (heard.nStreamMs >= 0 && heard.nStreamMs >= m_nSilenceEndMs) {
        LearnInterval(heard, (nowMs - heard.nStreamMs) / static_cast<std::int64_t>(unasked));
      } else {
        heard.nIntervalMs = -1;
      }
      heard.nStreamMs = nowMs;
    }
    heard.nCount = count;
    heard.nHeardMs = nowMs;
  }
}

namespace {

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

void CLinkWatch::NoteRequests(const std::string& requests) {
  static constexpr std::string_view output = "[OUTPUT]", useProfile = "[USEPROFILE]", once = "ONCE", onTime = "ONTIME,";
  std::size_t begin = 0;
  while (begin < requests.size()) {
    const std::size_t end = std::min(requests.find_first_of("\r\n", begin), requests.size());
    const std::string_view line = WithoutCheck(std::string_view(requests).substr(begin, end - begin));
    begin = end + 1;
    // A profile named puts its settings in use; "[USEPROFILE]" alone only asks which one is.
    if (line.starts_with(useProfile)) {
      if (line.size() > useProfile.size()) NoteProfile();
      continue;
    }
    const std::size_t comma = line.find(',');
    if (!line.starts_with(output) || comma == std::string_view::npos || comma == output.size()) continue;
    const std::string key = OutputKey(line.substr(output.size(), comma - output.size()));
    const std::string_view mode = line.substr(comma + 1);
    if (mode == once) {
      // Names the receiver never brought take no more room than the counts of those it did.
      if (m_mapAsked.count(key) || m_mapAsked.size() < MAX_NAMES) ++m_mapAsked[key];
    } else if (!mode.empty()) {
      NoteStreamEnd(key, mode.starts_with(onTime) ? OnTimeMs(mode.substr(onTime.size())) : -1, false);
    }
  }
}

void CLinkWatch::NoteProfile() {
  NoteStreamEnd({}, -1, true);
  m_mapSentencePeriods.clear();
}

void CLinkWatch::NoteStreamEnd(const std::string& key, std::int64_t periodMs, bool forget) {
  // The names it ends (every stream, for an empty key), each with the comings the link has brought
  // of it so far, whether or not an update took them in yet: those are the old stream's. A message
  // the link never brought keeps the end too, for the period it gives.
  const auto ends = [&](const std::string& name) {
    return key.empty() ? StreamPace(name).has_value() : IsSentenceType(key) ? MessageKey(name) == key : name == key;
  };
  std::map<std::string, std::uint64_t> comings;
  {
    std::lock_guard lock(m_mutex);
    for (const auto& [name, count] : m_mapCounts)
      if (ends(name)) comings.emplace(name, count);
  }
  for (const auto& [name, heard] : m_mapHeard)
    if (ends(name)) comings.emplace(name, 0);
  if (!key.empty() && !IsSentenceType(key)) comings.emplace(key, 0);
  if (IsSentenceType(key) && periodMs > 0 && (m_mapSentencePeriods.count(key) || m_mapSentencePeriods.size() < MAX_NAMES))
    m_mapSentencePeriods[key] = periodMs;
  for (const auto& [name, count] : comings) {
    auto it = m_mapHeard.find(name);
    if (it == m_mapHeard.end()) {
      if (m_mapHeard.size() >= MAX_NAMES) continue;
      it = m_mapHeard.emplace(name, SHeard{}).first;
    }
    std::vector<SStreamEnd>& streamEnds = it->second.arrStreamEnds;
    if (streamEnds.size() >= MAX_STREAM_ENDS) streamEnds.erase(streamEnds.begin());
    streamEnds.push_back({count, periodMs, forget});
  }
}

void CLinkWatch::LearnInterval(SHeard& heard, std::int64_t intervalMs) {
  const std::int64_t last = std::exchange(heard.nIntervalMs, intervalMs);
  // A time within the quiet limit is the stream's pace; a longer one may be a pause, and shows the
  // pace only once the next time agrees with it.
  if (intervalMs <= QUIET_LIMIT_MS || (last >= 0 && AGREE_PARTS * std::abs(intervalMs - last) <= std::min(intervalMs, last)))
    heard.nPeriodMs = intervalMs;
}

std::optional<CLinkWatch::Pace> CLinkWatch::StreamPace(const std::string& name) {
  // The correction satellites' list comes every few seconds, or only when asked for.
  if (name == "[CVSATLIST1B]") return Pace::Slow;
  static constexpr std::string_view epochs[] = {"[PVT1B]",        "[PVT2B]",      "[MEAS1B]",          "[MEAS2B]",
                                                "[CHNLSTATUS1B]", "[CVSTATUS1B]", "[RTKRADIOSTATUS1B]"};
  if (name.starts_with('$') || std::find(std::begin(epochs), std::end(epochs), name) != std::end(epochs)) return Pace::Epoch;
  return std::nullopt;
}

std::optional<std::int64_t> CLinkWatch::CurrentForMs(const std::string& name, const SHeard& heard) {
  std::int64_t periodMs = heard.nPeriodMs;
  if (periodMs < 0 && StreamPace(name) == Pace::Slow) {
    // A list only ever sent when asked is the receiver's for as long as the link lives. One the
    // link sent unasked is a stream, which may be switched off before a second coming shows its
    // period: it goes at the pace the receiver sends it at of its own accord.
    if (heard.nStreamMs < 0) return std::nullopt;
    periodMs = SLOW_PERIOD_MS;
  }
  return std::max(QUIET_LIMIT_MS, STALE_PERIODS * periodMs);
}

bool CLinkWatch::IsCurrent(const std::string& name) const {
  if (!m_bWatching) return false;
  const auto it = m_mapHeard.find(name);
  if (it == m_mapHeard.end() || it->second.nCount == 0) return false;
  const std::optional<std::int64_t> currentFor = CurrentForMs(name, it->second);
  return !currentFor || m_nNowMs - it->second.nHeardMs < *currentFor;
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
