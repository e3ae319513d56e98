/*
 * Decodes position, velocity and time messages in a full floating-point layout or a compact
 * scaled-integer one, and turns their codes into display text. The keyword and the layout version
 * pick the decoder, which fills a fresh Fields and records the layout in m_byCompact. The compact
 * values are stored as sent and scaled only when a getter asks, so the getters branch on that
 * flag, and the derived values (DOPs, speed, course) go through the getters to work for both
 * layouts. The course alone also depends on state shared by all objects.
 */
#include "messages/KivoPVT1B.h"

#include "messages/ByteCodec.h"
#include "messages/ConversionUtils.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// Full layout size, and the compact size up to and including the mask flags. The compact body then
// grows by 8 bytes for each flagged system, and by one more byte in version 2.
constexpr int kFullBodySize = 91;
constexpr int kCompactBodySize = 50;

// The course last computed, kept for the whole process: a slow or standing receiver keeps its
// last heading although every message is decoded into a new object.
std::atomic<float> g_fLastCourse{0.0f};

// Evaluated at compile time: entry i holds the number of set bits in i, so entry 7 is 3 and entry
// 255 is 8.
constexpr std::array<std::uint8_t, 256> MakeBitCounts() {
  std::array<std::uint8_t, 256> counts{};
  for (int i = 0; i < 256; ++i) {
    int n = 0;
    for (int b = i; b; b >>= 1) n += b & 1;
    counts[i] = static_cast<std::uint8_t>(n);
  }
  return counts;
}
constexpr std::array<std::uint8_t, 256> kBitCounts = MakeBitCounts();

// Signed 24-bit value in 1/1024 units: 1536 gives 1.5. A float represents every such value
// exactly, so the cast loses nothing.
float Scaled24(const std::uint8_t bytes[3]) { return static_cast<float>(::Int24ToInt(bytes) / 1024.0); }

}  // namespace

// ReadFromFile searches for this keyword, while Decode also takes a "[PVT2B]" frame handed to it
// directly.
CKivoPVT1B::CKivoPVT1B() { m_pszName = "[PVT1B]"; }

// The leading :: is needed: without it the name would find this member, which would then call
// itself for ever.
int CKivoPVT1B::Int24ToInt(const std::uint8_t bytes[3]) { return ::Int24ToInt(bytes); }

// Adds the table entries of the four bytes: 0xF0000001 gives 1 + 0 + 0 + 4 = 5. The largest sum,
// 32, fits the byte returned.
std::uint8_t CKivoPVT1B::CountBits(std::uint32_t mask) {
  return static_cast<std::uint8_t>(kBitCounts[mask & 0xFF] + kBitCounts[(mask >> 8) & 0xFF] +
                                   kBitCounts[(mask >> 16) & 0xFF] + kBitCounts[mask >> 24]);
}

bool CKivoPVT1B::Decode(const std::uint8_t* data, int length) {
  CKivoMessageBase::Decode(data, length);
  CKivoCursor body = DecodeHeader();
  // Starts from zeros, so masks and counts of systems the message leaves out read as zero instead
  // of keeping those of an earlier message.
  Fields decoded;
  const bool ok = body.Ok() && DecodeBody(body, decoded);
  // A refused message reads as a fresh object would: zero in every field.
  m_d = ok ? decoded : Fields{};
  return ok;
}

bool CKivoPVT1B::DecodeBody(CKivoCursor& body, Fields& f) const {
  const bool pvt1 = StartsWith("[PVT1B]");
  const bool pvt2 = StartsWith("[PVT2B]");
  if (!pvt1 && !pvt2) return false;
  // Version 0 is full and version 2 compact for both keywords. Version 1 depends on the keyword:
  // compact for "[PVT1B]", full for "[PVT2B]". Versions 3 to 15 are refused.
  switch (GetVersion()) {
    case 0:
      return DecodeFull(body, f);
    case 1:
      return pvt1 ? DecodeCompact(body, false, f) : DecodeFull(body, f);
    case 2:
      return DecodeCompact(body, true, f);
    default:
      return false;
  }
}

bool CKivoPVT1B::DecodeFull(CKivoCursor& body, Fields& f) const {
  // Compared as int, so an L below the header size gives a negative number and is refused, not
  // wrapped to a large one.
  if (GetLength() - KIVO_HEADER_SIZE < kFullBodySize) return false;
  f.m_byNavStatus = body.ReadU8();
  f.m_byDatumId = body.ReadU8();
  f.m_dLatitude = body.ReadDouble();
  f.m_dLongitude = body.ReadDouble();
  f.m_fHeight = body.ReadFloat();
  f.m_fGeoidSeparation = body.ReadFloat();
  f.m_fLatDev = body.ReadFloat();
  f.m_fLonDev = body.ReadFloat();
  f.m_fHtDev = body.ReadFloat();
  f.m_fNDop = body.ReadFloat();
  f.m_fEDop = body.ReadFloat();
  f.m_fUDop = body.ReadFloat();
  f.m_fNVel = body.ReadFloat();
  f.m_fEVel = body.ReadFloat();
  f.m_fUVel = body.ReadFloat();
  f.m_byGpsNumUsedPos = body.ReadU8();
  f.m_dwGpsSatsUsedPos = body.ReadU32();
  f.m_byGpsNumUsedVel = body.ReadU8();
  f.m_dwGpsSatsUsedVel = body.ReadU32();
  f.m_byNumSatsTracked = body.ReadU8();
  f.m_byNavMode = body.ReadU8();
  f.m_byDgpsCorrSource = body.ReadU8();
  f.m_wCorrAge = body.ReadU16();
  f.m_wBaseSiteId = body.ReadU16();
  f.m_fNSetCorr = body.ReadFloat();
  f.m_fESetCorr = body.ReadFloat();
  f.m_fUSetCorr = body.ReadFloat();
  f.m_byCompact = 0;
  return body.Ok();
}

bool CKivoPVT1B::DecodeCompact(CKivoCursor& body, bool withNavSts2, Fields& f) const {
  const int bodySize = GetLength() - KIVO_HEADER_SIZE;
  // These checks cover only the fixed part, 50 bytes or 51 with the extra status byte. The masks
  // are optional and their number is not known until the flags have been read.
  if (withNavSts2 && bodySize < kCompactBodySize + 1) return false;
  if (bodySize < kCompactBodySize) return false;
  f.m_byNavSts = body.ReadU8();
  f.m_nLatitude = body.ReadI32();
  f.m_nLongitude = body.ReadI32();
  f.m_byFraction = body.ReadU8();
  f.m_nHeight = body.ReadI32();
  body.ReadI24(f.m_abGeoidSeparation);
  f.m_wLatDev = body.ReadU16();
  f.m_wLonDev = body.ReadU16();
  f.m_wHtDev = body.ReadU16();
  f.m_byNDop = body.ReadU8();
  f.m_byEDop = body.ReadU8();
  f.m_byUDop = body.ReadU8();
  body.ReadI24(f.m_abNVel);
  body.ReadI24(f.m_abEVel);
  body.ReadI24(f.m_abUVel);
  f.m_byCNumSatsTracked = body.ReadU8();
  f.m_byModeByte = body.ReadU8();
  f.m_wCCorrAge = body.ReadU16();
  f.m_wCBaseSiteId = body.ReadU16();
  f.m_byFom = body.ReadU8();
  f.m_byCNavStatus = body.ReadU8();
  f.m_sNSetCorr = body.ReadI16();
  f.m_sESetCorr = body.ReadI16();
  f.m_sUSetCorr = body.ReadI16();
  f.m_bySatMaskFlags = body.ReadU8();
  const int systemBits[3] = {0, 1, 4};  // GPS, GLONASS, SBAS
  // A flagged system sends two 32-bit masks, and one that is not flagged takes no bytes at all.
  // Flags 0x03 bring 16 bytes, GPS then GLONASS. The GLONASS masks land in entries 2 and 3, and
  // their bit counts in entries 1 and 4. Other flag bits are ignored.
  for (int system = 0; system < 3; ++system) {
    if (!((f.m_bySatMaskFlags >> systemBits[system]) & 1)) continue;
    f.m_adwMasks[2 * system] = body.ReadU32();
    f.m_adwMasks[2 * system + 1] = body.ReadU32();
    f.m_abyCounts[system] = CountBits(f.m_adwMasks[2 * system]);
    f.m_abyCounts[system + 3] = CountBits(f.m_adwMasks[2 * system + 1]);
  }
  // Comes after the masks, so its place in the body moves with the flags.
  if (withNavSts2) f.m_byNavSts2 = body.ReadU8();
  // From here on the getters take their compact branch.
  f.m_byCompact = 1;
  // False when the masks that the flags announce run past the body.
  return body.Ok();
}

double CKivoPVT1B::GetLatitude() const {
  if (!m_d.m_byCompact) return m_d.m_dLatitude;
  // The integer counts 1/2048 arc second, and the high nibble adds sixteenths of that step (2048 *
  // 16 = 32768). 73728000 is 36000 arc seconds, or 10 degrees. The nibble is added for negative
  // angles too: -1 with nibble 8 means half a step below zero.
  return (m_d.m_nLatitude / 2048.0 + (m_d.m_byFraction >> 4) / 32768.0) / 3600.0;
}

double CKivoPVT1B::GetLongitude() const {
  if (!m_d.m_byCompact) return m_d.m_dLongitude;
  // As for the latitude, with the low nibble of the shared fraction byte.
  return (m_d.m_nLongitude / 2048.0 + (m_d.m_byFraction & 0x0F) / 32768.0) / 3600.0;
}

// Compact heights are in thousandths: 123456 gives 123.456. The division is done in double, and
// only the result is rounded to float.
float CKivoPVT1B::GetHeight() const { return m_d.m_byCompact ? static_cast<float>(m_d.m_nHeight / 1000.0) : m_d.m_fHeight; }
float CKivoPVT1B::GetGeoidSeparation() const { return m_d.m_byCompact ? Scaled24(m_d.m_abGeoidSeparation) : m_d.m_fGeoidSeparation; }
// Deviations are unsigned 1/1024 steps, so 512 reads as 0.5 and the compact layout cannot express
// 64 or more.
float CKivoPVT1B::GetLatDev() const { return m_d.m_byCompact ? m_d.m_wLatDev / 1024.0f : m_d.m_fLatDev; }
float CKivoPVT1B::GetLonDev() const { return m_d.m_byCompact ? m_d.m_wLonDev / 1024.0f : m_d.m_fLonDev; }
float CKivoPVT1B::GetHtDev() const { return m_d.m_byCompact ? m_d.m_wHtDev / 1024.0f : m_d.m_fHtDev; }
// DOPs are sent in tenths in one byte: 15 reads as 1.5, and 25.5 is the largest.
float CKivoPVT1B::GetNDop() const { return m_d.m_byCompact ? m_d.m_byNDop / 10.0f : m_d.m_fNDop; }
float CKivoPVT1B::GetEDop() const { return m_d.m_byCompact ? m_d.m_byEDop / 10.0f : m_d.m_fEDop; }
float CKivoPVT1B::GetUDop() const { return m_d.m_byCompact ? m_d.m_byUDop / 10.0f : m_d.m_fUDop; }
float CKivoPVT1B::GetNVel() const { return m_d.m_byCompact ? Scaled24(m_d.m_abNVel) : m_d.m_fNVel; }
float CKivoPVT1B::GetEVel() const { return m_d.m_byCompact ? Scaled24(m_d.m_abEVel) : m_d.m_fEVel; }
float CKivoPVT1B::GetUVel() const { return m_d.m_byCompact ? Scaled24(m_d.m_abUVel) : m_d.m_fUVel; }
// Signed thousandths in 16 bits, which limits compact corrections to -32.768 through 32.767.
float CKivoPVT1B::GetNSetCorr() const { return m_d.m_byCompact ? m_d.m_sNSetCorr / 1000.0f : m_d.m_fNSetCorr; }
float CKivoPVT1B::GetESetCorr() const { return m_d.m_byCompact ? m_d.m_sESetCorr / 1000.0f : m_d.m_fESetCorr; }
float CKivoPVT1B::GetUSetCorr() const { return m_d.m_byCompact ? m_d.m_sUSetCorr / 1000.0f : m_d.m_fUSetCorr; }

float CKivoPVT1B::GetHdop() const {
  const float n = GetNDop(), e = GetEDop();
  // Root of the sum of squares: 0.6 north and 0.8 east give 1.0.
  return std::sqrt(n * n + e * e);
}

float CKivoPVT1B::GetPdop() const {
  const float n = GetNDop(), e = GetEDop(), u = GetUDop();
  return std::sqrt(n * n + e * e + u * u);
}

float CKivoPVT1B::GetSpeed() const {
  const float n = GetNVel(), e = GetEVel();
  // Horizontal speed only; the vertical velocity is left out.
  return std::sqrt(n * n + e * e);
}

float CKivoPVT1B::GetCourse() const {
  const float e = GetEVel(), n = GetNVel();
  // Near standstill the direction is mostly noise, so the last course is returned, 0 if none was
  // computed yet. The limit applies to each component, not to the speed, so 0.009 in both still
  // counts as standing.
  if (e > -0.01f && e < 0.01f && n > -0.01f && n < 0.01f) return g_fLastCourse.load();
  // East comes first, so the angle runs clockwise from north. The result lies between -180 and
  // 180: due west is -90, not 270.
  const float course = static_cast<float>(std::atan2(e, n) * DEGREES_PER_RADIAN);
  // Although the method is const, this changes what other objects, even on other threads, return
  // while standing. With several receivers in one process, the last one to compute a course wins.
  g_fLastCourse.store(course);
  return course;
}

std::string CKivoPVT1B::GetDatumText() const {
  const std::uint8_t id = GetDatumId();
  // Tested in order, so bit 0 wins when bits 0 and 1 are both set.
  if (id & 0x01) return "User Datum";
  if (id & 0x02) return "ITRF 2005";
  return "WGS 84";
}

std::string CKivoPVT1B::GetGeoidText() const {
  const std::uint8_t id = GetDatumId();
  // Shares the byte with the datum, in bits 2 and 3: 0x06 gives "ITRF 2005" and " GEOID99". The
  // leading space lets the text be appended to the datum text.
  if (id & 0x04) return " GEOID99";
  if (id & 0x08) return " GGM02";
  return " / No Geoid Model";
}

std::string FormatDgpsModeText(std::uint8_t navMode, std::uint8_t corrSource) {
  // The position in the table is the source code, so the empty entry 8 must stay to keep the later
  // ones in place.
  static const char* const kSources[] = {
      "non-differential: ",
      "RTCM-1-9 Single: ",
      "WAAS Single: ",
      "WAAS Dual: ",
      "QDT Single: ",
      "QDT Dual: ",
      "QRX Single: ",
      "QRX Dual Degraded: ",
      nullptr,
      "RTCM Carrier: ",
      "RTCM-1-9 Dual: ",
      "QRX Dual: ",
      "TVX RTK - float single: ",
      "RTCM 18/19 RTK - float single: ",
      "RTCM 20/21 RTK - float single: ",
      "CMR RTK - float single: ",
      "TVX RTK - float dual: ",
      "RTCM 18/19 RTK - float dual: ",
      "RTCM 20/21 RTK - float dual: ",
      "CMR RTK - float dual: ",
      "TVX RTK: ",
      "RTCM 18/19 RTK: ",
      "RTCM 20/21 RTK: ",
      "CMR RTK: ",
      "QRX Single - tides: ",
      "QRX Dual  - tides: ",
      "RTK-Vantrel: ",
      "RTCM 59-FKP RTK - float single: ",
      "RTCM 59-FKP RTK - float dual: ",
      "RTCM 59-FKP RTK - fixed dual: ",
      "RTCM 3.0 RTK - float single: ",
      "RTCM 3.0 RTK - float dual: ",
      "RTCM 3.0 RTK: ",
  };
  // The prefix does not depend on the arguments; whether there is a solution is for the caller to
  // establish. Mode 2 with source 23 gives "Nav OK: CMR RTK: 3D: ".
  std::string text = "Nav OK: ";
  // The null test sends code 8 on to the numbered fallback, as for codes beyond the table other
  // than 130 and 131.
  if (corrSource < std::size(kSources) && kSources[corrSource]) {
    text += kSources[corrSource];
  } else if (corrSource == 130) {
    text += "WAAS Single, Test mode: ";
  } else if (corrSource == 131) {
    text += "WAAS Dual, Test mode: ";
  } else {
    text += FormatString("Unindentified dGPS Mode %d: ", corrSource);
  }
  switch (navMode) {
    case 1:
    case 3:
    case 4:
      text += "2D: ";
      break;
    case 2:
    case 5:
    case 6:
      text += "3D: ";
      break;
    // Known modes that add no dimension to the text.
    case 0:
    case 7:
    case 8:
      break;
    default:
      text += FormatString("Unindentified Solution Mode %d: ", navMode);
      break;
  }
  return text;
}

std::string FormatNavFailText(std::uint8_t status) {
  static const char* const kReasons[] = {
      "Too few measurements for navigation initialization",
      "Initialization failed",
      "Navigation initialization completing",
      "Too few measurements for navigation",
      "Navigation PDOP too high",
      "No velocity solution",
      "Navigation update too large",
      "Export height/velocity limits exceeded",
      "Nav mode is not allowed",
  };
  std::string text = "Solution not available: ";
  // The nine reasons belong to codes 2 to 10, so 6 picks entry 4, the PDOP reason. Any other code
  // leaves the prefix alone.
  if (status >= 2 && status <= 10) text += kReasons[status - 2];
  return text;
}

std::string FormatRtkFormatText(std::uint8_t code) {
  static const char* const kFormats[] = {
      ":5B",  ":5E",       ":RTCM1819",         ":RTCM2021",           ":CMR",
      ":CMR Plus", ":RTCM3-L1 Compact", ":RTCM3-L1 Full", ":RTCM3-Dual Compact", ":RTCM3-Dual Full",
  };
  // Ten formats, codes 0 to 9; the nibble passed by FormatNavSolutionText can reach 15, so 10 to
  // 15 end as ":Unknown".
  return code < std::size(kFormats) ? kFormats[code] : ":Unknown";
}

std::string FormatNavSolutionText(std::uint8_t modeByte) {
  // The high nibble is the kind of solution and the low one its source, whose meaning depends on
  // the kind: 0x74 gives "RTK Dual Fixed:CMR".
  const int solution = modeByte >> 4;
  const int source = modeByte & 0x0F;
  // Uses the same codes as the table in case 1, 2 for GPS and 8 for GNSS. It returns a std::string
  // so that a literal can be joined to it with +.
  auto gpsOrGnss = [source](const char* gps, const char* gnss) -> std::string {
    return source == 2 ? gps : source == 8 ? gnss : ":Unknown";
  };
  switch (solution) {
    case 0:
      return "Non differential";
    case 1: {
      static const char* const kSources[] = {":WAAS",      ":WAAS_TESTMODE", ":Corvanta GPS", ":RTCM Msg 1", ":RTCM Msg 9",
                                             ":EGNOS",     nullptr,          ":GAGAN",        ":Corvanta GNSS"};
      // Source 6 has no name and 9 to 15 lie past the table; both give null here, which is
      // replaced before joining because a null pointer must not be appended to a string.
      const char* text = source < static_cast<int>(std::size(kSources)) ? kSources[source] : nullptr;
      return std::string("DGPS") + (text ? text : ":Unknown");
    }
    case 2:
      return "Corvanta Dual" + gpsOrGnss(":GPS", ":GNSS");
    case 3:
      return "RTK float" + FormatRtkFormatText(static_cast<std::uint8_t>(source));
    case 4:
      return "RTK V" + gpsOrGnss(":Corvanta GPS", ":Corvanta GNSS");
    case 5:
      return "RTK Wide Length Fixed" + FormatRtkFormatText(static_cast<std::uint8_t>(source));
    case 6:
      return "RTK L1 Fixed" + FormatRtkFormatText(static_cast<std::uint8_t>(source));
    case 7:
      return "RTK Dual Fixed" + FormatRtkFormatText(static_cast<std::uint8_t>(source));
    case 8:
      return "Corvanta Degraded" + gpsOrGnss(":GPS", ":GNSS");
    default:
      return "Unknown Nav Solution Mode";
  }
}
