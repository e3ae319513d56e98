#pragma once
// RTKLIB's command-line tools, the independent checker of the files a conversion writes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace rinextest {

// Whether the tool is on PATH (the Debian package rtklib installs them).
inline bool HaveRtklibTool(const char* name) {
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The shell command that makes rnx2rtkp solve, with the options in conf, the positions of an
// observation file and a navigation file into solution, printing nothing.
inline std::string Rnx2rtkpCommand(const std::filesystem::path& conf, const std::filesystem::path& solution,
                                   const std::filesystem::path& obs, const std::filesystem::path& nav) {
  return "rnx2rtkp -k '" + conf.string() + "' -o '" + solution.string() + "' '" + obs.string() + "' '" + nav.string() +
         "' >/dev/null 2>&1";
}

// The solutions an rnx2rtkp output file holds, one line each: its header and blank lines left out.
inline std::vector<std::string> SolutionLines(const std::filesystem::path& solution) {
  std::ifstream in(solution);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '%') lines.push_back(line);
  }
  return lines;
}

}  // namespace rinextest
