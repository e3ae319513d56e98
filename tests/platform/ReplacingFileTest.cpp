#include "platform/ReplacingFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Time.h"
#include "tests/common/ChildTest.h"
#include "tests/common/FilePermissions.h"
#include "tests/common/TempDir.h"

namespace {

// The process's umask, read without changing it (which another thread could meet meanwhile).
mode_t CurrentUmask() {
  std::istringstream status(TempDir::ReadFile("/proc/self/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  ADD_FAILURE() << "/proc/self/status tells no umask";
  return 022;
}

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

// A link under the name is never followed, whatever it names and whoever planted it (root plants
// it as another account would, in a folder every account may write in, as /tmp is): the new file
// takes the link's place, made as a new file is made, and what the link names stays as it was. A
// write given up leaves the link.
TEST(ReplacingFile, ALinkUnderTheNameGivesWayAndWhatItNamesStays) {
  TempDir elsewhere;
  const auto victim = elsewhere.WriteFile("victim", "victim");
  ASSERT_EQ(::chmod(victim.c_str(), 0640), 0);
  TempDir shared;
  ASSERT_EQ(::chmod(shared.Path().c_str(), 01777), 0);
  const struct {
    const char* what;
    std::filesystem::path target;
  } links[] = {
      {"a file", victim},
      {"a name that holds nothing", elsewhere.File("missing")},
      {"a folder", elsewhere.Path()},
      {"a device", "/dev/null"},
  };
  const auto name = shared.File("table.txt");
  for (const auto& link : links) {
    SCOPED_TRACE(link.what);
    std::filesystem::remove(name);
    std::filesystem::create_symlink(link.target, name);
    if (::geteuid() == 0) {
      ASSERT_EQ(::lchown(name.c_str(), 65534, 65534), 0);
    }
    {
      CReplacingFile givenUp;
      ASSERT_TRUE(givenUp.Open(name.string(), 0600)) << givenUp.ErrorText();
      EXPECT_TRUE(givenUp.Write("new", 3));
    }
    EXPECT_TRUE(std::filesystem::is_symlink(name)) << "a write given up took the link's place";
    CReplacingFile file;
    ASSERT_TRUE(file.Open(name.string(), 0600)) << file.ErrorText();
    EXPECT_TRUE(file.Write("new", 3));
    ASSERT_TRUE(file.Commit()) << file.ErrorText();
    EXPECT_FALSE(std::filesystem::is_symlink(name));
    EXPECT_EQ(TempDir::ReadFile(name), "new");
    struct stat made {};
    ASSERT_EQ(::stat(name.c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0600u & ~CurrentUmask());
    EXPECT_EQ(made.st_uid, ::geteuid());
  }
  EXPECT_EQ(TempDir::ReadFile(victim), "victim");
  struct stat kept {};
  ASSERT_EQ(::stat(victim.c_str(), &kept), 0);
  EXPECT_EQ(kept.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere.Path()), std::filesystem::directory_iterator()), 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared.Path()), std::filesystem::directory_iterator()), 1);
}

// A file named only as it is committed (under another name than it was opened for) meets the
// same rule there: a link under that name gives way, and what no file may replace (a pipe, a
// folder) refuses the commit, the new file removed.
TEST(ReplacingFile, TheNameGivenAtTheCommitIsLookedAtAsTheFirst) {
  TempDir elsewhere;
  const auto victim = elsewhere.WriteFile("victim", "victim");
  TempDir folder;
  const auto link = folder.File("final.obs");
  std::filesystem::create_symlink(victim, link);
  const auto pipe = folder.File("pipe.obs");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::filesystem::create_directory(folder.File("sub.obs"));
  const struct {
    std::filesystem::path name;
    bool committed;
    std::string error;
  } cases[] = {
      {link, true, ""},
      {pipe, false, "it is not a regular file"},
      {folder.File("sub.obs"), false, SystemErrorText(EISDIR)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CReplacingFile file;
    ASSERT_TRUE(file.Open(folder.File("first.obs").string())) << file.ErrorText();
    EXPECT_TRUE(file.Write("new", 3));
    EXPECT_EQ(file.CommitAs(c.name.string()), c.committed);
    EXPECT_EQ(file.ErrorText(), c.error);
    EXPECT_FALSE(std::filesystem::exists(folder.File(ReplacingFileTemporaryName("first.obs"))));
  }
  EXPECT_EQ(TempDir::ReadFile(link), "new");
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ(TempDir::ReadFile(victim), "victim");
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_TRUE(std::filesystem::is_directory(folder.File("sub.obs")));
}

// A power cut after a Save leaves the earlier file or the new one, whole: the new file's bytes
// reach the disk before it takes the name, and the folder's entry after. Seen in the calls the
// writer makes, recorded in a child process by a library loaded before the C library.
TEST(ReplacingFile, TheNewFileIsSyncedBeforeItTakesTheNameAndTheFolderAfter) {
  static const char* const kChild = "ZELVIOR_SYNC_CHILD";
  if (std::getenv(kChild)) {
    CReplacingFile file;
    ASSERT_TRUE(file.Open(std::getenv("ZELVIOR_SYNC_TARGET"))) << file.ErrorText();
    ASSERT_TRUE(file.Write("new", 3));
    ASSERT_TRUE(file.Commit()) << file.ErrorText();
    return;
  }
  TempDir tempDir;
  const std::filesystem::path top = std::filesystem::canonical(tempDir.Path());
  std::filesystem::create_directory(top / "data");
  const std::string folder = (top / "data").string();
  const std::string target = folder + "/Base.tpt";
  const std::string temporary = folder + "/" + ReplacingFileTemporaryName("Base.tpt");
  tempDir.WriteFile("data/Base.tpt", "earlier");
  const std::filesystem::path log = top / "syncs.log";
  {
    const char* asan = std::getenv("ASAN_OPTIONS");
    const ScopedEnv preload("LD_PRELOAD", ZELVIOR_SYNC_RECORDER);
    const ScopedEnv sanitizer("ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0");
    const ScopedEnv logName("ZELVIOR_SYNC_LOG", log.string());
    const ScopedEnv targetName("ZELVIOR_SYNC_TARGET", target);
    ASSERT_EQ(RunThisTestInChild(CurrentTestName(), kChild), 0);
  }
  EXPECT_EQ(TempDir::ReadFile(target), "new");
  std::vector<std::string> calls;
  std::istringstream lines(TempDir::ReadFile(log));
  for (std::string line; std::getline(lines, line);) calls.push_back(line);
  const auto at = [&](const std::vector<std::string>& forms) {
    for (std::size_t i = 0; i < calls.size(); ++i)
      if (std::find(forms.begin(), forms.end(), calls[i]) != forms.end()) return static_cast<int>(i);
    return -1;
  };
  std::string all;
  for (const std::string& call : calls) all += "\n  " + call;
  const int dataSynced = at({"fsync " + temporary, "fdatasync " + temporary});
  const int renamed = at({"rename " + temporary + " " + target});
  const int folderSynced = at({"fsync " + folder});
  ASSERT_GE(renamed, 0) << "the new file never took the name; the calls:" << all;
  EXPECT_GE(dataSynced, 0) << "the new file's bytes were never synced; the calls:" << all;
  EXPECT_LT(dataSynced, renamed) << "the calls:" << all;
  EXPECT_GT(folderSynced, renamed) << "the folder was not synced after the rename; the calls:" << all;
}

}  // namespace
