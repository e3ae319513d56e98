/*
 * Classifies the corrections behind a solution and keeps the age limit the receiver reported for
 * each kind. CorrectionKindOf and Note yield the same kind codes, so a kind decoded from a
 * solution can be passed to Of to find its limit. Limits stay text from reply to lookup.
 */
#include "messages/CorrectionAgeLimits.h"

#include "messages/ByteCodec.h"

const char* CorrectionKindText(int kind) {
  switch (kind) {
    case CORRECTION_KIND_RTCM: return "RTCM ";
    case CORRECTION_KIND_RTK: return "RTK ";
    case CORRECTION_KIND_QRX: return "QRX ";
    case CORRECTION_KIND_SBAS: return "SBAS ";
    default: return "n/a ";
  }
}

// 0x12 splits into mode 1 and source 2, which gives QRX; modes 3 to 7 mean RTK whatever the
// source.
int CorrectionKindOf(std::uint8_t modeByte) {
  const int mode = modeByte >> 4, source = modeByte & 0x0F;
  switch (mode) {
    case 1:
      if (source == 0 || source == 1 || source == 5 || source == 7) return CORRECTION_KIND_SBAS;
      if (source == 2 || source == 8) return CORRECTION_KIND_QRX;
      if (source == 3 || source == 4) return CORRECTION_KIND_RTCM;
      return CORRECTION_KIND_NONE;
    case 2: return source == 2 || source == 8 ? CORRECTION_KIND_QRX : CORRECTION_KIND_NONE;
    case 3: case 4: case 5: case 6: case 7: return CORRECTION_KIND_RTK;
    default: return CORRECTION_KIND_NONE;
  }
}

// One "[PRDGPSTIMEOUT]" line per correction type.
int CCorrectionAgeLimits::Note(const std::string& name, const std::string& text) {
  int kind = CORRECTION_KIND_NONE;
  std::string limit;
  if (name == "[RTKTIMEOUT]") {
    kind = CORRECTION_KIND_RTK;
    limit = GetAsciiField(text, 0);
  } else if (name == "[PRDGPSTIMEOUT]") {
    const std::string type = GetAsciiField(text, 0);
    // An unlisted type leaves the kind at NONE, so nothing is stored for it.
    kind = type == "CVQRX" ? CORRECTION_KIND_QRX : type == "WAASEGNOS" ? CORRECTION_KIND_SBAS : type == "RTCM1" ? CORRECTION_KIND_RTCM : kind;
    limit = GetAsciiField(text, 1);
  }
  // A later reply for the same kind replaces the earlier limit.
  if (kind != CORRECTION_KIND_NONE) m_limits[kind] = limit;
  return kind;
}

// Uses find because operator[] would insert an entry and cannot be called on a const map.
std::string CCorrectionAgeLimits::Of(int kind) const {
  const auto it = m_limits.find(kind);
  return it == m_limits.end() ? std::string() : it->second;
}
