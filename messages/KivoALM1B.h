#pragma once
// "[ALM1B]": one constellation's almanac. GPS comes as the raw 24-bit words of the almanac pages
// (plus the health, ionosphere/UTC and configuration pages), GLONASS as raw almanac strings (with
// the time-correction strings in one form), SBAS as scaled numbers. Decoding a GLONASS almanac
// also stores each slot's frequency channel in the process-wide GlonassFrequencyPlan.
//
// The object keeps the last decoded almanac of each system side by side; GetAlmanacSystem names
// the one the last successful Decode filled.

#include "messages/KivoMessageBase.h"
#include "messages/NavDataBits.h"

#include <array>
#include <cstdint>

// Almanac of one GPS SV, decoded from its page.
struct GpsAlmanacRecord {
  std::uint8_t PRN = 0;  // the SV id from the page; 0 = no usable almanac
  std::uint16_t health = 0;  // 1 when the page's 8-bit health marks the SV unusable
  std::uint16_t week_num = 0;
  std::int32_t TOA = 0;  // s
  double M0 = 0.0;
  double E = 0.0;
  double I0 = 0.0;
  double ArgPerigee = 0.0;
  double OmegaDot = 0.0;
  double AF0 = 0.0;
  double AF1 = 0.0;
  double N = 0.0;
  double A = 0.0;
  double Omega0Ref = 0.0;
  double E_squared = 0.0;
  double OneMinE2 = 0.0;
  double SinArgP = 0.0;
  double CosArgP = 0.0;
  double SinI0 = 0.0;
  double CosI0 = 0.0;
  double AlmOmegaDot = 0.0;
  double AlmSqrt = 0.0;
  double AlmOmega0 = 0.0;
};

// Almanac of one GLONASS slot.
struct GlonassAlmanacRecord {
  std::uint8_t reserved = 0;  // always 0
  std::uint32_t valid = 0;  // 1 when l is 0 and C is 1
  std::uint8_t n = 0;  // slot number
  std::uint8_t C = 0;  // availability
  std::uint8_t M = 0;  // satellite type
  std::uint8_t l = 0;  // health flag
  std::int16_t H = 0;  // frequency channel -7..+24
  double tau = 0.0;  // s
  double lambda = 0.0;  // rad
  double i = 0.0;  // rad
  double epsilon = 0.0;
  double omega = 0.0;  // rad
  double t_lambda = 0.0;  // s
  double T = 0.0;  // s
  double dot_delta_T = 0.0;  // s per orbit squared
  std::uint32_t Na = 0;  // day number of the message's time part, 0 without one
};

// GLONASS time corrections, carried by the time strings of one almanac form only.
struct GlonassTimeRecord {
  std::uint32_t valid = 0;  // 1 once an almanac with time strings has filled the record
  std::uint8_t N4 = 0;
  std::uint8_t l = 0;
  std::uint32_t Na = 0;
  double tau_gps = 0.0;  // s
  double tau_c = 0.0;  // s
  double B1 = 0.0;  // s
  double B2 = 0.0;  // s per day
  std::uint8_t KP = 0;
};

// Almanac of one SBAS satellite.
struct SbasAlmanacRecord {
  std::uint8_t PRN = 0;  // 120..138; 0 when empty
  std::uint8_t data = 0;  // second byte, as sent
  double X = 0.0;  // m
  double Y = 0.0;
  double Z = 0.0;
  double VX = 0.0;  // m/s
  double VY = 0.0;
  double VZ = 0.0;
  std::uint32_t t0 = 0;  // s
};

constexpr std::uint8_t ALM_SYSTEM_GPS = 0;
constexpr std::uint8_t ALM_SYSTEM_SBAS = 2;
constexpr std::uint8_t ALM_SYSTEM_GLONASS = 3;

class CKivoALM1B : public CKivoMessageBase {
 public:
  static constexpr int GPS_SV_COUNT = 32;
  static constexpr int GLONASS_SLOT_COUNT = 24;
  static constexpr int SBAS_SLOT_COUNT = 19;
  static constexpr int SBAS_FIRST_PRN = 120;
  static constexpr int WORDS_PER_PAGE = 8;

  CKivoALM1B();
  ~CKivoALM1B() override;

  bool Decode(const std::uint8_t* data, int length) override;

  std::uint8_t GetAlmanacSystem() const { return m_d.m_byAlmanacSystem; }

  // GPS header and page values.
  std::uint16_t GetAlmReceivedWeek() const { return m_d.m_wAlmReceivedWeek; }
  std::uint32_t GetAlmReceivedMs() const { return m_d.m_dwAlmReceivedMs; }
  std::uint16_t GetAlmWeek() const { return m_d.m_wAlmWeek; }
  std::uint32_t GetAlmToa() const { return m_d.m_dwAlmToa; }
  std::uint8_t GetAlmPrn() const { return m_d.m_byAlmPrn; }
  std::uint32_t IsIonosphereValid() const { return m_d.m_dwIonoValid; }
  double GetIonoAlpha0() const { return m_d.m_adIonoAlpha[0]; }
  double GetIonoAlpha1() const { return m_d.m_adIonoAlpha[1]; }
  double GetIonoAlpha2() const { return m_d.m_adIonoAlpha[2]; }
  double GetIonoAlpha3() const { return m_d.m_adIonoAlpha[3]; }
  double GetIonoBeta0() const { return m_d.m_adIonoBeta[0]; }
  double GetIonoBeta1() const { return m_d.m_adIonoBeta[1]; }
  double GetIonoBeta2() const { return m_d.m_adIonoBeta[2]; }
  double GetIonoBeta3() const { return m_d.m_adIonoBeta[3]; }
  double GetUtcA0() const { return m_d.m_dUtcA0; }
  double GetUtcA1() const { return m_d.m_dUtcA1; }
  std::int16_t GetUtcLeapTimeDelta() const { return m_d.m_nUtcLeapTimeDelta; }
  std::uint32_t GetUtcRefTime() const { return m_d.m_dwUtcRefTime; }
  std::uint16_t GetUtcRefWeek() const { return m_d.m_wUtcRefWeek; }
  std::uint16_t GetUtcLeapSecRefWeek() const { return m_d.m_wUtcLeapSecRefWeek; }
  std::uint16_t GetUtcLeapSecRefDay() const { return m_d.m_wUtcLeapSecRefDay; }
  std::int16_t GetUtcLeapSeconds() const { return m_d.m_nUtcLeapSeconds; }

  // Per SV 1..32. The health and configuration codes read 0 for any other number; the almanac
  // getters throw std::out_of_range for it (callers test HasGpsAlmanac first).
  std::uint8_t GetSvHealth(int sv) const;
  std::uint8_t GetAntiSpoof(int sv) const;
  bool HasGpsAlmanac(int sv) const;
  std::uint16_t GetAlmanacHealth(int sv) const { return GpsAlmanac(sv).health; }
  std::uint16_t GetAlmanacWeek(int sv) const { return GpsAlmanac(sv).week_num; }
  std::int32_t GetAlmanacToa(int sv) const { return GpsAlmanac(sv).TOA; }
  double GetM0(int sv) const { return GpsAlmanac(sv).M0; }
  double GetE(int sv) const { return GpsAlmanac(sv).E; }
  double GetI0(int sv) const { return GpsAlmanac(sv).I0; }
  double GetArgPerigee(int sv) const { return GpsAlmanac(sv).ArgPerigee; }
  double GetOmegaDot(int sv) const { return GpsAlmanac(sv).OmegaDot; }
  double GetAf0(int sv) const { return GpsAlmanac(sv).AF0; }
  double GetAf1(int sv) const { return GpsAlmanac(sv).AF1; }
  double GetN(int sv) const { return GpsAlmanac(sv).N; }
  double GetA(int sv) const { return GpsAlmanac(sv).A; }
  double GetOmega0Ref(int sv) const { return GpsAlmanac(sv).Omega0Ref; }
  double GetESquared(int sv) const { return GpsAlmanac(sv).E_squared; }
  double GetOneMinE2(int sv) const { return GpsAlmanac(sv).OneMinE2; }
  double GetSinArgP(int sv) const { return GpsAlmanac(sv).SinArgP; }
  double GetCosArgP(int sv) const { return GpsAlmanac(sv).CosArgP; }
  double GetSinI0(int sv) const { return GpsAlmanac(sv).SinI0; }
  double GetCosI0(int sv) const { return GpsAlmanac(sv).CosI0; }
  double GetAlmOmegaDot(int sv) const { return GpsAlmanac(sv).AlmOmegaDot; }
  double GetAlmSqrt(int sv) const { return GpsAlmanac(sv).AlmSqrt; }
  double GetAlmOmega0(int sv) const { return GpsAlmanac(sv).AlmOmega0; }

  // Slot 1..24; std::out_of_range for any other.
  GlonassAlmanacRecord GetGlonassAlmanac(int slot) const;
  GlonassTimeRecord GetGlonassUtc() const { return m_d.m_GlonassTime; }
  // Index 0..18 (PRN - 120): copies the record and answers true when it holds a PRN of 120..138.
  bool GetSbasAlmanac(int index, SbasAlmanacRecord& out) const;

  // The full week whose low 8 bits are low8, nearest to week.
  static std::uint16_t ResolveWeek(std::uint16_t week, std::uint8_t low8);
  // 1 when the 8-bit almanac health marks the SV unusable, else 0.
  static std::uint16_t IsAlmanacHealthBad(std::uint8_t health);

  static void DecodeGlonassAlmanacString1(const GlonassString& w, GlonassAlmanacRecord& record);
  static void DecodeGlonassAlmanacString2(const GlonassString& w, GlonassAlmanacRecord& record);
  static void DecodeGlonassTimeString1(const GlonassString& w, GlonassTimeRecord& record);
  static void DecodeGlonassTimeString2(const GlonassString& w, GlonassTimeRecord& record);

 protected:
  using Page = std::array<std::uint32_t, WORDS_PER_PAGE>;  // words 3..10 of a subframe page

  void DecodeGpsUtc(const Page& page18);
  void DecodeGpsIono(const Page& page18);
  void DecodeSvHealth(const Page& healthPage);
  void DecodeSvConfiguration(const Page& configPage);
  void DecodeGpsAlmanacSv(int sv, const Page& words);

 private:
  bool DecodeGps(CKivoCursor& body);
  bool DecodeGlonass(CKivoCursor& body);
  bool DecodeSbas(CKivoCursor& body);
  const GpsAlmanacRecord& GpsAlmanac(int sv) const;

  // What Decode reads from the body; a refused message leaves it as it was (see CKivoMessageBase).
  struct Fields {
    std::array<Page, GPS_SV_COUNT + 1> m_aAlmanacWords{};  // entry 0 never filled
    Page m_aHealthPage{};  // subframe 5, page 25
    Page m_aIonoUtcPage{};  // subframe 4, page 18
    Page m_aConfigPage{};  // subframe 4, page 25
    std::uint16_t m_wAlmReceivedWeek = 0;
    std::uint32_t m_dwAlmReceivedMs = 0;
    std::uint16_t m_wAlmWeek = 0;
    std::uint32_t m_dwAlmToa = 0;
    std::uint8_t m_byAlmPrn = 0;
    std::uint32_t m_dwIonoValid = 0;
    std::array<double, 4> m_adIonoAlpha{};
    std::array<double, 4> m_adIonoBeta{};
    double m_dUtcA0 = 0.0;
    double m_dUtcA1 = 0.0;
    std::int16_t m_nUtcLeapTimeDelta = 0;
    std::uint32_t m_dwUtcRefTime = 0;
    std::uint16_t m_wUtcRefWeek = 0;
    std::uint16_t m_wUtcLeapSecRefWeek = 0;
    std::uint16_t m_wUtcLeapSecRefDay = 0;
    std::int16_t m_nUtcLeapSeconds = 0;
    std::array<std::uint8_t, GPS_SV_COUNT + 1> m_abySvHealth{};  // entry 0 never filled
    std::array<std::uint8_t, GPS_SV_COUNT + 1> m_abyAntiSpoof{};
    std::array<GpsAlmanacRecord, GPS_SV_COUNT + 1> m_aGpsAlmanac{};
    std::uint8_t m_byAlmanacSystem = ALM_SYSTEM_GPS;
    std::array<GlonassAlmanacRecord, GLONASS_SLOT_COUNT + 1> m_aGlonassAlmanac{};  // entry 0 never filled
    GlonassTimeRecord m_GlonassTime{};
    std::array<SbasAlmanacRecord, SBAS_SLOT_COUNT> m_aSbasAlmanac{};
  };
  Fields m_d;
};
