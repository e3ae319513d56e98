#pragma once
// Fast scans the stream processors use to skip over bytes that cannot start a frame.

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The first byte in [p, end) that equals a or b, or end.
inline const std::uint8_t* FindEitherByte(const std::uint8_t* p, const std::uint8_t* end, std::uint8_t a,
                                          std::uint8_t b) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(static_cast<char>(a));
  const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)));
    if (mask) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && *p != a && *p != b) ++p;
  return p;
}

// The first byte in [p, end) that equals a, or end.
inline const std::uint8_t* FindByte(const std::uint8_t* p, const std::uint8_t* end, std::uint8_t a) {
  const void* found = p < end ? std::memchr(p, a, static_cast<std::size_t>(end - p)) : nullptr;
  return found ? static_cast<const std::uint8_t*>(found) : end;
}
