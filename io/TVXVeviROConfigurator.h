#pragma once
// The connection manager: the only door from window code into the I/O library. A process-wide
// singleton that owns the I/O core, keeps ten device-handle slots (four serial ports, their four
// log streams, the playback file, the Ethernet link; -1 while closed), remembers the current serial
// port's name, and tells its listener windows about every opened or closed connection
// (WM_TVX_CONNECTION_CHANGED, posted) and every command or frame sent (WM_TVX_TX_ECHO, sent).
// Every operation is called on the GUI thread.

#include <array>
#include <cstddef>
#include <deque>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/LinkWatch.h"
#include "io/TVXVeviRO.h"
#include "platform/Window.h"

// Sent (synchronously) to each listener after an accepted write: wParam the byte count, lParam the
// address of a zero-terminated 8-bit copy of what was written, valid only during the call.
inline constexpr UINT WM_TVX_TX_ECHO = WM_USER + 101;
// Posted to each listener after a slot changed: wParam the slot's device handle as an unsigned
// 32-bit value, lParam one of the codes below.
inline constexpr UINT WM_TVX_CONNECTION_CHANGED = WM_USER + 1000;
// The device handle a connection notice carries.
inline int ConnectionDevice(WPARAM wParam) { return static_cast<int>(static_cast<std::uint32_t>(wParam)); }

inline constexpr LPARAM CONNECTION_PORT_CLOSED = 0;
inline constexpr LPARAM CONNECTION_PORT_OPENED = 1;
inline constexpr LPARAM CONNECTION_STREAM_CLOSED = 2;
inline constexpr LPARAM CONNECTION_STREAM_OPENED = 3;
inline constexpr LPARAM CONNECTION_FILE_CLOSED = 4;
inline constexpr LPARAM CONNECTION_FILE_OPENED = 5;
inline constexpr LPARAM CONNECTION_ETHERNET_CLOSED = 6;
inline constexpr LPARAM CONNECTION_ETHERNET_OPENED = 7;

// What the playback slot does: no log open, a log playing, a log paused.
inline constexpr int PLAYBACK_STOPPED = 0;
inline constexpr int PLAYBACK_PLAYING = 1;
inline constexpr int PLAYBACK_PAUSED = 2;

// The port slot (and so the stream slot) that every caller uses.
inline constexpr int RECEIVER_PORT_INDEX = 3;
inline constexpr int VEVIRO_PORT_SLOTS = 4;

class CTVXVeviROConfigurator {
 public:
  // The manager, created with its core and dispatch thread on the first call.
  static CTVXVeviROConfigurator* GetInstance();
  // Deletes the manager: every device and log stream closed, every thread stopped and joined. No
  // notification is sent.
  static void DestroyInstance();
  // The manager if one was made and not destroyed since; null otherwise (none is made).
  static CTVXVeviROConfigurator* GetExistingInstance();

  CTVXVeviROConfigurator(const CTVXVeviROConfigurator&) = delete;
  CTVXVeviROConfigurator& operator=(const CTVXVeviROConfigurator&) = delete;
  virtual ~CTVXVeviROConfigurator();

  // Serial ports.
  bool OpenPort(const std::string& strSettings, bool bOverlapped, int nPortIndex);
  bool ClosePort(int nPortIndex);
  // False when the slot is closed or the device refused the new settings (the port then stays
  // open with its old ones); the slot is closed when its device is gone.
  bool ReconfigurePort(const std::string& strSettings, int nPortIndex);
  bool IsPortOpen(int nPortIndex) const;
  bool IsCurrentPort(const std::string& strName) const;
  bool CloseAllPorts();
  int GetPortHandle(int nPortIndex) const;

  // Ethernet link.
  bool OpenEthernet(const std::string& strSettings);
  bool CloseEthernet();
  bool IsEthernetOpen() const;

  // Playback file. It begins to play once every listener has handled the opening notice (so the
  // manager's thread must go on pumping), and whoever subscribes meanwhile hears it from its start.
  bool OpenFileDevice(const std::string& strSettings);
  bool CloseFileDevice();
  bool IsFileDeviceOpen() const;
  // PLAYBACK_STOPPED, _PLAYING or _PAUSED: whether a log plays back, and whether it is paused, is
  // this one answer for every window (the frame, the playback and port dialogs, the loaders).
  int GetPlaybackState() const;
  // The playback device's handle, -1 while the slot is closed.
  int GetFileDeviceHandle() const { return m_nFileHandle; }
  // "PAUSE", "RESUME", "REWIND", "FORWARD", "GETPOS" (the position as decimal text into the buffer
  // of nBufferSize bytes), "SETPOS" (a decimal position read from the buffer).
  bool ControlFileDevice(const std::string& strCommand, char* pBuffer, std::size_t nBufferSize);
  bool ReconfigureFileDevice(const std::string& strSettings);

  // Log streams: stream slot i records for port slot i.
  bool OpenStream(const std::string& strSettings, int nPortIndex);
  bool CloseStream(int nStreamIndex);
  // False when the slot is closed or the stream could not move to the file the settings name.
  bool ReconfigureStream(const std::string& strSettings, int nStreamIndex);
  bool IsStreamOpen(int nStreamIndex) const;
  bool CloseAllStreams();

  // Subscriptions through a slot (a closed slot means every device open at this moment).
  bool SubscribePort(const std::string& strKey, HWND hWnd, int nPortIndex);
  void UnsubscribePort(const std::string& strKey, HWND hWnd, int nPortIndex);
  bool SubscribeFileDevice(const std::string& strKey, HWND hWnd);
  void UnsubscribeFileDevice(const std::string& strKey, HWND hWnd);
  bool SubscribeEthernet(const std::string& strKey, HWND hWnd);
  void UnsubscribeEthernet(const std::string& strKey, HWND hWnd);
  bool SubscribeDevice(const std::string& strKey, HWND hWnd, int nDevice);
  void UnsubscribeDevice(const std::string& strKey, HWND hWnd, int nDevice);
  bool SubscribePortMode4(const std::string& strKey, HWND hWnd, int nPortIndex);
  bool SubscribePortMode5(const std::string& strKey, HWND hWnd, int nPortIndex);
  bool SubscribeFileDeviceMode4(const std::string& strKey, HWND hWnd);
  bool SubscribeFileDeviceMode5(const std::string& strKey, HWND hWnd);
  bool SubscribePortThread(const std::string& strKey, DWORD nThreadId, int nPortIndex);
  bool SubscribeDeviceThread(const std::string& strKey, DWORD nThreadId, int nDevice);
  bool SubscribeFileDeviceThread(const std::string& strKey, DWORD nThreadId);
  bool SubscribePortThreadMode4(const std::string& strKey, DWORD nThreadId, int nPortIndex);
  bool SubscribePortThreadMode5(const std::string& strKey, DWORD nThreadId, int nPortIndex);
  bool SubscribeFileDeviceThreadMode4(const std::string& strKey, DWORD nThreadId);
  bool SubscribeFileDeviceThreadMode5(const std::string& strKey, DWORD nThreadId);
  void UnsubscribePortThread(const std::string& strKey, DWORD nThreadId, int nPortIndex);
  void UnsubscribeDeviceThread(const std::string& strKey, DWORD nThreadId, int nDevice);
  void UnsubscribeFileDeviceThread(const std::string& strKey, DWORD nThreadId);
  bool SubscribeWindow(int nDevice, const std::string& strKey, HWND hWnd, int nMode);
  bool SubscribeThread(int nDevice, const std::string& strKey, DWORD nThreadId, int nMode);
  void UnsubscribeWindow(int nDevice, const std::string& strKey, HWND hWnd);
  void UnsubscribeThread(int nDevice, const std::string& strKey, DWORD nThreadId);

  // Listener windows.
  bool AddListener(HWND hWnd);
  void RemoveListener(HWND hWnd);
  const std::vector<HWND>& GetListeners() const { return m_arrListeners; }

  // Sending; the window argument is not used. Texts go out unchanged (callers end them "\r\n").
  // The link watch notes each request a text written to the receiver's link makes (one per link it
  // goes to: each link brings its own answer).
  bool SendCommand(const std::string& strCommand, HWND hWnd, int nPortIndex);
  bool SendEthernetCommand(const std::string& strCommand, HWND hWnd);
  bool SendData(const std::uint8_t* pBytes, int nLength, HWND hWnd, int nPortIndex);
  bool SendEthernetData(const std::uint8_t* pBytes, int nLength, HWND hWnd);

  void SetThrottleLimit(int nLimit);
  int GetThrottleLimit() const;

  // Whether the receiver port is a Bluetooth link (set by the port dialog by the kind it chose).
  void SetBluetoothLink(bool bOn) { m_bBluetoothLink = bOn; }
  bool IsBluetoothLink() const { return m_bBluetoothLink; }
  bool IsBluetoothPortOpen(int nPortIndex) const { return IsBluetoothLink() && IsPortOpen(nPortIndex); }

  // The core's status of the log stream in a slot (VEVIRO_ERROR after a failed write), or
  // VEVIRO_NO_DEVICE.
  int GetStreamStatus(int nStreamIndex) const;
  // Why the log stream in a slot stopped writing: the errno of its failed write (ENOSPC for a full
  // disk), 0 while it writes or when the slot holds none.
  int GetStreamWriteError(int nStreamIndex) const;
  // The status of the device in a port slot (VEVIRO_ERROR once its line hung up or failed), or
  // VEVIRO_NO_DEVICE.
  int GetPortStatus(int nPortIndex) const;
  // What the writes to the device in a port slot still have ahead of them on its line (none while
  // the slot is closed). A sender of many lines holds back while it is large, so that what it has
  // sent is on its way rather than piled up, and it can stop when asked.
  SVeviROWriteBacklog GetPortWriteBacklog(int nPortIndex) const;
  // The bytes the receiver link has brought since it opened: the device in the port slot, the
  // Ethernet link; 0 while closed. A count that stands still is a receiver that sends nothing.
  std::uint64_t GetPortReceivedBytes(int nPortIndex) const;
  std::uint64_t GetEthernetReceivedBytes() const;
  // Both of the receiver's links together: the device in the port slot and the Ethernet link.
  std::uint64_t GetReceiverReceivedBytes(int nPortIndex) const {
    return GetPortReceivedBytes(nPortIndex) + GetEthernetReceivedBytes();
  }
  // The watch of the receiver's live links (the receiver port and the Ethernet link): the frame,
  // the dialogs and the views ask it whether the receiver is still heard.
  CLinkWatch& GetLinkWatch() { return m_linkWatch; }

 private:
  CTVXVeviROConfigurator();

  // A connection-change notice that a listener's full queue refused; it is posted again.
  struct SPendingNotice {
    HWND hWnd;
    WPARAM wParam;
    LPARAM nCode;
  };
  // How often refused notices are posted again while any wait.
  static constexpr UINT NOTICE_RETRY_MS = 50;
  static constexpr UINT_PTR NOTICE_RETRY_TIMER = 1;
  // Posted to the manager's own window behind the notices of an opened playback: when it arrives
  // every listener has handled its notice (and subscribed), so the playback may begin. wParam the
  // playback's handle.
  static constexpr UINT WM_START_PLAYBACK = WM_USER + 1;

  static bool IsSlotIndex(int nIndex) { return nIndex >= 0 && nIndex < VEVIRO_PORT_SLOTS; }
  // Connection changes reach every living listener, in order, also when a listener's queue is
  // full of packets: a refused notice waits here and is posted again from a timer.
  void PostToListeners(int nHandle, LPARAM nCode);
  void RetryNotices();
  // Once no notice waits to be posted again, posts WM_START_PLAYBACK for a playback held since it
  // opened.
  void StartHeldPlayback();
  void EchoToListeners(int nCount, const std::string& strText);
  // Closes the slot's device, posts the closing code and marks the slot closed.
  void CloseSlot(int& nSlot, LPARAM nCode);
  // Opens a device into a slot (closing what it holds first) and posts the opening code.
  bool OpenSlot(int& nSlot, int nType, const std::string& strSettings, LPARAM nClosedCode, LPARAM nOpenedCode,
                bool bHeld = false);
  // The link watch follows the receiver port's slot and the Ethernet slot.
  void WatchReceiverLinks();
  // Reconfigures the device in a slot; closes the slot when its device is gone.
  bool ReconfigureSlot(int& nSlot, const std::string& strSettings, LPARAM nClosedCode);
  bool WriteCommand(const std::string& strText, int nHandle, int nStreamIndex);
  bool WriteData(const std::uint8_t* pBytes, int nLength, int nHandle, int nStreamIndex);
  bool WriteStreamData(const char* pBytes, int nLength, int nStreamIndex);
  std::uint64_t GetReceivedBytes(int nHandle) const;

  // Outlives the core, whose dispatch thread tells it of every packet.
  CLinkWatch m_linkWatch;
  std::unique_ptr<CTVXVeviRO> m_pVeviRO;
  std::array<int, VEVIRO_PORT_SLOTS> m_nPortHandle;
  std::array<int, VEVIRO_PORT_SLOTS> m_nStreamHandle;
  int m_nFileHandle = -1;
  // The playback was paused ("PAUSE") and not resumed since; a playback opens playing.
  bool m_bFilePaused = false;
  int m_nEthernetHandle = -1;
  std::string m_strPortName;
  std::vector<HWND> m_arrListeners;
  std::deque<SPendingNotice> m_lstPendingNotices;
  // The playback opened held whose start is not posted yet, or -1.
  int m_nHeldFileHandle = -1;
  // Owns the retry timer; lives on the thread that made the manager (the GUI thread).
  HWND m_hNoticeWnd = NULL_HWND;
  bool m_bBluetoothLink = false;
};
