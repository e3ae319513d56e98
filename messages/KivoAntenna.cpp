/*
 * Parses the reply by searching the text for its markers instead of using fixed offsets, inside
 * DecodeOrKeep so that a refused reply keeps the earlier values.
 */
#include "messages/KivoAntenna.h"

#include "messages/ByteCodec.h"

#include <cstring>
#include <string>
#include <string_view>

KivoAntenna::KivoAntenna() { m_pszName = "[ANTENNAHEIGHT]"; }

bool KivoAntenna::Decode(const std::uint8_t* data, int length) {
  CKivoMessageBase::Decode(data, length);
  return DecodeOrKeep(m_d, [&] {
    const char* text = reinterpret_cast<const char*>(GetRaw());
    // strnlen stops at a zero byte or at the raw length, so the text needs no terminator.
    const std::string_view reply(text, strnlen(text, static_cast<std::size_t>(GetRawLength())));
    if (reply.find("[ANTENNAHEIGHT]") == std::string_view::npos) return false;
    const std::string_view rest = reply.substr(reply.find(']') + 1);

    const std::size_t off = rest.find("OFF");
    if (off != std::string_view::npos) {
      if (rest.find(',', off) != std::string_view::npos) return false;
      // Only the flag changes here, so the distances from an earlier "ON" reply stay readable.
      m_d.m_byOn = 0;
      return true;
    }
    const std::size_t on = rest.find("ON");
    if (on == std::string_view::npos) return false;
    std::size_t commas[3];
    std::size_t at = on;
    for (std::size_t& comma : commas) {
      comma = rest.find(',', at);
      if (comma == std::string_view::npos) return false;
      at = comma + 1;
    }
    auto valueAfter = [&rest](std::size_t comma) {
      // The casts keep the low 16 bits, so 65535 comes out as -1.
      return static_cast<std::int16_t>(static_cast<std::uint16_t>(StringToInt(std::string(rest.substr(comma + 1)))));
    };
    m_d.m_byOn = 1;
    m_d.m_sPhaseCenterHeight = valueAfter(commas[0]);
    m_d.m_sSlantRange = valueAfter(commas[1]);
    m_d.m_sAntennaRadius = valueAfter(commas[2]);
    return true;
  });
}
