#pragma once
// The simulated receiver as a whole receiver, for trying the console by hand (the simreceiver
// program) and for tests that want every view fed: a CSimReceiver with all its parts installed and
// a clock that sends its output at the receiver's rates.
//
// Output, made from one sky (SimSkyMessages.h) at the current GPS time:
//   every second      PVT1B, CHNLSTATUS1B, MEAS1B, CVSTATUS1B
//   every 10 s        CVSATLIST1B
//   every 60 s        EPHEM1B of each GPS and GLONASS satellite in view
//   every 300 s       ALM1B
//   NMEA              at the rates "[OUTPUT]NMEA<name>,..." set (GGA, GSA, GSV, RMC, VTG and ZDA
//                     every second at first); the "[OUTPUT]" listing says which
// "[OUTPUT]<name>,ONCE" sends any of them (and NAVCONFIG1B, ECHODGPSB) at once;
// "[OUTPUT]<name>,ONTIME,<s>" and "[OUTPUT]<name>,OFF" change a rate.
//
// Answers, beyond the receiver's own (SimReceiver.h): user profiles (SimProfileStore.h), the
// Corvanta service (SimCorvanta.h), the boot loaders and the bulk load (SimBootLoader.h,
// SimBulkLoad.h), the dashboard's battery query, and the position view's queries ("[PROCESSRATE]",
// "[RTKTIMEOUT]", "[PRDGPSTIMEOUT]", "[ANTENNAHEIGHT]", "[CORVANTAMODE]"), which report what the
// host last set ("[OK]<keyword>"). A profile put in use ("[USEPROFILE]\"<name>\"") sets the NMEA
// rates, the RTK mode and those settings it holds. "[SETPOSITION]" answers with the solution of the
// moment. A geoid table loaded in bulk (the built-in GGM02 one, or a user's height map, reported as
// GEOID99) is the one its solutions name once "[RESET]" has restarted it; before any, they name
// none. The navigation modes start with the correction service's on, and the solutions follow them
// (the correction service's, else SBAS corrections, else none). Every setting line the host sends
// is also kept in the current profile (a profile listing's "*hh" check may end it).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/simreceiver/SimReceiver.h"

struct SSimWholeReceiverOptions {
  CSimReceiver::Link link = CSimReceiver::Link::Pty;
  SSimReceiverOptions receiver;
  // Parts left out: "stream" (nothing is sent unasked), "nmea" (no NMEA sentences unasked),
  // "loaders" (no boot loader or bulk load), "profiles", "corvanta".
  std::vector<std::string> without;
  // When not empty, only these binary messages are sent unasked, every streamMs.
  std::vector<std::string> stream;
  int nStreamMs = 1000;
};

class CSimWholeReceiver {
 public:
  // The parts whose names "without" takes.
  static const std::vector<std::string>& PartNames();

  // Creates the link and starts the receiver and its clock. Throws std::runtime_error when the
  // link cannot be made or a part name is unknown.
  explicit CSimWholeReceiver(const SSimWholeReceiverOptions& options);
  ~CSimWholeReceiver();
  CSimWholeReceiver(const CSimWholeReceiver&) = delete;
  CSimWholeReceiver& operator=(const CSimWholeReceiver&) = delete;

  CSimReceiver& Receiver() { return *m_pReceiver; }
  // What the receiver's clock sends unasked at a step of GPS time (a whole tenth of a second), at
  // the rates in force: a recording made step by step, faster than the clock runs.
  std::string Unasked(std::uint16_t nWeek, std::uint32_t nTowMs);

  // What an NMEA output is set to, as its "[OUTPUT]" listing says: "ONTIME,0.20", "ONCE", or ""
  // when it is off.
  std::string OutputRateOf(const std::string& name) const;
  // Each of the outputs whose rate, as shown ("Off", "Once", "1 Hz", "5 Hz", "10 Hz"), is not the
  // one set: "output=shown/set".
  std::vector<std::string> RateMismatches(const std::vector<std::string>& outputs,
                                          const std::function<std::string(const std::string&)>& shown) const;

  // The GPS time the receiver's output is stamped with: week and milliseconds of the week, from
  // the system clock.
  static void Now(std::uint16_t& nWeek, std::uint32_t& nTowMs);

 private:
  struct Impl;
  std::unique_ptr<CSimReceiver> m_pReceiver;
  std::unique_ptr<Impl> m_pImpl;
};
