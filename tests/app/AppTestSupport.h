#pragma once
// Helpers of the shell's tests: a private settings folder per test and re-running one test of
// this program in a child process.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Points XDG_CONFIG_HOME at a fresh temporary folder for the life of the object.
class ScopedConfigHome {
 public:
  ScopedConfigHome();
  ~ScopedConfigHome();
  ScopedConfigHome(const ScopedConfigHome&) = delete;
  ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  // Every regular file below the folder, sorted.
  std::vector<std::filesystem::path> FilesBelow() const;

 private:
  std::filesystem::path m_path;
  std::string m_previous;
  bool m_hadPrevious = false;
};

// Runs this test program again with only the named test and the marker variable set to "1";
// answers the child's exit status (0 when the test passed).
int RunThisTestInChild(const std::string& testName, const std::string& markerVariable);
