// bench-links: messages
// Reading a recorded log with the message reader, beside two reads of the same file without it:
// "of_buffered_read" is the reader's speed as a fraction of fread in 4 KB pieces through a stream
// opened the same way as the reader's (so both make the same system calls and differ only in
// what they do with the bytes), "of_plain_read" the fraction of fread in 64 KB pieces through a
// default stream (what the C library does fastest: it reads straight into the caller's buffer).
// Every figure is the best of several runs taken in turn in this run, with the file in the page
// cache. The log (about 64 MB of mixed binary frames, ASCII replies and NMEA sentences) is
// generated in a temporary folder at start.

#include "bench/messages_timing.h"
#include "messages/ByteCodec.h"
#include "messages/KivoLogFile.h"
#include "messages/KivoMessageBase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// The baseline: the whole file read with fread in 64 KB pieces.
std::size_t PlainRead(const LogFile& log) {
  static std::vector<char> buffer(1 << 16);
  std::FILE* f = std::fopen(log.Path().c_str(), "rb");
  std::size_t total = 0, n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) total += n;
  std::fclose(f);
  return total;
}

// Every frame of one keyword through the whole log, as the data parsing tool reads a log.
std::size_t ReadFrames(std::FILE* f) {
  std::uint8_t buffer[KIVO_MAX_FRAME_SIZE];
  std::size_t frames = 0;
  while (CKivoMessageBase::ReadRawMessage(f, "[PVT1B]", buffer, -1) != KIVO_READ_NO_KEYWORD) ++frames;
  return frames;
}

// The whole stream read with fread in 4 KB pieces.
std::size_t ReadBuffered(std::FILE* f) {
  static std::vector<char> buffer(4096);
  std::size_t total = 0, n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) total += n;
  return total;
}

// A stream as fopen makes it, with the C library's default buffer.
template <std::size_t (*Read)(std::FILE*)>
std::size_t OnPlainStream(const LogFile& log) {
  std::FILE* f = std::fopen(log.Path().c_str(), "rb");
  const std::size_t result = Read(f);
  std::fclose(f);
  return result;
}

// A stream opened as the tools open logs.
template <std::size_t (*Read)(std::FILE*)>
std::size_t OnLogFile(const LogFile& log) {
  CKivoLogFile file(log.Path().string());
  return Read(file.Get());
}

void BM_PlainRead(benchmark::State& state) {
  const LogFile& log = Log();
  for (auto _ : state) benchmark::DoNotOptimize(PlainRead(log));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.Size()));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

// Reader is the message reader on a stream, Buffered the 4 KB fread on a stream opened alike.
template <std::size_t (*Reader)(const LogFile&), std::size_t (*Buffered)(const LogFile&)>
void BM_LogReader(benchmark::State& state) {
  const LogFile& log = Log();
  std::size_t frames = 0;
  for (auto _ : state) frames = Reader(log);
  if (frames != log.PvtFrames()) state.SkipWithError("frames lost");
  double plain = 1e30, buffered = 1e30, reader = 1e30;
  for (int round = 0; round < 7; ++round) {
    plain = std::min(plain, BestSeconds(1, [&log] { benchmark::DoNotOptimize(PlainRead(log)); }));
    buffered = std::min(buffered, BestSeconds(1, [&log] { benchmark::DoNotOptimize(Buffered(log)); }));
    reader = std::min(reader, BestSeconds(1, [&log] { benchmark::DoNotOptimize(Reader(log)); }));
  }
  state.counters["of_plain_read"] = plain / reader;
  state.counters["of_buffered_read"] = buffered / reader;
  state.counters["frames"] = static_cast<double>(frames);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.Size()));
}
BENCHMARK(BM_LogReader<OnPlainStream<ReadFrames>, OnPlainStream<ReadBuffered>>)
    ->Name("BM_LogReaderDefaultStream")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogReader<OnLogFile<ReadFrames>, OnLogFile<ReadBuffered>>)
    ->Name("BM_LogReaderLogFile")
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
