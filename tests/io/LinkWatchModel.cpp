#include "tests/io/LinkWatchModel.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "io/LinkWatch.h"
#include "io/TVXVeviROPacket.h"

namespace link_model {

namespace {

constexpr int kPort = 11;
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
// How far the updates blur a time: a coming is known to within the step that took it.
constexpr std::int64_t kBlurMs = kLongestTickMs;
// The comings of a stream whose change the console could not see.
constexpr int kUnseen = std::numeric_limits<int>::min() / 2;

enum class Mode { Off, Stream, OnChange, Once };

// One of the receiver's outputs, and what the model knows of it.
struct Output {
  std::string name;                // "PVT1B", "NMEAGSA"
  std::string key;                 // the kind its output sets: "[PVT1B]", "$--GSA", "$PTVXIMU"
  bool nmea = false;
  bool list = false;
  std::int64_t onMs = 1000;        // the period ON streams it at
  std::vector<std::string> names;  // the messages of one coming, in order
  Mode mode = Mode::Off;
  std::int64_t periodMs = 0;
  bool paused = false;
  std::int64_t nextMs = kNever;
  // A pace the console may still hold after a change it could not see, for that many comings.
  std::int64_t hiddenMs = 0;
  int hiddenComings = 0;
  // Its stream's comings since it last started anew, and those the current update will take.
  int comings = 0;
  int comingsThisUpdate = 0;
  bool stray = false;
  // Whether the console set its output or heard it since the link came.
  bool known = false;
};

// What the model knows of one message name the link brought.
struct Name {
  Output* output = nullptr;  // none for a reply or a name of the flood
  std::int64_t lastMs = -1;
  std::int64_t stampMs = -1;
  bool stampPending = false;
  bool unasked = false;
  // The unasked comings of its current chain, and what gaps of theirs that agree allow.
  std::vector<std::int64_t> chain;
  std::int64_t allowMs = 0;
  bool profileStarts = false;
  // How many names had come new when it last came.
  std::int64_t newNamesAtLast = 0;
  // A message of the receiver's own pace; found gone since its last coming.
  bool streamed = false;
  bool gone = false;
};

// Gaps of true times that gaps of the updates' times agreeing within a quarter can come from.
bool TrueGapsMayAgree(std::int64_t a, std::int64_t b) {
  return 4 * std::abs(a - b) <= std::min(a, b) + kBlurMs + 16 * kBlurMs;
}

std::string Seconds(std::int64_t ms) { return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s"; }


class Model {
 public:
  explicit Model(const Scenario& scenario) : m_scenario(scenario) {
    std::stable_sort(m_scenario.events.begin(), m_scenario.events.end(), [](const Event& a, const Event& b) { return a.atMs < b.atMs; });
    const auto add = [&](const std::string& output, std::string key, std::vector<std::string> names) {
      Output& o = m_outputs[output];
      o.name = output;
      o.key = std::move(key);
      o.nmea = output.starts_with("NMEA");
      o.list = output == "CVSATLIST1B";
      o.onMs = o.list ? 10000 : 1000;
      o.names = std::move(names);
    };
    for (const char* binary : {"PVT1B", "CHNLSTATUS1B", "CVSATLIST1B", "MEAS2B"}) {
      const std::string key = "[" + std::string(binary) + "]";
      add(binary, key, {key});
    }
    for (const char* type : {"GGA", "GSA", "GSV", "RMC"}) add("NMEA" + std::string(type), "$--" + std::string(type), {"$GP" + std::string(type)});
    add("NMEAPTVXIMU", "$PTVXIMU", {"$PTVXIMU"});
  }

  std::optional<Violation> Run() {
    m_watch.SetLinks(kPort, -1);
    m_watch.Update(0);
    std::size_t next = 0;
    for (const std::int64_t updateMs : UpdateTimes(m_scenario)) {
      if (updateMs == 0) continue;
      for (;;) {
        const std::int64_t eventMs = next < m_scenario.events.size() ? m_scenario.events[next].atMs : kNever;
        std::int64_t comingMs = kNever;
        for (const auto& [name, output] : m_outputs) comingMs = std::min(comingMs, output.nextMs);
        const std::int64_t floodMs = m_flood.empty() ? kNever : m_flood.begin()->first;
        const std::int64_t at = std::min({eventMs, comingMs, floodMs});
        if (at > updateMs) break;
        if (eventMs == at) {
          Do(m_scenario.events[next++]);
        } else if (comingMs == at) {
          for (auto& [name, output] : m_outputs)
            if (output.nextMs == at) Stream(output, at);
        } else {
          Emit(m_flood.begin()->second, nullptr, at);
          m_flood.erase(m_flood.begin());
        }
      }
      m_watch.Update(updateMs);
      if (auto violation = Judge(updateMs)) return violation;
    }
    return std::nullopt;
  }

 private:
  bool Silent(std::int64_t at) const { return !m_bLinkUp || at < m_nSilentUntilMs; }

  void Do(const Event& event) {
    const std::int64_t at = event.atMs;
    const auto arg = [&](std::size_t i) { return i < event.args.size() ? event.args[i] : std::string(); };
    const auto output = [&](const std::string& name) -> Output* {
      const auto it = m_outputs.find(name);
      return it == m_outputs.end() ? nullptr : &it->second;
    };
    if (event.op == "stream") {
      if (Output* o = output(arg(0))) {
        // The console may hold the old pace until it sets the output itself: it can learn the
        // new one only from three comings in a row that no silence or pause parts.
        HideChange(*o, std::numeric_limits<int>::max());
        SetMode(*o, Mode::Stream, std::stoll(arg(1)), at);
        // A rate the receiver changes unseen, of a message the console knows something of, shows
        // only as its comings go: the console may take them for a pause, a stray coming or a new
        // pace, so it is not held to the new stream until the stream starts anew in a way it sees.
        if (o->known) StartAnew(*o, kUnseen);
      }
    } else if (event.op == "talkers") {
      if (Output* o = output(arg(0)); o && o->nmea && o->key.starts_with("$--")) {
        o->names.clear();
        for (std::size_t i = 1; i < event.args.size(); ++i) {
          const std::string& talker = event.args[i];
          const int parts = talker.size() > 3 && talker[2] == 'x' ? std::max(1, std::stoi(talker.substr(3))) : 1;
          for (int part = 0; part < parts; ++part) o->names.push_back("$" + talker.substr(0, 2) + o->key.substr(3));
        }
      }
    } else if (event.op == "pause") {
      if (Output* o = output(arg(0))) o->paused = true;
    } else if (event.op == "resume") {
      if (Output* o = output(arg(0)); o && o->paused) {
        o->paused = false;
        // Its first coming after may show as a pause, after which it starts anew.
        Unseen(*o);
        if (o->mode == Mode::Stream) o->nextMs = (at / o->periodMs + 1) * o->periodMs;
      }
    } else if (event.op == "come") {
      if (Output* o = output(arg(0))) {
        // A stray coming among a stream's (or between its pauses).
        o->stray = true;
        StartAnew(*o);
        Coming(*o, at);
      }
    } else if (event.op == "send") {
      Send(arg(0), at);
    } else if (event.op == "use" || event.op == "load") {
      Profile(event, at);
    } else if (event.op == "silence") {
      m_nSilentUntilMs = std::max<std::int64_t>(m_nSilentUntilMs, at + std::stoll(arg(0)));
    } else if (event.op == "lost") {
      m_bLinkUp = false;
      m_watch.SetLinks(-1, -1);
    } else if (event.op == "back" && !m_bLinkUp) {
      m_bLinkUp = true;
      m_watch.SetLinks(kPort, -1);
      // What the console knew of the link is gone with it.
      m_names.clear();
      m_asked.clear();
      m_strAnswerKey.clear();
      m_strLastName.clear();
      m_bRestarted = true;
      for (auto& [name, o] : m_outputs) {
        StartAnew(o);
        o.known = false;
      }
    } else if (event.op == "names") {
      const int count = std::stoi(arg(0));
      const std::int64_t length = std::stoll(arg(1));
      for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "$XN%04d", (m_nFloods * 1000 + i) % 10000);
        m_flood.emplace(at + length * i / count, name);
      }
      ++m_nFloods;
    }
  }

  // The lines the console writes (a send's "|"-separated ones): noted by the watch before they go,
  // then answered in turn.
  void Send(const std::string& text, std::int64_t at) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line, '|');) lines.push_back(line);
    Write(lines, at);
  }
  void Write(const std::vector<std::string>& lines, std::int64_t at) {
    if (!m_bLinkUp) return;
    std::string written;
    for (const std::string& line : lines) written += line + "\r\n";
    m_watch.NoteRequests(written);
    for (const std::string& line : lines) {
      const auto [output, mode] = OutputLine(line);
      if (output && mode == "ONCE") ++m_asked[output->key];
    }
    for (const std::string& line : lines) Answer(line, at);
  }

  // The output an "[OUTPUT]<name>,<mode>" line sets (its "*hh" check aside), and the mode.
  std::pair<Output*, std::string> OutputLine(const std::string& line) {
    const std::string bare = line.substr(0, line.find('*'));
    const std::size_t comma = bare.find(',');
    if (!bare.starts_with("[OUTPUT]") || comma == std::string::npos) return {nullptr, {}};
    const auto it = m_outputs.find(bare.substr(8, comma - 8));
    return {it == m_outputs.end() ? nullptr : &it->second, bare.substr(comma + 1)};
  }

  void Answer(const std::string& line, std::int64_t at) {
    const auto [output, mode] = OutputLine(line);
    if (output) {
      if (mode == "ONCE") {
        for (const std::string& name : output->names) Emit(name, output, at);
        // The receiver sends an NMEA sentence once from then on.
        if (output->nmea) SetOutput(*output, Mode::Once, 0, at);
      } else {
        SetOutput(*output, mode, at);
      }
    } else if (line.starts_with("[USEPROFILE]\"")) {
      AllStartAnew();
    } else if (line.starts_with('[') && line.find(']') != std::string::npos && !line.starts_with("[USEPROFILE]")) {
      // A query's reply.
      Emit(line.substr(0, line.find(']') + 1), nullptr, at);
    }
  }

  // The mode and period of an "[OUTPUT]" line's mode text ("OFF", "ONTIME,0.2"); none for a text
  // that sets nothing.
  static std::optional<std::pair<Mode, std::int64_t>> ModeOf(const Output& o, const std::string& mode) {
    if (mode == "OFF") return std::pair{Mode::Off, std::int64_t{0}};
    if (mode == "ON") return std::pair{Mode::Stream, o.onMs};
    if (mode == "ONCHANGE") return std::pair{Mode::OnChange, std::int64_t{0}};
    if (!mode.starts_with("ONTIME,")) return std::nullopt;
    double seconds = 0;
    const std::string text = mode.substr(7);
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), seconds);
    const auto periodMs = static_cast<std::int64_t>(seconds * 1000 + 0.5);
    if (parsed.ec != std::errc() || periodMs <= 0) return std::nullopt;
    return std::pair{Mode::Stream, periodMs};
  }
  void SetOutput(Output& o, const std::string& mode, std::int64_t at) {
    if (const auto set = ModeOf(o, mode)) SetOutput(o, set->first, set->second, at);
  }

  // Every stream starts anew at its next coming, as after a profile.
  void AllStartAnew() {
    for (auto& [name, o] : m_outputs) StartAnew(o);
    for (auto& [name, heard] : m_names)
      if (CLinkWatch::StreamPace(name)) heard.profileStarts = true;
  }

  // A profile put in use ("use", whose settings the console does not see) or sent from the profile
  // dialogs ("load", its settings as lines with their checks).
  void Profile(const Event& event, std::int64_t at) {
    if (!m_bLinkUp) return;
    const bool use = event.op == "use";
    std::vector<std::pair<std::string, std::string>> settings;
    for (std::size_t i = use ? 1 : 0; i < event.args.size(); ++i) {
      const std::size_t equals = event.args[i].find('=');
      if (equals != std::string::npos) settings.emplace_back(event.args[i].substr(0, equals), event.args[i].substr(equals + 1));
    }
    if (use) {
      m_watch.NoteRequests("[USEPROFILE]\"" + (event.args.empty() ? std::string("P") : event.args[0]) + "\"\r\n");
      for (const auto& [output, mode] : settings) {
        const auto it = m_outputs.find(output);
        if (it == m_outputs.end()) continue;
        const auto set = ModeOf(it->second, mode);
        if (!set) continue;
        // Settings the console does not see: it keeps the old pace until the stream comes again.
        HideChange(it->second, 1);
        SetMode(it->second, set->first, set->second, at);
      }
    } else {
      std::vector<std::string> lines;
      for (const auto& [output, mode] : settings) lines.push_back("[OUTPUT]" + output + "," + mode + "*00");
      Write(lines, at);
      m_watch.NoteProfile();
    }
    AllStartAnew();
  }

  // The receiver sets an output's mode: as the console asked (SetOutput), or unseen (SetMode).
  // Its stream's comings counted afresh, from that many; two more after a stray coming, which may
  // teach the console a pace that the stream's next comings show as a pause.
  static void StartAnew(Output& o, int comings = 0) {
    o.comings = o.stray ? std::min(comings, -2) : comings;
    o.comingsThisUpdate = 0;
  }
  // Counted afresh for a reason the console cannot see: what it was not yet held to stays so.
  static void Unseen(Output& o) { StartAnew(o, std::min(o.comings, 0)); }

  void SetMode(Output& o, Mode mode, std::int64_t periodMs, std::int64_t at) {
    o.mode = mode;
    o.periodMs = periodMs;
    StartAnew(o);
    o.nextMs = mode == Mode::Stream ? (at / periodMs + 1) * periodMs : mode == Mode::OnChange ? at + OnChangeGap(at) : kNever;
  }
  void SetOutput(Output& o, Mode mode, std::int64_t periodMs, std::int64_t at) {
    SetMode(o, mode, periodMs, at);
    o.known = true;
    // What the console knew of the stream is what it asked for now.
    o.hiddenMs = 0;
    o.hiddenComings = 0;
    for (auto& [name, heard] : m_names) {
      if (!heard.output || heard.output->key != o.key) continue;
      heard.chain.clear();
      heard.allowMs = 0;
      heard.profileStarts = false;
    }
  }
  // A change the console did not see: the pace it may hold stays allowed for a few comings (a
  // rate it set, kept for a talker not heard yet, as well).
  static void HideChange(Output& o, int comings) {
    if (o.mode != Mode::Stream) return;
    o.hiddenMs = std::max(o.hiddenMs, o.periodMs);
    o.hiddenComings = std::max(o.hiddenComings, comings);
  }
  std::int64_t OnChangeGap(std::int64_t at) const {
    std::uint64_t h = static_cast<std::uint64_t>(at) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    return 2000 + static_cast<std::int64_t>(h % 13000);
  }

  void Stream(Output& o, std::int64_t at) {
    if (o.mode == Mode::Stream) o.nextMs = at + o.periodMs;
    else if (o.mode == Mode::OnChange) o.nextMs = at + OnChangeGap(at);
    else o.nextMs = kNever;
    if (o.paused) return;
    if (Silent(at)) {
      // It stops with the receiver, and starts anew when the receiver speaks again.
      StartAnew(o);
      return;
    }
    const bool asked = Coming(o, at);
    if (o.mode != Mode::Stream) return;
    // A coming the console takes for an answer starts the stream anew for it.
    if (asked) {
      Unseen(o);
    } else {
      ++o.comings;
      ++o.comingsThisUpdate;
      // Three comings of its own pace: a stray one before is behind the console by now.
      if (o.comings >= 3) o.stray = false;
    }
  }

  // One coming of an output the receiver sends unasked; whether the console took it as an answer.
  bool Coming(Output& o, std::int64_t at) {
    if (Silent(at)) return false;
    bool asked = false;
    for (const std::string& name : o.names) asked = Emit(name, &o, at) || asked;
    if (!asked && o.hiddenComings > 0 && --o.hiddenComings == 0) o.hiddenMs = 0;
    return asked;
  }

  // One message on the link, as the receive road notes it; whether it is (part of) an answer,
  // by the console's rule of what an answer is.
  bool Emit(const std::string& name, Output* output, std::int64_t at) {
    if (Silent(at)) return false;
    m_watch.Note(Packet(name));
    m_bMessageThisUpdate = true;
    const auto [found, fresh] = m_names.try_emplace(name);
    Name& heard = found->second;
    if (fresh) {
      ++m_nNewNames;
      heard.streamed = CLinkWatch::StreamPace(name).has_value();
    }
    heard.gone = false;
    // A name between two of whose comings many new names came may have been dropped to make room
    // for them: its stream is judged afresh.
    if (!fresh && m_nNewNames - heard.newNamesAtLast >= static_cast<std::int64_t>(CLinkWatch::MAX_NAMES / 2) && output &&
        output->mode == Mode::Stream)
      Unseen(*output);
    heard.newNamesAtLast = m_nNewNames;
    heard.output = output;
    if (output) output->known = true;
    heard.lastMs = at;
    heard.stampPending = true;
    // The parts of a sentence (the same name again, nothing between) are one coming.
    if (std::exchange(m_strLastName, name) == name && name.starts_with('$')) return m_bLastAsked;
    const std::string& key = output ? output->key : name;
    bool asked = false;
    if (!m_strAnswerKey.empty() && key == m_strAnswerKey) {
      asked = true;
    } else {
      m_strAnswerKey.clear();
      if (const auto it = m_asked.find(key); it != m_asked.end()) {
        asked = true;
        if (key.starts_with('$')) {
          m_asked.erase(it);
          m_strAnswerKey = key;
        } else if (--it->second == 0) {
          m_asked.erase(it);
        }
      }
    }
    if (!asked) Unasked(heard, at);
    m_bLastAsked = asked;
    return asked;
  }

  void Unasked(Name& heard, std::int64_t at) {
    heard.unasked = true;
    if (std::exchange(heard.profileStarts, false)) {
      heard.chain.clear();
      heard.allowMs = 0;
    }
    heard.chain.push_back(at);
    if (heard.chain.size() > 3) heard.chain.erase(heard.chain.begin());
    if (heard.chain.size() == 3) {
      const std::int64_t a = heard.chain[1] - heard.chain[0], b = heard.chain[2] - heard.chain[1];
      if (TrueGapsMayAgree(a, b)) heard.allowMs = std::max(heard.allowMs, 3 * (std::max(a, b) + kBlurMs));
    }
  }

  // A packet of the message, as the receive road hands it on; made once a name.
  const CTVXVeviROPacket& Packet(const std::string& name) {
    auto it = m_packets.find(name);
    if (it == m_packets.end()) {
      const std::string text = name.starts_with('$') ? name + ",1,2,3*00" : name + std::string(24, '\x01');
      it = m_packets.try_emplace(name, text.data(), text.size(), name.starts_with('$') ? PACKET_KIND_NMEA : PACKET_KIND_KIVO, kPort).first;
    }
    return it->second;
  }

  std::optional<Violation> Judge(std::int64_t updateMs) {
    // The update took what came since the last: an answer ends with it; a silence of the link
    // ended at it if nothing had come for the quiet limit.
    m_strAnswerKey.clear();
    m_strLastName.clear();
    if (std::exchange(m_bRestarted, false)) m_nHeardUpdateMs = updateMs;
    if (std::exchange(m_bMessageThisUpdate, false)) {
      // A stream starts anew at a silence, but for a change the console has not seen yet.
      if (updateMs - m_nHeardUpdateMs >= CLinkWatch::QUIET_LIMIT_MS)
        for (auto& [name, o] : m_outputs) o.comings = o.comings < 0 ? o.comings : o.comingsThisUpdate;
      m_nHeardUpdateMs = updateMs;
    }
    for (auto& [name, o] : m_outputs) o.comingsThisUpdate = 0;
    for (auto& [name, heard] : m_names)
      if (std::exchange(heard.stampPending, false)) heard.stampMs = updateMs;
    if (!m_bLinkUp) return std::nullopt;

    // A quiet link shows nothing of the receiver: the frame clears every view, which fills again
    // with what comes after.
    if (m_watch.QuietMs() >= CLinkWatch::QUIET_LIMIT_MS) {
      m_nClearedMs = updateMs;
      return std::nullopt;
    }
    // A name found gone stays so until it comes again, as far as a correct watch goes; it is
    // looked at again every ten seconds all the same.
    const bool sweep = updateMs / 10000 != std::exchange(m_nJudgedMs, updateMs) / 10000;
    for (auto it = m_names.begin(); it != m_names.end();) {
      const std::string& name = it->first;
      Name& heard = (it++)->second;
      if (!heard.streamed || (heard.gone && !sweep) || heard.lastMs <= m_nClearedMs) continue;
      const Output* o = heard.output;
      if (o && o->list && !heard.unasked) continue;
      std::int64_t allowedMs = o && o->list ? 30000 : CLinkWatch::QUIET_LIMIT_MS;
      if (o && o->mode == Mode::Stream) allowedMs = std::max(allowedMs, 3 * (o->periodMs + kBlurMs));
      if (o && o->hiddenMs > 0) allowedMs = std::max(allowedMs, 3 * (o->hiddenMs + kBlurMs));
      allowedMs = std::max(allowedMs, heard.allowMs);
      if (updateMs - heard.stampMs < allowedMs) continue;
      heard.gone = !m_watch.IsCurrent(name);
      // A name of the flood comes once.
      if (heard.gone && !o) {
        m_names.erase(std::prev(it));
        continue;
      }
      if (!heard.gone)
        return Violation{updateMs, name,
                         "current " + Seconds(updateMs - heard.lastMs) + " after its last coming (at " + Seconds(heard.lastMs) +
                             "), allowed " + Seconds(allowedMs) + " after the update that took it"};
    }
    if (updateMs < m_nSilentUntilMs) return std::nullopt;
    for (const auto& [output, o] : m_outputs) {
      if (o.mode != Mode::Stream || o.paused || o.comings < (o.periodMs <= CLinkWatch::QUIET_LIMIT_MS ? 1 : 3)) continue;
      for (const std::string& name : o.names)
        if (m_names.contains(name) && !m_watch.IsCurrent(name))
          return Violation{updateMs, name,
                           "not current, streamed every " + Seconds(o.periodMs) + ", " + std::to_string(o.comings) +
                               " comings since it last started anew, the last at " + Seconds(m_names[name].lastMs)};
    }
    return std::nullopt;
  }

  Scenario m_scenario;
  CLinkWatch m_watch;
  std::map<std::string, Output> m_outputs;
  std::map<std::string, Name> m_names;
  std::map<std::string, CTVXVeviROPacket> m_packets;
  std::multimap<std::int64_t, std::string> m_flood;
  int m_nFloods = 0;
  std::int64_t m_nNewNames = 0;
  // The console's requests not answered yet, and the answer coming now, by its rule.
  std::map<std::string, int> m_asked;
  std::string m_strAnswerKey;
  // The last message since the last update, and whether it was an answer.
  std::string m_strLastName;
  bool m_bLastAsked = false;
  bool m_bLinkUp = true;
  bool m_bRestarted = false;
  bool m_bMessageThisUpdate = false;
  std::int64_t m_nHeardUpdateMs = 0;
  std::int64_t m_nSilentUntilMs = 0;
  std::int64_t m_nJudgedMs = 0;
  // When the frame last cleared the views for a quiet link (-1: not yet).
  std::int64_t m_nClearedMs = -1;
};

}  // namespace

std::optional<Violation> Play(const Scenario& scenario) { return Model(scenario).Run(); }

}  // namespace link_model
