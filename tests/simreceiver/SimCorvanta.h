#pragma once
// The receiver's Corvanta correction service as the simulated receiver plays it: its list of
// correction satellites, the satellite the host chose, the user-defined satellite, and the two
// binary messages that report them. Plugged into a receiver with Install (as its command handler;
// every other command goes on to the receiver's own answers).
//
//   "[CORVANTAALTSAT]ON,<id>"           -> "[OK]CORVANTAALTSAT\r\n", that satellite chosen (its
//                                          list block carries mode bit 0x10); "[??]CORVANTAALTSAT"
//                                          for an id neither listed nor defined
//   "[CORVANTAALTSAT]OFF"               -> "[OK]CORVANTAALTSAT\r\n", back to automatic
//   "[CORVANTAALTSAT]"                  -> "[CORVANTAALTSAT]ON,<id>\r\n" or "...OFF\r\n"
//   "[DEFINECVSAT]DEFINE,<id>,<freq>"   -> "[OK]DEFINECVSAT\r\n", the satellite kept; "[??]DEFINECVSAT"
//                                          while one is defined, or for an id outside 320..680
//   "[DEFINECVSAT]DELETE"               -> "[OK]DEFINECVSAT\r\n", none defined
//   "[DEFINECVSAT]"                     -> "[DEFINECVSAT]DEFINE,<id>,<freq>\r\n" or "[DEFINECVSAT]NONE\r\n"
//   "[OUTPUT]CVSATLIST1B,ONCE"          -> the satellite list
//   "[OUTPUT]CVSTATUS1B,ONCE"           -> the status of the satellite in use

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CSimReceiver;

class CSimCorvanta {
 public:
  struct Satellite {
    std::uint16_t id;
    double longitude;  // degrees
    std::uint8_t look;
    std::uint8_t mode;
  };

  CSimCorvanta();

  // Makes this the receiver's command handler; it must outlive the receiver's use of it.
  void Install(CSimReceiver& receiver);
  // The answer to a command line (without its line end), or nothing for another command.
  std::optional<std::string> Answer(const std::string& line);

  void SetSatellites(std::vector<Satellite> satellites);
  std::vector<Satellite> Satellites() const;
  // The chosen satellite, 0 when automatic.
  int ChosenSatellite() const;
  // The defined satellite's id (0: none) and frequency text.
  int DefinedSatellite() const;
  std::string DefinedFrequency() const;
  void SetDefinedSatellite(int id, std::string frequency);
  // What "[CVSTATUS1B]" reports: the satellite tracked and the strength field (quarter units).
  void SetStatus(std::uint32_t channel, float strength);
  // The GPS time the next frames carry (week 2300, 100 s into it, until set).
  void SetGpsTime(std::uint16_t week, std::uint32_t towMs);

  // The frames, as the receiver sends them.
  static constexpr std::uint16_t DEFAULT_WEEK = 2300;
  static constexpr std::uint32_t DEFAULT_TOW_MS = 100000;
  static std::string BuildSatelliteList(const std::vector<Satellite>& satellites, std::uint16_t week = DEFAULT_WEEK,
                                        std::uint32_t towMs = DEFAULT_TOW_MS);
  // A list whose count byte says count, with the blocks given (a count the blocks do not fill
  // makes a frame the host must refuse).
  static std::string BuildSatelliteList(std::uint8_t count, const std::vector<Satellite>& satellites,
                                        std::uint16_t week = DEFAULT_WEEK, std::uint32_t towMs = DEFAULT_TOW_MS);
  static std::string BuildStatus(std::uint32_t channel, float strength, std::uint16_t week = DEFAULT_WEEK,
                                 std::uint32_t towMs = DEFAULT_TOW_MS);

 private:
  mutable std::mutex m_mutex;
  std::vector<Satellite> m_satellites;
  int m_nChosen = 0;
  int m_nDefined = 0;
  std::string m_strFrequency;
  std::uint32_t m_nChannel = 402;
  float m_fStrength = 80.0f;
  std::uint16_t m_nWeek = DEFAULT_WEEK;
  std::uint32_t m_nTowMs = DEFAULT_TOW_MS;
};
