/*
 * Plays the correction service by turning command lines into text replies or binary frames. Answer
 * compares the line with the two output requests, then with the two bracketed keywords, and splits
 * what follows a keyword into fields. The choice and the definition it stores shape later replies,
 * lists and status frames. Answer, the setters and the getters share one mutex, while the static
 * frame builders touch no members, so Answer can call them with the lock held.
 */
#include "tests/simreceiver/SimCorvanta.h"

#include <cstdlib>

#include "tests/common/FrameBuilder.h"
#include "tests/simreceiver/SimReceiver.h"

namespace {

// The fields after the bracketed keyword, split at commas.
std::vector<std::string> Fields(const std::string& args) {
  std::vector<std::string> fields;
  if (args.empty()) return fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = args.find(',', start);
    fields.push_back(args.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// The whole text as a decimal integer, or -1.
int Number(const std::string& text) {
  // Six digits at most keep the value within int for atoi. Signs, spaces and empty text give -1,
  // which matches no satellite and fails the range check of a definition.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 6) return -1;
  return std::atoi(text.c_str());
}

}  // namespace

// The modes start at 0 because Answer sets the chosen bit itself when it builds a list.
CSimCorvanta::CSimCorvanta()
    // Seen from the receiver's place near Portland, Oregon: 402 high in the south-east, 358 low in
    // the east, the others below the horizon.
    : m_satellites{{402, -98.0, 32, 0}, {609, 143.5, 0, 0}, {525, 25.0, 0, 0},
                   {358, -54.0, 6, 0},  {643, 98.0, 0, 0},  {484, 64.5, 0, 0}} {}

void CSimCorvanta::Install(CSimReceiver& receiver) {
  receiver.SetCommandHandler([this](const std::string& line) { return Answer(line); });
}

std::optional<std::string> CSimCorvanta::Answer(const std::string& line) {
  std::lock_guard lock(m_mutex);
  if (line == "[OUTPUT]CVSATLIST1B,ONCE") {
    std::vector<Satellite> listed = m_satellites;
    // Works on a copy, so the stored modes keep what the test gave them. The bit is also cleared
    // on the satellites not chosen, which leaves at most the chosen ID marked.
    for (Satellite& s : listed) s.mode = static_cast<std::uint8_t>(s.id == m_nChosen ? (s.mode | 0x10) : (s.mode & ~0x10));
    return BuildSatelliteList(listed, m_nWeek, m_nTowMs);
  }
  if (line == "[OUTPUT]CVSTATUS1B,ONCE") {
    // A chosen satellite overrides the channel given to SetStatus, which counts only while the
    // choice is 0, meaning automatic.
    return BuildStatus(m_nChosen ? static_cast<std::uint32_t>(m_nChosen) : m_nChannel, m_fStrength, m_nWeek, m_nTowMs);
  }

  const std::string altSat = "[CORVANTAALTSAT]", define = "[DEFINECVSAT]";
  // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
  if (line.rfind(altSat, 0) == 0) {
    const std::vector<std::string> f = Fields(line.substr(altSat.size()));
    // No fields means a query; it reports the choice and changes nothing.
    if (f.empty()) return m_nChosen ? altSat + "ON," + std::to_string(m_nChosen) + "\r\n" : altSat + "OFF\r\n";
    if (f.size() == 1 && f[0] == "OFF") {
      m_nChosen = 0;
      return std::string("[OK]CORVANTAALTSAT\r\n");
    }
    if (f.size() == 2 && f[0] == "ON") {
      const int id = Number(f[1]);
      // The id > 0 test matters because m_nDefined is 0 when nothing is defined, and "ON,0" would
      // otherwise match that.
      bool known = id > 0 && id == m_nDefined;
      for (const Satellite& s : m_satellites) known = known || s.id == id;
      if (!known) return std::string("[??]CORVANTAALTSAT\r\n");
      m_nChosen = id;
      return std::string("[OK]CORVANTAALTSAT\r\n");
    }
    return std::string("[??]CORVANTAALTSAT\r\n");
  }
  if (line.rfind(define, 0) == 0) {
    const std::vector<std::string> f = Fields(line.substr(define.size()));
    if (f.empty()) {
      return m_nDefined ? define + "DEFINE," + std::to_string(m_nDefined) + "," + m_strFrequency + "\r\n" : define + "NONE\r\n";
    }
    if (f.size() == 1 && f[0] == "DELETE") {
      m_nDefined = 0;
      m_strFrequency.clear();
      return std::string("[OK]DEFINECVSAT\r\n");
    }
    if (f.size() == 3 && f[0] == "DEFINE") {
      const int id = Number(f[1]);
      // A definition has to be deleted before another is taken. The frequency need only be
      // non-empty and is kept as text, so a query returns it exactly as sent.
      if (m_nDefined || id < 320 || id > 680 || f[2].empty()) return std::string("[??]DEFINECVSAT\r\n");
      m_nDefined = id;
      m_strFrequency = f[2];
      return std::string("[OK]DEFINECVSAT\r\n");
    }
    return std::string("[??]DEFINECVSAT\r\n");
  }
  // No value hands the line on to the receiver's own answers.
  return std::nullopt;
}

// The choice stays when the list is replaced. If its ID is not in the new list, no block is
// marked, yet the status frame still reports it.
void CSimCorvanta::SetSatellites(std::vector<Satellite> satellites) {
  std::lock_guard lock(m_mutex);
  m_satellites = std::move(satellites);
}

std::vector<CSimCorvanta::Satellite> CSimCorvanta::Satellites() const {
  std::lock_guard lock(m_mutex);
  return m_satellites;
}

int CSimCorvanta::ChosenSatellite() const {
  std::lock_guard lock(m_mutex);
  return m_nChosen;
}

int CSimCorvanta::DefinedSatellite() const {
  std::lock_guard lock(m_mutex);
  return m_nDefined;
}

std::string CSimCorvanta::DefinedFrequency() const {
  std::lock_guard lock(m_mutex);
  return m_strFrequency;
}

// Skips the checks Answer makes, so a test can replace a definition or set an ID outside 320..680;
// an ID of 0 means none.
void CSimCorvanta::SetDefinedSatellite(int id, std::string frequency) {
  std::lock_guard lock(m_mutex);
  m_nDefined = id;
  m_strFrequency = std::move(frequency);
}

void CSimCorvanta::SetGpsTime(std::uint16_t week, std::uint32_t towMs) {
  std::lock_guard lock(m_mutex);
  m_nWeek = week;
  m_nTowMs = towMs;
}

void CSimCorvanta::SetStatus(std::uint32_t channel, float strength) {
  std::lock_guard lock(m_mutex);
  m_nChannel = channel;
  m_fStrength = strength;
}

std::string CSimCorvanta::BuildSatelliteList(const std::vector<Satellite>& satellites, std::uint16_t week,
                                             std::uint32_t towMs) {
  // The cast selects the overload that takes a count. That count is one byte, so it agrees with
  // the blocks for up to 255 satellites.
  return BuildSatelliteList(static_cast<std::uint8_t>(satellites.size()), satellites, week, towMs);
}

std::string CSimCorvanta::BuildSatelliteList(std::uint8_t count, const std::vector<Satellite>& satellites,
                                             std::uint16_t week, std::uint32_t towMs) {
  FrameBuilder frame("[CVSATLIST1B]");
  frame.Week(week).TowMs(towMs).TimeQuality(3).U8(count);
  for (const Satellite& s : satellites) frame.U16(s.id).Double(s.longitude).U8(s.look).U8(s.mode);
  return frame.BuildString();
}

// Only the time, channel and strength vary; the other fields are fixed, so a test can compare them
// with constants.
std::string CSimCorvanta::BuildStatus(std::uint32_t channel, float strength, std::uint16_t week, std::uint32_t towMs) {
  FrameBuilder frame("[CVSTATUS1B]");
  // Layout version 0: the channel word, beam, signal status, strength, AGC, good, idle, resyncs,
  // frequency offset and one spare byte.
  frame.Week(week).TowMs(towMs).TimeQuality(3).U32(channel).U8(1).U8(3).Float(strength).Float(-3.5).Float(1000).Float(20).U32(0).Float(
      -12.25);
  frame.U8(0);
  return frame.BuildString();
}
