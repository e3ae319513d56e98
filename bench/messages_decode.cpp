// bench-links: messages
// Decoding speed of the messages the live views decode most: PVT1B (full and compact),
// CHNLSTATUS1B (compact, 14 satellites with 2 channels each) and MEAS1B (compact, 14 satellites
// with 3 signals each), in messages per second and in the best time per message. MEAS1B is also
// timed beside its decode as it stood before the decoders were made faster
// (messages_meas1b_before.h): "x_before" is how many times as fast the decoder is now, the goal
// being at least 2.

#include "bench/messages_meas1b_before.h"
#include "bench/messages_timing.h"
#include "messages/ByteCodec.h"
#include "messages/KivoCHNLSTATUS1B.h"
#include "messages/KivoMEAS1B.h"
#include "messages/KivoPVT1B.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Body {
  Bytes bytes;
  void U8(std::uint8_t v) { bytes.push_back(v); }
  void U16(std::uint16_t v) { Put(2, v); }
  void U32(std::uint32_t v) { Put(4, v); }
  void Put(int width, std::uint32_t v) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void Double(double v) {
    std::uint8_t b[8];
    WriteDouble(b, v);
    bytes.insert(bytes.end(), b, b + 8);
  }
  void Float(double v) {
    std::uint8_t b[4];
    WriteFloat(b, v);
    bytes.insert(bytes.end(), b, b + 4);
  }
};

Bytes Frame(const std::string& keyword, std::uint8_t version, const Body& body) {
  Bytes frame(keyword.begin(), keyword.end());
  const std::size_t covered = frame.size();
  Body header;
  header.U16(static_cast<std::uint16_t>(9 + body.bytes.size()));
  header.U16(2300);
  header.U32(123456000);
  header.U8(static_cast<std::uint8_t>(version << 4));
  frame.insert(frame.end(), header.bytes.begin(), header.bytes.end());
  frame.insert(frame.end(), body.bytes.begin(), body.bytes.end());
  char trailer[8];
  std::snprintf(trailer, sizeof trailer, "*%04X\r\n", ComputeCrc16(frame.data() + covered, frame.size() - covered));
  frame.insert(frame.end(), trailer, trailer + 7);
  return frame;
}

Bytes FullPvt() {
  Body b;
  b.U8(1);
  b.U8(0);
  b.Double(45.1);
  b.Double(-122.3);
  for (int i = 0; i < 11; ++i) b.Float(1.5 * i);
  b.U8(8);
  b.U32(0xFF);
  b.U8(8);
  b.U32(0xFF);
  b.U8(12);
  b.U8(2);
  b.U8(11);
  b.U16(30);
  b.U16(7);
  for (int i = 0; i < 3; ++i) b.Float(0.01);
  return Frame("[PVT1B]", 0, b);
}

Bytes CompactPvt() {
  Body b;
  b.U8(0x0D);
  b.U32(331776000);
  b.U32(static_cast<std::uint32_t>(-250000000));
  b.U8(0x35);
  b.U32(123456);
  for (int i = 0; i < 35; ++i) b.U8(static_cast<std::uint8_t>(i));  // geoid separation .. set corrections
  b.U8(0x13);
  for (int i = 0; i < 6; ++i) b.U32(0x00FF00FFu >> i);
  b.U8(1);
  return Frame("[PVT1B]", 2, b);
}

Bytes CompactChnlStatus() {
  Body b;
  b.U8(0xA3);
  b.U8(1);
  b.U32(555);
  b.U8(0x4E);
  b.U8(0x40);
  b.U8(14);
  for (int s = 0; s < 14; ++s) {
    b.U8(static_cast<std::uint8_t>(s + 1));
    b.U8(2);
    b.U16(static_cast<std::uint16_t>((180 << 7) | 45));
    for (int c = 0; c < 2; ++c) {
      b.U8(static_cast<std::uint8_t>(2 * s + c));
      b.U8(0x84);
      b.U8(0x2B);
      b.U8(180);
      b.U8(0xFD);
      b.U8(0xFE);
    }
  }
  return Frame("[CHNLSTATUS1B]", 2, b);
}

Bytes CompactMeas() {
  Body b;
  b.U8(14);
  for (int s = 0; s < 14; ++s) {
    const bool glonass = s >= 10;
    b.U8(static_cast<std::uint8_t>(glonass ? 38 + s : s + 1));
    b.U32((3u << 28) | (210000u << 9) | 0x0FFu);
    const int bands[3] = {0, 0, 1};
    const int codes[3] = {0, 1, 1};
    for (int k = 0; k < 3; ++k) {
      b.U16(static_cast<std::uint16_t>((bands[k] << 13) | (codes[k] << 10) | (45 << 4) | 2));
      b.U16(1234);
      b.U32((512u << 12) | 200u);
    }
  }
  return Frame("[MEAS1B]", 1, b);
}

template <typename Message>
bool DecodeFresh(const Bytes& frame) {
  Message message;  // one object per message, as the views decode
  return message.Decode(frame.data(), static_cast<int>(frame.size()));
}

// Items per second over the run, and "ns_best": nanoseconds per decode in the best of five
// batches of 10000, in thread CPU time, which the load of a shared machine sways least.
template <typename Message>
void DecodeLoop(benchmark::State& state, const Bytes& frame) {
  for (auto _ : state) {
    const bool ok = DecodeFresh<Message>(frame);
    benchmark::DoNotOptimize(ok);
    if (!ok) {
      state.SkipWithError("decode refused");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
  constexpr int kBatch = 10000;
  const double best = BestSeconds(5, [&frame] {
    for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(DecodeFresh<Message>(frame));
  });
  state.counters["ns_best"] = best / kBatch * 1e9;
}

// The two decodes must give the same records.
bool SameRecords(const Bytes& frame) {
  CKivoMEAS1B now;
  before::Meas1b then;
  if (!now.Decode(frame.data(), static_cast<int>(frame.size())) ||
      !then.Decode(frame.data(), static_cast<int>(frame.size())) || now.GetMeasCount() != then.GetMeasCount())
    return false;
  for (int i = 0; i < now.GetMeasCount(); ++i) {
    const MeasBlock& a = *now.GetMeasBlock(i);
    const MeasBlock& b = *then.GetMeasBlock(i);
    if (a.GetChannel() != b.GetChannel() || a.GetPrn() != b.GetPrn() || a.GetMeasType() != b.GetMeasType() ||
        a.IsPrValid() != b.IsPrValid() || a.IsCpValid() != b.IsCpValid() || a.IsDpValid() != b.IsDpValid() ||
        a.GetCn0() != b.GetCn0() || a.GetSlipCount() != b.GetSlipCount() || a.GetSatType() != b.GetSatType() ||
        a.GetPseudorange() != b.GetPseudorange() || a.GetCarrierPhase() != b.GetCarrierPhase() ||
        a.GetDoppler() != b.GetDoppler())
      return false;
  }
  return true;
}

void BM_DecodeMeas1bCompact(benchmark::State& state) {
  const Bytes frame = CompactMeas();
  if (!SameRecords(frame)) {
    state.SkipWithError("the decode and the one before it differ");
    return;
  }
  DecodeLoop<CKivoMEAS1B>(state, frame);
  // Many short batches taken in turn: the best of each is the one least disturbed by the load of
  // a shared machine.
  constexpr int kBatch = 2000;
  double now = 1e30, then = 1e30;
  for (int round = 0; round < 40; ++round) {
    then = std::min(then, BestSeconds(1, [&frame] {
      for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(DecodeFresh<before::Meas1b>(frame));
    }));
    now = std::min(now, BestSeconds(1, [&frame] {
      for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(DecodeFresh<CKivoMEAS1B>(frame));
    }));
  }
  state.counters["ns_now"] = now / kBatch * 1e9;
  state.counters["ns_before"] = then / kBatch * 1e9;
  state.counters["x_before"] = then / now;
}

void BM_DecodePvt1bFull(benchmark::State& state) { DecodeLoop<CKivoPVT1B>(state, FullPvt()); }
void BM_DecodePvt1bCompact(benchmark::State& state) { DecodeLoop<CKivoPVT1B>(state, CompactPvt()); }
void BM_DecodeChnlStatus1bCompact(benchmark::State& state) { DecodeLoop<CKivoCHNLSTATUS1B>(state, CompactChnlStatus()); }

BENCHMARK(BM_DecodePvt1bFull);
BENCHMARK(BM_DecodePvt1bCompact);
BENCHMARK(BM_DecodeChnlStatus1bCompact);
BENCHMARK(BM_DecodeMeas1bCompact);

}  // namespace

BENCHMARK_MAIN();
