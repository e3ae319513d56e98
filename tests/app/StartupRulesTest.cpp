/*
 * Checks the decisions made at startup against real files in a temporary folder: whether the EULA
 * prompt is due, which file is the manual for a part number, and why a found path cannot be used.
 * The EULA tests write flags through a settings store and ask the rule about that store. The
 * manual tests chain two steps, since FindManual matches on the name alone and ManualProblem then
 * judges the path it is given.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "app/StartupRules.h"
#include "platform/SettingsStore.h"
#include "tests/common/FilePermissions.h"
#include "tests/common/TempDir.h"

namespace {

struct EulaCase {
  // An empty optional leaves the key unwritten, which is a different case from a stored "NO".
  std::optional<std::string> enabled;
  std::optional<std::string> signedText;
  bool prompt;
};

TEST(StartupRules, EulaPromptFollowsTheStoredFlags) {
  // Both flags count only as the exact text "YES": "yes" or a trailing blank does not enable the
  // feature, and a signature of "yes" still prompts.
  const EulaCase cases[] = {
      {std::nullopt, std::nullopt, false},
      {"NO", std::nullopt, false},
      {"yes", std::nullopt, false},
      {"YES ", std::nullopt, false},
      {"YES", "YES", false},
      {"YES", "NO", true},
      {"YES", std::nullopt, true},
      {"YES", "yes", true},
      {std::nullopt, "YES", false},
  };
  for (const auto& c : cases) {
    // A fresh folder for each case keeps one row's flags out of the next.
    TempDir folder;
    CSettingsStore store(SETTINGS_APP_KEY, folder.Path());
    if (c.enabled) store.WriteProfileString("Settings", EULA_FEATURE_ENABLED, *c.enabled);
    if (c.signedText) store.WriteProfileString("Settings", EULA_USER_SIGNED, *c.signedText);
    EXPECT_EQ(EulaPromptNeeded(store), c.prompt) << c.enabled.value_or("<absent>") << " / "
                                                 << c.signedText.value_or("<absent>");
  }
}

TEST(StartupRules, AcceptingTheEulaEndsThePrompt) {
  TempDir folder;
  CSettingsStore store(SETTINGS_APP_KEY, folder.Path());
  store.WriteProfileString("Settings", EULA_FEATURE_ENABLED, "YES");
  ASSERT_TRUE(EulaPromptNeeded(store));
  RecordEulaAccepted(store);
  // A second store on the same folder shows that the acceptance outlives the object that recorded
  // it.
  CSettingsStore reread(SETTINGS_APP_KEY, folder.Path());
  EXPECT_EQ(reread.GetProfileString("Settings", EULA_USER_SIGNED), "YES");
  EXPECT_FALSE(EulaPromptNeeded(reread));
}

TEST(StartupRules, FindsTheManualByPartNumberAnywhereInTheName) {
  TempDir folder;
  folder.WriteFile("notes.txt", "x");
  folder.WriteFile("Zelvior Guide 54-715536-5118 rev B.pdf", "%PDF");
  EXPECT_EQ(FindManual(folder.Path(), MANUAL_USER_GUIDE).filename(), "Zelvior Guide 54-715536-5118 rev B.pdf");
  EXPECT_TRUE(FindManual(folder.Path(), MANUAL_TECH_REFERENCE).empty());
  // A folder that does not exist gives an empty path, the same answer as no match.
  EXPECT_TRUE(FindManual(folder.Path() / "missing", MANUAL_USER_GUIDE).empty());
  // The search is case-sensitive and the part number must appear whole.
  folder.WriteFile("54-718204-511.pdf", "%PDF");
  // The name is one digit short of 54-718204-5118, so it does not match.
  EXPECT_TRUE(FindManual(folder.Path(), MANUAL_TECH_REFERENCE).empty());
}

// Only a regular file the user may read counts as a manual; anything else is told with its reason.
TEST(StartupRules, OnlyAReadableRegularFileCountsAsAManual) {
  TempDir folder;
  const auto file = folder.WriteFile("54-715536-5118.pdf", "%PDF");
  EXPECT_EQ(ManualProblem(file), "");
  std::filesystem::create_directory(folder.File("54-718204-5118 folder"));
  const auto directory = FindManual(folder.Path(), MANUAL_TECH_REFERENCE);
  // The directory is found by its name; only ManualProblem turns it down.
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(ManualProblem(directory), "it is not a regular file");
  EXPECT_EQ(ManualProblem(folder.File("absent.pdf")), "No such file or directory");
  std::filesystem::permissions(file, std::filesystem::perms::none);
  const FilePermissionsEnforced enforced;  // CI runs as root
  // Root reads a file whatever its mode bits, so without enforcement the last expectation could
  // not hold.
  if (!enforced.Active()) GTEST_SKIP() << "cannot lower this thread's file capabilities";
  EXPECT_EQ(ManualProblem(file), "Permission denied");
}

}  // namespace
