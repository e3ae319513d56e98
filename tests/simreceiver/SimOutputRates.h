#pragma once
// The receiver's NMEA output rates, for the simulated receiver's command handler: it keeps the
// rate of each NMEA output that "[OUTPUT]NMEA<name>,<mode>[,<period>]" sets, and answers a bare
// "[OUTPUT]" with its listing, one line per output that is on:
//   "[OUTPUT]NMEAGGA,ONTIME,0.20\r\n"   (periods 0.10, 0.20 and 1 as the receiver writes them)
//   "[OUTPUT]NMEAALM,ONCE\r\n"
// followed by "[OUTPUT]END\r\n". Every other line is left to the receiver's own handling.
//
//   CSimOutputRates rates;
//   receiver->SetCommandHandler([&](const std::string& line) { return rates.Handle(line); });

#include <map>
#include <mutex>
#include <optional>
#include <string>

class CSimOutputRates {
 public:
  // The answer to a command line (empty: the receiver stays silent); nothing when the line is not
  // about NMEA outputs.
  std::optional<std::string> Handle(const std::string& line);
  // What an output is set to: "ONTIME,0.20", "ONCE", or "" when it is off.
  std::string RateOf(const std::string& name) const;

 private:
  mutable std::mutex m_mutex;
  std::map<std::string, std::string> m_rates;
};
