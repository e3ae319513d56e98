#include "messages/KeywordSkip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Every skipper this processor runs, over random bytes thick with the keyword's own bytes, pieces
// and look-alikes of it: it never passes an occurrence, and it stops short of one only within its
// last block before the end.
TEST(KeywordSkip, NeverPassesAnOccurrenceAndStopsOnlyNearTheEnd) {
  const std::vector<keywordskip::Skipper> skippers = keywordskip::Skippers();
  ASSERT_FALSE(skippers.empty());
  std::mt19937 random(4321);
  for (const std::string keyword : {"[TEST1B]", "[]", "[CHNLSTATUS1B]"}) {
    const auto* key = reinterpret_cast<const unsigned char*>(keyword.data());
    const std::size_t length = keyword.size();
    std::string text;
    while (text.size() < 5000) {
      switch (random() % 4) {
        case 0: text += keyword; break;
        case 1: {  // the same length, first and last byte
          std::string alike = keyword;
          if (length > 2) alike[1 + random() % (length - 2)] ^= 0x20;
          text += alike;
          break;
        }
        case 2: text += keyword.substr(0, random() % length); break;
        default:
          for (int i = static_cast<int>(random() % 300); i > 0; --i)
            text += random() % 3 ? static_cast<char>(random()) : keyword[random() % length];
          break;
      }
    }
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = begin + text.size();
    for (std::size_t s = 0; s < skippers.size(); ++s) {
      for (std::size_t from = 0; from < text.size(); from += 1 + random() % 7) {
        const unsigned char* p = begin + from;
        const unsigned char* first = std::search(p, end, key, key + length);
        const unsigned char* stop = skippers[s](p, end, key, length);
        ASSERT_GE(stop, p) << keyword << ", skipper " << s << ", from " << from;
        ASSERT_LE(stop, first) << keyword << ", skipper " << s << ", from " << from;
        if (stop != first) {
          ASSERT_LT(static_cast<std::size_t>(end - stop), length - 1 + 64)
              << keyword << ", skipper " << s << ", from " << from;
        }
      }
    }
  }
}

}  // namespace
