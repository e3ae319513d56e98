#pragma once
// The I/O core: one object per process, owned by the connection manager. It creates, configures,
// opens, controls and destroys devices and log streams, hands out device handles, receives every
// packet that any device completes, writes it to the log streams routed to its device, queues it,
// and runs the dispatch thread that posts it to the subscribed windows. It also wraps outgoing
// command texts into packets for a device's write operation.
//
// The receive road, one packet from the wire to a window:
//   1. A device thread reads (a serial read, a datagram, a 2048-byte chunk of a playback file) and
//      feeds the bytes to its stream processor, the framer. The serial and Ethernet threads hold
//      the device's read lock from the feed to the last delivery of that read.
//   2. The framer cuts the bytes into packets of at most 2048 bytes; the device takes all of a
//      read's packets from it at once, stamps them with its handle and hands the batch to
//      OnDevicePackets, which, under the queue lock, writes each packet to the log streams routed
//      to its source (stream-table lock), then appends the batch to the receive queue (swapping its
//      buffers with a spare batch, so nothing is copied) and signals the packet event once.
//   3. The dispatch thread swaps the whole queue into its own list under the queue lock, then,
//      holding no queue lock, per packet: notes it in the link watch (its own lock, alone),
//      delivers it by name, then to "ALL" (registry lock only while it copies the matching
//      entries), posting a heap copy to each window once the window's thread queue has room within
//      VEVIRO_WINDOW_COPIES.
//   4. The window's thread (the GUI thread) handles WM_TVX_RX_PACKET and deletes the copy; a post
//      that fails (a dead window) frees the copy at once and is counted.
//   What the road holds is bounded whatever a device brings: the receive queue holds about
//   VEVIRO_RECEIVE_QUEUE_BYTES (the list the dispatch thread delivers as much again) and each
//   window thread's queue VEVIRO_WINDOW_COPIES copies. A live device cannot be asked to wait: a
//   batch it hands over while the queue has no room for it is dropped whole on its way to the
//   windows, and counted (GetLiveDrops); the log streams have it all the same, since they are
//   written before the queue. A playback is paced by its file, not by a receiver, so it waits for
//   delivery instead: its batches enter through OnPlaybackPackets, its reading thread waits while
//   the receive queue is full, and nothing of it is dropped. A playback opened held (the connection
//   manager opens it so) reads nothing until StartDevice, so its listeners can subscribe first.
//   Side road: the Ethernet device hands each datagram, before framing, to its raw hook
//   (OnRawBytes), which writes it into the raw-forwarding log stream under the queue lock.
//   Outgoing: the GUI thread's write finds the device under the device-table lock and writes
//   outside it; the serial devices queue for their thread, the Ethernet device sends at once.
//
// What the road keeps warm, and when it lets go of it (told here only; the constants,
// GetReceiveHold, the dispatch loop, the packet store and io/README.md point here):
//   - While batches keep coming, the dispatch thread keeps the buffers of the batches it delivered
//     for the next ones (at most MAX_SPARE_BATCHES spare batches), and the packet store keeps the
//     blocks of the copies the windows deleted for the next copies (at most
//     VEVIRO_KEPT_PACKET_BLOCKS): once warm, a busy road (a playback at full pace above all)
//     neither copies nor allocates on its way.
//   - The road is flooded when a live batch is dropped, or when the queue and the list being
//     delivered hold as much as the queue's bound (a burst the road took whole warmed as much as
//     one it had to drop from). The flood is over once the road was not flooded for
//     VEVIRO_FLOOD_SETTLE_MS and the queue is delivered.
//   - Once a flood is over, or a playback has closed and the queue is delivered, the dispatch
//     thread frees all it keeps warm and hands the free heap back to the system, busy link or not;
//     GetReceiveHold counts these releases.
//   - Once no batch came for VEVIRO_KEEP_WARM_MS it frees all it keeps warm as well, without
//     handing the heap back: a silent link needs nothing warm, and what the tail of a flood warmed
//     after the flood was over goes back too.
//
// Invariants:
//   - Every received byte leaves the framer in exactly one packet, in arrival order; a playback
//     ends with what the framer still held, as raw bytes, then the 4-byte end packet "EOF\0".
//   - A log stream records every packet of its route, in the order the devices handed them over,
//     whether or not the windows get them.
//   - A packet crosses threads only as a copy; whoever holds a copy owns it.
//   - Handles are never reused, so a packet of a closed device matches no later subscription.
//   - Devices and streams are created, closed and destroyed only on the manager's thread (the GUI
//     thread); a write keeps its device alive through a shared reference.
//   - The dispatch thread never takes the device-table lock; it waits for room in a window's
//     queue, a wait a quit request ends. No device thread waits for the dispatch thread but a
//     playback's.
//   - No lock is held while a thread is joined, nor while a device waits for its line or socket.
//   - Connection-change notices are never dropped for a living listener: a refused post waits in
//     the manager and is posted again.
//
// Lock order (the only orders in which two are held together; take them left to right):
//   registry -> device table                      (subscribing on every open device)
//   stream table -> device table -> device state  (hooking and unhooking a raw route)
//   device read lock -> receive queue             (delivery from the serial and Ethernet threads)
//   receive queue -> stream table                 (a log stream written on the way to the queue,
//                                                  and the raw hook writing into a log)
//   stream table -> device state -> file lock     (a log stream writing a packet)
//   device state -> device write lock             (the Ethernet socket made or closed under a send)
//   Each framer's own lock is innermost: nothing is taken while it is held.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "io/TVXLock.h"
#include "io/TVXVeviROCallBackSubscriber.h"
#include "io/TVXVeviRODevice.h"
#include "io/TVXVeviROMessageThrottle.h"
#include "io/TVXVeviROPacket.h"
#include "platform/Thread.h"
#include "platform/Window.h"

// Internal-failure numbers of the core.
inline constexpr int VEVIRO_ERROR_DISPATCH_EXCEPTION = 90;
inline constexpr int VEVIRO_ERROR_DISPATCH_WAIT = 91;

// The bounds of the receive road. The receive queue takes a live device's batch only while it has
// room for it within VEVIRO_RECEIVE_QUEUE_BYTES (the packets' bytes with their bookkeeping; an
// empty queue takes any batch), and a playback's reading thread waits while the queue holds that
// much. The dispatch thread posts its copies to a window only while that window's thread queue
// holds fewer than VEVIRO_WINDOW_COPIES messages (far below the queue's own bound, so that other
// posts still find room), waiting for the window otherwise.
inline constexpr std::size_t VEVIRO_RECEIVE_QUEUE_BYTES = std::size_t{1} << 20;
inline constexpr std::size_t VEVIRO_WINDOW_COPIES = 1024;
// How long the road goes unflooded before a flood is over, and how long no batch comes before what
// the road keeps warm is freed (the rule they serve: the head of this file).
inline constexpr int VEVIRO_FLOOD_SETTLE_MS = 500;
inline constexpr int VEVIRO_KEEP_WARM_MS = 500;

// The room "GETPOS" needs: the decimal digits of any 64-bit position and the terminator.
inline constexpr std::size_t VEVIRO_POSITION_TEXT_SIZE = 21;

class CLinkWatch;

class CTVXVeviRO {
 public:
  CTVXVeviRO();
  CTVXVeviRO(const CTVXVeviRO&) = delete;
  CTVXVeviRO& operator=(const CTVXVeviRO&) = delete;
  // Closes every device and log stream (each one's thread stopped and joined), stops and joins
  // the dispatch thread and discards the packets still queued. Holds no lock while it waits.
  virtual ~CTVXVeviRO();

  // Starts the dispatch thread; the manager does so right after construction.
  bool StartThread(ThreadPriority priority = ThreadPriority::Normal);

  // Devices. A playback file opened held reads nothing until StartDevice.
  bool OpenDevice(int nType, const char* pszSettings, int* pnHandle, bool bHeld = false);
  // Lets a playback opened held begin; VEVIRO_ERROR for a handle that is no open playback.
  int StartDevice(int nHandle);
  int CloseDevice(int nHandle);
  int ConfigureDevice(int nHandle, const char* pszSettings);
  // Playback control: "PAUSE", "RESUME", "REWIND", "FORWARD", "GETPOS" (writes the 64-bit position
  // as decimal text into the buffer, which holds nBufferSize bytes), "SETPOS" (reads a decimal
  // position from the buffer).
  int ControlDevice(int nHandle, const char* pszCommand, char* pBuffer, std::size_t nBufferSize);
  // A command or byte block of any length: up to 2048 bytes as one packet, a longer block handed
  // to the device whole. VEVIRO_ERROR when the handle is not open, there are no bytes or the
  // device refused them.
  int WriteCommand(int nHandle, const char* pBytes, int nLength);
  int WritePacket(int nHandle, const CTVXVeviROPacket& packet);
  // The device, or null. Only for calls made while no other thread can close it (the GUI thread).
  CTVXVeviRODevice* FindDevice(int nHandle);
  // Handles of the open devices (never log streams), in opening order.
  std::vector<int> GetOpenDevices();

  // Log streams.
  bool OpenStream(int nType, const char* pszSettings, int nRoute, int* pnHandle, bool bRawForward);
  int CloseStream(int nHandle, bool bUnhookRoute, int nRoute);
  // New settings for an open stream: a log moves to the file they name. VEVIRO_CONFIGURED when
  // the stream took them and opened its new file; the failing status otherwise (VEVIRO_ERROR when
  // the new file could not be created or the old one lost its last bytes), or VEVIRO_NO_DEVICE.
  int ConfigureStream(int nHandle, const char* pszSettings);
  int WriteStream(int nHandle, const char* pBytes, int nLength);
  // The stream's status, or VEVIRO_NO_DEVICE.
  int GetStreamStatus(int nHandle);
  // The errno of the write that failed the stream, 0 while none has or when there is no stream.
  int GetStreamWriteError(int nHandle);

  // Subscriptions.
  int SubscribeWindow(int nDevice, const std::string& strKey, int nMode, HWND hWnd);
  int SubscribeThread(int nDevice, const std::string& strKey, int nMode, DWORD nThreadId);
  void UnsubscribeWindow(int nDevice, const std::string& strKey, HWND hWnd);
  void UnsubscribeThread(int nDevice, const std::string& strKey, DWORD nThreadId);
  // With pPosts, copies for windows are gathered there to be posted together.
  bool DispatchPacket(const CTVXVeviROPacket& packet, bool bToAll, CTVXVeviROPostBatch* pPosts = nullptr);

  // The receive callback of every device: writes the batch's packets to the log streams routed to
  // their source, then queues them (leaving the batch empty) and wakes the dispatch thread, or,
  // when the queue has no room for them, drops them and counts them. A playback's batches come
  // through OnPlaybackPackets and are always queued: its reading thread waits for room instead.
  static int OnDevicePackets(int nHandle, CTVXVeviROPacketBatch& batch);
  static int OnPlaybackPackets(int nHandle, CTVXVeviROPacketBatch& batch);

  // What live devices' batches lost on their way to the windows since the process started: the
  // packets the receive queue had no room for, and their bytes. The log streams recorded them.
  struct SLiveDrops {
    std::uint64_t nPackets = 0;
    std::uint64_t nBytes = 0;
  };
  static SLiveDrops GetLiveDrops();
  // What the receive road holds, in bytes of packets with their bookkeeping: in the queue, in the
  // list the dispatch thread is delivering, the most of both together since the core was made, and
  // what it keeps warm for the next batches and copies; and how often it has freed that and handed
  // the free heap back to the system (when: the head of this file).
  struct SReceiveHold {
    std::size_t nQueued = 0;
    std::size_t nDelivering = 0;
    std::size_t nPeak = 0;
    std::size_t nKept = 0;
    std::uint64_t nReleases = 0;
  };
  static SReceiveHold GetReceiveHold();

  // How often, since the process started, a playback's reading thread waited for room in the
  // receive queue and the dispatch thread waited for room in a window's queue.
  struct SPlaybackWaits {
    std::uint64_t nReading = 0;
    std::uint64_t nDelivering = 0;
  };
  static SPlaybackWaits GetPlaybackWaits();
  // The raw hook of a device recorded raw by a log stream.
  static int OnRawBytes(int nRoute, const char* pBytes, std::uint32_t* pnCount);

  void SetThrottleLimit(int nLimit);
  int GetThrottleLimit();

  // The link watch the dispatch thread tells of every packet before it delivers it (none: not
  // told). Set before the thread starts; the watch outlives the core.
  void SetLinkWatch(CLinkWatch* pWatch) { m_pLinkWatch = pWatch; }

 private:
  // Shared so that a write can keep its device alive without holding the device-table lock
  // while the device sends.
  using DevicePtr = std::shared_ptr<CTVXVeviRODevice>;
  // The open device of a handle, or null; taken under the device-table lock, used outside it.
  DevicePtr FindDevicePtr(int nHandle);

  // Builds, starts, configures and opens a device; null when any step failed (the device is then
  // already closed and destroyed).
  DevicePtr CreateOpenDevice(int nType, const char* pszSettings, int nHandle, int nRoute, bool bReceive,
                             ThreadPriority priority, bool bHeld = false);
  static void DestroyDevices(std::vector<DevicePtr> devices);
  static void QueueBatch(CTVXVeviROPacketBatch& batch, bool bLossless);
  // Under the queue lock: every packet of the batch to the log streams routed to its source.
  void WriteToStreams(const CTVXVeviROPacketBatch& batch);
  void DispatchLoop();
  void DeliverOne(const CTVXVeviROPacket& packet, CTVXVeviROPostBatch& posts);

  CTVXCriticalSection m_csDevices;
  CTVXCriticalSection m_csStreams;
  std::vector<DevicePtr> m_lstDevices;
  std::vector<DevicePtr> m_lstStreams;
  std::map<int, CTVXVeviRODevice*> m_mapDevices;
  std::map<int, CTVXVeviRODevice*> m_mapStreams;
  CTVXVeviROMessageThrottle m_throttle;
  CLinkWatch* m_pLinkWatch = nullptr;
  std::atomic<bool> m_bRawForward{false};
  CThread m_thread;
};

// The one core of the process, or null. Guarded by the receive-queue lock.
extern CTVXVeviRO* g_pVeviRO;
