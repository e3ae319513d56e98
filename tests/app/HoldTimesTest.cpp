// How long a value stays shown once its message came, as the operator meets it: an answer to a
// request for a message whose output was switched off (in the NMEA view's rate cells, typed in the
// input terminal) or never on, the last value of a slow stream switched off, and a message first
// heard after a second source on the line brought hundreds of names. The whole main frame against
// a simulated receiver that streams what it is told to, and answers as a multi-constellation
// receiver does: GSA one sentence per system, GSV several parts per system, all in one burst. Each
// receiver second is one tick of the test's state clock.
//
// Each row is a short script of seconds: what the receiver streams at first, what is asked or set
// when, and which values are read, where the operator reads them, at every second. A value comes
// when the receiver sends its message, streamed or as an answer; each coming must be shown from
// that second on for as long as its row says (until the next coming at most), and gone by the
// second its row says unless the next coming is there first. A stream that goes on sets no
// deadline; the last coming of a stream switched off or set anew may stay until the request that
// ended its stream (its period was known until then) and a tick more, when that is the later.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QComboBox>

#include "app/TerminalWnd.h"
#include "dialogs/ReplyText.h"
#include "tests/app/LiveValuesFixture.h"
#include "tests/simreceiver/SimSkyMessages.h"
#include "views/MessageViewDashBoard.h"
#include "views/NewMessageViewNmea.h"
#include "views/NewMessageViewPvt1b.h"

namespace live_values {
namespace {

// The outputs the rows' receiver sends, in the order of its burst of a second: the binary messages
// first, the NMEA sentences after them, RMC last (its arrival shows that the whole burst did).
const char* const kOutputs[] = {"PVT1B", "CVSATLIST1B", "CVSTATUS1B", "NMEAGGA", "NMEAGSA", "NMEAGSV", "NMEARMC"};

// A receiver that streams each output at a period of its own from the second its rate was set
// ("[OUTPUT]<name>,ONTIME,<seconds>", whole seconds), stops at "[OUTPUT]<name>,OFF" and answers
// "[OUTPUT]<name>,ONCE" at once; every message it sends, streamed or an answer, is a coming of that
// output at the second the test has reached. With the combined talker, its sentences all carry
// "GN" ("$GNGSA" for either system's satellites), as some receivers send them.
class RowReceiver {
 public:
  struct Coming {
    int second;
    bool streamed;
  };

  RowReceiver(const std::map<std::string, int>& periods, bool gnTalker) : m_bGnTalker(gnTalker) {
    for (const auto& [output, period] : periods) m_streams[output] = {period, 0};
  }

  void SetSecond(int second) {
    std::lock_guard lock(m_mutex);
    m_nSecond = second;
  }

  // The receiver thread: its answer to a command line; none for a line it leaves to the views'
  // usual answers.
  std::optional<std::string> Handle(const std::string& line) {
    static const std::string output = "[OUTPUT]";
    const std::size_t comma = line.find(',');
    if (!line.starts_with(output) || comma == std::string::npos) return std::nullopt;
    const std::string name = line.substr(output.size(), comma - output.size());
    const std::string mode = line.substr(comma + 1);
    if (std::find(std::begin(kOutputs), std::end(kOutputs), name) == std::end(kOutputs)) return std::nullopt;
    std::lock_guard lock(m_mutex);
    if (mode == "ONCE") {
      m_comings[name].push_back({m_nSecond, false});
      return Message(name, m_nSecond);
    }
    m_sets[name].push_back(m_nSecond);
    if (mode == "OFF") m_streams.erase(name);
    else if (mode.starts_with("ONTIME,")) m_streams[name] = {std::stoi(mode.substr(7)), m_nSecond};
    return std::string();
  }

  // What the receiver streams in that second.
  std::string Burst(int second) {
    std::lock_guard lock(m_mutex);
    std::string bytes;
    for (const char* name : kOutputs) {
      const auto stream = m_streams.find(name);
      if (stream == m_streams.end() || (second - stream->second.from) % stream->second.period != 0) continue;
      m_comings[name].push_back({second, true});
      bytes += Message(name, second);
    }
    return bytes;
  }

  std::string Message(const std::string& name, int second) const {
    const std::string message = ReceiverMessage(name, static_cast<std::uint32_t>(second));
    if (!m_bGnTalker || !name.starts_with("NMEA")) return message;
    std::string sentences;
    for (std::size_t begin = 0; begin < message.size();) {
      const std::size_t end = message.find('\n', begin) + 1;
      const std::string sentence = message.substr(begin, end - begin);
      sentences += CSimSkyMessages::Sentence("GN" + sentence.substr(3, sentence.find('*') - 3));
      begin = end;
    }
    return sentences;
  }

  std::vector<Coming> Comings(const std::string& name) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_comings.find(name);
    return it == m_comings.end() ? std::vector<Coming>{} : it->second;
  }
  // The first second after that one at which the output's rate was set (switched off, or set to a
  // period); -1 for none.
  int SetAfter(const std::string& name, int second) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_sets.find(name);
    if (it == m_sets.end()) return -1;
    const auto after = std::find_if(it->second.begin(), it->second.end(), [&](int set) { return set > second; });
    return after == it->second.end() ? -1 : *after;
  }

 private:
  struct Stream {
    int period;
    int from;
  };
  mutable std::mutex m_mutex;
  const bool m_bGnTalker;
  int m_nSecond = 0;
  std::map<std::string, Stream> m_streams;
  std::map<std::string, std::vector<Coming>> m_comings;
  std::map<std::string, std::vector<int>> m_sets;
};

// What the operator reads of one output: the solution (the information panel, the PVT view, the
// dashboard), the Corvanta satellite list (its view), or an NMEA sentence (its row of the NMEA view).
enum class Watched { Solution, List, GgaRow, GsaRow, GsvRow, RmcRow };

struct WatchedInfo {
  const char* output;
  const char* name;
};
WatchedInfo InfoOf(Watched watched) {
  switch (watched) {
    case Watched::Solution: return {"PVT1B", "the solution"};
    case Watched::List: return {"CVSATLIST1B", "the Corvanta list"};
    case Watched::GgaRow: return {"NMEAGGA", "GGA"};
    case Watched::GsaRow: return {"NMEAGSA", "GSA"};
    case Watched::GsvRow: return {"NMEAGSV", "GSV"};
    case Watched::RmcRow: return {"NMEARMC", "RMC"};
  }
  return {"", ""};
}

// How long each coming of a value must stay and may stay, in seconds from the reading of the second
// it came: shown everywhere at every reading before shownFor (kLinkLives: as long as the row runs),
// and shown nowhere at every reading from goneBy on (kNoDeadline: none asked).
constexpr int kLinkLives = -1;
constexpr int kNoDeadline = -1;
struct Hold {
  Watched watched;
  int shownFor;
  int goneBy;
};

// What happens before the receiver's burst of a second: a line typed in the input terminal, a rate
// chosen in a row's rate cell of the NMEA view, a view's Refresh pressed (each sends the request
// named, which the receiver then has answered), or a second source on the line sending sentences
// of 300 names never heard before.
enum class Road { Typed, RateCell, Refresh, SecondSource };
struct Step {
  int at;
  Road road;
  std::string request;
  std::string row;
  std::string choice;
  int view = 0;
};
Step Typed(int at, const std::string& line) { return {at, Road::Typed, line, "", "", 0}; }
Step RateCell(int at, const std::string& row, const std::string& choice, const std::string& request) {
  return {at, Road::RateCell, request, row, choice, 0};
}
Step Refresh(int at, int view, const std::string& request) { return {at, Road::Refresh, request, "", "", view}; }
Step SecondSource(int at) { return {at, Road::SecondSource, "", "", "", 0}; }

struct HoldRow {
  const char* name;
  std::map<std::string, int> streams;
  bool gnTalker;
  std::vector<Step> steps;
  std::vector<Hold> holds;
  int seconds;
};
void PrintTo(const HoldRow& row, std::ostream* out) { *out << row.name; }

// The 1-Hz sentence beside every row's values: shown at every second.
const Hold kRmcStays = {Watched::RmcRow, kLinkLives, kNoDeadline};
// An answer, or the last value of a stream switched off: current for 3 s after it came (gone at
// the reading 4 s after, a tick's slack), and shown at least at its own reading and the next.
Hold GoneAfterThree(Watched watched) { return {watched, 2, 4}; }

// Asking for GSA or GSV once every 20 s after it was switched off, from its rate cell.
std::vector<Step> OffThenOnceEvery20s(const std::string& row, const std::string& output) {
  std::vector<Step> steps = {RateCell(5, row, "Off", "[OUTPUT]" + output + ",OFF")};
  for (int at = 10; at <= 110; at += 20) steps.push_back(RateCell(at, row, "Once", "[OUTPUT]" + output + ",ONCE"));
  return steps;
}

// The rows run on after their last request for as long as a value taken for a slow stream's (three
// of its periods: up to three minutes for the list) would stay, so that a failure tells how long
// each value was held.
const HoldRow kRows[] = {
    // Each answer is the receiver's two GSA sentences ($GLGSA, $GPGSA): the one the row shows is as
    // much an answer as the other, and six of them 20 s apart make no stream of 20 s.
    {"GsaAskedOnceEvery20sAfterItsOff",
     {{"NMEARMC", 1}, {"NMEAGSA", 1}},
     false,
     OffThenOnceEvery20s("$GPGSA", "NMEAGSA"),
     {GoneAfterThree(Watched::GsaRow), kRmcStays},
     175},
    // Each answer is the satellites in view, several GSV parts per system.
    {"GsvAskedOnceEvery20sAfterItsOff",
     {{"NMEARMC", 1}, {"NMEAGSV", 1}},
     false,
     OffThenOnceEvery20s("$GPGSV", "NMEAGSV"),
     {GoneAfterThree(Watched::GsvRow), kRmcStays},
     175},
    // Never streamed, asked for from the terminal at an uneven pace, 18 to 25 s apart; both
    // sentences of an answer have one name ("$GNGSA").
    {"GsaTypedOnceWithTheGnTalkerAtAnUnevenPace",
     {{"NMEARMC", 1}},
     true,
     {Typed(5, "[OUTPUT]NMEAGSA,ONCE"), Typed(25, "[OUTPUT]NMEAGSA,ONCE"), Typed(43, "[OUTPUT]NMEAGSA,ONCE"),
      Typed(68, "[OUTPUT]NMEAGSA,ONCE"), Typed(88, "[OUTPUT]NMEAGSA,ONCE"), Typed(110, "[OUTPUT]NMEAGSA,ONCE")},
     {GoneAfterThree(Watched::GsaRow), kRmcStays},
     180},
    // A solution every 10 s, switched off 9 s after its last, then the PVT view's Refresh twice.
    {"TenSecondSolutionSwitchedOffThenRefreshed",
     {{"NMEARMC", 1}},
     false,
     {Typed(2, "[OUTPUT]PVT1B,ONTIME,10"), Typed(21, "[OUTPUT]PVT1B,OFF"), Refresh(45, IDS_VIEW_PVT, "[OUTPUT]PVT1B,ONCE"),
      Refresh(80, IDS_VIEW_PVT, "[OUTPUT]PVT1B,ONCE")},
     {GoneAfterThree(Watched::Solution), kRmcStays},
     115},
    // GGA every 20 s, switched off in its rate cell 9 s after its last, then asked for once twice.
    {"TwentySecondGgaSwitchedOffThenAskedOnce",
     {{"NMEARMC", 1}},
     false,
     {Typed(2, "[OUTPUT]NMEAGGA,ONTIME,20"), RateCell(31, "$GPGGA", "Off", "[OUTPUT]NMEAGGA,OFF"),
      RateCell(85, "$GPGGA", "Once", "[OUTPUT]NMEAGGA,ONCE"), RateCell(150, "$GPGGA", "Once", "[OUTPUT]NMEAGGA,ONCE")},
     {GoneAfterThree(Watched::GgaRow), kRmcStays},
     215},
    // The satellite list every 60 s, switched off, then the Corvanta view's Refresh: the answer
    // stays 30 s, the list's own bound, and no longer.
    {"SixtySecondListSwitchedOffThenRefreshed",
     {{"NMEARMC", 1}, {"CVSTATUS1B", 1}},
     false,
     {Typed(2, "[OUTPUT]CVSATLIST1B,ONTIME,60"), Typed(7, "[OUTPUT]CVSATLIST1B,OFF"),
      Refresh(12, IDS_VIEW_CORVANTA, "[OUTPUT]CVSATLIST1B,ONCE")},
     {{Watched::List, 28, 31}, kRmcStays},
     197},
    // A second NMEA source brings 300 names; then the solution streams at 1 Hz and the list, never
    // switched off, is asked for: the solution is shown at every second, the list as long as the
    // link lives (longer than the 30 s it stays after an Off).
    {"SolutionFirstHeardAfter300Names",
     {{"NMEARMC", 1}},
     false,
     {SecondSource(3), Typed(5, "[OUTPUT]PVT1B,ONTIME,1"), Refresh(6, IDS_VIEW_CORVANTA, "[OUTPUT]CVSATLIST1B,ONCE")},
     {{Watched::Solution, kLinkLives, kNoDeadline}, {Watched::List, kLinkLives, kNoDeadline}, kRmcStays},
     45},
};

class HoldTimesTest : public LiveValuesFixture, public ::testing::WithParamInterface<HoldRow> {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(ShowEveryView(FRAME_MODE_ADVANCED)); }

  CNewMessageViewNmea& Nmea() { return dynamic_cast<CNewMessageViewNmea&>(*frame->FindView(IDS_VIEW_NMEA)); }

  int NmeaRow(const std::string& id) {
    for (int row = 0; row < Nmea().GetRowCount(); ++row)
      if (Nmea().GetSentenceId(row).toStdString() == id) return row;
    ADD_FAILURE() << "the NMEA view has no row " << id;
    return 0;
  }

  // The places that show the value now.
  std::vector<std::string> ShownBy(Watched watched) {
    std::vector<std::string> places;
    // The receiver's place is north: a latitude that says so is no placeholder.
    const auto north = [&](const QString& latitude, const std::string& place) {
      if (latitude.startsWith('N')) places.push_back(place);
    };
    const auto row = [&](const char* id) {
      if (!Nmea().GetSentence(NmeaRow(id)).isEmpty()) places.push_back(Nmea().GetTitle().toStdString());
    };
    switch (watched) {
      case Watched::Solution: {
        north(frame->GetDockBarTools().GetInfoPanel().GetNavSummary().strLatitude, kPanel);
        CMessageViewBase& pvt = *frame->FindView(IDS_VIEW_PVT);
        north(dynamic_cast<CNewMessageViewPvt1b&>(pvt).GetPanePvt().m_strLatitude, pvt.GetTitle().toStdString());
        CMessageViewBase& dashboard = *frame->FindView(IDS_VIEW_DASHBOARD);
        north(dynamic_cast<CMessageViewDashBoard&>(dashboard).GetPanePvt().m_strLatitude, dashboard.GetTitle().toStdString());
        break;
      }
      case Watched::List: {
        CMessageViewBase& corvanta = *frame->FindView(IDS_VIEW_CORVANTA);
        if (KindsOf(ViewRows().at(IDS_VIEW_CORVANTA).shows(corvanta)).count("listed")) places.push_back(corvanta.GetTitle().toStdString());
        break;
      }
      case Watched::GgaRow: row("$GPGGA"); break;
      case Watched::GsaRow: row("$GPGSA"); break;
      case Watched::GsvRow: row("$GPGSV"); break;
      case Watched::RmcRow: row("$GPRMC"); break;
    }
    return places;
  }
  static std::size_t PlaceCount(Watched watched) { return watched == Watched::Solution ? 3 : 1; }

  // The step's request goes out by its road, and the receiver has answered it.
  void Take(CSimReceiver& sim, const Step& step, int second) {
    if (step.road == Road::SecondSource) {
      // The framers take sentences of the GPS, GLONASS and combined talkers: a hundred made-up
      // types of each.
      std::string sentences;
      for (const char* talker : {"GP", "GL", "GN"}) {
        for (int n = 0; n < 100; ++n) {
          sentences += CSimSkyMessages::Sentence(std::string(talker) + "Z" + static_cast<char>('A' + n / 10) +
                                                 static_cast<char>('A' + n % 10) + "," + std::to_string(second));
        }
      }
      sim.Send(sentences);
      return;
    }
    const auto asked = [&] {
      const std::vector<std::string> commands = sim.Commands();
      return std::count(commands.begin(), commands.end(), step.request);
    };
    const auto before = asked();
    switch (step.road) {
      case Road::Typed: {
        CTerminalWnd& terminal = frame->GetTerminalWnd();
        terminal.GetCommandEdit().SetWindowText(QString::fromStdString(step.request));
        terminal.OnSend();
        break;
      }
      case Road::RateCell: {
        CXTPReportControl& report = Nmea().GetReport();
        ASSERT_TRUE(report.EditItem(NmeaRow(step.row), CNewMessageViewNmea::COLUMN_RATE));
        auto* list = qobject_cast<QComboBox*>(report.GetInplaceEditor());
        ASSERT_NE(list, nullptr) << "the rate cell of " << step.row << " opened no list";
        const int choice = list->findText(QString::fromStdString(step.choice));
        ASSERT_GE(choice, 0) << step.choice;
        emit list->activated(choice);
        break;
      }
      case Road::Refresh: {
        CDockingPane* pane = ViewRows().at(step.view).refresh(*frame->FindView(step.view));
        ASSERT_TRUE(pane && pane->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
        break;
      }
      case Road::SecondSource: break;
    }
    ASSERT_TRUE(RunEventsUntil([&] { return asked() > before; })) << step.request << " never reached the receiver";
    ASSERT_TRUE(sim.WaitAnswered(sim.Received().size(), kEventWaitMs)) << "the receiver never answered " << step.request;
  }

  // What the hold asks of each coming of its value, against what the readings (by second) showed:
  // every fault as a line, those after the first few only counted.
  static std::string Judge(const Hold& hold, const RowReceiver& receiver, const std::vector<std::vector<std::string>>& readings) {
    const int last = static_cast<int>(readings.size()) - 1;
    const WatchedInfo info = InfoOf(hold.watched);
    std::vector<RowReceiver::Coming> comings = receiver.Comings(info.output);
    // An answer and a stream's message of one second are one coming.
    comings.erase(std::unique(comings.begin(), comings.end(), [](const auto& a, const auto& b) { return a.second == b.second; }),
                  comings.end());
    const auto shown = [&](int second) { return readings[static_cast<std::size_t>(second)]; };
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < comings.size(); ++i) {
      const int came = comings[i].second;
      const int next = i + 1 < comings.size() ? comings[i + 1].second : last + 1;
      const std::string what = std::string(comings[i].streamed ? "streamed value" : "answer") + " of second " + std::to_string(came);
      // How long it was shown: until the first reading that shows it nowhere.
      int goneAt = came;
      while (goneAt < next && !shown(goneAt).empty()) ++goneAt;
      const std::string held = goneAt < next   ? "held " + std::to_string(goneAt - came) + " s"
                               : next <= last ? "still shown when the next came " + std::to_string(next - came) + " s after"
                                              : "still shown at the end, " + std::to_string(last - came) + " s after";
      const int shownUntil = hold.shownFor == kLinkLives ? next : std::min(next, came + hold.shownFor);
      for (int second = came; second < shownUntil; ++second) {
        if (shown(second).size() == PlaceCount(hold.watched)) continue;
        std::string places;
        for (const std::string& place : shown(second)) places += (places.empty() ? "" : ", ") + place;
        faults.push_back(what + ": not shown everywhere " + std::to_string(second - came) + " s after it came (only by: " +
                         (places.empty() ? "none" : places) + "); " + held);
        break;
      }
      if (hold.goneBy == kNoDeadline) continue;
      // A stream's last value stays its stream's until a request ends the stream.
      int deadline = came + hold.goneBy;
      if (comings[i].streamed) {
        const int set = receiver.SetAfter(info.output, came);
        if (set < 0) continue;
        deadline = std::max(deadline, set + 1);
      }
      for (int second = deadline; second < next && second <= last; ++second) {
        if (shown(second).empty()) continue;
        faults.push_back(what + ": " + held + ", gone by " + std::to_string(deadline - came) + " s wanted");
        break;
      }
    }
    constexpr std::size_t kTold = 4;
    std::string text;
    for (std::size_t i = 0; i < std::min(kTold, faults.size()); ++i) text += "  " + faults[i] + "\n";
    if (faults.size() > kTold) text += "  and " + std::to_string(faults.size() - kTold) + " more comings alike\n";
    return text;
  }
};

TEST_P(HoldTimesTest, EachValueStaysForItsOwnTime) {
  const HoldRow& row = GetParam();
  RowReceiver receiver(row.streams, row.gnTalker);
  auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
  sim->SetCommandHandler([&receiver](const std::string& line) -> std::optional<std::string> {
    if (const auto answer = Answers().find(line); answer != Answers().end()) return answer->second;
    return receiver.Handle(line);
  });
  ASSERT_NO_FATAL_FAILURE(Connect(*sim));
  // What showed each value at the reading of each second (none at second 0).
  std::map<Watched, std::vector<std::vector<std::string>>> readings;
  for (const Hold& hold : row.holds) readings[hold.watched].resize(1);
  for (int second = 1; second <= row.seconds; ++second) {
    SCOPED_TRACE("second " + std::to_string(second));
    receiver.SetSecond(second);
    for (const Step& step : row.steps) {
      if (step.at == second) {
        ASSERT_NO_FATAL_FAILURE(Take(*sim, step, second));
      }
    }
    sim->Send(receiver.Burst(second));
    // The burst has reached the windows once its RMC sentence shows; a value that came shows
    // everywhere too (the views may hold a solution back a moment).
    const QString rmc = QString::fromStdString(ReplyWithoutLineEnd(receiver.Message("NMEARMC", second)));
    ASSERT_TRUE(RunEventsUntil([&] { return Nmea().GetSentence(NmeaRow("$GPRMC")) == rmc; })) << "the receiver's second never came";
    for (const Hold& hold : row.holds) {
      const std::vector<RowReceiver::Coming> comings = receiver.Comings(InfoOf(hold.watched).output);
      if (comings.empty() || comings.back().second != second) continue;
      ASSERT_TRUE(RunEventsUntil([&] { return ShownBy(hold.watched).size() == PlaceCount(hold.watched); }))
          << InfoOf(hold.watched).name << " came and never showed everywhere";
    }
    Tick();
    ASSERT_TRUE(PumpPosted());
    for (const Hold& hold : row.holds) readings[hold.watched].push_back(ShownBy(hold.watched));
  }
  for (const Hold& hold : row.holds) {
    const std::string faults = Judge(hold, receiver, readings[hold.watched]);
    EXPECT_TRUE(faults.empty()) << InfoOf(hold.watched).name << ":\n" << faults;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, HoldTimesTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<HoldRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace live_values
