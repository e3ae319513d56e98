#pragma once
// The one interface through which the I/O core drives every connection (serial port, polled
// serial port, Ethernet link, file). Every device is also a worker-thread object: it owns one
// thread that waits on its events, reads the connection, cuts the bytes into packets with its
// stream processor and hands each packet, stamped with the device handle, to the core through
// the receive callback. Writes come from the caller's thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/TVXLock.h"
#include "io/TVXVeviROPacket.h"
#include "io/TVXVeviROPacketBatch.h"
#include "io/TVXVeviROStringParser.h"
#include "platform/Thread.h"

// Device types: the type argument of CTVXVeviRO::OpenDevice and OpenStream.
inline constexpr int DEVICE_TYPE_COM = 0;
inline constexpr int DEVICE_TYPE_FILE = 1;
inline constexpr int DEVICE_TYPE_POLLING = 2;
inline constexpr int DEVICE_TYPE_NONE = 3;
inline constexpr int DEVICE_TYPE_ETHERNET = 4;

// Called by a device thread with the packets it delivers, oldest first, each stamped with the
// device's handle: all the packets of one read at once (a paced playback hands them on in smaller
// runs). The batch lives only during the call; the callee copies what it keeps or swaps the
// packets out, leaving the batch empty. The result is ignored.
using VeviROReceiveCallback = int (*)(int nDeviceHandle, CTVXVeviROPacketBatch& batch);
// Raw hook: a device that forwards its raw input calls it with its route handle.
using VeviRORawHook = int (*)(int nRouteHandle, const char* pBytes, std::uint32_t* pnCount);

// Room in the core's receive queue for a device that would rather wait than lose what it reads (a
// playback: a file has no receiver to keep up with, so it must not outrun delivery). The core marks
// it full while the queue holds its bound and gives room again once the dispatch thread has taken
// the queue.
class CTVXVeviROReceiveRoom {
 public:
  void SetFull(bool bFull);
  // Waits until there is room, or cancel is set (answers false then). Counts the waits it made.
  bool Wait(CEvent& cancel);
  std::uint64_t GetWaits() const { return m_nWaits; }

 private:
  CEvent m_evRoom{true, true};
  std::atomic<std::uint64_t> m_nWaits{0};
};

// What a device's writes still have ahead of them: the bytes it accepted that have not gone out on
// its line yet (queued for its thread or held by the driver), the rate the line carries them at
// (0 for a device that sends at once, with no line rate) and the bits each byte takes on the line
// by its framing: a start bit, the data bits, a parity bit when there is parity, the stop bits.
struct SVeviROWriteBacklog {
  std::size_t nBytes = 0;
  int nBaudRate = 0;
  int nBitsPerByte = 10;
};

class CTVXVeviRODevice {
 public:
  CTVXVeviRODevice();
  CTVXVeviRODevice(const CTVXVeviRODevice&) = delete;
  CTVXVeviRODevice& operator=(const CTVXVeviRODevice&) = delete;
  // A derived class must have ended and joined its thread (JoinThread) before this runs: the
  // object is never freed while its thread still uses it.
  virtual ~CTVXVeviRODevice();

  virtual void SetReceiveCallback(VeviROReceiveCallback pfnCallback);
  // The room a device that must not lose packets waits for after each delivery; null (the default)
  // for a live device, which never waits for the core.
  void SetReceiveRoom(CTVXVeviROReceiveRoom* pRoom);
  CTVXVeviROReceiveRoom* GetReceiveRoom();
  virtual void SetRawHook(VeviRORawHook pfnHook);
  virtual int Write(CTVXVeviROPacket packet, int* pnWritten) = 0;
  // Writes a block of any length whole (a device that moves packets writes it in pieces of at
  // most 2048 bytes, back to back) or refuses it whole; never a part of it.
  virtual int WriteRaw(const char* pBytes, int nLength, int* pnWritten) = 0;
  virtual int Configure(const char* pszSettings, bool bReconfigure) = 0;
  virtual int GetSettings(char* pBuffer, unsigned nSize) = 0;
  virtual int Open() = 0;
  virtual void Close() = 0;
  // Playback controls: only the file device supports them.
  virtual int Pause();
  virtual int Resume();
  virtual int Rewind();
  virtual int Step();
  virtual int GetPos64(std::uint64_t* pnPosition);
  virtual int GetPos(int* pnPosition);
  virtual int SetPos64(std::int64_t nPosition);
  virtual int SetPos(int nPosition);
  // The errno of the write that failed a log stream, 0 while none has (or for a device that
  // records nothing).
  virtual int GetWriteError();
  // What the writes accepted so far still have ahead of them; none by default (a device that sends
  // at once). Any thread.
  virtual SVeviROWriteBacklog GetWriteBacklog();

  int GetStatus();
  void SetStatus(int nStatus);
  int GetDeviceHandle();
  void SetDeviceHandle(int nHandle);
  int GetRouteHandle();
  void SetRouteHandle(int nHandle);
  void SetRawForward(bool bRawForward);
  bool GetRawForward();
  VeviRORawHook GetRawHook();
  VeviROReceiveCallback GetReceiveCallback();
  CTVXVeviROStringParser* GetParser();
  int GetParserIndex();
  // The bytes read from the connection since the device was made: a count that stands still while
  // the receiver sends nothing. Any thread.
  void CountReceived(std::size_t nCount) { m_nReceivedBytes.fetch_add(nCount, std::memory_order_relaxed); }
  std::uint64_t GetReceivedBytes() const { return m_nReceivedBytes.load(std::memory_order_relaxed); }

  CTVXCriticalSection* GetStateLock() { return &m_csState; }
  CTVXCriticalSection* GetWriteLock() { return &m_csWrite; }
  CTVXCriticalSection* GetReadLock() { return &m_csRead; }

  // Starts the device's worker thread, which runs ThreadLoop until it returns. The core calls it
  // right after construction. Answers false when a thread already runs or cannot be created.
  bool CreateThread(ThreadPriority priority);
  // True while the worker thread has been started and not yet joined.
  bool HasThread() const { return m_thread.Joinable(); }

 protected:
  // The body of the worker thread.
  virtual void ThreadLoop() = 0;
  // Joins the worker thread without a time limit. Derived destructors call it after they have
  // made ThreadLoop return (stop flag, control event, waking any blocking read or write).
  void JoinThread();
  // Ends the worker thread of a device being destroyed: raises bStop under the state lock, shows
  // the device closing, lets wake rouse the thread and joins it.
  void EndThread(std::atomic<bool>& bStop, const std::function<void()>& wake);

  void SetParserIndex(int nIndex);
  void SetSavedSettings(const std::string& strSettings);
  std::string GetSavedSettings();
  // The declared settings fields, one per field the device's settings text must have.
  std::vector<CTVXVeviROCodecParameter>& GetParameters() { return m_arrParameters; }

 private:
  CTVXCriticalSection m_csState;
  CTVXCriticalSection m_csWrite;
  CTVXCriticalSection m_csRead;
  VeviROReceiveCallback m_pfnReceive = nullptr;
  CTVXVeviROReceiveRoom* m_pReceiveRoom = nullptr;
  VeviRORawHook m_pfnRawHook = nullptr;
  std::vector<CTVXVeviROCodecParameter> m_arrParameters;
  CTVXVeviROStringParser m_parser;
  std::string m_strSavedSettings;
  int m_nDeviceHandle = -1;
  int m_nRouteHandle = -1;
  int m_nParserIndex = 0;
  int m_nStatus;
  bool m_bRawForward = false;
  std::atomic<std::uint64_t> m_nReceivedBytes{0};
  CThread m_thread;
};

// How the core builds the devices that live outside it. The serial, polled serial and Ethernet
// devices register a factory for their type once at start-up; the file device is built in. A
// factory answers a new device that has not started its thread, or null when it cannot.
using VeviRODeviceFactory = std::unique_ptr<CTVXVeviRODevice> (*)();
void RegisterVeviRODeviceType(int nDeviceType, VeviRODeviceFactory pfnFactory);
// The registered factory of a type, or null.
VeviRODeviceFactory FindVeviRODeviceFactory(int nDeviceType);
