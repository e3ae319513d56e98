#include "platform/RegularFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tests/common/PipeWatch.h"
#include "tests/common/TempDir.h"

namespace {

// A pipe with nobody at its other end, a folder, a device and a link to an endless device: each is
// refused for reading and for writing at once, before anything is read or written.
TEST(RegularFile, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
  TempDir folder;
  const std::string pipe = folder.File("pipe").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string zero = folder.File("zero").string();
  std::filesystem::create_symlink("/dev/zero", zero);
  for (const std::string& path : {pipe, folder.Path().string(), std::string("/dev/null"), zero}) {
    SCOPED_TRACE(path);
    std::optional<CPipeWatch> watch;
    if (path == pipe) watch.emplace(pipe);
    const OpenedFile read = OpenRegularFile(path);
    EXPECT_TRUE(read.notRegular);
    EXPECT_EQ(read.file, nullptr);
    EXPECT_EQ(CannotOpenText(path, read), path + " is not a regular file.");
    std::string bytes;
    EXPECT_TRUE(ReadRegularFile(path, 1024, bytes).notRegular);
    EXPECT_EQ(bytes, "");
    for (const bool append : {false, true}) {
      const OpenedFile written = OpenRegularFileToWrite(path, append);
      // A link is not followed to be written (below).
      EXPECT_TRUE(path == zero ? written.link : written.notRegular);
      EXPECT_EQ(written.file, nullptr);
    }
    if (watch) {
      ASSERT_FALSE(watch->LetGo()) << "an open waited for the pipe's other end";
    }
  }
}

// A file to write is never reached through a link under its name, whatever the link names, also
// when the link takes the name between the look at it and the open: the write is refused and
// says why, and what the link names stays as it was. A link is still read through.
TEST(RegularFile, AFileToWriteIsNeverReachedThroughALink) {
  TempDir elsewhere;
  const auto victim = elsewhere.WriteFile("victim", "victim");
  TempDir folder;
  const std::string path = folder.File("log").string();
  struct HookRemover {
    ~HookRemover() { SetRegularFileOpenHookForTesting(nullptr); }
  } remover;
  const struct {
    const char* what;
    std::filesystem::path target;
    bool afterTheLook;
  } links[] = {
      {"a file", victim, false},
      {"a name that holds nothing", elsewhere.File("missing"), false},
      {"a file, linked after the look", victim, true},
  };
  for (const auto& link : links) {
    for (const bool append : {false, true}) {
      SCOPED_TRACE(std::string(link.what) + (append ? ", appended to" : ", made anew"));
      std::filesystem::remove(path);
      if (link.afterTheLook) {
        folder.WriteFile("log", "");
        SetRegularFileOpenHookForTesting([&](const std::string&) {
          std::filesystem::remove(path);
          std::filesystem::create_symlink(link.target, path);
        });
      } else {
        std::filesystem::create_symlink(link.target, path);
      }
      const OpenedFile written = OpenRegularFileToWrite(path, append);
      SetRegularFileOpenHookForTesting(nullptr);
      EXPECT_TRUE(written.link);
      EXPECT_TRUE(written.Failed());
      EXPECT_EQ(written.file, nullptr);
      EXPECT_EQ(CannotOpenText(path, written), path + " is a symbolic link, which the program does not write through.");
      EXPECT_EQ(CannotOpenReason(written), "it is a symbolic link, which the program does not write through");
      EXPECT_TRUE(std::filesystem::is_symlink(path));
    }
  }
  EXPECT_EQ(TempDir::ReadFile(victim), "victim");
  EXPECT_FALSE(std::filesystem::exists(elsewhere.File("missing")));
  std::string bytes;
  EXPECT_FALSE(ReadRegularFile(path, 100, bytes).Failed());
  EXPECT_EQ(bytes, "victim");
}

// A regular file is read whole, but never more than one byte past the bound; one made for
// writing is made, emptied or added to.
TEST(RegularFile, ReadsAreBoundedAndWritesMakeEmptyOrAppend) {
  TempDir folder;
  const std::string path = folder.WriteFile("log", std::string(100, 'x')).string();
  for (const auto& [limit, read] : {std::pair{std::size_t{10}, std::size_t{11}}, std::pair{std::size_t{100}, std::size_t{100}},
                                    std::pair{std::size_t{1000}, std::size_t{100}}}) {
    std::string bytes;
    EXPECT_FALSE(ReadRegularFile(path, limit, bytes).Failed()) << limit;
    EXPECT_EQ(bytes.size(), read) << limit;
  }
  const std::string missing = folder.File("missing").string();
  std::string bytes;
  const OpenedFile none = ReadRegularFile(missing, 10, bytes);
  EXPECT_EQ(none.error, ENOENT);
  EXPECT_EQ(CannotOpenText(missing, none), missing + ": No such file or directory.");

  for (const auto& [append, content] : {std::pair{true, std::string(100, 'x') + "ab"}, std::pair{false, std::string("ab")}}) {
    const OpenedFile written = OpenRegularFileToWrite(path, append);
    ASSERT_NE(written.file, nullptr);
    std::fputs("ab", written.file);
    std::fclose(written.file);
    EXPECT_EQ(TempDir::ReadFile(path), content);
  }
  const OpenedFile made = OpenRegularFileToWrite(missing, true);
  ASSERT_NE(made.file, nullptr);
  std::fclose(made.file);
  EXPECT_TRUE(std::filesystem::is_regular_file(missing));
}

// The name may be given to a pipe between the look at it and the open, where nobody writes to
// the pipe (or, to write, reads it): the open does not wait for that, and what it opened is
// refused as no regular file.
TEST(RegularFile, APathTurnedIntoAPipeAfterTheLookIsRefusedWithoutWaiting) {
  TempDir folder;
  const std::string path = folder.File("log").string();
  SetRegularFileOpenHookForTesting([&](const std::string& opened) {
    if (opened != path) return;
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  });
  // The hook goes with the test, however it ends.
  struct HookRemover {
    ~HookRemover() { SetRegularFileOpenHookForTesting(nullptr); }
  } remover;
  std::string bytes;
  const struct {
    const char* what;
    std::function<OpenedFile()> open;
  } cases[] = {
      {"read", [&] { return OpenRegularFile(path); }},
      {"check", [&] { return CheckRegularFile(path); }},
      {"read whole", [&] { return ReadRegularFile(path, 10, bytes); }},
      {"write", [&] { return OpenRegularFileToWrite(path, false); }},
      {"append", [&] { return OpenRegularFileToWrite(path, true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path);
    folder.WriteFile("log", "a regular file when looked at");
    CPipeWatch watch(path);
    const OpenedFile opened = c.open();
    // One open that waited is told; the others would each wait as long.
    ASSERT_FALSE(watch.LetGo()) << "the open waited for the pipe's other end";
    EXPECT_TRUE(opened.notRegular);
    EXPECT_EQ(opened.file, nullptr);
    EXPECT_EQ(CannotOpenText(path, opened), path + " is not a regular file.");
  }
}

}  // namespace
