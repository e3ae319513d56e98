// bench-links: io messages platform zelvior_test_support
// Delivery cost: packets per second from a playback file device at delay 0 through the core's
// queue and dispatch thread into window queues, drained by a pumping thread, with 1 and with 8
// windows subscribed to "ALL" (each packet then travels 1 or 8 times). Beside it the bracketed
// framer alone on the same bytes in the same chunks: the ratio of the two rates is what delivery
// costs. Every iteration times one playback from its start to the last packet a window received
// and, while the timing is paused, the framer alone over the same bytes (in the thread's CPU time).
// Counters: "per_s" copies a second over all playbacks together, "best_per_s" in the fastest one,
// "refused" the copies a full window queue refused per playback and "refused_pct" their share of
// the copies due (a playback waits for room, so both must be 0), "complete" the playbacks that
// delivered every copy, "framer_per_s" the framer's packets a second in its fastest run,
// "of_framer" the ratio of best_per_s to it, "delivered" copies per playback.
//
// Baseline before a playback waited for room (measured on this machine, one run of 15 playbacks):
// into 8 windows 36 % of copies were refused (63 k of 174 k a playback) and 3 of 15 playbacks were
// complete; into 1 window 0.7 %.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/messages_timing.h"
#include "io/TVXErrorCounters.h"
#include "io/TVXVeviRO.h"
#include "io/TVXVeviROKivoStreamProc.h"
#include "io/VeviROStatus.h"
#include "platform/Sync.h"
#include "platform/Window.h"
#include "tests/common/FrameBuilder.h"

namespace {

// The failure number of a copy a full window queue refused.
constexpr int kRefusedCopy = 5;

// About 4 MB of receiver output: bracketed binary frames of varied sizes, ASCII replies and NMEA.
const std::string& LogBytes() {
  static const std::string log = [] {
    std::string bytes;
    for (int i = 0; bytes.size() < (4u << 20); ++i) {
      FrameBuilder builder(i % 3 == 2 ? "[MEAS1B]" : "[PVT1B]");
      builder.Version(1).Week(2200).TowMs(static_cast<std::uint32_t>(i) * 100u).Zeros(40 + (i * 37) % 400);
      bytes += builder.BuildString();
      if (i % 4 == 1) bytes += "$GPGGA,120000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,,*4B\r\n";
      if (i % 5 == 3) bytes += "[OK]\r\n";
    }
    return bytes;
  }();
  return log;
}

const std::filesystem::path& LogFile() {
  static const std::filesystem::path path = [] {
    const auto file = std::filesystem::temp_directory_path() / ("zelvior_bench_delivery_" + std::to_string(getpid()) + ".dat");
    std::ofstream(file, std::ios::binary).write(LogBytes().data(), static_cast<std::streamsize>(LogBytes().size()));
    return file;
  }();
  return path;
}

// Packets the framer makes of the log in 2048-byte reads (the file device's end packet not counted).
std::size_t FramePackets(const std::string& bytes) {
  CTVXVeviROKivoStreamProc proc;
  CTVXVeviROPacket packet;
  std::size_t count = 0;
  for (std::size_t at = 0; at < bytes.size(); at += 2048) {
    const std::size_t n = std::min<std::size_t>(2048, bytes.size() - at);
    if (proc.Feed(bytes.data() + at, n) == VEVIRO_PACKETS_READY) {
      while (proc.HasPacket()) {
        proc.PopPacket(packet);
        ++count;
      }
    }
  }
  return count;
}

void BM_FramerAlone(benchmark::State& state) {
  const std::string& bytes = LogBytes();
  std::size_t packets = 0;
  for (auto _ : state) {
    packets = FramePackets(bytes);
    benchmark::DoNotOptimize(packets);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * packets));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_FramerAlone)->Unit(benchmark::kMillisecond);

// A thread that owns the subscribed windows and pumps their queue until told to stop.
class PumpThread {
 public:
  explicit PumpThread(int windows) {
    m_thread = std::thread([this, windows] {
      for (int i = 0; i < windows; ++i) {
        m_windows.push_back(CreateWindowHandle([this](HWND, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
          if (message == WM_TVX_RX_PACKET) {
            auto* packet = reinterpret_cast<CTVXVeviROPacket*>(lParam);
            // Counted before the end is told, so that whoever wakes to it finds every copy counted.
            ++m_delivered;
            m_lastDelivery = std::chrono::steady_clock::now().time_since_epoch().count();
            if (packet->GetKind() == PACKET_KIND_RAW && packet->GetLength() == 4 &&
                std::string(packet->GetText(), 4) == std::string("EOF\0", 4)) {
              if (++m_ends == static_cast<int>(m_windows.size())) m_allEnded.SetEvent();
            }
            delete packet;
          }
          return 0;
        }));
      }
      m_ready.SetEvent();
      while (!m_stop) {
        PumpMessages();
        WaitMessage(5);
      }
      for (const HWND hWnd : m_windows) DestroyWindowHandle(hWnd);
    });
    m_ready.Wait(-1);
  }
  ~PumpThread() {
    m_stop = true;
    m_thread.join();
  }
  const std::vector<HWND>& Windows() const { return m_windows; }
  std::size_t Delivered() const { return m_delivered; }
  // When the last packet arrived.
  std::chrono::steady_clock::time_point LastDelivery() const {
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(m_lastDelivery.load()));
  }
  // Waits until every window has received the end packet, or the time limit passed.
  bool WaitAllEnded(int timeoutMs) { return m_allEnded.Wait(timeoutMs); }
  void Reset() {
    m_allEnded.ResetEvent();
    m_ends = 0;
    m_delivered = 0;
  }

 private:
  std::thread m_thread;
  std::vector<HWND> m_windows;
  CEvent m_ready{true};
  CEvent m_allEnded{true};
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_ends{0};
  std::atomic<std::size_t> m_delivered{0};
  std::atomic<std::chrono::steady_clock::rep> m_lastDelivery{0};
};

void BM_FileDeviceDelivery(benchmark::State& state) {
  const int subscribers = static_cast<int>(state.range(0));
  const std::string settings = LogFile().string() + ",0,r,b,KIVO,0";
  const std::size_t expected = (FramePackets(LogBytes()) + 1) * static_cast<std::size_t>(subscribers);
  CTVXVeviRO core;
  core.StartThread();
  PumpThread pump(subscribers);
  std::size_t delivered = 0;
  std::size_t refused = 0;
  const std::size_t framed = FramePackets(LogBytes());
  double bestFramer = 1e30;
  double bestRate = 0;
  double allSeconds = 0;
  int complete = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bestFramer = std::min(bestFramer, BestSeconds(1, [] { benchmark::DoNotOptimize(FramePackets(LogBytes())); }));
    pump.Reset();
    const int refusedBefore = GetErrorCount(kRefusedCopy);
    int handle = -1;
    if (!core.OpenDevice(DEVICE_TYPE_FILE, settings.c_str(), &handle, true)) {
      state.SkipWithError("the playback did not open");
      break;
    }
    for (const HWND hWnd : pump.Windows()) core.SubscribeWindow(handle, "ALL", DELIVERY_POST_PACKET, hWnd);
    state.ResumeTiming();

    const auto start = std::chrono::steady_clock::now();
    core.StartDevice(handle);
    // A window whose queue was full when its end packet came never sees it: stop waiting once
    // nothing has arrived for a while (the refusals are counted below).
    std::size_t seen = 0;
    while (!pump.WaitAllEnded(100) && pump.Delivered() != seen) seen = pump.Delivered();
    const std::chrono::duration<double> playback = pump.LastDelivery() - start;

    state.PauseTiming();
    allSeconds += playback.count();
    if (pump.Delivered() == expected) {
      bestRate = std::max(bestRate, static_cast<double>(expected) / playback.count());
      ++complete;
    }
    core.CloseDevice(handle);
    for (const HWND hWnd : pump.Windows()) core.UnsubscribeWindow(handle, "ALL", hWnd);
    delivered += pump.Delivered();
    refused += static_cast<std::size_t>(GetErrorCount(kRefusedCopy) - refusedBefore);
    state.ResumeTiming();
  }
  const double playbacks = static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(delivered));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * LogBytes().size()));
  const double framerPerSecond = static_cast<double>(framed) / bestFramer;
  state.counters["per_s"] = allSeconds > 0 ? static_cast<double>(delivered) / allSeconds : 0;
  state.counters["best_per_s"] = bestRate;
  state.counters["refused"] = static_cast<double>(refused) / playbacks;
  state.counters["refused_pct"] = 100.0 * static_cast<double>(refused) / (playbacks * static_cast<double>(expected));
  state.counters["complete"] = complete;
  state.counters["framer_per_s"] = framerPerSecond;
  state.counters["of_framer"] = bestRate / framerPerSecond;
  state.counters["delivered"] = static_cast<double>(delivered) / playbacks;
}
BENCHMARK(BM_FileDeviceDelivery)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(LogFile());
  return 0;
}
