#pragma once
// A fresh, empty folder for one test, removed with everything in it afterwards.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  // The path of an entry inside the folder (not created).
  std::filesystem::path File(const std::string& name) const { return m_path / name; }
  // Writes a file inside the folder and answers its path.
  std::filesystem::path WriteFile(const std::string& name, const std::string& content) const;
  // The whole content of a file (empty when it cannot be read).
  static std::string ReadFile(const std::filesystem::path& path);

 private:
  std::filesystem::path m_path;
};

// Fixture form: each test gets tempDir.
class TempDirTest : public ::testing::Test {
 protected:
  TempDir tempDir;
};
