#pragma once
// The "Load Receiver Firmware" dialog: the user picks an S-record image, the load's baud, target,
// buffer size and boot loader, and starts a single-image load, run modally in the progress dialog.
// Each time it is shown it pings the receiver to learn which of the receiver's ports the PC is on;
// a receiver that stays silent for a second is offered the force-load procedure. Modeless, owned
// by the receiver options view; Close hides it.
//
// A Load is refused until the ping of the showing was answered or timed out (the port kind is not
// known before), and while a log file plays back (its replies must not steer a real load).
//
// After a load the receiver restarts, and may come back at another rate than the port's: the
// dialog pings it at the port's rate until it answers (then hides, as after any load) or for
// kAfterLoadProbeMs; a receiver still silent then is reported and Auto Baud is offered.

#include <cstdint>
#include <functional>

#include "dialogs/base/ConfigureBaseDlg.h"

class CConfigureLoadFirmwareDlg : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 151;
  static constexpr UINT IDC_EDIT_FILE = 1006;
  static constexpr UINT IDC_COMBO_BAUD = 1142;
  static constexpr UINT IDC_COMBO_TARGET = 1137;
  static constexpr UINT IDC_COMBO_BUFFER_SIZE = 1444;
  static constexpr UINT IDC_COMBO_BOOT_LOADER = 1139;
  static constexpr UINT IDC_COMBO_WINDOW_SIZE = 1417;
  static constexpr UINT IDC_STATIC_WINDOW_SIZE = 1422;
  static constexpr UINT IDC_CHECK_FORCE_LOAD = 1431;
  static constexpr UINT IDC_BTN_OPTIONS = 1184;
  static constexpr UINT IDC_BTN_LOAD = 1210;

  // The receiver port a ping reply names when it is no serial port of the receiver's.
  static constexpr std::uint8_t PORT_KIND_OTHER = 2;
  // How long a receiver may take to answer after a load (its reset included).
  static constexpr std::int64_t kAfterLoadProbeMs = 20000;

  explicit CConfigureLoadFirmwareDlg(CWnd* parent);
  ~CConfigureLoadFirmwareDlg() override;

  BOOL OnInitDialog() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;

  void OnBtnLoad();
  void OnBtnOptions();
  void OnSelchangeTarget();
  // Hides the options and the dialog.
  void OnBtnCloseDialog();

  std::uint8_t GetPortKind() const { return m_nPortKind; }
  bool IsWaitingForPing() const { return m_bWaitingForPing; }
  bool IsProbingAfterLoad() const { return m_bProbingAfterLoad; }
  bool IsForceLoad() const { return m_bForceLoad; }

  // How the Load button runs the progress dialog (the tests look inside it while it runs);
  // null: modally, as the user sees it.
  using ProgressRunner = std::function<int(class CConfigureLoadProgressDlg&)>;
  static void SetProgressRunner(ProgressRunner runner);

 protected:
  void OnShowWindow(bool show) override;
  void OnTimer(UINT_PTR id) override;

 private:
  void DecodePING(const std::string& text);
  void SendPing();
  void SendPioPing();
  QString SelectedText(UINT id) const;
  void SelectText(UINT id, const QString& text);
  void ShowOptions(bool show);
  // The ping after a load: started, answered, or given up with the offer of Auto Baud.
  void StartProbeAfterLoad();
  void EndProbeAfterLoad(bool answered);

  std::uint8_t m_nPortKind = PORT_KIND_OTHER;
  bool m_bWaitingForPing = false;
  std::int64_t m_tPingSent = 0;
  bool m_bMoreOptions = false;
  bool m_bForceLoad = false;
  bool m_bProbingAfterLoad = false;
  std::int64_t m_tLoadEnded = 0;
};
