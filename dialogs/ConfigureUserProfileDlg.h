#pragma once
// The user-profile dialog: lists, saves, loads, uses, deletes and edits the receiver's user
// profiles, the named sets of settings the receiver keeps. Save writes the receiver's listing
// into a profile file (.tpt), Load sends a file back command by command and stores it in the
// receiver under the file's name. One operation is pending at a time; each ends on the
// receiver's reply, on its time-out, or when the user gives up on it, and each failure is told.
//
// Each show probes the link ("[PING]") and asks the receiver to acknowledge every command; the
// probe runs on a timer of its own, so it never ends an operation the user started.

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/ProfileFile.h"
#include "dialogs/ProfileProbe.h"
#include "dialogs/ProfileSendRun.h"
#include "dialogs/base/ConfigureBaseDlg.h"

enum EProfileOperation {
  PROFILE_OP_NONE = 0,
  PROFILE_OP_SAVE = 1,
  PROFILE_OP_LOAD = 2,
  PROFILE_OP_USE = 3,
  PROFILE_OP_DELETE = 4,
  PROFILE_OP_RETRIEVE = 5,
  PROFILE_OP_GET_IN_USE = 6,
};

// The name a pending operation is shown by ("Unknown" for other values).
const char* GetProfileOperationName(int operation);

class CConfigureUserProfileDlg : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 166;
  static constexpr UINT IDC_PROFILE_NAME = 1135;
  static constexpr UINT IDC_PROFILE_FILE = 1006;
  static constexpr UINT IDC_BTN_SHOW_LIST = 1030;
  static constexpr UINT IDC_BTN_EDIT_FILE = 1176;
  static constexpr UINT IDC_OP_SAVE = 1257;
  static constexpr UINT IDC_SAVE_CURRENT = 1263;
  static constexpr UINT IDC_REMOVE_CRC = 1256;
  static constexpr UINT IDC_BTN_SAVE = 1260;
  static constexpr UINT IDC_OP_LOAD = 1258;
  static constexpr UINT IDC_LOAD_NO_RESET = 1172;
  static constexpr UINT IDC_BTN_LOAD = 1261;
  static constexpr UINT IDC_OP_USE = 1264;
  static constexpr UINT IDC_BTN_USE = 1266;
  static constexpr UINT IDC_OP_DELETE = 1259;
  static constexpr UINT IDC_DELETE_ALL = 1180;
  static constexpr UINT IDC_BTN_DELETE = 1262;
  static constexpr UINT IDC_PROFILE_IN_USE = 1008;
  static constexpr UINT IDC_BTN_REFRESH_IN_USE = 1031;
  // The probe's own timer (the template id is the operations' response timer).
  static constexpr UINT_PTR PROBE_TIMER_ID = 1166;
  // The timer that steps a profile on its way to the receiver.
  static constexpr UINT_PTR SEND_TIMER_ID = 1167;

  // Creates the modeless window, hidden, owned by the parent.
  explicit CConfigureUserProfileDlg(CWnd* parent);
  ~CConfigureUserProfileDlg() override;

  BOOL OnInitDialog() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;

  // Shows the dialog with that profile file chosen; 0 when the file does not exist, else 1.
  int LoadProfileFromFile(const std::string& path);

  void OnBtnShowProfileList();
  void OnBtnEditProfileFile();
  void OnBtnSave();
  void OnBtnLoad();
  void OnBtnUse();
  void OnBtnDelete();
  void OnBtnRefreshProfileInUse();
  void OnOperationRadio();

  // Appends one listing line to the open profile file; false when none is open or it failed.
  bool WriteProfileLine(const QString& text);
  // Reads the whole profile file and checks that it is one (ReadProfileCommands); false, and the
  // user told why, when it cannot be loaded. Load does this before it sends anything.
  bool ReadProfileFile(const QString& path);
  // Starts sending the commands ReadProfileFile read. Once every line has reached the receiver,
  // "[PROFILE]SAVEAS" with the profile name follows and the receiver's answer is awaited for the
  // Load's time-out; a line that could not be sent stops the load with one box that says so.
  // False, and the user told why, when the load ended at once (a name the receiver's commands
  // cannot carry, a first line that could not be sent).
  bool SendProfileFile();

  int GetOperation() const { return m_nOperation; }
  const CProfileProbe& GetProbe() const { return m_probe; }

 protected:
  void OnTimer(UINT_PTR id) override;
  // The dialog stays where the user left it; only its first showing is centred over its parent.
  bool RecentresWhenShown() const override { return false; }

 private:
  void OnShowWindow(bool show) override;
  void UpdateOperationControls();
  void SetOperation(int operation);
  // The pending operation's time-out starts again: it runs out on the state clock its period
  // from now.
  void StartOperationTimeout();
  // When an operation is pending asks whether to keep waiting; true when the caller may go on.
  bool BusyCheck(bool save);
  // Ends the pending operation: closes the profile file, drops "ALL", tells the user.
  void FailOperation(const QString& text);
  void CloseProfileFile();
  void DropAllTag();
  void ProbeConnection();
  void FillProfileList(const QString& text);
  // A name the receiver's commands can carry; otherwise tells the user.
  bool CheckProfileName(const QString& name);
  // name, the reply's message name; text, its normalised text; said, the reply as received.
  void OnSaveReply(const QString& name, const QString& text, const std::string& said);
  void OnLoadReply(const QString& text, const std::string& said);
  // The sending SendProfileFile started has ended.
  void OnProfileSent(const SProfileSendResult& result);
  void FinishLoad();
  // Before another operation replaces the pending one: a Save it cuts short, or a profile still on
  // its way, is told and ended.
  void TellInterrupted();
  int Box(const QString& text, UINT type = MB_OK | MB_ICONWARNING);

  int m_nOperation = PROFILE_OP_NONE;
  // When the pending operation's time-out runs out, on the state clock.
  std::int64_t m_nTimeoutAtMs = 0;
  CProfileProbe m_probe;
  CProfileFileWriter m_profileFile;
  bool m_bInsideProfile = false;
  // Load: the file is on its way, then its SAVEAS; the SAVEAS's reply ends the load.
  bool m_bProfileSent = false;
  // Load: the commands read from the file, sent when the receiver is ready for them.
  std::vector<SProfileCommand> m_aLoadCommands;
  // Load: the name the profile is stored under, taken from the file when the Load began.
  QString m_strLoadName;
  CProfileSendRun m_sendRun{*this, SEND_TIMER_ID};
  // Load: lines the receiver refused ("[??]<keyword>").
  std::vector<std::string> m_astrRefusedLines;
  // A profile list was asked for and has not come yet.
  bool m_bListRequested = false;
  // While "ALL" is subscribed, a message bearing one of the dialog's tags comes twice in a row.
  std::string m_strLastTaggedReply;
};
