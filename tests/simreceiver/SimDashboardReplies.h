#pragma once
// The receiver's side of the dashboard's Refresh: answers to "[RTKMODE]" and "[BATSTAT]" queries
// and single "[ECHODGPSB]", "[CVSTATUS1B]" and "[CHNLSTATUS1B]" messages, plugged into a simulated
// receiver as its command handler:
//
//   CSimDashboardReplies replies;
//   sim->SetCommandHandler([&](const std::string& line) { return replies.Answer(line); });
//
// Other lines are left to the receiver's built-in answers.

#include <optional>
#include <string>

class CSimDashboardReplies {
 public:
  // The answer to one command line (without its line end), or none.
  std::optional<std::string> Answer(const std::string& line) const;

  std::string m_strRtkMode = "BASE1234,ON";                      // after "[RTKMODE]"
  std::string m_strBattery = "EXT,1,12.6,8.1,21.5,GOOD,7.2,35.0,LOW";  // after "[BATSTAT]"
  int m_nEchoType = 96;     // the echoed correction message's type
  int m_nCvChannel = 609;   // the correction satellite in use
};
