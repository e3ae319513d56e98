/*
 * Gives a test a uniquely named scratch folder under the system's temporary path. The constructor
 * keeps the folder's path in m_path, from which the file helpers build their paths and which the
 * destructor clears away; it stays empty when the folder could not be made.
 */
#include "tests/common/TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/Time.h"

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelvior-test-XXXXXX").string();
  // mkdtemp writes the name it chose over the six X's in place, so it needs a writable,
  // null-terminated buffer.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) {
    ADD_FAILURE() << "mkdtemp failed: " << SystemErrorText(errno);
    return;
  }
  m_path = buffer.data();
}

TempDir::~TempDir() {
  if (m_path.empty()) return;
  std::error_code ignored;
  // Tests may leave read-only entries behind; make everything writable before removing.
  for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // A folder gets its permissions before the increment steps into it, so that one without read
    // access can still be walked.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TempDir::WriteFile(const std::string& name, const std::string& content) const {
  const auto path = File(name);
  std::ofstream out(path, std::ios::binary);
  out << content;
  EXPECT_TRUE(out.good()) << "could not write " << path;
  return path;
}

std::string TempDir::ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}
