#pragma once
// Shared pieces of the I/O core tests: a wait for what other threads make true, a receive callback
// that collects what a device delivers, a count of the packet copies alive on the heap, a fake
// serial/Ethernet device, and log files made of receiver frames.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "io/TVXVeviRODevice.h"
#include "tests/common/EventWait.h"

// Waits, handling no messages, until a condition that other threads make true (and nothing
// signals: a device's status, a count) holds; false when timeoutMs passed first.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kEventWaitMs);

struct CollectedPacket {
  int source;
  int kind;
  std::string bytes;
};

// A receive callback that records every packet it is given.
class PacketCollector {
 public:
  static VeviROReceiveCallback Callback();
  static void Reset();
  static std::vector<CollectedPacket> Packets();
  static std::size_t Count();
};

// Heap packet copies (new CTVXVeviROPacket) not yet deleted, counted by the test program's own
// operator new and delete (a block the packet store keeps is a deleted copy's).
std::size_t LivePacketCopies();
// Blocks of a packet's size the program has taken from the heap since it started.
std::uint64_t PacketBlocksAllocated();

// What the fake devices were asked to write, in order.
struct FakeWrite {
  int device;
  std::string bytes;
};

// A stand-in for the serial, polled serial and Ethernet devices: accepts any settings text that
// does not contain "BAD", opens unless the text contains "NOOPEN", records every write, and runs a
// thread that idles until the device is destroyed.
class FakePortDevice : public CTVXVeviRODevice {
 public:
  FakePortDevice();
  ~FakePortDevice() override;
  int Write(CTVXVeviROPacket packet, int* pnWritten) override;
  int WriteRaw(const char* pBytes, int nLength, int* pnWritten) override;
  int Configure(const char* pszSettings, bool bReconfigure) override;
  int GetSettings(char* pBuffer, unsigned nSize) override;
  int Open() override;
  void Close() override;

  // Registers the fake for the serial, polled serial and Ethernet device types.
  static void RegisterTypes();
  static std::vector<FakeWrite> Writes();
  static void ResetWrites();
  // Fake devices alive at the moment.
  static int Alive();

 protected:
  void ThreadLoop() override;

 private:
  struct Impl;
  Impl* m_pImpl;
};

// A log of receiver output: bracketed binary frames ("[PVT1B]" and "[MEAS1B]"), bracketed ASCII
// replies, NMEA sentences and stray bytes, in a fixed mix, starting with a bracketed frame.
// pNames receives the names of the bracketed frames in file order.
std::string BuildReceiverLog(int frames, std::vector<std::string>* pNames = nullptr);

// An NMEA sentence with its checksum and CR LF.
std::string NmeaSentence(const std::string& body);
