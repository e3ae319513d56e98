// Writes the golden logs of the Data Parsing tests into a folder, then the tables that every
// table kind makes of each, beside it. The test compares a fresh run with these files byte for
// byte, so run this only on purpose, after a deliberate change of a table:
//   make golden

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/logs/GoldenRun.h"
#include "tests/logs/LogFrames.h"

using namespace logframes;

namespace {

// Every kind the tool reads, in both layouts where it has two, with ASCII replies, NMEA, noise
// and frames that fail their checks in between.
Bytes Mixed() {
  Bytes log;
  const std::uint16_t week = 2250;
  Append(log, std::string("[VERSION]FW 3.14,BOOT 2.0\r\n[OK]\r\n$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"));
  Append(log, AlmGpsFrame(week, 10000, {1, 3, 17, 32}));
  Append(log, AlmGlonassFrame(week, 11000, true));
  Append(log, AlmGlonassFrame(week, 12000, false));
  Append(log, AlmSbasFrame(week, 13000, {120, 129, 138}));
  Append(log, NavConfigFrame(week, 14000, {1, -2, 3}, {4, 5}));
  for (std::uint32_t second = 100; second < 106; ++second) {
    const std::uint32_t ms = second * 1000;
    PvtCompact pvt;
    pvt.latDev = static_cast<std::uint16_t>(100 * (second - 99));
    Append(log, PvtCompactFrame(week, ms, pvt));
    Append(log, PvtFullFrame(week, ms + 100));
    ChnlStatus chnl;
    chnl.sats = {ChnlSat{7, 0, static_cast<std::uint16_t>(200 + second), 35, 4, {ChnlChannel{1, 0}, ChnlChannel{2, 0x81, 3}}},
                 ChnlSat{5, 3, 90, 10, 0, {ChnlChannel{3, 26}, ChnlChannel{4, 27}}},
                 ChnlSat{12, 1, 45, 60, 0, {ChnlChannel{5, 22}}},
                 ChnlSat{131, 2, 180, 20, 0, {ChnlChannel{6, 3}}}};
    if (second % 2) chnl.sats.push_back(ChnlSat{40, 0, 1, 1, 0, {ChnlChannel{7, 0}}});
    Append(log, ChnlStatusFullFrame(week, ms, chnl));
    Append(log, ChnlStatusCompactFrame(week, ms + 500, {ChnlCompactSat{9, 300, 70, {ChnlChannel{1, 4, 7}}},
                                                         ChnlCompactSat{42, 30, 5, {ChnlChannel{2, 26, 6}}},
                                                         ChnlCompactSat{70, 60, 15, {ChnlChannel{3, 18, 5}}}}));
    Append(log, MeasFullFrame(week, ms, {MeasFullBlock{1, 1, 7}, MeasFullBlock{0, 2, 5, 6}, MeasFullBlock{1, 3, 12, 2}}));
    Append(log, CvSatListFrame(week, ms, {CvSat{}, CvSat{2, 143.5, 12, 3}}));
    Append(log, CvStatusFrame(week, ms, static_cast<std::uint8_t>(second % 3), 0x00C01234));
    Append(log, RtkStatusCompactFrame(week, ms, second % 2 ? 0x13 : 0x01));
    Append(log, MbRtkFrame(week, ms, static_cast<std::uint8_t>(second * 37)));
    Append(log, CodeNavFullFrame(week, ms, {3, 7}));
    Append(log, CodeNavCompactFrame(week, ms + 1, {0x67, 0x05}));
    Append(log, PhaseNavFullFrame(week, ms, {3, 7, 9}));
    Append(log, EchoFrame(week, ms, static_cast<std::uint8_t>(second % 2 ? 64 : 144), {0x66, 0x04, 0x02, 0x12, 0x34, 0x56}));
    Append(log, std::string("[VERSION]FW 3.14\r\n"));
  }
  Append(log, RtkStatusFullFrame(week, 107000));
  Append(log, EphemGpsFrame(week, 108000, 3));
  Append(log, EphemGlonassFrame(week, 108500, 5, -7));
  Append(log, EphemGlonassFrame(week, 108600, 6, 24));
  Append(log, EchoFrame(week, 109000, 80, {0, 0, 0, 0, 0, 0, 0, 0xE8, 0x03, 0x00, 0xC0}));
  Append(log, EchoFrame(week, 109100, 32, {0, 9, 0, 0, 0, 0xA0, 0x0F, 0x00, 0x00}));
  Append(log, FrameBuilder("[ECHODGPSB]").Week(week).TowMs(109200).Build());
  // A frame whose checksum fails, then random-looking noise with a stray '['.
  Bytes broken = PvtCompactFrame(week, 110000);
  broken[broken.size() - 3] ^= 0x01;
  Append(log, broken);
  Append(log, std::string("\x01\x02[[PVT1\xff\xfe[MEAS1B]\x03", 17));
  Append(log, PvtCompactFrame(week, 111000));
  // The log ends inside a reply of the mnemonic.
  Append(log, std::string("[VERSION]LAST LINE\r\n"));
  return log;
}

// Epochs across a week rollover and a time that goes back, satellites that drop out.
Bytes Rollover() {
  Bytes log;
  const std::uint32_t times[] = {604797000, 604798000, 604799000, 0, 1000, 500, 2000};
  std::uint16_t week = 2249;
  for (std::uint32_t ms : times) {
    if (ms == 0) ++week;
    Append(log, PvtCompactFrame(week, ms));
    ChnlStatus chnl;
    if (ms > 604797000 || ms == 2000) chnl.sats = {ChnlSat{7, 0, 250, 35, 0, {ChnlChannel{1, 0, 5, 2, 170}}}};
    Append(log, ChnlStatusFullFrame(week, ms, chnl));
    Append(log, MeasFullFrame(week, ms, {MeasFullBlock{}}));
    Append(log, MbRtkFrame(week, ms, 0x13));
  }
  return log;
}

void Write(const std::filesystem::path& path, const Bytes& log) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(log.data()), static_cast<std::streamsize>(log.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  // Old tables go, so that a kind that no longer writes a file leaves none behind.
  for (const std::string& name : golden::kLogNames) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string file = entry.path().filename().string();
      if (file.rfind(name + "_", 0) == 0 && entry.path().extension() == ".txt") std::filesystem::remove(entry.path());
    }
  }
  Write(folder / "mixed.dat", Mixed());
  Write(folder / "rollover.dat", Rollover());
  Write(folder / "empty.dat", {});
  int status = 0;
  for (const std::string& name : golden::kLogNames) {
    const std::string log = (folder / (name + ".dat")).string();
    const std::vector<std::string> notices = golden::RunEveryKind(log);
    if (notices == golden::ExpectedNotices(name, log)) continue;
    for (const std::string& notice : notices) std::fprintf(stderr, "%s: %s\n", name.c_str(), notice.c_str());
    status = 1;
  }
  return status;
}
