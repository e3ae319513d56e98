// Fuzz target: the input written to a file and run through every dumper of the Data Parsing tool
// (every table kind, both GLONASS tables and the ASCII dump) as a run drives them, until the log
// ends. The first byte picks the options: Matlab header, write interval, PRN filter, time window.
// No input may crash, hang, read or write out of bounds, or make a dumper stand still.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "parsing/DumperRegistry.h"

namespace {

std::FILE* Sink() {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  if (!sink) std::abort();
  return sink;
}

void RunDumper(DumpMessageHandler& dumper, std::FILE* in, std::size_t size, std::uint8_t options) {
  std::rewind(in);
  dumper.SetMatlab(options & 0x01);
  if (options & 0x02) dumper.SetInterval(1.5);
  if (options & 0x04) {
    dumper.SetStartTime(10.0);
    dumper.SetEndTime(500000.0);
  }
  if (options & 0x08) dumper.SetTruthPosition(37.0, -122.0, 0.0);
  dumper.SetGlonassFile(Sink());
  dumper.WriteHeader(Sink());
  // Every call consumes at least one byte, except the one that meets the end of the log.
  for (std::size_t calls = 0; !std::feof(in) && !std::ferror(in); ++calls) {
    if (calls > size + 1) std::abort();
    dumper.ProcessNext(in, Sink());
    if (dumper.GetLineCount() > 1000) dumper.ResetLineCount();
  }
  dumper.SetGlonassFile(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  ++data;
  --size;
  std::FILE* in = std::tmpfile();
  if (!in) std::abort();
  if (size && std::fwrite(data, 1, size, in) != size) std::abort();

  static DumperRegistry registry;
  registry.GetPrnFilter().ClearPrnFilter();
  if (options & 0x10) {
    registry.GetPrnFilter().AddPrnToFilter(5);
    registry.GetPrnFilter().AddPrnToFilter(120);
  }
  for (int row = 0; row < DumperRegistry::ASCII_ROW; ++row) {
    DumperRegistryRow const& entry = registry.Row(row);
    entry.handler->Reset();
    entry.handler->SetTag(entry.tag);
    RunDumper(*entry.handler, in, size, options);
  }
  DumpMessageHandler* ascii = registry.FindDumper("[VERSION]", "");
  ascii->Reset();
  ascii->SetTag("[VERSION]");
  RunDumper(*ascii, in, size, options);
  std::fclose(in);
  return 0;
}
