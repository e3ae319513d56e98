#pragma once
// CRC-16/XMODEM (polynomial 0x1021, initial value 0, no reflection, no final XOR), the same value
// as ComputeCrc16 of the message model, computed eight bytes per step. Checking the CRC of every
// binary frame is the largest single cost of the bracketed framer; the byte-at-a-time table
// would hold it to about half its speed.

#include <cstddef>
#include <cstdint>

std::uint16_t ComputeCrc16Fast(const std::uint8_t* data, std::size_t count);
