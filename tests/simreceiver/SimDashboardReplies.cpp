/*
 * Answers the dashboard's queries from the public fields, read afresh on each call, so a changed
 * field shows in the next answer. Text queries get the stored text behind their keyword, and
 * output requests get a frame built on the spot.
 */
#include "tests/simreceiver/SimDashboardReplies.h"

#include <tuple>

#include "tests/common/FrameBuilder.h"

std::optional<std::string> CSimDashboardReplies::Answer(const std::string& line) const {
  if (line == "[RTKMODE]") return "[RTKMODE]" + m_strRtkMode + "\r\n";
  if (line == "[BATSTAT]") return "[BATSTAT]" + m_strBattery + "\r\n";
  if (line == "[OUTPUT]ECHODGPSB,ONCE") {
    // The type goes out as one byte: 96 fits, but 300 would be sent as 44.
    return FrameBuilder("[ECHODGPSB]").U8(static_cast<std::uint8_t>(m_nEchoType)).Zeros(8).BuildString();
  }
  if (line == "[OUTPUT]CVSTATUS1B,ONCE") {
    FrameBuilder f("[CVSTATUS1B]");
    f.Version(0).U32(static_cast<std::uint32_t>(m_nCvChannel)).U8(2).U8(5).Float(160.0).Float(-3.5).Float(1000).Float(20).U32(7)
        .Float(0).U8(0);
    return f.BuildString();
  }
  if (line == "[OUTPUT]CHNLSTATUS1B,ONCE") {
    // Two GPS satellites and one SBAS satellite, one channel each.
    FrameBuilder f("[CHNLSTATUS1B]");
    f.Version(0).U8(3).U8(1).U32(0).U8(44).U8(3).U32(1234);
    // The values stay int so that the three tuples share one type, which the braced list needs;
    // they are narrowed when written.
    for (auto [prn, azimuth, elevation] : {std::tuple{5, 45, 60}, std::tuple{17, 200, 20}, std::tuple{135, 150, 35}}) {
      // PRN 135 is above 120 and gets system 2, while 5 and 17 get 0. Azimuth takes two bytes
      // because degrees run past 255.
      f.U8(static_cast<std::uint8_t>(prn)).U8(prn > 120 ? 2 : 0).U16(static_cast<std::uint16_t>(azimuth));
      f.U8(static_cast<std::uint8_t>(elevation)).U8(0).U8(1);
      f.U8(1).U8(0).U8(6).U8(3).U8(180).I8(0).U8(7).U8(0);
    }
    return f.BuildString();
  }
  return std::nullopt;
}
