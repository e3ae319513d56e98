#pragma once
// The base of every dialog that talks to the receiver. The frame keeps its tool dialogs by a tool
// id stored here; the dialog is created once, then only shown and hidden (Close hides it).

#include "toolkit/Dialog.h"

class CTVXVeviROPacket;

inline constexpr UINT IDC_BTN_CLOSE = 1148;

class CConfigureBaseDlg : public CDialog {
 public:
  CConfigureBaseDlg(UINT templateId, CWnd* parent);
  ~CConfigureBaseDlg() override;

  void SetToolId(int toolId) { m_nToolId = toolId; }
  int GetToolId() const { return m_nToolId; }

  // One received packet for this dialog; the caller deletes it afterwards.
  virtual void ProcRxMessage(CTVXVeviROPacket* packet);

  // Hides the dialog.
  void OnBtnClose();

  // Registers the dialog as a listener of the connection manager.
  BOOL OnInitDialog() override;

 protected:
  // Creates the modeless window from the template, hidden, owned by the parent.
  void CreateModeless(UINT templateId, CWnd* parent);
  void OnCancel() override;

  // The dialog's roads to the connection manager.
  void CloseReceiverPort();
  void CloseReceiverLogStream();

 private:
  int m_nToolId = 0;
};
