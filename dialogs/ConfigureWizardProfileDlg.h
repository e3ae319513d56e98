#pragma once
// The dialog that finishes the RTK set-up wizard: it resets the receiver to its defaults, sends the
// stock profile file of the wizard's operation mode (shipped beside the program), adds the RTK
// lines that follow from the wizard's choices (RTK mode, radio network and channel, reference
// position) and stores the result in the receiver as the profile "RTK_Wizard".
//
// Every step is checked: the stock file is read whole before anything is sent, a step that fails
// ends the load before the profile is stored, and the status says what failed; a reply that never
// comes ends the load after a time-out. The profile is stored only when the receiver took every
// line: after the lines a "[PING]" goes out, and its answer, which comes after the receiver's
// answers to all of them, tells that every refusal ("[??]<keyword>") is in. Each show probes the
// link ("[PING]") and asks the receiver to acknowledge every command; a load asked for while the
// probe runs starts when it has ended, so the receiver's answer names the port a "[PORT]" line of
// the file may move.

#include <QString>

#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/ConfigureUserProfileDlg.h"
#include "dialogs/ProfileFile.h"
#include "dialogs/ProfileProbe.h"
#include "dialogs/ProfileSendRun.h"
#include "dialogs/base/ConfigureBaseDlg.h"

// The wizard's operation modes and radios.
inline constexpr int WIZARD_MODE_LINEAR_CORNER = 0;
inline constexpr int WIZARD_MODE_REPEATER = 1;
inline constexpr int WIZARD_MODE_GPS_REFERENCE = 2;
inline constexpr int WIZARD_RADIO_FREEWAVE_900 = 0;
inline constexpr int WIZARD_RADIO_SATEL_869 = 1;

// The profile name the wizard's load stores.
inline constexpr const char* WIZARD_PROFILE_NAME = "RTK_Wizard";

// What the load reads of the wizard: the choices its steps stored.
class IWizardChoices {
 public:
  virtual ~IWizardChoices() = default;
  virtual int GetOperationMode() const = 0;
  virtual int GetRadioType() const = 0;
  virtual int GetRadioChannel() const = 0;
  virtual int GetNetworkId() const = 0;
  virtual double GetReferenceLatitude() const = 0;
  virtual double GetReferenceLongitude() const = 0;
  virtual double GetReferenceAltitude() const = 0;
};

class CConfigureWizardProfileDlg : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 4025;
  static constexpr UINT IDC_STATUS = 4068;
  // The probe's own timer (the template id is the load's response timer).
  static constexpr UINT_PTR PROBE_TIMER_ID = 4026;
  // The timer that steps the stock file on its way to the receiver.
  static constexpr UINT_PTR SEND_TIMER_ID = 4027;
  // How long the load waits for each reply unless set otherwise.
  static constexpr int LOAD_TIMEOUT_MS = 15000;

  // Creates the modeless window, hidden, owned by the parent (the wizard view).
  explicit CConfigureWizardProfileDlg(CWnd* parent);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;

  void SetWizardView(const IWizardChoices* view) { m_pWizardView = view; }
  // Chooses the stock file of the wizard's operation mode and starts the load.
  void LoadWizardProfile();
  // Where the stock files are looked for (the program's own folder unless set; tests set it).
  void SetProgramFolder(const std::filesystem::path& folder) { m_programFolder = folder; }
  void SetLoadTimeout(int ms) { m_nLoadTimeoutMs = ms; }
  // The stock file of an operation mode, empty for another mode.
  static const char* StockFileName(int operationMode);

  void ShowStatus(const QString& text);
  const QString& GetStatus() const { return m_strStatus; }
  int GetOperation() const { return m_nOperation; }
  const CProfileProbe& GetProbe() const { return m_probe; }

 protected:
  void OnTimer(UINT_PTR id) override;
  // Shown again, the dialog stays where it was: its show handling is its own, not the base's.
  bool RecentresWhenShown() const override { return false; }

 private:
  void OnShowWindow(bool show) override;
  void ProbeConnection();
  void SetOperation(int operation);
  void StartWizardLoad();
  // Reads the stock file whole; false (the load ended, the status says why) when it cannot be
  // read or is no profile.
  bool ReadStockFile();
  // Starts sending the file's commands; once they have reached the receiver the wizard's lines
  // follow (OnStockLinesSent). A load that cannot go on ends with the status saying why, and
  // nothing is stored.
  void SendWizardProfile();
  // Sends the wizard's lines, then the "[PING]" whose answer follows theirs, and awaits it.
  void OnStockLinesSent(const SProfileSendResult& result);
  // The answers to every line are in: stores the profile unless the receiver refused a line.
  void OnLinesAnswered();
  // The step's failure, shown with what became of the receiver's settings, and the load ended.
  bool Fail(const QString& text);

  const IWizardChoices* m_pWizardView = nullptr;
  std::filesystem::path m_programFolder;
  QString m_strWizardProfilePath;
  QString m_strWizardProfileName;
  QString m_strStatus;
  int m_nOperation = PROFILE_OP_NONE;
  int m_nLoadTimeoutMs = LOAD_TIMEOUT_MS;
  CProfileProbe m_probe;
  // A load was asked for while the probe ran: it starts when the probe has ended.
  bool m_bLoadAfterProbe = false;
  // Where a pending load stands: the reset sent; the reset taken, so the lines go out; the SAVEAS
  // sent.
  enum class ELoadStage { Reset, Lines, SaveAs };
  ELoadStage m_eLoadStage = ELoadStage::Reset;
  // The stock file's commands, read before the load starts.
  std::vector<SProfileCommand> m_aStockCommands;
  // The keywords of the lines the receiver refused.
  std::vector<std::string> m_astrRefusedLines;
  CProfileSendRun m_sendRun{*this, SEND_TIMER_ID};
};
