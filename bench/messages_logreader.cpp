// bench-links: messages
// Reading a recorded log with the message reader beside a plain read of the same file: the
// counter "of_plain_read" is the reader's speed as a fraction of fread in 64 KB pieces through a
// default stream (what the C library does fastest: it reads straight into the caller's buffer).
// The goal on the tools' log stream (CKivoLogFile) is at least 0.5.
//
// The log (about 64 MB of mixed binary frames, ASCII replies and NMEA sentences) is generated once
// and written to two files in a temporary folder: "small_writes" as the file device records a log
// (each packet through a stream with the C library's default buffer, so 4 KB system writes) and
// "large_writes" in 8 MB pieces. The file system may keep the second in larger page-cache pieces,
// which makes the plain read of it markedly faster; the reader must keep up with both. Every figure
// is the best of several runs taken in turn in this run, in thread CPU time, with the file in the
// page cache. BM_Crc16 gives the rate of the CRC-16 the reader checks every frame with, on a
// PVT1B frame's 79 bytes and on longer ones.

#include "bench/messages_timing.h"
#include "messages/ByteCodec.h"
#include "messages/KivoLogFile.h"
#include "messages/KivoMessageBase.h"
#include "platform/RegularFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes MakeFrame(const std::string& keyword, std::size_t bodySize, std::mt19937& random) {
  Bytes frame(keyword.begin(), keyword.end());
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

// The log's content, packet by packet, and how many "[PVT1B]" frames it holds.
struct LogContent {
  std::vector<Bytes> packets;
  std::size_t size = 0;
  std::size_t pvtFrames = 0;
};

const LogContent& Content() {
  static const LogContent content = [] {
    LogContent c;
    std::mt19937 random(7);
    while (c.size < (64u << 20)) {
      Bytes chunk;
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
      if (chunk[1] == 'P') ++c.pvtFrames;
      c.size += chunk.size();
      c.packets.push_back(std::move(chunk));
    }
    return c;
  }();
  return content;
}

class LogFile {
 public:
  explicit LogFile(bool largeWrites) {
    const LogContent& content = Content();
    m_path = std::filesystem::temp_directory_path() /
             ("zelvior_bench_log_" + std::to_string(::getpid()) + (largeWrites ? "_large" : "_small") + ".DAT");
    std::FILE* f = std::fopen(m_path.c_str(), "wb");
    if (largeWrites) {
      Bytes all;
      all.reserve(content.size);
      for (const Bytes& packet : content.packets) all.insert(all.end(), packet.begin(), packet.end());
      for (std::size_t at = 0; at < all.size(); at += 8u << 20)
        std::fwrite(all.data() + at, 1, std::min<std::size_t>(8u << 20, all.size() - at), f);
    } else {
      for (const Bytes& packet : content.packets) std::fwrite(packet.data(), 1, packet.size(), f);
    }
    std::fclose(f);
  }
  ~LogFile() { std::filesystem::remove(m_path); }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

const LogFile& Log(bool largeWrites) {
  static const LogFile small(false);
  static const LogFile large(true);
  return largeWrites ? large : small;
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

// A stream as fopen makes it, with the C library's default buffer.
std::size_t OnPlainStream(const LogFile& log) {
  std::FILE* f = std::fopen(log.Path().c_str(), "rb");
  const std::size_t result = ReadFrames(f);
  std::fclose(f);
  return result;
}

// A stream opened as the tools open logs.
std::size_t OnLogFile(const LogFile& log) {
  CKivoLogFile file(OpenRegularFile(log.Path().string()).file);
  return ReadFrames(file.Get());
}

void BM_PlainRead(benchmark::State& state, bool largeWrites) {
  const LogFile& log = Log(largeWrites);
  for (auto _ : state) benchmark::DoNotOptimize(PlainRead(log));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Content().size));
}

template <std::size_t (*Reader)(const LogFile&)>
void BM_LogReader(benchmark::State& state, bool largeWrites) {
  const LogFile& log = Log(largeWrites);
  std::size_t frames = 0;
  for (auto _ : state) frames = Reader(log);
  if (frames != Content().pvtFrames) state.SkipWithError("frames lost");
  double plain = 1e30, reader = 1e30;
  for (int round = 0; round < 7; ++round) {
    plain = std::min(plain, BestSeconds(1, [&log] { benchmark::DoNotOptimize(PlainRead(log)); }));
    reader = std::min(reader, BestSeconds(1, [&log] { benchmark::DoNotOptimize(Reader(log)); }));
  }
  state.counters["of_plain_read"] = plain / reader;
  state.counters["frames"] = static_cast<double>(frames);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Content().size));
}

void BM_LogReaderLogFile(benchmark::State& state, bool largeWrites) { BM_LogReader<OnLogFile>(state, largeWrites); }
void BM_LogReaderDefaultStream(benchmark::State& state, bool largeWrites) {
  BM_LogReader<OnPlainStream>(state, largeWrites);
}

void BM_Crc16(benchmark::State& state) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)));
  std::mt19937 random(3);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  for (auto _ : state) benchmark::DoNotOptimize(ComputeCrc16(bytes.data(), bytes.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Crc16)->Arg(79)->Arg(500)->Arg(2000);

BENCHMARK_CAPTURE(BM_PlainRead, small_writes, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainRead, large_writes, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LogReaderLogFile, small_writes, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LogReaderLogFile, large_writes, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LogReaderDefaultStream, small_writes, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LogReaderDefaultStream, large_writes, true)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
