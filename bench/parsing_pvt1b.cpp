// bench-links: parsing zelvior_test_support
// The whole [PVT1B] table run of the Data Parsing tool over a 256 MB log of mixed messages, beside
// the log reader alone finding and decoding the same log's [PVT1B] messages. The log is generated
// in a temporary folder at start and read from the page cache; the ratio of the two times is what
// matters (the table run should stay within 3 times the reader's).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <time.h>
#include <unistd.h>

#include "messages/KivoPVT1B.h"
#include "parsing/DataParsingRun.h"
#include "tests/logs/GoldenRun.h"
#include "tests/logs/LogFrames.h"

namespace {

using logframes::Bytes;

// A frame of random body bytes under a keyword the PVT1B reader passes over.
Bytes RandomFrame(const std::string& keyword, std::size_t bodySize, std::mt19937& random) {
  FrameBuilder f(keyword);
  f.Week(2300).TowMs(random() % 604800000u).Version(1);
  Bytes body(bodySize);
  for (auto& b : body) b = static_cast<std::uint8_t>(random());
  return f.Bytes(body).Build();
}

class BenchLog {
 public:
  BenchLog() {
    m_folder = std::filesystem::temp_directory_path() / ("zelvior_bench_parsing_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_folder);
    m_path = (m_folder / "mixed.dat").string();
    std::FILE* f = std::fopen(m_path.c_str(), "wb");
    std::mt19937 random(11);
    const std::size_t target = 256u << 20;
    std::uint32_t towMs = 0;
    while (m_size < target) {
      Bytes chunk;
      switch (random() % 6) {
        case 0:
        case 1: chunk = logframes::PvtCompactFrame(2300, towMs += 100); break;
        case 2: chunk = RandomFrame("[MEAS1B]", 400 + random() % 600, random); break;
        case 3: chunk = RandomFrame("[CHNLSTATUS1B]", 200 + random() % 300, random); break;
        case 4: logframes::Append(chunk, std::string("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n")); break;
        default: logframes::Append(chunk, std::string("[OK]\r\n[RTKMODE]ROVER,1\r\n")); break;
      }
      std::fwrite(chunk.data(), 1, chunk.size(), f);
      m_size += chunk.size();
    }
    std::fclose(f);
  }
  ~BenchLog() { std::filesystem::remove_all(m_folder); }
  const std::string& Path() const { return m_path; }
  std::size_t Size() const { return m_size; }

 private:
  std::filesystem::path m_folder;
  std::string m_path;
  std::size_t m_size = 0;
};

const BenchLog& Log() {
  static const BenchLog log;
  return log;
}

double ProcessCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

void BM_LogReaderAlone(benchmark::State& state) {
  const BenchLog& log = Log();
  for (auto _ : state) {
    std::FILE* in = std::fopen(log.Path().c_str(), "rb");
    int messages = 0;
    for (;;) {
      CKivoPVT1B msg;
      const int result = msg.ReadFromFile(in, -1);
      if (result == 0) ++messages;
      if (result == KIVO_READ_NO_KEYWORD) break;
    }
    std::fclose(in);
    benchmark::DoNotOptimize(messages);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.Size()));
}

void BM_Pvt1bTableRun(benchmark::State& state) {
  const BenchLog& log = Log();
  DumperRegistry registry;
  golden::WaitingObserver observer;
  DataParsingRun run(registry, observer);
  DataParsingOptions options;
  options.inputFile = log.Path();
  options.checkedRows[0] = true;
  // The run works on its own thread while this one waits: the process's CPU time is the run's,
  // a figure that a machine loaded by other work disturbs less than the elapsed time.
  double cpuSeconds = 0.0;
  for (auto _ : state) {
    const double cpuBefore = ProcessCpuSeconds();
    if (!run.StartDump(options).empty()) state.SkipWithError("the run did not start");
    if (!observer.Wait().empty()) state.SkipWithError("the run reported a failure");
    run.Join();
    cpuSeconds += ProcessCpuSeconds() - cpuBefore;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.Size()));
  state.counters["run_cpu_ms"] = 1000.0 * cpuSeconds / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_LogReaderAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Pvt1bTableRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
