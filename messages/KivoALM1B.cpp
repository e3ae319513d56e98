/*
 * Decodes an almanac message into m_d: the length field and, in all but one form, a type byte
 * select GPS, GLONASS or SBAS decoding. Each of the three checks that the body holds its whole
 * form before it stores a field. The GPS path first copies the raw pages, then unpacks them with
 * the help of the almanac week and reference time read ahead of them. The GLONASS path also passes
 * each channel on to the process-wide frequency plan. The getters read what decoding left in m_d.
 */
#include "messages/KivoALM1B.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <stdexcept>

#include "messages/GlonassFrequencyPlan.h"
#include "messages/NavDataBits.h"

using navbits::Bit;
using navbits::Bits;
using navbits::Scale;
using navbits::SignExtend;
using navbits::SignMagnitude;

namespace {

// Length fields of the forms.
constexpr int GPS_FORM_WITHOUT_TYPE_LENGTH = 862;
// Each length counts 10 bytes more than the body after the type byte: 863 = 853 + 10, 588 = 2 +
// 576 + 10 and 610 = 24 + 576 + 10. The GPS form of 862 lacks the type byte.
constexpr int GPS_FORM_WITH_TYPE_LENGTH = 863;
constexpr int GLONASS_FORM_WITH_DAY_LENGTH = 588;
constexpr int GLONASS_FORM_WITH_TIME_LENGTH = 610;

// Body bytes of each form after the type byte.
constexpr std::size_t GPS_FORM_SIZE = 13 + 32 * 24 + 3 * 24;  // 853
constexpr std::size_t GLONASS_STRING_SIZE = 12;
constexpr std::size_t GLONASS_PAIRS_SIZE = CKivoALM1B::GLONASS_SLOT_COUNT * 2 * GLONASS_STRING_SIZE;  // 576
constexpr std::size_t GLONASS_DAY_SIZE = 2;
constexpr std::size_t GLONASS_TIME_SIZE = 2 * GLONASS_STRING_SIZE;
// Must equal what DecodeSbas reads for a record: 2 bytes for PRN and data, 12 for the position, 6
// for the velocity and 2 for t0.
constexpr std::size_t SBAS_RECORD_SIZE = 22;

constexpr double GPS_MU = 3.986005e14;  // m^3/s^2
constexpr double EARTH_RATE = 7.2921151467e-5;  // rad/s
constexpr double GPS_ALMANAC_PI = std::numbers::pi;
constexpr double GLONASS_PI = 3.1415926535898;
constexpr double GLONASS_MEAN_INCLINATION = 1.0995574287564276;  // 63 degrees, rad
constexpr double GLONASS_MEAN_PERIOD = 43200.0;  // s

GlonassString ReadGlonassString(CKivoCursor& body) {
  GlonassString w{};
  for (auto& word : w) word = body.ReadU32();
  return w;
}

// GLONASS frequency channels arrive as 5-bit codes; 25..31 stand for -7..-1.
std::int16_t GlonassChannel(std::uint32_t code) {
  return static_cast<std::int16_t>(code > 24 ? static_cast<int>(code) - 32 : static_cast<int>(code));
}

}  // namespace

CKivoALM1B::CKivoALM1B() { m_pszName = "[ALM1B]"; }

CKivoALM1B::~CKivoALM1B() = default;

// The header must be decoded before the lambda runs, as it yields the body cursor. The lambda
// returns false for a bad cursor, a length of no known form, an unknown type or a short body.
bool CKivoALM1B::Decode(const std::uint8_t* data, int length) {
  CKivoMessageBase::Decode(data, length);
  CKivoCursor body = DecodeHeader();
  return DecodeOrKeep(m_d, [&] {
    if (!body.Ok()) return false;

    const int L = m_wLength;
    // This form has no type byte, so reading one would swallow the first byte of the received
    // week.
    if (L == GPS_FORM_WITHOUT_TYPE_LENGTH) return DecodeGps(body);
    // An SBAS length is 10 + 1 + 22 * count, a multiple of 11: 3 records give 77. The other three
    // lengths leave a remainder of 5 and are therefore listed by name.
    if (L != GPS_FORM_WITH_TYPE_LENGTH && L != GLONASS_FORM_WITH_DAY_LENGTH && L != GLONASS_FORM_WITH_TIME_LENGTH &&
        L % 11 != 0) {
      return false;
    }
    const std::uint8_t type = body.ReadU8();
    if (!body.Ok()) return false;
    switch (type) {
      case ALM_SYSTEM_GPS:
        return DecodeGps(body);
      case ALM_SYSTEM_GLONASS:
        return DecodeGlonass(body);
      case ALM_SYSTEM_SBAS:
        return DecodeSbas(body);
      default:
        return false;
    }
  });
}

bool CKivoALM1B::DecodeGps(CKivoCursor& body) {
  // The whole form must be in the body before anything is stored: a short almanac must not mark
  // the ionosphere parameters valid.
  if (body.Remaining() < GPS_FORM_SIZE) return false;

  m_d.m_byAlmanacSystem = ALM_SYSTEM_GPS;
  // The fixed fields take 2 + 4 + 2 + 4 + 1 = 13 bytes. The week and TOA must be stored before the
  // pages are unpacked, since the page decoders read them from m_d.
  m_d.m_wAlmReceivedWeek = body.ReadU16();
  m_d.m_dwAlmReceivedMs = body.ReadU32();
  m_d.m_wAlmWeek = body.ReadU16();
  m_d.m_dwAlmToa = body.ReadU32();
  m_d.m_byAlmPrn = body.ReadU8();
  auto readPage = [&body](Page& page) {
    for (auto& word : page) word = navbits::ReadWord24(body);
  };
  for (int sv = 1; sv <= GPS_SV_COUNT; ++sv) readPage(m_d.m_aAlmanacWords[sv]);
  readPage(m_d.m_aHealthPage);
  readPage(m_d.m_aIonoUtcPage);
  readPage(m_d.m_aConfigPage);

  DecodeGpsUtc(m_d.m_aIonoUtcPage);
  DecodeGpsIono(m_d.m_aIonoUtcPage);
  DecodeSvConfiguration(m_d.m_aConfigPage);
  DecodeSvHealth(m_d.m_aHealthPage);
  for (int sv = 1; sv <= GPS_SV_COUNT; ++sv) DecodeGpsAlmanacSv(sv, m_d.m_aAlmanacWords[sv]);
  return true;
}

bool CKivoALM1B::DecodeGlonass(CKivoCursor& body) {
  const int L = m_wLength;
  // The form with the day has 2 bytes ahead of the slots, the one with the time strings 24; for
  // other lengths the slots start at once and Na stays 0.
  const std::size_t leading = L == GLONASS_FORM_WITH_DAY_LENGTH    ? GLONASS_DAY_SIZE
                              : L == GLONASS_FORM_WITH_TIME_LENGTH ? GLONASS_TIME_SIZE
                                                                   : 0;
  // A short almanac must not write channels into the shared frequency plan.
  if (body.Remaining() < leading + GLONASS_PAIRS_SIZE) return false;

  m_d.m_byAlmanacSystem = ALM_SYSTEM_GLONASS;
  std::uint32_t na = 0;
  if (L == GLONASS_FORM_WITH_DAY_LENGTH) {
    na = body.ReadU16();
  } else if (L == GLONASS_FORM_WITH_TIME_LENGTH) {
    const GlonassString time1 = ReadGlonassString(body);
    const GlonassString time2 = ReadGlonassString(body);
    DecodeGlonassTimeString1(time1, m_d.m_GlonassTime);
    DecodeGlonassTimeString2(time2, m_d.m_GlonassTime);
    m_d.m_GlonassTime.valid = 1;
    na = m_d.m_GlonassTime.Na;
  }
  for (int slot = 1; slot <= GLONASS_SLOT_COUNT; ++slot) {
    const GlonassString string1 = ReadGlonassString(body);
    const GlonassString string2 = ReadGlonassString(body);
    GlonassAlmanacRecord& record = m_d.m_aGlonassAlmanac[slot];
    DecodeGlonassAlmanacString1(string1, record);
    DecodeGlonassAlmanacString2(string2, record);
    record.reserved = 0;
    // l comes from string 2 and C from string 1, so both strings must be decoded first.
    record.valid = (record.l == 0 && record.C == 1) ? 1 : 0;
    record.Na = na;
    // The plan's slot is the number n carried in string 1, not the loop's position; n has 5 bits,
    // and SetGlonassChannel ignores 0 and 25..31. The mask and cast keep the sign: -7 becomes 0xF9
    // and again -7.
    SetGlonassChannel(record.n, static_cast<std::int8_t>(record.H & 0xFF));
  }
  return true;
}

bool CKivoALM1B::DecodeSbas(CKivoCursor& body) {
  const std::uint8_t count = body.ReadU8();
  // The count is bounded by the body: announced records that are not there refuse the message.
  if (!body.Ok() || body.Remaining() < count * SBAS_RECORD_SIZE) return false;

  m_d.m_byAlmanacSystem = ALM_SYSTEM_SBAS;
  // Each record is read in full even when it is not kept, or the next would start at the wrong
  // byte. A later record with the same PRN replaces the earlier one.
  for (int k = 0; k < count; ++k) {
    SbasAlmanacRecord record;
    record.PRN = body.ReadU8();
    record.data = body.ReadU8();
    record.X = body.ReadI32() * 2600.0;
    record.Y = body.ReadI32() * 2600.0;
    record.Z = body.ReadI32() * 26000.0;
    record.VX = body.ReadI16() * 10.0;
    record.VY = body.ReadI16() * 10.0;
    record.VZ = body.ReadI16() * 60.0;
    record.t0 = body.ReadU16() * 64u;
    // A PRN outside 120..138 has no slot; such a record is passed over.
    const int index = record.PRN - SBAS_FIRST_PRN;
    if (index >= 0 && index < SBAS_SLOT_COUNT) m_d.m_aSbasAlmanac[index] = record;
  }
  return true;
}

void CKivoALM1B::DecodeGpsUtc(const Page& page18) {
  // page[0] is word 3, page[7] word 10.
  const std::uint32_t w6 = page18[3], w7 = page18[4], w8 = page18[5], w9 = page18[6], w10 = page18[7];
  m_d.m_dUtcA1 = Scale(SignExtend(w6, 24), -50);
  // A0 has 32 bits: the 24 of word 7 followed by the top byte of word 8. The shift puts its sign
  // at bit 31, so the cast alone makes it negative.
  m_d.m_dUtcA0 = Scale(static_cast<std::int32_t>((w7 << 8) | Bits(w8, 23, 16)), -30);
  m_d.m_dwUtcRefTime = Bits(w8, 15, 8) * 4096u;
  // Only the low 8 bits of the week are sent; ResolveWeek completes them from the almanac week.
  m_d.m_wUtcRefWeek = ResolveWeek(m_d.m_wAlmWeek, static_cast<std::uint8_t>(Bits(w8, 7, 0)));
  m_d.m_nUtcLeapTimeDelta = static_cast<std::int8_t>(Bits(w9, 23, 16));
  m_d.m_wUtcLeapSecRefWeek = ResolveWeek(m_d.m_wAlmWeek, static_cast<std::uint8_t>(Bits(w9, 15, 8)));
  m_d.m_wUtcLeapSecRefDay = static_cast<std::uint16_t>(Bits(w9, 7, 0));
  m_d.m_nUtcLeapSeconds = static_cast<std::int8_t>(Bits(w10, 23, 16));
}

void CKivoALM1B::DecodeGpsIono(const Page& page18) {
  const std::uint32_t w3 = page18[0], w4 = page18[1], w5 = page18[2];
  auto signedByte = [](std::uint32_t word, int lo) { return static_cast<double>(static_cast<std::int8_t>(Bits(word, lo + 7, lo))); };
  m_d.m_adIonoAlpha[0] = Scale(signedByte(w3, 8), -30);
  m_d.m_adIonoAlpha[1] = Scale(signedByte(w3, 0), -27);
  m_d.m_adIonoAlpha[2] = Scale(signedByte(w4, 16), -24);
  m_d.m_adIonoAlpha[3] = Scale(signedByte(w4, 8), -24);
  m_d.m_adIonoBeta[0] = Scale(signedByte(w4, 0), 11);
  m_d.m_adIonoBeta[1] = Scale(signedByte(w5, 16), 14);
  m_d.m_adIonoBeta[2] = Scale(signedByte(w5, 8), 16);
  m_d.m_adIonoBeta[3] = Scale(signedByte(w5, 0), 16);
  m_d.m_dwIonoValid = 1;
}

void CKivoALM1B::DecodeSvConfiguration(const Page& configPage) {
  // 4-bit codes of SV 1..32: consecutive nibbles from word 3 bits 15-12 to word 8 bits 11-8.
  int sv = 1;
  for (int lo = 12; lo >= 0; lo -= 4) m_d.m_abyAntiSpoof[sv++] = static_cast<std::uint8_t>(Bits(configPage[0], lo + 3, lo));
  for (int w = 1; w <= 4; ++w) {
    for (int lo = 20; lo >= 0; lo -= 4) m_d.m_abyAntiSpoof[sv++] = static_cast<std::uint8_t>(Bits(configPage[w], lo + 3, lo));
  }
  for (int lo = 20; lo >= 8; lo -= 4) m_d.m_abyAntiSpoof[sv++] = static_cast<std::uint8_t>(Bits(configPage[5], lo + 3, lo));

  // Health of SV 25..32 shares the page.
  m_d.m_abySvHealth[25] = static_cast<std::uint8_t>(Bits(configPage[5], 5, 0));
  // Each field is 6 bits: k = 0 takes bits 23-18 and k = 3 bits 5-0. With the one from word 8,
  // four here and three from word 10 complete SV 25..32.
  for (int k = 0; k < 4; ++k) m_d.m_abySvHealth[26 + k] = static_cast<std::uint8_t>(Bits(configPage[6], 23 - 6 * k, 18 - 6 * k));
  for (int k = 0; k < 3; ++k) m_d.m_abySvHealth[30 + k] = static_cast<std::uint8_t>(Bits(configPage[7], 23 - 6 * k, 18 - 6 * k));
}

void CKivoALM1B::DecodeSvHealth(const Page& healthPage) {
  // Words 4..9 hold four 6-bit health fields each, SV 1..24.
  int sv = 1;
  for (int w = 1; w <= 6; ++w) {
    for (int k = 0; k < 4; ++k) m_d.m_abySvHealth[sv++] = static_cast<std::uint8_t>(Bits(healthPage[w], 23 - 6 * k, 18 - 6 * k));
  }
}

// A page is rejected by a PRN of 0, which HasGpsAlmanac tests; fields stored before the rejection
// remain, so the record means nothing without that check.
void CKivoALM1B::DecodeGpsAlmanacSv(int sv, const Page& words) {
  const std::uint32_t w3 = words[0], w4 = words[1], w5 = words[2], w6 = words[3], w7 = words[4], w8 = words[5],
                      w9 = words[6], w10 = words[7];
  GpsAlmanacRecord& record = m_d.m_aGpsAlmanac[sv];
  record.PRN = static_cast<std::uint8_t>(Bits(w3, 21, 16));
  if (record.PRN == 0) return;

  record.E = Scale(Bits(w3, 15, 0), -21);
  record.TOA = static_cast<std::int32_t>(Bits(w4, 23, 16) * 4096u);
  record.week_num = m_d.m_wAlmWeek;
  // A page with another reference time than the message's own belongs to another almanac set and
  // is refused. The unit is 4096 s: 147 gives 602112.
  if (static_cast<std::uint32_t>(record.TOA) != m_d.m_dwAlmToa) {
    record.PRN = 0;
    return;
  }

  // The inclination is sent as an offset from 0.3 semicircles, so a raw 0 gives 54 degrees.
  record.I0 = Scale(static_cast<std::int16_t>(Bits(w4, 15, 0)), -19) * GPS_ALMANAC_PI + 0.3 * GPS_ALMANAC_PI;
  record.AlmOmegaDot = Scale(static_cast<std::int16_t>(Bits(w5, 23, 8)), -38) * GPS_ALMANAC_PI;
  record.AlmSqrt = Scale(w6 & 0xFFFFFFu, -11);
  // These bounds allow semi-major axes from 25000 to 28090 km, around the GPS orbit of about 26560
  // km, and keep zero out of the division for N.
  if (record.AlmSqrt < 5000.0 || record.AlmSqrt > 5300.0) {
    record.PRN = 0;
    return;
  }

  record.AlmOmega0 = Scale(SignExtend(w7, 24), -23) * GPS_ALMANAC_PI;
  record.ArgPerigee = Scale(SignExtend(w8, 24), -23) * GPS_ALMANAC_PI;
  record.M0 = Scale(SignExtend(w9, 24), -23) * GPS_ALMANAC_PI;
  // The 11-bit clock terms are split: 8 high bits, then 3 low bits elsewhere in word 10. All ones,
  // 2047, sign-extends to -1.
  record.AF0 = Scale(SignExtend((Bits(w10, 23, 16) << 3) | Bits(w10, 4, 2), 11), -20);
  record.AF1 = Scale(SignExtend((Bits(w10, 15, 8) << 3) | Bits(w10, 7, 5), 11), -38);
  record.health = IsAlmanacHealthBad(static_cast<std::uint8_t>(Bits(w5, 7, 0)));

  record.A = record.AlmSqrt * record.AlmSqrt;
  record.N = std::sqrt(GPS_MU / (record.A * record.A * record.A));
  record.E_squared = record.E * record.E;
  record.OneMinE2 = std::sqrt(1.0 - record.E_squared);
  // Omega0Ref and OmegaDot contain the Earth's rotation, so the node's Earth-fixed longitude t
  // seconds after TOA is Omega0Ref + OmegaDot * t.
  record.Omega0Ref = record.AlmOmega0 - EARTH_RATE * record.TOA;
  record.SinI0 = std::sin(record.I0);
  record.CosI0 = std::cos(record.I0);
  record.SinArgP = std::sin(record.ArgPerigee);
  record.CosArgP = std::cos(record.ArgPerigee);
  record.OmegaDot = record.AlmOmegaDot - EARTH_RATE;
}

std::uint16_t CKivoALM1B::ResolveWeek(std::uint16_t week, std::uint8_t low8) {
  const int w = week;
  // Puts low8 into the week and, if that lands 128 or more away, moves by 256 towards the week:
  // 2300 with low8 3 gives 2051, then 2307; 2050 with 250 gives 2298, then 2042. A result below
  // 256 is not lowered, so it cannot go negative.
  const int r = (w & ~0xFF) | low8;
  if (std::abs(r - w) <= 127) return static_cast<std::uint16_t>(r);
  if (r < w) return static_cast<std::uint16_t>(r + 256);
  if (r >= 256) return static_cast<std::uint16_t>(r - 256);
  return static_cast<std::uint16_t>(r);
}

std::uint16_t CKivoALM1B::IsAlmanacHealthBad(std::uint8_t health) {
  // Class of each 5-bit health code; only class 1 leaves the SV usable.
  static constexpr std::uint8_t kClass[32] = {1, 1, 2, 2, 1, 3, 3, 1, 4, 4, 1, 2, 2, 1, 1, 1,
                                              1, 3, 1, 1, 2, 2, 1, 2, 2, 1, 4, 4, 2, 2, 2, 2};
  if (health & 0xE0) return 1;
  return kClass[health & 31] == 1 ? 0 : 1;
}

// Signed GLONASS fields are a magnitude and a separate sign bit, not two's complement as in GPS.
// Values cross words: lambda joins 9 bits of w[0] with 11 of w[1], epsilon 3 of w[1] with 12 of
// w[2].
void CKivoALM1B::DecodeGlonassAlmanacString1(const GlonassString& w, GlonassAlmanacRecord& record) {
  record.C = static_cast<std::uint8_t>(Bit(w[0], 27));
  record.M = static_cast<std::uint8_t>(Bits(w[0], 26, 25));
  record.n = static_cast<std::uint8_t>(Bits(w[0], 24, 20));
  record.tau = Scale(SignMagnitude(Bits(w[0], 18, 10), Bit(w[0], 19)), -18);
  record.lambda = Scale(SignMagnitude((Bits(w[0], 8, 0) << 11) | Bits(w[1], 31, 21), Bit(w[0], 9)), -20) * GLONASS_PI;
  record.i = Scale(SignMagnitude(Bits(w[1], 19, 3), Bit(w[1], 20)), -20) * GLONASS_PI + GLONASS_MEAN_INCLINATION;
  record.epsilon = Scale((Bits(w[1], 2, 0) << 12) | Bits(w[2], 19, 8), -20);
}

void CKivoALM1B::DecodeGlonassAlmanacString2(const GlonassString& w, GlonassAlmanacRecord& record) {
  record.omega = Scale(SignMagnitude(Bits(w[0], 26, 12), Bit(w[0], 27)), -15) * GLONASS_PI;
  record.t_lambda = Scale((Bits(w[0], 11, 0) << 9) | Bits(w[1], 31, 23), -5);
  // The string carries a correction to the mean period, so 0 gives 43200 s; the inclination in
  // string 1 is built likewise.
  record.T = Scale(SignMagnitude(Bits(w[1], 21, 1), Bit(w[1], 22)), -9) + GLONASS_MEAN_PERIOD;
  record.dot_delta_T = Scale(SignMagnitude(Bits(w[2], 19, 14), Bit(w[1], 0)), -14);
  record.H = GlonassChannel(Bits(w[2], 13, 9));
  record.l = static_cast<std::uint8_t>(Bit(w[2], 8));
}

void CKivoALM1B::DecodeGlonassTimeString1(const GlonassString& w, GlonassTimeRecord& record) {
  record.Na = Bits(w[0], 27, 17);
  // tau_c is one 31-bit magnitude (w0 bits 15-0, then w1 bits 31-17) with its sign in w0 bit 16,
  // whatever the satellite type.
  record.tau_c = Scale(SignMagnitude((Bits(w[0], 15, 0) << 15) | Bits(w[1], 31, 17), Bit(w[0], 16)), -31);
  record.N4 = static_cast<std::uint8_t>(Bits(w[1], 15, 11));
  // The raw value is a fraction of a day, which the factor 86400 turns into seconds.
  record.tau_gps = Scale(SignMagnitude((Bits(w[1], 9, 0) << 11) | Bits(w[2], 19, 9), Bit(w[1], 10)), -30) * 86400.0;
  record.l = static_cast<std::uint8_t>(Bit(w[2], 8));
}

void CKivoALM1B::DecodeGlonassTimeString2(const GlonassString& w, GlonassTimeRecord& record) {
  record.B1 = Scale(SignMagnitude(Bits(w[0], 26, 17), Bit(w[0], 27)), -10);
  record.B2 = Scale(SignMagnitude(Bits(w[0], 15, 7), Bit(w[0], 16)), -16);
  record.KP = static_cast<std::uint8_t>(Bits(w[0], 6, 5));
}

std::uint8_t CKivoALM1B::GetSvHealth(int sv) const {
  // The 0 for an SV outside 1..32 looks the same as a stored 0.
  return sv >= 1 && sv <= GPS_SV_COUNT ? m_d.m_abySvHealth[sv] : 0;
}

std::uint8_t CKivoALM1B::GetAntiSpoof(int sv) const {
  return sv >= 1 && sv <= GPS_SV_COUNT ? m_d.m_abyAntiSpoof[sv] : 0;
}

bool CKivoALM1B::HasGpsAlmanac(int sv) const {
  return sv >= 1 && sv <= GPS_SV_COUNT && m_d.m_aGpsAlmanac[sv].PRN == sv;
}

// The range check says nothing of validity, so ask HasGpsAlmanac first. The reference points into
// m_d, so a later decoding can change what it shows.
const GpsAlmanacRecord& CKivoALM1B::GpsAlmanac(int sv) const {
  if (sv < 1 || sv > GPS_SV_COUNT) throw std::out_of_range("GPS almanac SV outside 1..32");
  return m_d.m_aGpsAlmanac[sv];
}

GlonassAlmanacRecord CKivoALM1B::GetGlonassAlmanac(int slot) const {
  if (slot < 1 || slot > GLONASS_SLOT_COUNT) throw std::out_of_range("GLONASS almanac slot outside 1..24");
  return m_d.m_aGlonassAlmanac[slot];
}

bool CKivoALM1B::GetSbasAlmanac(int index, SbasAlmanacRecord& out) const {
  if (index < 0 || index >= SBAS_SLOT_COUNT) return false;
  const SbasAlmanacRecord& record = m_d.m_aSbasAlmanac[index];
  // out is written only when the slot holds a PRN in range; otherwise it keeps its value.
  if (record.PRN < SBAS_FIRST_PRN || record.PRN >= SBAS_FIRST_PRN + SBAS_SLOT_COUNT) return false;
  out = record;
  return true;
}
