#pragma once
// The link watch: what the console hears of the receiver over its live links (the receiver port
// and the Ethernet link; a playback is not watched). The receive road notes every packet of those
// links on the dispatch thread. A receiver message is a frame the framers made whole: a bracketed
// message or reply, an NMEA sentence, a byte frame (each checked where it carries a CRC or a
// checksum). Bytes outside any frame are only noise: a line at the wrong rate brings plenty of it.
//
// The GUI thread brings the watch up to a moment of its state clock (Update) and asks it from then
// on: how long no receiver message came, whether noise came meanwhile and still comes, and per
// message name whether that message is still current. A message is current while it came within
// STALE_PERIODS of its own period, and never less than QUIET_LIMIT_MS. One whose period is not
// known yet (heard once) is current for QUIET_LIMIT_MS when it is of the receiver's epochs (a
// solution, a measurement). A slow one (a list the receiver sends every ten seconds, or only when
// asked) whose period is not known yet is current for as long as the link lives while it only ever
// came as an answer, and, once the link sent it unasked, within STALE_PERIODS of SLOW_PERIOD_MS
// after its last coming (its stream may be switched off before its second coming shows the period).
// Which messages the receiver streams, and how often, is a fact of each message, kept here once
// (StreamPace). A message's period is learned from the time between two of its coming that spans no
// silence of the link (the gap a silence leaves says nothing of the rate the receiver sends at),
// both of which the link sent unasked: an answer to a request for it ("[OUTPUT]<name>,ONCE") comes
// when the user asks, not at the receiver's rate, and one that comes between two of the stream's
// takes nothing from the stream's period. Once a link has sent a message unasked, it is a stream.
// A pause is never a period: a message that had gone stale before it came again (by the period
// known of it, or the receiver's own pace for a slow list whose period is not known yet) starts its
// stream anew, its period unknown until its next times show it; so does one whose stream a request
// switched off or set to a rate ("[OUTPUT]<name>,OFF", "[OUTPUT]<name>,ONTIME,<seconds>", which
// tells the period the receiver sends it at from then on; an NMEA sentence's output is named by its
// type, "[OUTPUT]NMEAGGA,...", and acts on that sentence whatever its talker), and every stream once
// a profile is put in use ("[USEPROFILE]\"<name>\"") or sent (NoteProfile), for a profile may set
// any rate. A time longer than QUIET_LIMIT_MS becomes the period only once the next time agrees with
// it (AGREE_PARTS): a lone coming after a pause, and another after the next, is not taken for a slow
// stream, while one that really comes slowly is learnt on its third coming. The connection manager
// notes every request it writes to a watched link, whoever sent it; each request for a message
// makes one coming of it an answer, and each request that sets its output parts the comings before
// it from those after. Times are only ever the updater's, so tests move them by hand; the watch
// reads no clock.
//
// Locking: the counts, the watched handles and the wake-up are under the watch's lock, taken
// alone (nothing else is held inside it, and nothing is posted under it).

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
  // Two times between comings agree when they differ by no more than this part of the shorter
  // (a quarter: a stream keeps its pace within the updates' one-second steps, a pause does not).
  static constexpr std::int64_t AGREE_PARTS = 4;
  // Message names beyond this many are counted as messages but get no age of their own.
  static constexpr std::size_t MAX_NAMES = 256;
  // How often the receiver sends a message of its own accord: with every epoch, or seldom (see
  // above), a slow one every SLOW_PERIOD_MS.
  enum class Pace { Epoch, Slow };
  static constexpr std::int64_t SLOW_PERIOD_MS = 10000;
  // The pace of a message the receiver streams at a rate of its own (a binary message of its
  // epochs, a slow list, an NMEA sentence); none for a reply, which comes only when asked.
  static std::optional<Pace> StreamPace(const std::string& name);

  // The GUI thread: the receiver's live links by device handle, -1 for none; the connection manager
  // sets them as its port and Ethernet slots open and close. A watch that had no link starts
  // afresh: its first update after counts as the moment the link was last heard.
  void SetLinks(int portHandle, int ethernetHandle);
  // The receive road (the dispatch thread): one packet on its way to the windows.
  void Note(const CTVXVeviROPacket& packet);
  // The next receiver message posts the message to the window, once (a silence can end at once,
  // not at the next tick). A newer request replaces an older one.
  void WakeOnNextMessage(HWND window, UINT message);
  // The GUI thread: request lines written to a watched link; for each line that asks for a message
  // ("[OUTPUT]PVT1B,ONCE" asks for "[PVT1B]", "[OUTPUT]NMEAGGA,ONCE" for "$GPGGA" or "$GNGGA")
  // one coming of that message is an answer, not a stream's; one that sets its output otherwise
  // ("[OUTPUT]PVT1B,OFF", "[OUTPUT]PVT1B,ONTIME,.2") ends its stream, the next coming starting it
  // anew (at the period given, for ONTIME). A line that puts a profile in use
  // ("[USEPROFILE]\"NONE\"") is NoteProfile's. A line's "*hh" check, which a profile's lines
  // carry, is no part of its mode. A link that starts afresh has no request pending.
  void NoteRequests(const std::string& requests);
  // The GUI thread: a profile was put in use or sent to the receiver, which may have set the rate of
  // any stream: every stream the link brought starts anew at its next coming, at no known period.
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
  // (see above), at its own pace (that of the epochs for any message the receiver does not
  // stream). False for a name it never brought, and while nothing is watched.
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
  // A request that ended a message's stream: the count of its comings the link had brought when it
  // was written, and the period it gave the stream that follows (-1: none, the stream keeps the one
  // it had; bForget: a profile's, after which no period is known).
  struct SStreamEnd {
    std::uint64_t nAfter = 0;
    std::int64_t nPeriodMs = -1;
    bool bForget = false;
  };
  // What the GUI thread keeps of one name: when it was last heard, when it last came unasked (-1:
  // never, only as answers), its stream's period (-1: unknown), the last time between two of its
  // stream's comings (-1: none since the stream started anew), and the ends of its stream its
  // comings have not passed yet, oldest first.
  struct SHeard {
    std::uint64_t nCount = 0;
    std::int64_t nHeardMs = 0;
    std::int64_t nStreamMs = -1;
    std::int64_t nPeriodMs = -1;
    std::int64_t nIntervalMs = -1;
    std::vector<SStreamEnd> arrStreamEnds;
  };
  // A request's stream ends kept per name: a burst of them tells no more than its last few.
  static constexpr std::size_t MAX_STREAM_ENDS = 8;
  // How long after its last coming the message stays current (see above): as of what is known of
  // its stream; none for a list only ever sent when asked.
  static std::optional<std::int64_t> CurrentForMs(const std::string& name, const SHeard& heard);
  // The GUI thread: a request for the output of the messages of that key (a name, or an NMEA
  // sentence's type: see RequestKey) other than ONCE was written, or a profile set it; the end's
  // period (-1 for none) and whether it forgets the period known.
  void NoteStreamEnd(const std::string& key, std::int64_t periodMs, bool forget);
  // The GUI thread: one time between two of the stream's comings.
  static void LearnInterval(SHeard& heard, std::int64_t intervalMs);

  // Under the lock (the handles are also read without it, to pass over a playback's packets at
  // once). The counts are the links' since the watch last started afresh.
  std::mutex m_mutex;
  std::atomic<int> m_nPortHandle{-1};
  std::atomic<int> m_nEthernetHandle{-1};
  std::uint64_t m_nMessages = 0;
  std::uint64_t m_nNoiseBytes = 0;
  std::map<std::string, std::uint64_t> m_mapCounts;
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
  // The requests noted and not answered yet, by the key of the messages they ask for.
  std::map<std::string, std::uint64_t> m_mapAsked;
  // The period the last ONTIME request gave an NMEA sentence's type ("$--GGA"), for a talker the
  // link has not brought yet: its first sentence starts its stream at that period.
  std::map<std::string, std::int64_t> m_mapSentencePeriods;
  std::uint64_t m_nLinksLost = 0;
  // When the link last went and came back (-1: not since).
  std::int64_t m_nGoneMs = -1;
  std::int64_t m_nBackMs = -1;
};
