#include "dialogs/LogFileNames.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/common/TempDir.h"

namespace {

TEST(LogFileNames, VersionGoesBeforeTheLastExtension) {
  const struct {
    const char* name;
    const char* versioned;
  } cases[] = {
      {"data.DAT", "data(2).DAT"}, {"log", "log(2)"},           {".DAT", ".DAT(2)"},
      {"a.dat.bak", "a.dat(2).bak"}, {"TRACK.", "TRACK(2)."},
  };
  for (const auto& c : cases) EXPECT_EQ(VersionedLogFileName(c.name, 2), c.versioned) << c.name;
}

class LogFileChoiceTest : public TempDirTest {
 protected:
  SLogFileChoice Choose(const std::string& name, int version = 1) {
    return ChooseLogFileName(tempDir.Path(), name, version, 100,
                             [](const std::filesystem::path& p) { return std::filesystem::exists(p); });
  }
};

TEST_F(LogFileChoiceTest, TakesTheFirstFreeVersionAndCountsOn) {
  EXPECT_EQ(Choose("data.DAT").name, "data.DAT");
  tempDir.WriteFile("data.DAT", "");
  tempDir.WriteFile("data(1).DAT", "");
  SLogFileChoice choice = Choose("data.DAT");
  EXPECT_EQ(choice.name, "data(2).DAT");
  EXPECT_EQ(choice.nextVersion, 3);
  // The counter of a run goes on from where it was, also in another folder.
  tempDir.WriteFile("log", "");
  EXPECT_EQ(Choose("log", choice.nextVersion).name, "log(3)");
  tempDir.WriteFile(".DAT", "");
  EXPECT_EQ(Choose(".DAT").name, ".DAT(1)");
}

TEST_F(LogFileChoiceTest, NinetyNineVersionsAreTheLimit) {
  tempDir.WriteFile("x.DAT", "");
  for (int v = 1; v <= 99; ++v) tempDir.WriteFile("x(" + std::to_string(v) + ").DAT", "");
  SLogFileChoice choice = Choose("x.DAT");
  EXPECT_EQ(choice.name, "");
  EXPECT_EQ(choice.candidate, "x(99).DAT");
  std::filesystem::remove(tempDir.File("x(99).DAT"));
  EXPECT_EQ(Choose("x.DAT").name, "x(99).DAT");
}

TEST(LogFileNames, DayFolders) {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 3;
  EXPECT_EQ(LocalDayFolderName(local), "261203");
  local.tm_year = 1999 - 1900;
  EXPECT_EQ(LocalDayFolderName(local), "991203");
  // Week 2200 began on Sunday 6 March 2022.
  EXPECT_EQ(GpsDayFolderName(2200, 0), "220306");
  EXPECT_EQ(GpsDayFolderName(2200, 86399999), "220306");
  EXPECT_EQ(GpsDayFolderName(2200, 86400000), "220307");
  // Past the week's end the date carries into the next week.
  EXPECT_EQ(GpsDayFolderName(2200, 604800000), "220313");
  EXPECT_EQ(GpsDayFolderName(2200, 604799999 + 1000), "220313");
}

TEST(LogFileNames, RelativeFoldersAlwaysResolveInsideTheProgramFolder) {
  const std::filesystem::path program = "/opt/zelvior/bin";
  const struct {
    const char* typed;
    const char* full;
  } cases[] = {
      {"logs", "/opt/zelvior/bin/logs"},
      {"logs/", "/opt/zelvior/bin/logs"},
      {"./a/../logs", "/opt/zelvior/bin/logs"},
      {"../logs", "/opt/zelvior/logs"},
      {"/data/logs/", "/data/logs"},
      {"/data//x/./y", "/data/x/y"},
      {"/", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveLogDirectory(c.typed, program), c.full) << c.typed;
  EXPECT_EQ(ResolveLogDirectory("", program), "");
  EXPECT_EQ(ResolveLogDirectory("logs", "relative/bin"), "");
  // The working directory plays no part.
  const auto before = ResolveLogDirectory("logs", program);
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path("/tmp");
  EXPECT_EQ(ResolveLogDirectory("logs", program), before);
  std::filesystem::current_path(cwd);
}

}  // namespace
