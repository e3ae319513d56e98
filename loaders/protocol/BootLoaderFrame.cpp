/*
 * Packs boot-loader commands into frames, decodes the replies, names function codes and errors for
 * the trace, and keeps copies of sent frames until a reply answers them. A frame from
 * BuildBootLoaderFrame can be stored with CResendSlots::Keep; the reply that DecodeBootLoaderReply
 * reads then goes to FreeOnReply, which matches it to the stored copies by address and pass.
 * FirstFree and AnyWaiting read the same free flags, so all three must be given the same number of
 * slots in use.
 */
#include "loaders/protocol/BootLoaderFrame.h"

#include "loaders/protocol/BracketedFrame.h"
#include "messages/ByteCodec.h"

namespace {

struct FunctionTrace {
  const char* reply;
  const char* send;
};

// Indexed by function code; entry 0 stands for every code outside 1 to 19.
constexpr FunctionTrace kFunctionTraces[] = {
    {"Received Dunno", "Dunno"},
    {"Ping Cmd", "Ping Command"},
    {"Ping Rsp", "Ping Response"},
    {"Baud Cmd", "Baud Command"},
    {"Baud Rsp", "Baud Response"},
    {"Setup Cmd", "Setup Command"},
    {"Setup Rsp", "Setup Response"},
    {"Load Data Cmd", "Load Data Command"},
    {"Load Data Rsp", "Load Data Response"},
    {"Check CRC Cmd", "Check CRC Command"},
    {"Check CRC Rsp", "Check CRC Response"},
    {"Program Flash Cmd", "Program Flash Command"},
    {"Program Flash Rsp", "Program Flash Response"},
    {"Erase Flash Cmd", "Erase Flash Command"},
    {"Erase Flash Rsp", "Erase Flash Response"},
    {"Write Flash Cmd", "Write Flash Command"},
    {"Write Flash Rsp", "Write Flash Response"},
    {"Reset Cmd", "Reset Command"},
    {"Reset Rsp", "Resst Response"},
    {"...Working", "...Working"},
};

// The table must keep its 20 entries in code order, since the code is the index: 8 gives "Load
// Data Rsp", while 0 or 20 falls back to entry 0.
const FunctionTrace& TraceOf(unsigned code) { return kFunctionTraces[IsValidBootFunction(code) ? code : 0]; }

// The position is the error index, so 5 gives "Bad CRC"; a new entry may only go at the end.
constexpr const char* kErrorNames[] = {
    "Ping Target Error",
    "Invalid Baud",
    "Set up address range error",
    "Load Data Error",
    "Max address inconsistent",
    "Bad CRC",
    "Erase Flash Error",
    "Write Flash Error",
    "Reset Error",
    "Software compatibility Error",
    "Firmware Not Compatible With This Product",
};

}  // namespace

EBootFrameError BuildBootLoaderFrame(bool pio, std::uint8_t function, std::uint8_t pass, std::uint32_t count,
                                     std::uint32_t address, const std::uint8_t* data, std::uint32_t maxCount,
                                     std::vector<std::uint8_t>& frame) {
  // Both limits are checked before anything is allocated, so a refused call leaves the caller's
  // frame untouched.
  if (count > maxCount || count > kMaxBootFrameCount) return EBootFrameError::CountTooLarge;
  if (count > 0 && data == nullptr) return EBootFrameError::NoData;
  // The 8 bytes are function, pass, 16-bit count and 32-bit address. With 256 data bytes the body
  // is 264 bytes and the length field reads 266.
  std::vector<std::uint8_t> body(8 + count);
  std::uint8_t* out = body.data();
  out = WriteU8(out, function);
  out = WriteU8(out, pass);
  out = WriteU16(out, static_cast<std::uint16_t>(count));
  out = WriteU32(out, address);
  for (std::uint32_t i = 0; i < count; ++i) out[i] = data[i];
  frame = BuildBracketedFrame(pio ? kBootLoadPioName : kBootLoadMainName, body);
  return EBootFrameError::None;
}

bool IsBootLoaderFrameName(std::string_view name) { return name == kBootLoadMainName || name == kBootLoadPioName; }

bool DecodeBootLoaderReply(const std::uint8_t* bytes, std::size_t size, SBootLoaderReply& reply) {
  CBoundedReader in(bytes, size);
  // Fields go into a local copy, so a reply that is too short leaves the caller's structure
  // unchanged.
  SBootLoaderReply r;
  if (!in.U16(r.nLength) || !in.U8(r.nFunction) || !in.U8(r.nStatus) || !in.U16(r.nCount) || !in.U32(r.nAddress))
    return false;
  if (r.nCount == 1) {
    if (!in.U8(r.nAckPass)) return false;
    r.bHasAckPass = true;
  }
  reply = r;
  return true;
}

std::string BootFunctionReplyTrace(unsigned code) { return TraceOf(code).reply; }

std::string BootFunctionSendTrace(unsigned code) { return TraceOf(code).send; }

std::string BootLoaderErrorName(std::uint32_t index) {
  if (index < std::size(kErrorNames)) return kErrorNames[index];
  if (index == 100) return "SubID Error";
  return {};
}

void CResendSlots::FreeAll() {
  for (ResendSlot& slot : m_aSlots) slot.bFree = 1;
}

void CResendSlots::Keep(int index, const std::vector<std::uint8_t>& frame, std::uint32_t address,
                        std::uint8_t pass) {
  ResendSlot& slot = (*this)[index];
  slot.abFrame = frame;
  slot.nLength = static_cast<std::uint32_t>(frame.size());
  slot.bFree = 0;
  slot.nAddress = address;
  slot.nPass = pass;
}

// With Load Data awaited, a reply for address 0x1000 that acknowledges pass 2 leaves a slot with
// address 0x1000 and pass 3 waiting. Without a pass in the reply, the address alone decides.
void CResendSlots::FreeOnReply(int inUse, const SBootLoaderReply& reply, bool waitingForLoadData) {
  for (int i = 0; i < inUse && i < kSlotCount; ++i) {
    ResendSlot& slot = (*this)[i];
    if (!waitingForLoadData) {
      slot.bFree = 1;
      continue;
    }
    if (slot.nAddress != reply.nAddress) continue;
    if (reply.bHasAckPass && slot.nPass != reply.nAckPass) continue;
    slot.bFree = 1;
  }
}

// The search stops at inUse or 30, whichever is lower; an inUse of 0 gives -1.
int CResendSlots::FirstFree(int inUse) const {
  for (int i = 0; i < inUse && i < kSlotCount; ++i)
    if ((*this)[i].bFree) return i;
  return -1;
}

bool CResendSlots::AnyWaiting(int inUse) const {
  for (int i = 0; i < inUse && i < kSlotCount; ++i)
    if (!(*this)[i].bFree) return true;
  return false;
}
