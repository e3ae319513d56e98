// bench-links: messages
// Reading a recorded log with the message reader, beside a plain read of the same file: the
// ratio of the two bytes-per-second figures is what matters. The log (about 64 MB of mixed
// binary frames, ASCII replies and NMEA sentences) is generated in a temporary folder at start.

#include "messages/ByteCodec.h"
#include "messages/KivoMessageBase.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> MakeFrame(const std::string& keyword, std::size_t bodySize, std::mt19937& random) {
  std::vector<std::uint8_t> frame(keyword.begin(), keyword.end());
  const std::size_t covered = frame.size();
  frame.resize(covered + 9 + bodySize);
  std::uint8_t* p = WriteU16(frame.data() + covered, static_cast<std::uint16_t>(9 + bodySize));
  p = WriteU16(p, 2300);
  p = WriteU32(p, random() % 604800000u);
  p = WriteU8(p, 0x10);
  for (std::size_t i = 0; i < bodySize; ++i) *p++ = static_cast<std::uint8_t>(random());
  char trailer[8];
  std::snprintf(trailer, sizeof trailer, "*%04X\r\n", ComputeCrc16(frame.data() + covered, 9 + bodySize));
  frame.insert(frame.end(), trailer, trailer + 7);
  return frame;
}

class LogFile {
 public:
  LogFile() {
    m_path = std::filesystem::temp_directory_path() / ("zelvior_bench_log_" + std::to_string(::getpid()) + ".DAT");
    std::mt19937 random(7);
    std::FILE* f = std::fopen(m_path.c_str(), "wb");
    const std::size_t target = 64u << 20;
    std::size_t written = 0;
    while (written < target) {
      std::vector<std::uint8_t> chunk;
      switch (random() % 6) {
        case 0: chunk = MakeFrame("[PVT1B]", 70, random); break;
        case 1: chunk = MakeFrame("[MEAS1B]", 400 + random() % 600, random); break;
        case 2: chunk = MakeFrame("[CHNLSTATUS1B]", 200 + random() % 300, random); break;
        case 3: chunk = MakeFrame("[CVSTATUS1B]", 40, random); break;
        case 4: {
          const std::string nmea = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
          chunk.assign(nmea.begin(), nmea.end());
          break;
        }
        default: {
          const std::string reply = "[OK]\r\n[RTKMODE]ROVER,1\r\n";
          chunk.assign(reply.begin(), reply.end());
          break;
        }
      }
      std::fwrite(chunk.data(), 1, chunk.size(), f);
      written += chunk.size();
      if (chunk[1] == 'P') ++m_pvtFrames;
    }
    std::fclose(f);
    m_size = written;
  }
  ~LogFile() { std::filesystem::remove(m_path); }

  const std::filesystem::path& Path() const { return m_path; }
  std::size_t Size() const { return m_size; }
  std::size_t PvtFrames() const { return m_pvtFrames; }

 private:
  std::filesystem::path m_path;
  std::size_t m_size = 0;
  std::size_t m_pvtFrames = 0;
};

const LogFile& Log() {
  static const LogFile log;
  return log;
}

void BM_PlainRead(benchmark::State& state) {
  const LogFile& log = Log();
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    std::FILE* f = std::fopen(log.Path().c_str(), "rb");
    std::size_t total = 0, n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) total += n;
    std::fclose(f);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.Size()));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

// Every frame of one keyword through the whole log, as the data parsing tool reads a log.
void BM_LogReaderOneKeyword(benchmark::State& state) {
  const LogFile& log = Log();
  std::vector<std::uint8_t> buffer(KIVO_MAX_FRAME_SIZE);
  std::size_t frames = 0;
  for (auto _ : state) {
    std::FILE* f = std::fopen(log.Path().c_str(), "rb");
    frames = 0;
    while (CKivoMessageBase::ReadRawMessage(f, "[PVT1B]", buffer.data(), -1) != KIVO_READ_NO_KEYWORD) ++frames;
    std::fclose(f);
  }
  if (frames != log.PvtFrames()) state.SkipWithError("frames lost");
  state.counters["frames"] = static_cast<double>(frames);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.Size()));
}
BENCHMARK(BM_LogReaderOneKeyword)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
