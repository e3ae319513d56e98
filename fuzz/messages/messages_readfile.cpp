// Fuzz target: the input written to a file and read back with the log-file reader for every
// message class, frame after frame until the reader reports the end of the file. The first byte
// picks the scan limit. No input may crash, hang, read out of bounds, or make the reader stand
// still.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/messages/MessageSet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // -1 (no limit) or 1..127 mismatching bytes.
  const int scanLimit = (data[0] & 0x80) ? -1 : (data[0] & 0x7F) + 1;
  ++data;
  --size;

  std::FILE* file = std::tmpfile();
  if (!file) std::abort();
  if (size && std::fwrite(data, 1, size, file) != size) std::abort();

  for (const auto& message : messagefuzz::MakeAllMessages()) {
    std::rewind(file);
    // Every call but the last consumes at least one byte, so the file is read through in at most
    // size + 1 calls.
    for (std::size_t calls = 0;; ++calls) {
      if (calls > size + 1) messagefuzz::Broken(*message, "the reader does not advance");
      const int result = message->ReadFromFile(file, scanLimit);
      if (result == 0) messagefuzz::CheckDecoded(*message);
      if (result == KIVO_READ_NO_KEYWORD) break;
      if (result < KIVO_READ_BAD_CRC || result == KIVO_READ_KEYWORD_TOO_LONG) messagefuzz::Broken(*message, "unknown reader result");
    }
  }
  std::fclose(file);
  return 0;
}
