// bench-links: app zelvior_test_support
// Playback pace: plays a log of the simulated receiver at the fastest setting ("Update every" 1 ms)
// through the whole main window with every view open, offscreen, and prints how many seconds of
// the receiver's data it played per second, how many embedded images and text resources were
// decoded meanwhile, the processor time it took and how long the window took to answer.
//
// The set pace is measured first: the same log played at the same setting into one window that
// only takes the packets. A playback keeps that pace when the windows keep up; when they lag, the
// file waits for them (its receive room), and the pace drops.
//
// The window's answer time: every 20 ms a thread posts an event to the window's thread and the
// time until it is handled is noted, as a click waits behind what the window is busy with.
//
//   bench_playback_pace [--hours H] [--rotate-ms N] [--keep-log | --log PATH]
//     --hours      hours of receiver data in the log (default 1)
//     --rotate-ms  the selected view changes every N ms while the log plays (default 0: the
//                  dashboard stays selected)
//     --keep-log   the log written stays (its path is printed), for --log
//     --log        plays that log, written before with the same --hours, and not the set pace:
//                  for a profiler that should see the window's work alone

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/MainFrame.h"
#include "app/ReceiverLink.h"
#include "app/Resource.h"
#include "app/StartupRules.h"
#include "app/ZelviorApp.h"
#include "bench/ProgramOptions.h"
#include "dialogs/ConfigureSimulationDlg.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"
#include "io/TVXVeviROStringParser.h"
#include "platform/Numbers.h"
#include "platform/Window.h"
#include "shell/ShellIds.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/simreceiver/SimWholeReceiver.h"
#include "toolkit/Resources.h"
#include "toolkit/Toolkit.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kWeek = 2345;
constexpr std::uint32_t kStartTowMs = 302400000;
constexpr int kProbeMs = 20;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The simulated receiver's output, step by step, as a log records it: answers the views asked for
// are not in it, every message it sends unasked is.
void WriteLog(const std::filesystem::path& path, double hours) {
  SSimWholeReceiverOptions options;
  options.without = {"stream"};
  CSimWholeReceiver whole(options);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const auto steps = static_cast<std::uint32_t>(hours * 36000);
  for (std::uint32_t step = 0; step <= steps; ++step) {
    const std::string bytes = whole.Unasked(kWeek, kStartTowMs + step * 100);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
}

// Runs Qt's loop until the condition holds (looked at every few milliseconds).
void RunUntil(const std::function<bool()>& condition) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (condition()) loop.quit();
  });
  poll.start(5);
  if (!condition()) loop.exec();
}

// Notes how long events posted to the window's thread wait before they are handled.
class AnswerProbe : public QObject {
 public:
  AnswerProbe() {
    m_thread = std::thread([this] {
      while (!m_bStop) {
        QCoreApplication::postEvent(this, new Stamped(Clock::now()));
        std::this_thread::sleep_for(std::chrono::milliseconds(kProbeMs));
      }
    });
  }
  ~AnswerProbe() override {
    m_bStop = true;
    m_thread.join();
    QCoreApplication::removePostedEvents(this);
  }
  void Clear() {
    std::lock_guard lock(m_mutex);
    m_waits.clear();
  }
  // The waits noted since the last Clear, in milliseconds, in the order they were noted.
  std::vector<double> Waits() {
    std::lock_guard lock(m_mutex);
    return m_waits;
  }

 protected:
  bool event(QEvent* e) override {
    if (e->type() != kType) return QObject::event(e);
    const double waited = std::chrono::duration<double, std::milli>(Clock::now() - static_cast<Stamped*>(e)->posted).count();
    std::lock_guard lock(m_mutex);
    m_waits.push_back(waited);
    return true;
  }

 private:
  static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 71);
  struct Stamped : QEvent {
    explicit Stamped(Clock::time_point at) : QEvent(kType), posted(at) {}
    Clock::time_point posted;
  };
  std::thread m_thread;
  std::atomic<bool> m_bStop{false};
  std::mutex m_mutex;
  std::vector<double> m_waits;
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

struct Run {
  double wallSeconds = 0, cpuSeconds = 0;
  std::uint64_t decodes = 0;
  std::vector<double> waits;
};

// The log played into one window that only takes its packets: the pace the setting gives.
Run PlayIntoOneWindow(const std::string& settings) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  std::atomic<bool> ended{false};
  const HWND window = CreateWindowHandle([&](HWND, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
    if (message != WM_TVX_RX_PACKET) return 0;
    const std::unique_ptr<CTVXVeviROPacket> packet(reinterpret_cast<CTVXVeviROPacket*>(lParam));
    if (packet->GetKind() == PACKET_KIND_RAW && packet->GetLength() == 4 && std::memcmp(packet->GetText(), "EOF", 4) == 0)
      ended = true;
    return 0;
  });
  Run run;
  const double cpu = CpuSeconds();
  const auto start = Clock::now();
  if (manager->OpenFileDevice(settings) && manager->ControlFileDevice("PAUSE", nullptr, 0) &&
      manager->SubscribeFileDevice("ALL", window) && manager->ControlFileDevice("RESUME", nullptr, 0)) {
    RunUntil([&] { return ended.load(); });
  }
  run.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpuSeconds = CpuSeconds() - cpu;
  manager->UnsubscribeFileDevice("ALL", window);
  manager->CloseFileDevice();
  RunUntil([] { return true; });
  DestroyWindowHandle(window);
  return run;
}

// The log played from the playback dialog at its fastest through the main window with every view
// open.
Run PlayThroughTheWindow(const std::string& path, int rotateMs) {
  ScriptedMessageBoxes boxes;
  theApp.SetRegistryKey(SETTINGS_APP_KEY);
  auto frame = std::make_unique<CMainFrame>();
  theApp.m_pMainWnd = frame.get();
  Run run;
  if (!frame->LoadFrame(IDR_MAINFRAME_ADVANCED)) {
    std::fprintf(stderr, "the main window could not be made\n");
    theApp.m_pMainWnd = nullptr;
    return run;
  }
  frame->MoveWindow(0, 0, 1366, 768);
  frame->ShowWindow(SW_SHOW);
  std::vector<int> views;
  for (const CatalogueRow& row : frame->GetCatalogue()) {
    if (!row.IsView() || !row.InMode(FRAME_MODE_ADVANCED) || !row.item) continue;
    views.push_back(row.id);
    frame->ShowView(row.id);
  }
  frame->ShowView(IDS_VIEW_DASHBOARD);
  auto* playback = dynamic_cast<CConfigureSimulationDlg*>(frame->FindToolDialog(IDS_TOOL_SIMULATION));
  playback->SetDlgItemText(CConfigureSimulationDlg::IDC_FILE, QString::fromStdString(path));
  playback->SetDlgItemText(CConfigureSimulationDlg::IDC_INTERVAL, "1");
  frame->ShowToolDialog(IDS_TOOL_SIMULATION);
  RunUntil([] { return true; });

  AnswerProbe probe;
  QTimer rotate;
  std::size_t next = 0;
  QObject::connect(&rotate, &QTimer::timeout, [&] { frame->ShowView(views[next++ % views.size()]); });
  if (rotateMs > 0) rotate.start(rotateMs);
  const std::uint64_t decodes = toolkit::ResourceDecodeCount();
  const double cpu = CpuSeconds();
  const auto start = Clock::now();
  playback->OnBtnPlay();
  probe.Clear();
  RunUntil([&] { return CTVXVeviROConfigurator::GetInstance()->GetPlaybackState() == PLAYBACK_STOPPED; });
  run.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.cpuSeconds = CpuSeconds() - cpu;
  run.decodes = toolkit::ResourceDecodeCount() - decodes;
  run.waits = probe.Waits();
  rotate.stop();
  frame.reset();
  theApp.m_pMainWnd = nullptr;
  for (const auto& box : boxes.Boxes()) std::printf("(a box said: %s)\n", box.text.c_str());
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const double hours = std::max(0.01, std::atof(OptionValue(argc, argv, "--hours", "1").c_str()));
  const int rotateMs = std::max(0, std::atoi(OptionValue(argc, argv, "--rotate-ms", "0").c_str()));
  // Settings of its own, removed at the end.
  char home[] = "/tmp/zelvior_pace_XXXXXX";
  if (!mkdtemp(home)) return 2;
  setenv("XDG_CONFIG_HOME", home, 1);
  const std::string given = OptionValue(argc, argv, "--log", "");
  const std::filesystem::path log = given.empty() ? std::filesystem::path(home) / "pace.dat" : std::filesystem::path(given);

  QApplication application(argc, argv);
  ForceClassicNumericLocale();
  toolkit::Initialize();
  RegisterReceiverDevices();

  if (given.empty()) {
    std::printf("Writing %.2f hours of the simulated receiver's output...\n", hours);
    std::fflush(stdout);
    WriteLog(log, hours);
  }
  const double dataSeconds = hours * 3600;
  std::printf("%s: %.1f MB\n", log.c_str(), static_cast<double>(std::filesystem::file_size(log)) / 1e6);
  std::string settings;
  BuildPlaybackSettingsText(log.string(), 1, settings);

  const Run alone = given.empty() ? PlayIntoOneWindow(settings) : Run{};
  const std::uint64_t decodesAtStart = toolkit::ResourceDecodeCount();
  const Run window = PlayThroughTheWindow(log.string(), rotateMs);
  const std::uint64_t decodesInSession = toolkit::ResourceDecodeCount() - decodesAtStart;
  CTVXVeviROConfigurator::DestroyInstance();

  std::printf("\n%-34s %10s %14s %10s %12s\n", "", "seconds", "data s per s", "CPU s", "CPU share");
  if (given.empty())
    std::printf("%-34s %10.1f %14.0f %10.1f %11.0f%%\n", "set pace (one window takes it)", alone.wallSeconds,
                dataSeconds / alone.wallSeconds, alone.cpuSeconds, 100 * alone.cpuSeconds / alone.wallSeconds);
  std::printf("%-34s %10.1f %14.0f %10.1f %11.0f%%\n", "every view open", window.wallSeconds, dataSeconds / window.wallSeconds,
              window.cpuSeconds, 100 * window.cpuSeconds / window.wallSeconds);
  if (given.empty()) std::printf("\nPace kept: %.0f %% of the set pace.\n", 100 * alone.wallSeconds / window.wallSeconds);
  std::printf("Resources decoded while the log played: %llu; in the whole session (window made, played, closed): %llu.\n",
              static_cast<unsigned long long>(window.decodes), static_cast<unsigned long long>(decodesInSession));
  std::printf("Window answer time over %zu probes: median %.1f ms, 95th percentile %.1f ms, worst %.1f ms.\n",
              window.waits.size(), Percentile(window.waits, 0.5), Percentile(window.waits, 0.95), Percentile(window.waits, 1));
  // The same, fifth by fifth of the playback: a window that answers slower as the log plays on
  // holds something that grows.
  std::printf("Median answer time by fifth of the playback:");
  for (std::size_t fifth = 0; fifth < 5; ++fifth) {
    const auto from = window.waits.begin() + static_cast<std::ptrdiff_t>(window.waits.size() * fifth / 5);
    const auto to = window.waits.begin() + static_cast<std::ptrdiff_t>(window.waits.size() * (fifth + 1) / 5);
    std::printf(" %.1f", Percentile(std::vector<double>(from, to), 0.5));
  }
  std::printf(" ms.\n");
  if (HasOption(argc, argv, "--keep-log") && given.empty()) {
    std::filesystem::rename(log, std::filesystem::temp_directory_path() / "zelvior_pace.dat");
    std::printf("The log stays in %s.\n", (std::filesystem::temp_directory_path() / "zelvior_pace.dat").c_str());
  }
  std::filesystem::remove_all(home);
  return 0;
}
