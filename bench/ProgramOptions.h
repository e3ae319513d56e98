#pragma once
// The options of the benchmarks that run as programs of their own ("--name value", "--flag").

#include <cstring>
#include <string>

// The value after the option of that name, or the text given when it is not there.
inline std::string OptionValue(int argc, char** argv, const char* name, const char* otherwise) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  }
  return otherwise;
}

// Whether the option of that name is there.
inline bool HasOption(int argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return true;
  }
  return false;
}
