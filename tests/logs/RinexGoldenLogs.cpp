// Writes the RINEX golden logs into a folder, then the files each converts into, beside it. The
// test compares a fresh conversion with these files byte for byte, so run this only on purpose,
// after a deliberate change of the files' content:
//   make golden

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/logs/RinexGoldenRun.h"
#include "tests/rinex/RinexLogBuilder.h"

using namespace rinextest;

namespace {

constexpr double kLat = 48.1, kLon = 11.6, kHeight = 520.0;

std::uint32_t Ms(double t) { return static_cast<std::uint32_t>(std::llround(t * 1000)); }

// GPS, GLONASS and SBAS at 30 s with the receiver's loss-of-lock events: slips, a phase missing
// for an epoch, a satellite missing for an epoch, an epoch 8 ms early, an epoch missing from the
// log; frames damaged in the ways logs get damaged in between.
std::string Mixed() {
  const Vec3 receiver = GeodeticToEcef(kLat, kLon, kHeight);
  const std::vector<Kepler> gps = MakeGpsConstellation(8, kWeek, kT0, receiver, kLat, kLon);
  std::vector<GlonassEph> glonass;
  for (int slot : {3, 17}) {
    GlonassEph g;
    g.slot = slot;
    g.channel = slot == 3 ? 5 : -4;
    g.tbIndex = 4;
    g.tk = 3 * 3600 + 30;
    g.x = 12345.678 * (slot == 3 ? 1 : -1);
    g.y = -20123.4567;
    g.z = 8765.4321;
    g.vx = 1.2345;
    g.vy = -0.6789;
    g.vz = 2.9876;
    g.ax = 9.3e-10;
    g.ay = -1.86e-9;
    g.gamma = 1.818989403546e-12;
    g.tau = -2.1e-5 * slot;
    g.en = 2;
    QuantizeGlonass(g);
    glonass.push_back(g);
  }
  std::string log;
  log += Pvt1bFrame(kWeek, Ms(kT0 - 62), false, 1.0, 2.0, 3.0);
  log += Pvt1bFrame(kWeek, Ms(kT0 - 61), true, kLat, kLon, kHeight);
  log += GpsAlmanacFrame(kWeek, Ms(kT0 - 60));
  std::array<int, 25> channels{};
  channels[3] = 5;
  channels[17] = -4;
  const double tauC = -1.5e-7;
  log += GlonassAlmanacFrame(kWeek, Ms(kT0 - 60), channels, &tauC);
  for (const Kepler& k : gps) log += GpsEphemFrame(kWeek, Ms(kT0 - 60), k);
  for (const GlonassEph& g : glonass) log += GlonassEphemFrame(kWeek, Ms(kT0 - 60), g);
  log += "garbage [MEAS1B] between frames\r\n";
  for (int i = 0; i < 24; ++i) {
    if (i == 20) continue;  // missing from the log
    const double t = kT0 + 30 * i - (i == 15 ? 0.008 : 0.0);
    std::vector<SatSignals> sats;
    for (std::size_t j = 0; j < gps.size(); ++j) {
      if (j == 1 && i == 12) continue;  // not measured for an epoch
      const double r = Pseudorange(gps[j], receiver, t);
      const int cn0 = 38 + static_cast<int>(j);
      const int slip1 = j == 0 ? (i >= 9 ? 2 : i >= 5 ? 1 : 0) : 0;
      const int slip2 = j == 2 && i >= 15 ? 1 : 0;
      const double phase1 = j == 0 && i == 8 ? kNoPhase : 0.25;
      SatSignals sat{gps[j].prn, {{0, 0, r, phase1, cn0, slip1, true}, {0, 1, r + 0.3, 0, cn0 - 3, 0, true},
                                  {1, 1, r + 1.2, -1.5, cn0 - 7, slip2, true}}};
      if (j == 3) sat.bands.push_back({1, 0, r + 1.1, 0, cn0 - 5, 0, true});  // L2 C
      sats.push_back(sat);
    }
    for (const GlonassEph& g : glonass) {
      const double r = 2.1e7 + g.slot * 1000.0 + (t - kT0) * 0.5;
      sats.push_back({g.slot + 37, {{0, 0, r, 0.5, 41, 0, true}, {1, 0, r + 0.9, 0.75, 37, 0, true}}});
    }
    sats.push_back({129, {{0, 0, 3.8e7 + (t - kT0) * 0.1, 0.125, 40, 0, true}}});
    std::string frame = Meas1bFrame(kWeek, Ms(t), sats);
    if (i == 0) log += "[X";  // a stray bracket right before the first measurement
    if (i == 3) {
      // A copy whose length field claims the frames after it.
      std::string greedy = frame;
      greedy[8] = static_cast<char>(2000 & 0xFF);
      greedy[9] = static_cast<char>(2000 >> 8);
      log += greedy;
    }
    log += frame;
  }
  return log;
}

// GPS at 1 s, converted to RINEX 2.10 every minute with the ephemeris-only option: one satellite
// has no ephemeris, one an L2 C range that 2.10 leaves out.
std::string GpsOnly() {
  const Vec3 receiver = GeodeticToEcef(kLat, kLon, kHeight);
  const std::vector<Kepler> gps = MakeGpsConstellation(7, kWeek, kT0, receiver, kLat, kLon);
  std::string log;
  for (std::size_t j = 0; j + 1 < gps.size(); ++j) log += GpsEphemFrame(kWeek, Ms(kT0 - 60), gps[j]);
  for (int i = 0; i < 300; ++i) {
    const double t = kT0 + 7 + i;
    std::vector<SatSignals> sats;
    for (std::size_t j = 0; j < gps.size(); ++j) {
      const double r = Pseudorange(gps[j], receiver, t);
      SatSignals sat{gps[j].prn, {{0, 0, r, 0.25, 44, i >= 200 && j == 2 ? 3 : 0, true}, {1, 1, r + 1.2, -1.5, 36, 0, true}}};
      if (j == 1) sat.bands.push_back({1, 0, r + 1.1, 0, 39, 0, true});
      sats.push_back(sat);
    }
    log += Meas1bFrame(kWeek, Ms(t), sats);
  }
  return log;
}

// The earlier generation's blocks: position, ionosphere, ephemerides, dual-frequency epochs with
// slips, a satellite missing for an epoch and a block whose checksum fails.
std::string Legacy() {
  std::string log;
  log += LegacyPositionBlock(kLat * M_PI / 180, kLon * M_PI / 180, static_cast<float>(kHeight));
  log += LegacyIonosphereBlock();
  log += LegacyEphemerisBlock(LegacyKepler(32), static_cast<std::uint32_t>(kT0 - 60));
  log += LegacyEphemerisBlock(LegacyKepler(5), static_cast<std::uint32_t>(kT0 - 60));
  for (int i = 0; i < 10; ++i) {
    const auto step = static_cast<std::uint32_t>(i) * 48000u;
    std::vector<LegacyDualEntry> entries = {
        {5, true, true, 1680000000u + step, 64, i >= 4 ? 1 : 0, 5, -7, -128, 0, 6},
        {32, true, true, 1700000000u + step, -32, 0, 3, 12, 100, i >= 7 ? 2 : 0, 4}};
    if (i != 5) entries.push_back({9, true, true, 1650000000u + step, 16, 0, -2, 9, 0, 0, 7});
    std::string block = LegacyMeasurementBlock(kT0 + 30 * i, entries);
    if (i == 6) {
      std::string bad = block;
      bad[12] ^= 0x10;
      log += bad;
    }
    log += block;
  }
  return log;
}

void Write(const std::filesystem::path& path, const std::string& log) {
  std::ofstream(path, std::ios::binary).write(log.data(), static_cast<std::streamsize>(log.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  Write(folder / "mixed.dat", Mixed());
  Write(folder / "gps.dat", GpsOnly());
  Write(folder / "legacy.dat", Legacy());
  int status = 0;
  for (const rinexgolden::Case& c : rinexgolden::Cases()) {
    // Old files go, so that a file no longer written leaves none behind.
    for (const std::string& name : rinexgolden::OutputsOf(c, folder)) std::filesystem::remove(folder / name);
    RinexRunReport report;
    if (rinexgolden::Convert(c, folder, folder, report) != RINEX_RESULT_COMPLETED) {
      std::fprintf(stderr, "%s: %s\n", c.log.c_str(), report.failure.c_str());
      status = 1;
    }
  }
  return status;
}
