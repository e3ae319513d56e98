// bench-links: platform
// Throughput of the window message queue: posting and pumping on one thread, posting from another
// thread while the owner pumps, and a cross-thread SendMessage round trip. And how long a GUI
// thread's own events (input, painting) wait at most while a flood of slow deliveries is queued.
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>

#include "platform/Sync.h"
#include "platform/Thread.h"
#include "platform/Window.h"

namespace {

constexpr UINT WM_BENCH = WM_APP + 7;

void BM_PostAndPumpSameThread(benchmark::State& state) {
  std::int64_t handled = 0;
  const HWND hWnd = CreateWindowHandle([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    ++handled;
    return 0;
  });
  const auto batch = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) PostMessage(hWnd, WM_BENCH, i, 0);
    PumpMessages();
  }
  DestroyWindowHandle(hWnd);
  state.SetItemsProcessed(handled);
}
BENCHMARK(BM_PostAndPumpSameThread)->Arg(1)->Arg(100)->Arg(1000);

void BM_PostFromAnotherThread(benchmark::State& state) {
  std::atomic<std::int64_t> handled{0};
  const HWND hWnd = CreateWindowHandle([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    handled.fetch_add(1, std::memory_order_relaxed);
    return 0;
  });
  constexpr int batch = 1000;
  for (auto _ : state) {
    const auto target = handled.load() + batch;
    CThread poster([&] {
      for (int i = 0; i < batch;) {
        if (PostMessage(hWnd, WM_BENCH, i, 0)) ++i;  // a full queue refuses: try again
      }
    });
    while (handled.load() < target) {
      WaitMessage(-1);
      PumpMessages();
    }
  }
  DestroyWindowHandle(hWnd);
  state.SetItemsProcessed(handled.load());
}
BENCHMARK(BM_PostFromAnotherThread)->UseRealTime();

void BM_CrossThreadSend(benchmark::State& state) {
  CEvent ready(true);
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> target{0};
  CThread owner([&] {
    const HWND hWnd =
        CreateWindowHandle([](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT { return static_cast<LRESULT>(wParam); });
    target = hWnd.value;
    ready.SetEvent();
    while (!stop) {
      WaitMessage(10);
      PumpMessages();
    }
    DestroyWindowHandle(hWnd);
  });
  ready.Wait();
  for (auto _ : state) benchmark::DoNotOptimize(SendMessage(HWND{target}, WM_BENCH, 1, 0));
  stop = true;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CrossThreadSend)->UseRealTime();

// A GUI event loop gets its own events (input, painting) only between two pumps, so the longest
// single PumpMessages is the longest they wait. 1000 deliveries of about half a millisecond each are
// queued at once, as a fast playback into slow views queues them. Counters: "longest_ms" the
// longest pump; "all_ms" the time for all of them, which is what one pump took before pumps were
// sliced (the baseline: the event loop then waited all of it).
void BM_PumpUnderAFloodOfSlowMessages(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const HWND hWnd = CreateWindowHandle([](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_BENCH) {
      for (const auto until = Clock::now() + std::chrono::microseconds(500); Clock::now() < until;) {
      }
    }
    return 0;
  });
  double longest = 0;
  double all = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) PostMessage(hWnd, WM_BENCH, i, 0);
    const auto start = Clock::now();
    for (auto pump = Clock::now(); PumpMessages(); pump = Clock::now()) {
      longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - pump).count());
    }
    all += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  DestroyWindowHandle(hWnd);
  state.counters["longest_ms"] = longest;
  state.counters["all_ms"] = all / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PumpUnderAFloodOfSlowMessages)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
