#pragma once
// The receiver options view's "File Upload" pane: four choices of what to load into the receiver
// (receiver firmware, the built-in geoid model, a user height map, a unified multi-image file
// named in the file box) and Upload, which shows the view's loader dialog of the choice. Each
// radio button is a group of its own; the handlers keep exactly one checked.

#include "toolkit/Dialog.h"

class CNewMessageViewReceiverOptions;

class CReceiverOptionsPaneFileUpload : public CDialog {
 public:
  static constexpr UINT IDD = 221;
  static constexpr UINT IDC_EDIT_FILE_NAME = 1455;
  static constexpr UINT IDC_RADIO_RECEIVER_FIRMWARE = 1464;
  static constexpr UINT IDC_RADIO_LOAD_GGM02 = 1467;
  static constexpr UINT IDC_RADIO_GEOID_HEIGHT_MAP = 1471;
  static constexpr UINT IDC_RADIO_UNIFIED_FILE_LOADER = 1473;
  static constexpr UINT IDC_BTN_UPLOAD = IDOK;

  CReceiverOptionsPaneFileUpload();
  ~CReceiverOptionsPaneFileUpload() override;

  // Creates the pane from its template as a child of the view.
  BOOL CreatePane(CNewMessageViewReceiverOptions* view);
  void SetOwnerView(CNewMessageViewReceiverOptions* view) { m_pOwnerView = view; }

  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

  void ResetChoices();
  static bool IsReceiverConnected();
  static bool IsBluetoothConnection();

  void OnBnClickedOk();
  void OnReceiverFirmware();
  void OnUnifiedFileLoader();
  void OnLoadGGM02();
  void OnGeoidHeightMap();
  void OnChangeFileName();

 private:
  // Checks the one button, enables Upload and the file box as asked.
  void Choose(UINT id, bool uploadEnabled, bool fileBoxEnabled);
  bool IsChecked(UINT id) const { return IsDlgButtonChecked(id) != 0; }
  void Dispatch();

  CNewMessageViewReceiverOptions* m_pOwnerView = nullptr;
};
