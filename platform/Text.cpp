/*
 * Checks, converts, cuts and trims 8-bit text. The UTF-8 functions all step through their input
 * with SequenceLength, so they agree on what one character is: a well-formed sequence, or a single
 * byte where none starts. They advance by at least one byte each time, which is what ends their
 * loops on malformed input.
 */
#include "platform/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// Length of the well-formed UTF-8 sequence at bytes[0], or 0 when it does not start one.
std::size_t SequenceLength(const unsigned char* bytes, std::size_t available) {
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return 1;
  std::size_t length;
  unsigned char secondMin = 0x80, secondMax = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of characters below
  // 0x80.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) secondMin = 0xA0;  // overlong
    if (lead == 0xED) secondMax = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) secondMin = 0x90;  // overlong
    if (lead == 0xF4) secondMax = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the input counts as none; this test also keeps the reads
  // below inside the buffer.
  if (available < length) return 0;
  if (bytes[1] < secondMin || bytes[1] > secondMax) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

std::string BytesToDisplayText(const char* bytes, std::size_t count) {
  std::string text;
  text.reserve(count);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < count;) {
    const std::size_t length = SequenceLength(data + i, count - i);
    if (length > 0) {
      text.append(bytes + i, length);
      i += length;
    } else {
      // Latin-1: code points 0x80..0xFF take two bytes in UTF-8.
      text.push_back(static_cast<char>(0xC0 | (data[i] >> 6)));
      // ASCII was handled above, so the byte is 0x80 or more. 0xE9, for example, gives 0xC0 | 3 =
      // 0xC3 and then 0x80 | 0x29 = 0xA9.
      text.push_back(static_cast<char>(0x80 | (data[i] & 0x3F)));
      ++i;
    }
  }
  return text;
}

std::string_view Utf8Prefix(std::string_view text, std::size_t maxCharacters) {
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t end = 0;
  for (std::size_t characters = 0; characters < maxCharacters && end < text.size(); ++characters)
    end += std::max<std::size_t>(SequenceLength(data + end, text.size() - end), 1);
  return text.substr(0, end);
}

std::size_t Utf8CharacterCount(std::string_view text) {
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++characters) i += std::max<std::size_t>(SequenceLength(data + i, text.size() - i), 1);
  return characters;
}

std::string FitNameWithDigest(std::string_view name, std::size_t maxBytes) {
  if (name.size() <= maxBytes) return std::string(name);
  // FNV-1a: short, and enough to keep two names cut alike apart.
  std::uint32_t hash = 2166136261u;
  // The cast keeps bytes above 0x7F from being sign-extended into the upper bits; the
  // multiplication wraps modulo 2^32.
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  char digest[16];
  const auto digestLength = static_cast<std::size_t>(std::snprintf(digest, sizeof digest, "~%08x", static_cast<unsigned>(hash)));
  // The digest takes 9 bytes, so with maxBytes 20 there is room for 11 bytes of the name.
  const std::size_t room = maxBytes - std::min(maxBytes, digestLength);
  const auto* data = reinterpret_cast<const unsigned char*>(name.data());
  std::size_t end = 0;
  // Needs no test for the end of the name: room is at most maxBytes, which is less than
  // name.size(), so the loop breaks before end gets there.
  for (;;) {
    const std::size_t next = end + std::max<std::size_t>(SequenceLength(data + end, name.size() - end), 1);
    if (next > room) break;
    end = next;
  }
  return std::string(name.substr(0, end)) + digest;
}

bool IsValidUtf8(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = SequenceLength(data + i, bytes.size() - i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  // Text of blanks alone ends here; substr would throw if given npos as its start.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}
