/*
 * Runs the receiver's profile operations from a dialog, with one pending at a time in
 * m_nOperation. A button sends a command and sets the operation; ProcRxMessage ends it when the
 * matching reply comes, or OnTimer when none comes in time. A Save subscribes "ALL" and writes the
 * lines between [PROFILE_BEGIN] and [PROFILE_END] to m_profileFile. A Load reads its file first,
 * may switch the receiver to the profile "NONE", hands the lines to m_sendRun and then has them
 * stored by a SAVEAS command. SetOperation changes the pending operation, while FailOperation also
 * gives up the file and the "ALL" subscription. Showing or hiding the dialog resets this state.
 */
#include "dialogs/ConfigureUserProfileDlg.h"

#include <algorithm>
#include <filesystem>

#include <unistd.h>

#include "shell/ShellIds.h"
#include "dialogs/ProfileDialogTexts.h"
#include "dialogs/ReplyText.h"
#include "dialogs/base/ReceiverPort.h"
#include "dialogs/base/StateClock.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"
#include "messages/ByteCodec.h"
#include "platform/MessageBox.h"
#include "platform/RegularFile.h"
#include "toolkit/Controls.h"
#include "toolkit/Desktop.h"

namespace {

// Subscribed for the length of a Save, because the lines of a listing, [PROFILE_BEGIN] and
// [PROFILE_END] included, come under names that kReplyTags does not hold.
constexpr const char* kAllTag = "ALL";
constexpr const char* kProfileFilter = "Talvex Profile Type (*.tpt)";
constexpr const char* kProfileSuffix = "tpt";
constexpr const char* kSaveInterrupted = "The Save was interrupted; the file %s was left as it was.";
constexpr const char* kLoadInterrupted =
    "The Load was interrupted before the whole profile was sent: the receiver runs the part of it that was "
    "sent, and the profile was not stored in the receiver.";

// The reply tags the dialog subscribes while it is shown.
constexpr const char* kReplyTags[] = {"[PROFILE]", "[USEPROFILE]", "[OK]", "[??]", "[PING]"};

// Save and Load get 15 s, the rest 5 s. A Save counts anew from each listing line and a Load from
// its SAVEAS, so the limit bounds the receiver's silence, not the length of the transfer.
int TimeoutMs(int operation) {
  switch (operation) {
    case PROFILE_OP_SAVE:
    case PROFILE_OP_LOAD: return 15000;
    default: return 5000;
  }
}

// Finds the part anywhere in the text, case included. The bracket keeps similar replies apart:
// "[OK]PROFILE" is not found in "[OK]USEPROFILE".
bool Holds(const QString& text, const char* part) { return text.contains(QLatin1String(part)); }

// A Save whose file could not be written: what was to be saved (a line of the listing, or the
// file), then the file and the system's reason. The earlier file stays.
QString SaveFailedText(const QString& what, const CProfileFileWriter& file) {
  return FormatProfileText("Unable to save %s, file write incomplete...", what) +
         FormatProfileText("\r\nCould not write %s (", QString::fromStdString(file.Path())) +
         QString::fromStdString(file.ErrorText()) + "); the file was left as it was.";
}

}  // namespace

// The table is indexed by the operation's value, so its order must follow the PROFILE_OP_
// constants. A value outside their range gives "Unknown" instead of reading past the table.
const char* GetProfileOperationName(int operation) {
  static constexpr const char* kNames[] = {"None", "Save", "Load", "Use", "Delete", "Retrieve", "Get User Profile"};
  if (operation < PROFILE_OP_NONE || operation > PROFILE_OP_GET_IN_USE) return "Unknown";
  return kNames[operation];
}

// Handlers and reply tags are registered before the window is created, so they are in place for
// whatever its creation sets off.
CConfigureUserProfileDlg::CConfigureUserProfileDlg(CWnd* parent) : CConfigureBaseDlg(IDD, parent) {
  OnCommand(IDC_BTN_SHOW_LIST, [this] { OnBtnShowProfileList(); });
  OnCommand(IDC_BTN_EDIT_FILE, [this] { OnBtnEditProfileFile(); });
  OnCommand(IDC_BTN_SAVE, [this] { OnBtnSave(); });
  OnCommand(IDC_BTN_LOAD, [this] { OnBtnLoad(); });
  OnCommand(IDC_BTN_USE, [this] { OnBtnUse(); });
  OnCommand(IDC_BTN_DELETE, [this] { OnBtnDelete(); });
  OnCommand(IDC_BTN_REFRESH_IN_USE, [this] { OnBtnRefreshProfileInUse(); });
  for (const UINT id : {IDC_OP_DELETE, IDC_OP_LOAD, IDC_OP_USE, IDC_OP_SAVE}) OnCommand(id, [this] { OnOperationRadio(); });
  for (const char* tag : kReplyTags) AddResponseTag(tag);
  CreateModeless(IDD, parent);
}

// An unfinished Save is discarded, not completed: a file is completed only by the Close in
// OnSaveReply.
CConfigureUserProfileDlg::~CConfigureUserProfileDlg() { CloseProfileFile(); }

BOOL CConfigureUserProfileDlg::OnInitDialog() {
  // Cleared before the base's OnInitDialog runs. This dialog starts its own time-outs in
  // StartOperationTimeout and judges them in OnTimer.
  m_bResponseTimeoutEnabled = false;
  CConfigureBaseDlg::OnInitDialog();
  if (auto* file = GetDlgItemAs<CBrowseEdit>(IDC_PROFILE_FILE)) {
    file->SetFilter(kProfileFilter);
    file->SetDefaultSuffix(kProfileSuffix);
  }
  SetOperation(PROFILE_OP_NONE);
  CloseProfileFile();
  if (auto* names = GetDlgItemAs<CComboBox>(IDC_PROFILE_NAME)) names->ResetContent();
  for (const UINT id : {IDC_SAVE_CURRENT, IDC_REMOVE_CRC, IDC_DELETE_ALL}) CheckDlgButton(id, BST_UNCHECKED);
  // By default a Load sends its lines on top of the settings the receiver runs, without the
  // [USEPROFILE]"NONE" step first.
  CheckDlgButton(IDC_LOAD_NO_RESET, BST_CHECKED);
  for (const UINT id : {IDC_OP_SAVE, IDC_OP_LOAD, IDC_OP_USE, IDC_OP_DELETE}) CheckDlgButton(id, BST_UNCHECKED);
  for (const UINT id : {IDC_BTN_SHOW_LIST, IDC_BTN_SAVE, IDC_BTN_LOAD, IDC_BTN_USE, IDC_BTN_DELETE}) {
    if (CWnd* button = GetDlgItem(id)) button->EnableWindow(TRUE);
  }
  SetDlgItemText(IDC_PROFILE_IN_USE, "");
  // With no operation chosen this disables Save, Load, Use and Delete again; of the buttons
  // enabled above, the one for the list stays enabled.
  UpdateOperationControls();
  return TRUE;
}

// Prepares a Load without starting it: the user still has to press the button. Answers 1 when the
// file exists and 0 when it does not; the dialog is shown either way.
int CConfigureUserProfileDlg::LoadProfileFromFile(const std::string& path) {
  ShowWindow(SW_SHOW);
  std::error_code error;
  // The overload with an error code does not throw on a file system error; a path that cannot be
  // examined counts as absent.
  if (!std::filesystem::exists(path, error)) return 0;
  SetDlgItemText(IDC_PROFILE_FILE, QString::fromStdString(path));
  CheckDlgButton(IDC_OP_LOAD, BST_CHECKED);
  UpdateOperationControls();
  return 1;
}

int CConfigureUserProfileDlg::Box(const QString& text, UINT type) {
  return MessageBox(GetSafeHwnd(), text.toStdString(), MESSAGE_BOX_CAPTION, type);
}

void CConfigureUserProfileDlg::UpdateOperationControls() {
  const bool save = IsDlgButtonChecked(IDC_OP_SAVE) == BST_CHECKED;
  const bool load = IsDlgButtonChecked(IDC_OP_LOAD) == BST_CHECKED;
  const bool use = IsDlgButtonChecked(IDC_OP_USE) == BST_CHECKED;
  const bool erase = IsDlgButtonChecked(IDC_OP_DELETE) == BST_CHECKED;
  // Save and Load share one file box, so its picker has to follow the chosen operation. Use and
  // Delete take no file and leave the picker as it was.
  if (auto* file = GetDlgItemAs<CBrowseEdit>(IDC_PROFILE_FILE)) {
    if (save) file->SetPickerKind(PickerRequest::Kind::SaveFile);
    if (load) file->SetPickerKind(PickerRequest::Kind::OpenFile);
  }
  // One row per control that depends on the operation; a control added to the dialog for one
  // operation needs its row here.
  const std::pair<UINT, bool> enables[] = {
      {IDC_BTN_SAVE, save}, {IDC_REMOVE_CRC, save},  {IDC_SAVE_CURRENT, save}, {IDC_BTN_LOAD, load},
      {IDC_LOAD_NO_RESET, load}, {IDC_BTN_USE, use}, {IDC_BTN_DELETE, erase}, {IDC_DELETE_ALL, erase}};
  for (const auto& [id, enable] : enables) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable ? TRUE : FALSE);
  }
}

void CConfigureUserProfileDlg::OnOperationRadio() { UpdateOperationControls(); }

// An operation out of range is ignored. NONE stops the time-out and clears m_bProfileSent; another
// value starts a new time-out but leaves m_bProfileSent alone, so OnBtnLoad sets that itself. The
// Save's file and the "ALL" tag are not touched here: ending a Save early takes FailOperation.
void CConfigureUserProfileDlg::SetOperation(int operation) {
  if (operation < PROFILE_OP_NONE || operation > PROFILE_OP_GET_IN_USE) return;
  m_nOperation = operation;
  // A load that ends, or that another operation replaces, sends nothing more.
  if (operation != PROFILE_OP_LOAD) m_sendRun.Stop();
  if (operation == PROFILE_OP_NONE) {
    StopResponseTimer();
    m_bProfileSent = false;
    return;
  }
  StartOperationTimeout();
}

// Keeps the deadline on the state clock beside the timer, so that OnTimer can tell an early tick
// from a real time-out. A Save started at 1000 is due at 16000; a tick at 15990 finds 10 ms left
// and sets the timer again for those.
void CConfigureUserProfileDlg::StartOperationTimeout() {
  const int periodMs = TimeoutMs(m_nOperation);
  m_nTimeoutAtMs = StateClockMs() + periodMs;
  StartResponseTimer(periodMs);
}

// Answers true only when nothing is pending. After No it still answers false: the old operation is
// given up, but the button has to be pressed again to start the new one.
bool CConfigureUserProfileDlg::BusyCheck(bool save) {
  if (m_nOperation == PROFILE_OP_NONE) return true;
  const char* format = save ? "Waiting for %s operation to complete...\r\nPress YES to keep waiting, NO to cancel it..."
                            : "Waiting for %s operation to complete...\r\nPress YES to keep waiting, NO to start over...";
  const QString text = QString::fromStdString(FormatString(format, GetProfileOperationName(m_nOperation)));
  // No gives the pending operation up; its file is closed and "ALL" dropped with it.
  if (Box(text, MB_YESNO | MB_ICONQUESTION) == IDNO) FailOperation(QString());
  return false;
}

// Gives the file up without completing it. It is also called when no file is open, so Discard has
// to allow for that.
void CConfigureUserProfileDlg::CloseProfileFile() { m_profileFile.Discard(); }

// Does nothing unless the dialog holds "ALL", so FailOperation can call it after operations that
// never subscribed it. The port, the file device and Ethernet are looked at separately, and the
// tag is dropped from each one that is open.
void CConfigureUserProfileDlg::DropAllTag() {
  if (std::find(m_astrResponseTags.begin(), m_astrResponseTags.end(), kAllTag) == m_astrResponseTags.end()) return;
  if (CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance()) {
    const HWND window = GetSafeHwnd();
    if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) manager->UnsubscribePort(kAllTag, window, RECEIVER_PORT_INDEX);
    if (manager->IsFileDeviceOpen()) manager->UnsubscribeFileDevice(kAllTag, window);
    if (manager->IsEthernetOpen()) manager->UnsubscribeEthernet(kAllTag, window);
  }
  RemoveResponseTag(kAllTag);
  // The remembered reply serves to spot second copies while "ALL" is held; it means nothing once
  // the tag is gone.
  m_strLastTaggedReply.clear();
}

// The state is reset before the box is shown, because a box lets replies in and they must no
// longer reach the failed operation. An empty text ends the operation without a box.
void CConfigureUserProfileDlg::FailOperation(const QString& text) {
  CloseProfileFile();
  DropAllTag();
  m_bInsideProfile = false;
  SetOperation(PROFILE_OP_NONE);
  if (!text.isEmpty()) Box(text);
}

// The name is placed between double quotes in the commands, where a quote of its own would end it
// early. The refusal is told here, so callers just return. They test for an empty name themselves,
// with a text that fits the operation.
bool CConfigureUserProfileDlg::CheckProfileName(const QString& name) {
  if (IsValidProfileName(name.toStdString())) return true;
  Box(FormatProfileText("The profile name \"%s\" cannot be used: a profile name may not hold a double quote, a comma, "
             "a '[' or a line break.\r\nPlease choose another name and try again",
             name));
  return false;
}

// Opens the file before anything is sent, so a path that cannot be written costs no traffic. The
// listing then arrives through OnSaveReply, which completes the file.
void CConfigureUserProfileDlg::OnBtnSave() {
  if (!BusyCheck(true)) return;
  QString file = GetDlgItemText(IDC_PROFILE_FILE);
  const QString name = GetDlgItemText(IDC_PROFILE_NAME);
  if (file.isEmpty()) {
    Box("The File Name edit box is empty. Please choose a file name and try again");
    return;
  }
  // A typed name without an extension takes the profile type's, as the save picker gives it, so
  // that a later Load finds a profile name in it.
  if (const QString suffixed = WithDefaultSuffix(file, kProfileSuffix); suffixed != file) {
    file = suffixed;
    SetDlgItemText(IDC_PROFILE_FILE, file);
  }
  // With this box checked the command carries no name, so the name may be empty and is not
  // validated.
  const bool current = IsDlgButtonChecked(IDC_SAVE_CURRENT) == BST_CHECKED;
  if (!current && name.isEmpty()) {
    SetOperation(PROFILE_OP_NONE);
    Box("The Profile Name edit box is empty. \r\nPlease choose a profile name,\r\nand try again");
    return;
  }
  if (!current && !CheckProfileName(name)) return;
  CloseProfileFile();
  if (!m_profileFile.Open(file.toStdString())) {
    SetOperation(PROFILE_OP_NONE);
    Box(FormatProfileText("Unable to Open File %s for Write: ", file) + QString::fromStdString(m_profileFile.ErrorText()) +
        "\r\nPlease choose another file and try again");
    return;
  }
  // Subscribed before the command goes out; otherwise the first lines of the listing could pass
  // unseen.
  AddAndSubscribeResponseTag(kAllTag);
  m_strLastTaggedReply.clear();
  const QString command = current ? QString("[PROFILE]OUTPUT\r\n") : "[PROFILE]OUTPUT,\"" + name + "\"\r\n";
  if (!SendCommand(command)) {
    // SetOperation alone would not do here: the file is already open and "ALL" already subscribed,
    // and FailOperation takes both back.
    FailOperation(current ? QString("Unable to send the [PROFILE] OUTPUT") + PROFILE_CHECK_CABLES
                          : QString("Unable to send the [PROFILE] OUTPUT <name> message") + PROFILE_CHECK_CABLES);
    return;
  }
  // No listing has begun yet. An end that comes before its beginning makes OnSaveReply give the
  // Save up.
  m_bInsideProfile = false;
  SetOperation(PROFILE_OP_SAVE);
}

// Checks the name and the file, then takes one of two ways: the lines are sent at once, or
// [USEPROFILE]"NONE" goes first and OnLoadReply sends them when the receiver has accepted it.
void CConfigureUserProfileDlg::OnBtnLoad() {
  if (!BusyCheck(false)) return;
  const QString file = GetDlgItemText(IDC_PROFILE_FILE);
  if (file.isEmpty()) {
    Box("The Profile File Name edit box is empty. Please choose a file name and try again");
    return;
  }
  // The profile is named after the file: the folder goes, then what follows the last dot.
  // "/data/rover.base.tpt" becomes "rover.base" and is stored as "ROVER.BASE". A name without a
  // dot, or one like ".tpt", leaves nothing and is refused below. With no separator both searches
  // give -1, so the cut starts at 0.
  QString name = file.mid(std::max(file.lastIndexOf('/'), file.lastIndexOf('\\')) + 1);
  const qsizetype dot = name.lastIndexOf('.');
  name = dot < 0 ? QString() : name.left(dot);
  if (name.isEmpty()) {
    Box("The Profile Name edit box is empty.\r\nPlease choose a profile name and try again\r\nIf there is no profile, "
        "use the LOAD command to get one");
    return;
  }
  if (!CheckProfileName(name)) return;
  m_strLoadName = name.toUpper();
  SetDlgItemText(IDC_PROFILE_NAME, m_strLoadName);
  // The whole file is read and checked before anything is sent: a file that cannot be loaded
  // must not leave the receiver reset to its defaults.
  if (!ReadProfileFile(file)) return;
  // The closing report must name this Load's refused lines, not those left from a Load that was
  // given up.
  m_astrRefusedLines.clear();
  if (IsDlgButtonChecked(IDC_LOAD_NO_RESET) == BST_CHECKED) {
    // Pending before the sending starts: a box the sender shows lets replies in, the SAVEAS's
    // among them.
    SetOperation(PROFILE_OP_LOAD);
    m_bProfileSent = true;
    // A failure is told where it happens, once.
    if (!SendProfileFile()) SetOperation(PROFILE_OP_NONE);
    return;
  }
  if (!SendCommand("[USEPROFILE]\"NONE\"\r\n")) {
    SetOperation(PROFILE_OP_NONE);
    Box(QString("Unable to send the [USEPROFILE] NONE message") + PROFILE_CHECK_CABLES);
    return;
  }
  SetOperation(PROFILE_OP_LOAD);
  // False means the answer to "NONE" is still awaited. Until it comes, the commands read above
  // wait in m_aLoadCommands.
  m_bProfileSent = false;
}

void CConfigureUserProfileDlg::OnBtnUse() {
  if (!BusyCheck(false)) return;
  const QString name = GetDlgItemText(IDC_PROFILE_NAME);
  if (name.isEmpty()) {
    Box("There is no profile selected.\r\nPlease push the Show Profile List button, choose a profile name and try "
        "again\r\nIf there is no profile, use the LOAD command to get one");
    return;
  }
  if (!CheckProfileName(name)) return;
  const QString command = "[USEPROFILE]\"" + name + "\"\r\n";
  // Set before sending, so a reply that gets in while the sender shows a box finds its operation
  // pending; a failed send takes it back.
  SetOperation(PROFILE_OP_USE);
  if (!SendCommand(command)) {
    SetOperation(PROFILE_OP_NONE);
    Box(FormatProfileText("Unable to send %s, operation failed", command) + PROFILE_CHECK_CABLES);
  }
}

void CConfigureUserProfileDlg::OnBtnDelete() {
  if (!BusyCheck(false)) return;
  const QString name = GetDlgItemText(IDC_PROFILE_NAME);
  // The check box wins over the name: a name chosen in the list is then neither validated nor
  // sent.
  if (IsDlgButtonChecked(IDC_DELETE_ALL) == BST_CHECKED) {
    SetOperation(PROFILE_OP_DELETE);
    if (!SendCommand("[PROFILE]DELETE,\"ALL\"\r\n")) {
      SetOperation(PROFILE_OP_NONE);
      Box(QString("Unable to send the [PROFILE]DELETE, ALL message") + PROFILE_CHECK_CABLES);
    }
    return;
  }
  if (name.isEmpty()) {
    Box("There is no profile selected.\r\nPlease push the 'Show Profile List' button, choose a profile name and try "
        "again.");
    return;
  }
  if (!CheckProfileName(name)) return;
  SetOperation(PROFILE_OP_DELETE);
  if (!SendCommand("[PROFILE]DELETE,\"" + name + "\"\r\n")) {
    SetOperation(PROFILE_OP_NONE);
    Box(QString("Unable to send the [PROFILE]DELETE, message") + PROFILE_CHECK_CABLES);
  }
}

void CConfigureUserProfileDlg::OnBtnShowProfileList() {
  // Replaces a pending operation without asking; a Save or a sending it interrupts is told.
  TellInterrupted();
  SetOperation(PROFILE_OP_RETRIEVE);
  // Kept apart from the operation because another request may replace this one before the list
  // arrives. ProcRxMessage then still fills the list from the late reply.
  m_bListRequested = true;
  if (!SendCommand("[PROFILE]LISTNAME\r\n")) {
    m_bListRequested = false;
    SetOperation(PROFILE_OP_NONE);
    Box(QString("Unable to send [PROFILE] LISTNAME message.") + PROFILE_CHECK_CABLES);
  }
}

// The command without a name asks which profile is in use. Like the list request, it replaces a
// pending operation without asking.
void CConfigureUserProfileDlg::OnBtnRefreshProfileInUse() {
  TellInterrupted();
  SetOperation(PROFILE_OP_GET_IN_USE);
  if (!SendCommand("[USEPROFILE]\r\n")) {
    SetOperation(PROFILE_OP_NONE);
    Box(QString("Unable to retrieve the profile in use.") + PROFILE_CHECK_CABLES);
  }
}

// Needs no free operation, as nothing is sent to the receiver.
void CConfigureUserProfileDlg::OnBtnEditProfileFile() {
  const QString file = GetDlgItemText(IDC_PROFILE_FILE);
  if (file.isEmpty()) {
    Box("The Profile File Name is empty. Please choose a file and try again");
    return;
  }
  const std::filesystem::path path(file.toStdString());
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    // Tells a missing folder from a missing file. A bare name such as "rover.tpt" has an empty
    // parent path and gets the message about the file.
    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, error))
      Box(FormatProfileText("The specified path for %s was not found.", file));
    else
      Box("File " + file + " was not found.");
    return;
  }
  if (AccessError(path.string(), R_OK) != 0) {
    Box(FormatProfileText("The operating system denied access to file %s.", file));
    return;
  }
  // The desktop's opener gets the path as one argument; nothing goes through a shell.
  if (!toolkit::OpenDocument(file)) Box(FormatProfileText("An unexpected error occurred trying to open file %s.", file));
}

// The check box is read for each line as it is written, not once when the Save starts.
bool CConfigureUserProfileDlg::WriteProfileLine(const QString& text) {
  return m_profileFile.WriteLine(text.toStdString(), IsDlgButtonChecked(IDC_REMOVE_CRC) == BST_CHECKED);
}

// Fills m_aLoadCommands for SendProfileFile and tells the user of a failure itself, so the caller
// only has to stop.
bool CConfigureUserProfileDlg::ReadProfileFile(const QString& path) {
  std::string problem;
  switch (ReadProfileCommands(path.toStdString(), EProfileLineRule::Brackets, m_aLoadCommands, problem)) {
    case EProfileReadError::None: return true;
    case EProfileReadError::CannotOpen:
      Box(FormatProfileText("Unable to open %s, please specify another file and try again", path) + "\r\n" +
          QString::fromStdString(problem));
      return false;
    case EProfileReadError::NotAProfile:
      Box(NotAProfileText(path, problem));
      return false;
  }
  // Reached only by a result the switch does not list, which counts as a failed read rather than a
  // good one.
  return false;
}

// Expects the Load to be pending and its commands read. True means the Load is still pending when
// the call returns, not that the lines have arrived: the rest goes out on timer ticks and ends in
// OnProfileSent.
bool CConfigureUserProfileDlg::SendProfileFile() {
  if (!CheckProfileName(m_strLoadName)) return false;
  CloseProfileFile();
  // The receiver's answer is awaited once the profile has reached it, however long that takes.
  StopResponseTimer();
  // The commands are moved out of the member, so another sending needs ReadProfileFile to fill it
  // again.
  std::vector<SProfileCommand> commands = std::move(m_aLoadCommands);
  m_aLoadCommands.clear();
  m_sendRun.Start(std::move(commands), {.strPingReply = m_probe.GetPingReply()},
                  [this](const SProfileSendResult& result) { OnProfileSent(result); });
  // The first step ran at once: a load it ended already (its first line could not be sent) was
  // told there.
  return m_nOperation == PROFILE_OP_LOAD;
}

// Ends the sending half of a Load. After a failure the profile is not stored; otherwise the SAVEAS
// goes out, and the receiver's answer to it reaches OnLoadReply.
void CConfigureUserProfileDlg::OnProfileSent(const SProfileSendResult& result) {
  const QString notStored = "\r\nThe profile was not stored in the receiver.";
  if (!result.strFailedCommand.empty()) {
    FailOperation(FailedLoadLineText(QString::fromStdString(result.strFailedCommand)) + notStored +
                  PROFILE_CHECK_CABLES);
    return;
  }
  // A rate other than 0 means the receiver already runs at a speed the PC's port does not have, so
  // no SAVEAS is tried over that connection.
  if (result.nReopenFailedBaud != 0) {
    FailOperation(QString::fromStdString(FormatString(
                      "The receiver was told to change its port to %d baud, but the PC's port could not follow.",
                      result.nReopenFailedBaud)) +
                  notStored + "\r\nPlease reconnect at that rate and try again");
    return;
  }
  if (!SendCommand(QString::fromStdString(BuildSaveAsCommand(m_strLoadName.toStdString())))) {
    FailOperation(FormatProfileText("Unable to write the parameters to NVRAM via SAVEAS %s", m_strLoadName) +
                  PROFILE_CHECK_CABLES);
    return;
  }
  // The Load's time-out counts from here: the receiver's answers to the lines do not extend it.
  StartOperationTimeout();
  // Told after the SAVEAS is sent and its time-out started, so an unanswered box does not hold up
  // the storing. The Load stays pending meanwhile.
  if (!result.astrSkippedPortLines.empty()) {
    QStringList lines;
    for (const std::string& line : result.astrSkippedPortLines) lines << QString::fromStdString(line);
    Box("These lines for the port the PC is connected through were not sent, because the PC cannot set their baud "
        "rate:\r\n" +
        lines.join("\r\n"));
  }
}

// Speaks up for a Save or a running sending, where something is cut off halfway. A pending Use,
// Delete or query is replaced without a box by the SetOperation that follows.
void CConfigureUserProfileDlg::TellInterrupted() {
  if (m_nOperation == PROFILE_OP_SAVE)
    FailOperation(FormatProfileText(kSaveInterrupted, QString::fromStdString(m_profileFile.Path())));
  else if (m_sendRun.IsRunning())
    FailOperation(kLoadInterrupted);
}

void CConfigureUserProfileDlg::ProbeConnection() {
  if (!m_probe.Start()) return;
  SetTimer(PROBE_TIMER_ID, CProfileProbe::kTickMs);
  // The first step is taken at once rather than one timer period later.
  OnTimer(PROBE_TIMER_ID);
}

// Serves several timers: the sending run is offered the tick first, then come the probe and the
// time-out under the id IDD. Other ids go to the base class.
void CConfigureUserProfileDlg::OnTimer(UINT_PTR id) {
  if (m_sendRun.OnTimer(id)) return;
  if (id == PROBE_TIMER_ID) {
    const CProfileProbe::ETick tick =
        m_probe.Tick([this](const std::string& line) { return SendCommand(QString::fromStdString(line)); });
    if (tick == CProfileProbe::ETick::Stepped) return;
    // Stopped before the box, so no further probe step comes while it is open.
    KillTimer(PROBE_TIMER_ID);
    if (tick == CProfileProbe::ETick::Ended && !m_probe.IsAnswered())
      Box("The program was unable to find an I/O Port.\r\nPlease check the connection and try again.");
    return;
  }
  if (id != IDD) {
    CConfigureBaseDlg::OnTimer(id);
    return;
  }
  // The time-out is counted on the state clock; the tick only wakes the dialog to look at it.
  if (m_nOperation != PROFILE_OP_NONE) {
    if (const std::int64_t leftMs = m_nTimeoutAtMs - StateClockMs(); leftMs > 0) {
      // An early tick waits out the remainder instead of failing the operation.
      StartResponseTimer(static_cast<int>(leftMs));
      return;
    }
  }
  // The pending operation's reply never came.
  StopResponseTimer();
  if (m_nOperation == PROFILE_OP_NONE) return;
  // The text is completed before FailOperation is called, because that clears the operation and
  // the m_bProfileSent by which its parts are chosen.
  QString text = QString::fromStdString(
      FormatString("The receiver did not answer the %s operation in time.", GetProfileOperationName(m_nOperation)));
  if (m_nOperation == PROFILE_OP_SAVE)
    text += FormatProfileText("\r\nThe file %s was left as it was.", QString::fromStdString(m_profileFile.Path()));
  // The timer is stopped while the lines go out, so with m_bProfileSent set it is the SAVEAS that
  // went unanswered, and its outcome is open.
  if (m_nOperation == PROFILE_OP_LOAD && m_bProfileSent)
    text += "\r\nIt is not known whether the receiver stored the profile.";
  FailOperation(text + PROFILE_CHECK_CABLES);
}

// In place of the base's show handling: this dialog resets itself on every show and hide, and
// stays where the user left it.
void CConfigureUserProfileDlg::OnShowWindow(bool show) {
  // Both are noted before SetOperation below, which clears the operation and stops the sending.
  const bool savePending = m_nOperation == PROFILE_OP_SAVE;
  const bool loadSending = m_sendRun.IsRunning();
  StopResponseTimer();
  KillTimer(PROBE_TIMER_ID);
  SetOperation(PROFILE_OP_NONE);
  m_probe.Reset();
  CloseProfileFile();
  DropAllTag();
  m_bInsideProfile = false;
  m_bListRequested = false;
  if (!show) {
    // Unsubscribed before the boxes, which would otherwise let replies reach a hidden dialog.
    UnsubscribeAll();
    // The path is read after the file was discarded above, so this relies on the writer still
    // knowing it then.
    if (savePending) Box(FormatProfileText(kSaveInterrupted, QString::fromStdString(m_profileFile.Path())));
    if (loadSending) Box(kLoadInterrupted);
    return;
  }
  // Subscribed before the probe starts, since the probe is answered through the same tags.
  SubscribeAll();
  ProbeConnection();
}

// Collects what stands between pairs of double quotes. From [PROFILE]"BASE","ROVER" the first
// quote opens, the second adds BASE, the comma outside is skipped, and ROVER follows the same way.
// A name without its closing quote is not added.
void CConfigureUserProfileDlg::FillProfileList(const QString& text) {
  auto* names = GetDlgItemAs<CComboBox>(IDC_PROFILE_NAME);
  if (!names) return;
  names->ResetContent();
  bool inside = false;
  QString name;
  for (const QChar c : text) {
    if (c == '"') {
      if (inside) names->AddString(name);
      inside = !inside;
      name.clear();
    } else if (inside) {
      name += c;
    }
  }
  names->SetCurSel(0);
}

// Drops second copies, lets the probe see the reply, then leaves its meaning to the pending
// operation. The same [USEPROFILE] text can thus end a query or be passed over.
void CConfigureUserProfileDlg::ProcRxMessage(CTVXVeviROPacket* packet) {
  if (!packet) return;
  const std::string rawName = packet->GetMessageName();
  const std::string raw(packet->GetText(), packet->GetLength());
  const std::string normalised = CompactReplyText(raw);
  // While "ALL" is subscribed, a message bearing one of the dialog's tags arrives twice in a
  // row: by its name and through "ALL". The second copy is the same message.
  const bool tagged = std::any_of(std::begin(kReplyTags), std::end(kReplyTags),
                                  [&](const char* tag) { return rawName == tag; });
  if (std::find(m_astrResponseTags.begin(), m_astrResponseTags.end(), kAllTag) != m_astrResponseTags.end()) {
    const std::string key = rawName + '\n' + raw;
    if (tagged && m_strLastTaggedReply == key) {
      // Forgotten once matched, so the copies are dropped in pairs: of four equal messages in a
      // row the first and third are handled, the second and fourth dropped.
      m_strLastTaggedReply.clear();
      return;
    }
    // An untagged message in between clears the key, so an equal reply after it counts as new.
    m_strLastTaggedReply = tagged ? key : std::string();
  }
  m_probe.OnReply(rawName, normalised);
  const QString name = QString::fromStdString(rawName);
  const QString text = QString::fromStdString(normalised);
  // A refusal is told with the receiver's own words, not taken for silence at the time-out.
  const std::string said = ReplyWithoutLineEnd(raw);
  // Ends the operation before the box, which lets further replies in. It serves operations that
  // hold neither a file nor "ALL", so SetOperation is enough.
  const auto refused = [&](const char* what) {
    SetOperation(PROFILE_OP_NONE);
    Box(WithReceiverAnswer(what, said));
  };
  const auto showInUse = [&] {
    QString inUse = QString::fromStdString(GetAsciiField(normalised, 0));
    inUse.remove('"');
    SetDlgItemText(IDC_PROFILE_IN_USE, inUse);
  };
  switch (m_nOperation) {
    case PROFILE_OP_SAVE: OnSaveReply(name, text, said); return;
    case PROFILE_OP_LOAD: OnLoadReply(text, said); return;
    case PROFILE_OP_USE:
      if (Holds(text, "[??]USEPROFILE")) {
        refused("Load Failed ");
      } else if (Holds(text, "[OK]USEPROFILE")) {
        SetOperation(PROFILE_OP_NONE);
        Box("Use Profile Complete.", MB_OK | MB_ICONINFORMATION);
        // The operation was ended above, so this query starts as a new one and shows the profile
        // now in use.
        OnBtnRefreshProfileInUse();
      }
      return;
    case PROFILE_OP_DELETE:
      if (Holds(text, "[??]PROFILE")) {
        refused("Delete Failed");
      } else if (Holds(text, "[OK]PROFILE")) {
        SetOperation(PROFILE_OP_NONE);
        Box("Delete Succeeded", MB_OK | MB_ICONINFORMATION);
        OnBtnShowProfileList();
        OnBtnRefreshProfileInUse();
      }
      return;
    case PROFILE_OP_RETRIEVE:
      if (name == "[PROFILE]") {
        m_bListRequested = false;
        FillProfileList(text);
        SetOperation(PROFILE_OP_NONE);
      } else if (Holds(text, "[??]PROFILE")) {
        m_bListRequested = false;
        refused("Unable to retrieve the profile list.");
      }
      return;
    case PROFILE_OP_GET_IN_USE:
      if (Holds(text, "[??]USEPROFILE")) {
        refused("Unable to retrieve the profile in use.");
        return;
      }
      // Other replies are handled as if nothing were pending: the awaited [USEPROFILE] ends the
      // query there, and a list that comes late is still taken.
      [[fallthrough]];
    case PROFILE_OP_NONE:
      // A list asked for just before (Delete asks for the list and then the profile in use)
      // still fills the list when it comes.
      if (name == "[PROFILE]" && m_bListRequested) {
        m_bListRequested = false;
        FillProfileList(text);
      } else if (name == "[USEPROFILE]") {
        showInUse();
        SetOperation(PROFILE_OP_NONE);
      }
      return;
    default: return;
  }
}

// Takes the listing through its stages: a refusal or a stray end fails the Save, the beginning
// opens the listing, lines are written as they come, and the end completes the file.
void CConfigureUserProfileDlg::OnSaveReply(const QString& name, const QString& text, const std::string& said) {
  if (Holds(text, "[??]PROFILE")) {
    FailOperation(WithReceiverAnswer("Save failed", said));
    return;
  }
  if (name == "[PROFILE_BEGIN]") {
    m_bInsideProfile = true;
    StartOperationTimeout();
    return;
  }
  if (name == "[PROFILE_END]" && !m_bInsideProfile) {
    // Its beginning was lost, or it is the end of a listing another window asked for before this
    // Save: either way it is not known to be this Save's listing.
    FailOperation(FormatProfileText("The receiver's listing ended without its beginning, so it is not known to be the "
                                    "listing this Save asked for; the file %s was left as it was.\r\nPlease try again",
                                    QString::fromStdString(m_profileFile.Path())));
    return;
  }
  if (name == "[PROFILE_END]") {
    m_bInsideProfile = false;
    DropAllTag();
    // The one place where the file is completed. The outcome is kept because the operation has to
    // end before either box is shown.
    const bool written = m_profileFile.Close();
    SetOperation(PROFILE_OP_NONE);
    if (written)
      Box("Save Complete.", MB_OK | MB_ICONINFORMATION);
    else
      Box(SaveFailedText(QString::fromStdString(m_profileFile.Path()), m_profileFile));
    return;
  }
  // "ALL" also brings messages that have nothing to do with the listing. They are neither written
  // nor allowed to extend the time-out.
  if (!m_bInsideProfile || !IsProfileListingLine(name.toStdString(), text.toStdString())) return;
  // The listing goes on: its time-out counts from its latest line.
  StartOperationTimeout();
  // The first line that cannot be written ends the Save at once, since a file with a gap must not
  // pass for the whole profile.
  if (!WriteProfileLine(text)) FailOperation(SaveFailedText(text.trimmed(), m_profileFile));
}

// Works in two stages, told apart by m_bProfileSent: first the answer to [USEPROFILE]"NONE", then
// the receiver's answers to the lines and to the SAVEAS.
void CConfigureUserProfileDlg::OnLoadReply(const QString& text, const std::string& said) {
  if (!m_bProfileSent) {
    if (Holds(text, "[OK]USEPROFILE")) {
      // Set before the sending starts, so a repeated [OK]USEPROFILE cannot start it a second time.
      m_bProfileSent = true;
      // A failure is told where it happens, once.
      if (!SendProfileFile()) SetOperation(PROFILE_OP_NONE);
      return;
    }
    if (Holds(text, "[??]USEPROFILE")) {
      SetOperation(PROFILE_OP_NONE);
      Box(WithReceiverAnswer("The [PROFILE] NONE command failed!", said));
      return;
    }
  }
  if (Holds(text, "[??]PROFILE")) {
    SetOperation(PROFILE_OP_NONE);
    Box(WithReceiverAnswer("Load Failed ", said));
    return;
  }
  if (Holds(text, "[OK]PROFILE")) {
    FinishLoad();
    return;
  }
  // A line the receiver refused: kept for the closing report.
  if (m_bProfileSent && text.startsWith("[??]")) m_astrRefusedLines.push_back(RefusedKeyword(text.toStdString()));
}

void CConfigureUserProfileDlg::FinishLoad() {
  // Copied and cleared before the box is shown, as replies that come in meanwhile must not alter
  // the report.
  const std::vector<std::string> refused = m_astrRefusedLines;
  m_astrRefusedLines.clear();
  SetOperation(PROFILE_OP_NONE);
  if (refused.empty()) {
    Box("Load completed!", MB_OK | MB_ICONINFORMATION);
  } else {
    Box(RefusedLinesText("Load completed, but the receiver refused %d of the profile's lines: ", refused));
  }
  // Asked for again because the SAVEAS may have added a name to the receiver's list.
  OnBtnShowProfileList();
}
