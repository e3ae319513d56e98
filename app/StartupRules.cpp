/*
 * Decides from the settings store whether the licence prompt is due, and finds and checks a manual
 * on disk. Callers get a flag, a path or a reason text back and do the showing themselves.
 */
#include "app/StartupRules.h"

#include "app/ConnectionSettings.h"
#include "platform/RegularFile.h"
#include "platform/SettingsStore.h"

bool EulaPromptNeeded(CSettingsStore& store) {
  if (store.GetProfileString(SETTINGS_SECTION, EULA_FEATURE_ENABLED, "") != "YES") return false;
  return store.GetProfileString(SETTINGS_SECTION, EULA_USER_SIGNED, "") != "YES";
}

void RecordEulaAccepted(CSettingsStore& store) {
  store.WriteProfileString(SETTINGS_SECTION, EULA_USER_SIGNED, "YES");
}

std::filesystem::path FindManual(const std::filesystem::path& folder, const std::string& partNumber) {
  std::error_code error;
  // With error passed in, a missing or unreadable folder sets it instead of throwing.
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return {};
  for (const auto& entry : entries) {
    if (entry.path().filename().string().find(partNumber) != std::string::npos) return entry.path();
  }
  return {};
}

std::string ManualProblem(const std::filesystem::path& manual) {
  const OpenedFile checked = CheckRegularFile(manual.string());
  return checked.Failed() ? CannotOpenReason(checked) : std::string();
}
