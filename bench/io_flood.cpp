// bench-links: io messages platform zelvior_test_support
// Link flood: a peer on 127.0.0.1 pours receiver output (bracketed binary frames, replies and NMEA)
// or noise into a TCP or UDP link as fast as the link takes it, for a while, through the real I/O
// core and its Ethernet device, into eight windows on a thread of their own that handle every copy
// as a busy GUI thread would (a little work each). Then the peer falls silent for a while. For each
// case it prints what the link read and what reached a window (MB/s), the share of what was read
// that never reached the windows, and the resident memory at the start, its peak during the flood,
// at the flood's end and once the flood has settled (the heap in use beside it).
//
// What the road may hold is bounded whatever the link brings: the receive queue (twice
// VEVIRO_RECEIVE_QUEUE_BYTES while the dispatch thread delivers what it took) and the windows'
// queue (VEVIRO_WINDOW_COPIES copies of at most 2 KB). The program checks each case against a
// fixed bound on the peak above the start, kPeakBoundMb, and that the memory returns to within
// kSettledBoundMb of the start once the flood is over.
//
// Each case runs in a process of its own, so its figures start from a fresh heap:
//   bench_io_flood [--seconds N] [--quiet N] [--work-us N]   every case (10 s of flood, 3 s quiet)
//   bench_io_flood --case tcp|udp --noise 0|1 [--seconds N] [--quiet N] [--work-us N]   one case
//
// Baseline before the road had bounds (this machine, 1 s of flood, 2 us of work a copy): TCP with
// receiver output rose 101 MB in that second and still held 86 MB once quiet; TCP noise rose 40 MB,
// UDP 37 and 28 MB, and none gave it back. Of what the link read, 40 to 92 % never reached the
// windows: their full queues refused the copies, and nothing told anyone.

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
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

#include "io/TVXVeviRO.h"
#include "io/TVXVeviRODeviceEthernet.h"
#include "io/TVXVeviROPortDevices.h"
#include "platform/Sync.h"
#include "platform/Window.h"
#include "tests/common/FrameBuilder.h"

namespace {

constexpr double kPeakBoundMb = 32;
constexpr double kSettledBoundMb = 8;
constexpr int kWindows = 8;

double ResidentMegabytes() {
  long size = 0, resident = 0;
  std::ifstream statm("/proc/self/statm");
  if (!(statm >> size >> resident)) return 0;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

double HeapMegabytes() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / 1048576.0;
}

// About 1 MB of what the link carries, sent again and again.
std::string Payload(bool noise) {
  std::string bytes;
  for (std::uint32_t i = 0; bytes.size() < (1u << 20); ++i) {
    if (noise) {
      bytes += "stray bytes of a line that carries no frame at all " + std::to_string(i) + "\r\n";
      continue;
    }
    bytes += FrameBuilder(i % 4 == 3 ? "[MEAS1B]" : "[PVT1B]").Version(1).Week(2200).TowMs(i * 100u).Zeros(60 + (i * 53) % 700).BuildString();
    if (i % 3 == 1) bytes += "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n";
    if (i % 7 == 2) bytes += "[OK]\r\n";
  }
  return bytes;
}

// The eight windows on their own thread: each takes every copy and spends a little time on it.
class CBusyWindows {
 public:
  explicit CBusyWindows(int workUs) {
    m_thread = std::thread([this, workUs] {
      for (int i = 0; i < kWindows; ++i) {
        m_windows.push_back(CreateWindowHandle([this, workUs](HWND, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
          if (message == WM_TVX_RX_PACKET) {
            const std::unique_ptr<CTVXVeviROPacket> copy(reinterpret_cast<CTVXVeviROPacket*>(lParam));
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(workUs);
            while (std::chrono::steady_clock::now() < until) {
            }
            m_nBytes += copy->GetLength();
          }
          return 0;
        }));
      }
      m_evReady.SetEvent();
      for (; !m_bStop; WaitMessage(5)) PumpMessages();
      for (const HWND window : m_windows) DestroyWindowHandle(window);
    });
    m_evReady.Wait(-1);
  }
  ~CBusyWindows() {
    m_bStop = true;
    m_thread.join();
  }
  const std::vector<HWND>& Handles() const { return m_windows; }
  // What all the windows together took.
  std::uint64_t Bytes() const { return m_nBytes; }

 private:
  std::thread m_thread;
  std::vector<HWND> m_windows;
  CEvent m_evReady{true};
  std::atomic<bool> m_bStop{false};
  std::atomic<std::uint64_t> m_nBytes{0};
};

struct SFloodFigures {
  double startMb = 0, peakMb = 0, floodEndMb = 0, settledMb = 0, heapStartMb = 0, heapSettledMb = 0;
  double readMbps = 0, shownMbps = 0, droppedPct = 0;
  bool ran = false;
};

SFloodFigures Flood(bool tcp, bool noise, int seconds, int quietSeconds, int workUs) {
  SFloodFigures figures;
  const std::string payload = Payload(noise);
  RegisterVeviROPortDevices();
  CTVXVeviRO core;
  core.StartThread();
  CBusyWindows windows(workUs);

  // The peer: a listener for the link's TCP connection, or a UDP socket that sends to its port.
  const int peer = socket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(peer, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(peer, reinterpret_cast<sockaddr*>(&address), &size);
  if (tcp) listen(peer, 1);
  const std::string settings = "127.0.0.1," + std::to_string(ntohs(address.sin_port)) + (tcp ? ",1" : ",2");
  int link = -1;
  if (!core.OpenDevice(DEVICE_TYPE_ETHERNET, settings.c_str(), &link)) return figures;
  CTVXVeviRODevice* device = core.FindDevice(link);
  int sender = peer;
  if (tcp) {
    sender = accept(peer, nullptr, nullptr);
  } else {
    address.sin_port = htons(static_cast<std::uint16_t>(dynamic_cast<CTVXVeviRODeviceEthernet*>(device)->GetLocalPort()));
    connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  for (const HWND window : windows.Handles()) core.SubscribeWindow(link, "ALL", DELIVERY_POST_PACKET, window);

  figures.startMb = ResidentMegabytes();
  figures.heapStartMb = HeapMegabytes();
  std::atomic<bool> flooding{true};
  std::atomic<double> peak{figures.startMb};
  std::thread sampler([&] {
    while (flooding) {
      peak = std::max(peak.load(), ResidentMegabytes());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  std::thread pour([&] {
    // Datagrams of 1400 bytes, or the whole payload on the stream.
    for (std::size_t at = 0; flooding; at = (at + 1400) % (payload.size() - 1400)) {
      if (tcp ? send(sender, payload.data(), payload.size(), MSG_NOSIGNAL) < 0 : send(sender, payload.data() + at, 1400, 0) < 0) {
        if (errno != ENOBUFS && errno != EAGAIN) break;
      }
    }
  });
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  flooding = false;
  pour.join();
  sampler.join();
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.peakMb = std::max(peak.load(), ResidentMegabytes());
  figures.floodEndMb = ResidentMegabytes();
  // The windows catch up while the peer is silent; the road frees what the flood left warm.
  std::this_thread::sleep_for(std::chrono::seconds(quietSeconds));
  figures.settledMb = ResidentMegabytes();
  figures.heapSettledMb = HeapMegabytes();
  const double read = static_cast<double>(device->GetReceivedBytes());
  const double shown = static_cast<double>(windows.Bytes()) / kWindows;
  figures.readMbps = read / elapsed / 1048576.0;
  figures.shownMbps = shown / elapsed / 1048576.0;
  figures.droppedPct = read > 0 ? 100.0 * (read - shown) / read : 0;
  figures.ran = true;
  core.CloseDevice(link);
  if (sender != peer) close(sender);
  close(peer);
  return figures;
}

std::string Arg(int argc, char** argv, const char* name, const char* otherwise) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  }
  return otherwise;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string seconds = Arg(argc, argv, "--seconds", "10");
  const std::string quiet = Arg(argc, argv, "--quiet", "3");
  const std::string work = Arg(argc, argv, "--work-us", "2");
  if (Arg(argc, argv, "--case", "")[0] != '\0') {
    const SFloodFigures f = Flood(Arg(argc, argv, "--case", "") == "tcp", Arg(argc, argv, "--noise", "0") == "1",
                                  std::atoi(seconds.c_str()), std::atoi(quiet.c_str()), std::atoi(work.c_str()));
    std::printf("%d %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f\n", f.ran ? 1 : 0, f.startMb, f.peakMb, f.floodEndMb,
                f.settledMb, f.heapStartMb, f.heapSettledMb, f.readMbps, f.shownMbps, f.droppedPct);
    return 0;
  }

  std::printf("%s s of flood into %d windows (%s us of work a copy), then %s s quiet; a case at a time\n\n",
              seconds.c_str(), kWindows, work.c_str(), quiet.c_str());
  std::printf("%-4s %-8s %9s %9s %10s %9s %9s %9s %11s %10s %10s %9s\n", "link", "carries", "start MB", "peak MB",
              "flood end", "settled", "rise MB", "heap MB", "heap after", "read MB/s", "shown MB/s", "dropped");
  bool allGood = true;
  for (const char* link : {"tcp", "udp"}) {
    for (const char* noise : {"0", "1"}) {
      const auto out = std::filesystem::temp_directory_path() / ("zelvior_flood_" + std::to_string(getpid()) + ".out");
      std::fflush(stdout);
      const pid_t child = fork();
      if (child == 0) {
        if (!std::freopen(out.c_str(), "w", stdout)) _exit(2);
        execl("/proc/self/exe", argv[0], "--case", link, "--noise", noise, "--seconds", seconds.c_str(), "--quiet",
              quiet.c_str(), "--work-us", work.c_str(), static_cast<char*>(nullptr));
        _exit(2);
      }
      int status = 0;
      waitpid(child, &status, 0);
      SFloodFigures f;
      int ran = 0;
      std::ifstream in(out);
      const bool read = static_cast<bool>(in >> ran >> f.startMb >> f.peakMb >> f.floodEndMb >> f.settledMb >> f.heapStartMb >>
                                          f.heapSettledMb >> f.readMbps >> f.shownMbps >> f.droppedPct);
      std::filesystem::remove(out);
      const char* carries = noise[0] == '1' ? "noise" : "messages";
      if (!read || ran != 1) {
        std::printf("%-4s %-8s   (the case failed)\n", link, carries);
        allGood = false;
        continue;
      }
      const double rise = f.peakMb - f.startMb;
      allGood = allGood && rise <= kPeakBoundMb && f.settledMb - f.startMb <= kSettledBoundMb;
      std::printf("%-4s %-8s %9.1f %9.1f %10.1f %9.1f %9.1f %9.1f %11.1f %10.1f %10.1f %8.1f%%\n", link, carries, f.startMb,
                  f.peakMb, f.floodEndMb, f.settledMb, rise, f.heapStartMb, f.heapSettledMb, f.readMbps, f.shownMbps,
                  f.droppedPct);
    }
  }
  std::printf("\nGoal: resident memory rises at most %.0f MB above the start during the flood, and comes back to within\n"
              "%.0f MB of the start once it is over. %s\n",
              kPeakBoundMb, kSettledBoundMb, allGood ? "Every case met the goal." : "SOME CASE MISSED THE GOAL.");
  return allGood ? 0 : 1;
}
