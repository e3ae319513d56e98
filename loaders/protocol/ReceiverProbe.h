#pragma once
// The identification of the receiver before a unified load: on a one-second timer it pings the
// receiver (main and PIO interfaces in turn), learns the port that answered, asks for the versions
// of its five images and its product information, lowers the baud when a serial receiver falls
// silent, resets a receiver whose navigation image did not answer, and offers a blind start when
// nothing ever answered. Then it hands what it learned to the unified loader.
//
// It holds no window and no timer: its host (the identification dialog) sends the bytes, runs the
// timer, time-stamps the log lines, asks the user and starts the loader.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum EProbeState {
  PROBE_IDLE = 0,
  PROBE_START = 1,
  PROBE_ASK_IDENTITY = 2,
  PROBE_CHECK_IMAGES = 3,
  PROBE_START_LOADER = 4,
  PROBE_PING_SENT = 5,
  PROBE_PIOPING_SENT = 6,
  PROBE_RESET = 7,
  PROBE_RESET_WAIT = 8,
};

// What the probe learned, in the order the unified loader takes it.
struct SProbeResult {
  std::uint8_t nRxPort = 0;  // 1 to 6 serial port, 7 USB, 8 Bluetooth, 9 Ethernet UDP, 10 Ethernet TCP
  std::uint8_t nProduct = 0;
  std::array<std::string, 5> astrVersions;  // BOOT1, BOOT2, NAV, PIOBOOT, PIOAPP
  int nBaudRate = 0;                        // 0: unknown
  bool bSerialNumber = false;
  int nSerialNumber = -1;
};

class IReceiverProbeHost {
 public:
  virtual ~IReceiverProbeHost() = default;
  virtual void SendBinary(const std::string& bytes) = 0;
  // One repeating timer; 0 stops it.
  virtual void SetTimerPeriod(int ms) = 0;
  virtual void AppendLog(const std::string& text) = 0;
  // The baud of the serial port the port dialog opened (0 or less: unknown), and a new one for it.
  virtual int PortBaud() = 0;
  virtual void SetBaudRate(int baud) = 0;
  virtual void Pause(int ms) = 0;
  virtual bool IsEthernetTcp() = 0;
  // The Yes/No question of a blind start; true for Yes.
  virtual bool AskBlindStart(const std::string& text) = 0;
  // The probe stopped: the reply tags go, the button reads "Close".
  virtual void SearchStopped() = 0;
  // Hands over to the unified loader.
  virtual void RunUnifileLoader(const SProbeResult& result) = 0;
};

class CReceiverProbe {
 public:
  static constexpr int kPingCycles = 5;
  static constexpr int kResetWaits = 8;

  explicit CReceiverProbe(IReceiverProbeHost& host);

  void Start();
  void OnTimer();
  // A reply packet: its name and its bytes from the first.
  void OnReply(std::string_view name, const std::uint8_t* bytes, std::size_t size);
  void StopSearch();

  EProbeState State() const { return m_eProbeState; }
  const SProbeResult& Result() const { return m_result; }
  // The baud the probe works at: the port's when it knows none yet (0 or less counts as unknown).
  int GetBaudRate();

 private:
  // Each command writes its log line, then its bytes.
  void Send(const char* logLine, const char* bytes);
  void SendPing();
  void SendPioPing();
  void SendVersion();
  void SendProductInfo();
  void SendReset();
  void DecodePING(std::string_view text);
  void CheckImages();
  void PingCycle();

  IReceiverProbeHost& m_host;
  EProbeState m_eProbeState = PROBE_IDLE;
  SProbeResult m_result;
  std::array<bool, 5> m_abGot{};
  int m_nPioPingTries = 0;
  int m_nResetWaits = 0;
  bool m_bBaudSearch = false;
};
