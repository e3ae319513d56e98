#pragma once
// The decisions of the application's start-up and of its manual commands, kept apart from the
// windows so they can be checked on their own.

#include <filesystem>
#include <string>

class CSettingsStore;

inline constexpr const char* SETTINGS_APP_KEY = "Talvex Technology";
inline constexpr const char* EULA_FEATURE_ENABLED = "EULAFeatureEnabled";
inline constexpr const char* EULA_USER_SIGNED = "UserSignedTheEULA";

inline constexpr const char* MANUAL_USER_GUIDE = "54-715536-5118";
inline constexpr const char* MANUAL_TECH_REFERENCE = "54-718204-5118";

// The licence prompt appears only when the store enables it with exactly "YES" and the user has
// not yet signed (anything but "YES").
bool EulaPromptNeeded(CSettingsStore& store);
// Remembers that the user accepted the licence.
void RecordEulaAccepted(CSettingsStore& store);

// The first entry of the folder, in the order the file system lists them, whose name contains the
// part number (case-sensitive, anywhere in the name); empty when none does or the folder cannot
// be read.
std::filesystem::path FindManual(const std::filesystem::path& folder, const std::string& partNumber);

// Why a found manual cannot be handed to a viewer, which takes only a regular file the user may
// read: "it is not a regular file" or the system's reason; empty when it can.
std::string ManualProblem(const std::filesystem::path& manual);
