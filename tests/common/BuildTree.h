#pragma once
// The build tree a test program belongs to, wherever it was started from: CTest names it in
// ZELVIOR_TEST_BINARY_DIR; a program a maintainer runs by hand (`./views_tests` in its own folder)
// finds it above its own file, as the folder that holds CMakeCache.txt.

#include <filesystem>

// Empty when the program lies in no build tree.
std::filesystem::path BuildTreeFolder();
