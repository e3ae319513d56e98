// The application's own program-wide state, watched by the guard of what a test leaves behind
// (LeftBehindGuard.h): the connection settings, read from the settings store once for the whole
// program. A test's program read them from the test's own settings folder; the next test's
// program reads them from its own, as a new program does.
#include <filesystem>
#include <string>

#include "app/ConnectionSettings.h"
#include "platform/SettingsStore.h"
#include "tests/common/LeftBehindGuard.h"

namespace {

std::string ConnectionSettingsState() {
  CConnectionSettings& table = CConnectionSettings::Instance();
  if (!table.IsLoaded()) return "";
  // Once read, the table answers from memory: this store is never read.
  CSettingsStore unread("", std::filesystem::path());
  std::string values;
  for (int index = 0; index < CONNECT_SETTING_COUNT; ++index)
    values += (index ? " " : "") + CConnectionSettings::ValueName(index) + "=" + table.Get(unread, index);
  return "read from a settings store (" + values + ")";
}

[[maybe_unused]] const bool g_bConnectionSettingsWatched = AddProgramWideState(
    {"the connection settings", ConnectionSettingsState,
     "A test whose main frame read them ends as the program ends (EndAsTheProgramEnds(), tests/app/AppTestSupport.h)",
     [] { CConnectionSettings::Instance() = CConnectionSettings(); }});

}  // namespace
