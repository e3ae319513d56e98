#pragma once
// The unified loader's dialog. The identification dialog runs it modally once it knows which
// receiver port answered, the product, the serial number and the versions in the receiver's
// memory. It shows those versions in five NVRAM rows, reads the multi-image file into five DISK
// rows to tick, warns when the PIO images do not suit the receiver's hardware, and on Start drives
// the unified loader's state machine on its window timer and on the replies that arrive as
// packets, with the trace, a status line and a progress bar. While a load runs the process-wide
// firmware-load flag keeps the main window from closing.

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "controls/ScrollEdit.h"
#include "dialogs/base/ConfigureBaseDlg.h"
#include "loaders/LoaderGuards.h"
#include "loaders/protocol/LoaderLog.h"
#include "loaders/protocol/MultiImageFile.h"
#include "loaders/protocol/UnifiedLoader.h"

// Posted by the dialog to itself after a good parse: the compatibility check of its PIO images.
inline constexpr UINT WM_UNIFILE_CHECK_IMAGES = WM_USER + 108;

class CConfigureUnifileProgressDlg : public CConfigureBaseDlg, private IUnifiedLoaderHost {
 public:
  static constexpr UINT IDD = 231;
  static constexpr UINT IDC_BTN_START = 1251;
  static constexpr UINT IDC_BTN_CLOSE = 1148;
  static constexpr UINT IDC_BTN_OPTIONS = 1254;
  static constexpr UINT IDC_LOG = 1212;
  static constexpr UINT IDC_STATUS = 1198;
  static constexpr UINT IDC_PROGRESS = 1005;
  static constexpr std::array<UINT, 5> kNvramIds = {1504, 1505, 1507, 1509, 1512};
  static constexpr std::array<UINT, 5> kDiskIds = {1499, 1500, 1501, 1502, 1503};

  // versions: BOOT1, BOOT2, NAV, PIOBOOT and PIOAPP as the receiver sent them.
  CConfigureUnifileProgressDlg(const QString& imagePath, std::uint8_t rxPort, std::uint8_t product,
                               const std::array<std::string, 5>& versions, int baud, bool bSerialNumber,
                               int serialNumber, CWnd* parent);
  ~CConfigureUnifileProgressDlg() override;

  // The base's senders stay reachable beside the state machine's.
  using CConfigureBaseDlg::SendBinary;
  using CConfigureBaseDlg::SendCommand;

  BOOL OnInitDialog() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;

  void OnBtnStarting();
  void OnBtnClosing();
  void OnBtnOptions();
  LRESULT OnCheckImages(WPARAM wParam, LPARAM lParam);
  void EndDialogWithCancelStatus();
  void EndDialogWithOkayStatus();

  // What the dialog shows and holds, for its callers and tests.
  bool IsLoading() const { return m_pLoader && m_pLoader->State() != KivoStateNone; }
  const CUnifiedLoader* Loader() const { return m_pLoader.get(); }
  // Why the dialog refused to load the file, empty when it did not.
  const std::string& Refusal() const { return m_strRefusal; }
  const SLoaderLogSwitches& LogSwitches() const { return m_log.Switches(); }
  int PacketCount() const { return m_nPackets; }
  EUnifiedPortType PortType() const { return m_nlpPortType; }

 protected:
  void OnCancel() override;
  // A receiver link the frame lost since Start ends the load, at the tick or at the connection
  // notice that follows the loss.
  void OnTimer(UINT_PTR id) override;
  LRESULT OnConnectionChanged(WPARAM wParam, LPARAM lParam) override;

 private:
  // The state machine's host.
  void SendBinary(const std::vector<std::uint8_t>& bytes) override;
  void SendCommand(const std::string& text) override;
  bool SendEthernetCommand(const std::string& text) override;
  void SetTimerPeriod(int ms) override;
  std::int64_t Now() override;
  void Pause(int ms) override;
  void SetStatus(const std::string& text) override;
  void SetProgress(int percent) override;
  void SetCaption(const std::string& text) override;
  void SetBaudRate(int baud) override;
  bool ConnectUsbComPort() override;
  bool DisconnectUsbComPort() override;
  bool ConnectEthernetPort() override;
  bool DisconnectEthernetPort() override;
  void UnsubscribeEthernetAll() override;
  void AddStandardMessageListeners() override;
  void RemoveStandardMessageListeners() override;
  void SetFirmwareLoadActive(bool active) override;
  bool IsRowChecked(int row) override;
  std::string RowText(int row) override;
  void SetRowText(int row, const std::string& text) override;

  void ListenStandardMessages(bool listen);
  // Ends a running load once when the frame lost the receiver; true when it did.
  bool EndIfReceiverLost();
  void AppendLogWindow(const std::string& line);
  void EndDialogWith(int result, const char* name);

  CScrollEdit m_logWindow;
  QString m_strImagePath;
  EUnifiedPortType m_nlpPortType = PPT_COM;
  bool m_bSupportedPort = true;
  // The dialog has ended: nothing more reaches the state machine.
  bool m_bEnded = false;
  std::uint8_t m_nRxPort = 0;
  std::uint8_t m_nProduct = 0;
  int m_nPackets = 4;
  int m_nLoadBaudRate = 0;
  std::array<int, 8> m_bTestRecovery{};
  std::array<std::string, 5> m_strNvramVersion;
  int m_nSerialNumber = -1;
  bool m_bSerialNumber = false;

  std::string m_strRefusal;
  CLoaderLog m_log;
  CMultiImageFile m_file;
  std::unique_ptr<CUnifiedLoader> m_pLoader;
  CReceiverLossWatch m_loss;
};
