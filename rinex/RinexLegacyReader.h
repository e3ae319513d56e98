#pragma once
// Reading a log of the earlier receiver generation's STX blocks for RINEX (GPS only): measurement
// blocks become epochs, ephemeris blocks GPS records, position blocks the marker position, and
// ionosphere blocks the GPS ionosphere and UTC parameters.
//
// A block: 0x02 0x99 0x66, identifier, length L (uint16 LE, 7..1023, counting the identifier, the
// length field, the payload and the checksum), payload, checksum (XOR of everything from the
// identifier on is 0). The reader hands back the block from the identifier on.

#include <cstdint>
#include <cstdio>

#include "rinex/RinexLogReader.h"

constexpr int LEGACY_BLOCK_BUFFER_SIZE = 1024;

enum LegacyBlockResult : int {
  LEGACY_BLOCK_GOOD = 1,
  LEGACY_BLOCK_BAD_CHECKSUM = 2,
  LEGACY_BLOCK_END = 3,
  LEGACY_BLOCK_BUSY = 4,  // many bytes passed without a block
};

class CRinexLegacyReader : public RinexLogReader {
 public:
  // Reads file (opened for binary reading); the caller owns it.
  explicit CRinexLegacyReader(std::FILE* file) : m_file(file) {}

  void Rewind(unsigned wants) override;
  void SetWants(unsigned wants) override { m_wants = wants; }
  void Next(RinexLogItem& item) override;
  ObsEpoch& Epoch() override { return m_epoch; }
  std::int64_t Position() const override { return m_position; }
  std::int64_t SkippedFrames() const override { return m_skippedBlocks; }
  std::int64_t SkippedBytes() const override { return m_skippedBytes; }

  // Reads the next block into buffer (at least 1023 bytes): identifier at 0, length at 1-2,
  // payload from 3. A block whose length is out of range or whose checksum fails counts as
  // skipped.
  LegacyBlockResult ReadLegacyBlock(std::uint8_t* buffer);

 private:
  // Fills item from a good block; false when the block gives no item.
  bool Take(const std::uint8_t* block, RinexLogItem& item);

  std::FILE* m_file;
  std::int64_t m_position = 0;
  unsigned m_wants = 0;
  ObsEpoch m_epoch;
  // The week of the latest measurement epoch resolves the 10-bit week of an ephemeris (the log's
  // first measurement week until one is read in this pass).
  int m_nReferenceWeek = 0;
  int m_nFirstWeek = -1;
  std::int64_t m_skippedBlocks = 0;
  std::int64_t m_skippedBytes = 0;
  std::uint8_t m_block[LEGACY_BLOCK_BUFFER_SIZE];
};

// payload: the block's payload; size: its length in bytes. Each answers false (the epoch untouched)
// for a payload too short for what it announces.
bool UnpackLegacyEphemeris(const std::uint8_t* payload, int size, int referenceWeek, GpsEphemeris& eph);
bool DecodeLegacyMeasurementBlock(const std::uint8_t* payload, int size, ObsEpoch& epoch);
