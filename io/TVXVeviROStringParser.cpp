/*
 * Turns one comma-separated settings line into a list of text blocks, and builds such lines for
 * serial ports, logs and playback. Both Parse overloads end in Split, which refills the shared
 * field list and the overlong flag under the lock; GetFields and HadOverlongField read that state
 * under the same lock, so they describe the latest Parse. The parameter lists decide how many
 * fields a text must have and how much room each one gets. The builders write a comma as "*" or
 * refuse it, and Split turns "*" back into a comma.
 */
#include "io/TVXVeviROStringParser.h"

#include <algorithm>

#include "io/VeviROStatus.h"

bool CTVXVeviRODataBlock::Append(char c) {
  // Tested before the character is added, so a block with room 107 takes its 107th character and
  // refuses the 108th.
  if (m_strText.size() >= m_nRoom) return false;
  m_strText.push_back(c);
  return true;
}

std::uint64_t CTVXVeviROCodecParameter::ElementSize(int type) {
  switch (type) {
    case 1: case 2: case 11: return 1;
    case 3: case 4: return 2;
    case 5: case 6: return 3;
    case 7: case 8: case 9: return 4;
    case 10: return 8;
    default: return 0;
  }
}

std::size_t CTVXVeviROCodecParameter::GetFieldRoom() const {
  // Paths and parser types are declared with 1024 bytes; a path field must hold a whole path.
  return (m_nType == CODEC_PARAM_TEXT && m_nSize >= 1024) ? SETTINGS_PATH_ROOM : SETTINGS_FIELD_ROOM;
}

std::vector<CTVXVeviROCodecParameter> MakeCOMPortParameters() {
  // The place in this list is the place in the text: Split gives field i the room of entry i, and
  // six entries make Parse demand exactly six fields. PARITY is text too, but its size of 1 keeps
  // it at the ordinary room.
  return {{"COM_PORT", 1024, CODEC_PARAM_TEXT},     {"BAUD_RATE_INDEX", 1, CODEC_PARAM_BYTE},
          {"PARITY", 1, CODEC_PARAM_TEXT},       {"RTS - unused", 1, CODEC_PARAM_BYTE},
          {"DTR - unused", 1, CODEC_PARAM_BYTE}, {"PARSER_TYPE", 1024, CODEC_PARAM_TEXT}};
}

std::vector<CTVXVeviROCodecParameter> MakePollingPortParameters() {
  return {{"PORT", 1024, CODEC_PARAM_TEXT},         {"BAUD_RATE_INDEX", 1, CODEC_PARAM_BYTE},
          {"PARITY", 1, CODEC_PARAM_TEXT},       {"RTS - unused", 1, CODEC_PARAM_BYTE},
          {"DTR - unused", 1, CODEC_PARAM_BYTE}, {"PARSER_TYPE", 1024, CODEC_PARAM_TEXT}};
}

std::vector<CTVXVeviROCodecParameter> MakeFileParameters() {
  return {{"FILE_NAME", 1024, CODEC_PARAM_TEXT},  {"IO_BLOCKING", 1, CODEC_PARAM_BYTE},
          {"FILE_ACCESS", 1, CODEC_PARAM_BYTE},   {"FILE_FORMAT", 1, CODEC_PARAM_BYTE},
          {"PARSER_TYPE", 1024, CODEC_PARAM_TEXT}, {"OPTION", 2, CODEC_PARAM_UINT16}};
}

CTVXVeviROStringParser::~CTVXVeviROStringParser() {
  // An exception that left a destructor would end the program, so a failing lock must not get out
  // of here.
  try {
    CTVXLock lock(&m_lock);
    m_lstFields.clear();
  } catch (...) {
    // The list goes with the object all the same.
  }
}

bool CTVXVeviROStringParser::Parse(const char* text, std::size_t expectedCount) {
  // With no rooms given, Split falls back to SETTINGS_FIELD_ROOM for each field.
  return Split(text, {}, expectedCount);
}

bool CTVXVeviROStringParser::Parse(const char* text, const std::vector<CTVXVeviROCodecParameter>& parameters) {
  std::vector<std::size_t> rooms;
  rooms.reserve(parameters.size());
  for (const auto& parameter : parameters) rooms.push_back(parameter.GetFieldRoom());
  return Split(text, rooms, parameters.size());
}

bool CTVXVeviROStringParser::Split(const char* text, const std::vector<std::size_t>& rooms,
                                   std::size_t expectedCount) {
  CTVXLock lock(&m_lock);
  // Cleared even for a null text, so a refused Parse leaves no fields of an earlier text behind.
  m_lstFields.clear();
  m_bOverlong = false;
  auto newField = [&] {
    const std::size_t index = m_lstFields.size();
    // The count before the insertion is the position of the new field. Surplus fields are still
    // stored, with the ordinary room, and then fail the count test at the end.
    m_lstFields.emplace_back(index < rooms.size() ? rooms[index] : SETTINGS_FIELD_ROOM);
  };
  if (text) {
    for (const char* p = text; *p; ++p) {
      // The first field starts with the first character, so "" gives no fields, "a" one, and "a,"
      // two, the second of them empty.
      if (m_lstFields.empty()) newField();
      // Tested on the raw character, before "*" is turned into a comma, so a restored comma does
      // not split: "a*b,c" gives "a,b" and "c".
      if (*p == ',') {
        newField();
        continue;
      }
      // A field longer than its room would name another file or port than the one meant, so the
      // text is refused rather than cut.
      if (!m_lstFields.back().Append(*p == '*' ? ',' : *p)) m_bOverlong = true;
    }
  }
  return !m_bOverlong && m_lstFields.size() == expectedCount;
}

std::vector<CTVXVeviRODataBlock> CTVXVeviROStringParser::GetFields() const {
  CTVXLock lock(&m_lock);
  // The copy is made while the lock is held, so the caller may keep it across a later Parse.
  return m_lstFields;
}

bool CTVXVeviROStringParser::HadOverlongField() const {
  CTVXLock lock(&m_lock);
  return m_bOverlong;
}

int GetParserIndex(std::string_view parserType) {
  auto equals = [&](std::string_view name) {
    if (parserType.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      char c = parserType[i];
      // Only parserType is folded to upper case, so each name handed to equals must be written in
      // capitals.
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != name[i]) return false;
    }
    return true;
  };
  if (equals("DAWNGLINT") || equals("VARDOSS")) return PARSER_INDEX_BYTE_FRAME;
  if (equals("KIVO")) return PARSER_INDEX_KIVO;
  if (equals("KF7316")) return PARSER_INDEX_KF7316;
  return -1;
}

std::string EscapeSettingsCommas(std::string_view text) {
  std::string escaped(text);
  std::replace(escaped.begin(), escaped.end(), ',', '*');
  return escaped;
}

int EncodeSettingsField(std::string_view value, std::size_t room, std::string& out) {
  // Split would read a "*" back as a comma, so a value that holds one could not make the round
  // trip.
  if (value.size() > room || value.find('*') != std::string_view::npos) return VEVIRO_BAD_SETTINGS;
  out = EscapeSettingsCommas(value);
  return VEVIRO_OK;
}

int BuildSerialSettingsText(std::string_view port, int baud, char parity, bool dtr, bool rts, std::string& out) {
  if (port.size() > SETTINGS_PATH_ROOM || port.find_first_of(",*") != std::string_view::npos) return VEVIRO_BAD_SETTINGS;
  out = std::string(port) + "," + std::to_string(baud) + "," + parity + ",KIVO," + (dtr ? "1" : "0") + "," + (rts ? "1" : "0");
  return VEVIRO_OK;
}

int BuildLogSettingsText(std::string_view path, std::string& out) {
  if (path.empty()) return VEVIRO_BAD_SETTINGS;
  // Six fields, in the order of MakeFileParameters: "/tmp/a,b.log" becomes
  // "/tmp/a*b.log,0,w,b,KIVO,0".
  out = EscapeSettingsCommas(path) + ",0,w,b,KIVO,0";
  return VEVIRO_OK;
}

int BuildPlaybackSettingsText(std::string_view path, unsigned delayMilliseconds, std::string& out) {
  if (path.empty() || delayMilliseconds > 0xFFFF) return VEVIRO_BAD_SETTINGS;
  out = EscapeSettingsCommas(path) + ",0,r,b,KIVO," + std::to_string(delayMilliseconds);
  return VEVIRO_OK;
}
