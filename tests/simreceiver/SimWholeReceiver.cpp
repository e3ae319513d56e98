#include "tests/simreceiver/SimWholeReceiver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "tests/common/FrameBuilder.h"
#include "tests/simreceiver/SimBootLoader.h"
#include "tests/simreceiver/SimBulkLoad.h"
#include "tests/simreceiver/SimCorvanta.h"
#include "tests/simreceiver/SimDashboardReplies.h"
#include "tests/simreceiver/SimOutputRates.h"
#include "tests/simreceiver/SimProfileStore.h"
#include "tests/simreceiver/SimSky.h"
#include "tests/simreceiver/SimSkyMessages.h"

namespace sim_whole {

constexpr std::int64_t kUnixToGpsSeconds = 315964800;
constexpr std::int64_t kLeapSeconds = 18;
constexpr std::int64_t kWeekMs = 604800LL * 1000;
// The clock's step: the shortest NMEA period.
constexpr std::int64_t kTickMs = 100;

// How often each binary message goes out unasked, in milliseconds.
const std::vector<std::pair<std::string, int>> kBinaryPeriods = {
    {"PVT1B", 1000}, {"CHNLSTATUS1B", 1000}, {"MEAS1B", 1000}, {"CVSTATUS1B", 1000},
    {"CVSATLIST1B", 10000}, {"EPHEM1B", 60000}, {"ALM1B", 300000},
};
// Binary messages made on request only (a Corvanta solution echoes no differential corrections).
const std::vector<std::string> kOnRequest = {"NAVCONFIG1B", "ECHODGPSB"};
// The NMEA outputs the receiver makes, and those on at first with their periods.
const std::vector<std::string> kNmeaOutputs = {"NMEAGGA", "NMEAGLL", "NMEAGSA", "NMEAGST",
                                               "NMEAGSV", "NMEARMC", "NMEAVTG", "NMEAZDA"};
const std::vector<std::string> kNmeaAtFirst = {"[OUTPUT]NMEAGGA,ONTIME,1", "[OUTPUT]NMEAGSA,ONTIME,1",
                                               "[OUTPUT]NMEARMC,ONTIME,1", "[OUTPUT]NMEAVTG,ONTIME,1",
                                               "[OUTPUT]NMEAZDA,ONTIME,1", "[OUTPUT]NMEAGSV,ONTIME,1"};
// Commands the receiver answers itself, which no profile keeps.
const std::vector<std::string> kOwnKeywords = {"PING", "PIOPING", "VERSION", "ETHVCOM"};
// What the position view's queries report until the host sets something else.
const std::vector<std::pair<std::string, std::string>> kQuerySettings = {
    {"PROCESSRATE", "10,10"}, {"RTKTIMEOUT", "30"}, {"ANTENNAHEIGHT", "ON,1520,1550,85"}, {"CORVANTAMODE", "GNSS"},
    {"PRDGPSTIMEOUT,CVQRX", "CVQRX,600"}, {"PRDGPSTIMEOUT,WAASEGNOS", "WAASEGNOS,300"}, {"PRDGPSTIMEOUT,RTCM1", "RTCM1,120"},
};

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string KeywordOf(const std::string& line) {
  const auto close = line.find(']');
  return line.empty() || line.front() != '[' || close == std::string::npos ? std::string() : line.substr(1, close - 1);
}

std::string ArgumentsOf(const std::string& line) {
  const auto close = line.find(']');
  return close == std::string::npos ? std::string() : line.substr(close + 1);
}

// "[SETPOSITION]" fields of a position: degrees (signed), minutes and seconds of the latitude and
// of the longitude, then the height.
std::string PositionFields(const SSimFix& fix) {
  std::string fields;
  for (const double degrees : {fix.dLatitude, fix.dLongitude}) {
    const double magnitude = std::fabs(degrees);
    const int whole = static_cast<int>(magnitude);
    const int minutes = static_cast<int>((magnitude - whole) * 60);
    const double seconds = (magnitude - whole) * 3600 - minutes * 60;
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%f,", degrees < 0 ? -whole : whole, minutes, seconds);
    fields += text;
  }
  char height[32];
  std::snprintf(height, sizeof height, "%f", fix.dHeight);
  return fields + height;
}

// Milliseconds from "1", "0.2", "5.0"; 0 for anything else.
int PeriodMs(const std::string& seconds) {
  char* end = nullptr;
  const double value = std::strtod(seconds.c_str(), &end);
  return end == seconds.c_str() || value <= 0 ? 0 : static_cast<int>(value * 1000 + 0.5);
}

}  // namespace sim_whole

struct CSimWholeReceiver::Impl {
  explicit Impl(CSimReceiver& receiver) : sim(receiver), messages(sky) {}

  std::optional<std::string> Answer(const std::string& line);
  std::optional<std::string> AnswerOutput(const std::string& line);
  std::optional<std::string> AnswerQuery(const std::string& keyword, const std::string& args);
  // Takes a setting line the position view's queries report; false for any other line.
  bool TakeSetting(const std::string& command);
  std::optional<std::string> Once(const std::string& name);
  // One binary message at the time: from the sky, the Corvanta part or the correction echo; empty
  // for a name the receiver's own parts make.
  std::string Frame(const std::string& name, std::uint16_t week, std::uint32_t towMs);
  CSimReceiver::FrameAnswer OnFrame(const std::string& frame);
  void Run();
  std::string Due(std::uint16_t week, std::uint32_t towMs);

  CSimReceiver& sim;
  CSimSky sky;
  CSimSkyMessages messages;
  CSimOutputRates rates;
  CSimDashboardReplies dashboard;
  std::unique_ptr<CSimCorvanta> corvanta;
  std::unique_ptr<CSimProfileStore> profiles;
  std::unique_ptr<CSimBootLoader> bootLoader;
  std::unique_ptr<CSimBulkLoad> bulkLoad;
  CSimReceiver::CommandHandler bootCommands;
  std::vector<std::string> bootFrameNames;
  CSimReceiver::FrameHandler bootFrames;
  std::vector<std::string> bulkFrameNames;
  CSimReceiver::FrameHandler bulkFrames;
  bool nmea = true;
  bool streaming = true;
  // The geoid model its solutions name (SimSkyMessages' flags): a bulk load's table takes effect
  // at the reset that follows it, as the receiver's own does. Guarded by mutex.
  std::uint8_t geoid = CSimSkyMessages::GEOID_NONE;

  std::mutex corvantaTime;
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  std::map<std::string, int> binaryPeriods;  // ms; guarded by mutex
  std::map<std::string, std::string> settings;  // the position view's queries; guarded by mutex
  std::thread clock;
};

const std::vector<std::string>& CSimWholeReceiver::PartNames() {
  static const std::vector<std::string> names = {"stream", "nmea", "loaders", "profiles", "corvanta"};
  return names;
}

void CSimWholeReceiver::Now(std::uint16_t& week, std::uint32_t& towMs) {
  const std::int64_t unixMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::int64_t gpsMs = unixMs - (sim_whole::kUnixToGpsSeconds - sim_whole::kLeapSeconds) * 1000;
  week = static_cast<std::uint16_t>(gpsMs / sim_whole::kWeekMs);
  towMs = static_cast<std::uint32_t>(gpsMs % sim_whole::kWeekMs);
}

CSimWholeReceiver::CSimWholeReceiver(const SSimWholeReceiverOptions& options)
    : m_pReceiver(CSimReceiver::Create(options.link, options.receiver)) {
  for (const std::string& part : options.without) {
    if (!sim_whole::Has(PartNames(), part)) throw std::runtime_error("no part of the receiver is called " + part);
  }
  const auto with = [&options](const char* part) { return !sim_whole::Has(options.without, part); };
  m_pImpl = std::make_unique<Impl>(*m_pReceiver);
  Impl& impl = *m_pImpl;
  impl.streaming = with("stream");
  impl.nmea = with("nmea");
  for (const std::string& line : sim_whole::kNmeaAtFirst) impl.rates.Handle(line);
  if (options.stream.empty()) {
    for (const auto& [name, period] : sim_whole::kBinaryPeriods) impl.binaryPeriods[name] = period;
  } else {
    for (const std::string& name : options.stream) impl.binaryPeriods[name] = std::max(options.nStreamMs, 1);
  }
  for (const auto& [key, value] : sim_whole::kQuerySettings) impl.settings[key] = value;
  if (with("corvanta")) impl.corvanta = std::make_unique<CSimCorvanta>();
  // Its solutions are the correction service's at first.
  m_pReceiver->Setup().Answer("[PRDGPSMODE]CVQRX,ON");
  // The parts install themselves as the receiver's handlers; their handlers are taken over and
  // asked in turn by the whole receiver's own.
  if (with("loaders")) {
    impl.bootLoader = std::make_unique<CSimBootLoader>(*m_pReceiver);
    impl.bootCommands = m_pReceiver->GetCommandHandler();
    impl.bootFrameNames = m_pReceiver->GetFrameNames();
    impl.bootFrames = m_pReceiver->GetFrameHandler();
    impl.bulkLoad = std::make_unique<CSimBulkLoad>(*m_pReceiver);
    impl.bulkFrameNames = m_pReceiver->GetFrameNames();
    impl.bulkFrames = m_pReceiver->GetFrameHandler();
    std::vector<std::string> names = impl.bootFrameNames;
    names.insert(names.end(), impl.bulkFrameNames.begin(), impl.bulkFrameNames.end());
    m_pReceiver->SetFrameHandler(names, [&impl](const std::string& frame) { return impl.OnFrame(frame); });
  }
  if (with("profiles")) impl.profiles = std::make_unique<CSimProfileStore>(*m_pReceiver);
  m_pReceiver->SetCommandHandler([&impl](const std::string& line) { return impl.Answer(line); });
  impl.clock = std::thread([&impl] { impl.Run(); });
}

CSimWholeReceiver::~CSimWholeReceiver() {
  // Nothing may call into the parts while they go: the receiver stops answering first.
  m_pReceiver->Stop();
  {
    std::lock_guard lock(m_pImpl->mutex);
    m_pImpl->stop = true;
  }
  m_pImpl->wake.notify_all();
  m_pImpl->clock.join();
  m_pImpl.reset();
}

std::string CSimWholeReceiver::Unasked(std::uint16_t week, std::uint32_t towMs) { return m_pImpl->Due(week, towMs); }

std::string CSimWholeReceiver::OutputRateOf(const std::string& name) const { return m_pImpl->rates.RateOf(name); }

std::vector<std::string> CSimWholeReceiver::RateMismatches(const std::vector<std::string>& outputs,
                                                           const std::function<std::string(const std::string&)>& shown) const {
  std::vector<std::string> mismatches;
  for (const std::string& output : outputs) {
    const std::string rate = OutputRateOf(output);
    const std::string set = rate.empty()            ? "Off"
                            : rate == "ONCE"        ? "Once"
                            : rate == "ONTIME,1"    ? "1 Hz"
                            : rate == "ONTIME,0.20" ? "5 Hz"
                            : rate == "ONTIME,0.10" ? "10 Hz"
                                                    : rate;
    const std::string view = shown(output);
    if (view != set) mismatches.push_back(output + "=" + view + "/" + set);
  }
  return mismatches;
}

CSimReceiver::FrameAnswer CSimWholeReceiver::Impl::OnFrame(const std::string& frame) {
  for (const std::string& name : bulkFrameNames) {
    if (frame.rfind(name, 0) == 0) return bulkFrames(frame);
  }
  return bootFrames ? bootFrames(frame) : CSimReceiver::FrameAnswer{};
}

std::optional<std::string> CSimWholeReceiver::Impl::Answer(const std::string& line) {
  const std::string keyword = sim_whole::KeywordOf(line);
  const std::string args = sim_whole::ArgumentsOf(line);
  if (keyword == "OUTPUT") return AnswerOutput(line);
  if (keyword == "SETPOSITION" && args.empty()) {
    // The solution of the last whole second, the one the views show.
    std::uint16_t week;
    std::uint32_t towMs;
    CSimWholeReceiver::Now(week, towMs);
    return "[SETPOSITION]" + sim_whole::PositionFields(sky.FixAt(towMs / 1000, {})) + "\r\n";
  }
  if (corvanta) {
    if (auto answer = corvanta->Answer(line)) return answer;
  }
  if (args.empty()) {
    if (auto answer = AnswerQuery(keyword, args)) return answer;
  }
  if (keyword == "RESET" && bulkLoad && bulkLoad->Complete()) {
    std::lock_guard lock(mutex);
    geoid = bulkLoad->DataId() == 0 ? CSimSkyMessages::GEOID_GGM02 : CSimSkyMessages::GEOID_GEOID99;
  }
  if (bootCommands) {
    if (auto answer = bootCommands(line)) return answer;
  }
  if (sim_whole::Has(sim_whole::kOwnKeywords, keyword)) return std::nullopt;
  if (!profiles) return std::nullopt;
  if (keyword == "PROFILE") return profiles->Answer(line);
  if (keyword == "USEPROFILE") {
    std::optional<std::string> answer = profiles->Answer(line);
    // The profile's settings are the receiver's now: its NMEA outputs' rates, its RTK mode and the
    // settings the position view asks for.
    if (answer && *answer == "[OK]USEPROFILE\r\n") {
      for (const std::string& setting : profiles->CurrentSettings()) {
        const std::string key = sim_whole::KeywordOf(setting);
        const std::string output = sim_whole::ArgumentsOf(setting).substr(0, sim_whole::ArgumentsOf(setting).find(','));
        if (key == "OUTPUT" && sim_whole::Has(sim_whole::kNmeaOutputs, output)) rates.Handle(setting);
        else if (key == "RTKMODE") sim.Rtk().Answer(setting);
        else TakeSetting(setting);
      }
    }
    return answer;
  }
  if (args.empty()) return std::nullopt;
  // A setting: kept in the current profile, and answered by the part that acts on it, if any. A
  // line loaded from a profile listing still carries its check.
  std::optional<std::string> kept = profiles->Answer(line);
  const std::string command = CSimProfileStore::WithoutCheck(line);
  // A setting the position view asks for is the receiver's even where no profile keeps it.
  const bool refused = kept && kept->rfind("[??]", 0) == 0;
  const bool asked = !refused && TakeSetting(command);
  if (auto answer = sim.Setup().Answer(command)) return answer;
  if (auto answer = sim.Rtk().Answer(command)) return answer;
  if (!kept && asked) return "[OK]" + keyword + "\r\n";
  return kept;
}

bool CSimWholeReceiver::Impl::TakeSetting(const std::string& command) {
  const std::string keyword = sim_whole::KeywordOf(command);
  const std::string value = sim_whole::ArgumentsOf(command);
  const std::string key = keyword == "PRDGPSTIMEOUT" ? keyword + "," + value.substr(0, value.find(',')) : keyword;
  std::lock_guard lock(mutex);
  if (!settings.count(key)) return false;
  settings[key] = value;
  return true;
}

std::optional<std::string> CSimWholeReceiver::Impl::AnswerQuery(const std::string& keyword, const std::string&) {
  if (keyword == "BATSTAT") return dashboard.Answer("[BATSTAT]");
  std::lock_guard lock(mutex);
  std::string lines;
  for (const auto& [key, value] : settings) {
    if (key == keyword || key.rfind(keyword + ",", 0) == 0) lines += "[" + keyword + "]" + value + "\r\n";
  }
  if (lines.empty()) return std::nullopt;
  return lines;
}

std::optional<std::string> CSimWholeReceiver::Impl::AnswerOutput(const std::string& line) {
  // A line loaded from a profile listing still carries its check.
  const std::string command = CSimProfileStore::WithoutCheck(line);
  const std::string args = sim_whole::ArgumentsOf(command);
  if (args.empty()) return rates.Handle(command);  // the NMEA outputs' listing
  const auto comma = args.find(',');
  const std::string name = args.substr(0, comma);
  const std::string mode = comma == std::string::npos ? std::string() : args.substr(comma + 1);
  if (mode == "ONCE") return Once(name);
  const bool nmeaOutput = sim_whole::Has(sim_whole::kNmeaOutputs, name);
  {
    std::lock_guard lock(mutex);
    const bool binary = binaryPeriods.count(name) || sim_whole::Has(sim_whole::kOnRequest, name);
    if (!nmeaOutput && !binary) return profiles ? profiles->Answer(line) : std::nullopt;
    if (binary) {
      const auto period = mode.find(',');
      binaryPeriods[name] = mode.rfind("ONTIME", 0) == 0 && period != std::string::npos
                                ? sim_whole::PeriodMs(mode.substr(period + 1))
                                : 0;
    }
  }
  if (nmeaOutput) rates.Handle(command);
  // A rate is a setting like any other: the current profile keeps it.
  if (profiles) return profiles->Answer(line);
  return std::string("[OK]OUTPUT\r\n");
}

std::optional<std::string> CSimWholeReceiver::Impl::Once(const std::string& name) {
  std::uint16_t week;
  std::uint32_t towMs;
  CSimWholeReceiver::Now(week, towMs);
  if (name.rfind("NMEA", 0) == 0) {
    rates.Handle("[OUTPUT]" + name + ",ONCE");
    std::string sentences = messages.Nmea(name, week, towMs);
    if (sentences.empty()) return std::nullopt;
    return sentences;
  }
  std::string frames = Frame(name, week, towMs);
  if (frames.empty()) return std::nullopt;  // the receiver's own parts make the rest
  return frames;
}

std::string CSimWholeReceiver::Impl::Frame(const std::string& name, std::uint16_t week, std::uint32_t towMs) {
  if (name == "CVSTATUS1B" || name == "CVSATLIST1B") {
    if (!corvanta) return {};
    // The clock and the receiver's thread both ask: each frame keeps the time set for it.
    std::lock_guard lock(corvantaTime);
    corvanta->SetGpsTime(week, towMs);
    return corvanta->Answer("[OUTPUT]" + name + ",ONCE").value_or(std::string());
  }
  if (name == "PVT1B") {
    // The solution follows the navigation modes: the correction service's first, then SBAS.
    CSimSetupCommands& setup = sim.Setup();
    const std::uint8_t mode = setup.NavMode("CVQRX") == "ON"       ? CSimSkyMessages::MODE_CORVANTA_DUAL
                              : setup.NavMode("WAASEGNOS") == "ON" ? CSimSkyMessages::MODE_DGPS_WAAS
                                                                   : CSimSkyMessages::MODE_NON_DIFFERENTIAL;
    std::uint8_t model;
    {
      std::lock_guard lock(mutex);
      model = geoid;
    }
    return messages.Pvt(week, towMs, mode, model);
  }
  if (name == "ECHODGPSB") {
    return FrameBuilder("[ECHODGPSB]").Week(week).TowMs(towMs).U8(static_cast<std::uint8_t>(dashboard.m_nEchoType)).Zeros(8).BuildString();
  }
  return messages.Binary(name, week, towMs);
}

std::string CSimWholeReceiver::Impl::Due(std::uint16_t week, std::uint32_t towMs) {
  std::vector<std::string> binary;
  {
    std::lock_guard lock(mutex);
    for (const auto& [name, period] : binaryPeriods) {
      if (period > 0 && towMs % static_cast<std::uint32_t>(period) == 0) binary.push_back(name);
    }
  }
  std::string bytes;
  // The solution first, as a receiver sends its epoch.
  std::stable_partition(binary.begin(), binary.end(), [](const std::string& name) { return name == "PVT1B"; });
  for (const std::string& name : binary) bytes += Frame(name, week, towMs);
  if (!nmea) return bytes;
  for (const std::string& output : sim_whole::kNmeaOutputs) {
    const std::string rate = rates.RateOf(output);
    if (rate.rfind("ONTIME,", 0) != 0) continue;
    const int period = sim_whole::PeriodMs(rate.substr(7));
    if (period > 0 && towMs % static_cast<std::uint32_t>(period) == 0) bytes += messages.Nmea(output, week, towMs);
  }
  return bytes;
}

void CSimWholeReceiver::Impl::Run() {
  std::unique_lock lock(mutex);
  while (!stop) {
    std::uint16_t week;
    std::uint32_t towMs;
    CSimWholeReceiver::Now(week, towMs);
    // Sleep to the next step of GPS time, so each message leaves on its whole second.
    const std::uint32_t next = (towMs / sim_whole::kTickMs + 1) * sim_whole::kTickMs;
    if (wake.wait_for(lock, std::chrono::milliseconds(next - towMs), [this] { return stop; })) return;
    if (!streaming) continue;
    lock.unlock();
    std::uint32_t stepMs = next;
    std::uint16_t stepWeek = week;
    if (stepMs >= sim_whole::kWeekMs) {
      stepMs -= static_cast<std::uint32_t>(sim_whole::kWeekMs);
      ++stepWeek;
    }
    const std::string bytes = Due(stepWeek, stepMs);
    if (!bytes.empty()) sim.Send(bytes);
    lock.lock();
  }
}
