/*
 * Turns epochs of satellite observations into the lines of a RINEX 2 observation file.
 * WriteObsHeader goes first and leaves its last line unended, since every epoch and observation
 * line starts with a newline; WriteObsEndOfFile supplies the final one. CRinexEpochWriter::Write
 * picks the satellites, prints the epoch line and then their values, and remembers per phase what
 * it wrote, so one writer must see a file's epochs in order. The number formatters at the end also
 * serve the navigation files.
 */
#include "rinex/RinexObsWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "messages/GpsTime.h"
#include "platform/Text.h"
#include "rinex/RinexOutputFile.h"

namespace {

// Shared by the three systems of an epoch: Collect ignores whatever comes after the 54th
// satellite.
constexpr int kMaxSatellitesPerEpoch = 54;
constexpr int kSatellitesPerLine = 12;
constexpr int kFieldsPerLine = 5;
// Fourteen characters of value, then the loss-of-lock and strength digits; five fields fill an
// 80-column line.
constexpr int kFieldWidth = 16;

// 5I6,F13.7,5X,A3 then blanks up to the label column.
void AppendTimeOfObs(std::string& text, const RinexDate& d, const char* label) {
  // The line takes 81 bytes with its newline: 60 columns of content and 20 of label.
  char line[96];
  const int n = std::snprintf(line, sizeof line, "%6d%6d%6d%6d%6d%13.7f%5cGPS%9c%-20s\n", d.year, d.month, d.day, d.hour,
                              d.minute, d.seconds, ' ', ' ', label);
  // snprintf answers the length it wanted, negative on error, so the clamp keeps append inside the
  // buffer.
  text.append(line, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof line) - 1)));
}

// Clamps to 0..9 so that a flag never takes more than its one column: 12 gives '9', -1 gives '0'.
char Digit(int v) { return static_cast<char>('0' + (v < 0 ? 0 : v > 9 ? 9 : v)); }

// A range field: the value and two blanks, or blank when it does not fit.
void FillRange(char* field, double value) { FormatRinexF14_3(value, field); }

// A phase or Doppler field: the value, the loss-of-lock digit, the strength digit. A value that
// does not fit stays blank and is flagged as a loss of lock.
bool FillWithFlags(char* field, double value, int lli, int strength) {
  const bool fits = FormatRinexF14_3(value, field);
  field[14] = Digit(fits ? lli : 1);
  field[15] = Digit(strength);
  return fits;
}

// Points into the epoch's own maps, so it must not outlive the epoch; entries from count on are
// uninitialised.
struct Collected {
  const SatObservation* sats[kMaxSatellitesPerEpoch];
  int count = 0;
};

// Appends to what c holds, so the order of the calls is the order of satellites in the record. A
// satellite without a valid L1 code is left out even if its L2 is valid; a null ephemerisIds means
// no filtering by ephemeris.
void Collect(Collected& c, const SatObservationMap& map, const RinexSmallSet* ephemerisIds) {
  map.ForEach([&](const SatObservation& sat) {
    if (c.count >= kMaxSatellitesPerEpoch || !sat.l1.codeValid) return;
    if (ephemerisIds && !ephemerisIds->Contains(sat.key.prn)) return;
    c.sats[c.count++] = &sat;
  });
}

}  // namespace

char RinexFileTypeLetter(RinexFileType type) {
  switch (type) {
    case RINEX_FILE_OBSERVATION: return 'O';
    case RINEX_FILE_GPS_NAV: return 'N';
    case RINEX_FILE_MIXED_NAV: return 'M';
    case RINEX_FILE_GLONASS_NAV: return 'G';
    case RINEX_FILE_SBAS_NAV: return 'H';
  }
  return 'X';
}

// For example, stem "/out/station1", a GPS navigation file, day 45 of 2024 gives
// "/out/stat0450.24N"; a title "ab" becomes "ab__".
std::string MakeRinexFileName(const std::string& stem, RinexFileType type, int firstDayOfYear, int firstYear) {
  const std::size_t slash = stem.find_last_of('/');
  const std::string directory = slash == std::string::npos ? std::string() : stem.substr(0, slash + 1);
  // Four characters of the title, never a part of one (a log named in Japanese gives a name that is
  // still UTF-8), padded with '_'.
  std::string title(Utf8Prefix(slash == std::string::npos ? std::string_view(stem) : std::string_view(stem).substr(slash + 1), 4));
  // Counts characters, not bytes, and needs a prefix of at most four: the unsigned subtraction
  // would wrap beyond that.
  title.append(4 - Utf8CharacterCount(title), '_');
  char tail[16];
  std::snprintf(tail, sizeof tail, "%03d0.%02d%c", firstDayOfYear % 1000, firstYear % 100, RinexFileTypeLetter(type));
  return directory + title + tail;
}

// Each line has a fixed 81 bytes while its values fit their columns, so a later call with other
// dates yields text that covers the old lines exactly.
std::string RinexTimeOfObsLines(const RinexDate& first, const RinexDate& last) {
  // snprintf follows the thread's locale. The guard nests harmlessly inside the one of
  // WriteObsHeader, as each restores the locale it found.
  RinexClassicNumbers classic;
  std::string text;
  AppendTimeOfObs(text, first, "TIME OF FIRST OBS");
  AppendTimeOfObs(text, last, "TIME OF LAST OBS");
  return text;
}

// An interval of 1 s allows 0.01 s; one of 0.05 s allows 0.005 s, so the tolerance stays small
// against short intervals.
double RinexSpacingTolerance(double interval) { return std::min(0.01, interval / 10.0); }

// Each line is laid out as 60 columns of content and a 20-column label. The precisions in the text
// formats cut long strings, so they cannot push the label out of place.
void WriteObsHeader(CRinexOutputFile& file, const RinexEngineState& state, std::int64_t* timeLinesOffset) {
  RinexClassicNumbers classic;
  if (state.glonassObserved.Empty() && state.sbasObserved.Empty())
    file.Printf("%9.2f%11cOBSERVATION DATA    G (GPS)%13c%-20s\n", state.version, ' ', ' ', "RINEX VERSION / TYPE");
  else
    file.Printf("%9.2f%11cOBSERVATION DATA    M (MIXED)%11c%-20s\n", state.version, ' ', ' ', "RINEX VERSION / TYPE");
  file.Printf("%-20.20s%-20.20s%-20.20s%-20s\n", state.program.c_str(), state.runBy.c_str(), state.date.c_str(),
              "PGM / RUN BY / DATE");
  file.Printf("%-60.60s%-20s\n", state.comment.c_str(), "COMMENT");
  file.Printf("%-60.60s%-20s\n", state.markerName.c_str(), "MARKER NAME");
  file.Printf("%-20.20s%-40.40s%-20s\n", state.observer.c_str(), state.agency.c_str(), "OBSERVER / AGENCY");
  file.Printf("%-20.20s%-20.20s%-20.20s%-20s\n", state.receiverNumber.c_str(), state.receiverType.c_str(),
              state.receiverVersion.c_str(), "REC # / TYPE / VERS");
  file.Printf("%-20.20s%-20.20s%20c%-20s\n", state.antennaNumber.c_str(), state.antennaType.c_str(), ' ', "ANT # / TYPE");
  if (state.positionKnown)
    file.Printf("%14.4f%14.4f%14.4f%18c%-20s\n", state.x, state.y, state.z, ' ', "APPROX POSITION XYZ");
  else
    file.Printf("%14.4f%14.4f%14.4f%18c%-20s\n", 0.0, 0.0, 0.0, ' ', "APPROX POSITION XYZ");
  file.Printf("%14.4f%14.4f%14.4f%18c%-20s\n", state.deltaH, state.deltaE, state.deltaN, ' ', "ANTENNA: DELTA H/E/N");
  file.Printf("%6d%6d%48c%-20s\n", state.wavelengthFactorL1, state.wavelengthFactorL2, ' ', "WAVELENGTH FACT L1/2");
  std::string list;
  // Four blanks and a two-character code make six columns, so nine codes fit the 54 available.
  // Write walks the same set with ForEach, which keeps the fields in the order announced here.
  state.observables.ForEach([&list](int index) {
    list += "    ";
    list += RINEX_OBSERVABLE_CODES[static_cast<std::size_t>(index)];
  });
  file.Printf("%6d%-54s%-20s\n", state.observables.Size(), list.c_str(), "# / TYPES OF OBSERV");
  // A log of one epoch has no interval to tell.
  if (state.interval > 0) file.Printf("%10.3f%50c%-20s\n", state.interval, ' ', "INTERVAL");
  // Must be read before the two time lines are put, because it is where they will be overwritten
  // once the last epoch is known.
  if (timeLinesOffset) *timeLinesOffset = file.Offset();
  file.Put(RinexTimeOfObsLines(state.firstObsDate, state.lastObsDate));
  file.Printf("%60c%-20s", ' ', "END OF HEADER");
}

// Satellite 12 on the second frequency has index 12 * 2 + 1 = 25. A prn up to 255 stays within the
// 512 entries, and system numbers above 2 share the last row.
CRinexEpochWriter::PhaseLock& CRinexEpochWriter::Lock(const SatKey& key, int frequency) {
  return m_locks[std::min<std::size_t>(key.system, 2)][static_cast<std::size_t>(key.prn) * 2 + static_cast<std::size_t>(frequency)];
}

// Only compares; Write stores the new state after the phase is in its field. With epoch 7 about to
// be written, a lock from epoch 6 with the same slip count and no gap gives 0, and a lock from
// epoch 5 gives 1.
int CRinexEpochWriter::LossOfLock(const PhaseLock& lock, std::uint16_t slip, bool epochGap) const {
  if (lock.epoch < 0) return 0;  // the first phase of the satellite: there is no lock to lose yet
  return slip != lock.slip || lock.epoch != m_nWritten - 1 || epochGap ? 1 : 0;
}

bool CRinexEpochWriter::Write(CRinexOutputFile& file, const RinexEngineState& state, const ObsEpoch& epoch) {
  Collected c;
  Collect(c, epoch.gps, state.ephemerisOnly ? &state.gpsEphemerisIds : nullptr);
  Collect(c, epoch.glonass, state.ephemerisOnly ? &state.glonassEphemerisIds : nullptr);
  Collect(c, epoch.sbas, nullptr);
  // Leaves before any state changes, so the next spacing is still measured from the last epoch
  // written.
  if (c.count == 0) return false;

  RinexClassicNumbers classic;
  RinexDate date;
  GpsWeekSecondsToDate(epoch.week, epoch.seconds, date);
  char line[128];
  // The leading newline ends the previous line. The fixed part fills 32 columns, the same as the
  // blanks that open a continuation line, so satellites line up below each other.
  int n = std::snprintf(line, sizeof line, "\n%3.2d%3d%3d%3d%3d%11.7f%3d%3d", date.year % 100, date.month, date.day,
                        date.hour, date.minute, date.seconds, 0, c.count);
  for (int i = 0; i < c.count; ++i) {
    // The test precedes the satellite, so exactly 12 make no empty continuation line, and the 13th
    // opens one.
    if (i > 0 && i % kSatellitesPerLine == 0) {
      file.Put(std::string_view(line, static_cast<std::size_t>(n)));
      n = std::snprintf(line, sizeof line, "\n%32c", ' ');
    }
    const SatKey key = c.sats[i]->key;
    const char letter = key.system == RINEX_SYS_GPS ? 'G' : key.system == RINEX_SYS_GLONASS ? 'R' : 'S';
    // SBAS numbers lose 100 to fit two digits: 120 is written as S20.
    const int prn = key.system == RINEX_SYS_SBAS ? key.prn - 100 : key.prn;
    n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%c%2d", letter, prn);
  }
  file.Put(std::string_view(line, static_cast<std::size_t>(n)));

  // An epoch further than an interval from the one before: lock may have been lost meanwhile.
  const double spacing = (epoch.week - m_lastWeek) * GPS_SECONDS_PER_WEEK + (epoch.seconds - m_lastSeconds);
  // At an interval of 1 s the limit is 1.01 s: a spacing of 1.005 s passes and 1.02 s is a gap.
  // The week term in spacing keeps it right across a week change.
  const bool epochGap = m_nWritten > 0 && spacing > state.interval + RinexSpacingTolerance(state.interval);
  const bool doppler = state.doppler != 0;
  int indexes[OBS_COUNT];
  int count = 0;
  state.observables.ForEach([&](int index) { indexes[count++] = index; });

  // Holds a newline and five fields, 81 bytes without a terminator, so it is put by length.
  char out[1 + kFieldsPerLine * kFieldWidth];
  for (int s = 0; s < c.count; ++s) {
    const SatObservation& sat = *c.sats[s];
    const FrequencyObservation& l1 = sat.l1;
    const FrequencyObservation& l2 = sat.l2;
    const bool sbas = sat.key.system == RINEX_SYS_SBAS;
    // Loss of lock is decided once per phase and reused by the Doppler of the same frequency.
    PhaseLock& lock1 = Lock(sat.key, 0);
    PhaseLock& lock2 = Lock(sat.key, 1);
    // Must come before the switch: once OBS_L1 has stored m_nWritten in the lock, a second check
    // for D1 would find it unequal to m_nWritten - 1 and report a loss. An invalid phase gives 0
    // and leaves the lock old, which flags its return.
    const int lli1 = l1.phaseValid ? LossOfLock(lock1, l1.slipCount, epochGap) : 0;
    const int lli2 = !sbas && l2.phaseValid ? LossOfLock(lock2, l2.slipCount, epochGap) : 0;
    int used = 0;
    for (int k = 0; k < count; ++k) {
      if (used == 0) out[0] = '\n';
      char* field = out + 1 + used * kFieldWidth;
      // Blanks first, so that a missing value still takes its 16 columns and later observables
      // keep their place.
      std::memset(field, ' ', kFieldWidth);
      switch (indexes[k]) {
        case OBS_C1:
          if (l1.codeValid) FillRange(field, l1.codeRange);
          break;
        case OBS_C2:
          if (!sbas && l2.codeValid) FillRange(field, l2.codeRange);
          break;
        case OBS_L1:
          // The lock moves on only if the value was really written; one that did not fit leaves
          // the old entry, and the next phase is compared with that.
          if (l1.phaseValid && FillWithFlags(field, l1.phase, lli1, l1.codeStrength)) lock1 = {m_nWritten, l1.slipCount};
          break;
        case OBS_L2:
          if (!sbas && l2.phaseValid && FillWithFlags(field, l2.phase, lli2, l2.pStrength)) lock2 = {m_nWritten, l2.slipCount};
          break;
        case OBS_P2:
          if (!sbas && l2.pValid) FillRange(field, l2.pRange);
          break;
        case OBS_P1:
          if (!sbas && l1.pValid) FillRange(field, l1.pRange);
          break;
        case OBS_D1:
          if (doppler && l1.dopplerValid) FillWithFlags(field, l1.doppler, lli1, l1.codeStrength);
          break;
        case OBS_D2:
          if (!sbas && doppler && l2.dopplerValid) FillWithFlags(field, l2.doppler, lli2, l2.pStrength);
          break;
        default:
          break;
      }
      ++used;
      // Eight observables give a line of five fields and one of three, 81 and 49 bytes with their
      // newlines.
      if (used == kFieldsPerLine || k == count - 1) {
        file.Put(std::string_view(out, static_cast<std::size_t>(1 + used * kFieldWidth)));
        used = 0;
      }
    }
  }
  if (m_nWritten == 0) {
    m_firstWeek = epoch.week;
    m_firstSeconds = epoch.seconds;
  }
  // Updated after all satellites, because the gap test needs the previous epoch's time and the
  // locks use m_nWritten as the index of this epoch.
  m_lastWeek = epoch.week;
  m_lastSeconds = epoch.seconds;
  ++m_nWritten;
  return true;
}

void WriteObsEndOfFile(CRinexOutputFile& file) { file.Put('\n'); }

// to_chars ignores the locale, so no RinexClassicNumbers is needed. 21234567.891 takes 12
// characters and gets two blanks in front; NaN and infinities are refused.
bool FormatRinexF14_3(double value, char* out) {
  if (!std::isfinite(value)) return false;
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
  if (result.ec != std::errc()) return false;
  const std::size_t length = static_cast<std::size_t>(result.ptr - text);
  // The largest that fits is 9999999999.999; a minus sign costs one digit.
  if (length > 14) return false;
  std::memset(out, ' ', 14 - length);
  std::memcpy(out + (14 - length), text, length);
  return true;
}

namespace {
// Right-aligns the length characters at out in width characters; answers the final length.
int RightAlign(char* out, int length, int width) {
  if (length >= width) return length;
  // One character more than length, to move the terminator along.
  std::memmove(out + (width - length), out, static_cast<std::size_t>(length) + 1);
  std::memset(out, ' ', static_cast<std::size_t>(width - length));
  return width;
}
}  // namespace

// For example, 1234.5 with width 19 and precision 12 is first 1.234500000000e+03 and becomes "
// .123450000000D+04".
int FormatRinexDouble(double value, char* out, int width, int precision) {
  // %e with precision decimals gives d.ddd...e±XX; the layout moves the point before the leading
  // digit (exponent + 1) and drops the last decimal.
  char text[RINEX_NUMBER_BUFFER];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, precision);
  std::string_view e(text, static_cast<std::size_t>(result.ptr - text));
  const bool negative = !e.empty() && e.front() == '-';
  if (negative) e.remove_prefix(1);
  const std::size_t ePos = e.find('e');
  int exponent = 0;
  // from_chars accepts '-' but not '+', so a plus sign is skipped and a minus sign is left for it
  // to read.
  std::from_chars(e.data() + ePos + (e[ePos + 1] == '+' ? 2 : 1), e.data() + e.size(), exponent);
  int n = 0;
  out[n++] = ' ';
  out[n++] = negative ? '-' : ' ';
  out[n++] = '.';
  out[n++] = e[0];
  // Index 2 is the first decimal, behind the leading digit and the point.
  for (int i = 0; i < precision - 1; ++i) out[n++] = e[static_cast<std::size_t>(2 + i)];
  n += std::snprintf(out + n, static_cast<std::size_t>(RINEX_NUMBER_BUFFER - n), "D%+03d", exponent + 1);
  return RightAlign(out, n, width);
}

// Converts in place, with one byte held back for the terminator: 1500 at precision 3 and width 12
// becomes "   1.500D+03".
int FormatRinexDoubleExp(double value, char* out, int width, int precision) {
  const auto result = std::to_chars(out, out + RINEX_NUMBER_BUFFER - 1, value, std::chars_format::scientific, precision);
  const int n = static_cast<int>(result.ptr - out);
  *result.ptr = '\0';
  // to_chars writes at least two exponent digits, like printf.
  *std::find(out, result.ptr, 'e') = 'D';
  return RightAlign(out, n, width);
}
