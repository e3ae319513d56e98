#pragma once
// The almanac dialog: saves the receiver's GPS almanac ("[ALM1B]") into a file exactly as
// received, or injects the first almanac frame of a file back into the receiver. A frame is
// injected only whole, with its "*" and CRC-16 right, and only when it fits the block buffer.
// A Save ends on the almanac or at its time-out, which tells a refusal of the request if one came;
// an almanac that comes later for another reason is not written. The file is replaced whole: a
// write that fails leaves the earlier file as it was.

#include <string>

#include "dialogs/base/ConfigureBaseDlg.h"

enum { ALM_IDLE = 0, ALM_INJECTING = 1, ALM_SAVING = 2 };

class CConfigureAlm1BDlg : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 399;
  static constexpr UINT IDC_FILENAME = 1006;
  static constexpr UINT IDC_RADIO_SAVE = 1257;
  static constexpr UINT IDC_RADIO_INJECT = 1575;
  static constexpr UINT IDC_BTN_SAVE = 1573;
  static constexpr UINT IDC_BTN_INJECT = 1574;
  static constexpr UINT IDC_CLOSE_WHEN_COMPLETED = 1255;

  // Creates the modeless window, hidden, owned by the parent.
  explicit CConfigureAlm1BDlg(CWnd* parent);

  BOOL OnInitDialog() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;

  // Save enabled with the save choice, Inject with the inject choice; the file picker saves or
  // opens to match.
  void EnableButtons();
  // Asks the receiver for its almanac; it is written when it arrives.
  void OnBtnSave();
  // Sends the file's first almanac frame.
  void OnBtnInject();

  int GetState() const { return m_nState; }
  // How long a Save waits for the receiver's almanac (SAVE_TIMEOUT_MS unless set; tests set it).
  void SetSaveTimeout(int ms) { m_nSaveTimeoutMs = ms; }
  static constexpr int SAVE_TIMEOUT_MS = 10000;

 protected:
  // The almanac a Save asked for did not come in time.
  LRESULT OnResponseTimeout(WPARAM wParam, LPARAM lParam) override;

 private:
  // Writes the received frame to m_strFile through a new file that replaces it; false (and the
  // reason in error) when the file could not be made, written or put in place.
  bool WriteAlmanacFile(const char* bytes, std::size_t count, std::string& error) const;
  // Hides the dialog when the user asked for that.
  void CloseWhenCompleted();

  // Ends a Save that will not complete: the state goes back to idle and the user is told.
  void FailSave(const std::string& text);

  int m_nState = ALM_IDLE;
  QString m_strFile;
  int m_nSaveTimeoutMs = SAVE_TIMEOUT_MS;
  // The receiver's refusal of an "[OUTPUT]" request during the Save, as received.
  std::string m_strRefusal;
};
