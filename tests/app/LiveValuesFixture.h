#pragma once
// What the tests of the values the main frame shows of the receiver share: the simulated
// receiver's seconds and answers, how every view of the catalogue, the information panel and the
// status bar's receiver panes are read (each value of a kind), and the fixture of a frame with
// every view active against the simulated receiver.

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/InfoPanel.h"
#include "app/Resource.h"
#include "dialogs/ConfigureSimulationDlg.h"
#include "io/TVXVeviROConfigurator.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ReceiverLinkFixture.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/TempDir.h"
#include "views/NewMessageViewNmea.h"
#include "views/base/MessageViewBase.h"

namespace live_values {

inline constexpr std::uint16_t kWeek = 2300;

inline std::uint32_t TowMsOf(std::uint32_t second) { return 300000 + second * 1000; }

// What a second of the receiver leaves out, or brings besides, or how it differs (SLOW_RADIO: the
// RTK radio's status every ten seconds, with the satellite list).
enum SecondParts : unsigned { EVERYTHING = 0, NO_FIX = 1, NO_SOLUTION = 2, WITH_ANSWERS = 4, NO_LIST = 8, SBAS_FIX = 16,
                              NO_RADIO = 32, SLOW_RADIO = 64 };

// One message of the receiver at a second of its run ("PVT1B", "NMEAGGA"); empty for one it does
// not send.
std::string ReceiverMessage(const std::string& name, std::uint32_t second, unsigned parts = EVERYTHING);
// The receiver's answers to the views' queries ("[OUTPUT]...,ONCE" aside).
const std::map<std::string, std::string>& Answers();
// One second of the receiver: every message the views show at their rates (the satellite list
// every ten seconds, ahead of the status in its epoch, as the receiver sends them, unless it
// sends the list only when asked), the NMEA sentences after the binary messages; a log of it
// holds the answers too.
std::string ReceiverSecond(std::uint32_t second, unsigned parts = EVERYTHING);
// The NMEA view shows both of that second's sentences and the raw data monitor its last one: all the
// receiver sent in that second has reached the windows (the sentences close each second).
bool ShowsSecondsSentences(CMainFrame& frame, std::uint32_t second);

// A value on screen as "kind: text".
using Values = std::vector<std::string>;
using Kinds = std::set<std::string>;

void Add(Values& values, const char* kind, const QString& text);
std::string KindOf(const std::string& value);
Kinds KindsOf(const Values& values);

using Reader = std::function<Values(CMessageViewBase&)>;
// The texts of the view's template of those ids, each a value of the kind.
Reader TemplateTexts(const char* kind, std::vector<UINT> ids);
// The pane of a view whose Refresh button asks the receiver for what the view shows.
using RefreshPane = std::function<CDockingPane*(CMessageViewBase&)>;

// Every view of the catalogue: how it is read, the kinds of value it shows of a live receiver and
// of the answers to its requests, and its Refresh (none for a view that asks for nothing more than
// the receiver streams).
struct ViewRow {
  Reader shows;
  Kinds live;
  Kinds answered;
  RefreshPane refresh;
};
const std::map<int, ViewRow>& ViewRows();

inline constexpr const char* kPanel = "information panel";
inline constexpr const char* kStatusBar = "status bar";

// The information panel: its summary (but the navigation text, which names the reason), the kind
// of corrections, and the corrections-age marker as it is drawn.
Values PanelShows(CInfoPanel& panel);

inline const Kinds kPanelLive = {"position", "satellites", "dop", "status", "correction age", "time", "corrections",
                                 "corrections-age marker"};
// The status bar's receiver panes: the batteries of its "[BATSTAT]" answer.
inline const Kinds kStatusBarAnswered = {"battery"};

// The frame of a mode with every view of the catalogue active, and what the tests of what it shows
// do with it.
class LiveValuesFixture : public ReceiverLinkFixture {
 protected:
  void ShowEveryView(int mode) {
    BuildShownFrame(mode);
    // Every view of the catalogue is active (the frame makes those of its mode).
    for (const CatalogueRow& row : frame->GetCatalogue()) {
      if (!row.IsView() || !row.InMode(frame->GetMode())) continue;
      ASSERT_TRUE(ViewRows().count(row.id)) << "the view " << row.id << " has no row in this table";
      frame->ShowView(row.id);
    }
  }

  // The simulated receiver on a pseudo-terminal, answering the views' requests as of the second
  // its output has reached.
  std::unique_ptr<CSimReceiver> StartReceiver() {
    auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty);
    sim->SetCommandHandler([this](const std::string& line) -> std::optional<std::string> {
      if (const auto answer = Answers().find(line); answer != Answers().end()) return answer->second;
      const std::string output = "[OUTPUT]", once = ",ONCE";
      if (line.rfind(output, 0) == 0 && line.size() > output.size() + once.size() && line.ends_with(once))
        return ReceiverMessage(line.substr(output.size(), line.size() - output.size() - once.size()), m_nSecond, m_nParts);
      // Without its Corvanta corrections the receiver falls back on SBAS ones.
      if (line == "[PRDGPSMODE]CVQRX,OFF") m_nParts |= SBAS_FIX;
      if (line == "[PRDGPSMODE]CVQRX,ON") m_nParts &= ~SBAS_FIX;
      return std::nullopt;
    });
    return sim;
  }

  // The receiver sends its seconds from the first on.
  void Send(CSimReceiver& sim, std::uint32_t first, std::uint32_t count, unsigned parts = EVERYTHING) {
    for (std::uint32_t second = first; second < first + count; ++second) {
      m_nSecond = second;
      sim.Send(ReceiverSecond(second, parts | m_nParts));
    }
  }

  // Every Refresh button that asks the receiver for what its view shows, pressed.
  void PressRefreshes() {
    ASSERT_TRUE(PumpPosted());
    for (const auto& view : frame->GetViews()) {
      const RefreshPane& refresh = ViewRows().at(view->GetViewId()).refresh;
      if (!refresh) continue;
      CDockingPane* pane = refresh(*view);
      ASSERT_NE(pane, nullptr) << view->GetTitle().toStdString();
      ASSERT_TRUE(pane->PressCaptionButton(DOCKPANE_BUTTON_REFRESH)) << view->GetTitle().toStdString();
    }
  }

  // The receiver is heard: three seconds from the first (the views' Refresh buttons pressed first
  // when the answers are wanted too; the plot marks its newest position from the second position
  // the view passes on), and every view shows all it shows of a live receiver.
  void ShowLive(CSimReceiver& sim, std::uint32_t first, bool answered) {
    m_nSecond = first;
    if (answered) {
      ASSERT_NO_FATAL_FAILURE(PressRefreshes());
    }
    Send(sim, first, 3);
    ExpectAllLive(answered);
    // What an ending then takes away is all the receiver sent, none of it still on its way.
    ASSERT_NO_FATAL_FAILURE(AwaitSecond(first + 2));
  }

  // What every view, the panel and the status bar show, by name; empty lists for those that show
  // nothing.
  std::map<std::string, Values> Shown() {
    std::map<std::string, Values> shown;
    for (const auto& view : frame->GetViews()) shown[view->GetTitle().toStdString()] = ViewRows().at(view->GetViewId()).shows(*view);
    shown[kPanel] = PanelShows(frame->GetDockBarTools().GetInfoPanel());
    Values& bar = shown[kStatusBar];
    for (const int pane : {ID_INDICATOR_BATTERY1, ID_INDICATOR_BATTERY2}) Add(bar, "battery", frame->GetStatusPaneText(pane));
    return shown;
  }

  // The kinds each shows of a live receiver, and of the answers to the views' requests.
  std::map<std::string, Kinds> LiveKinds(bool answered) {
    std::map<std::string, Kinds> kinds;
    for (const auto& view : frame->GetViews()) {
      const ViewRow& row = ViewRows().at(view->GetViewId());
      Kinds& expected = kinds[view->GetTitle().toStdString()] = row.live;
      if (answered) expected.insert(row.answered.begin(), row.answered.end());
    }
    kinds[kPanel] = kPanelLive;
    kinds[kStatusBar] = answered ? kStatusBarAnswered : Kinds{};
    return kinds;
  }

  // The kinds each shows of a live receiver, but those given.
  std::map<std::string, Kinds> LiveKindsBut(const Kinds& gone) {
    std::map<std::string, Kinds> kinds = LiveKinds(false);
    for (auto& [name, shown] : kinds) std::erase_if(shown, [&](const std::string& kind) { return gone.count(kind) != 0; });
    return kinds;
  }

  static std::string Describe(const std::map<std::string, Values>& shown) {
    std::string text;
    for (const auto& [name, values] : shown) {
      text += name + ":";
      for (const std::string& value : values) text += " [" + value + "]";
      text += "\n";
    }
    return text;
  }

  // Each kind expected of those shown that they do not show, as " name kind;" in turn.
  static std::string Missing(const std::map<std::string, Kinds>& expected, const std::map<std::string, Values>& shown) {
    std::string missing;
    for (const auto& [name, values] : shown) {
      const Kinds kinds = KindsOf(values);
      for (const std::string& kind : expected.at(name))
        if (!kinds.count(kind)) missing += " " + name + " " + kind + ";";
    }
    return missing;
  }

  // Every kind expected of each is shown now, without waiting for anything.
  void ExpectShownNow(const std::map<std::string, Kinds>& expected) {
    const std::map<std::string, Values> shown = Shown();
    const std::string missing = Missing(expected, shown);
    EXPECT_TRUE(missing.empty()) << "gone:" << missing << "\n" << Describe(shown);
  }

  // Waits until every view, the panel and the status bar show every kind of value they show of a
  // live receiver (and of the answers the views asked for).
  void ExpectAllLive(bool answered) {
    const std::map<std::string, Kinds> expected = LiveKinds(answered);
    std::string missing;
    const auto allLive = [&] {
      missing = Missing(expected, Shown());
      return missing.empty();
    };
    EXPECT_TRUE(RunEventsUntil(allLive)) << "not shown:" << missing << "\n" << Describe(Shown());
  }

  // Nothing is shown as current by those named (all when none is), of the kinds given (any when
  // none is).
  void ExpectNoneCurrent(const std::set<std::string>& names = {}, const Kinds& kinds = {}) {
    std::map<std::string, Values> current;
    for (const auto& [name, values] : Shown()) {
      if (!names.empty() && !names.count(name)) continue;
      for (const std::string& value : values)
        if (kinds.empty() || kinds.count(KindOf(value))) current[name].push_back(value);
    }
    EXPECT_TRUE(current.empty()) << "still shown as current:\n" << Describe(current);
  }

  CConfigureSimulationDlg& Playback() { return *dynamic_cast<CConfigureSimulationDlg*>(frame->FindToolDialog(IDS_TOOL_SIMULATION)); }

  // Plays a log of half a minute of the receiver, with the answers it gave, over and over: however
  // slow the machine, a round shows what a live receiver shows before the next ends. Its path.
  std::string Play(std::uint32_t first) {
    std::string log;
    for (std::uint32_t second = first; second < first + 30; ++second) log += ReceiverSecond(second, WITH_ANSWERS);
    const std::string path = m_dir.WriteFile("run" + std::to_string(first) + ".DAT", log).string();
    Playback().SetDlgItemText(CConfigureSimulationDlg::IDC_FILE, QString::fromStdString(path));
    Playback().SetDlgItemText(CConfigureSimulationDlg::IDC_INTERVAL, "1");
    Playback().CheckDlgButton(CConfigureSimulationDlg::IDC_REPEAT, BST_CHECKED);
    Playback().OnBtnPlay();
    return path;
  }

  // The receiver's second has reached the windows: the NMEA view shows its GGA sentence, which
  // comes after the binary messages of the second.
  void AwaitSecond(std::uint32_t second) {
    ASSERT_TRUE(RunEventsUntil([&] { return ShowsSecondsSentences(*frame, second); })) << "the receiver's second " << second << " never came";
  }

  // The seconds from the first bring all but the solution, each then a tick of the frame's clock.
  void TicksWithoutSolution(CSimReceiver& sim, std::uint32_t first, int ticks) {
    for (std::uint32_t second = first; second < first + static_cast<std::uint32_t>(ticks); ++second) {
      Send(sim, second, 1, NO_SOLUTION);
      ASSERT_NO_FATAL_FAILURE(AwaitSecond(second));
      Tick();
    }
    ASSERT_TRUE(PumpPosted());
  }

  // Waits until the panel shows the solution of that second.
  void AwaitSolution(std::uint32_t second) {
    const QString time = QString::number(TowMsOf(second) / 1000);
    ASSERT_TRUE(RunEventsUntil([&] { return frame->GetDockBarTools().GetInfoPanel().GetNavSummary().strGpsTime == time; }))
        << "the solution of second " << second << " never reached the panel";
    ASSERT_TRUE(PumpPosted());
  }

  // The receiver's next second has reached every window, and the frame's clock ticks.
  void PassSecond(CSimReceiver& sim) {
    Send(sim, m_nNext, 1);
    ASSERT_NO_FATAL_FAILURE(AwaitSecond(m_nNext));
    ++m_nNext;
    Tick();
    ASSERT_TRUE(PumpPosted());
  }

  // The same, and everything is shown.
  void NextSecond(CSimReceiver& sim) {
    ASSERT_NO_FATAL_FAILURE(PassSecond(sim));
    ExpectAllLive(true);
  }

  std::uint32_t m_nNext = 10;
  std::atomic<std::uint32_t> m_nSecond{0};
  // How the receiver's seconds differ from its plain ones (the receiver thread reads it too).
  std::atomic<unsigned> m_nParts{EVERYTHING};
  TempDir m_dir;
};

}  // namespace live_values
