#include "dialogs/AlmanacBlock.h"


#include "messages/ByteCodec.h"
#include "messages/KivoMessageBase.h"

namespace {

constexpr char kName[] = "[ALM1B]";
constexpr std::size_t kNameSize = sizeof kName - 1;

int HexDigit(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

AlmanacBlock FindAlmanacBlock(const std::vector<std::uint8_t>& file) {
  AlmanacBlock found;
  const std::size_t size = file.size();
  std::size_t i = 0;
  while (i < size) {
    if (file[i] != '[') {
      ++i;
      continue;
    }
    // Collect the name up to its ']'; one that does not end within the buffer is dropped.
    std::size_t close = i + 1;
    while (close < size && file[close] != ']' && close - i < ALMANAC_BLOCK_SIZE) ++close;
    if (close >= size || file[close] != ']') {
      i = close;
      continue;
    }
    const std::size_t nameSize = close - i + 1;
    if (nameSize != kNameSize || std::string(file.begin() + i, file.begin() + close + 1) != kName) {
      i = close + 1;
      continue;
    }
    const std::size_t lengthAt = i + kNameSize;
    if (lengthAt + 2 > size) return {AlmanacBlockResult::Truncated, {}};
    const std::size_t length = file[lengthAt] | (file[lengthAt + 1] << 8);
    const std::size_t frameSize = kNameSize + length + 5;
    if (frameSize + 2 > ALMANAC_BLOCK_SIZE) return {AlmanacBlockResult::TooLong, {}};
    if (i + frameSize > size) return {AlmanacBlockResult::Truncated, {}};
    if (length < KIVO_HEADER_SIZE) return {AlmanacBlockResult::Damaged, {}};
    const std::uint8_t* star = file.data() + lengthAt + length;
    int crc = 0;
    for (int d = 1; d <= 4; ++d) {
      const int digit = HexDigit(star[d]);
      if (digit < 0) return {AlmanacBlockResult::Damaged, {}};
      crc = crc * 16 + digit;
    }
    if (star[0] != '*' || ComputeCrc16(file.data() + lengthAt, length) != crc)
      return {AlmanacBlockResult::Damaged, {}};
    found.result = AlmanacBlockResult::Found;
    found.block.assign(file.begin() + i, file.begin() + i + frameSize);
    found.block.push_back('\r');
    found.block.push_back('\n');
    return found;
  }
  return found;
}

std::string AlmanacBlockProblem(AlmanacBlockResult result) {
  switch (result) {
    case AlmanacBlockResult::Found:
      return {};
    case AlmanacBlockResult::NotFound:
      return "Could not find valid GPS Almanac data";
    case AlmanacBlockResult::Truncated:
      return "The GPS Almanac data in the file is incomplete: the file ends inside it.";
    case AlmanacBlockResult::TooLong:
      return FormatString("The GPS Almanac data in the file is too long to inject (more than %zu bytes).",
                          ALMANAC_BLOCK_SIZE);
    case AlmanacBlockResult::Damaged:
      return "The GPS Almanac data in the file is damaged: its check sum does not match.";
  }
  return {};
}
