#include "dialogs/ConfigureWizardProfileDlg.h"

#include <QCoreApplication>

#include "shell/ReceiverCommands.h"
#include "shell/ShellIds.h"
#include "dialogs/ProfileDialogTexts.h"
#include "dialogs/ReferenceLocation.h"
#include "dialogs/ReplyText.h"
#include "io/TVXVeviROPacket.h"
#include "messages/ByteCodec.h"
#include "platform/MessageBox.h"

namespace {

constexpr const char* kNotStored = "\r\nThe RTK_Wizard profile was not stored in the receiver.";
// Once the receiver took the reset, a load that ends before its SAVEAS leaves it running part of
// the wizard's settings over its defaults (a reference station perhaps in base mode without its
// position).
constexpr const char* kPartlyChanged =
    "\r\nThe receiver's active settings were reset to its defaults and partly changed by the wizard's lines. To "
    "return to a known state, run the wizard again, or use one of the receiver's stored profiles (View/Edit Profile).";
// A SAVEAS refused after every line was taken leaves the receiver running the whole of the wizard's
// settings, unstored.
constexpr const char* kRunsUnstored =
    "\r\nThe receiver's active settings are the wizard's, but they are lost at its next restart.";

const char* RtkModeLine(int operationMode) {
  switch (operationMode) {
    case WIZARD_MODE_LINEAR_CORNER: return "[RTKMODE]ROVER,NORMAL\r\n";
    case WIZARD_MODE_REPEATER: return "[RTKMODE]ROVER,ROVERREPEATER\r\n";
    case WIZARD_MODE_GPS_REFERENCE: return "[RTKMODE]ABSOLUTEBASE,NORMAL\r\n";
    default: return nullptr;
  }
}

}  // namespace

const char* CConfigureWizardProfileDlg::StockFileName(int operationMode) {
  switch (operationMode) {
    case WIZARD_MODE_LINEAR_CORNER: return "RTK_Wizard_Linear.tpt";
    case WIZARD_MODE_REPEATER: return "RTK_Wizard_Repeater.tpt";
    case WIZARD_MODE_GPS_REFERENCE: return "RTK_Wizard_Reference.tpt";
    default: return "";
  }
}

CConfigureWizardProfileDlg::CConfigureWizardProfileDlg(CWnd* parent) : CConfigureBaseDlg(IDD, parent) {
  // The receiver's setting keywords between the listing's markers, then the profile replies.
  bool inside = false;
  for (const char* keyword : g_pszReceiverCommands) {
    const std::string_view word(keyword);
    if (word == "[PROFILE_BEGIN]") inside = true;
    else if (word == "[PROFILE_END]") inside = false;
    else if (inside) AddResponseTag(keyword);
  }
  for (const char* tag : {"[PROFILE]", "[USEPROFILE]", "[OK]", "[??]", "[PING]"}) AddResponseTag(tag);
  CreateModeless(IDD, parent);
}

BOOL CConfigureWizardProfileDlg::OnInitDialog() {
  m_bResponseTimeoutEnabled = false;
  CConfigureBaseDlg::OnInitDialog();
  SetOperation(PROFILE_OP_NONE);
  return TRUE;
}

void CConfigureWizardProfileDlg::DoDataExchange(CDataExchange* pDX) { DDX_Text(pDX, IDC_STATUS, m_strStatus); }

void CConfigureWizardProfileDlg::ShowStatus(const QString& text) {
  m_strStatus = text;
  UpdateData(FALSE);
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(TRUE);
}

void CConfigureWizardProfileDlg::SetOperation(int operation) {
  m_nOperation = operation;
  if (operation == PROFILE_OP_NONE) m_sendRun.Stop();
  if (operation == PROFILE_OP_NONE) StopResponseTimer();
  else StartResponseTimer(m_nLoadTimeoutMs);
}

// In place of the base's show handling: this dialog resets itself on every show and hide.
void CConfigureWizardProfileDlg::OnShowWindow(bool show) {
  StopResponseTimer();
  KillTimer(PROBE_TIMER_ID);
  SetOperation(PROFILE_OP_NONE);
  m_probe.Reset();
  m_bLoadAfterProbe = false;
  if (!show) {
    UnsubscribeAll();
    return;
  }
  SubscribeAll();
  ProbeConnection();
}

void CConfigureWizardProfileDlg::ProbeConnection() {
  if (!m_probe.Start()) return;
  SetTimer(PROBE_TIMER_ID, CProfileProbe::kTickMs);
  OnTimer(PROBE_TIMER_ID);
}

void CConfigureWizardProfileDlg::OnTimer(UINT_PTR id) {
  if (m_sendRun.OnTimer(id)) return;
  if (id == PROBE_TIMER_ID) {
    const CProfileProbe::ETick tick =
        m_probe.Tick([this](const std::string& line) { return SendCommand(QString::fromStdString(line)); });
    if (tick == CProfileProbe::ETick::Stepped) return;
    KillTimer(PROBE_TIMER_ID);
    const bool load = m_bLoadAfterProbe;
    m_bLoadAfterProbe = false;
    if (tick == CProfileProbe::ETick::Ended && !m_probe.IsAnswered()) {
      ShowStatus("The program was unable to find an I/O Port.\r\nPlease check the connection and try again.");
    } else if (load) {
      StartWizardLoad();
    }
    return;
  }
  if (id != IDD) {
    CConfigureBaseDlg::OnTimer(id);
    return;
  }
  // The reply the load waits for never came. What is known depends on how far the load got.
  StopResponseTimer();
  if (m_nOperation == PROFILE_OP_NONE) return;
  const QString late = "The receiver did not answer the Load operation in time.";
  switch (m_eLoadStage) {
    case ELoadStage::Reset:
      Fail(late + "\r\nIt is not known whether the receiver reset its active settings to its defaults." +
           PROFILE_CHECK_CABLES);
      return;
    case ELoadStage::Lines: Fail(late + PROFILE_CHECK_CABLES); return;
    case ELoadStage::SaveAs:
      SetOperation(PROFILE_OP_NONE);
      ShowStatus(late + "\r\nIt is not known whether the receiver stored the RTK_Wizard profile." + PROFILE_CHECK_CABLES);
      return;
  }
}

void CConfigureWizardProfileDlg::LoadWizardProfile() {
  const int mode = m_pWizardView ? m_pWizardView->GetOperationMode() : -1;
  std::filesystem::path folder = m_programFolder;
  if (folder.empty()) {
    const QString program = QCoreApplication::applicationDirPath();
    if (program.isEmpty()) return;
    folder = program.toStdString();
  }
  if (*StockFileName(mode)) m_strWizardProfilePath = QString::fromStdString((folder / StockFileName(mode)).string());
  if (m_probe.IsProbing()) {
    m_strStatus = "Loading Settings to Device...\r\nPlease Wait";
    UpdateData(FALSE);
    m_bLoadAfterProbe = true;
    return;
  }
  StartWizardLoad();
}

void CConfigureWizardProfileDlg::StartWizardLoad() {
  m_strStatus = "Loading Settings to Device...\r\nPlease Wait";
  UpdateData(FALSE);
  if (m_nOperation != PROFILE_OP_NONE) {
    const std::string text =
        FormatString("Waiting for %s operation to complete...\r\nPress YES to keep waiting, NO to start over...",
                     GetProfileOperationName(m_nOperation));
    if (MessageBox(GetSafeHwnd(), text, MESSAGE_BOX_CAPTION, MB_YESNO | MB_ICONQUESTION) == IDNO) SetOperation(PROFILE_OP_NONE);
    return;
  }
  m_strWizardProfileName = WIZARD_PROFILE_NAME;
  m_eLoadStage = ELoadStage::Reset;
  // The stock file is read whole before anything is sent: a file that cannot be loaded must not
  // leave the receiver reset to its defaults.
  if (!ReadStockFile()) return;
  m_astrRefusedLines.clear();
  if (!SendCommand("[USEPROFILE]\"NONE\"\r\n")) {
    SetOperation(PROFILE_OP_NONE);
    ShowStatus(QString("Unable to send the [USEPROFILE] NONE message") + PROFILE_CHECK_CABLES);
    return;
  }
  SetOperation(PROFILE_OP_LOAD);
}

bool CConfigureWizardProfileDlg::ReadStockFile() {
  std::string problem;
  switch (ReadProfileCommands(m_strWizardProfilePath.toStdString(), EProfileLineRule::Lines, m_aStockCommands, problem)) {
    case EProfileReadError::None: return true;
    case EProfileReadError::CannotOpen: return Fail(FormatProfileText("Unable to open profile file %s ", m_strWizardProfilePath));
    case EProfileReadError::NotAProfile: return Fail(NotAProfileText(m_strWizardProfilePath, problem));
  }
  return false;
}

void CConfigureWizardProfileDlg::ProcRxMessage(CTVXVeviROPacket* packet) {
  if (!packet) return;
  const std::string name = packet->GetMessageName();
  const std::string_view raw(packet->GetText(), packet->GetLength());
  const std::string text = CompactReplyText(raw);
  m_probe.OnReply(name, text);
  if (m_nOperation != PROFILE_OP_LOAD) return;
  const auto holds = [&text](const char* part) { return text.find(part) != std::string::npos; };
  // A refusal ends the load with the receiver's own words.
  const auto refused = [&](const char* what, const QString& after) {
    SetOperation(PROFILE_OP_NONE);
    ShowStatus(WithReceiverAnswer(what, ReplyWithoutLineEnd(raw)) + after);
  };
  switch (m_eLoadStage) {
    case ELoadStage::Reset:
      if (holds("[OK]USEPROFILE")) {
        // The receiver runs its defaults now. The answers to the lines are awaited next; their
        // time-out counts from when the last of them has reached the receiver.
        m_eLoadStage = ELoadStage::Lines;
        SendWizardProfile();
      } else if (holds("[??]USEPROFILE")) {
        refused("The [PROFILE] NONE command failed!", QString());
      }
      return;
    case ELoadStage::Lines:
      if (const std::string refused = RefusedKeyword(text); !refused.empty()) {
        m_astrRefusedLines.push_back(refused);
      } else if (name == "[PING]") {
        OnLinesAnswered();
      }
      return;
    case ELoadStage::SaveAs:
      if (holds("[??]PROFILE")) {
        refused("Load Failed ", QString(kRunsUnstored) + kNotStored);
      } else if (holds("[OK]PROFILE")) {
        SetOperation(PROFILE_OP_NONE);
        ShowStatus("Load completed!");
      }
      return;
  }
}

void CConfigureWizardProfileDlg::OnLinesAnswered() {
  if (!m_astrRefusedLines.empty()) {
    Fail(RefusedLinesText("The receiver refused %d of the load's lines: ", m_astrRefusedLines));
    return;
  }
  // Every line was taken: store it. The SAVEAS's acknowledgement ends the load.
  if (!SendCommand(QString::fromStdString(BuildSaveAsCommand(m_strWizardProfileName.toStdString())))) {
    Fail(FormatProfileText("Unable to write the parameters to NVRAM via SAVEAS %s", m_strWizardProfileName) + PROFILE_CHECK_CABLES);
    return;
  }
  m_eLoadStage = ELoadStage::SaveAs;
  SetOperation(PROFILE_OP_LOAD);
}

bool CConfigureWizardProfileDlg::Fail(const QString& text) {
  SetOperation(PROFILE_OP_NONE);
  ShowStatus(text + (m_eLoadStage == ELoadStage::Lines ? kPartlyChanged : "") + kNotStored);
  return false;
}

void CConfigureWizardProfileDlg::SendWizardProfile() {
  if (!m_pWizardView) {
    Fail("The wizard's choices are not known.");
    return;
  }
  const int mode = m_pWizardView->GetOperationMode();
  if (!RtkModeLine(mode)) {
    Fail(QString::fromStdString(FormatString("The wizard's operation mode %d is not known.", mode)));
    return;
  }

  // 1. The stock file's commands, read when the load started. A "[PORT]" line whose rate the PC
  // cannot follow is not sent: the link would be lost.
  std::vector<SProfileCommand> commands = std::move(m_aStockCommands);
  m_aStockCommands.clear();
  StopResponseTimer();
  m_sendRun.Start(std::move(commands), {.strPingReply = m_probe.GetPingReply()},
                  [this](const SProfileSendResult& result) { OnStockLinesSent(result); });
}

void CConfigureWizardProfileDlg::OnStockLinesSent(const SProfileSendResult& result) {
  if (!result.strFailedCommand.empty()) {
    Fail(FailedLoadLineText(QString::fromStdString(result.strFailedCommand)) + PROFILE_CHECK_CABLES);
    return;
  }
  if (result.nReopenFailedBaud != 0) {
    Fail(QString::fromStdString(FormatString(
        "The receiver was told to change its port to %d baud, but the PC's port could not follow.",
        result.nReopenFailedBaud)));
    return;
  }
  if (!result.astrSkippedPortLines.empty()) {
    Fail(FormatProfileText("The line %s sets a baud rate the PC's port cannot use, so it was not sent.",
                           QString::fromStdString(result.astrSkippedPortLines.front())));
    return;
  }
  const int mode = m_pWizardView->GetOperationMode();

  // 2. The RTK mode of the operation mode.
  if (!SendCommand(RtkModeLine(mode))) {
    Fail(QString("Unable to Load Parameter RTKMODE") + PROFILE_CHECK_CABLES);
    return;
  }

  // 3. The radio's network and channel: only the 900-MHz radio takes them.
  if (m_pWizardView->GetRadioType() != WIZARD_RADIO_FREEWAVE_900) {
    Fail("RADIOS BESIDES FREEWAVE900 NOT YET SUPPORTED!!\r\nRADIO CHANNEL AND NETWORK SETTINGS NOT SAVED");
    return;
  }
  const std::string radio =
      FormatString("[FREEWAVECONFIG]%d,%d\r\n", m_pWizardView->GetNetworkId(), m_pWizardView->GetRadioChannel());
  if (!SendCommand(QString::fromStdString(radio))) {
    Fail(QString("Unable to Load Parameter FREEWAVECONFIG") + PROFILE_CHECK_CABLES);
    return;
  }

  // 4. A reference station: its position as base location 1, in use.
  if (mode == WIZARD_MODE_GPS_REFERENCE) {
    const std::string base = FormatBaseTableAdd(1, m_pWizardView->GetReferenceLatitude(),
                                                m_pWizardView->GetReferenceLongitude(),
                                                m_pWizardView->GetReferenceAltitude(), 5, 8) +
                             "[BASETABLE]SET,1\r\n";
    if (!SendCommand(QString::fromStdString(base))) {
      Fail(QString("Unable to Load Parameter BASETABLE") + PROFILE_CHECK_CABLES);
      return;
    }
  }

  // 5. Everything went out. The receiver answers in order, so its answer to this comes after
  // its answers to every line: then it is known whether it took them all.
  if (!SendCommand("[PING]\r\n")) {
    Fail(QString("Unable to send the [PING] message") + PROFILE_CHECK_CABLES);
    return;
  }
  SetOperation(PROFILE_OP_LOAD);
}
