/*
 * Plays the boot loader side of the simulated receiver. It hooks two handlers into CSimReceiver:
 * OnCommand answers text lines such as version queries, the ping that switches the port to the
 * loader's rate, and resets; OnFrame answers binary frames for two boards. An update runs through
 * set-up, load, CRC check and program, which copies a board's loaded memory to its flash. Both
 * handlers and the test's setters share one State behind a mutex, and a reset leaves both handlers
 * mute until its time has passed.
 */
#include "tests/simreceiver/SimBootLoader.h"

#include <algorithm>
#include <chrono>

#include "tests/simreceiver/SimFrameBytes.h"

namespace {

using namespace sim_frames;
using Clock = std::chrono::steady_clock;

// Indexed by Board, so the order must match that enum: the second name belongs to PioBoard.
const std::string kNames[] = {"[BOOTLOADB]", "[BOOTLOADPIOB]"};
constexpr int kBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr int kWorkingReplies = 2;  // "...Working" replies before each of erase and write

}  // namespace

struct CSimBootLoader::State {
  // Not recursive. Quiet and StartReset rely on the caller holding it and must not lock it
  // themselves.
  mutable std::mutex mtx;
  SSimBootVersions versions;
  int resetMs = 300;
  bool silent = false;
  // Called with the mutex held, so a replacement given to SetClock must not call back into the
  // boot loader's locking methods.
  std::function<std::int64_t()> nowMs = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
  };
  std::int64_t silentUntilMs = 0;
  int programBaud = 0;  // the rate the receiver's program runs its port at
  // Frames still to be ignored, by function number.
  std::map<std::uint8_t, int> drops;
  // The error index for the next refusal, by function number; an entry is erased once used.
  std::map<std::uint8_t, std::uint32_t> refusals;
  bool wrongCrc = false;
  std::vector<std::string> frames;
  struct BoardState {
    std::uint32_t minAddress = 0;
    std::uint32_t maxAddress = 0;
    bool setUp = false;
    std::map<std::uint32_t, std::uint8_t> memory;
    std::map<std::uint32_t, std::uint8_t> flash;
  } boards[2];

  bool Quiet() const { return silent || nowMs() < silentUntilMs; }
};

// The state is filled before the handlers are installed, since they use it. Both capture this,
// which is why the destructor replaces them with empty ones. The port's rate at this moment is
// what a later reset returns to, unless a [PORT] command changes it.
CSimBootLoader::CSimBootLoader(CSimReceiver& receiver, SSimBootVersions versions)
    : m_receiver(receiver), m_state(std::make_unique<State>()) {
  m_state->versions = std::move(versions);
  m_state->programBaud = m_receiver.GetBaud();
  m_receiver.SetCommandHandler([this](const std::string& line) { return OnCommand(line); });
  m_receiver.SetFrameHandler({kNames[0], kNames[1]}, [this](const std::string& frame) { return OnFrame(frame); });
}

CSimBootLoader::~CSimBootLoader() {
  m_receiver.SetCommandHandler({});
  m_receiver.SetFrameHandler({}, {});
}

void CSimBootLoader::SetResetMs(int ms) {
  std::lock_guard lock(m_state->mtx);
  m_state->resetMs = ms;
}

void CSimBootLoader::SetClock(std::function<std::int64_t()> nowMs) {
  std::lock_guard lock(m_state->mtx);
  m_state->nowMs = std::move(nowMs);
}

void CSimBootLoader::SetSilent(bool silent) {
  std::lock_guard lock(m_state->mtx);
  m_state->silent = silent;
}

void CSimBootLoader::DropFrames(std::uint8_t function, int count) {
  std::lock_guard lock(m_state->mtx);
  m_state->drops[function] = count;
}

void CSimBootLoader::RefuseNext(std::uint8_t function, std::uint32_t errorIndex) {
  std::lock_guard lock(m_state->mtx);
  m_state->refusals[function] = errorIndex;
}

void CSimBootLoader::SetWrongCrc(bool wrong) {
  std::lock_guard lock(m_state->mtx);
  m_state->wrongCrc = wrong;
}

std::vector<std::string> CSimBootLoader::Frames() const {
  std::lock_guard lock(m_state->mtx);
  return m_state->frames;
}

// The function number follows the name and the two-byte length: index 13 after the 11 characters
// of "[BOOTLOADB]". Ignored and refused frames are listed too, as OnFrame records before it
// judges.
std::vector<std::uint8_t> CSimBootLoader::Functions() const {
  std::lock_guard lock(m_state->mtx);
  std::vector<std::uint8_t> functions;
  for (const std::string& frame : m_state->frames) {
    const std::size_t header = frame.compare(0, kNames[1].size(), kNames[1]) == 0 ? kNames[1].size() : kNames[0].size();
    functions.push_back(static_cast<std::uint8_t>(frame[header + 2]));
  }
  return functions;
}

std::map<std::uint32_t, std::uint8_t> CSimBootLoader::Memory(Board board) const {
  std::lock_guard lock(m_state->mtx);
  return m_state->boards[board].memory;
}

std::map<std::uint32_t, std::uint8_t> CSimBootLoader::Flash(Board board) const {
  std::lock_guard lock(m_state->mtx);
  return m_state->boards[board].flash;
}

// Status 1 means done and 0 refused; in a refusal the address field carries the error index.
std::string CSimBootLoader::BuildReply(Board board, std::uint8_t function, std::uint8_t status, std::uint32_t address,
                                       const std::string& data) {
  std::string body;
  body += static_cast<char>(function);
  body += static_cast<char>(status);
  PutLe16(body, static_cast<std::uint32_t>(data.size()));
  PutLe32(body, address);
  body += data;
  return Frame(kNames[board], body);
}

// With the default 300 ms, a reset at 1000 is mute up to 1299 and answers again at 1300. The port
// leaves the loader's rate at once.
void CSimBootLoader::StartReset() {
  State& s = *m_state;
  s.silentUntilMs = s.nowMs() + s.resetMs;
  m_receiver.SetBaud(s.programBaud);
}

std::optional<std::string> CSimBootLoader::OnCommand(const std::string& line) {
  std::lock_guard lock(m_state->mtx);
  State& s = *m_state;
  // Swallowed without an answer: an empty answer sends nothing.
  if (s.Quiet()) return std::string{};
  const SSimBootVersions& v = s.versions;
  if (line == "[BOOTLOADA]PING,BOOT1" || line == "[BOOTLOADA]PING,BOOT2") {
    // Switched only after the answer, so that the ping's reply still goes out at the rate the
    // sender is listening at. programBaud stays as it was for the next reset.
    m_receiver.AfterAnswer([this] { m_receiver.SetBaud(kBootLoaderBaud); });
    return "[BOOTLOADA]PING,NAV_PROG\r\n";
  }
  if (line == "[VERSION]BOOT1") return "[VERSION]BOOT1, " + v.strBoot1 + ",\r\n";
  if (line == "[VERSION]BOOT2") return "[VERSION]BOOT2, " + v.strBoot2 + ",\r\n";
  if (line == "[VERSION]")
    return "[VERSION]BOOT1, " + v.strBoot1 + ",\r\n[VERSION]BOOT2, " + v.strBoot2 + ",\r\n[VERSION]NAV, " + v.strNav +
           "\r\n";
  if (line == "[PIOVERSION]") return "[PIOVERSION]PIOBOOT " + v.strPioBoot + "\r\n[PIOVERSION]PIOAPP " + v.strPioApp + "\r\n";
  if (line == "[PRODUCTINFO]") return "[PRODUCTINFO]" + v.strProductInfo + "\r\n";
  if (line == "[RESET]" || line == "[PIORESET]") {
    StartReset();
    return std::string{};
  }
  if (line.rfind("[PORT],", 0) == 0) {
    // Skips the seven characters of "[PORT],"; atoi stops at the first character that is no digit.
    // The new rate also outlasts a reset.
    s.programBaud = std::atoi(line.c_str() + 7);
    m_receiver.SetBaud(s.programBaud);
    return std::string{};
  }
  // Unlike the empty string, which is an answer that sends nothing, this marks a line that is not
  // handled here.
  return std::nullopt;
}

CSimReceiver::FrameAnswer CSimBootLoader::OnFrame(const std::string& frame) {
  std::lock_guard lock(m_state->mtx);
  State& s = *m_state;
  s.frames.push_back(frame);
  const Board board = frame.compare(0, kNames[1].size(), kNames[1]) == 0 ? PioBoard : MainBoard;
  const std::size_t h = kNames[board].size();
  if (!FrameIsSound(frame, h) || Le16(frame, h) < 10) return {};
  const std::uint16_t length = Le16(frame, h);
  if (s.Quiet()) return {};

  const auto function = static_cast<std::uint8_t>(frame[h + 2]);
  const auto pass = static_cast<std::uint8_t>(frame[h + 3]);
  const std::uint16_t count = Le16(frame, h + 4);
  const std::uint32_t address = Le32(frame, h + 6);
  const std::string data = frame.substr(h + 10, count);
  if (count != length - 10) return {};

  // Comes after the silence check and before refusals, so muted frames use up no drop and dropped
  // ones no refusal. With two drops and a refusal set for one function, the first two frames go
  // unanswered, the third is refused and the fourth is handled.
  if (auto drop = s.drops.find(function); drop != s.drops.end() && drop->second > 0) {
    --drop->second;
    return {};
  }
  // A refusal carries the request's number plus one: a refused load, 7, is answered by 8.
  const auto refuse = [&](std::uint32_t index) {
    return CSimReceiver::FrameAnswer{BuildReply(board, static_cast<std::uint8_t>(function + 1), 0, index), {}};
  };
  if (auto refusal = s.refusals.find(function); refusal != s.refusals.end()) {
    const std::uint32_t index = refusal->second;
    s.refusals.erase(refusal);
    return refuse(index);
  }
  State::BoardState& b = s.boards[board];
  switch (function) {
    case 1:  // ping
      if (address > 1) return refuse(0);
      return {BuildReply(board, 2, 1, address), {}};
    case 3: {  // baud: answered at the old rate, then the port changes
      const int baud = static_cast<int>(address);
      if (std::find(std::begin(kBauds), std::end(kBauds), baud) == std::end(kBauds)) return refuse(1);
      return {BuildReply(board, 4, 1, address), [this, baud] { m_receiver.SetBaud(baud); }};
    }
    case 5:  // set-up
      // The address is the first byte of the range and the four data bytes give the last,
      // inclusive. The count is tested first so that Le32 has its four bytes. A new set-up forgets
      // loaded bytes but leaves the flash.
      if (count != 4 || Le32(data, 0) < address) return refuse(2);
      b.minAddress = address;
      b.maxAddress = Le32(data, 0);
      b.setUp = true;
      b.memory.clear();
      return {BuildReply(board, 6, 1, address), {}};
    case 7: {  // load data
      // For a range of 0x100 to 0x10F, four bytes at 0x10C end on the last address and are taken;
      // five are refused. Loading an address again overwrites it, so a repeated frame does no
      // harm.
      if (!b.setUp || address < b.minAddress || count == 0 || address + count - 1 > b.maxAddress) return refuse(3);
      for (std::uint16_t i = 0; i < count; ++i) b.memory[address + i] = static_cast<std::uint8_t>(data[i]);
      return {BuildReply(board, 8, 1, address, std::string(1, static_cast<char>(pass))), {}};
    }
    case 9:  // CRC check: over the whole set-up range, so a byte never loaded fails it
      if (!b.setUp || b.memory.empty() || b.memory.begin()->first != b.minAddress ||
          b.memory.rbegin()->first != b.maxAddress)
        return refuse(4);
      // No CRC is computed. Loads stay within the range, so a full count means no gaps: 0x100 to
      // 0x10F needs 16 bytes. The 64-bit sum keeps a range of all 32-bit addresses from wrapping
      // to zero.
      if (s.wrongCrc || b.memory.size() != std::uint64_t{b.maxAddress} - b.minAddress + 1) return refuse(5);
      return {BuildReply(board, 10, 1, 0), {}};
    case 11: {  // program flash: working, erased (the main board only), working, written
      // Needs a set-up but not a passed CRC check. The whole run of replies goes out as one
      // string: six frames for the main board, five for the other.
      if (!b.setUp) return refuse(6);
      std::string answer;
      for (int i = 0; i < kWorkingReplies; ++i) answer += BuildReply(board, 19, 1, 0);
      if (board == MainBoard) answer += BuildReply(board, 14, 1, 0);
      for (int i = 0; i < kWorkingReplies; ++i) answer += BuildReply(board, 19, 1, 0);
      answer += BuildReply(board, 16, 1, 0);
      for (const auto& [at, byte] : b.memory) b.flash[at] = byte;
      return {answer, {}};
    }
    case 17:  // reset: answered, then silent while the board restarts its program
      // Takes the lock itself: OnFrame only returns this function, and its own lock is released by
      // then.
      return {BuildReply(board, 18, 1, 0), [this] {
                std::lock_guard lock(m_state->mtx);
                StartReset();
              }};
    default:
      return refuse(100);
  }
}
