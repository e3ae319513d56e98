#pragma once
// The unified loader's options: how many Load Data frames go out per round, which classes of
// trace lines are written, and whether the trace is copied to a file. The loader copies its
// settings in, runs the dialog modally and takes them back on OK. The test-recovery boxes are
// shown but never enabled, so their flags stay off.

#include <QString>

#include <array>

#include "toolkit/Dialog.h"

class CUnifileOptions : public CDialog {
 public:
  static constexpr UINT IDD = 233;
  static constexpr UINT IDC_BTN_RESTORE_DEFAULTS = 3;
  static constexpr UINT IDC_RADIO_PACKETS = 1523;
  static constexpr UINT IDC_CHECK_ENTRY_EXIT = 1525;
  static constexpr UINT IDC_CHECK_STATE_MACHINE = 1173;
  static constexpr UINT IDC_CHECK_ERROR = 1179;
  static constexpr UINT IDC_CHECK_LOAD_DATA = 1175;
  static constexpr UINT IDC_CHECK_USER = 1176;
  static constexpr UINT IDC_CHECK_COPY_TO_FILE = 1527;
  static constexpr UINT IDC_EDIT_DEBUG_FILE = 1579;
  static constexpr UINT IDC_CHECK_TEST_RECOVERY = 1528;  // to 1535
  static constexpr int kTestRecoveryFlags = 8;
  // The radio buttons of the Packets group, "1" to "7".
  static constexpr std::array<UINT, 7> kPacketRadios = {1523, 1524, 1224, 1225, 1228, 1231, 1233};

  explicit CUnifileOptions(CWnd* parent);

  // 1 to 7 frames; 0 or less selects "1", more than 7 selects none.
  void SetPacketCount(int count);
  int GetPacketCount() const;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnBtnRestoreDefaults();
  void OnBtnCopyToFile();

  int m_bDebugEntryExit = 0;
  int m_bDebugError = 1;
  int m_bDebugStateMachine = 0;
  int m_bDebugLoadData = 0;
  int m_bDebugUser = 1;
  int m_bDebugToFile = 0;
  QString m_strDebugFile;
  std::array<int, kTestRecoveryFlags> m_bTestRecovery{};
  int m_bTestRecoveryEnabled = 0;
  int m_nPacketIndex = 0;
};
