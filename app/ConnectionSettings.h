#pragma once
// The ten connection settings the port dialog remembers between runs: one process-wide table of
// texts, persisted as string values in the section "Settings" of the application's settings store.
// The table is read from the store once (defaults where nothing is stored); afterwards every get
// answers from memory, so a value that was set is never lost to a reload before it is saved.

#include <array>
#include <string>

class CSettingsStore;

inline constexpr int CONNECT_PORTTYPE = 0;
inline constexpr int CONNECT_COM_NUMBER = 1;
inline constexpr int CONNECT_COM_BAUD = 2;
inline constexpr int CONNECT_COM_PARITY = 3;
inline constexpr int CONNECT_COM_USERTS = 4;
inline constexpr int CONNECT_COM_USEDTR = 5;
inline constexpr int CONNECT_ETH_IPADDR = 6;
inline constexpr int CONNECT_ETH_PORT = 7;
inline constexpr int CONNECT_ETH_SOCKET = 8;
inline constexpr int CONNECT_CLOSE_ON = 9;
inline constexpr int CONNECT_SETTING_COUNT = 10;

inline constexpr const char* SETTINGS_SECTION = "Settings";

// Port-type texts of the port dialog; only "COM" is a default here.
inline constexpr const char* PORTTYPE_COM = "COM";
inline constexpr const char* PORTTYPE_BT = "BT";
inline constexpr const char* PORTTYPE_USB = "USB";
inline constexpr const char* PORTTYPE_ETH = "ETH";

class CConnectionSettings {
 public:
  // The registry value name and the default of an index (empty for an index out of range).
  static std::string ValueName(int index);
  static std::string DefaultValue(int index);

  // Reads all ten values from the store (the default for each one it does not hold).
  void Load(CSettingsStore& store);
  // Writes all ten values; a failed write does not stop the others. Loads first if nothing was
  // ever loaded, so the store never receives anything but real values.
  void Save(CSettingsStore& store);
  // A copy of the value (empty for an index outside 0..9); loads once on first use.
  std::string Get(CSettingsStore& store, int index);
  // Changes the value in memory (ignored for an index outside 0..9); loads once on first use.
  void Set(CSettingsStore& store, int index, const std::string& value);

  bool IsLoaded() const { return m_bLoaded; }

  // The one table of the process.
  static CConnectionSettings& Instance();

 private:
  static bool InRange(int index) { return static_cast<unsigned>(index) < CONNECT_SETTING_COUNT; }
  void EnsureLoaded(CSettingsStore& store);

  std::array<std::string, CONNECT_SETTING_COUNT> m_values;
  bool m_bLoaded = false;
};
