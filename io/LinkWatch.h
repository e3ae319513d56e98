#pragma once
// The link watch: what the console hears of the receiver over its live links (the receiver port
// and the Ethernet link; a playback is not watched). The receive road notes every packet of those
// links on the dispatch thread; the connection manager notes every request it writes to them,
// whoever sent it. The GUI thread brings the watch up to a moment of its state clock (Update) and
// asks it from then on. Times are only ever the updater's, so tests move them by hand; the watch
// reads no clock. Its rules, each decided in the function named:
//
//  1. Heard. A receiver message is a frame the framers made whole (a bracketed message or reply,
//     an NMEA sentence, a byte frame); bytes outside any frame are noise. An NMEA sentence's parts
//     (its name again with nothing between, since the last update) are one coming (Note). The link
//     is quiet once no message came for QUIET_LIMIT_MS; a silence ends at the update that hears one.
//  2. Current. A message is current for STALE_PERIODS of its period after it last came, and never
//     less than QUIET_LIMIT_MS; for QUIET_LIMIT_MS while no period is known. The Corvanta list
//     with no period known: for as long as the link lives while it only ever came as an answer,
//     else STALE_PERIODS of the SLOW_PERIOD_MS the receiver sends it at (CurrentForMs).
//  3. Answers. A request for a message ("[OUTPUT]PVT1B,ONCE") makes its next coming an answer; a
//     request for an NMEA sentence, by its type ("[OUTPUT]NMEAGSA,ONCE"), makes its answer an
//     answer whole: every sentence of that type (every talker, every part) from the first after
//     the request until a message of another kind or the next update, answering every request for
//     it written before. An answer teaches nothing of a stream (TakeAnswer).
//  4. Outputs set. A request that sets a message's output ("[OUTPUT]PVT1B,OFF", ON, ONCHANGE,
//     "ONTIME,<seconds>", and ONCE for an NMEA sentence, which the receiver then sends once) ends
//     its stream: its next coming starts it anew at ONTIME's period, or none, and so does a talker
//     first heard later. What was known ends at once where it would keep the message longer: an
//     Off, ON or ONCHANGE leaves no period from the request on, and ONTIME gives its period at
//     once where it is the shorter (NoteStreamEnd).
//  5. Profiles. A profile put in use ("[USEPROFILE]\"<name>\"", the bare line only asks which) or
//     sent from the profile dialogs may set any rate: every stream starts anew at its next coming,
//     at no known period (NoteProfile).
//  6. Pauses. A stream that had gone stale by its period before it came again paused: it starts
//     anew (WentStale).
//  7. Periods. Of two gaps in a row between comings of a stream that agree, within a quarter of
//     the shorter beyond what the steps of the updates that took them blur (GapsAgree), the longer
//     becomes its period (LearnGap). A gap that disagrees leaves a known period as it is; a gap
//     across a silence of the link, or of several comings in one update, is none. So a stream is
//     learnt at its third coming.
//  8. Names. At most MAX_NAMES names are kept: a new one makes room by dropping the one heard
//     longest ago of those not current that came once, else of those not current, else of all
//     but the receiver's own binary messages, which are always kept (MakeRoom). So a message that
//     is coming is judged by its own age whatever came before it.
//
// Locking: the counts, the requests pending, the watched handles and the wake-up are under the
// watch's lock, taken alone (nothing else is held inside it, and nothing is posted under it).

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Window.h"

class CTVXVeviROPacket;

// What the noise of a link on which no receiver message comes is doing: none came during that
// quiet; it still comes (some came within the last QUIET_LIMIT_MS); it came and stopped.
enum class LinkNoise { None, Comes, Stopped };

class CLinkWatch {
 public:
  // The quiet after which the whole link counts as silent, and the least age at which a message
  // is stale.
  static constexpr std::int64_t QUIET_LIMIT_MS = 3000;
  static constexpr std::int64_t STALE_PERIODS = 3;
  // Two gaps agree within this part of the shorter (a stream keeps its pace, a pause does not).
  static constexpr std::int64_t AGREE_PARTS = 4;
  static constexpr std::size_t MAX_NAMES = 256;
  // How often the receiver sends a message of its own accord: with every epoch, or seldom, a slow
  // one every SLOW_PERIOD_MS.
  enum class Pace { Epoch, Slow };
  static constexpr std::int64_t SLOW_PERIOD_MS = 10000;
  // The pace of a message the receiver streams at a rate of its own (a binary message of its
  // epochs, a slow list, an NMEA sentence); none for a reply, which comes only when asked.
  static std::optional<Pace> StreamPace(const std::string& name);

  // The GUI thread: the receiver's live links by device handle, -1 for none; the connection manager
  // sets them as its port and Ethernet slots open and close. A watch that had no link starts
  // afresh: nothing heard, nothing asked, its first update after counts as the moment the link
  // was last heard.
  void SetLinks(int portHandle, int ethernetHandle);
  // The receive road (the dispatch thread): one packet on its way to the windows.
  void Note(const CTVXVeviROPacket& packet);
  // The next receiver message posts the message to the window, once (a silence can end at once,
  // not at the next tick). A newer request replaces an older one.
  void WakeOnNextMessage(HWND window, UINT message);
  // The GUI thread, before the lines go out: request lines written to a watched link (rules 3-5).
  // A line's "*hh" check, which a profile's lines carry, is no part of its mode.
  void NoteRequests(const std::string& requests);
  // The GUI thread: a profile was put in use or sent to the receiver (rule 5).
  void NoteProfile();

  // The GUI thread: the watch brought up to that moment of the state clock.
  void Update(std::int64_t nowMs);
  // As of the last update: whether a live link is watched; how long no receiver message came on
  // it (0 while none is watched); whether bytes outside any frame came during that quiet.
  bool IsWatching() const { return m_bWatching; }
  std::int64_t QuietMs() const { return m_bWatching ? m_nNowMs - m_nHeardMs : 0; }
  bool HeardNoise() const { return m_bWatching && m_nNoiseAtQuiet != m_nNoiseSeen; }
  // How long nothing at all came, neither a receiver message nor noise (0 while none is watched);
  // and what the noise of that quiet does now.
  std::int64_t NothingMs() const { return m_bWatching ? m_nNowMs - std::max(m_nHeardMs, m_nNoiseHeardMs) : 0; }
  LinkNoise Noise() const {
    if (!HeardNoise()) return LinkNoise::None;
    return NothingMs() < QUIET_LIMIT_MS ? LinkNoise::Comes : LinkNoise::Stopped;
  }
  // As of the last update: the message of that name came over the watched link recently enough
  // (rule 2). False for a name it never brought, and while nothing is watched.
  bool IsCurrent(const std::string& name) const;

  // The GUI thread: the port dialog found the receiver's link lost (a hang-up, a peer gone, a UDP
  // link silent too long) at that moment of the state clock; the link is gone from then (see
  // NoteLinkGone). A firmware load that began before the count moved has lost its receiver.
  void NoteLinkLost(std::int64_t nowMs) {
    ++m_nLinksLost;
    NoteLinkGone(nowMs);
  }
  std::uint64_t LinksLost() const { return m_nLinksLost; }

  // The GUI thread, on the state clock: the receiver's live link went from under the console (lost
  // or closed), and a link came back. The first notice of each counts, whoever gives it: the link
  // is gone from the moment it went until one is back, and the gap between stays known until the
  // link goes again. A link that was not gone does not come back.
  void NoteLinkGone(std::int64_t nowMs);
  void NoteLinkBack(std::int64_t nowMs);
  bool IsLinkGone() const { return m_nGoneMs >= 0 && m_nBackMs < 0; }
  // The last gap in whole seconds; -1 while the link is gone, and when it never went.
  int LastGapSeconds() const;

 private:
  // What the receive road counts of one name, under the lock: the entry's number (a name dropped
  // and heard again is a new entry), its comings the link sent unasked and those of answers, the
  // message count at its last coming, and whether it was current at the last update.
  struct SCounts {
    std::uint64_t nEntry = 0;
    std::uint64_t nUnasked = 0;
    std::uint64_t nAnswers = 0;
    std::uint64_t nLastMessage = 0;
    bool bCurrent = false;
  };
  // A request or a profile that ended a stream: the unasked comings the link had brought when it
  // was written, and the period the stream that follows starts at (-1: none).
  struct SStreamEnd {
    std::uint64_t nAfter = 0;
    std::int64_t nPeriodMs = -1;
  };
  // A burst of them tells no more than its last few.
  static constexpr std::size_t MAX_STREAM_ENDS = 8;
  // What the GUI thread keeps of one name: the counts it took in, when it last came, whether the
  // link ever sent it unasked, the stream's last coming (-1: none since it started anew) and the
  // step of the update that took it, its period (-1: unknown), the last gap between two of its
  // comings (-1: none) and the longest update step either end of it was taken in, and the ends of
  // its stream its comings have not passed yet, oldest first.
  struct SHeard {
    std::uint64_t nEntry = 0;
    std::uint64_t nUnasked = 0;
    std::uint64_t nAnswers = 0;
    std::int64_t nHeardMs = 0;
    bool bUnasked = false;
    std::int64_t nStreamMs = -1;
    std::int64_t nStreamStepMs = 0;
    std::int64_t nPeriodMs = -1;
    std::int64_t nGapMs = -1;
    std::int64_t nGapStepMs = 0;
    std::vector<SStreamEnd> arrEnds;
  };
  // What an update takes from under the lock.
  struct SSnapshot {
    bool bWatching = false;
    bool bRestart = false;
    std::uint64_t nMessages = 0;
    std::uint64_t nNoiseBytes = 0;
    std::map<std::string, SCounts> mapCounts;
  };

  // Under the lock: the counts of a name, made room for when it is new (rule 8).
  SCounts& CountsOf(const std::string& name);
  void MakeRoom();
  // Under the lock: whether a message of that name is (part of) an answer (rule 3).
  bool TakeAnswer(const std::string& name);
  void TakeSnapshot();
  // The GUI thread, an update's parts: the link heard or quiet (rule 1); the comings of one name
  // taken in, and those of its stream; whether a stream had gone stale before it came again
  // (rule 6); one gap between two of a stream's comings learnt (rule 7); which names were current.
  void HearLink(const SSnapshot& snapshot, std::int64_t nowMs);
  // What is kept of a name, made afresh for a new entry of it.
  SHeard& HeardOf(SHeard& heard, const std::string& name, std::uint64_t entry);
  void TakeComings(const std::string& name, SHeard& heard, const SCounts& counts, std::int64_t lastMs, std::int64_t nowMs);
  void TakeStreamComings(const std::string& name, SHeard& heard, std::uint64_t comings, std::int64_t lastMs, std::int64_t nowMs);
  static bool WentStale(const std::string& name, const SHeard& heard, std::int64_t lastMs);
  static void LearnGap(SHeard& heard, std::int64_t gapMs, std::int64_t stepMs);
  static bool GapsAgree(std::int64_t earlierMs, std::int64_t laterMs, std::int64_t stepMs);
  void PublishCurrent();
  // How long after its last coming a message with that period (-1: unknown), which the link did or
  // did not send unasked, stays current (rule 2); none for the list only ever sent when asked.
  static std::optional<std::int64_t> CurrentForMs(const std::string& name, std::int64_t periodMs, bool unasked);
  // Whether that period keeps the message current no longer than the one it has.
  static bool Shorter(const std::string& name, const SHeard& heard, std::int64_t periodMs);
  bool IsCurrent(const std::string& name, const SHeard& heard) const;
  // The GUI thread: a request set the output of the messages of that key (rule 4), or a profile,
  // for an empty key, may have set any stream's (rule 5).
  void NoteStreamEnd(const std::string& key, std::int64_t periodMs);

  // Under the lock (the handles are also read without it, to pass over a playback's packets at
  // once). The counts are the links' since the watch last started afresh.
  std::mutex m_mutex;
  std::atomic<int> m_nPortHandle{-1};
  std::atomic<int> m_nEthernetHandle{-1};
  std::uint64_t m_nMessages = 0;
  std::uint64_t m_nNoiseBytes = 0;
  std::uint64_t m_nEntries = 0;
  std::map<std::string, SCounts> m_mapCounts;
  // The message count at the last update: names heard since then are not dropped for a newcomer.
  std::uint64_t m_nMessagesAtUpdate = 0;
  // The requests for messages not answered yet, by the key of the messages they ask for, and the
  // key of the answer coming now (empty: none).
  std::map<std::string, std::uint64_t> m_mapAsked;
  std::string m_strAnswerKey;
  // The name of the last message since the last update (empty: none).
  std::string m_strLastName;
  bool m_bRestart = false;
  HWND m_hWake = NULL_HWND;
  UINT m_nWakeMessage = 0;

  // The GUI thread's.
  bool m_bWatching = false;
  std::int64_t m_nNowMs = 0;
  std::int64_t m_nHeardMs = 0;
  std::uint64_t m_nMessagesSeen = 0;
  std::uint64_t m_nNoiseSeen = 0;
  std::uint64_t m_nNoiseAtQuiet = 0;
  // The update at which noise last came.
  std::int64_t m_nNoiseHeardMs = 0;
  // The update at which messages came again after the link was silent (-1: none yet).
  std::int64_t m_nSilenceEndMs = -1;
  std::map<std::string, SHeard> m_mapHeard;
  // The last update's take, kept to reuse its room.
  SSnapshot m_snapshot;
  // The period the last ONTIME request gave the messages of a key ("[PVT1B]", "$--GGA"), for a name
  // of it the link brings from then on.
  std::map<std::string, std::int64_t> m_mapKeyPeriods;
  // Whether the link ever sent a slow list unasked (rule 2), kept apart from its name's entry.
  bool m_bSlowStreamed = false;
  std::uint64_t m_nLinksLost = 0;
  // When the link last went and came back (-1: not since).
  std::int64_t m_nGoneMs = -1;
  std::int64_t m_nBackMs = -1;
};
