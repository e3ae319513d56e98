#include "platform/SettingsStore.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/common/FilePermissions.h"
#include "tests/common/TempDir.h"

namespace {

class SettingsStoreTest : public TempDirTest {
 protected:
  CSettingsStore Store() const { return CSettingsStore("Maker\\Zelvior", tempDir.Path()); }
};

TEST_F(SettingsStoreTest, ValuesRoundTripAndKeepEachOther) {
  CSettingsStore store = Store();
  EXPECT_EQ(store.FilePath(), tempDir.Path() / "Maker" / "Zelvior" / "settings.ini");
  EXPECT_EQ(store.GetProfileString("Settings", "Port", "COM1"), "COM1") << "no file yet: default";
  EXPECT_EQ(store.GetProfileInt("Settings", "Baud", 9600), 9600);
  ASSERT_TRUE(store.WriteProfileString("Settings", "Port", "/dev/ttyUSB0"));
  ASSERT_TRUE(store.WriteProfileInt("Settings", "Baud", 115200));
  ASSERT_TRUE(store.WriteProfileInt("Other", "Negative", -42));
  const std::string awkward = " lead\\ing\r\nsecond line = [x] ; not a comment\t";
  ASSERT_TRUE(store.WriteProfileString("Other", "Awkward", awkward));
  ASSERT_TRUE(store.WriteProfileString("Settings", "Port", "/dev/ttyS1"));

  CSettingsStore reread = Store();
  EXPECT_EQ(reread.GetProfileString("Settings", "Port"), "/dev/ttyS1");
  EXPECT_EQ(reread.GetProfileInt("settings", "BAUD", 0), 115200) << "names match without case";
  EXPECT_EQ(reread.GetProfileInt("Other", "Negative", 0), -42);
  EXPECT_EQ(reread.GetProfileString("Other", "Awkward"), awkward);
  EXPECT_EQ(reread.GetProfileInt("Settings", "Port", 7), 7) << "not a number: default";
}

TEST_F(SettingsStoreTest, FollowsXdgConfigHome) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", tempDir.Path().c_str(), 1);
  CSettingsStore store("Zelvior");
  EXPECT_EQ(store.FilePath(), tempDir.Path() / "Zelvior" / "settings.ini");
  EXPECT_TRUE(store.WriteProfileInt("Settings", "EulaAccepted", 1));
  EXPECT_TRUE(std::filesystem::exists(tempDir.Path() / "Zelvior" / "settings.ini"));
  if (old) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

TEST_F(SettingsStoreTest, BadSectionOrNameIsRefused) {
  CSettingsStore store = Store();
  EXPECT_FALSE(store.WriteProfileString("Sett]ings", "Port", "x"));
  EXPECT_FALSE(store.WriteProfileString("Settings", "Po=rt", "x"));
  EXPECT_FALSE(store.WriteProfileString("Settings", "Port\n[Evil]", "x"));
  EXPECT_FALSE(store.WriteProfileString("", "Port", "x"));
  EXPECT_FALSE(std::filesystem::exists(store.FilePath()));
}

TEST_F(SettingsStoreTest, ACrashBetweenWritingAndReplacingLeavesTheOldFileWhole) {
  CSettingsStore store = Store();
  ASSERT_TRUE(store.WriteProfileString("Settings", "Port", "/dev/ttyS0"));
  ASSERT_TRUE(store.WriteProfileInt("Settings", "Baud", 115200));
  const std::string before = TempDir::ReadFile(store.FilePath());

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CSettingsStore::SetBeforeReplaceHookForTesting([](const std::filesystem::path&) { _exit(3); });
    CSettingsStore(store).WriteProfileString("Settings", "Port", "/dev/ttyUSB9");
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 3) << "the child must have died between writing and replacing";

  EXPECT_EQ(TempDir::ReadFile(store.FilePath()), before);
  EXPECT_EQ(store.GetProfileString("Settings", "Port"), "/dev/ttyS0");
  EXPECT_EQ(store.GetProfileInt("Settings", "Baud", 0), 115200);
  EXPECT_TRUE(store.WriteProfileString("Settings", "Port", "/dev/ttyUSB1")) << "a leftover temporary is no obstacle";
  EXPECT_EQ(store.GetProfileString("Settings", "Port"), "/dev/ttyUSB1");
}

TEST_F(SettingsStoreTest, DamagedFileGivesDefaultsWithOneMessageAndIsKeptAside) {
  CSettingsStore store = Store();
  std::filesystem::create_directories(store.FilePath().parent_path());
  const std::string damaged = "[Settings]\nPort=/dev/ttyS0\n\x01\x02 garbage without equals\n";
  tempDir.WriteFile("Maker/Zelvior/settings.ini", damaged);

  testing::internal::CaptureStderr();
  EXPECT_EQ(store.GetProfileString("Settings", "Port", "none"), "none");
  EXPECT_EQ(store.GetProfileInt("Settings", "Baud", 4800), 4800);
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("damaged at line 3"), std::string::npos) << messages;
  EXPECT_EQ(messages.find("damaged"), messages.rfind("damaged")) << "one message only: " << messages;

  testing::internal::CaptureStderr();
  EXPECT_TRUE(store.WriteProfileInt("Settings", "Baud", 57600));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(TempDir::ReadFile(store.FilePath().string() + ".damaged"), damaged) << "never a lost file";
  // The same two sentences wait for the program to show them, once each.
  EXPECT_EQ(CSettingsStore::TakeTrouble(), "The settings file " + store.FilePath().string() +
                                               " is damaged at line 3; using the default settings.\n"
                                               "The damaged settings file was kept as " +
                                               store.FilePath().string() + ".damaged.");
  EXPECT_EQ(CSettingsStore::TakeTrouble(), "");
  EXPECT_EQ(store.GetProfileInt("Settings", "Baud", 0), 57600);
}

TEST_F(SettingsStoreTest, UnreadableFileGivesDefaultsAndIsNotOverwritten) {
  CSettingsStore store = Store();
  ASSERT_TRUE(store.WriteProfileInt("Settings", "Baud", 115200));
  ASSERT_EQ(chmod(store.FilePath().c_str(), 0), 0);
  {
    const FilePermissionsEnforced enforced;  // CI runs as root
    if (!enforced.Active()) GTEST_SKIP() << "cannot lower this thread's file capabilities";
    ASSERT_FALSE(std::ifstream(store.FilePath()).is_open()) << "the file must be unreadable here";
    testing::internal::CaptureStderr();
    EXPECT_EQ(store.GetProfileInt("Settings", "Baud", 1), 1);
    EXPECT_FALSE(store.WriteProfileInt("Settings", "Baud", 9600));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be read"), std::string::npos);
  }
  chmod(store.FilePath().c_str(), 0600);
  EXPECT_EQ(store.GetProfileInt("Settings", "Baud", 1), 115200);
}

// A folder the settings may not be written in is told with the system's reason, also when the
// settings' own folder is still to be made under it (not the missing file that follows).
TEST_F(SettingsStoreTest, AReadOnlyFolderIsToldWithTheSystemsReason) {
  namespace fs = std::filesystem;
  const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec;
  const struct {
    const char* what;
    fs::path root;      // the store's configuration folder
    fs::path readOnly;  // the folder made read-only
  } cases[] = {
      {"the settings' folder is to be made", tempDir.Path() / "new", tempDir.Path() / "new"},
      {"the settings' folder is there", tempDir.Path() / "old", tempDir.Path() / "old" / "Maker" / "Zelvior"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(c.readOnly);
    fs::permissions(c.readOnly, readOnly);
    CSettingsStore store("Maker\\Zelvior", c.root);
    CSettingsStore::TakeTrouble();
    {
      const FilePermissionsEnforced enforced;  // CI runs as root
      if (!enforced.Active()) GTEST_SKIP() << "cannot lower this thread's file capabilities";
      testing::internal::CaptureStderr();
      EXPECT_FALSE(store.WriteProfileInt("Settings", "Baud", 9600));
      testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(CSettingsStore::TakeTrouble(),
              "The settings cannot be saved in " + store.FilePath().string() + " (Permission denied).");
    fs::permissions(c.readOnly, fs::perms::owner_all);
  }
}

TEST_F(SettingsStoreTest, FolderInPlaceOfTheFileIsReportedNotCrashed) {
  CSettingsStore store = Store();
  std::filesystem::create_directories(store.FilePath());
  testing::internal::CaptureStderr();
  EXPECT_EQ(store.GetProfileString("Settings", "Port", "d"), "d");
  EXPECT_FALSE(store.WriteProfileString("Settings", "Port", "x"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be read"), std::string::npos);
  EXPECT_NE(CSettingsStore::TakeTrouble().find("The settings cannot be saved in " + store.FilePath().string()),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(store.FilePath()));
}

}  // namespace
