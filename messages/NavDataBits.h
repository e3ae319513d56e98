#pragma once
// Bit-field helpers for the raw navigation data carried by the almanac and ephemeris messages
// (GPS words of 24 bits, GLONASS strings of three 32-bit words).

#include <array>
#include <cmath>
#include <cstdint>

#include "messages/KivoMessageBase.h"

// Three little-endian 32-bit words of one GLONASS navigation string.
using GlonassString = std::array<std::uint32_t, 3>;

namespace navbits {

// Bits hi..lo of word (bit 0 the least significant), right-aligned.
constexpr std::uint32_t Bits(std::uint32_t word, int hi, int lo) {
  const int width = hi - lo + 1;
  const std::uint32_t mask = width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
  return (word >> lo) & mask;
}

// Bit n of word, 0 or 1.
constexpr std::uint32_t Bit(std::uint32_t word, int n) { return (word >> n) & 1u; }

// The two's-complement value of the low bits of value.
constexpr std::int32_t SignExtend(std::uint32_t value, int bits) {
  const std::uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
  const std::uint32_t v = value & mask;
  if (bits < 32 && (v & (1u << (bits - 1)))) return static_cast<std::int32_t>(static_cast<std::int64_t>(v) - (std::int64_t{1} << bits));
  return static_cast<std::int32_t>(v);
}

// value * 2^power2, the scale of every navigation field.
inline double Scale(double value, int power2) { return std::ldexp(value, power2); }

// A sign-and-magnitude field: the magnitude, negated when the sign bit is set.
constexpr double SignMagnitude(std::uint32_t magnitude, std::uint32_t sign) {
  return sign ? -static_cast<double>(magnitude) : static_cast<double>(magnitude);
}

// One GPS navigation word: three bytes, most significant first.
inline std::uint32_t ReadWord24(CKivoCursor& cursor) {
  std::uint32_t word = cursor.ReadU8();
  word = (word << 8) | cursor.ReadU8();
  return (word << 8) | cursor.ReadU8();
}

}  // namespace navbits
