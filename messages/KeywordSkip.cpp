/*
 * Finds a keyword by comparing its first byte at p and its last byte at p + length - 1 for a whole
 * block of positions, then checking the middle where both agree. The variants differ in block size
 * and instructions but share one contract, and Skippers lists those the processor can run. A
 * vector loop stops when too few bytes remain for a block, so the caller must search the tail
 * itself.
 */
#include "messages/KeywordSkip.h"

#include <bit>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace keywordskip {
namespace {

// The keyword's bytes between its first and last at at + 1, compared inline: a call would make
// the vector loops keep their constants in memory.
inline bool MiddleMatches(const unsigned char* at, const unsigned char* key, std::size_t length) {
  // A two-byte keyword has no middle and matches at once.
  for (std::size_t i = 1; i + 1 < length; ++i)
    if (at[i] != key[i]) return false;
  return true;
}

#if defined(__x86_64__)

// The target attribute lets this function use AVX-512 whatever the rest is built for, so it may be
// called only after the processor check in Skippers.
__attribute__((target("avx512f,avx512bw"))) const unsigned char* SkipAvx512(const unsigned char* p,
                                                                         const unsigned char* end,
                                                                         const unsigned char* key, std::size_t length) {
  const __m512i first = _mm512_set1_epi8(static_cast<char>(key[0]));
  const __m512i last = _mm512_set1_epi8(static_cast<char>(key[length - 1]));
  const std::size_t reach = length - 1 + 64;  // bytes that one block of 64 positions reads
  // With a 7-byte key, reach is 70: the second load covers p + 6 to p + 69, so neither load passes
  // end. p must not lie beyond end, or the unsigned difference turns huge.
  for (; static_cast<std::size_t>(end - p) >= reach; p += 64) {
    std::uint64_t mask = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), first) &
                         _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p + length - 1), last);
    // Bit i stands for position p + i. Taking the lowest set bit and then clearing it visits
    // candidates in ascending order, so the match returned is the earliest.
    for (; mask != 0; mask &= mask - 1) {
      const unsigned char* at = p + std::countr_zero(mask);
      if (MiddleMatches(at, key, length)) return at;
    }
  }
  return p;
}

__attribute__((target("avx2"))) const unsigned char* SkipAvx2(const unsigned char* p, const unsigned char* end,
                                                             const unsigned char* key, std::size_t length) {
  const __m256i first = _mm256_set1_epi8(static_cast<char>(key[0]));
  const __m256i last = _mm256_set1_epi8(static_cast<char>(key[length - 1]));
  const std::size_t reach = length - 1 + 32;
  for (; static_cast<std::size_t>(end - p) >= reach; p += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + length - 1));
    auto mask = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
    for (; mask != 0; mask &= mask - 1) {
      const unsigned char* at = p + std::countr_zero(mask);
      if (MiddleMatches(at, key, length)) return at;
    }
  }
  return p;
}

#endif

const unsigned char* SkipPortable(const unsigned char* p, const unsigned char* end, const unsigned char* key,
                                  std::size_t length) {
#if defined(__SSE2__)
  const std::size_t reach = length - 1 + 16;
  const __m128i first = _mm_set1_epi8(static_cast<char>(key[0]));
  const __m128i last = _mm_set1_epi8(static_cast<char>(key[length - 1]));
  for (; static_cast<std::size_t>(end - p) >= reach; p += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + length - 1));
    auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    for (; mask != 0; mask &= mask - 1) {
      const unsigned char* at = p + std::countr_zero(mask);
      if (MiddleMatches(at, key, length)) return at;
    }
  }
#else
  // Without vectors the loop ends only when fewer than length bytes remain, too few for the
  // keyword.
  for (; static_cast<std::size_t>(end - p) >= length; ++p)
    if (p[0] == key[0] && p[length - 1] == key[length - 1] && MiddleMatches(p, key, length)) return p;
#endif
  return p;
}

}  // namespace

std::vector<Skipper> Skippers() {
  std::vector<Skipper> skippers;
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512bw")) skippers.push_back(SkipAvx512);
  if (__builtin_cpu_supports("avx2")) skippers.push_back(SkipAvx2);
#endif
  skippers.push_back(SkipPortable);
  return skippers;
}

Skipper Fastest() {
  // The list is never empty, as SkipPortable is added on every processor; the static runs the
  // detection once, even with several threads.
  static const Skipper fastest = Skippers().front();
  return fastest;
}

}  // namespace keywordskip
