#pragma once
// "[EPHEM1B]": one satellite's broadcast ephemeris, for GPS the raw words of subframes 1 to 3, for
// GLONASS the four ephemeris strings, decoded into engineering values.
//
// A GPS decode leaves the GLONASS record as it was and the reverse; callers check GetSystem first.

#include "messages/KivoMessageBase.h"
#include "messages/NavDataBits.h"

#include <array>
#include <cstdint>

struct GlonassEphemerisRecord {
  std::uint32_t valid = 0;  // 1 after a GLONASS decode
  std::uint8_t usable = 0;  // 1 when Bn <= 3 and ln is 0
  std::uint8_t P1 = 0;  // minutes: 0, 30, 45 or 60
  std::uint8_t P2 = 0;
  std::uint8_t P3 = 0;
  std::uint8_t Bn = 0;
  std::uint8_t En = 0;  // days
  std::uint32_t tk = 0;  // seconds of the day
  std::uint32_t tb = 0;  // s
  double gama = 0.0;
  double tau = 0.0;  // s
  double px = 0.0;  // m
  double py = 0.0;
  double pz = 0.0;
  double vx = 0.0;  // m/s
  double vy = 0.0;
  double vz = 0.0;
  double ax = 0.0;  // m/s^2
  double ay = 0.0;
  double az = 0.0;
  std::uint8_t P = 0;
  std::uint8_t ln = 0;
  std::uint8_t P4 = 0;
  std::uint8_t n = 0;  // slot
  std::uint8_t M = 0;
  float Ft = 0.0f;  // m, accuracy from the F_T code
  double delta_tau = 0.0;  // s
  std::uint32_t Nt = 0;  // day number
  std::uint16_t IODE = 0;  // the raw t_b value
  std::uint16_t GLNweek = 0;  // GPS week of the message header
  double tow = 0.0;  // s, time of week of the message header
  std::int16_t H = 0;  // frequency channel
};

constexpr std::uint8_t EPHEM_SYSTEM_GPS = 0;
constexpr std::uint8_t EPHEM_SYSTEM_GLONASS = 3;

class CKivoEPHEM1B : public CKivoMessageBase {
 public:
  static constexpr int GPS_WORD_COUNT = 24;
  using GpsWords = std::array<std::uint32_t, GPS_WORD_COUNT>;  // subframes 1..3, words 3..10 each

  CKivoEPHEM1B();
  ~CKivoEPHEM1B() override;

  bool Decode(const std::uint8_t* data, int length) override;

  std::uint8_t GetSvId() const { return m_d.m_bySvId; }
  std::uint8_t GetSystem() const { return m_d.m_bySystem; }
  const GpsWords& GetGpsWords() const { return m_d.m_adwWords; }
  std::uint16_t GetValid() const { return m_d.m_wValid; }
  std::uint16_t GetTxWeek() const { return m_d.m_wTxWeek; }
  std::uint8_t GetHealth() const { return m_d.m_byHealth; }
  std::uint8_t GetL2Code() const { return m_d.m_byL2Code; }
  std::uint8_t GetL2PCode() const { return m_d.m_byL2PCode; }
  std::uint8_t GetFitInterval() const { return m_d.m_byFitInterval; }
  std::uint16_t GetUra() const { return m_d.m_wUra; }
  std::uint16_t GetIodc() const { return m_d.m_wIodc; }
  std::uint16_t GetIode() const { return m_d.m_wIode; }
  double GetTgd() const { return m_d.m_dTgd; }
  double GetM0() const { return m_d.m_dM0; }
  double GetE() const { return m_d.m_dE; }
  double GetI0() const { return m_d.m_dI0; }
  double GetArgPerigee() const { return m_d.m_dArgPerigee; }
  double GetIdot() const { return m_d.m_dIdot; }
  double GetCuc() const { return m_d.m_dCuc; }
  double GetCus() const { return m_d.m_dCus; }
  double GetCrc() const { return m_d.m_dCrc; }
  double GetCrs() const { return m_d.m_dCrs; }
  double GetCic() const { return m_d.m_dCic; }
  double GetCis() const { return m_d.m_dCis; }
  double GetToe() const { return m_d.m_dToe; }
  double GetToc() const { return m_d.m_dToc; }
  double GetAf0() const { return m_d.m_dAf0; }
  double GetAf1() const { return m_d.m_dAf1; }
  double GetAf2() const { return m_d.m_dAf2; }
  double GetSqrtA() const { return m_d.m_dSqrtA; }
  double GetOmegaDot() const { return m_d.m_dOmegaDot; }
  double GetDeltaN() const { return m_d.m_dDeltaN; }
  double GetOmega0() const { return m_d.m_dOmega0; }
  GlonassEphemerisRecord GetGlonassEphemeris() const { return m_d.m_Glonass; }

  // The full week whose low 10 bits are week10, within 512 weeks of fullWeek.
  static std::uint16_t ResolveTxWeek(std::uint16_t week10, std::uint16_t fullWeek);

  static void DecodeGlonassString1(const GlonassString& w, GlonassEphemerisRecord& record);
  static void DecodeGlonassString2(const GlonassString& w, GlonassEphemerisRecord& record);
  static void DecodeGlonassString3(const GlonassString& w, GlonassEphemerisRecord& record);
  static void DecodeGlonassString4(const GlonassString& w, GlonassEphemerisRecord& record);

 protected:
  void DecodeGpsEphemeris();

 private:
  // What Decode reads from the body; a refused message leaves it as it was (see CKivoMessageBase).
  struct Fields {
    std::uint8_t m_bySvId = 0;
    std::uint8_t m_bySystem = EPHEM_SYSTEM_GPS;
    GpsWords m_adwWords{};
    std::uint16_t m_wValid = 0;
    std::uint16_t m_wTxWeek = 0;
    std::uint8_t m_byHealth = 0;
    std::uint8_t m_byL2Code = 0;
    std::uint8_t m_byL2PCode = 0;
    std::uint8_t m_byFitInterval = 0;
    std::uint16_t m_wUra = 0;
    std::uint16_t m_wIodc = 0;
    std::uint16_t m_wIode = 0;
    double m_dTgd = 0.0;
    double m_dM0 = 0.0;
    double m_dE = 0.0;
    double m_dI0 = 0.0;
    double m_dArgPerigee = 0.0;
    double m_dIdot = 0.0;
    double m_dCuc = 0.0;
    double m_dCus = 0.0;
    double m_dCrc = 0.0;
    double m_dCrs = 0.0;
    double m_dCic = 0.0;
    double m_dCis = 0.0;
    double m_dToe = 0.0;
    double m_dToc = 0.0;
    double m_dAf0 = 0.0;
    double m_dAf1 = 0.0;
    double m_dAf2 = 0.0;
    double m_dSqrtA = 0.0;
    double m_dOmegaDot = 0.0;
    double m_dDeltaN = 0.0;
    double m_dOmega0 = 0.0;
    GlonassEphemerisRecord m_Glonass{};
  };
  Fields m_d;
};
