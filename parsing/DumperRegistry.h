#pragma once
// The Data Parsing tool's table kinds in the order of its list: each row binds a message tag and
// sub-format to its dumper. The last row stands for the ASCII dump of a typed mnemonic. The
// registry also owns the one ASCII dumper and the run's PRN filter.

#include <array>
#include <memory>
#include <string>

#include "parsing/DumpMessageASCII.h"
#include "parsing/DumpMessageHandler.h"
#include "parsing/PrnFilter.h"

struct DumperRegistryRow {
  std::string tag;
  std::string subtype;
  std::unique_ptr<DumpMessageHandler> handler;  // null for the ASCII row
};

class DumperRegistry {
 public:
  static constexpr int ROW_COUNT = 17;
  static constexpr int ASCII_ROW = 16;

  // Builds every row with its dumper (BuildDumperRegistry).
  DumperRegistry();

  const DumperRegistryRow& Row(int row) const { return m_aRows.at(static_cast<std::size_t>(row)); }
  PrnFilter& GetPrnFilter() { return m_prnFilter; }
  const PrnFilter& GetPrnFilter() const { return m_prnFilter; }

  // The dumper of a tag and sub-format: the first row with that tag and sub-format (any sub-format
  // when subtype is empty); else, for a name ending in B or b, none; else the ASCII dumper.
  DumpMessageHandler* FindDumper(const std::string& tag, const std::string& subtype);

 private:
  PrnFilter m_prnFilter;
  std::array<DumperRegistryRow, ROW_COUNT> m_aRows;
  DumpMessageASCII m_asciiDumper;
};
