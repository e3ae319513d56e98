#pragma once
// The receivers' boot-loader frames, shared by the single-image and the unified firmware loaders:
// the frame writer, the bounded reply decoder, the kept copies of frames in flight and the texts
// that name function codes and error indices.
//
// Frame: "[BOOTLOADB]" (main board) or "[BOOTLOADPIOB]" (PIO board), u16 length (10 + count),
// function code, pass, u16 count, u32 address, count data bytes, "*%04x\r\n" with the CRC-16 of
// the length field through the last data byte. A reply has the same layout; its function code is
// the command's plus one, or KB_Working while the boot loader is busy.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "loaders/protocol/SRecordReader.h"

enum EBootFunction : std::uint8_t {
  KB_PingCmd = 1,
  KB_PingRep = 2,
  KB_BaudCmd = 3,
  KB_BaudRep = 4,
  KB_SetupCmd = 5,
  KB_SetupRep = 6,
  KB_LoadDataCmd = 7,
  KB_LoadDataRep = 8,
  KB_ChkCrcCmd = 9,
  KB_ChkCrcRep = 10,
  KB_ProgCmd = 11,
  KB_ProgRep = 12,
  KB_EraseCmd = 13,
  KB_EraseRep = 14,
  KB_WriteFCmd = 15,
  KB_WriteFRep = 16,
  KB_ResetCmd = 17,
  KB_ResetRep = 18,
  KB_Working = 19,
};

// Software types: the boot block a ping asks for, and what an image is by its lowest address.
enum ESoftwareType { ST_Bootblock1 = 0, ST_Bootblock2 = 1, ST_NavProgram = 2 };

inline constexpr std::string_view kBootLoadMainName = "[BOOTLOADB]";
inline constexpr std::string_view kBootLoadPioName = "[BOOTLOADPIOB]";

// The count the frame's own check admits.
constexpr std::uint32_t kMaxBootFrameCount = 2048;

// Chunk sizes the loaders set: a boot loader with a short receive buffer, the single-image loader
// (and the unified loader over Ethernet) with a long one, the unified loader's other ports.
constexpr int kShortBufferChunk = 256;
constexpr int kSingleLongChunk = 1386;
constexpr int kUnifiedLongChunk = 1936;

// A chunk is taken once it reaches the chunk size, so it can run the data of the longest record
// the reader takes (56 bytes) less one byte beyond it: the largest Load Data count each loader
// sends (1441 and 1991), and so the frames its buffers hold (1472 and 2022 bytes with the PIO
// header).
constexpr std::uint32_t kSingleMaxDataCount = kSingleLongChunk + kMaxS3DataBytes - 1;
constexpr std::uint32_t kUnifiedMaxDataCount = kUnifiedLongChunk + kMaxS3DataBytes - 1;
constexpr std::size_t BootFrameSize(bool pio, std::uint32_t count) {
  return (pio ? kBootLoadPioName.size() : kBootLoadMainName.size()) + 10 + count + 7;
}

enum class EBootFrameError { None, CountTooLarge, NoData };

// Builds one frame into frame. A count above maxCount (CountTooLarge) or data missing for a
// non-zero count (NoData) builds nothing and leaves frame as it was.
EBootFrameError BuildBootLoaderFrame(bool pio, std::uint8_t function, std::uint8_t pass, std::uint32_t count,
                                     std::uint32_t address, const std::uint8_t* data, std::uint32_t maxCount,
                                     std::vector<std::uint8_t>& frame);

// The pass that follows one in the Load Data sequence: 255 is followed by 1, never 0.
constexpr std::uint8_t NextPass(std::uint8_t pass) { return pass == 255 ? 1 : static_cast<std::uint8_t>(pass + 1); }

// Only the boot loaders' own names carry frames: "[??]" and every other reply are text.
bool IsBootLoaderFrameName(std::string_view name);

struct SBootLoaderReply {
  std::uint16_t nLength = 0;
  std::uint8_t nFunction = 0;
  std::uint8_t nStatus = 0;  // 0: the boot loader refused the command
  std::uint16_t nCount = 0;
  std::uint32_t nAddress = 0;  // in a refused reply: the error index
  bool bHasAckPass = false;    // count 1: the pass of the acknowledged Load Data frame follows
  std::uint8_t nAckPass = 0;
};

// Reads the fields from the bytes that follow the header, never past size bytes. False when the
// reply is too short for its fields, or for the pass byte that its count of 1 announces.
bool DecodeBootLoaderReply(const std::uint8_t* bytes, std::size_t size, SBootLoaderReply& reply);
// A function code the boot loaders define (1 to 19).
constexpr bool IsValidBootFunction(unsigned code) { return code >= KB_PingCmd && code <= KB_Working; }

// The unified loader's trace names of a function code, for a received and for a sent frame.
std::string BootFunctionReplyTrace(unsigned code);
std::string BootFunctionSendTrace(unsigned code);
// The short name of a boot loader's error index ("Bad CRC"); empty for an undefined index.
std::string BootLoaderErrorName(std::uint32_t index);

// The copy of one sent frame, kept until a reply frees it.
struct ResendSlot {
  std::uint8_t bFree = 1;
  std::uint32_t nAddress = 0;
  std::uint32_t nLength = 0;
  std::uint8_t nPass = 0;
  std::vector<std::uint8_t> abFrame;
};

// A loader's 30 slots. Load Data frames use slots 0 to N-1 (N frames sent together); every other
// frame uses slot 0.
class CResendSlots {
 public:
  static constexpr int kSlotCount = 30;

  void FreeAll();
  ResendSlot& operator[](int index) { return m_aSlots[static_cast<std::size_t>(index)]; }
  const ResendSlot& operator[](int index) const { return m_aSlots[static_cast<std::size_t>(index)]; }
  // Keeps the frame in the slot and marks it waiting.
  void Keep(int index, const std::vector<std::uint8_t>& frame, std::uint32_t address, std::uint8_t pass);
  // Frees the slots 0 to inUse-1 that the reply answers: while Load Data replies are awaited, a
  // slot whose address equals the reply's and, for a reply with count 1, whose pass equals the
  // acknowledged one; in any other wait, every slot.
  void FreeOnReply(int inUse, const SBootLoaderReply& reply, bool waitingForLoadData);
  // The first free slot below inUse, or -1.
  int FirstFree(int inUse) const;
  bool AnyWaiting(int inUse) const;

 private:
  std::array<ResendSlot, kSlotCount> m_aSlots;
};
