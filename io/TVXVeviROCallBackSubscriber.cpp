#include "io/TVXVeviROCallBackSubscriber.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

#include "io/TVXErrorCounters.h"
#include "io/TVXLock.h"
#include "io/TVXVeviROPacket.h"
#include "io/VeviROStatus.h"

namespace {

// The process-wide registry: message name (compared exactly) to subscriptions, entries of one key
// in the order they were added (a multimap inserts equal keys at the end of their range).
std::multimap<std::string, CTVXVeviROCallBackSubscriber> g_mapSubscriptions;
CTVXMutex g_mtxSubscriptions;
// Raised under the registry lock at every change, so a deliverer can tell that the entries it
// copied earlier are still the registry's.
std::atomic<std::uint64_t> g_nRegistryVersion{0};

// The entries of each key as the delivering thread last copied them. A copy is used only while
// the registry has not changed since; until then it is exactly what copying under the lock would
// give, without the lock and the copy per packet.
using EntryList = std::shared_ptr<const std::vector<CTVXVeviROCallBackSubscriber>>;
struct SEntryCache {
  std::uint64_t nVersion = ~std::uint64_t{0};
  std::unordered_map<std::string, EntryList> entries;
  // Deliveries of this thread in progress (a handler reached by sending can deliver again), and
  // the lists dropped from the cache meanwhile: a list stays alive until no delivery of this
  // thread can still be walking it, without counting each use on the shared pointer (an atomic
  // operation per packet and key).
  int nDepth = 0;
  std::vector<EntryList> lstRetired;
};
thread_local SEntryCache t_cache;
// Names a receiver invents (any bracketed text is one) must not grow the cache without bound.
constexpr std::size_t MAX_CACHED_KEYS = 256;

// Marks a delivery of this thread in progress while it lives.
class CEntryCachePin {
 public:
  CEntryCachePin() { ++t_cache.nDepth; }
  ~CEntryCachePin() {
    if (--t_cache.nDepth == 0) {
      t_cache.lstRetired.clear();
    }
  }
  CEntryCachePin(const CEntryCachePin&) = delete;
  CEntryCachePin& operator=(const CEntryCachePin&) = delete;
};

// Valid while a CEntryCachePin of this thread lives.
const std::vector<CTVXVeviROCallBackSubscriber>& CachedEntries(const std::string& strKey) {
  SEntryCache& cache = t_cache;
  if (cache.nVersion == g_nRegistryVersion.load(std::memory_order_acquire)) {
    const auto found = cache.entries.find(strKey);
    if (found != cache.entries.end()) {
      return *found->second;
    }
  }
  auto entries = std::make_shared<std::vector<CTVXVeviROCallBackSubscriber>>();
  std::uint64_t nVersion = 0;
  {
    CTVXLock lock(&g_mtxSubscriptions, true);
    nVersion = g_nRegistryVersion.load(std::memory_order_relaxed);
    const auto range = g_mapSubscriptions.equal_range(strKey);
    for (auto it = range.first; it != range.second; ++it) {
      entries->push_back(it->second);
    }
  }
  const auto retire = [&cache](EntryList& list) {
    if (list && cache.nDepth > 1) {
      cache.lstRetired.push_back(std::move(list));
    }
  };
  if (nVersion != cache.nVersion || cache.entries.size() >= MAX_CACHED_KEYS) {
    for (auto& [key, list] : cache.entries) {
      retire(list);
    }
    cache.entries.clear();
    cache.nVersion = nVersion;
  }
  EntryList& slot = cache.entries[strKey];
  retire(slot);
  slot = std::move(entries);
  return *slot;
}

// Internal-failure numbers of delivery.
constexpr int ERROR_SEND_NOT_ACCEPTED = 61;
constexpr int ERROR_SEND_EXCEPTION = 1;
constexpr int ERROR_NAMED_POST = 2;
constexpr int ERROR_NAMED_POST_RELEASED = 3;
constexpr int ERROR_NAMED_EXCEPTION = 4;
constexpr int ERROR_PACKET_POST = 5;
constexpr int ERROR_PACKET_ALLOC = 6;
constexpr int ERROR_PACKET_EXCEPTION = 7;
constexpr int ERROR_PACKET_EXCEPTION_RELEASED = 8;
constexpr int ERROR_DECODED_POST = 9;
constexpr int ERROR_DECODED_POST_RELEASED = 10;
constexpr int ERROR_DECODED_ALLOC = 11;
constexpr int ERROR_DECODED_EXCEPTION = 12;
constexpr int ERROR_DECODED_EXCEPTION_RELEASED = 13;

// A release that counts nothing more (CountError ignores negative numbers).
constexpr int ERROR_NONE = -1;

// What a codec answers for a decoded packet.
bool IsDecoded(int nResult) { return nResult == 0 || nResult == 9; }

// Frees a copy that could not be handed over, counting the release as well when it was the last
// reference (the normal case).
void FreeCopy(CTVXVeviROPacket* pCopy, int nReleasedError) {
  if (pCopy == nullptr) {
    return;
  }
  if (pCopy->Release() <= 0) {
    CountError(nReleasedError);
  }
}

int Subscribe(int nDevice, const std::string& strKey, int nMode, HWND hWnd, DWORD nThreadId,
              const CTVXVeviROSubscriptionRegistry::OpenDeviceLister& listOpenDevices) {
  CTVXLock lock(&g_mtxSubscriptions, true);
  const auto range = g_mapSubscriptions.equal_range(strKey);
  for (auto it = range.first; it != range.second; ++it) {
    const CTVXVeviROCallBackSubscriber& entry = it->second;
    if (entry.GetDevice() == nDevice && entry.GetMode() == nMode && entry.GetWindow() == hWnd &&
        entry.GetThread() == nThreadId) {
      return VEVIRO_ERROR;
    }
  }
  if (nDevice == -1) {
    // Every device open at this moment gets its own entry; devices opened later are not covered.
    for (const int nOpen : listOpenDevices ? listOpenDevices() : std::vector<int>{}) {
      g_mapSubscriptions.emplace(strKey, CTVXVeviROCallBackSubscriber(strKey, hWnd, nThreadId, nOpen, nMode));
    }
  } else {
    g_mapSubscriptions.emplace(strKey, CTVXVeviROCallBackSubscriber(strKey, hWnd, nThreadId, nDevice, nMode));
  }
  g_nRegistryVersion.fetch_add(1, std::memory_order_release);
  return VEVIRO_OK;
}

bool DeliverPostPacket(const CTVXVeviROCallBackSubscriber& entry, const CTVXVeviROPacket& packet,
                       CTVXVeviROPostBatch* pPosts) {
  if (entry.GetDevice() != packet.GetSourceHandle()) {
    return true;
  }
  CTVXVeviROPacket* pCopy = nullptr;
  try {
    pCopy = new (std::nothrow) CTVXVeviROPacket(packet);
    if (pCopy == nullptr) {
      CountError(ERROR_PACKET_ALLOC);
      return false;
    }
    if (pPosts != nullptr) {
      pPosts->Add(entry.GetWindow(), std::exchange(pCopy, nullptr));
      return true;
    }
    if (!PostMessage(entry.GetWindow(), WM_TVX_RX_PACKET, 0, reinterpret_cast<LPARAM>(pCopy))) {
      delete pCopy;
      CountError(ERROR_PACKET_POST);
      return false;
    }
    return true;
  } catch (...) {
    CountError(ERROR_PACKET_EXCEPTION);
    FreeCopy(pCopy, ERROR_PACKET_EXCEPTION_RELEASED);
    return false;
  }
}

bool DeliverPostDecoded(const CTVXVeviROCallBackSubscriber& entry, const CTVXVeviROPacket& packet, bool bToAll,
                        const CTVXVeviROSubscriptionRegistry::PacketDecoder& decode) {
  if (entry.GetDevice() != packet.GetSourceHandle()) {
    return true;
  }
  CTVXVeviROPacket* pCopy = nullptr;
  CTVXVeviRODecodedRecord* pRecord = nullptr;
  try {
    pCopy = new (std::nothrow) CTVXVeviROPacket(packet);
    if (pCopy == nullptr) {
      CountError(ERROR_DECODED_ALLOC);
      return false;
    }
    WPARAM wParam = 0;
    if (!bToAll) {
      pRecord = new CTVXVeviRODecodedRecord;
      if (!decode || !IsDecoded(decode(packet, *pRecord))) {
        delete pRecord;
        delete pCopy;
        return true;
      }
      wParam = reinterpret_cast<WPARAM>(pRecord);
    }
    if (!PostMessage(entry.GetWindow(), WM_TVX_RX_PACKET, wParam, reinterpret_cast<LPARAM>(pCopy))) {
      delete pRecord;
      CountError(ERROR_DECODED_POST);
      FreeCopy(pCopy, ERROR_DECODED_POST_RELEASED);
      return false;
    }
    return true;
  } catch (...) {
    delete pRecord;
    CountError(ERROR_DECODED_EXCEPTION);
    FreeCopy(pCopy, ERROR_DECODED_EXCEPTION_RELEASED);
    return false;
  }
}

bool DeliverPostNamed(const CTVXVeviROCallBackSubscriber& entry, const CTVXVeviROPacket& packet, bool bToAll) {
  CTVXVeviROPacket* pCopy = nullptr;
  CTVXVeviRONameRecord* pRecord = nullptr;
  try {
    pRecord = new CTVXVeviRONameRecord(packet.GetMessageName());
    pCopy = new CTVXVeviROPacket(packet);
    const WPARAM wParam = reinterpret_cast<WPARAM>(pRecord);
    const LPARAM lParam = reinterpret_cast<LPARAM>(pCopy);
    // By name the copy goes to the subscriber's thread: there is no thread queue without a
    // window here, so it reaches the windows that thread owns only through "ALL".
    const bool bPosted = bToAll && PostMessage(entry.GetWindow(), WM_TVX_RX_PACKET, wParam, lParam);
    if (!bPosted) {
      delete pRecord;
      CountError(ERROR_NAMED_POST);
      FreeCopy(pCopy, ERROR_NAMED_POST_RELEASED);
      return false;
    }
    return true;
  } catch (...) {
    delete pRecord;
    CountError(ERROR_NAMED_EXCEPTION);
    FreeCopy(pCopy, ERROR_NONE);
    return false;
  }
}

bool DeliverSendDecoded(const CTVXVeviROCallBackSubscriber& entry, const CTVXVeviROPacket& packet,
                        const CTVXVeviROSubscriptionRegistry::PacketDecoder& decode) {
  try {
    CTVXVeviRODecodedRecord record;
    if (!decode || !IsDecoded(decode(packet, record))) {
      return true;
    }
    const std::string strName = packet.GetMessageName();
    const LRESULT nAnswer = SendMessage(entry.GetWindow(), WM_TVX_RX_PACKET, reinterpret_cast<WPARAM>(strName.c_str()),
                                        reinterpret_cast<LPARAM>(record.GetData()));
    if (nAnswer != 1) {
      CountError(ERROR_SEND_NOT_ACCEPTED);
      return false;
    }
    return true;
  } catch (...) {
    CountError(ERROR_SEND_EXCEPTION);
    return false;
  }
}

}  // namespace

CTVXVeviROCallBackSubscriber::CTVXVeviROCallBackSubscriber(std::string strKey, HWND hWnd, DWORD nThreadId, int nDevice,
                                                           int nMode)
    : m_hWnd(hWnd), m_strKey(std::move(strKey)), m_nThreadId(nThreadId), m_nDevice(nDevice), m_nMode(nMode) {}

void FreeRxPacketPayload(WPARAM wParam, LPARAM lParam) {
  delete reinterpret_cast<CTVXVeviRODeliveryRecord*>(wParam);
  delete reinterpret_cast<CTVXVeviROPacket*>(lParam);
}

void RegisterRxPacketMessage() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterOwningMessage(WM_TVX_RX_PACKET, &FreeRxPacketPayload); });
}

int CTVXVeviROSubscriptionRegistry::SubscribeWindow(int nDevice, const std::string& strKey, int nMode, HWND hWnd,
                                                    const OpenDeviceLister& listOpenDevices) {
  return Subscribe(nDevice, strKey, nMode, hWnd, 0, listOpenDevices);
}

int CTVXVeviROSubscriptionRegistry::SubscribeThread(int nDevice, const std::string& strKey, int nMode, DWORD nThreadId,
                                                    const OpenDeviceLister& listOpenDevices) {
  if (nMode == DELIVERY_SEND_DECODED) {
    return VEVIRO_REJECTED;
  }
  return Subscribe(nDevice, strKey, nMode, NULL_HWND, nThreadId, listOpenDevices);
}

void CTVXVeviROSubscriptionRegistry::UnsubscribeWindow(int nDevice, const std::string& strKey, HWND hWnd) {
  CTVXLock lock(&g_mtxSubscriptions, true);
  const auto range = g_mapSubscriptions.equal_range(strKey);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.GetWindow() == hWnd && (nDevice == -1 || it->second.GetDevice() == nDevice)) {
      g_mapSubscriptions.erase(it);
      g_nRegistryVersion.fetch_add(1, std::memory_order_release);
      return;
    }
  }
}

void CTVXVeviROSubscriptionRegistry::UnsubscribeThread(int nDevice, const std::string& strKey, DWORD nThreadId) {
  CTVXLock lock(&g_mtxSubscriptions, true);
  auto [it, end] = g_mapSubscriptions.equal_range(strKey);
  while (it != end) {
    if (it->second.GetThread() == nThreadId && (nDevice == -1 || it->second.GetDevice() == nDevice)) {
      it = g_mapSubscriptions.erase(it);
      g_nRegistryVersion.fetch_add(1, std::memory_order_release);
    } else {
      ++it;
    }
  }
}

std::vector<CTVXVeviROCallBackSubscriber> CTVXVeviROSubscriptionRegistry::GetEntries(const std::string& strKey) {
  std::vector<CTVXVeviROCallBackSubscriber> entries;
  CTVXLock lock(&g_mtxSubscriptions, true);
  const auto range = g_mapSubscriptions.equal_range(strKey);
  for (auto it = range.first; it != range.second; ++it) {
    entries.push_back(it->second);
  }
  return entries;
}

CTVXVeviROPostBatch::~CTVXVeviROPostBatch() { Flush(); }

void CTVXVeviROPostBatch::Add(HWND hWnd, CTVXVeviROPacket* pCopy) {
  try {
    m_lstPosts.push_back({hWnd, WM_TVX_RX_PACKET, 0, reinterpret_cast<LPARAM>(pCopy)});
  } catch (...) {
    CountError(ERROR_PACKET_EXCEPTION);
    FreeCopy(pCopy, ERROR_PACKET_EXCEPTION_RELEASED);
  }
}

void CTVXVeviROPostBatch::SetRoomLimit(std::size_t nLimit, std::function<bool()> cancelled,
                                       std::atomic<std::uint64_t>* pnWaits) {
  m_nRoomLimit = nLimit;
  m_cancelled = std::move(cancelled);
  m_pnWaits = pnWaits;
}

void CTVXVeviROPostBatch::Flush() {
  if (m_lstPosts.empty()) {
    return;
  }
  try {
    if (m_nRoomLimit > 0) {
      // Asked as the wait begins: a wait still going on is counted already.
      bool bCounted = false;
      WaitForPostRoom(m_lstPosts, m_nRoomLimit, [this, &bCounted] {
        if (m_pnWaits != nullptr && !std::exchange(bCounted, true)) {
          ++*m_pnWaits;
        }
        return m_cancelled && m_cancelled();
      });
    }
    PostMessages(m_lstPosts);
  } catch (...) {
    CountError(ERROR_PACKET_EXCEPTION);
  }
  for (const PostedMessage& post : m_lstPosts) {
    if (!post.posted) {
      delete reinterpret_cast<CTVXVeviROPacket*>(post.lParam);
      CountError(ERROR_PACKET_POST);
    }
  }
  m_lstPosts.clear();
}

bool CTVXVeviROSubscriptionRegistry::DispatchPacket(const CTVXVeviROPacket& packet, bool bToAll,
                                                    const PacketDecoder& decode, CTVXVeviROPostBatch* pPosts) {
  const std::string strKey = bToAll ? std::string(SUBSCRIPTION_KEY_ALL) : packet.GetMessageName();
  // The lock is held only while the matching entries are copied, never while posting, so a
  // window that subscribes from its handler cannot hold up delivery. The copy is the thread's own
  // and stays valid through the loop even when a handler changes the registry meanwhile.
  CEntryCachePin pin;
  const std::vector<CTVXVeviROCallBackSubscriber>* pEntries = nullptr;
  try {
    pEntries = &CachedEntries(strKey);
  } catch (...) {
    return false;
  }
  bool bDelivered = true;
  for (const CTVXVeviROCallBackSubscriber& entry : *pEntries) {
    if (pPosts != nullptr && entry.GetMode() != DELIVERY_POST_PACKET) {
      pPosts->Flush();
    }
    switch (entry.GetMode()) {
      case DELIVERY_POST_PACKET:
        bDelivered = DeliverPostPacket(entry, packet, pPosts);
        break;
      case DELIVERY_POST_DECODED:
      case DELIVERY_POST_DECODED_ALT:
        bDelivered = DeliverPostDecoded(entry, packet, bToAll, decode);
        break;
      case DELIVERY_POST_NAMED:
        bDelivered = DeliverPostNamed(entry, packet, bToAll);
        break;
      case DELIVERY_SEND_DECODED:
        if (!bToAll) {
          bDelivered = DeliverSendDecoded(entry, packet, decode);
        }
        break;
      default:
        break;
    }
  }
  return bDelivered;
}
