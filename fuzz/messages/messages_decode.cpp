// Fuzz target: every message class's Decode on an arbitrary frame. The input's first byte chooses
// whether the rest is taken as it is (length field included) or as the header less its length
// field and the body, the length then being written to fit them, so that the fuzzer reaches the
// body layouts. No input may crash, read out of bounds, or leave a count that its list does not
// hold.

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/messages/MessageSet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool fitLength = (data[0] & 1) != 0;
  ++data;
  --size;

  // Fresh objects for each input, as the views and tools use them.
  for (const auto& message : messagefuzz::MakeAllMessages()) {
    const char* keyword = message->GetName();
    std::vector<std::uint8_t> frame(keyword, keyword + std::strlen(keyword));
    if (fitLength) {
      const std::size_t length = 2 + size;
      frame.push_back(static_cast<std::uint8_t>(length));
      frame.push_back(static_cast<std::uint8_t>(length >> 8));
    }
    frame.insert(frame.end(), data, data + size);
    if (message->Decode(frame.data(), static_cast<int>(frame.size()))) messagefuzz::CheckDecoded(*message);
  }
  return 0;
}
