// bench-links: rinex zelvior_test_support
// Converting a generated 24-hour bracketed log at 1 Hz (12 GPS and 8 GLONASS satellites; MEAS1B
// every second, PVT1B every second, EPHEM1B every two hours per GPS satellite and every half hour
// per GLONASS satellite, a GLONASS ALM1B every quarter hour) into RINEX observation and
// navigation files. Reports epochs per second and heap allocations per epoch of the whole run.
// The log (about 60 MB) is written to a temporary folder at start and removed at exit. The same
// for a log of the earlier receiver generation's blocks (12 dual-frequency GPS satellites every
// second, their ephemerides every two hours; about 26 MB), which its reader takes byte by byte.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <unistd.h>

#include "rinex/RinexEngine.h"
#include "tests/rinex/RinexLogBuilder.h"

// Every allocation of the program is counted. The replacement pair below takes its memory from
// malloc; GCC cannot see that the pair matches and would warn at every delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace rinextest;

constexpr int kWeek = 2300;
constexpr double kT0 = 345600.0;
constexpr int kEpochs = 86400;

class BenchLog {
 public:
  explicit BenchLog(bool legacy) {
    m_dir = std::filesystem::temp_directory_path() /
            ("zelvior_bench_rinex_" + std::to_string(::getpid()) + (legacy ? "_legacy" : "_bracketed"));
    std::filesystem::create_directories(m_dir / "out");
    m_path = m_dir / "DAY.LOG";
    std::FILE* f = std::fopen(m_path.c_str(), "wb");
    if (legacy) {
      WriteLegacy(f);
    } else {
      WriteBracketed(f);
    }
    std::fclose(f);
  }
  ~BenchLog() {
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  const std::filesystem::path& Path() const { return m_path; }
  std::filesystem::path OutDir() const { return m_dir / "out"; }

 private:
  static void WriteLegacy(std::FILE* f) {
    auto put = [f](const std::string& s) { std::fwrite(s.data(), 1, s.size(), f); };
    put(LegacyPositionBlock(0.84, 0.2, 520.0f));
    put(LegacyIonosphereBlock());
    for (int i = 0; i < kEpochs; ++i) {
      const double t = kT0 + i;
      if (i % 7200 == 0) {
        for (int prn = 1; prn <= 12; ++prn) put(LegacyEphemerisBlock(LegacyKepler(prn), static_cast<std::uint32_t>(t)));
      }
      std::vector<LegacyDualEntry> entries;
      for (int prn = 1; prn <= 12; ++prn) {
        const auto code = static_cast<std::uint32_t>(1600000000u + prn * 10000000u + i * 1600u);
        entries.push_back({prn, true, true, code, (i * 7 + prn) % 256, 0, 5, -7, (i * 3) % 256 - 128, 0, 6});
      }
      put(LegacyMeasurementBlock(t, entries));
    }
  }

  static void WriteBracketed(std::FILE* f) {
    const Vec3 receiver = GeodeticToEcef(48.1, 11.6, 520.0);
    const auto gps = MakeGpsConstellation(12, kWeek, kT0, receiver, 48.1, 11.6);
    std::array<int, 25> channels{};
    for (int slot = 1; slot <= 24; ++slot) channels[static_cast<std::size_t>(slot)] = slot % 14 - 7;
    auto put = [f](const std::string& s) { std::fwrite(s.data(), 1, s.size(), f); };
    for (int i = 0; i < kEpochs; ++i) {
      const double t = kT0 + i;
      const auto towMs = static_cast<std::uint32_t>(t * 1000);
      if (i % 7200 == 0) {
        for (Kepler k : gps) {
          k.toe = k.toc = std::floor(t / 16) * 16;
          put(GpsEphemFrame(kWeek, towMs, k));
        }
      }
      if (i % 1800 == 0) {
        for (int slot = 1; slot <= 8; ++slot) {
          GlonassEph g;
          g.slot = slot;
          g.channel = channels[static_cast<std::size_t>(slot)];
          g.tbIndex = static_cast<std::uint32_t>((static_cast<int>(t) % 86400) / 900);
          g.x = 10000.0 + slot;
          g.y = -15000.0;
          g.z = 17000.0;
          put(GlonassEphemFrame(kWeek, towMs, g));
        }
      }
      if (i % 900 == 0) put(GlonassAlmanacFrame(kWeek, towMs, channels));
      put(Pvt1bFrame(kWeek, towMs, true, 48.1, 11.6, 520.0));
      std::vector<SatSignals> sats;
      for (const Kepler& k : gps) {
        const Vec3 s = SatellitePosition(k, t - 0.07, nullptr);
        const double r = std::sqrt((s.x - receiver.x) * (s.x - receiver.x) + (s.y - receiver.y) * (s.y - receiver.y) +
                                   (s.z - receiver.z) * (s.z - receiver.z));
        sats.push_back({k.prn, {{0, 0, r, 0.5, 45, 0, true}, {0, 1, r + 0.3, 0, 42, 0, true}, {1, 1, r + 1.1, -0.5, 38, 0, true}}});
      }
      for (int slot = 1; slot <= 8; ++slot) {
        const double r = 2.0e7 + 1.0e6 * std::sin(t / 3000.0 + slot);
        sats.push_back({slot + 37, {{0, 0, r, 0.25, 44, 0, true}, {1, 0, r + 0.8, 0.75, 40, 0, true}}});
      }
      put(Meas1bFrame(kWeek, towMs, sats));
    }
  }

  std::filesystem::path m_dir;
  std::filesystem::path m_path;
};

void ConvertDay(benchmark::State& state, const BenchLog& log) {
  long allocations = 0;
  for (auto _ : state) {
    RinexOptions options;
    options.inputFile = std::fopen(log.Path().c_str(), "rb");
    options.outputStemDirectory = log.OutDir().string() + "/";
    options.inputTitle = "DAY";
    RinexRunReport report;
    const long before = g_allocations.load();
    const RinexResult result = ConvertToRinex(options, &report);
    allocations += g_allocations.load() - before;
    if (result != RINEX_RESULT_COMPLETED) state.SkipWithError(report.failure.c_str());
  }
  state.counters["epochs/s"] = benchmark::Counter(static_cast<double>(kEpochs) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
  state.counters["allocs/epoch"] =
      static_cast<double>(allocations) / (static_cast<double>(kEpochs) * static_cast<double>(state.iterations()));
  state.counters["log MB"] = static_cast<double>(std::filesystem::file_size(log.Path())) / 1e6;
}
void BM_ConvertDayAt1Hz(benchmark::State& state) {
  static const BenchLog log(false);
  ConvertDay(state, log);
}
BENCHMARK(BM_ConvertDayAt1Hz)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ConvertLegacyDayAt1Hz(benchmark::State& state) {
  static const BenchLog log(true);
  ConvertDay(state, log);
}
BENCHMARK(BM_ConvertLegacyDayAt1Hz)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
