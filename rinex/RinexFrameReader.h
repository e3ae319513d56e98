#pragma once
// Reads the bracketed binary frames of a log ("[NAME]", length L, L - 2 bytes, "*", four hex
// digits of the CRC-16 over the L bytes from the length field, CR LF) through a large block of the
// log's bytes. A frame that fails any check is passed over from its "[" only, so the frames that
// follow it are found even when its length field claims more bytes than it has. Damaged frames of
// the names the caller counts are counted as skipped, with the bytes from each to the next sound
// frame.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CRinexFrameReader {
 public:
  enum class Step {
    Frame,  // a sound frame: Frame(), FrameSize()
    End,    // the end of the log
    Busy,   // a stretch of bytes without a frame was passed: time to report progress
  };

  // Reads file (opened for binary reading) from its current position; the caller owns it.
  explicit CRinexFrameReader(std::FILE* file);
  CRinexFrameReader(const CRinexFrameReader&) = delete;
  CRinexFrameReader& operator=(const CRinexFrameReader&) = delete;

  // The names (such as "[MEAS1B]") whose damaged frames count as skipped.
  void SetCountedNames(std::vector<std::string> names) { m_countedNames = std::move(names); }

  // Back to the start of the log; the skipped counts start again.
  void Rewind();
  // The next sound frame: a bracketed message from the "[" of its name to its LF. Throws
  // RinexReadError when the log cannot be read.
  Step ReadBracketedMessage();

  // The frame ReadBracketedMessage found, valid until the next call.
  const std::uint8_t* Frame() const { return m_buffer.data() + m_frameAt; }
  int FrameSize() const { return m_frameSize; }
  // Whether the frame's name is keyword (such as "[MEAS1B]").
  bool FrameIs(const char* keyword) const;
  // The frame's decoder refused it: it counts as skipped.
  void SkipFrame();

  // Bytes of the log consumed.
  std::int64_t Position() const { return m_base + static_cast<std::int64_t>(m_pos); }
  std::int64_t SkippedFrames() const { return m_skippedFrames; }
  std::int64_t SkippedBytes() const { return m_skippedBytes; }

 private:
  // Makes at least count bytes available from m_pos, unless the log ends first; answers how
  // many are.
  std::size_t Fill(std::size_t count);
  // Size of the sound frame at m_pos, or 0; counted tells whether its name is one counted.
  int CheckFrame(bool& counted) const;
  bool IsCounted(const std::uint8_t* name, std::size_t length) const;

  std::FILE* m_file;
  std::vector<std::uint8_t> m_buffer;
  std::size_t m_pos = 0;  // next byte to look at
  std::size_t m_end = 0;  // end of the bytes read
  std::int64_t m_base = 0;  // file offset of m_buffer[0]
  bool m_bEof = false;
  std::size_t m_frameAt = 0;
  int m_frameSize = 0;
  std::vector<std::string> m_countedNames;
  std::int64_t m_skippedFrames = 0;
  std::int64_t m_skippedBytes = 0;
  std::int64_t m_damageSince = -1;  // file offset of the first damaged frame not yet followed by a sound one
};
