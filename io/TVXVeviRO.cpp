#include "io/TVXVeviRO.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstring>

#include "io/LinkWatch.h"
#include "io/TVXErrorCounters.h"
#include "io/TVXVeviROCodec.h"
#include "io/TVXVeviRODeviceFile.h"
#include "io/TVXVeviROKivoStreamProc.h"
#include "io/TVXVeviROPacketStore.h"
#include "io/VeviROStatus.h"
#include "platform/Sync.h"

CTVXVeviRO* g_pVeviRO = nullptr;

namespace {

// The receive queue: packets received and not yet taken by the dispatch thread, oldest first,
// across all devices, as the batches the devices handed over. Its lock also guards g_pVeviRO.
// A device's batch enters by swapping buffers with a spare one, and the dispatch thread returns
// the batches it has delivered as spares, so while batches keep coming a packet's trip through the
// queue neither copies nor allocates once the buffers are warm.
struct SQueuedBatch {
  CTVXVeviROPacketBatch batch;
  // A playback's: the dispatch thread counts its waits for the windows as a playback's.
  bool bLossless = false;
};
CTVXCriticalSection g_csPacketQueue;
std::vector<SQueuedBatch> g_lstPacketQueue;
std::vector<SQueuedBatch> g_lstSpareBatches;
// What the packets in the queue take (QueuedSize), and the room a playback waits for while they
// reach the bound; what the list the dispatch thread delivers takes, and the most of both together.
// Guarded by the queue lock.
std::size_t g_nQueuedBytes = 0;
std::size_t g_nDeliveringBytes = 0;
std::size_t g_nPeakBytes = 0;
CTVXVeviROReceiveRoom g_receiveRoom;
// How often the dispatch thread waited for room in a window's queue for a playback's copies.
std::atomic<std::uint64_t> g_nDeliveryWaits{0};
// What live batches the queue had no room for lost on their way to the windows.
std::atomic<std::uint64_t> g_nDroppedPackets{0};
std::atomic<std::uint64_t> g_nDroppedBytes{0};
// The marks by which the dispatch thread frees what it keeps warm (the rule: the head of
// TVXVeviRO.h): a playback closed; the road flooded, and when it last was, on the steady clock;
// and the count of its releases.
std::atomic<bool> g_bReleaseBuffers{false};
std::atomic<bool> g_bFlooded{false};
std::atomic<std::int64_t> g_nLastFloodMs{0};
std::atomic<std::uint64_t> g_nReleases{0};
// Spares kept beyond this many are freed: a burst must not hold its memory for ever.
constexpr std::size_t MAX_SPARE_BATCHES = 64;
constexpr std::size_t MAX_GATHERED_POSTS = 256;
static_assert(VEVIRO_KEPT_PACKET_BLOCKS >= VEVIRO_WINDOW_COPIES + MAX_GATHERED_POSTS,
              "the packet store keeps what a window thread's queue and the posts gathered hold together");

// The dispatch thread's events, all manual-reset: quit, packet queued, loop ended.
CEvent g_evQuit{true};
CEvent g_evPacket{true};
CEvent g_evLoopEnded{true};

// Handles come from one process-wide counter, for devices and log streams alike, from 1 upward,
// never reused (also not when an open fails).
std::atomic<int> g_nLastDeviceHandle{0};

// The byte-frame codecs offered every outgoing command and used by the decoding delivery modes.
// The system registers no handler, so commands leave as text and nothing is decoded.
const CTVXVeviROCodec& Codec() {
  static const CTVXVeviROCodec codec;
  return codec;
}

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Under the queue lock: what the road holds now may be the most it held.
void NotePeak() { g_nPeakBytes = std::max(g_nPeakBytes, g_nQueuedBytes + g_nDeliveringBytes); }

ThreadPriority DevicePriority(int nType) {
  return nType == DEVICE_TYPE_COM || nType == DEVICE_TYPE_POLLING ? ThreadPriority::AboveNormal
                                                                   : ThreadPriority::Normal;
}

}  // namespace

CTVXVeviRO::CTVXVeviRO() {
  RegisterRxPacketMessage();
  ResetErrorCounters();
  g_evQuit.ResetEvent();
  g_evPacket.ResetEvent();
  g_evLoopEnded.ResetEvent();
  CTVXLock lock(&g_csPacketQueue, true);
  g_lstPacketQueue.clear();
  g_nQueuedBytes = 0;
  g_nDeliveringBytes = 0;
  g_nPeakBytes = 0;
  g_receiveRoom.SetFull(false);
  // A core starts from a quiet road, whatever an earlier one left.
  g_bReleaseBuffers = false;
  g_bFlooded = false;
  g_pVeviRO = this;
}

CTVXVeviRO::~CTVXVeviRO() {
  try {
    // Devices and streams leave the tables under their locks and are destroyed outside them:
    // destroying one joins its thread, and no lock may be held while that waits.
    std::vector<DevicePtr> devices;
    {
      CTVXLock lock(&m_csDevices, true);
      devices.swap(m_lstDevices);
      m_mapDevices.clear();
    }
    DestroyDevices(std::move(devices));
    std::vector<DevicePtr> streams;
    {
      CTVXLock lock(&m_csStreams, true);
      streams.swap(m_lstStreams);
      m_mapStreams.clear();
    }
    DestroyDevices(std::move(streams));
    g_evQuit.SetEvent();
    m_thread.Join();
  } catch (...) {
    CountError(VEVIRO_ERROR_DISPATCH_EXCEPTION);
  }
  CTVXLock lock(&g_csPacketQueue, true);
  // Discarded with its storage: nothing of the core outlives it.
  std::vector<SQueuedBatch>().swap(g_lstPacketQueue);
  std::vector<SQueuedBatch>().swap(g_lstSpareBatches);
  g_nQueuedBytes = 0;
  g_nDeliveringBytes = 0;
  g_receiveRoom.SetFull(false);
  g_pVeviRO = nullptr;
}

bool CTVXVeviRO::StartThread(ThreadPriority priority) {
  return m_thread.Start([this] { DispatchLoop(); }, priority);
}

void CTVXVeviRO::DestroyDevices(std::vector<DevicePtr> devices) {
  // In opening order; each destructor stops its thread and releases its port, socket or file.
  for (DevicePtr& device : devices) {
    device.reset();
  }
}

CTVXVeviRO::DevicePtr CTVXVeviRO::CreateOpenDevice(int nType, const char* pszSettings, int nHandle, int nRoute,
                                                   bool bReceive, ThreadPriority priority, bool bHeld) {
  DevicePtr device;
  if (nType == DEVICE_TYPE_FILE) {
    auto file = std::make_unique<CTVXVeviRODeviceFile>();
    if (bHeld) {
      file->Hold();
    }
    device = std::move(file);
  } else if (const VeviRODeviceFactory pfnFactory = FindVeviRODeviceFactory(nType)) {
    device = pfnFactory();
  }
  if (!device) {
    return nullptr;
  }
  // The handle is in place before the thread starts, so the thread never sees a device without it.
  device->SetDeviceHandle(nHandle);
  device->SetRouteHandle(nRoute);
  if (!device->CreateThread(priority)) {
    return nullptr;
  }
  if (bReceive && nType == DEVICE_TYPE_FILE) {
    // A playback waits for delivery instead of piling its file up in memory, and none of its
    // packets is dropped.
    device->SetReceiveCallback(&CTVXVeviRO::OnPlaybackPackets);
    device->SetReceiveRoom(&g_receiveRoom);
  } else if (bReceive) {
    device->SetReceiveCallback(&CTVXVeviRO::OnDevicePackets);
  }
  int nStatus = device->Configure(pszSettings, false);
  if (nStatus == VEVIRO_CONFIGURED) {
    nStatus = device->Open();
  }
  if (nStatus != VEVIRO_OPEN) {
    device->Close();
    return nullptr;
  }
  return device;
}

bool CTVXVeviRO::OpenDevice(int nType, const char* pszSettings, int* pnHandle, bool bHeld) {
  const int nHandle = ++g_nLastDeviceHandle;
  DevicePtr device = CreateOpenDevice(nType, pszSettings, nHandle, -1, true, DevicePriority(nType), bHeld);
  if (!device) {
    return false;
  }
  if (pnHandle != nullptr) {
    *pnHandle = nHandle;
  }
  CTVXLock lock(&m_csDevices, true);
  m_mapDevices[nHandle] = device.get();
  m_lstDevices.push_back(std::move(device));
  return true;
}

int CTVXVeviRO::StartDevice(int nHandle) {
  CTVXLock lock(&m_csDevices, true);
  const auto it = m_mapDevices.find(nHandle);
  auto* pFile = it == m_mapDevices.end() ? nullptr : dynamic_cast<CTVXVeviRODeviceFile*>(it->second);
  return pFile != nullptr ? pFile->Start() : VEVIRO_ERROR;
}

int CTVXVeviRO::CloseDevice(int nHandle) {
  DevicePtr device;
  {
    CTVXLock lock(&m_csDevices, true);
    if (m_mapDevices.erase(nHandle) == 0) {
      return VEVIRO_OK;
    }
    const auto it = std::find_if(m_lstDevices.begin(), m_lstDevices.end(),
                                 [nHandle](const DevicePtr& p) { return p->GetDeviceHandle() == nHandle; });
    if (it != m_lstDevices.end()) {
      device = std::move(*it);
      m_lstDevices.erase(it);
    }
  }
  if (device) {
    const bool bPlayback = device->GetReceiveRoom() != nullptr;
    device->Close();
    device.reset();
    if (bPlayback) {
      g_bReleaseBuffers = true;
      g_evPacket.SetEvent();
    }
  }
  return VEVIRO_OK;
}

int CTVXVeviRO::ConfigureDevice(int nHandle, const char* pszSettings) {
  CTVXLock lock(&m_csDevices, true);
  const auto it = m_mapDevices.find(nHandle);
  if (it == m_mapDevices.end()) {
    return VEVIRO_NO_DEVICE;
  }
  return it->second->Configure(pszSettings, true);
}

int CTVXVeviRO::ControlDevice(int nHandle, const char* pszCommand, char* pBuffer, std::size_t nBufferSize) {
  if (pszCommand == nullptr) {
    return VEVIRO_ERROR;
  }
  CTVXLock lock(&m_csDevices, true);
  const auto it = m_mapDevices.find(nHandle);
  if (it == m_mapDevices.end()) {
    return VEVIRO_ERROR;
  }
  CTVXVeviRODevice* pDevice = it->second;
  const std::string_view command(pszCommand);
  if (command == "PAUSE") {
    return pDevice->Pause();
  }
  if (command == "RESUME") {
    return pDevice->Resume();
  }
  if (command == "REWIND") {
    return pDevice->Rewind();
  }
  if (command == "FORWARD") {
    return pDevice->Step();
  }
  if (command == "GETPOS") {
    if (pBuffer == nullptr || nBufferSize == 0) {
      return VEVIRO_ERROR;
    }
    std::uint64_t nPosition = 0;
    const int nResult = pDevice->GetPos64(&nPosition);
    if (nResult != VEVIRO_OK) {
      return nResult;
    }
    char text[VEVIRO_POSITION_TEXT_SIZE];
    const auto [end, ec] = std::to_chars(text, text + sizeof(text) - 1, nPosition);
    const std::size_t nLength = static_cast<std::size_t>(end - text);
    // Never past the caller's buffer: a position that does not fit is an error, not an overrun.
    if (ec != std::errc() || nLength + 1 > nBufferSize) {
      pBuffer[0] = '\0';
      return VEVIRO_ERROR;
    }
    std::memcpy(pBuffer, text, nLength);
    pBuffer[nLength] = '\0';
    return nResult;
  }
  if (command == "SETPOS") {
    if (pBuffer == nullptr || nBufferSize == 0) {
      return VEVIRO_ERROR;
    }
    const char* pEnd = pBuffer + strnlen(pBuffer, nBufferSize);
    std::int64_t nPosition = 0;
    const auto [end, ec] = std::from_chars(pBuffer, pEnd, nPosition);
    if (ec != std::errc() || end == pBuffer) {
      return VEVIRO_ERROR;
    }
    return pDevice->SetPos64(nPosition);
  }
  return VEVIRO_ERROR;
}

CTVXVeviRO::DevicePtr CTVXVeviRO::FindDevicePtr(int nHandle) {
  CTVXLock lock(&m_csDevices, true);
  const auto it = std::find_if(m_lstDevices.begin(), m_lstDevices.end(),
                               [nHandle](const DevicePtr& p) { return p->GetDeviceHandle() == nHandle; });
  return it == m_lstDevices.end() ? nullptr : *it;
}

int CTVXVeviRO::WriteCommand(int nHandle, const char* pBytes, int nLength) {
  // The device-table lock is not held while the device writes: an Ethernet send may wait for its
  // connection, and subscriptions and the receive road need the table meanwhile.
  const DevicePtr device = FindDevicePtr(nHandle);
  if (!device || pBytes == nullptr || nLength <= 0) {
    return VEVIRO_ERROR;
  }
  if (nLength > static_cast<int>(VEVIRO_PACKET_SIZE)) {
    // More than one packet holds (a firmware loader's frame): the device takes it whole or not at
    // all, so no cut block is ever reported as sent.
    return device->WriteRaw(pBytes, nLength, nullptr);
  }
  const auto nCount = static_cast<std::uint16_t>(nLength);
  CTVXVeviROPacket packet;
  if (Codec().EncodeToPacket(pBytes, nCount, packet) == 0) {
    return device->Write(packet, nullptr);
  }
  if (CTVXVeviROKivoStreamProc::MakeCommandPacket(pBytes, nCount, packet) == VEVIRO_PACKETS_READY) {
    return device->Write(packet, nullptr);
  }
  return VEVIRO_ERROR;
}

int CTVXVeviRO::WritePacket(int nHandle, const CTVXVeviROPacket& packet) {
  const DevicePtr device = FindDevicePtr(nHandle);
  if (!device) {
    return VEVIRO_NO_DEVICE;
  }
  return device->Write(packet, nullptr);
}

CTVXVeviRODevice* CTVXVeviRO::FindDevice(int nHandle) {
  CTVXLock lock(&m_csDevices, true);
  const auto it = m_mapDevices.find(nHandle);
  return it == m_mapDevices.end() ? nullptr : it->second;
}

std::vector<int> CTVXVeviRO::GetOpenDevices() {
  std::vector<int> handles;
  CTVXLock lock(&m_csDevices, true);
  for (const DevicePtr& device : m_lstDevices) {
    handles.push_back(device->GetDeviceHandle());
  }
  return handles;
}

bool CTVXVeviRO::OpenStream(int nType, const char* pszSettings, int nRoute, int* pnHandle, bool bRawForward) {
  if (pnHandle != nullptr) {
    *pnHandle = 0;
  }
  if (nType != DEVICE_TYPE_COM && nType != DEVICE_TYPE_FILE && nType != DEVICE_TYPE_POLLING) {
    return false;
  }
  const int nHandle = ++g_nLastDeviceHandle;
  DevicePtr stream = CreateOpenDevice(nType, pszSettings, nHandle, nRoute, false, ThreadPriority::Normal);
  if (!stream) {
    return false;
  }
  if (pnHandle != nullptr) {
    *pnHandle = nHandle;
  }
  CTVXLock lock(&m_csStreams, true);
  if (bRawForward) {
    if (CTVXVeviRODevice* pRouteDevice = FindDevice(nRoute)) {
      pRouteDevice->SetRawHook(&CTVXVeviRO::OnRawBytes);
      pRouteDevice->SetRouteHandle(nHandle);
      stream->SetRawForward(true);
      m_bRawForward = true;
    }
  }
  m_mapStreams[nHandle] = stream.get();
  m_lstStreams.push_back(std::move(stream));
  return true;
}

int CTVXVeviRO::CloseStream(int nHandle, bool bUnhookRoute, int nRoute) {
  DevicePtr stream;
  {
    CTVXLock lock(&m_csStreams, true);
    if (m_mapStreams.erase(nHandle) == 0) {
      return VEVIRO_OK;
    }
    const auto it = std::find_if(m_lstStreams.begin(), m_lstStreams.end(),
                                 [nHandle](const DevicePtr& p) { return p->GetDeviceHandle() == nHandle; });
    if (it != m_lstStreams.end()) {
      stream = std::move(*it);
      m_lstStreams.erase(it);
    }
    if (bUnhookRoute) {
      if (CTVXVeviRODevice* pRouteDevice = FindDevice(nRoute)) {
        pRouteDevice->SetRawHook(nullptr);
        pRouteDevice->SetRouteHandle(-1);
      }
      if (stream) {
        stream->SetRawForward(false);
      }
      m_bRawForward = false;
    }
  }
  if (stream) {
    stream->Close();
    stream.reset();
  }
  return VEVIRO_OK;
}

int CTVXVeviRO::ConfigureStream(int nHandle, const char* pszSettings) {
  CTVXLock lock(&m_csStreams, true);
  const auto it = m_mapStreams.find(nHandle);
  if (it == m_mapStreams.end()) {
    return VEVIRO_NO_DEVICE;
  }
  CTVXVeviRODevice* pStream = it->second;
  const int nStatus = pStream->Configure(pszSettings, true);
  if (nStatus != VEVIRO_CONFIGURED) {
    return nStatus;
  }
  // Moving the log to its new file. A new file that cannot be created leaves the stream without
  // one, and an old file whose last bytes could not be written lost its tail: either way the
  // caller must hear of it (the new file, when it opened, records all the same).
  const int nOpened = pStream->Open();
  if (m_bRawForward) {
    pStream->SetRawForward(true);
  }
  return nOpened == VEVIRO_OPEN ? VEVIRO_CONFIGURED : VEVIRO_ERROR;
}

int CTVXVeviRO::WriteStream(int nHandle, const char* pBytes, int nLength) {
  CTVXLock lock(&m_csStreams, true);
  const auto it = m_mapStreams.find(nHandle);
  if (it == m_mapStreams.end()) {
    return VEVIRO_NO_DEVICE;
  }
  return it->second->WriteRaw(pBytes, nLength, nullptr);
}

int CTVXVeviRO::GetStreamStatus(int nHandle) {
  CTVXLock lock(&m_csStreams, true);
  const auto it = m_mapStreams.find(nHandle);
  return it == m_mapStreams.end() ? VEVIRO_NO_DEVICE : it->second->GetStatus();
}

int CTVXVeviRO::GetStreamWriteError(int nHandle) {
  CTVXLock lock(&m_csStreams, true);
  const auto it = m_mapStreams.find(nHandle);
  return it == m_mapStreams.end() ? 0 : it->second->GetWriteError();
}

int CTVXVeviRO::SubscribeWindow(int nDevice, const std::string& strKey, int nMode, HWND hWnd) {
  return CTVXVeviROSubscriptionRegistry::SubscribeWindow(nDevice, strKey, nMode, hWnd,
                                                         [this] { return GetOpenDevices(); });
}

int CTVXVeviRO::SubscribeThread(int nDevice, const std::string& strKey, int nMode, DWORD nThreadId) {
  return CTVXVeviROSubscriptionRegistry::SubscribeThread(nDevice, strKey, nMode, nThreadId,
                                                         [this] { return GetOpenDevices(); });
}

void CTVXVeviRO::UnsubscribeWindow(int nDevice, const std::string& strKey, HWND hWnd) {
  CTVXVeviROSubscriptionRegistry::UnsubscribeWindow(nDevice, strKey, hWnd);
}

void CTVXVeviRO::UnsubscribeThread(int nDevice, const std::string& strKey, DWORD nThreadId) {
  CTVXVeviROSubscriptionRegistry::UnsubscribeThread(nDevice, strKey, nThreadId);
}

bool CTVXVeviRO::DispatchPacket(const CTVXVeviROPacket& packet, bool bToAll, CTVXVeviROPostBatch* pPosts) {
  return CTVXVeviROSubscriptionRegistry::DispatchPacket(
      packet, bToAll,
      [](const CTVXVeviROPacket& p, CTVXVeviRODecodedRecord& record) {
        return Codec().DecodePacket(p, record.GetData(), static_cast<std::uint16_t>(CTVXVeviRODecodedRecord::SIZE));
      },
      pPosts);
}

int CTVXVeviRO::OnDevicePackets(int /*nHandle*/, CTVXVeviROPacketBatch& batch) {
  QueueBatch(batch, false);
  return 0;
}

int CTVXVeviRO::OnPlaybackPackets(int /*nHandle*/, CTVXVeviROPacketBatch& batch) {
  QueueBatch(batch, true);
  return 0;
}

void CTVXVeviRO::QueueBatch(CTVXVeviROPacketBatch& batch, bool bLossless) {
  if (batch.Empty()) {
    return;
  }
  CTVXLock lock(&g_csPacketQueue, true);
  if (g_pVeviRO == nullptr) {
    return;
  }
  // The log has every packet, whether or not the windows get it: written here, before the queue,
  // and in the order the devices hand their batches over.
  g_pVeviRO->WriteToStreams(batch);
  const std::size_t nSize = batch.QueuedSize();
  if (!bLossless && !g_lstPacketQueue.empty() && g_nQueuedBytes + nSize > VEVIRO_RECEIVE_QUEUE_BYTES) {
    // A live device brings more than the windows take: what has no room goes no further, counted.
    g_nDroppedPackets += batch.Size();
    g_nDroppedBytes += batch.ByteSize();
    g_nLastFloodMs = SteadyMs();
    g_bFlooded = true;
    batch.Clear();
    return;
  }
  if (g_lstSpareBatches.empty()) {
    g_lstPacketQueue.emplace_back();
  } else {
    g_lstPacketQueue.push_back(std::move(g_lstSpareBatches.back()));
    g_lstSpareBatches.pop_back();
  }
  SQueuedBatch& queued = g_lstPacketQueue.back();
  queued.batch.Swap(batch);
  queued.bLossless = bLossless;
  g_nQueuedBytes += nSize;
  NotePeak();
  if (g_nQueuedBytes + g_nDeliveringBytes >= VEVIRO_RECEIVE_QUEUE_BYTES) {
    // A burst the road took whole warmed as many buffers as one it had to drop from.
    g_nLastFloodMs = SteadyMs();
    g_bFlooded = true;
  }
  if (g_nQueuedBytes >= VEVIRO_RECEIVE_QUEUE_BYTES) {
    g_receiveRoom.SetFull(true);
  }
  g_evPacket.SetEvent();
}

void CTVXVeviRO::WriteToStreams(const CTVXVeviROPacketBatch& batch) {
  if (m_bRawForward) {
    return;
  }
  CTVXLock lock(&m_csStreams, true);
  if (m_lstStreams.empty()) {
    return;
  }
  CTVXVeviROPacket packet;
  for (std::size_t i = 0; i < batch.Size(); ++i) {
    batch.CopyTo(i, packet);
    for (const DevicePtr& stream : m_lstStreams) {
      const int nRoute = stream->GetRouteHandle();
      if (nRoute == -1 || nRoute == packet.GetSourceHandle()) {
        stream->Write(packet, nullptr);
      }
    }
  }
}

CTVXVeviRO::SPlaybackWaits CTVXVeviRO::GetPlaybackWaits() {
  return {g_receiveRoom.GetWaits(), g_nDeliveryWaits.load()};
}

CTVXVeviRO::SLiveDrops CTVXVeviRO::GetLiveDrops() { return {g_nDroppedPackets.load(), g_nDroppedBytes.load()}; }

CTVXVeviRO::SReceiveHold CTVXVeviRO::GetReceiveHold() {
  CTVXLock lock(&g_csPacketQueue, true);
  std::size_t nKept = g_lstSpareBatches.capacity() * sizeof(SQueuedBatch) + CTVXVeviROPacketStore::GetKeptBytes();
  for (const SQueuedBatch& spare : g_lstSpareBatches) {
    nKept += spare.batch.HeldSize();
  }
  return {g_nQueuedBytes, g_nDeliveringBytes, g_nPeakBytes, nKept, g_nReleases.load()};
}

int CTVXVeviRO::OnRawBytes(int nRoute, const char* pBytes, std::uint32_t* pnCount) {
  CTVXLock lock(&g_csPacketQueue, true);
  if (g_pVeviRO == nullptr || pnCount == nullptr) {
    return VEVIRO_NO_DEVICE;
  }
  return g_pVeviRO->WriteStream(nRoute, pBytes, static_cast<int>(*pnCount));
}

void CTVXVeviRO::SetThrottleLimit(int nLimit) { m_throttle.SetLimit(nLimit); }

int CTVXVeviRO::GetThrottleLimit() { return m_throttle.GetLimit(); }

void CTVXVeviRO::DeliverOne(const CTVXVeviROPacket& packet, CTVXVeviROPostBatch& posts) {
  if (m_pLinkWatch) m_pLinkWatch->Note(packet);
  DispatchPacket(packet, false, &posts);
  DispatchPacket(packet, true, &posts);
}

void CTVXVeviRO::DispatchLoop() {
  const std::array<CEvent*, 2> events{&g_evQuit, &g_evPacket};
  std::vector<SQueuedBatch> local;
  CTVXVeviROPacket packet;
  // Spare batches are kept warm for the next ones.
  bool bKeeping = false;
  for (;;) {
    // While it keeps buffers warm, or after a flood, the wait also ends once nothing came for a
    // while, to free them. (Woken by time after a flood, it finds the flood over and frees all.)
    int nWaitMs = bKeeping ? VEVIRO_KEEP_WARM_MS : -1;
    if (g_bFlooded) {
      nWaitMs = nWaitMs < 0 ? VEVIRO_FLOOD_SETTLE_MS : std::min(nWaitMs, VEVIRO_FLOOD_SETTLE_MS);
    }
    const int nWoken = WaitForMultipleEvents(events, nWaitMs);
    if (nWoken == 0) {
      break;
    }
    if (nWoken != 1 && nWoken != WAIT_TIMEOUT) {
      CountError(VEVIRO_ERROR_DISPATCH_WAIT);
      continue;
    }
    try {
      g_evPacket.ResetEvent();
      {
        CTVXLock lock(&g_csPacketQueue, true);
        local.swap(g_lstPacketQueue);
        g_nDeliveringBytes = g_nQueuedBytes;
        g_nQueuedBytes = 0;
        g_receiveRoom.SetFull(false);
      }
      // The copies' blocks are kept for the next copies as long as the batches' buffers are.
      if (!local.empty()) {
        CTVXVeviROPacketStore::Keep(true);
      }
      // A quit request ends delivery between packets; what is left is discarded. The copies for
      // windows go out together once the batches taken are delivered (and at most
      // MAX_GATHERED_POSTS at a time, so a long round does not keep the windows waiting), each run
      // once its windows' queues have room for it (a post per batch would wake every window for each
      // of a playback's small batches). A run ends where live and playback batches meet, so that
      // only a playback's waits for room are counted as delivery waits.
      CTVXVeviROPostBatch posts;
      for (std::size_t n = 0; n < local.size(); ++n) {
        const SQueuedBatch& queued = local[n];
        const CTVXVeviROPacketBatch& batch = queued.batch;
        if (n == 0 || queued.bLossless != local[n - 1].bLossless) {
          posts.Flush();
          posts.SetRoomLimit(VEVIRO_WINDOW_COPIES, [] { return g_evQuit.IsSet(); },
                             queued.bLossless ? &g_nDeliveryWaits : nullptr);
        }
        for (std::size_t i = 0; i < batch.Size() && !g_evQuit.IsSet(); ++i) {
          batch.CopyTo(i, packet);
          DeliverOne(packet, posts);
          if (posts.Size() >= MAX_GATHERED_POSTS) {
            posts.Flush();
          }
        }
      }
      posts.Flush();
    } catch (...) {
      CountError(VEVIRO_ERROR_DISPATCH_EXCEPTION);
    }
    for (SQueuedBatch& queued : local) {
      queued.batch.Clear();
    }
    bool bFree = false;
    bool bRelease = false;
    {
      CTVXLock lock(&g_csPacketQueue, true);
      g_nDeliveringBytes = 0;
      const bool bSettled = g_bFlooded && SteadyMs() - g_nLastFloodMs >= VEVIRO_FLOOD_SETTLE_MS;
      const bool bHandBack = g_bReleaseBuffers || bSettled;
      if (g_lstPacketQueue.empty() && (bHandBack || nWoken == WAIT_TIMEOUT)) {
        g_bReleaseBuffers = false;
        if (bSettled) g_bFlooded = false;
        std::vector<SQueuedBatch>().swap(g_lstSpareBatches);
        std::vector<SQueuedBatch>().swap(g_lstPacketQueue);
        std::vector<SQueuedBatch>().swap(local);
        bFree = true;
        bRelease = bHandBack;
      }
      while (!local.empty() && g_lstSpareBatches.size() < MAX_SPARE_BATCHES) {
        g_lstSpareBatches.push_back(std::move(local.back()));
        local.pop_back();
      }
      bKeeping = g_lstSpareBatches.capacity() > 0;
    }
    local.clear();
    if (bFree) {
      CTVXVeviROPacketStore::Keep(false);
    }
    if (bRelease) {
      // The allocator keeps what was freed for its next allocations, and a flood freed plenty: the
      // free pages go back to the system.
      malloc_trim(0);
      ++g_nReleases;
    }
  }
  {
    CTVXLock lock(&g_csPacketQueue, true);
    g_lstPacketQueue.clear();
    g_nQueuedBytes = 0;
    g_nDeliveringBytes = 0;
    g_receiveRoom.SetFull(false);
  }
  CTVXVeviROPacketStore::Keep(false);
  g_evLoopEnded.SetEvent();
}
