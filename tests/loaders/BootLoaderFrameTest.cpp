/*
 * Checks the boot loader's frame builder, reply decoder, name and text lookups and resend slots
 * against bytes and values spelled out here. Frames come from one helper and the bytes they must
 * equal from another with its own CRC, so a mistake in the program's CRC cannot cancel itself out.
 * Replies run the other way: a packet is decoded into fields, and such fields then decide which
 * kept frames are freed. The tests share no state, and refused input is also checked for leaving
 * the caller's output as it was.
 */
#include "loaders/protocol/BootLoaderFrame.h"

#include <gtest/gtest.h>

#include "LoaderTestSupport.h"

namespace {

// CRC-16/XMODEM bit by bit, apart from the program's own.
std::uint16_t Xmodem(const std::vector<std::uint8_t>& bytes, std::size_t from) {
  // The bytes before `from` hold the frame's name, which the checksum does not cover.
  std::uint16_t crc = 0;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    crc ^= static_cast<std::uint16_t>(bytes[i] << 8);
    // When the top bit is set, the shifted value is folded with 0x1021, and the cast drops the bit
    // pushed past bit 15: 0x8000 becomes 0x1021.
    for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) ? static_cast<std::uint16_t>(crc << 1 ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
  }
  return crc;
}

// afterName runs from the length field to the last data byte. The CRC has to be taken before the
// trailer is appended, since it covers only those bytes.
std::vector<std::uint8_t> Expected(const std::string& name, std::vector<std::uint8_t> afterName) {
  std::vector<std::uint8_t> frame(name.begin(), name.end());
  frame.insert(frame.end(), afterName.begin(), afterName.end());
  // Seven characters ('*', four hex digits, CR, LF) and the NUL that snprintf adds; the NUL stays
  // out of the frame.
  char trailer[8];
  std::snprintf(trailer, sizeof trailer, "*%04x\r\n", Xmodem(frame, name.size()));
  frame.insert(frame.end(), trailer, trailer + 7);
  return frame;
}

// For input that must be accepted: an error is recorded as a failure but the test goes on with
// whatever the frame holds. Refusals are tested by calling the builder directly.
std::vector<std::uint8_t> Build(bool pio, std::uint8_t function, std::uint8_t pass, std::uint32_t count,
                                std::uint32_t address, const std::uint8_t* data,
                                std::uint32_t maxCount = kUnifiedMaxDataCount) {
  std::vector<std::uint8_t> frame;
  EXPECT_EQ(BuildBootLoaderFrame(pio, function, pass, count, address, data, maxCount, frame), EBootFrameError::None);
  return frame;
}

}  // namespace

TEST(BootLoaderFrame, FramesByteForByte) {
  const std::uint8_t high[] = {0xFF, 0xFF, 0xF7, 0xFF};
  const std::uint8_t chunk[] = {0xDE, 0xAD, 0xBE};
  struct Case {
    const char* what;
    std::vector<std::uint8_t> built;
    std::vector<std::uint8_t> expected;
  };
  // Numbers go low byte first: length (2 bytes), function, pass, count (2), address (4), data. The
  // length counts itself and the data but neither name nor trailer, so it is 10 without data and
  // 0x0E with four bytes. The baud rate travels in the address field: 57600 is 0xE100, sent as 00
  // E1 00 00.
  const Case cases[] = {
      {"ping boot block 2, main board", Build(false, KB_PingCmd, 0, 0, ST_Bootblock2, nullptr),
       Expected("[BOOTLOADB]", {0x0A, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00})},
      {"ping, PIO board", Build(true, KB_PingCmd, 0, 0, ST_Bootblock1, nullptr),
       Expected("[BOOTLOADPIOB]", {0x0A, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})},
      {"baud 57600", Build(false, KB_BaudCmd, 0, 0, 57600, nullptr),
       Expected("[BOOTLOADB]", {0x0A, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0xE1, 0x00, 0x00})},
      {"set-up 0xFFF40000 to 0xFFF7FFFF", Build(false, KB_SetupCmd, 0, 4, 0xFFF40000, high),
       Expected("[BOOTLOADB]", {0x0E, 0x00, 0x05, 0x00, 0x04, 0x00, 0x00, 0x00, 0xF4, 0xFF, 0xFF, 0xFF, 0xF7, 0xFF})},
      {"load data, pass 255", Build(true, KB_LoadDataCmd, 255, 3, 0x00012345, chunk),
       Expected("[BOOTLOADPIOB]", {0x0D, 0x00, 0x07, 0xFF, 0x03, 0x00, 0x45, 0x23, 0x01, 0x00, 0xDE, 0xAD, 0xBE})},
      {"reset", Build(false, KB_ResetCmd, 0, 0, 0, nullptr),
       Expected("[BOOTLOADB]", {0x0A, 0x00, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})},
  };
  for (const Case& c : cases) EXPECT_EQ(c.built, c.expected) << c.what;
  // Name, 10 header bytes and 7 trailer bytes: 11 + 17 = 28 and 14 + 17 = 31. The indexes need the
  // two ping cases to stay first.
  EXPECT_EQ(cases[0].built.size(), 28u);
  EXPECT_EQ(cases[1].built.size(), 31u);
}

TEST(BootLoaderFrame, LargestChunksFitAndLargerCountsAreRefused) {
  const std::vector<std::uint8_t> data = PatternBytes(kMaxBootFrameCount + 1);
  // A marker byte: the refused builds below must leave it alone.
  std::vector<std::uint8_t> frame{0x42};
  // The largest chunk each loader makes (its chunk size, less one byte, and a 56-byte record):
  // 1441 and 1991 data bytes, 1472 and 2022 bytes with the PIO header.
  EXPECT_EQ(kSingleMaxDataCount, 1441u);
  EXPECT_EQ(kUnifiedMaxDataCount, 1991u);
  EXPECT_EQ(Build(true, KB_LoadDataCmd, 1, kSingleMaxDataCount, 0, data.data(), kSingleMaxDataCount).size(), 1472u);
  EXPECT_EQ(Build(true, KB_LoadDataCmd, 1, kUnifiedMaxDataCount, 0, data.data()).size(), 2022u);
  EXPECT_EQ(BootFrameSize(true, kUnifiedMaxDataCount), 2022u);

  EXPECT_EQ(BuildBootLoaderFrame(false, KB_LoadDataCmd, 1, 2049, 0, data.data(), kMaxBootFrameCount, frame),
            EBootFrameError::CountTooLarge);
  // The caller's own limit counts too: 1442 bytes would fit under kUnifiedMaxDataCount but not
  // under the limit passed here.
  EXPECT_EQ(BuildBootLoaderFrame(false, KB_LoadDataCmd, 1, kSingleMaxDataCount + 1, 0, data.data(),
                                 kSingleMaxDataCount, frame),
            EBootFrameError::CountTooLarge);
  // Null data is fine with a count of 0, as in the ping frames, but not when there are bytes to
  // copy.
  EXPECT_EQ(BuildBootLoaderFrame(false, KB_LoadDataCmd, 1, 4, 0, nullptr, kSingleMaxDataCount, frame),
            EBootFrameError::NoData);
  EXPECT_EQ(frame, std::vector<std::uint8_t>{0x42});
}

TEST(BootLoaderFrame, PassSequenceSkipsZero) {
  EXPECT_EQ(NextPass(0), 1);
  EXPECT_EQ(NextPass(254), 255);
  // The pass is a single byte, so 255 + 1 would come out as 0; the sequence goes back to 1
  // instead.
  EXPECT_EQ(NextPass(255), 1);
}

TEST(BootLoaderReply, FieldsAreReadWithinThePacket) {
  // A Load Data acknowledgement: length, function 8, status 1, count 1, address, pass 7.
  const std::vector<std::uint8_t> ack = {0x0B, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x10, 0x00, 0x00, 0x07};
  SBootLoaderReply reply;
  ASSERT_TRUE(DecodeBootLoaderReply(ack.data(), ack.size(), reply));
  EXPECT_EQ(reply.nFunction, KB_LoadDataRep);
  EXPECT_EQ(reply.nStatus, 1);
  EXPECT_EQ(reply.nAddress, 0x1000u);
  EXPECT_TRUE(reply.bHasAckPass);
  EXPECT_EQ(reply.nAckPass, 7);
  // Every shorter packet is refused, the count-1 one without its pass byte included.
  for (std::size_t size = 0; size < ack.size(); ++size) {
    // The marker address shows that a refused packet does not overwrite the caller's address.
    SBootLoaderReply untouched;
    untouched.nAddress = 0x5A5A;
    EXPECT_FALSE(DecodeBootLoaderReply(ack.data(), size, untouched)) << size;
    EXPECT_EQ(untouched.nAddress, 0x5A5Au);
  }
}

TEST(BootLoaderReply, OnlyTheBootLoadersNamesCarryFrames) {
  EXPECT_TRUE(IsBootLoaderFrameName("[BOOTLOADB]"));
  EXPECT_TRUE(IsBootLoaderFrameName("[BOOTLOADPIOB]"));
  for (const char* name : {"[??]", "[BOOTLOADA]", "[bootloadb]", "[OK]", ""}) EXPECT_FALSE(IsBootLoaderFrameName(name)) << name;
}

TEST(BootLoaderReply, TracesAndErrorNames) {
  EXPECT_EQ(BootFunctionReplyTrace(KB_EraseRep), "Erase Flash Rsp");
  EXPECT_EQ(BootFunctionSendTrace(KB_ResetRep), "Resst Response");
  // Function numbers without a text get a fallback, worded differently for replies and for sends.
  EXPECT_EQ(BootFunctionReplyTrace(0), "Received Dunno");
  EXPECT_EQ(BootFunctionSendTrace(20), "Dunno");
  EXPECT_EQ(BootLoaderErrorName(5), "Bad CRC");
  EXPECT_EQ(BootLoaderErrorName(100), "SubID Error");
  EXPECT_EQ(BootLoaderErrorName(11), "");
}

TEST(ResendSlots, RepliesFreeTheSlotsTheyAnswer) {
  CResendSlots slots;
  const std::vector<std::uint8_t> frame = {1, 2, 3};
  // Arguments are slot, frame, address and pass. Slots 1 and 2 share an address on purpose, so
  // that only the pass tells them apart.
  slots.Keep(0, frame, 0x1000, 5);
  slots.Keep(1, frame, 0x2000, 6);
  slots.Keep(2, frame, 0x2000, 7);
  EXPECT_EQ(slots.FirstFree(3), -1);

  SBootLoaderReply reply;
  reply.nAddress = 0x2000;
  reply.bHasAckPass = true;
  reply.nAckPass = 7;  // address of slots 1 and 2, pass of slot 2 only
  slots.FreeOnReply(3, reply, true);
  EXPECT_FALSE(slots[1].bFree);
  EXPECT_TRUE(slots[2].bFree);

  reply.bHasAckPass = false;  // count 0: every slot at the address
  slots.Keep(2, frame, 0x2000, 7);
  slots.FreeOnReply(3, reply, true);
  EXPECT_TRUE(slots[1].bFree);
  EXPECT_TRUE(slots[2].bFree);
  EXPECT_FALSE(slots[0].bFree);
  // A slot still waiting keeps its bytes and length, which a resend needs.
  EXPECT_EQ(slots[0].abFrame, frame);
  EXPECT_EQ(slots[0].nLength, 3u);

  reply.nAddress = 0x9999;  // outside the Load Data wait: every slot in use
  slots.FreeOnReply(3, reply, false);
  EXPECT_FALSE(slots.AnyWaiting(3));
}
