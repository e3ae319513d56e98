/*
 * Pairs each setting index with one row of a constant table and keeps the current texts in a
 * parallel array. Get, Set and Save load through EnsureLoaded on first use; after that they work
 * on memory, and a changed text reaches the store when Save runs. A bad index gives an empty
 * string or is ignored.
 */
#include "app/ConnectionSettings.h"

#include "platform/SettingsStore.h"

namespace {

struct SettingDefinition {
  const char* valueName;
  const char* defaultValue;
};

// Row order must follow the CONNECT_ constants, because the index is used directly: index 2 gives
// COM_BAUD with default 115200.
constexpr std::array<SettingDefinition, CONNECT_SETTING_COUNT> kSettings{{
    {"PORTTYPE", PORTTYPE_COM},
    {"COM_NUMBER", "4"},
    {"COM_BAUD", "115200"},
    {"COM_PARITY", "N"},
    {"COM_USERTS", "N"},
    {"COM_USEDTR", "N"},
    {"ETH_IPADDR", "192.168.1.2"},
    {"ETH_PORT", "4361"},
    {"ETH_SOCKET", "UDP2"},
    {"CLOSE_ON", "CHECKED"},
}};

}  // namespace

std::string CConnectionSettings::ValueName(int index) {
  return InRange(index) ? kSettings[static_cast<std::size_t>(index)].valueName : "";
}

std::string CConnectionSettings::DefaultValue(int index) {
  return InRange(index) ? kSettings[static_cast<std::size_t>(index)].defaultValue : "";
}

void CConnectionSettings::Load(CSettingsStore& store) {
  for (std::size_t i = 0; i < kSettings.size(); ++i) {
    m_values[i] = store.GetProfileString(SETTINGS_SECTION, kSettings[i].valueName, kSettings[i].defaultValue);
  }
  m_bLoaded = true;
}

void CConnectionSettings::EnsureLoaded(CSettingsStore& store) {
  if (!m_bLoaded) Load(store);
}

void CConnectionSettings::Save(CSettingsStore& store) {
  EnsureLoaded(store);
  for (std::size_t i = 0; i < kSettings.size(); ++i) {
    store.WriteProfileString(SETTINGS_SECTION, kSettings[i].valueName, m_values[i]);
  }
}

std::string CConnectionSettings::Get(CSettingsStore& store, int index) {
  EnsureLoaded(store);
  return InRange(index) ? m_values[static_cast<std::size_t>(index)] : std::string();
}

void CConnectionSettings::Set(CSettingsStore& store, int index, const std::string& value) {
  if (!InRange(index)) return;
  // Loading comes before the assignment; otherwise the first later Get would load and overwrite
  // the new text.
  EnsureLoaded(store);
  m_values[static_cast<std::size_t>(index)] = value;
}

CConnectionSettings& CConnectionSettings::Instance() {
  static CConnectionSettings table;
  return table;
}
