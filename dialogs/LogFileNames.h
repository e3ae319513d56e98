#pragma once
// How the logging dialog names its files and folders: versioned names, day folders by local or GPS
// date, and the log directory a typed folder stands for. Plain C++ on purpose: no GUI, no current
// directory; every path is built in full.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

// The name with "(version)" before its extension: the extension runs from the last '.' on, unless
// that '.' is the first character; a name without one gets the version at its end.
std::string VersionedLogFileName(const std::string& name, int version);

// The first name of the series name, name(version), name(version+1), ... that does not exist in
// the folder, counting version up to (not including) maxVersion. exists answers for a full path.
struct SLogFileChoice {
  std::string name;       // the free name; empty when every version up to the limit was taken
  std::string candidate;  // the last name tried (the taken one when nothing was free)
  int nextVersion = 1;    // the counter after the search, for the next search of the same run
};
SLogFileChoice ChooseLogFileName(const std::filesystem::path& folder, const std::string& name, int version,
                                 int maxVersion, const std::function<bool(const std::filesystem::path&)>& exists);

// "%y%m%d" of a local calendar date.
std::string LocalDayFolderName(const std::tm& local);
// "%02d%02d%02d" of year modulo 2000, month and day of the GPS date of week and time of week;
// a time of week past the week's end counts into the following weeks.
std::string GpsDayFolderName(int week, std::int64_t towMs);

// The log directory a typed folder stands for: an absolute folder as it is, a relative one inside
// the program's folder, always the same whatever the process's working directory; "." and ".."
// are folded. Empty when the text is empty or the program's folder is not absolute.
std::filesystem::path ResolveLogDirectory(const std::string& typed, const std::filesystem::path& programFolder);
