#pragma once
// The RINEX golden logs (in tests/logs/rinex): the options each is converted with, and the run
// that writes its files into a folder. The test converts each log again and compares every file
// byte for byte with the one kept beside the log.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "rinex/RinexEngine.h"
#include "rinex/RinexInputChecks.h"

namespace rinexgolden {

struct Case {
  std::string log;  // the log's file name
  void (*options)(RinexOptions&);  // the options beyond those every case has
};

inline const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"mixed.dat", [](RinexOptions&) {}},
      {"gps.dat",
       [](RinexOptions& o) {
         o.rinex211 = false;
         o.ephemerisOnly = true;
         o.intervalSet = true;
         o.interval = 60;
         o.positionSet = true;
         o.latitude = 480600.0;
         o.longitude = 113600.0;
         o.height = 521.5;
         o.leapSecondsSet = true;
         o.leapSeconds = 18;
         o.defaultAntenna = false;
         o.antennaType = "TRM55971.00";
       }},
      {"legacy.dat", [](RinexOptions& o) { o.rinex211 = false; }},
  };
  return cases;
}

// Converts the case's log from logFolder into outFolder.
inline RinexResult Convert(const Case& c, const std::filesystem::path& logFolder, const std::filesystem::path& outFolder,
                           RinexRunReport& report) {
  RinexOptions o;
  o.inputFile = std::fopen((logFolder / c.log).c_str(), "rb");
  o.outputStemDirectory = outFolder.string() + "/";
  o.inputTitle = RinexInputTitle(c.log);
  o.markerName = "GOLDEN";
  o.antennaHeight = 1.5;
  o.runDate = "01/15/25 12:00:00";
  c.options(o);
  return ConvertToRinex(o, &report);
}

// The files of a case in a folder: those named after the first four characters of its title,
// the log itself aside.
inline std::set<std::string> OutputsOf(const Case& c, const std::filesystem::path& folder) {
  std::string prefix = RinexInputTitle(c.log);
  prefix.resize(4, '_');
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && name != c.log) names.insert(name);
  }
  return names;
}

}  // namespace rinexgolden
