#pragma once
// Runs dumpers over logs held in memory, the way a Data Parsing run drives them, and splits
// tables into lines and cells.

#include <cstdio>
#include <string>
#include <vector>

#include "parsing/DumpMessageHandler.h"
#include "tests/logs/LogFrames.h"

using logframes::Bytes;

struct DumpOutput {
  std::string main;
  std::string glonass;
};

// Writes the header, then calls ProcessNext until the log ends. The dumper is used as set up by
// the caller (Reset and options already applied); with withGlonass a GLONASS file is given.
DumpOutput RunDumper(DumpMessageHandler& dumper, const Bytes& log, bool withGlonass = false);

// The text after the header: the header has as many lines as headerLines.
std::string Rows(const std::string& table, int headerLines = 1);
std::vector<std::string> Lines(const std::string& text);
std::vector<std::string> Cells(const std::string& line);

// Joins frames into one log.
Bytes Log(std::initializer_list<Bytes> frames);
