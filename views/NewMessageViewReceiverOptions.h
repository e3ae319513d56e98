#pragma once
// The receiver options view: its "File Upload" pane hands what the user chooses to the loader
// dialogs the view owns (firmware, the built-in geoid model, a user height map), and its
// "Firmware Info" pane shows the versions the receiver reports in its "[VERSION]" lines, asked
// for with the pane's Refresh button.

#include <QString>

#include <optional>
#include <string>

#include "controls/DockingPaneWnd.h"
#include "loaders/ConfigureLoadFirmwareDlg.h"
#include "loaders/ConfigureLoadGGM02Dlg.h"
#include "loaders/ConfigureLoadGeoid99.h"
#include "views/base/MessageViewBase.h"
#include "views/ReceiverOptionsPaneFileUpload.h"
#include "views/ReceiverOptionsPaneFirmwareInfo.h"

// One "[VERSION]" line read: the component's name and its version text.
struct SVersionLine {
  std::string strItem;
  std::string strValue;
};
// Reads "[VERSION]<item>, <version>" (the blank after the comma may be missing; the line end and
// a comma that ends the version are not part of it); nothing when the text is not a "[VERSION]"
// line or names no item.
std::optional<SVersionLine> ParseVersionLine(const std::string& text);

class CNewMessageViewReceiverOptions : public CMessageViewBase {
 public:
  static constexpr UINT IDD = 102;
  // Pane ids; each is also the string of the pane's caption.
  static constexpr UINT IDP_FILE_UPLOAD = 7800;
  static constexpr UINT IDP_FIRMWARE_INFO = 7802;

  // Creates the view's page inside the parent (the message tab), not visible.
  explicit CNewMessageViewReceiverOptions(CWnd* parent);
  ~CNewMessageViewReceiverOptions() override;

  BOOL OnInitDialog() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;
  // Empties the six version texts (shown at the next paint).
  void ClearPaneTexts();

  CDockingPaneWnd& GetPaneManager() { return m_paneManager; }
  CReceiverOptionsPaneFileUpload& GetFileUploadPane() { return m_wndFileUpload; }
  CReceiverOptionsPaneFirmwareInfo& GetFirmwareInfoPane() { return m_wndFirmwareInfo; }

 private:
  void OnNoLiveData(const QString& reason) override;
  void CreatePanes();
  LRESULT OnDockingPaneNotify(WPARAM code, LPARAM record);

  CDockingPaneWnd m_paneManager;
  CReceiverOptionsPaneFileUpload m_wndFileUpload;

 public:
  // The loader dialogs the File Upload pane shows.
  CConfigureLoadFirmwareDlg m_dlgLoadFirmware{nullptr};

 private:
  CReceiverOptionsPaneFirmwareInfo m_wndFirmwareInfo;

 public:
  CConfigureLoadGGM02Dlg m_dlgLoadGGM02{nullptr};
  CConfigureLoadGeoid99 m_dlgLoadGeoid99{nullptr};
};
