/*
 * Takes the folder the environment names without checking it, or else climbs from the running
 * executable's own path, so the working directory plays no part.
 */
#include "tests/common/BuildTree.h"

#include <cstdlib>
#include <system_error>

std::filesystem::path BuildTreeFolder() {
  if (const char* named = std::getenv("ZELVIOR_TEST_BINARY_DIR")) return named;
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  for (std::filesystem::path folder = program.parent_path(); !folder.empty(); folder = folder.parent_path()) {
    if (std::filesystem::exists(folder / "CMakeCache.txt", error)) return folder;
    // The root's parent is the root itself, so without this stop the climb would never end.
    if (folder == folder.root_path()) break;
  }
  return {};
}
