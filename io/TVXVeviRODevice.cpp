/*
 * Holds what the devices have in common: state shared between the callers' threads and the worker
 * thread, the start and end of that worker, and a table of factories by device type. The accessors
 * copy a value in or out under the state lock, so no caller holds it afterwards. A derived device
 * supplies ThreadLoop, which CreateThread runs, and its destructor ends it through EndThread. The
 * receive room lets a device thread pause until the queue has space.
 */
#include "io/TVXVeviRODevice.h"

#include <array>
#include <mutex>

#include "io/TVXErrorCounters.h"
#include "io/VeviROStatus.h"

CTVXVeviRODevice::CTVXVeviRODevice() : m_nStatus(VEVIRO_CLOSED) { ResetErrorCounters(); }

CTVXVeviRODevice::~CTVXVeviRODevice() {
  // A derived destructor that forgot to join would leave a thread running on freed memory;
  // joining here is too late to be safe but still better than that.
  m_thread.Join();
}

void CTVXVeviRODevice::SetReceiveCallback(VeviROReceiveCallback pfnCallback) {
  CTVXLock lock(&m_csState, true);
  m_pfnReceive = pfnCallback;
}

void CTVXVeviROReceiveRoom::SetFull(bool bFull) {
  if (bFull) {
    m_evRoom.ResetEvent();
  } else {
    m_evRoom.SetEvent();
  }
}

// When there is room already this answers true at once, without counting a wait or looking at
// cancel.
bool CTVXVeviROReceiveRoom::Wait(CEvent& cancel) {
  if (m_evRoom.IsSet()) {
    return true;
  }
  ++m_nWaits;
  std::array<CEvent*, 2> events{&m_evRoom, &cancel};
  // Index 0 is the room event; cancel, at index 1, or any other result answers false.
  return WaitForMultipleEvents(events, -1) == 0;
}

void CTVXVeviRODevice::SetReceiveRoom(CTVXVeviROReceiveRoom* pRoom) {
  CTVXLock lock(&m_csState, true);
  m_pReceiveRoom = pRoom;
}

CTVXVeviROReceiveRoom* CTVXVeviRODevice::GetReceiveRoom() {
  CTVXLock lock(&m_csState, true);
  return m_pReceiveRoom;
}

void CTVXVeviRODevice::SetRawHook(VeviRORawHook pfnHook) {
  CTVXLock lock(&m_csState, true);
  m_pfnRawHook = pfnHook;
}

int CTVXVeviRODevice::Pause() { return VEVIRO_ERROR; }
int CTVXVeviRODevice::Resume() { return VEVIRO_ERROR; }
int CTVXVeviRODevice::Rewind() { return VEVIRO_ERROR; }
int CTVXVeviRODevice::Step() { return VEVIRO_ERROR; }
// The position is left unwritten, so a caller must check the result before using it.
int CTVXVeviRODevice::GetPos64(std::uint64_t*) { return VEVIRO_ERROR; }
int CTVXVeviRODevice::GetPos(int*) { return VEVIRO_ERROR; }
int CTVXVeviRODevice::SetPos64(std::int64_t) { return VEVIRO_ERROR; }
int CTVXVeviRODevice::SetPos(int) { return VEVIRO_ERROR; }

int CTVXVeviRODevice::GetWriteError() { return 0; }

// The defaults give 0 bytes at rate 0, so check the rate before dividing by it.
SVeviROWriteBacklog CTVXVeviRODevice::GetWriteBacklog() { return {}; }

int CTVXVeviRODevice::GetStatus() {
  CTVXLock lock(&m_csState, true);
  return m_nStatus;
}

// Also called with the state lock already held, as in the Ethernet device's Open, so that lock
// must stay re-entrant.
void CTVXVeviRODevice::SetStatus(int nStatus) {
  CTVXLock lock(&m_csState, true);
  m_nStatus = nStatus;
}

int CTVXVeviRODevice::GetDeviceHandle() {
  CTVXLock lock(&m_csState, true);
  return m_nDeviceHandle;
}

void CTVXVeviRODevice::SetDeviceHandle(int nHandle) {
  CTVXLock lock(&m_csState, true);
  m_nDeviceHandle = nHandle;
}

int CTVXVeviRODevice::GetRouteHandle() {
  CTVXLock lock(&m_csState, true);
  return m_nRouteHandle;
}

void CTVXVeviRODevice::SetRouteHandle(int nHandle) {
  CTVXLock lock(&m_csState, true);
  m_nRouteHandle = nHandle;
}

void CTVXVeviRODevice::SetRawForward(bool bRawForward) {
  CTVXLock lock(&m_csState, true);
  m_bRawForward = bRawForward;
}

bool CTVXVeviRODevice::GetRawForward() {
  CTVXLock lock(&m_csState, true);
  return m_bRawForward;
}

VeviRORawHook CTVXVeviRODevice::GetRawHook() {
  CTVXLock lock(&m_csState, true);
  return m_pfnRawHook;
}

VeviROReceiveCallback CTVXVeviRODevice::GetReceiveCallback() {
  CTVXLock lock(&m_csState, true);
  return m_pfnReceive;
}

CTVXVeviROStringParser* CTVXVeviRODevice::GetParser() {
  CTVXLock lock(&m_csState, true);
  return &m_parser;
}

int CTVXVeviRODevice::GetParserIndex() {
  CTVXLock lock(&m_csState, true);
  return m_nParserIndex;
}

void CTVXVeviRODevice::SetParserIndex(int nIndex) {
  CTVXLock lock(&m_csState, true);
  m_nParserIndex = nIndex;
}

void CTVXVeviRODevice::SetSavedSettings(const std::string& strSettings) {
  CTVXLock lock(&m_csState, true);
  m_strSavedSettings = strSettings;
}

std::string CTVXVeviRODevice::GetSavedSettings() {
  CTVXLock lock(&m_csState, true);
  return m_strSavedSettings;
}

// ThreadLoop is virtual and the thread keeps this pointer: start it only on a fully constructed
// device, and join it before the derived part is destroyed.
bool CTVXVeviRODevice::CreateThread(ThreadPriority priority) {
  return m_thread.Start([this] { ThreadLoop(); }, priority);
}

void CTVXVeviRODevice::JoinThread() { m_thread.Join(); }

void CTVXVeviRODevice::EndThread(std::atomic<bool>& bStop, const std::function<void()>& wake) {
  {
    // The lock is released before the join below, since a worker that needs it to finish would
    // otherwise deadlock with this thread.
    CTVXLock lock(GetStateLock());
    bStop = true;
  }
  SetStatus(VEVIRO_CLOSING);
  // The flag must be up before the wake, or the worker could rouse, see no stop and sleep again.
  wake();
  JoinThread();
}

namespace {
std::mutex g_mtxFactories;
// Indexed by device type, 0 to 4; a type 5 would need a larger array. Unregistered slots stay
// null.
std::array<VeviRODeviceFactory, 5> g_apfnFactories{};
}  // namespace

void RegisterVeviRODeviceType(int nDeviceType, VeviRODeviceFactory pfnFactory) {
  if (nDeviceType < 0 || nDeviceType >= static_cast<int>(g_apfnFactories.size())) {
    return;
  }
  std::lock_guard<std::mutex> lock(g_mtxFactories);
  // Registering a type again replaces its earlier factory.
  g_apfnFactories[static_cast<std::size_t>(nDeviceType)] = pfnFactory;
}

VeviRODeviceFactory FindVeviRODeviceFactory(int nDeviceType) {
  if (nDeviceType < 0 || nDeviceType >= static_cast<int>(g_apfnFactories.size())) {
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_mtxFactories);
  return g_apfnFactories[static_cast<std::size_t>(nDeviceType)];
}
