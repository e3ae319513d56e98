// bench-links: io messages platform
// Feed throughput of the three stream processors on a mixed stream of 16 MB ("noisy": bracketed
// binary frames, ASCII replies, NMEA sentences, byte frames, KF7316 frames, noise with stray "["
// bytes and broken frames), and of the bracketed framer on a stream of its own frames alone
// ("clean": binary frames, replies and sentences as a receiver sends them), fed in reads of 2048
// bytes and drained after each read as a device does (all of a read's packets taken at once),
// beside a memchr scan of the same buffer from "[" to "[". Every repetition runs the memchr scan
// and then the framer over the warm buffer, timed in thread CPU time, and the fastest of each is
// kept, so the counter "of_memchr" (the framer's speed as a fraction of the scan's) does not swing
// with one slow baseline. The bracketed framer should reach at least 0.20 on both streams.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstring>
#include <memory>

#include "tests/io/StreamSamples.h"

namespace {

const samples::Bytes& NoisyStream() {
  static const samples::Bytes data = [] {
    samples::MixedStream stream(2024);
    stream.Generate(16u << 20);
    return stream.data;
  }();
  return data;
}

const samples::Bytes& CleanStream() {
  static const samples::Bytes data = [] {
    samples::MixedStream stream(2025, true, samples::Framer::Kivo);
    for (int item = 0; stream.data.size() < (16u << 20); ++item) {
      if (item % 4 == 2) {
        stream.AddAscii();
      } else if (item % 4 == 3) {
        stream.AddNmea();
      } else {
        stream.AddBinary();
      }
    }
    return stream.data;
  }();
  return data;
}

const samples::Bytes& Stream(bool clean) { return clean ? CleanStream() : NoisyStream(); }

// Every "[" of the buffer found with memchr: the scan a framer would need at the least.
std::size_t MemchrScan(const samples::Bytes& data) {
  std::size_t found = 0;
  const std::uint8_t* p = data.data();
  const std::uint8_t* const end = p + data.size();
  while (p < end) {
    const void* hit = std::memchr(p, '[', static_cast<std::size_t>(end - p));
    if (!hit) break;
    ++found;
    p = static_cast<const std::uint8_t*>(hit) + 1;
  }
  return found;
}

// The calling thread's CPU seconds for one run: on a shared machine the time the thread was not
// running would otherwise swing either side of the ratio.
template <typename Run>
double Seconds(Run&& run) {
  const auto now = [] {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  };
  const double start = now();
  run();
  return now() - start;
}

void BM_MemchrScan(benchmark::State& state, bool clean) {
  const auto& data = Stream(clean);
  for (auto _ : state) benchmark::DoNotOptimize(MemchrScan(data));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void BM_Feed(benchmark::State& state, samples::Framer framer, bool clean) {
  const auto& data = Stream(clean);
  std::unique_ptr<CTVXVeviROStreamProc> proc(samples::NewStreamProc(framer, 1));
  CTVXVeviROPacketBatch batch;
  std::size_t packets = 0;
  double best = 1e9;
  double bestMemchr = 1e9;
  for (auto _ : state) {
    state.PauseTiming();
    bestMemchr = std::min(bestMemchr, Seconds([&] { benchmark::DoNotOptimize(MemchrScan(data)); }));
    state.ResumeTiming();
    best = std::min(best, Seconds([&] {
      for (std::size_t off = 0; off < data.size(); off += 2048) {
        if (proc->Feed(data.data() + off, std::min<std::size_t>(2048, data.size() - off)) != VEVIRO_PACKETS_READY) continue;
        batch.Clear();
        packets += proc->TakePackets(batch);
        benchmark::DoNotOptimize(batch);
      }
    }));
  }
  benchmark::DoNotOptimize(packets);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
  state.counters["of_memchr"] = bestMemchr / best;
  state.counters["packets"] = static_cast<double>(packets) / static_cast<double>(state.iterations());
}

BENCHMARK_CAPTURE(BM_MemchrScan, noisy, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MemchrScan, clean, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Feed, Kivo_noisy, samples::Framer::Kivo, false)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_Feed, Kivo_clean, samples::Framer::Kivo, true)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_Feed, ByteFrames, samples::Framer::Byte, false)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(BM_Feed, KF7316, samples::Framer::KF7316, false)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
