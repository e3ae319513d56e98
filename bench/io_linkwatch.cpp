// bench-links: io messages platform
// The link watch's cost on the receive road: each packet of a receiver's epoch noted as the
// dispatch thread notes it (binary messages, NMEA sentences of several talkers and parts, replies),
// a request now and then, and an update once per epoch as the window's second tick brings the watch
// up to date. "per_packet" is the time of one packet with its share of the updates; the watch should
// stay far below what framing a packet costs (bench_io_framers).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "io/LinkWatch.h"
#include "io/TVXVeviROPacket.h"

namespace {

constexpr int kPort = 7;

CTVXVeviROPacket Packet(const std::string& text, int kind) {
  return CTVXVeviROPacket(text.data(), text.size(), kind, kPort);
}

// One second of a receiver that streams its epoch and the common NMEA sentences of four systems.
std::vector<CTVXVeviROPacket> Epoch() {
  std::vector<CTVXVeviROPacket> packets;
  for (const char* name : {"[PVT1B]", "[MEAS1B]", "[CHNLSTATUS1B]", "[CVSTATUS1B]"})
    packets.push_back(Packet(std::string(name) + std::string(120, '\x01'), PACKET_KIND_KIVO));
  for (const char* talker : {"GP", "GL", "GA", "GB"}) {
    packets.push_back(Packet(std::string("$") + talker + "GSA,A,3,01,02,03,,,,,,,,,,1.2,0.8,0.9*00", PACKET_KIND_NMEA));
    for (int part = 0; part < 3; ++part)
      packets.push_back(Packet(std::string("$") + talker + "GSV,3,1,12,01,40,083,46*00", PACKET_KIND_NMEA));
  }
  for (const char* type : {"GGA", "RMC", "VTG", "ZDA"})
    packets.push_back(Packet(std::string("$GN") + type + ",120000.00,4807.038,N,01131.000,E*00", PACKET_KIND_NMEA));
  packets.push_back(Packet("[OK]\r\n", PACKET_KIND_KIVO));
  return packets;
}

void BM_NoteAndUpdate(benchmark::State& state) {
  CLinkWatch watch;
  watch.SetLinks(kPort, -1);
  const std::vector<CTVXVeviROPacket> epoch = Epoch();
  std::int64_t nowMs = 0;
  std::uint64_t packets = 0, seconds = 0;
  watch.Update(nowMs);
  for (auto _ : state) {
    for (const CTVXVeviROPacket& packet : epoch) watch.Note(packet);
    // Now and then a view asks for something once.
    if (++seconds % 10 == 0) watch.NoteRequests("[OUTPUT]PVT1B,ONCE\r\n[OUTPUT]NMEAGSA,ONCE\r\n");
    watch.Update(nowMs += 1000);
    benchmark::DoNotOptimize(watch.IsCurrent("[PVT1B]"));
    packets += epoch.size();
  }
  state.counters["per_packet"] = benchmark::Counter(static_cast<double>(packets),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NoteAndUpdate);

}  // namespace

BENCHMARK_MAIN();
