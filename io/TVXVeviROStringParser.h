#pragma once
// Device settings texts: one line of comma-separated fields per device, "*" standing for a
// literal comma inside a field. The parser splits a text into data blocks; each device declares
// its fields as a list of codec parameters and reads the blocks by position.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/TVXLock.h"

// Room of a settings field, in characters (bytes).
inline constexpr std::size_t SETTINGS_FIELD_ROOM = 107;
// Room of a field that holds a file path: a whole Linux path.
inline constexpr std::size_t SETTINGS_PATH_ROOM = 4095;

// Parameter type codes the devices use.
inline constexpr int CODEC_PARAM_BYTE = 1;    // one-byte values and single characters
inline constexpr int CODEC_PARAM_UINT16 = 3;  // a 16-bit number
inline constexpr int CODEC_PARAM_TEXT = 11;   // text

// Parser indices chosen by the PARSER_TYPE field.
inline constexpr int PARSER_INDEX_BYTE_FRAME = 0;  // "DAWNGLINT" or "VARDOSS"
inline constexpr int PARSER_INDEX_KIVO = 1;        // "KIVO"
inline constexpr int PARSER_INDEX_KF7316 = 2;      // "KF7316"

// One field of a settings text.
class CTVXVeviRODataBlock {
 public:
  explicit CTVXVeviRODataBlock(std::size_t room = SETTINGS_FIELD_ROOM) : m_nRoom(room) {}
  CTVXVeviRODataBlock(const CTVXVeviRODataBlock&) = default;
  CTVXVeviRODataBlock& operator=(const CTVXVeviRODataBlock&) = default;
  virtual ~CTVXVeviRODataBlock() = default;

  // Appends one character; false, nothing changed, when the field is full.
  bool Append(char c);
  const std::string& GetText() const { return m_strText; }
  const char* c_str() const { return m_strText.c_str(); }
  int GetLength() const { return static_cast<int>(m_strText.size()); }
  std::size_t GetRoom() const { return m_nRoom; }

 private:
  std::string m_strText;
  std::size_t m_nRoom;
};

// Descriptor of one declared setting. Nothing reads it after construction but the parser, which
// takes the room of each field from it.
class CTVXVeviROCodecParameter {
 public:
  CTVXVeviROCodecParameter() = default;
  CTVXVeviROCodecParameter(std::string name, std::uint64_t size, int type)
      : m_strName(std::move(name)), m_nSize(size), m_nType(type) {}
  // The size is the element size of the type code.
  CTVXVeviROCodecParameter(std::string name, int type)
      : m_strName(std::move(name)), m_nSize(ElementSize(type)), m_nType(type) {}
  CTVXVeviROCodecParameter(const CTVXVeviROCodecParameter&) = default;
  CTVXVeviROCodecParameter& operator=(const CTVXVeviROCodecParameter&) = default;
  virtual ~CTVXVeviROCodecParameter() = default;

  const std::string& GetName() const { return m_strName; }
  std::uint64_t GetSize() const { return m_nSize; }
  int GetType() const { return m_nType; }
  // Characters the field may hold: a text setting sized for a path holds a whole path, any other
  // field SETTINGS_FIELD_ROOM.
  std::size_t GetFieldRoom() const;

  // 1, 2, 11: 1 byte; 3, 4: 2; 5, 6: 3; 7, 8, 9: 4; 10: 8; any other code 0.
  static std::uint64_t ElementSize(int type);

 private:
  std::string m_strName;
  std::uint64_t m_nSize = 0;
  int m_nType = 0;
};

// The declared parameters of the devices, in declaration order.
std::vector<CTVXVeviROCodecParameter> MakeCOMPortParameters();
std::vector<CTVXVeviROCodecParameter> MakePollingPortParameters();
std::vector<CTVXVeviROCodecParameter> MakeFileParameters();

// Splits settings texts. Every device owns one.
class CTVXVeviROStringParser {
 public:
  CTVXVeviROStringParser() = default;
  CTVXVeviROStringParser(const CTVXVeviROStringParser&) = delete;
  CTVXVeviROStringParser& operator=(const CTVXVeviROStringParser&) = delete;
  virtual ~CTVXVeviROStringParser();

  // Replaces the field list with the fields of text (null: no fields). True exactly when there
  // are expectedCount fields and none is longer than its room (SETTINGS_FIELD_ROOM each).
  bool Parse(const char* text, std::size_t expectedCount);
  // The same with one field per parameter, each with the parameter's room.
  bool Parse(const char* text, const std::vector<CTVXVeviROCodecParameter>& parameters);
  std::vector<CTVXVeviRODataBlock> GetFields() const;
  // True when the last Parse met a field longer than its room (its text is then incomplete).
  bool HadOverlongField() const;

 private:
  bool Split(const char* text, const std::vector<std::size_t>& rooms, std::size_t expectedCount);

  std::vector<CTVXVeviRODataBlock> m_lstFields;
  bool m_bOverlong = false;
  mutable CTVXCriticalSection m_lock;
};

// The parser index a PARSER_TYPE value names (any case), or -1 for no known value.
int GetParserIndex(std::string_view parserType);

// Every "," of text written as "*", the settings texts' way to carry a comma; a "*" stays as it is.
std::string EscapeSettingsCommas(std::string_view text);
// Puts one value into settings-text form: "," becomes "*". VEVIRO_BAD_SETTINGS (out untouched)
// when the value holds "*", which the text cannot express, or is longer than room; else VEVIRO_OK.
int EncodeSettingsField(std::string_view value, std::size_t room, std::string& out);
// The serial port's text "port,baud,parity,KIVO,dtr,rts", as the serial and polled serial devices
// read it (for example "/dev/ttyUSB0,115200,N,KIVO,0,0"): parity is its letter, the bracketed
// protocol's framer cuts what arrives, DTR and RTS are 1 or 0. VEVIRO_OK, or VEVIRO_BAD_SETTINGS
// (out untouched) for a port longer than a path or holding "," or "*", which the text cannot carry
// (the connection manager names the open port by the text before its first comma, so a comma
// written as "*" would name another port).
int BuildSerialSettingsText(std::string_view port, int baud, char parity, bool dtr, bool rts, std::string& out);
// The log and playback texts carry a file's path with its commas written as "*"; a "*" in the path
// stays, and so names a comma too (the logging dialog writes the commas of a file name so before
// it joins the name to its folder). An empty path names no file: VEVIRO_BAD_SETTINGS, out
// untouched. A path longer than SETTINGS_PATH_ROOM is built all the same: the device that reads
// the text refuses it, as it refuses a file it cannot open.
// The log stream's text: path, then ",0,w,b,KIVO,0". VEVIRO_OK or VEVIRO_BAD_SETTINGS.
int BuildLogSettingsText(std::string_view path, std::string& out);
// The playback text "path,0,r,b,KIVO,delay". VEVIRO_OK, or VEVIRO_BAD_SETTINGS also for a delay
// above 65535 ms (the device keeps it in 16 bits).
int BuildPlaybackSettingsText(std::string_view path, unsigned delayMilliseconds, std::string& out);
