#pragma once
// Subscriptions: windows (and, in principle, threads) receive packets by subscribing a message
// name on a device. The process-wide registry maps message names to subscriptions; delivery of
// one packet posts a heap copy to every subscriber of its name (or of "ALL") on its device.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Window.h"

class CTVXVeviROPacket;

// A packet delivered to a window: wParam 0 (or a record, below), lParam the address of a heap copy
// of the packet, which the receiving window owns and deletes.
inline constexpr UINT WM_TVX_RX_PACKET = WM_USER + 100;

// Delivery modes of a subscription.
inline constexpr int DELIVERY_SEND_DECODED = 1;
inline constexpr int DELIVERY_POST_NAMED = 2;
inline constexpr int DELIVERY_POST_PACKET = 3;
inline constexpr int DELIVERY_POST_DECODED = 4;
inline constexpr int DELIVERY_POST_DECODED_ALT = 5;

// The key that receives every packet of a device.
inline constexpr const char* SUBSCRIPTION_KEY_ALL = "ALL";

class CTVXVeviROCallBackSubscriber {
 public:
  CTVXVeviROCallBackSubscriber(std::string strKey, HWND hWnd, DWORD nThreadId, int nDevice, int nMode);
  CTVXVeviROCallBackSubscriber(const CTVXVeviROCallBackSubscriber&) = default;
  CTVXVeviROCallBackSubscriber& operator=(const CTVXVeviROCallBackSubscriber&) = default;
  virtual ~CTVXVeviROCallBackSubscriber() = default;

  HWND GetWindow() const { return m_hWnd; }
  const std::string& GetKey() const { return m_strKey; }
  DWORD GetThread() const { return m_nThreadId; }
  int GetDevice() const { return m_nDevice; }
  void SetDevice(int nDevice) { m_nDevice = nDevice; }
  int GetMode() const { return m_nMode; }

 private:
  HWND m_hWnd;
  std::string m_strKey;
  DWORD m_nThreadId;
  int m_nDevice;
  int m_nMode;
};

// What travels in wParam beside a packet copy for the named and decoded delivery modes; the
// receiver deletes it with the packet.
class CTVXVeviRODeliveryRecord {
 public:
  virtual ~CTVXVeviRODeliveryRecord() = default;
};

// Mode 2: the packet's message name as 8-bit text.
class CTVXVeviRONameRecord : public CTVXVeviRODeliveryRecord {
 public:
  explicit CTVXVeviRONameRecord(std::string strName) : m_strName(std::move(strName)) {}
  const std::string& GetName() const { return m_strName; }

 private:
  std::string m_strName;
};

// Modes 1, 4 and 5: the record a codec handler decoded from the packet.
class CTVXVeviRODecodedRecord : public CTVXVeviRODeliveryRecord {
 public:
  static constexpr std::size_t SIZE = 2056;
  unsigned char* GetData() { return m_abData; }

 private:
  unsigned char m_abData[SIZE] = {};
};

// Frees what a WM_TVX_RX_PACKET carries.
void FreeRxPacketPayload(WPARAM wParam, LPARAM lParam);
// Registers WM_TVX_RX_PACKET with the windowing layer as carrying an owned payload, so that copies
// posted to a window that dies before handling them are freed at once. Idempotent; the core calls
// it when it is constructed.
void RegisterRxPacketMessage();

// Packet copies for DELIVERY_POST_PACKET gathered during the delivery of a run of packets and
// posted together, so that each window thread's queue is locked and its thread woken once per run
// instead of once per copy. Order is kept: the copies reach every thread's queue in the order they
// were added. A copy whose post is refused is freed and counted as a refused post is.
class CTVXVeviROPostBatch {
 public:
  CTVXVeviROPostBatch() = default;
  CTVXVeviROPostBatch(const CTVXVeviROPostBatch&) = delete;
  CTVXVeviROPostBatch& operator=(const CTVXVeviROPostBatch&) = delete;
  // Posts what is still gathered.
  ~CTVXVeviROPostBatch();

  // Takes ownership of the copy.
  void Add(HWND hWnd, CTVXVeviROPacket* pCopy);
  std::size_t Size() const { return m_lstPosts.size(); }
  // For copies that must not be refused: from now on each Flush first waits until every window
  // thread they go to has room for them within nLimit queued messages, or cancelled answers true;
  // each wait begun counts one in *pnWaits (none: not counted). nLimit 0: posts at once (a full
  // queue then refuses).
  void SetRoomLimit(std::size_t nLimit, std::function<bool()> cancelled, std::atomic<std::uint64_t>* pnWaits);
  void Flush();

 private:
  std::vector<PostedMessage> m_lstPosts;
  std::size_t m_nRoomLimit = 0;
  std::function<bool()> m_cancelled;
  std::atomic<std::uint64_t>* m_pnWaits = nullptr;
};

// The registry. Subscribe and unsubscribe come from the connection manager's thread; delivery
// from the dispatch thread.
class CTVXVeviROSubscriptionRegistry {
 public:
  // Lists the handles of the devices that are open at this moment; called under the registry
  // lock, so it may take the device-table lock (registry lock, then device-table lock).
  using OpenDeviceLister = std::function<std::vector<int>()>;
  // Decodes a packet for the decoding delivery modes; answers the codec's result (0 or 9 is
  // success).
  using PacketDecoder = std::function<int(const CTVXVeviROPacket&, CTVXVeviRODecodedRecord&)>;

  static int SubscribeWindow(int nDevice, const std::string& strKey, int nMode, HWND hWnd,
                             const OpenDeviceLister& listOpenDevices);
  static int SubscribeThread(int nDevice, const std::string& strKey, int nMode, DWORD nThreadId,
                             const OpenDeviceLister& listOpenDevices);
  static void UnsubscribeWindow(int nDevice, const std::string& strKey, HWND hWnd);
  static void UnsubscribeThread(int nDevice, const std::string& strKey, DWORD nThreadId);
  // With pPosts, DELIVERY_POST_PACKET copies are gathered there instead of posted one by one
  // (any other mode posts what is gathered first, so order is kept); the answer then does not
  // know whether those posts succeed.
  static bool DispatchPacket(const CTVXVeviROPacket& packet, bool bToAll, const PacketDecoder& decode,
                             CTVXVeviROPostBatch* pPosts = nullptr);

  // The entries of a key, in registry order.
  static std::vector<CTVXVeviROCallBackSubscriber> GetEntries(const std::string& strKey);
};
