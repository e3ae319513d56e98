#pragma once
// A scenario of the receiver and the console, as the link watch's model plays it: what the
// receiver streams of its own accord and how it pauses, what the console writes to it, profiles
// put in use, silences, a link lost and back, a flood of names, and the uneven ticks of the
// window's updates. A scenario is text, one event a line, so that one found failing can be pasted
// into a table and played again:
//
//     ticks <seed> end <ms>                  the updates' steps (700-1500 ms, from the seed)
//     <ms> stream <output> <period ms>       the receiver streams it of its own accord
//     <ms> talkers <output> GP GLx3 ...      an NMEA type's talkers, each with its parts
//     <ms> pause <output> | resume <output>  the receiver stops sending it, and goes on
//     <ms> come <output>                     the receiver sends it once, unasked
//     <ms> send <line>|<line>...             the console writes the lines
//     <ms> use <name> <output>=<mode> ...    "[USEPROFILE]"<name>"": the receiver sets those modes
//     <ms> load <output>=<mode> ...          the profile dialogs send those lines, then end
//     <ms> silence <ms>                      the receiver sends nothing for that long
//     <ms> lost | back                       the link is lost, and comes back
//     <ms> names <count> <ms>                that many distinct names come over that long
//
// An output is the receiver's name for it ("PVT1B", "NMEAGSA"); a mode is the text after the
// comma of an "[OUTPUT]" line ("OFF", "ONTIME,5").

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace link_model {

struct Event {
  std::int64_t atMs = 0;
  std::string op;
  std::vector<std::string> args;
};

struct Scenario {
  std::uint32_t tickSeed = 1;
  std::int64_t endMs = 0;
  std::vector<Event> events;

  static Scenario Parse(const std::string& text);
  std::string Text() const;
  // The text as a C++ string literal of one line per event, to paste into a table.
  std::string Literal() const;
};

// The steps between the window's updates, uneven about a second.
inline constexpr std::int64_t kShortestTickMs = 700;
inline constexpr std::int64_t kLongestTickMs = 1500;
std::vector<std::int64_t> UpdateTimes(const Scenario& scenario);

// A scenario of a few minutes drawn from the seed.
Scenario Generate(std::uint32_t seed);

// The scenario cut down to the fewest events (and the shortest end) that still fail.
Scenario Shrink(Scenario scenario, const std::function<bool(const Scenario&)>& fails);

}  // namespace link_model
