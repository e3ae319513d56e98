#include "platform/ReplacingFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>

#include "tests/common/FilePermissions.h"
#include "tests/common/TempDir.h"

namespace {

// The new file is named from the file's own name and is never longer than a name may be, however
// long that is: cut between characters, and two long names cut alike still differ.
TEST(ReplacingFile, TheNewFilesNameFitsWhateverTheFilesName) {
  std::string wide = "x";  // then three bytes a character, so that no cut falls between two by chance
  while (wide.size() < 250) wide += "\xE6\x97\xA5";
  const std::string longName(255, 'a');
  EXPECT_EQ(ReplacingFileTemporaryName("Base.tpt"), ".Base.tpt.part");
  for (const std::string& name : {longName, std::string(250, 'b'), wide}) {
    SCOPED_TRACE(name.size());
    const std::string temporary = ReplacingFileTemporaryName(name);
    EXPECT_LE(temporary.size(), static_cast<std::size_t>(NAME_MAX));
    EXPECT_EQ(temporary.front(), '.');
    EXPECT_EQ(temporary.substr(temporary.size() - 5), ".part");
    const std::size_t kept = temporary.find('~') - 1;
    EXPECT_EQ(temporary.substr(1, kept), name.substr(0, kept));
    EXPECT_NE(static_cast<unsigned char>(name[kept]) & 0xC0, 0x80u) << "cut inside a character";
  }
  EXPECT_NE(ReplacingFileTemporaryName(longName), ReplacingFileTemporaryName(std::string(254, 'a') + "b"));

  // A file of the longest name is written whole through its new file.
  TempDir folder;
  CReplacingFile file;
  ASSERT_TRUE(file.Open(folder.File(longName).string())) << file.ErrorText();
  EXPECT_TRUE(file.Write("whole", 5));
  EXPECT_TRUE(file.Commit()) << file.ErrorText();
  EXPECT_EQ(TempDir::ReadFile(folder.File(longName)), "whole");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()), 1);
}

// A file the user may not write is refused, as an open for writing would refuse it, although its
// folder would let a new file take its name.
TEST(ReplacingFile, AReadOnlyFileIsRefusedAndStays) {
  TempDir folder;
  const auto path = folder.WriteFile("table.txt", "earlier");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  CReplacingFile file;
  {
    const FilePermissionsEnforced enforced;  // CI runs as root
    if (!enforced.Active()) GTEST_SKIP() << "cannot lower this thread's file capabilities";
    EXPECT_FALSE(file.Open(path.string()));
  }
  EXPECT_EQ(file.Error(), EACCES);
  EXPECT_EQ(file.ErrorText(), "Permission denied");
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(TempDir::ReadFile(path), "earlier");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()), 1);
}

}  // namespace
