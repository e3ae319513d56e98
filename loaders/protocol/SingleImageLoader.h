#pragma once
// The single-image firmware loader's state machine: it reads an S-record image, learns whether the
// boot loader has a long receive buffer, asks the navigation program to hand over, pings the boot
// loader, changes the baud, sets up the address range, sends the S3 data with up to three Load
// Data frames in flight, has the receiver check the CRC, erase and write its flash and reset, and
// for a PIO image over USB closes and reopens the port and waits for the receiver's ping.
//
// It holds no window and no timer. Its host (the progress dialog) sends what it is given, runs one
// repeating timer at the period asked for and calls OnTimer on each tick, hands it every reply
// packet, shows the log, status and progress, changes the port and ends the dialog. The clock is
// the host's, so tests drive the time-outs without waiting.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "loaders/protocol/BootLoaderFrame.h"

enum ESingleState {
  SingleIdle = 0,
  SingleWaitVersion = 1,
  SingleWaitPingBootloadA = 2,
  SingleWaitPingBootloadB = 3,
  SingleWaitBaud = 4,
  SingleWaitPingBaud = 5,
  SingleWaitSetup = 6,
  SingleWaitLoadData = 7,
  SingleWaitChkCrc = 8,
  SingleWaitErase = 9,
  SingleWaitWrite = 10,
  SingleWaitReset = 11,
  SinglePingPort = 12,
  SingleWaitUSBPortClose = 13,
  SingleWaitUSBPortOpen = 14,
  SingleWaitPingUSBPort = 15,
  SingleResetAgain = 16,
  SingleResetReceiver = 17,
};

enum ELoadTarget : std::uint8_t { LOAD_TARGET_GEN5 = 0, LOAD_TARGET_GNSS = 1, LOAD_TARGET_PIO = 2 };
enum ESinglePortType { SPT_COM = 0, SPT_USB = 1, SPT_BLUETOOTH = 2, SPT_ETHERNET = 3, SPT_COM_FIXEDBAUD = 4 };

struct SSingleLoadOptions {
  std::string strImagePath;
  std::string strTarget = "GEN5";  // "GEN5", "GNSS" or "PIO"
  std::uint8_t nPortKind = 1;      // 1 to 6 the receiver's serial port, 7 USB, 8 Bluetooth, 9 and 10 Ethernet
  int nLoadBaud = 115200;
  int nBufferChoice = 0;      // 0 Auto, 1 Long, 2 Short
  int nBootLoaderChoice = 0;  // 0 Auto, 1 Boot1, 2 Boot2
  int nWindowSize = 1;        // 1 to 3 for GNSS and PIO
  bool bForceLoad = false;
};

class ISingleLoaderHost {
 public:
  virtual ~ISingleLoaderHost() = default;
  // Both go to the receiver port and to the Ethernet link, each when open.
  virtual void SendBinary(const std::vector<std::uint8_t>& bytes) = 0;
  virtual void SendCommand(const std::string& text) = 0;
  // One repeating timer; 0 stops it.
  virtual void SetTimerPeriod(int ms) = 0;
  // Seconds of a monotonic clock.
  virtual std::int64_t Now() = 0;
  // A time-stamped log line, and a line appended as it is.
  virtual void LogText(const std::string& text) = 0;
  virtual void LogRaw(const std::string& text) = 0;
  virtual void SetStatus(const std::string& text) = 0;
  virtual void SetProgress(int percent) = 0;
  // The serial port: its current baud (0 or less: unknown), a new baud for it, closing it and
  // reopening it at 57600 around a USB reset.
  virtual int PortBaud() = 0;
  virtual void SetPortBaud(int baud) = 0;
  virtual bool ClosePort() = 0;
  virtual bool ReopenPort() = 0;
  // A blocking pause after a baud change.
  virtual void Pause(int ms) = 0;
  // Cancel while the flash is erased or written: whether the user still wants to stop, told that
  // the receiver may be left without firmware.
  virtual bool ConfirmStopWhileFlashing() = 0;
  // The load succeeded: the "Load successfully!" box, shown until the user closes it.
  virtual void ShowLoadSucceeded() = 0;
  // A load under way failed: a box with the reason, shown until the user closes it; the dialog
  // then waits with its log for the user to close it.
  virtual void ShowLoadFailed(const std::string& reason) = 0;
  // The dialog ends with OK, or with Cancel.
  virtual void EndWithOk() = 0;
  virtual void EndWithCancel() = 0;
};

class CSingleImageLoader {
 public:
  static constexpr const char* kImageRefused = "Image file has wrong software type or corrupted!";
  static constexpr const char* kNothingToLoad = "The file holds no S3 data records: there is nothing to load.";
  // "[??]" answers to the pings for the boot loader after which the load gives up (counted
  // afresh once the program has handed over, while its boot loader starts).
  static constexpr int kMaxPingRefusals = 20;

  CSingleImageLoader(ISingleLoaderHost& host, SSingleLoadOptions options);
  ~CSingleImageLoader();
  CSingleImageLoader(const CSingleImageLoader&) = delete;
  CSingleImageLoader& operator=(const CSingleImageLoader&) = delete;

  // Reads the image and starts the load. False when the image is refused (the host shows
  // kImageRefused with Error(), when there is one, and ends the dialog).
  bool Start();
  // A reply packet: its name and its bytes from the first.
  void OnReply(std::string_view name, const std::uint8_t* bytes, std::size_t size);
  void OnTimer();
  // The Cancel button, Escape and the endings.
  void Cancel();
  // The receiver port was lost under the load: it ends at once with the reason, and the port's
  // rate is not put back (there is no port to put it on).
  void PortLost(const std::string& reason);

  ESingleState State() const { return m_nState; }
  ELoadTarget Target() const { return m_nLoadTarget; }
  ESinglePortType PortType() const { return m_nPortType; }
  int WindowSize() const { return m_nWindowSize; }
  bool LongBuffer() const { return m_bLongBuffer; }
  std::uint32_t LowAddress() const { return m_nLowAddress; }
  std::uint32_t HighAddress() const { return m_nHighAddress; }
  std::uint32_t BytesSent() const { return m_nBytesSent; }
  // The last error text ("" while none).
  const std::string& Error() const { return m_strError; }
  // The image was loaded and the receiver reset (the success box shown).
  bool Succeeded() const { return m_bSucceeded; }

 private:
  void EnterState(ESingleState state);
  void ResetStateStartTime();
  bool ReadImageFile();
  void LoadError(const std::string& text);
  void StopLoad();
  void SuccessEnding();
  void SendResetReceiver();
  void OnRefusal(std::string_view text);
  void SetBaudRate(int baud);

  void SendBOOTLOADB(std::uint8_t function, std::uint8_t pass, std::uint32_t count, std::uint32_t address,
                     const std::uint8_t* data, int slot);
  void SendKivoPing();
  void SendBootloadAPing();
  void SendPingPort();
  void SendKivoDownload();
  void ResendWaitingFrames();

  void DecodeBOOTLOADA(std::string_view text);
  void DecodeBOOTLOADB(const std::uint8_t* bytes, std::size_t size);
  void DecodeVERSION(std::string_view text);
  void DecodePING(std::string_view text);
  void DecodeOK(std::string_view text);

  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };

  ISingleLoaderHost& m_host;
  SSingleLoadOptions m_options;
  ESingleState m_nState = SingleIdle;
  ELoadTarget m_nLoadTarget = LOAD_TARGET_GEN5;
  ESinglePortType m_nPortType = SPT_COM;
  int m_nWindowSize = 1;
  int m_nRestoreBaud = 0;
  std::unique_ptr<std::FILE, FileCloser> m_pImageFile;
  std::int64_t m_tStateStart = 0;
  int m_nEraseWaits = 0;
  int m_nWriteWaits = 0;
  std::uint32_t m_nLowAddress = 0xFFFFFFFF;
  std::uint32_t m_nHighAddress = 0;
  std::uint32_t m_nBytesSent = 0;
  int m_nBootLoader = 0;
  bool m_bLongBuffer = false;
  bool m_bDataEnded = false;
  int m_nLoadRetries = 0;
  std::uint8_t m_nSequence = 1;
  CResendSlots m_aResendSlots;
  std::string m_strError;
  int m_nPingRefusals = 0;
  // The dialog has been told to end.
  bool m_bEnded = false;
  bool m_bPortLost = false;
  bool m_bSucceeded = false;
};
