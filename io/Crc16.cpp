#include "io/Crc16.h"

#include <array>

namespace {

using Tables = std::array<std::array<std::uint16_t, 256>, 8>;

// tables[k][b]: the CRC of byte b followed by k zero bytes, from a zero start. The CRC is linear,
// so the CRC of eight bytes is the XOR of each byte's entry for its distance from the end.
constexpr Tables MakeTables() {
  Tables t{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned crc = b << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
    t[0][b] = static_cast<std::uint16_t>(crc);
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (unsigned b = 0; b < 256; ++b) {
      const std::uint16_t prev = t[k - 1][b];
      t[k][b] = static_cast<std::uint16_t>((prev << 8) ^ t[0][prev >> 8]);
    }
  return t;
}

constexpr Tables kTables = MakeTables();

}  // namespace

std::uint16_t ComputeCrc16Fast(const std::uint8_t* data, std::size_t count) {
  std::uint16_t crc = 0;
  while (count >= 8) {
    crc = static_cast<std::uint16_t>(
        kTables[7][data[0] ^ (crc >> 8)] ^ kTables[6][data[1] ^ (crc & 0xFF)] ^ kTables[5][data[2]] ^
        kTables[4][data[3]] ^ kTables[3][data[4]] ^ kTables[2][data[5]] ^ kTables[1][data[6]] ^ kTables[0][data[7]]);
    data += 8;
    count -= 8;
  }
  while (count--) crc = static_cast<std::uint16_t>((crc << 8) ^ kTables[0][(crc >> 8) ^ *data++]);
  return crc;
}
