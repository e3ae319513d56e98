#pragma once
// The unified (multi-image) firmware loader's state machine: for each ticked image of a parsed
// multi-image file it finds the receiver's application, hands over to the boot loader, pings it,
// changes the baud, sets up the address range, sends the data in batches of Load Data frames,
// has the CRC checked, the flash erased and written and the board reset (closing and reopening a
// USB or Ethernet link around a PIO board's reset), and waits for the receiver to answer again;
// refusals and time-outs retry the image where the receiver's port allows it.
//
// It holds no window and no timer. Its host (the unified-loader dialog) sends what it is given,
// runs one repeating timer at the period asked for and calls OnTimer on each tick, hands it every
// reply packet, shows the status, progress, caption and DISK rows, and changes the port. Traces go
// to the CLoaderLog the host gives. The clock is the host's, so tests drive the time-outs without
// waiting.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "loaders/protocol/BootLoaderFrame.h"
#include "loaders/protocol/LoaderLog.h"
#include "loaders/protocol/MultiImageFile.h"

enum EUnifiedState {
  KivoNormalPing = 0,
  KivoNormalPing2,
  KivoInterMissionCOM,
  KivoNormalPingAfterChangeBaud,
  KivoIntermission,
  KivoInitStateMachine,
  KivoStateNone,
  KivoWaitVersion,
  KivoWaitPingBootloadA,
  KivoWaitPingBootloadB,
  KivoWaitBaud,
  KivoWaitPingBaud,
  KivoWaitSetup,
  KivoWaitLoadData,
  KivoWaitChkCrc,
  KivoWaitErase,
  KivoWaitWrite,
  KivoWaitReset,
  KivoWaitUSBPortClose,
  KivoWaitUSBPortOpen,
  KivoWaitPingUSBPort,
  KivoWaitPIOReset,
  KivoSendFinalPioReset,
  KivoRetryThisImage,
  KivoRetryResetWait,
  KivoRetryPIOResetWait,
};

enum EUnifiedEvent {
  KivoEventAuto = 0,
  KivoEventShort,
  KivoEventLong,
  KivoGotBootLoadA,
  KivoGotPioPingReply,
  KivoGotPingReply,
  KivoGotBaudReply,
  KivoGotSetupReply,
  KivoLoadDataReply,
  KivoCheckCrcReply,
  KivoEraseReply,
  KivoWriteReply,
  KivoGotVersion,
  KivoGotEOF,
};

enum EUnifiedTarget : std::uint8_t { TARGET_GEN5 = 0, TARGET_KIVO = 1, TARGET_PIO = 2 };
enum EUnifiedPortType { PPT_COM = 0, PPT_USB, PPT_BLUETOOTH, PPT_ETHERNET, PPT_ETHERNET_TCP, PPT_COM_FIXEDBAUD };

class IUnifiedLoaderHost {
 public:
  virtual ~IUnifiedLoaderHost() = default;
  // Both go to the receiver port and to the Ethernet link, each when open.
  virtual void SendBinary(const std::vector<std::uint8_t>& bytes) = 0;
  virtual void SendCommand(const std::string& text) = 0;
  virtual bool SendEthernetCommand(const std::string& text) = 0;
  // One repeating timer; 0 stops it.
  virtual void SetTimerPeriod(int ms) = 0;
  // Seconds of a monotonic clock.
  virtual std::int64_t Now() = 0;
  virtual void Pause(int ms) = 0;
  virtual void SetStatus(const std::string& text) = 0;
  virtual void SetProgress(int percent) = 0;
  virtual void SetCaption(const std::string& text) = 0;
  // The PC's serial port to a new baud (the shared baud follows).
  virtual void SetBaudRate(int baud) = 0;
  virtual bool ConnectUsbComPort() = 0;
  virtual bool DisconnectUsbComPort() = 0;
  virtual bool ConnectEthernetPort() = 0;
  virtual bool DisconnectEthernetPort() = 0;
  virtual void UnsubscribeEthernetAll() = 0;
  virtual void AddStandardMessageListeners() = 0;
  virtual void RemoveStandardMessageListeners() = 0;
  virtual void SetFirmwareLoadActive(bool active) = 0;
  // The five DISK rows (0 to 4).
  virtual bool IsRowChecked(int row) = 0;
  virtual std::string RowText(int row) = 0;
  virtual void SetRowText(int row, const std::string& text) = 0;
};

struct SUnifiedLoadOptions {
  std::uint8_t nRxPort = 1;  // 1 to 6 serial port, 7 USB, 8 Bluetooth, 9 Ethernet UDP, 10 Ethernet TCP
  int nBaudRate = 115200;    // the baud the identification found (0 or less: unknown)
  int nPackets = 4;          // Load Data frames per batch, 1 to 7
};

class CUnifiedLoader {
 public:
  static constexpr int kRetries = 3;

  // The file must be parsed (and its rows offered) already; it is read from here on.
  CUnifiedLoader(IUnifiedLoaderHost& host, CLoaderLog& log, CMultiImageFile& file, SUnifiedLoadOptions options);

  // The Start button.
  void Start();
  // A reply packet: its name and its bytes from the first.
  void OnReply(std::string_view name, const std::uint8_t* bytes, std::size_t size);
  void OnTimer();
  // Load Data frames per round, 1 to 7, from the next round on: frames of the round in flight
  // are still answered in the slots they went out in.
  void SetPackets(int packets);
  // Stops the whole load with the error in the log and on the status line; the dialog stays open.
  void LoadError(const std::string& text);

  EUnifiedState State() const { return m_eState; }
  EUnifiedTarget Target() const { return m_nTarget; }
  EUnifiedPortType PortType() const { return m_nlpPortType; }
  int GetImageCount() const { return m_nImageCount; }
  std::uint32_t TotalBytes() const { return m_nTotalBytes; }
  bool Finished() const { return m_bFinished; }
  bool Failed() const { return m_bFailed; }

 private:
  // The firmware-load flag on and the replies listened to.
  void BeginLoad();
  void SetState(EUnifiedState state);
  void Enter(EUnifiedState state, EUnifiedEvent event);
  void RunStateMachine(EUnifiedEvent event);
  void FireUpStateMachineTimer();
  void StopStateMachineTimer() { m_host.SetTimerPeriod(0); }
  void ResetStateStartTime() { m_tlpStateStartTime = m_host.Now(); }
  void RecoverFromError();
  // The flag of a refused reply; each traces itself as an error.
  void SetProtocolError();
  void ClearProtocolError();
  bool IsProtocolError();
  // The DISK row in work (0 to 4; one more than it once its image is closed).
  void SetImageCount(int count);
  void IncrementImageCount() { ++m_nImageCount; }
  // Retries left for the image in work.
  void SetRetryCount(int count) { m_nRetryCount = count; }
  int GetRetryCount() const { return m_nRetryCount; }
  int DecrementRetryCount() { return --m_nRetryCount; }
  void SetChunkSizeForBuffer();
  void TakeNextPackets();
  bool IsComPort() const { return m_nlpPortType == PPT_COM || m_nlpPortType == PPT_COM_FIXEDBAUD; }
  bool IsEthernet() const { return m_nlpPortType == PPT_ETHERNET || m_nlpPortType == PPT_ETHERNET_TCP; }
  void SetPcBaud(int baud);

  void InitializeStateMachine();
  void SendKivoDownload();
  void CloseImage();
  void EndIntermission();
  void MarkImageFinished();

  // False when the frame could not go out (the load has then ended).
  bool SendBOOTLOADB(std::uint8_t function, std::uint8_t pass, std::uint32_t count, std::uint32_t address,
                     const std::uint8_t* data, int slot);
  void SendKivoPing();
  void SendBootloadAPing();
  void SendPing();  // "[PIOPING]" for the PIO board, "[PING]" otherwise
  void SendText(const std::string& text);

  void DecodeBOOTLOADA(std::string_view text);
  void DecodeBOOTLOADB(std::string_view name, const std::uint8_t* bytes, std::size_t size);
  void DecodeVERSION(std::string_view text);
  void DecodePING();

  void TickSearch();
  void TickUsbOrEthernet(int t);

  IUnifiedLoaderHost& m_host;
  CLoaderLog& m_log;
  CMultiImageFile& m_file;
  SUnifiedLoadOptions m_options;

  EUnifiedState m_eState = KivoStateNone;
  EUnifiedTarget m_nTarget = TARGET_KIVO;
  EUnifiedPortType m_nlpPortType = PPT_COM;
  int m_ePingSwType = ST_Bootblock1;
  std::uint32_t m_nMinAddr = 0;
  std::uint32_t m_nMaxAddr = 0;
  int m_nBaudRate = 0;
  int m_nLoadBaudRate = 0;
  int m_nPingBaudRate = 0;
  int m_nPingStartBaudRate = 0;
  int m_nResetBaudRate = 0;
  bool m_bLargeBuffer = true;
  std::int64_t m_tlpStateStartTime = 0;
  std::int64_t m_tStart = 0;
  std::uint8_t m_nPass = 0;
  CResendSlots m_aResendSlots;
  int m_nPackets = 4;
  int m_nNextPackets = 4;
  int m_nLoadDataRetries = 0;
  std::uint32_t m_nImageBytes = 0;
  std::uint32_t m_nTotalBytes = 0;
  int m_nImageCount = 0;
  int m_nRetryCount = kRetries;
  bool m_bProtocolError = false;
  bool m_bRetryInProgress = false;
  bool m_bEthernetClosed = false;  // the link was closed for the PIO board's reset
  bool m_bSendFinalPioReset = false;
  bool m_bFinalPioReset = false;  // the reset in work is the final one, not an image's
  bool m_bDataEnded = false;
  bool m_bFinished = false;
  bool m_bFailed = false;
};
