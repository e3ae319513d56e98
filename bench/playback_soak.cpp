// bench-links: io messages platform zelvior_test_support
// Playback soak: plays a large NMEA-only log and a large mixed log (bracketed binary frames, replies
// and NMEA) through the real I/O core at delay 0 and 1 ms into one and into eight windows, and
// prints for each case the resident memory at the start, its peak and at the end, the heap in use
// before the playback opened and after it closed, and the copies delivered and refused.
//
// A playback has no receiver to keep up with, so what it may hold is bounded whatever the log and
// the delay: the receive queue (VEVIRO_RECEIVE_QUEUE_BYTES, twice over while the dispatch thread
// delivers what it took) and the window queue (VEVIRO_WINDOW_COPIES copies of at most
// 2 KB). The program checks each case against a fixed bound on the peak above the start,
// kPeakBoundMb, and that nothing was refused and every byte reached every window.
//
// Each case runs in a process of its own, so its figures start from a fresh heap:
//   bench_playback_soak [--size-mb N] [--jobs N] [--keep-logs]   every case (1024 MB logs in /tmp)
//   bench_playback_soak --case nmea|mixed --delay 0|1 --windows N --log PATH   one case
// The logs are written to the temporary folder at the start and removed at the end.

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/ProgramOptions.h"
#include "io/TVXErrorCounters.h"
#include "io/TVXVeviRO.h"
#include "io/VeviROStatus.h"
#include "platform/Sync.h"
#include "platform/Window.h"
#include "tests/common/FrameBuilder.h"

namespace {

// The most the resident memory of a case may rise above its start, in MB, whatever the log's size.
constexpr double kPeakBoundMb = 16;
// The failure number of a copy a full window queue refused.
constexpr int kRefusedCopy = 5;

double ResidentMb() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double HeapInUseMb() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

std::string Nmea(const std::string& body) {
  unsigned char sum = 0;
  for (const char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

// About 4 MB of one kind of receiver output, written again and again to make a log of any size.
std::string Pattern(bool mixed) {
  std::string bytes;
  for (int i = 0; bytes.size() < (4u << 20); ++i) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d.00", i / 3600 % 24, i / 60 % 60, i % 60);
    if (mixed) {
      bytes += FrameBuilder("[PVT1B]").Version(1).Week(2200).TowMs(static_cast<std::uint32_t>(i) * 1000u).Zeros(80).BuildString();
      bytes += FrameBuilder("[MEAS1B]").Version(1).Week(2200).TowMs(static_cast<std::uint32_t>(i) * 1000u).Zeros(1200 + (i * 37) % 800).BuildString();
      if (i % 5 == 3) bytes += "[OK]\r\n";
    }
    bytes += Nmea(std::string("GPGGA,") + time + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    bytes += Nmea(std::string("GPRMC,") + time + ",A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
    bytes += Nmea("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
    bytes += Nmea("GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45");
  }
  return bytes;
}

void WriteLog(const std::filesystem::path& path, bool mixed, std::size_t megabytes) {
  const std::string pattern = Pattern(mixed);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (std::size_t written = 0; written < megabytes << 20; written += pattern.size()) {
    out.write(pattern.data(), static_cast<std::streamsize>(pattern.size()));
  }
}

// The windows on a thread of their own, pumped as a GUI thread would: every copy is taken and
// deleted; each window counts the bytes it received and notes the end packet.
class Receivers {
 public:
  explicit Receivers(int count) {
    m_thread = std::thread([this, count] {
      for (int i = 0; i < count; ++i) {
        m_windows.push_back(CreateWindowHandle([this](HWND, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
          if (message != WM_TVX_RX_PACKET) return 0;
          const std::unique_ptr<CTVXVeviROPacket> packet(reinterpret_cast<CTVXVeviROPacket*>(lParam));
          m_nBytes += packet->GetLength();
          ++m_nCopies;
          if (packet->GetKind() == PACKET_KIND_RAW && packet->GetLength() == 4 && std::memcmp(packet->GetText(), "EOF", 4) == 0 &&
              ++m_nEnds == static_cast<int>(m_windows.size())) {
            m_evEnded.SetEvent();
          }
          return 0;
        }));
      }
      m_evReady.SetEvent();
      while (!m_bStop) {
        PumpMessages();
        WaitMessage(5);
      }
      for (const HWND hWnd : m_windows) DestroyWindowHandle(hWnd);
    });
    m_evReady.Wait(-1);
  }
  ~Receivers() {
    m_bStop = true;
    m_thread.join();
  }
  const std::vector<HWND>& Windows() const { return m_windows; }
  bool WaitEnded(int timeoutMs) { return m_evEnded.Wait(timeoutMs); }
  std::uint64_t Bytes() const { return m_nBytes; }
  std::uint64_t Copies() const { return m_nCopies; }

 private:
  std::thread m_thread;
  std::vector<HWND> m_windows;
  CEvent m_evReady{true};
  CEvent m_evEnded{true};
  std::atomic<bool> m_bStop{false};
  std::atomic<int> m_nEnds{0};
  std::atomic<std::uint64_t> m_nBytes{0};
  std::atomic<std::uint64_t> m_nCopies{0};
};

struct CaseResult {
  double startMb = 0, peakMb = 0, endMb = 0, heapBeforeMb = 0, heapAfterMb = 0, seconds = 0;
  std::uint64_t copies = 0, refused = 0;
  bool complete = false;
};

CaseResult RunCase(const std::filesystem::path& log, int delay, int windows) {
  CaseResult result;
  CTVXVeviRO core;
  core.StartThread();
  Receivers receivers(windows);
  const std::string settings = log.string() + ",0,r,b,KIVO," + std::to_string(delay);
  const std::string probe = (std::filesystem::temp_directory_path() / ("zelvior_soak_probe_" + std::to_string(getpid()) + ".dat")).string();
  // The windows subscribe on the handle the playback is about to get: handles are handed out one
  // after the other and nothing else opens here.
  int next = -1;
  core.OpenDevice(DEVICE_TYPE_FILE, (probe + ",0,w,b,KIVO,0").c_str(), &next);
  core.CloseDevice(next);
  std::filesystem::remove(probe);
  ++next;
  for (const HWND hWnd : receivers.Windows()) core.SubscribeWindow(next, "ALL", DELIVERY_POST_PACKET, hWnd);

  result.startMb = ResidentMb();
  result.heapBeforeMb = HeapInUseMb();
  const int refusedBefore = GetErrorCount(kRefusedCopy);
  std::atomic<bool> sampling{true};
  std::atomic<double> peak{result.startMb};
  std::thread sampler([&] {
    while (sampling) {
      peak = std::max(peak.load(), ResidentMb());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const auto start = std::chrono::steady_clock::now();
  int handle = -1;
  if (core.OpenDevice(DEVICE_TYPE_FILE, settings.c_str(), &handle) && handle == next) {
    // A playback that loses its end packet never ends: give up once nothing has arrived for a while.
    std::uint64_t seen = ~std::uint64_t{0};
    while (!receivers.WaitEnded(10000) && receivers.Copies() != seen) seen = receivers.Copies();
    core.CloseDevice(handle);
    for (const HWND hWnd : receivers.Windows()) core.UnsubscribeWindow(handle, "ALL", hWnd);
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sampling = false;
  sampler.join();
  result.peakMb = peak;
  const std::uint64_t expected = (std::filesystem::file_size(log) + 4) * static_cast<std::uint64_t>(windows);
  result.complete = receivers.Bytes() == expected;
  result.copies = receivers.Copies();
  result.refused = static_cast<std::uint64_t>(GetErrorCount(kRefusedCopy) - refusedBefore);
  // The dispatch thread frees its warm buffers once it is through with the playback's last packets.
  result.heapAfterMb = HeapInUseMb();
  for (int i = 0; i < 50 && result.heapAfterMb > result.heapBeforeMb; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    result.heapAfterMb = HeapInUseMb();
  }
  result.endMb = ResidentMb();
  return result;
}

struct Case {
  std::string kind;
  int delay;
  int windows;
  pid_t pid = 0;
  std::filesystem::path out;
};

}  // namespace

int main(int argc, char** argv) {
  if (HasOption(argc, argv, "--case")) {
    const int delay = std::atoi(OptionValue(argc, argv, "--delay", "0").c_str());
    const int windows = std::atoi(OptionValue(argc, argv, "--windows", "1").c_str());
    const CaseResult r = RunCase(OptionValue(argc, argv, "--log", ""), delay, windows);
    std::printf("%.1f %.1f %.1f %.2f %.2f %.1f %llu %llu %d\n", r.startMb, r.peakMb, r.endMb, r.heapBeforeMb, r.heapAfterMb,
                r.seconds, static_cast<unsigned long long>(r.copies), static_cast<unsigned long long>(r.refused), r.complete ? 1 : 0);
    return 0;
  }

  const std::size_t megabytes = static_cast<std::size_t>(std::atol(OptionValue(argc, argv, "--size-mb", "1024").c_str()));
  const int jobs = std::max(1, std::atoi(OptionValue(argc, argv, "--jobs", "1").c_str()));
  const auto folder = std::filesystem::temp_directory_path();
  const std::string stem = "zelvior_soak_" + std::to_string(getpid()) + "_";
  const std::filesystem::path logs[2] = {folder / (stem + "nmea.dat"), folder / (stem + "mixed.dat")};
  std::printf("Writing a %zu MB NMEA-only log and a %zu MB mixed log in %s\n", megabytes, megabytes, folder.c_str());
  std::fflush(stdout);
  WriteLog(logs[0], false, megabytes);
  WriteLog(logs[1], true, megabytes);

  std::vector<Case> cases;
  for (const char* kind : {"nmea", "mixed"}) {
    for (const int delay : {0, 1}) {
      for (const int windows : {1, 8}) cases.push_back({kind, delay, windows, 0, {}});
    }
  }
  // Each case in a process of its own; up to jobs of them at a time.
  std::size_t started = 0, finished = 0;
  std::vector<std::size_t> running;
  while (finished < cases.size()) {
    while (started < cases.size() && running.size() < static_cast<std::size_t>(jobs)) {
      Case& c = cases[started];
      c.out = folder / (stem + std::to_string(started) + ".out");
      const std::string log = (c.kind == "nmea" ? logs[0] : logs[1]).string();
      c.pid = fork();
      if (c.pid == 0) {
        if (!std::freopen(c.out.c_str(), "w", stdout)) _exit(2);
        const std::string delay = std::to_string(c.delay), windows = std::to_string(c.windows);
        execl("/proc/self/exe", argv[0], "--case", c.kind.c_str(), "--delay", delay.c_str(), "--windows", windows.c_str(),
              "--log", log.c_str(), static_cast<char*>(nullptr));
        _exit(2);
      }
      running.push_back(started++);
    }
    int status = 0;
    const pid_t done = wait(&status);
    const auto it = std::find_if(running.begin(), running.end(), [&](std::size_t i) { return cases[i].pid == done; });
    if (it != running.end()) {
      running.erase(it);
      ++finished;
    }
  }

  std::printf("\n%-6s %5s %7s %9s %9s %9s %9s %11s %11s %8s %12s %8s\n", "log", "delay", "windows", "start MB", "peak MB",
              "end MB", "rise MB", "heap before", "heap after", "seconds", "copies", "refused");
  bool allGood = true;
  double worstRise = 0;
  for (const Case& c : cases) {
    CaseResult r;
    int complete = 0;
    unsigned long long copies = 0, refused = 0;
    std::ifstream in(c.out);
    const bool read = static_cast<bool>(in >> r.startMb >> r.peakMb >> r.endMb >> r.heapBeforeMb >> r.heapAfterMb >> r.seconds >>
                                        copies >> refused >> complete);
    std::filesystem::remove(c.out);
    if (!read) {
      std::printf("%-6s %5d %7d   (the case failed)\n", c.kind.c_str(), c.delay, c.windows);
      allGood = false;
      continue;
    }
    const double rise = r.peakMb - r.startMb;
    worstRise = std::max(worstRise, rise);
    allGood = allGood && complete == 1 && refused == 0 && rise <= kPeakBoundMb;
    std::printf("%-6s %5d %7d %9.1f %9.1f %9.1f %9.1f %11.2f %11.2f %8.1f %12llu %8llu%s\n", c.kind.c_str(), c.delay, c.windows,
                r.startMb, r.peakMb, r.endMb, rise, r.heapBeforeMb, r.heapAfterMb, r.seconds, copies, refused,
                complete == 1 ? "" : "  (not every byte reached every window)");
  }
  std::printf("\nGoal: resident memory rises at most %.0f MB above the start whatever the log's size, and nothing is refused.\n",
              kPeakBoundMb);
  std::printf("Worst rise: %.1f MB. %s\n", worstRise, allGood ? "Every case met the goal." : "SOME CASE MISSED THE GOAL.");
  std::printf("Baseline before a playback waited for room (256 MB logs, measured on this machine): the NMEA-only log rose\n"
              "to 357 to 626 MB resident and left 6 to 288 MB of heap in use after the playback; the mixed log at delay 0\n"
              "rose to 195 to 442 MB; up to 47 %% of the copies into eight windows were refused (both logs at delay 0, and the\n"
              "NMEA-only one at 1 ms, which it plays unpaced).\n");
  if (!HasOption(argc, argv, "--keep-logs")) {
    for (const auto& log : logs) std::filesystem::remove(log);
  }
  return allGood ? 0 : 1;
}
