/*
 * Makes, reads, writes and cuts down the scenarios the link watch is tested with. Generate draws
 * all the events from one seeded sequence, so a seed gives the same scenario each time, and
 * adding, dropping or reordering a draw changes what the seeds stand for. Parse reads back what
 * Text writes as long as no argument holds a blank, so a failing scenario can be kept as text.
 * Shrink tries smaller copies of a failing scenario and keeps one only when it still fails. The
 * updates' times come from the scenario's own tick seed, apart from the generator's draws.
 */
#include "tests/io/LinkWatchScenario.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <stdexcept>

namespace link_model {

namespace {

// The same draws for a seed on every machine and with either standard library.
class Draws {
 public:
  explicit Draws(std::uint64_t seed) : m_state(seed) {}
  // The SplitMix64 generator: the state moves on by a fixed odd step and a copy of it is mixed, so
  // a seed of 0 works as well as another, and unsigned overflow simply wraps.
  std::uint64_t Next() {
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // From lo to hi, both included.
  std::int64_t Between(std::int64_t lo, std::int64_t hi) { return lo + static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(hi - lo + 1)); }
  // Takes a draw whatever the percentage; 0 never holds and 100 always does.
  bool Chance(int percent) { return Between(1, 100) <= percent; }
  template <typename T, std::size_t N>
  const T& Pick(const std::array<T, N>& items) {
    return items[static_cast<std::size_t>(Between(0, static_cast<std::int64_t>(N) - 1))];
  }

 private:
  std::uint64_t m_state;
};

// Splits at runs of white space, so the indentation of a line does not matter and a blank line
// gives no words.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

const std::array<std::string, 2> kEpochs = {"PVT1B", "CHNLSTATUS1B"};
const std::array<std::string, 4> kSentences = {"NMEAGGA", "NMEAGSA", "NMEAGSV", "NMEARMC"};
// NMEAPTVXIMU is not among the sentences above, so it is streamed, paused and set like the others
// but gets no talkers event.
const std::array<std::string, 8> kStreamed = {"PVT1B",   "CHNLSTATUS1B", "CVSATLIST1B", "NMEAGGA",
                                              "NMEAGSA", "NMEAGSV",      "NMEARMC",     "NMEAPTVXIMU"};
const std::array<std::string, 5> kTalkers = {"GP", "GL", "GA", "GB", "GN"};
// An entry listed twice is drawn twice as often: 1000 ms has two chances in thirteen.
const std::array<std::int64_t, 13> kPeriodsMs = {100, 200, 1000, 1000, 2000, 3000, 4000, 5000, 7000, 10000, 15000, 20000, 60000};
const std::array<std::string, 9> kOnTimes = {"0.1", "0.2", "1", "2", "3", "5", "10", "20", "60"};
// The NMEA view's rate cells.
const std::array<std::string, 5> kRateCells = {"OFF", "ONCE", "ONTIME,1", "ONTIME,0.20", "ONTIME,0.10"};
// The views' Refresh sends: the dashboard's, the Corvanta view's, the PVT view's.
const std::array<std::string, 3> kRefreshes = {
    "[OUTPUT]PVT1B,ONCE|[RTKMODE]|[OUTPUT]CHNLSTATUS1B,ONCE|[OUTPUT]CVSATLIST1B,ONCE|[BATSTAT]",
    "[OUTPUT]CHNLSTATUS1B,ONCE|[OUTPUT]CVSATLIST1B,ONCE|[OUTPUT]PVT1B,ONCE|", "[OUTPUT]PVT1B,ONCE|[PROCESSRATE]"};

std::string Mode(Draws& draws) {
  // Of six equal draws two give OFF, one ON, one ONCHANGE and two, 4 and 5, a rate.
  switch (draws.Between(0, 5)) {
    case 0:
    case 1:
      return "OFF";
    case 2:
      return "ON";
    case 3:
      return "ONCHANGE";
    default:
      return "ONTIME," + draws.Pick(kOnTimes);
  }
}

// A profile's line keeps the receiver's check.
std::string Checked(Draws& draws, std::string line) {
  // The two digits are drawn, not worked out from the line: they give it the shape of a checked
  // line, such as "...,ONTIME,5*3B", and no more.
  static const char hex[] = "0123456789ABCDEF";
  // One draw a statement: the order of a call's arguments is the compiler's.
  const char high = hex[draws.Between(0, 15)];
  const char low = hex[draws.Between(0, 15)];
  return line + "*" + high + low;
}

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : m_draws(seed) {}

  Scenario Run() {
    // The low 32 bits of the first draw. Kept in the scenario's header, they let a pasted scenario
    // have the same updates again without the seed it was generated from.
    m_scenario.tickSeed = static_cast<std::uint32_t>(m_draws.Next());
    m_scenario.endMs = m_draws.Between(1, 5) * 60000;
    Receiver();
    // Act may add events well after the moment it is called for, so what one act adds can fall
    // among the events of later ones.
    for (std::int64_t at = m_draws.Between(1000, 10000); at < m_scenario.endMs; at += m_draws.Between(1000, 15000)) Act(at);
    // Has to follow the last Act, since it removes what the console would write during a quiet,
    // and to come before the sort, since it appends events of its own.
    Quiets();
    // Stable, so events of the same millisecond stay in the order they were added, whichever
    // standard library sorts them.
    std::stable_sort(m_scenario.events.begin(), m_scenario.events.end(), [](const Event& a, const Event& b) { return a.atMs < b.atMs; });
    return m_scenario;
  }

 private:
  void Add(std::int64_t at, std::string op, std::vector<std::string> args = {}) {
    // What falls at the end or later is dropped without notice, so a pause near the end may have
    // no resume, and a lost link no return.
    if (at < m_scenario.endMs) m_scenario.events.push_back({at, std::move(op), std::move(args)});
  }
  void Send(std::int64_t at, const std::string& text) { Add(at, "send", {text}); }

  // What the receiver streams of its own accord, and the talkers of a multi-constellation receiver.
  void Receiver() {
    // MEAS2B is not in kStreamed, so no act pauses it or changes its rate: nine scenarios in ten
    // have a steady message beside those being disturbed.
    if (m_draws.Chance(90)) Add(0, "stream", {"MEAS2B", "1000"});
    for (const std::string& sentence : kSentences) {
      std::vector<std::string> talkers = {sentence};
      const auto count = m_draws.Between(1, 4);
      for (std::int64_t i = 0; i < count; ++i) {
        // Each place takes its own talker or the next one. With four places the index reaches 4 at
        // most, the last of the list.
        const std::string talker = kTalkers[static_cast<std::size_t>(i + m_draws.Between(0, 1)) % kTalkers.size()];
        const std::int64_t parts = sentence == "NMEAGSV" ? m_draws.Between(1, 3) : 1;
        // A single part is written bare, "GP"; three parts are written "GPx3".
        talkers.push_back(parts > 1 ? talker + "x" + std::to_string(parts) : talker);
      }
      Add(0, "talkers", talkers);
    }
    for (const std::string& output : kStreamed)
      if (m_draws.Chance(50)) Add(0, "stream", {output, std::to_string(m_draws.Pick(kPeriodsMs))});
  }

  void Act(std::int64_t at) {
    // Drawn before the kind of act is known, so it uses up a draw even for the acts that name no
    // output.
    const std::string& output = m_draws.Pick(kStreamed);
    const bool nmea = output.starts_with("NMEA");
    switch (m_draws.Between(0, 15)) {
      case 0:
      case 1:
      case 2: {
        // A rate typed, set by a view or in a rate cell, a profile's line with its check.
        const std::string line = "[OUTPUT]" + output + "," + (nmea && m_draws.Chance(50) ? m_draws.Pick(kRateCells) : Mode(m_draws));
        // One line in five goes out with a check at its end, as a profile's line has it.
        Send(at, m_draws.Chance(20) ? Checked(m_draws, line) : line);
        break;
      }
      case 3:
      case 4:
        Send(at, "[OUTPUT]" + output + ",ONCE");
        break;
      case 5: {
        // Asked for once at an operator's steady pace, as a stream might come.
        const std::int64_t pace = m_draws.Between(15000, 25000), count = m_draws.Between(3, 7);
        for (std::int64_t i = 0; i < count; ++i) Send(at + i * (pace + m_draws.Between(-2000, 2000)), "[OUTPUT]" + output + ",ONCE");
        break;
      }
      case 6:
        Send(at, m_draws.Pick(kRefreshes));
        break;
      case 7:
      case 8: {
        // The receiver pauses a stream, and goes on; sometimes once more between pauses.
        std::int64_t when = at;
        const std::int64_t times = m_draws.Chance(40) ? m_draws.Between(2, 5) : 1;
        for (std::int64_t i = 0; i < times; ++i) {
          Add(when, "pause", {output});
          when += m_draws.Between(1000, 60000);
          Add(when, "resume", {output});
          // Half of the runs between pauses last at most 1.5 s, in which a stream of 2000 ms or
          // slower cannot come twice.
          when += m_draws.Chance(50) ? m_draws.Between(100, 1500) : m_draws.Between(2000, 30000);
        }
        Add(when, "pause", {output});
        if (m_draws.Chance(50)) Add(when + m_draws.Between(1000, 90000), "resume", {output});
        break;
      }
      case 9:
      case 10: {
        // Sent unasked now and then: at random gaps, or at gaps that nearly agree.
        const bool steady = m_draws.Chance(50);
        const std::int64_t gap = m_draws.Between(2000, 30000), count = m_draws.Between(2, 6);
        std::int64_t when = at;
        for (std::int64_t i = 0; i < count; ++i) {
          Add(when, "come", {output});
          // Steady gaps stay within a tenth of the drawn one: 20000 gives 18000 to 22000. Even
          // those extremes differ by less than a quarter of the shorter, 4500, which is what the
          // model takes for gaps that agree.
          when += steady ? gap + m_draws.Between(-gap / 10, gap / 10) : m_draws.Between(1000, 30000);
        }
        break;
      }
      case 11:
      case 12: {
        std::vector<std::string> settings;
        const bool use = m_draws.Chance(50);
        // The profile's name goes first; Parts relies on that place to keep it when settings are
        // cut away.
        if (use) settings.push_back("P" + std::to_string(m_draws.Between(1, 9)));
        for (std::int64_t i = m_draws.Between(1, 4); i > 0; --i) {
          const std::string& setOutput = m_draws.Pick(kStreamed);
          settings.push_back(setOutput + "=" + Mode(m_draws));
        }
        Add(at, use ? "use" : "load", settings);
        break;
      }
      case 13:
        Send(at, "[USEPROFILE]");
        break;
      case 14: {
        // A stream that comes at random gaps of 4-9 s.
        std::int64_t when = at;
        for (std::int64_t i = m_draws.Between(3, 10); i > 0; --i) {
          Add(when, "come", {output});
          when += m_draws.Between(4000, 9000);
        }
        break;
      }
      default:
        // A new flood waits until the last one is over, so two never overlap; otherwise the act
        // sets an epoch's rate instead.
        if (m_draws.Chance(30) && at >= m_nFloodEndMs) {
          // A second source on the line: more names than the watch keeps, one after another.
          const std::int64_t count = m_draws.Between(257, 400), length = count * m_draws.Between(25, 40);
          Add(at, "names", {std::to_string(count), std::to_string(length)});
          // With 257 names at 25 ms to 400 at 40 ms, a flood lasts between 6425 and 16000 ms.
          m_nFloodEndMs = at + length;
        } else {
          const std::string& epoch = m_draws.Pick(kEpochs);
          Send(at, "[OUTPUT]" + epoch + ",ONTIME," + m_draws.Pick(kOnTimes));
        }
        break;
    }
  }

  // Silences and a link lost and back; nothing is written to a receiver that does not hear.
  void Quiets() {
    for (std::int64_t quiets = m_draws.Between(0, 3); quiets > 0; --quiets) {
      const std::int64_t at = m_draws.Between(5000, std::max<std::int64_t>(m_scenario.endMs - 10000, 6000));
      const bool lost = m_draws.Chance(40);
      const std::int64_t length = lost ? m_draws.Between(1000, 30000) : m_draws.Between(5000, 40000);
      // Only what the console writes is taken out, up to a second past the quiet's end. Pauses,
      // resumes, comings and floods are the receiver's own doing and stay.
      std::erase_if(m_scenario.events, [&](const Event& event) {
        return event.atMs >= at && event.atMs <= at + length + 1000 && (event.op == "send" || event.op == "use" || event.op == "load");
      });
      if (lost) {
        Add(at, "lost");
        Add(at + length, "back");
      } else {
        Add(at, "silence", {std::to_string(length)});
      }
    }
  }

  Draws m_draws;
  Scenario m_scenario;
  // When the latest flood ends; 0 before the first.
  std::int64_t m_nFloodEndMs = 0;
};

// The parts of an event that can go one by one: a send's lines, a profile's settings, talkers.
std::vector<std::string> Parts(const Event& event, std::size_t& kept) {
  // The number of leading parts that must stay: the profile's name of a "use", the output of a
  // "talkers". Other operations return no parts, so Shrink leaves them whole.
  kept = 0;
  if (event.op == "send") {
    std::vector<std::string> lines;
    std::string line;
    // A '|' at the end gives no empty last line, so a send that ended in one loses it once it is
    // cut and joined again.
    std::istringstream in(event.args.empty() ? std::string() : event.args[0]);
    while (std::getline(in, line, '|')) lines.push_back(line);
    return lines;
  }
  if (event.op == "use" || event.op == "talkers") kept = 1;
  if (event.op == "use" || event.op == "load" || event.op == "talkers") return event.args;
  return {};
}

// Puts back together what Parts took apart. The parts must include the kept leading ones, as they
// replace all the arguments; a send's lines become its single argument again.
Event WithParts(Event event, const std::vector<std::string>& parts) {
  if (event.op != "send") {
    event.args = parts;
    return event;
  }
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "|") + part;
  event.args = {text};
  return event;
}

}  // namespace

Scenario Scenario::Parse(const std::string& text) {
  Scenario scenario;
  std::istringstream in(text);
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    if (header) {
      // The header must be the first line that is not blank. A number that cannot be read throws
      // as well, from std::stoul or std::stoll.
      if (words.size() != 4 || words[0] != "ticks" || words[2] != "end") throw std::invalid_argument("a scenario starts with \"ticks <seed> end <ms>\": " + line);
      scenario.tickSeed = static_cast<std::uint32_t>(std::stoul(words[1]));
      scenario.endMs = std::stoll(words[3]);
      header = false;
      continue;
    }
    if (words.size() < 2) throw std::invalid_argument("an event is \"<ms> <op> <args>\": " + line);
    // The operation is not checked here, and events keep the order of the text: they are not
    // sorted by time. An operation such as "lost" has no arguments.
    scenario.events.push_back({std::stoll(words[0]), words[1], std::vector<std::string>(words.begin() + 2, words.end())});
  }
  return scenario;
}

std::string Scenario::Text() const {
  std::string text = "ticks " + std::to_string(tickSeed) + " end " + std::to_string(endMs) + "\n";
  for (const Event& event : events) {
    text += std::to_string(event.atMs) + " " + event.op;
    for (const std::string& arg : event.args) text += " " + arg;
    text += "\n";
  }
  return text;
}

std::string Scenario::Literal() const {
  std::string literal;
  std::istringstream in(Text());
  for (std::string line; std::getline(in, line);) {
    std::string escaped;
    for (const char c : line) {
      if (c == '"' || c == '\\') escaped += '\\';
      escaped += c;
    }
    // Each line ends in a real line break after its closing quote. The model's test puts "}," just
    // before the last one, so the literal must go on ending this way.
    literal += "       \"" + escaped + "\\n\"\n";
  }
  return literal;
}

std::vector<std::int64_t> UpdateTimes(const Scenario& scenario) {
  Draws draws(scenario.tickSeed);
  std::vector<std::int64_t> times;
  // The steps depend on the tick seed alone, so a shorter end only drops the last updates and
  // leaves the earlier ones where they were; Shrink's search for the end needs this. An end of
  // 3000 gives three to five updates, the first at 0.
  for (std::int64_t at = 0; at <= scenario.endMs; at += draws.Between(kShortestTickMs, kLongestTickMs)) times.push_back(at);
  return times;
}

Scenario Generate(std::uint32_t seed) { return Generator(seed).Run(); }

// The scenario given must already fail, which is not tested here. Every smaller copy accepted has
// been played through fails, so fails must answer the same for the same scenario.
Scenario Shrink(Scenario scenario, const std::function<bool(const Scenario&)>& fails) {
  // Whole events, in ever smaller slices, while the rest still fails.
  for (std::size_t slices = 2; !scenario.events.empty();) {
    // Rounded up, so the slices cover all the events: five events in two slices are cut as three
    // and two.
    const std::size_t size = scenario.events.size(), slice = (size + slices - 1) / slices;
    bool cut = false;
    for (std::size_t from = 0; from < size && !cut; from += slice) {
      Scenario fewer = scenario;
      fewer.events.erase(fewer.events.begin() + static_cast<std::ptrdiff_t>(from),
                         fewer.events.begin() + static_cast<std::ptrdiff_t>(std::min(size, from + slice)));
      if (fails(fewer)) {
        scenario = std::move(fewer);
        // After a cut the search starts again on what is left with slices of about the same size,
        // as there are now fewer events.
        slices = std::max<std::size_t>(slices - 1, 2);
        cut = true;
      }
    }
    if (cut) continue;
    // No single event can go any more. The doubling below stops at one slice an event, so this
    // point is reached: five events go from 2 slices to 4, then to 5.
    if (slice == 1) break;
    slices = std::min(size, slices * 2);
  }
  // Then the parts of what is left: a send's lines, a profile's settings, talkers.
  for (std::size_t i = 0; i < scenario.events.size(); ++i) {
    std::size_t kept = 0;
    std::vector<std::string> parts = Parts(scenario.events[i], kept);
    // At least one part stays beyond the kept ones: "use P5" with two settings can lose one of
    // them, not both.
    for (std::size_t part = kept; part < parts.size() && parts.size() > kept + 1;) {
      std::vector<std::string> fewer = parts;
      fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(part));
      Scenario candidate = scenario;
      candidate.events[i] = WithParts(candidate.events[i], fewer);
      if (fails(candidate)) {
        scenario = std::move(candidate);
        // The index stays, because the next part has moved into the place of the one removed.
        parts = std::move(fewer);
      } else {
        ++part;
      }
    }
  }
  // And the end, as early as still fails (a scenario fails from its first violation on), with
  // nothing after it.
  std::int64_t failing = scenario.endMs, passing = 0;
  while (failing - passing > 1000) {
    Scenario shorter = scenario;
    shorter.endMs = passing + (failing - passing) / 2;
    if (fails(shorter)) failing = shorter.endMs;
    else passing = shorter.endMs;
  }
  // The failing side is taken, never the passing one, so the end may lie up to a second later than
  // the earliest that fails.
  scenario.endMs = failing;
  std::erase_if(scenario.events, [&](const Event& event) { return event.atMs > failing; });
  return scenario;
}

}  // namespace link_model
