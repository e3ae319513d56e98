#pragma once
// Skipping, within bytes that lie in memory, the positions at which a keyword does not begin: the
// log reader's search for a frame's "[NAME]" runs over every byte of a log, and most logs hold
// far more of other frames than of the one sought. A skipper tests the keyword's first and last
// bytes at many positions at once with vector compares and compares the rest only where both
// agree.

#include <cstddef>
#include <vector>

namespace keywordskip {

// The first position in [p, end) that the skipper did not rule out as the start of a whole
// occurrence of key (length >= 2 bytes): the first occurrence, or a position less than
// length - 1 + 64 bytes before end where it stopped (no occurrence lies before it).
using Skipper = const unsigned char* (*)(const unsigned char* p, const unsigned char* end, const unsigned char* key,
                                         std::size_t length);

// The skippers this processor runs, the fastest first; the last runs on every processor.
std::vector<Skipper> Skippers();
// The fastest of them.
Skipper Fastest();

}  // namespace keywordskip
