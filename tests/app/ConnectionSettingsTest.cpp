#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "app/ConnectionSettings.h"
#include "app/StartupRules.h"
#include "platform/SettingsStore.h"
#include "tests/app/AppTestSupport.h"

namespace {

const char* const kDefaults[CONNECT_SETTING_COUNT] = {"COM",         "4",    "115200", "N",    "N",
                                                      "N",           "192.168.1.2", "4361", "UDP2", "CHECKED"};

TEST(ConnectionSettings, EmptyStoreGivesTheDefaults) {
  ScopedConfigHome home;
  CSettingsStore store(SETTINGS_APP_KEY);
  CConnectionSettings table;
  for (int i = 0; i < CONNECT_SETTING_COUNT; ++i) EXPECT_EQ(table.Get(store, i), kDefaults[i]) << i;
}

TEST(ConnectionSettings, IndexOutOfRangeGetsEmptyAndSetIsIgnored) {
  ScopedConfigHome home;
  CSettingsStore store(SETTINGS_APP_KEY);
  CConnectionSettings table;
  for (int index : {-1, 10, 1000, -2147483647 - 1}) {
    EXPECT_EQ(table.Get(store, index), "") << index;
    table.Set(store, index, "X");
  }
  for (int i = 0; i < CONNECT_SETTING_COUNT; ++i) EXPECT_EQ(table.Get(store, i), kDefaults[i]);
}

// A value set but not yet saved survives the next get of any index.
TEST(ConnectionSettings, SetValueIsKeptUntilSaved) {
  ScopedConfigHome home;
  CSettingsStore store(SETTINGS_APP_KEY);
  CConnectionSettings table;
  table.Set(store, CONNECT_COM_BAUD, "9600");
  EXPECT_EQ(table.Get(store, CONNECT_PORTTYPE), "COM");
  EXPECT_EQ(table.Get(store, CONNECT_COM_BAUD), "9600");
  // Nothing reached the store yet.
  CSettingsStore other(SETTINGS_APP_KEY);
  EXPECT_EQ(other.GetProfileString(SETTINGS_SECTION, "COM_BAUD", "absent"), "absent");
}

// A save before any load writes the stored or default values, never placeholders.
TEST(ConnectionSettings, SaveBeforeLoadWritesRealValues) {
  ScopedConfigHome home;
  {
    CSettingsStore store(SETTINGS_APP_KEY);
    store.WriteProfileString(SETTINGS_SECTION, "ETH_PORT", "5017");
  }
  CSettingsStore store(SETTINGS_APP_KEY);
  CConnectionSettings table;
  table.Save(store);
  CSettingsStore check(SETTINGS_APP_KEY);
  for (int i = 0; i < CONNECT_SETTING_COUNT; ++i) {
    std::string expected = i == CONNECT_ETH_PORT ? "5017" : kDefaults[i];
    EXPECT_EQ(check.GetProfileString(SETTINGS_SECTION, CConnectionSettings::ValueName(i), "absent"), expected) << i;
  }
}

TEST(ConnectionSettings, StoredTextIsTakenAsIs) {
  ScopedConfigHome home;
  CSettingsStore store(SETTINGS_APP_KEY);
  store.WriteProfileString(SETTINGS_SECTION, "PORTTYPE", "BT");
  CConnectionSettings table;
  EXPECT_EQ(table.Get(store, CONNECT_PORTTYPE), "BT");
}

// Set, save, then a fresh process reads the saved values back from the settings file.
TEST(ConnectionSettings, SavedValuesReachANewProcess) {
  if (std::getenv("ZELVIOR_SETTINGS_CHILD")) {
    // The child half: a new process with the same settings folder.
    CSettingsStore store(SETTINGS_APP_KEY);
    CConnectionSettings table;
    ASSERT_EQ(table.Get(store, CONNECT_COM_BAUD), "9600");
    ASSERT_EQ(table.Get(store, CONNECT_ETH_IPADDR), "10.1.2.3");
    ASSERT_EQ(table.Get(store, CONNECT_PORTTYPE), "ETHERNET");
    ASSERT_EQ(table.Get(store, CONNECT_CLOSE_ON), "CHECKED");
    return;
  }
  ScopedConfigHome home;
  {
    CSettingsStore store(SETTINGS_APP_KEY);
    CConnectionSettings table;
    table.Set(store, CONNECT_COM_BAUD, "9600");
    table.Set(store, CONNECT_ETH_IPADDR, "10.1.2.3");
    table.Set(store, CONNECT_PORTTYPE, "ETHERNET");
    table.Save(store);
  }
  EXPECT_EQ(RunThisTestInChild("ConnectionSettings.SavedValuesReachANewProcess", "ZELVIOR_SETTINGS_CHILD"), 0);
}

// A settings file that is not what the store wrote: the values it cannot use come back as
// defaults, nothing crashes, and the next save leaves a file the next start reads correctly.
TEST(ConnectionSettings, CorruptSettingsFile) {
  ScopedConfigHome home;
  {
    CSettingsStore store(SETTINGS_APP_KEY);
    store.WriteProfileString(SETTINGS_SECTION, "COM_NUMBER", "7");
  }
  const auto files = home.FilesBelow();
  ASSERT_FALSE(files.empty());
  {
    std::ofstream out(files.front(), std::ios::binary | std::ios::trunc);
    out << "\x01\x02garbage without structure\n[Settings\nCOM_BAUD\n=\n\xff\xfe[]]]\n";
  }
  CSettingsStore store(SETTINGS_APP_KEY);
  CConnectionSettings table;
  EXPECT_EQ(table.Get(store, CONNECT_PORTTYPE), "COM");
  EXPECT_EQ(table.Get(store, CONNECT_COM_BAUD), "115200");
  table.Set(store, CONNECT_COM_NUMBER, "12");
  table.Save(store);
  CSettingsStore reread(SETTINGS_APP_KEY);
  CConnectionSettings again;
  EXPECT_EQ(again.Get(reread, CONNECT_COM_NUMBER), "12");
  EXPECT_EQ(again.Get(reread, CONNECT_COM_BAUD), "115200");
  // The damage is the user's to hear, once: taken here, no later window tells it again.
  EXPECT_NE(CSettingsStore::TakeTrouble().find("is damaged"), std::string::npos);
}

}  // namespace
