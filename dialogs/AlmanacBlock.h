#pragma once
// Finding the almanac block in an almanac file, without any window: the first "[ALM1B]" frame of
// the file, checked before it may go to the receiver. A frame is injected whole or not at all.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The block buffer: a frame with its CR LF must fit.
inline constexpr std::size_t ALMANAC_BLOCK_SIZE = 1024;

enum class AlmanacBlockResult {
  Found,      // block holds the frame and CR LF
  NotFound,   // no "[ALM1B]" frame in the file
  Truncated,  // the file ends inside the frame
  TooLong,    // the frame and its CR LF do not fit the block buffer
  Damaged,    // no "*" after the body, or CRC digits that are not the body's CRC-16
};

struct AlmanacBlock {
  AlmanacBlockResult result = AlmanacBlockResult::NotFound;
  std::vector<std::uint8_t> block;
};

// Scans a file's bytes as they are read, so that a large file is read only up to its first
// almanac: a '[' starts a name, a ']' ends it; other names are skipped (as are names that do not
// end within the block buffer). After "[ALM1B]" the 16-bit length L (low byte first) gives the
// frame: 7 + L + 5 bytes from the '[' through "*" and the four CRC digits.
class CAlmanacScanner {
 public:
  // Scans more bytes; true once the outcome is known (nothing more needs reading).
  bool Feed(const std::uint8_t* bytes, std::size_t count);
  // The outcome, the end of the file taken as reached.
  AlmanacBlock Finish();

 private:
  enum class State { Outside, Name, Frame, Decided };
  bool Take(std::uint8_t byte);
  void Decide(AlmanacBlockResult result);

  State m_state = State::Outside;
  std::vector<std::uint8_t> m_bytes;  // the name being collected, then the frame
  std::size_t m_nFrameSize = 0;       // known once the length field is in
  AlmanacBlock m_result;
};

// The whole file at once.
AlmanacBlock FindAlmanacBlock(const std::vector<std::uint8_t>& file);

// The message box text for a block that cannot be injected (empty for Found).
std::string AlmanacBlockProblem(AlmanacBlockResult result);
