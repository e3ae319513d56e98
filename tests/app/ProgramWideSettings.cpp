// The application's own program-wide state, watched by the guard of what a test leaves behind
// (LeftBehindGuard.h): the connection settings, read from the settings store once for the whole
// program. A test's program read them from the test's own settings folder; the next test's
// program reads them from its own, as a new program does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ConnectionSettings.h"
#include "app/StartupRules.h"
#include "platform/SettingsStore.h"
#include "tests/app/AppTestSupport.h"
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

// A table read, and one changed to an Ethernet link as a connection over TCP or UDP leaves it, is
// told with what it holds; made new, it is as a new program has it, and read anew at its next use.
TEST(ProgramWideSettings, ATableReadIsToldWithItsValuesAndMadeNew) {
  const std::vector<SProgramWideState>& states = ProgramWideStates();
  const auto state = std::find_if(states.begin(), states.end(), [](const SProgramWideState& s) { return s.name == "the connection settings"; });
  ASSERT_NE(state, states.end());
  ScopedConfigHome home;
  CSettingsStore store(SETTINGS_APP_KEY);
  EXPECT_EQ(state->describe(), "");
  CConnectionSettings::Instance().Set(store, CONNECT_PORTTYPE, PORTTYPE_ETH);
  EXPECT_THAT(state->describe(), testing::StartsWith("read from a settings store (PORTTYPE=ETH COM_NUMBER=4 "));
  state->reset();
  EXPECT_EQ(state->describe(), "");
  EXPECT_EQ(CConnectionSettings::Instance().Get(store, CONNECT_PORTTYPE), PORTTYPE_COM);
  state->reset();
}

}  // namespace
