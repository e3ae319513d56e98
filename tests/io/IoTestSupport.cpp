/*
 * Backs the I/O tests with process-wide state they can read from their own thread while device
 * threads fill it. Received packets and fake writes go into file-level lists, each behind its own
 * mutex, and the readers return copies. Both lists outlive the devices that fed them, so a test
 * resets them to start from empty. The replaced operator new and delete serve the whole program
 * and feed the set behind the live packet count. The log builders produce the same bytes for the
 * same arguments.
 */
#include "tests/io/IoTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_set>

#include "io/TVXVeviROPacket.h"
#include "io/TVXVeviROPacketStore.h"
#include "io/VeviROStatus.h"
#include "platform/Sync.h"
#include "tests/common/FrameBuilder.h"

namespace {

std::mutex g_collectMutex;
std::vector<CollectedPacket> g_collected;

int Collect(int /*handle*/, CTVXVeviROPacketBatch& batch) {
  std::lock_guard lock(g_collectMutex);
  for (std::size_t i = 0; i < batch.Size(); ++i) {
    // The length is passed along with the pointer, so zero bytes inside a binary packet are kept.
    g_collected.push_back({batch[i].source, batch[i].kind,
                           std::string(reinterpret_cast<const char*>(batch.Bytes(i)), batch[i].length)});
  }
  return 0;
}

std::mutex g_fakeMutex;
std::vector<FakeWrite> g_fakeWrites;
std::atomic<int> g_fakeAlive{0};

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The condition is tested before the clock, so even a timeout of 0 checks it once.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

VeviROReceiveCallback PacketCollector::Callback() { return &Collect; }

void PacketCollector::Reset() {
  std::lock_guard lock(g_collectMutex);
  g_collected.clear();
}

std::vector<CollectedPacket> PacketCollector::Packets() {
  std::lock_guard lock(g_collectMutex);
  return g_collected;
}

std::size_t PacketCollector::Count() {
  std::lock_guard lock(g_collectMutex);
  return g_collected.size();
}

// ---- heap packet copies -------------------------------------------------------------------------
// The program's own operator new and delete remember every block of exactly the size of a packet,
// which is what a heap copy handed to a window is (queue nodes and other objects differ in size),
// and count the blocks taken.

namespace {

// Built on first use, because operator new can run before this file's globals are set up, and
// never deleted, because operator delete can still run while static objects are being destroyed.
// The set below follows the same rule.
std::mutex& LiveMutex() {
  static std::mutex* pMutex = new std::mutex;
  return *pMutex;
}

std::unordered_set<void*>& LiveSet() {
  static auto* pSet = new std::unordered_set<void*>;
  return *pSet;
}

// Set while this thread works on the live set. The set allocates and frees its own nodes through
// the operators below, which would otherwise lock the same non-recursive mutex again.
thread_local bool t_bInside = false;
std::atomic<std::uint64_t> g_nPacketBlocks{0};

void* Allocate(std::size_t size) {
  // malloc(0) may return null, which operator new would take for a failure, so an empty request
  // gets one byte.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p != nullptr && size == sizeof(CTVXVeviROPacket) && !t_bInside) {
    ++g_nPacketBlocks;
    t_bInside = true;
    {
      std::lock_guard lock(LiveMutex());
      LiveSet().insert(p);
    }
    t_bInside = false;
  }
  return p;
}

void Free(void* p) {
  if (p == nullptr) {
    return;
  }
  if (!t_bInside) {
    t_bInside = true;
    {
      std::lock_guard lock(LiveMutex());
      // The size isn't known here, so every pointer is looked up; erasing one that was never
      // recorded does nothing. This must come before the free: afterwards another thread could get
      // the same address and record it, and a late erase would lose that live block.
      LiveSet().erase(p);
    }
    t_bInside = false;
  }
  std::free(p);
}

}  // namespace

std::size_t LivePacketCopies() {
  // The blocks the packet store keeps are deleted packets. (Asked first: the store frees blocks
  // under its own lock, and the operator delete below takes the live set's lock.)
  const std::size_t kept = CTVXVeviROPacketStore::GetKeptBlocks();
  std::lock_guard lock(LiveMutex());
  // Kept blocks have not come through operator delete, so they are still in the set: 5 recorded
  // with 2 kept gives 3 live copies.
  return LiveSet().size() - kept;
}

std::uint64_t PacketBlocksAllocated() { return g_nPacketBlocks; }

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) {
    return p;
  }
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) {
    return p;
  }
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }

// ---- fake port device ---------------------------------------------------------------------------

struct FakePortDevice::Impl {
  CEvent stop{true};
};

FakePortDevice::FakePortDevice() : m_pImpl(new Impl) { ++g_fakeAlive; }

FakePortDevice::~FakePortDevice() {
  // The order matters: the status makes further writes fail, the event lets ThreadLoop return so
  // that the join can end, and the event's owner is deleted only once no thread waits on it.
  SetStatus(VEVIRO_CLOSING);
  m_pImpl->stop.SetEvent();
  JoinThread();
  delete m_pImpl;
  --g_fakeAlive;
}

int FakePortDevice::Write(CTVXVeviROPacket packet, int* pnWritten) {
  return WriteRaw(packet.GetText(), packet.GetLength(), pnWritten);
}

int FakePortDevice::WriteRaw(const char* pBytes, int nLength, int* pnWritten) {
  // A refused write records nothing and leaves pnWritten untouched.
  if (GetStatus() != VEVIRO_OPEN) {
    return VEVIRO_ERROR;
  }
  std::lock_guard lock(g_fakeMutex);
  g_fakeWrites.push_back({GetDeviceHandle(), std::string(pBytes, static_cast<std::size_t>(nLength))});
  if (pnWritten != nullptr) {
    *pnWritten = nLength;
  }
  return VEVIRO_OK;
}

int FakePortDevice::Configure(const char* pszSettings, bool) {
  const std::string settings = pszSettings ? pszSettings : "";
  // Saved before the check, so refused settings are also what GetSettings returns and Open
  // searches. Null counts as empty text.
  SetSavedSettings(settings);
  const bool bad = settings.find("BAD") != std::string::npos;
  // A reconfiguration of an open device leaves it open, as the serial port does.
  if (!bad && GetStatus() == VEVIRO_OPEN) {
    return VEVIRO_CONFIGURED;
  }
  SetStatus(bad ? VEVIRO_BAD_SETTINGS : VEVIRO_CONFIGURED);
  return GetStatus();
}

int FakePortDevice::GetSettings(char* pBuffer, unsigned nSize) {
  const std::string settings = GetSavedSettings();
  // The terminating zero needs room too: 5 characters fail with a size of 5 and fit with 6.
  if (pBuffer == nullptr || nSize <= settings.size()) {
    return VEVIRO_ERROR;
  }
  std::memcpy(pBuffer, settings.c_str(), settings.size() + 1);
  return GetStatus();
}

int FakePortDevice::Open() {
  if (GetSavedSettings().find("NOOPEN") != std::string::npos) {
    SetStatus(VEVIRO_ERROR);
  } else {
    SetStatus(VEVIRO_OPEN);
  }
  return GetStatus();
}

void FakePortDevice::Close() { SetStatus(VEVIRO_CLOSED); }

void FakePortDevice::ThreadLoop() { m_pImpl->stop.Wait(-1); }

void FakePortDevice::RegisterTypes() {
  const VeviRODeviceFactory factory = []() -> std::unique_ptr<CTVXVeviRODevice> {
    return std::make_unique<FakePortDevice>();
  };
  RegisterVeviRODeviceType(DEVICE_TYPE_COM, factory);
  RegisterVeviRODeviceType(DEVICE_TYPE_POLLING, factory);
  RegisterVeviRODeviceType(DEVICE_TYPE_ETHERNET, factory);
}

std::vector<FakeWrite> FakePortDevice::Writes() {
  std::lock_guard lock(g_fakeMutex);
  return g_fakeWrites;
}

void FakePortDevice::ResetWrites() {
  std::lock_guard lock(g_fakeMutex);
  g_fakeWrites.clear();
}

int FakePortDevice::Alive() { return g_fakeAlive; }

// ---- logs ---------------------------------------------------------------------------------------

std::string NmeaSentence(const std::string& body) {
  unsigned char sum = 0;
  for (const char c : body) {
    // The checksum is the XOR of the body alone, without "$" and "*": "AB" gives 0x41 ^ 0x42 =
    // 0x03, so the sentence is "$AB*03" and CR LF.
    sum ^= static_cast<unsigned char>(c);
  }
  char tail[8];
  std::snprintf(tail, sizeof(tail), "*%02X\r\n", sum);
  return "$" + body + tail;
}

std::string BuildReceiverLog(int frames, std::vector<std::string>* pNames) {
  std::string log;
  for (int i = 0; i < frames; ++i) {
    // Each extra follows its frame when the index matches. Indexes 0 to 4 give PVT1B; PVT1B and an
    // NMEA sentence; MEAS1B; PVT1B and "[OK]"; PVT1B and stray bytes. Index 18 gets both "[OK]"
    // and stray bytes.
    const std::string name = i % 3 == 2 ? "[MEAS1B]" : "[PVT1B]";
    FrameBuilder builder(name);
    builder.Version(1).Week(static_cast<std::uint16_t>(2200 + i)).TowMs(static_cast<std::uint32_t>(1000 * i));
    // The padding varies the frame length, from 40 to 339 zeros: index 8 gives 40 + 296 = 336,
    // index 9 wraps to 40 + 33 = 73.
    builder.U32(static_cast<std::uint32_t>(i)).Zeros(static_cast<std::size_t>(40 + (i * 37) % 300));
    log += builder.BuildString();
    if (pNames != nullptr) {
      pNames->push_back(name);
    }
    if (i % 4 == 1) {
      log += NmeaSentence("GPGGA,1200" + std::to_string(i) + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,,");
    }
    if (i % 5 == 3) {
      log += "[OK]\r\n";
      if (pNames != nullptr) {
        pNames->push_back("[OK]");
      }
    }
    if (i % 7 == 4) {
      // These seven bytes hold no "[" or "$", so they start neither a bracketed frame nor a
      // sentence, and pNames gets no entry for them.
      log += std::string("\x01\x02junk\xff", 7);
    }
  }
  return log;
}
