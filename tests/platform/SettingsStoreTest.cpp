#include "platform/SettingsStore.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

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

// A file where a folder of the settings' path should be: the save says so, not that a settings
// file could not be read.
TEST_F(SettingsStoreTest, AFileInPlaceOfTheSettingsFolderIsTold) {
  tempDir.WriteFile("Maker", "a file");
  CSettingsStore store = Store();
  CSettingsStore::TakeTrouble();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(store.WriteProfileString("Settings", "Port", "x"));
  testing::internal::GetCapturedStderr();
  const std::string trouble = CSettingsStore::TakeTrouble();
  EXPECT_THAT(trouble, testing::HasSubstr("The settings cannot be saved in " + store.FilePath().string() +
                                          " (Not a directory)."));
  EXPECT_THAT(trouble, testing::Not(testing::HasSubstr("cannot be read)")));
}

// The environment variable unset while this lives, put back afterwards.
class ScopedUnsetEnv {
 public:
  explicit ScopedUnsetEnv(const char* name) : m_name(name) {
    if (const char* value = std::getenv(name)) m_previous = value;
    unsetenv(name);
  }
  ~ScopedUnsetEnv() {
    if (m_previous) setenv(m_name, m_previous->c_str(), 1);
  }
  ScopedUnsetEnv(const ScopedUnsetEnv&) = delete;
  ScopedUnsetEnv& operator=(const ScopedUnsetEnv&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_previous;
};

// With neither HOME nor XDG_CONFIG_HOME the settings go to the home of the user's account; a user
// whose account has none gets a folder of the temporary directory that is theirs alone, never the
// .config the temporary directory shares with everyone, and never one another user put under its
// name (as a link, or a folder of their own).
TEST_F(SettingsStoreTest, WithoutHomeTheSettingsStayTheUsersOwn) {
  namespace fs = std::filesystem;
  const ScopedUnsetEnv home("HOME");
  const ScopedUnsetEnv xdg("XDG_CONFIG_HOME");
  const passwd* account = ::getpwuid(::geteuid());
  ASSERT_NE(account, nullptr);
  // A store that writes into the system's shared temporary directory stops the test here, before
  // the stranger below would write there.
  ASSERT_EQ(CSettingsStore("Maker\\Zelvior").FilePath(), fs::path(account->pw_dir) / ".config" / "Maker" / "Zelvior" / "settings.ini");

  if (::geteuid() != 0) GTEST_SKIP() << "a user without an account is played by root only";
  uid_t stranger = 54321;
  while (::getpwuid(stranger)) ++stranger;
  const std::string own = "zelvior-" + std::to_string(stranger);
  // Temporary directories as the system's is: anyone may make entries in them. In each, another
  // user (root here) has put something for the stranger's settings to run into: a shared .config
  // that links to their folder, a link under the private folder's name (to their folder, or to one
  // of the stranger's own that the stranger never chose for this), a folder of their own there.
  ASSERT_EQ(::chmod(tempDir.Path().c_str(), 0711), 0);
  const fs::path victim = tempDir.Path() / "victim";
  fs::create_directory(victim);
  fs::permissions(victim, fs::perms::all);
  const fs::path strangers = tempDir.Path() / "strangers";
  fs::create_directory(strangers);
  ASSERT_EQ(::chown(strangers.c_str(), stranger, stranger), 0);
  ASSERT_EQ(::chmod(strangers.c_str(), 0700), 0);
  const struct {
    const char* what;
    std::function<void(const fs::path& shared)> plant;
    bool saved;
  } cases[] = {
      {"a shared .config", [&](const fs::path& shared) { fs::create_directory_symlink(victim, shared / ".config"); }, true},
      {"a link as the private folder", [&](const fs::path& shared) { fs::create_directory_symlink(victim, shared / own); }, false},
      {"a link to a folder of the stranger's alone", [&](const fs::path& shared) { fs::create_directory_symlink(strangers, shared / own); }, false},
      {"another user's folder", [&](const fs::path& shared) {
         fs::create_directory(shared / own);
         fs::permissions(shared / own, fs::perms::all);
       }, false},
  };
  std::vector<fs::path> shared;
  for (const auto& c : cases) {
    shared.push_back(tempDir.Path() / ("tmp" + std::to_string(shared.size())));
    fs::create_directory(shared.back());
    ASSERT_EQ(::chmod(shared.back().c_str(), 01777), 0);
    c.plant(shared.back());
  }

  // The stranger saves in a child process; it tells for each case whether the save succeeded and
  // what the store said. A stranger who cannot reach the folders (this test's temporary folder
  // lies in one that lets no other user through) says so and saves nothing: the store would fall
  // back on the system's temporary folder, outside this test's own.
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(stranger) != 0 || ::setuid(stranger) != 0) _exit(2);
    std::string text;
    if (::access(shared.front().c_str(), W_OK | X_OK) != 0) {
      // The folder on the way that lets the stranger no further.
      fs::path blocking = shared.front();
      while (blocking.has_relative_path() && ::access(blocking.parent_path().c_str(), X_OK) != 0) blocking = blocking.parent_path();
      struct stat status {};
      ::stat(blocking.c_str(), &status);
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
      text = blocking.string() + " (mode " + mode + ", user " + std::to_string(status.st_uid) + ") lets no other user through";
      static_cast<void>(::write(report[1], text.data(), text.size()));
      _exit(3);
    }
    for (const fs::path& folder : shared) {
      setenv("TMPDIR", folder.c_str(), 1);
      CSettingsStore store("Maker\\Zelvior");
      const bool saved = store.WriteProfileString("Settings", "Port", "/dev/ttyUSB0");
      text += store.FilePath().string() + (saved ? " saved" : " not saved") + "\n" + CSettingsStore::TakeTrouble() + "\n";
    }
    static_cast<void>(::write(report[1], text.data(), text.size()));
    _exit(0);
  }
  ::close(report[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
    GTEST_SKIP() << "another user cannot reach this test's temporary folder: " << said
                 << "; a TMPDIR that other users may pass through lets the test run";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the stranger's child failed: " << status;

  for (std::size_t i = 0; i < shared.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const fs::path file = shared[i] / own / "Maker" / "Zelvior" / "settings.ini";
    if (cases[i].saved) {
      EXPECT_THAT(said, testing::HasSubstr(file.string() + " saved\n"));
      struct stat folder {};
      ASSERT_EQ(::lstat((shared[i] / own).c_str(), &folder), 0);
      EXPECT_EQ(folder.st_uid, stranger);
      EXPECT_EQ(folder.st_mode & 07777, 0700u);
      EXPECT_EQ(TempDir::ReadFile(file), "[Settings]\nPort=/dev/ttyUSB0\n");
    } else {
      EXPECT_THAT(said, testing::HasSubstr(file.string() + " not saved\n"));
      EXPECT_THAT(said, testing::HasSubstr("The settings cannot be saved in " + file.string() + " (" +
                                          (shared[i] / own).string() + " is not a folder of this user's alone)."));
    }
  }
  EXPECT_TRUE(fs::is_empty(victim)) << "the settings went into another user's folder";
  EXPECT_TRUE(fs::is_empty(strangers)) << "the settings went where a link led";
}

}  // namespace
