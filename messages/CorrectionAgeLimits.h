#pragma once
// The differential corrections a solution used, and the receiver's age limit for each kind: what
// the position view and the information panel both show of them.

#include <cstdint>
#include <map>
#include <string>

// Kinds of differential corrections of the last valid solution.
inline constexpr int CORRECTION_KIND_NONE = 0;
inline constexpr int CORRECTION_KIND_RTCM = 1;
inline constexpr int CORRECTION_KIND_RTK = 2;
inline constexpr int CORRECTION_KIND_QRX = 3;
inline constexpr int CORRECTION_KIND_SBAS = 4;

// The kind of corrections a compact solution's mode byte names (navigation mode in the high
// nibble, correction source in the low one), and its text ("QRX ", "n/a " for none).
int CorrectionKindOf(std::uint8_t modeByte);
const char* CorrectionKindText(int kind);

// The receiver's age limits of corrections, by kind, as its time-out replies give them: field 0 of
// "[RTKTIMEOUT]" for RTK, field 1 of the "[PRDGPSTIMEOUT]" line of each other kind's type. The
// limit shown is the one of the corrections in use, whichever kind the receiver answered for first.
class CCorrectionAgeLimits {
 public:
  // The kind a reply gives a limit for (CORRECTION_KIND_NONE for none), the limit noted.
  int Note(const std::string& name, const std::string& text);
  // The limit of that kind; empty while the receiver gave none.
  std::string Of(int kind) const;
  void Clear() { m_limits.clear(); }

 private:
  std::map<int, std::string> m_limits;
};
