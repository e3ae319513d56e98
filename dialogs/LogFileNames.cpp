/*
 * Builds log file names, day folder names and the log directory from the values passed in, keeping
 * no state between calls. ChooseLogFileName asks its exists callback about each candidate and gets
 * the next one from VersionedLogFileName. Nothing here creates a file or a folder.
 */
#include "dialogs/LogFileNames.h"

#include <cstdio>

#include "messages/GpsTime.h"

namespace {

constexpr std::int64_t kMsPerWeek = 604800000;

}  // namespace

std::string VersionedLogFileName(const std::string& name, int version) {
  const std::string suffix = "(" + std::to_string(version) + ")";
  const auto dot = name.rfind('.');
  // With version 2, "run.log" becomes "run(2).log", while ".log" has no stem before its dot and
  // becomes ".log(2)".
  if (dot == std::string::npos || dot == 0) return name + suffix;
  return name.substr(0, dot) + suffix + name.substr(dot);
}

SLogFileChoice ChooseLogFileName(const std::filesystem::path& folder, const std::string& name, int version,
                                 int maxVersion, const std::function<bool(const std::filesystem::path&)>& exists) {
  SLogFileChoice choice;
  choice.candidate = name;
  while (exists(folder / choice.candidate) && version < maxVersion) {
    choice.candidate = VersionedLogFileName(name, version);
    ++version;
  }
  choice.nextVersion = version;
  // The loop also ends at the version limit, so the last candidate is tested again before it
  // counts as free.
  if (!exists(folder / choice.candidate)) choice.name = choice.candidate;
  return choice;
}

std::string LocalDayFolderName(const std::tm& local) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d%02d%02d", (local.tm_year + 1900) % 100, local.tm_mon + 1, local.tm_mday);
  return text;
}

std::string GpsDayFolderName(int week, std::int64_t towMs) {
  // Week 2200 with 604800000 ms becomes week 2201 with 0 ms; what is left is below one week and
  // fits the 32-bit cast.
  while (towMs >= kMsPerWeek) {
    ++week;
    towMs -= kMsPerWeek;
  }
  GpsCalendarTime date;
  GpsTimeToCalendar({static_cast<std::int32_t>(towMs), week}, date);
  char text[32];
  std::snprintf(text, sizeof text, "%02d%02d%02d", date.year % 2000, date.month, date.day);
  return text;
}

std::filesystem::path ResolveLogDirectory(const std::string& typed, const std::filesystem::path& programFolder) {
  if (typed.empty()) return {};
  const std::filesystem::path path(typed);
  std::filesystem::path full;
  if (path.is_absolute()) {
    full = path.lexically_normal();
  } else if (programFolder.is_absolute()) {
    full = (programFolder / path).lexically_normal();
  } else {
    return {};
  }
  // "logs/" and "logs" are one folder.
  if (!full.has_filename() && full != full.root_path()) full = full.parent_path();
  return full;
}
