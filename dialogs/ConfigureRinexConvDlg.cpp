/*
 * Collects the options of a RINEX conversion, runs it on a worker thread and reports how it ended.
 * Start validates the entries into m_options, which the worker then uses through a pointer, so
 * they must stay unchanged while a run lasts. The worker's progress, status and end come back as
 * window messages handled here. A non-null m_pThread means that a run is in progress, and
 * OnRinexDone is where a finished run is joined and released. Closing during a run only cancels it
 * and notes the request; the window goes once the end message has been handled.
 */
#include "dialogs/ConfigureRinexConvDlg.h"

#include <QWidget>

#include <cstdio>
#include <string>

#include "platform/MessageBox.h"
#include "platform/RegularFile.h"
#include "platform/Time.h"

namespace {

// The edits of the numeric entries, in the order of RinexField.
constexpr UINT kFieldEdits[RINEX_FIELD_COUNT] = {
    CConfigureRinexConvDlg::IDC_EDIT_LAT_SECONDS,  CConfigureRinexConvDlg::IDC_EDIT_LAT_MINUTES,
    CConfigureRinexConvDlg::IDC_EDIT_LAT_DEGREES,  CConfigureRinexConvDlg::IDC_EDIT_LON_SECONDS,
    CConfigureRinexConvDlg::IDC_EDIT_LON_MINUTES,  CConfigureRinexConvDlg::IDC_EDIT_LON_DEGREES,
    CConfigureRinexConvDlg::IDC_EDIT_HEIGHT,       CConfigureRinexConvDlg::IDC_EDIT_START_WEEK,
    CConfigureRinexConvDlg::IDC_EDIT_START_TOW,    CConfigureRinexConvDlg::IDC_EDIT_END_WEEK,
    CConfigureRinexConvDlg::IDC_EDIT_END_TOW,      CConfigureRinexConvDlg::IDC_EDIT_ANTENNA_HEIGHT,
    CConfigureRinexConvDlg::IDC_EDIT_LEAP_SECONDS,
};

// The edits switched together by the marker position box. The antenna height is not among them, so
// it stays editable whatever the box says.
constexpr UINT kPositionEdits[] = {
    CConfigureRinexConvDlg::IDC_EDIT_LAT_DEGREES, CConfigureRinexConvDlg::IDC_EDIT_LAT_MINUTES,
    CConfigureRinexConvDlg::IDC_EDIT_LAT_SECONDS, CConfigureRinexConvDlg::IDC_EDIT_LON_DEGREES,
    CConfigureRinexConvDlg::IDC_EDIT_LON_MINUTES, CConfigureRinexConvDlg::IDC_EDIT_LON_SECONDS,
    CConfigureRinexConvDlg::IDC_EDIT_HEIGHT,
};

// Ten steps of the bar for each percent, so 37 percent is position 370.
constexpr int kProgressRange = 1000;

// What a completed run passed over, for its closing box; empty when nothing.
std::string SkippedText(const RinexRunReport& report) {
  // One frame of 120 bytes gives "1 damaged frame (120 bytes of the log) could not be read and was
  // skipped.", on a new line after the caller's sentence.
  if (report.skippedFrames == 0) return {};
  return "\n" + std::to_string(report.skippedFrames) + (report.skippedFrames == 1 ? " damaged frame" : " damaged frames") +
         " (" + std::to_string(report.skippedBytes) + " bytes of the log) could not be read and " +
         (report.skippedFrames == 1 ? "was" : "were") + " skipped.";
}

}  // namespace

CConfigureRinexConvDlg::CConfigureRinexConvDlg(CWnd* parent) : CConfigureBaseDlg(IDD, parent) {
  OnCommand(IDC_BTN_START, [this] { OnBtnStart(); });
  OnCommand(IDC_BTN_CANCEL, [this] { OnBtnCancel(); });
  OnCommand(IDC_BTN_EXIT, [this] { OnBtnExit(); });
  OnCommand(IDC_CHECK_MARKER_POSITION, [this] { UpdateOptionControls(); });
  OnCommand(IDC_CHECK_START_TIME, [this] { UpdateOptionControls(); });
  OnCommand(IDC_CHECK_END_TIME, [this] { UpdateOptionControls(); });
  // Closing the window goes through OnClose, so it asks first when a run is in progress.
  OnMessage(WM_CLOSE, [this](WPARAM, LPARAM) {
    OnClose();
    return 0;
  });
  OnMessage(WM_RINEX_DONE, [this](WPARAM w, LPARAM) { return OnRinexDone(w); });
  OnMessage(WM_RINEX_PROGRESS, [this](WPARAM, LPARAM l) { return OnRinexProgress(l); });
  OnMessage(WM_RINEX_STATUS, [this](WPARAM, LPARAM l) { return OnRinexStatus(l); });
  CreateModeless(IDD, parent);
}

CConfigureRinexConvDlg::~CConfigureRinexConvDlg() {
  // The worker's destructor cancels the run and joins it; its input file is closed by the run.
  m_pThread.reset();
  // Done after the worker is gone, because the worker holds a pointer to m_options and could still
  // be reading the file.
  if (m_options.inputFile) std::fclose(m_options.inputFile);
  m_options.inputFile = nullptr;
}

BOOL CConfigureRinexConvDlg::OnInitDialog() {
  CConfigureBaseDlg::OnInitDialog();
  SetWindowText("RINEX Utility Version 3.0");
  SetDlgItemText(IDC_EDIT_MARKER_NAME, "TVX");
  SetDlgItemText(IDC_EDIT_ANTENNA_HEIGHT, "0.750");
  SetDlgItemText(IDC_EDIT_LEAP_SECONDS, "15");
  // Clears the entries that have no default; the two skipped ones were filled just above.
  for (UINT id : kFieldEdits) {
    if (id != IDC_EDIT_ANTENNA_HEIGHT && id != IDC_EDIT_LEAP_SECONDS) SetDlgItemText(id, "");
  }
  SetDlgItemText(IDC_STATIC_STATUS, "Progress:");
  // The options' caption explains the check boxes in a long line that a large desktop font cuts
  // at the box's end: its tool tip holds it whole.
  if (CWnd* options = GetDlgItem(IDC_GROUP_OPTIONS)) options->GetWidget()->setToolTip(options->GetWindowText());
  for (UINT id : {IDC_CHECK_RINEX211, IDC_CHECK_EPHEMERIS_ONLY, IDC_CHECK_MARKER_POSITION, IDC_CHECK_START_TIME,
                  IDC_CHECK_END_TIME}) {
    CheckDlgButton(id, BST_UNCHECKED);
  }
  if (auto* progress = GetDlgItemAs<CProgressCtrl>(IDC_PROGRESS)) {
    progress->SetRange(0, kProgressRange);
    progress->SetPos(0);
  }
  if (auto* antenna = GetDlgItemAs<CComboBox>(IDC_COMBO_ANTENNA)) {
    antenna->ResetContent();
    for (const std::string& type : RinexAntennaTypes()) antenna->AddString(QString::fromStdString(type));
    // No selection is a valid choice: ValidateInput then leaves the default antenna in force.
    antenna->SetCurSel(-1);
  }
  if (auto* interval = GetDlgItemAs<CComboBox>(IDC_COMBO_INTERVAL)) {
    interval->ResetContent();
    for (const std::string& choice : RinexIntervalChoices()) interval->AddString(QString::fromStdString(choice));
    // Left unselected, the interval is not set in the options.
    interval->SetCurSel(-1);
  }
  if (CWnd* cancel = GetDlgItem(IDC_BTN_CANCEL)) cancel->EnableWindow(FALSE);
  // Runs after the boxes have been cleared, so the position and time edits start disabled.
  UpdateOptionControls();
  if (auto* input = GetDlgItemAs<CBrowseEdit>(IDC_BROWSE_INPUT)) input->SetPickerKind(PickerRequest::Kind::OpenFile);
  if (auto* output = GetDlgItemAs<CBrowseEdit>(IDC_BROWSE_OUTPUT)) output->SetPickerKind(PickerRequest::Kind::Folder);
  return TRUE;
}

// Derives the enabled state from the check boxes alone, so it can be called at any moment. Start
// and end time are independent: either limit may be given without the other.
void CConfigureRinexConvDlg::UpdateOptionControls() {
  const bool position = IsDlgButtonChecked(IDC_CHECK_MARKER_POSITION) == BST_CHECKED;
  for (UINT id : kPositionEdits) {
    if (CWnd* edit = GetDlgItem(id)) edit->EnableWindow(position);
  }
  const bool start = IsDlgButtonChecked(IDC_CHECK_START_TIME) == BST_CHECKED;
  const bool end = IsDlgButtonChecked(IDC_CHECK_END_TIME) == BST_CHECKED;
  for (auto [id, enable] : {std::pair{IDC_EDIT_START_WEEK, start}, std::pair{IDC_EDIT_START_TOW, start},
                            std::pair{IDC_EDIT_END_WEEK, end}, std::pair{IDC_EDIT_END_TOW, end}}) {
    if (CWnd* edit = GetDlgItem(id)) edit->EnableWindow(enable);
  }
}

void CConfigureRinexConvDlg::ShowBox(const std::string& text, const std::string& caption) {
  MessageBox(GetSafeHwnd(), text, caption, MB_OK);
}

// Gathers the check boxes and numeric texts, has them checked and returns whether they passed.
// Both output arguments are filled even on failure; ValidateInput later builds the options from
// them.
bool CConfigureRinexConvDlg::ValidatePosition(RinexDialogEntries& entries, RinexDialogCheck& check) {
  entries.positionChecked = IsDlgButtonChecked(IDC_CHECK_MARKER_POSITION) == BST_CHECKED;
  entries.startChecked = IsDlgButtonChecked(IDC_CHECK_START_TIME) == BST_CHECKED;
  entries.endChecked = IsDlgButtonChecked(IDC_CHECK_END_TIME) == BST_CHECKED;
  for (int i = 0; i < RINEX_FIELD_COUNT; ++i) {
    // kFieldEdits and texts share one index, so a change to the order of RinexField needs the same
    // change in the table.
    entries.texts[static_cast<std::size_t>(i)] = GetDlgItemText(kFieldEdits[i]).toStdString();
  }
  check = CheckRinexDialogEntries(entries);
  // Texts are written back before any message appears and also when the check fails, so the user
  // reads the messages with the resulting values already in the edits. Entries without a
  // write-back keep what was typed.
  for (int i = 0; i < RINEX_FIELD_COUNT; ++i) {
    if (const auto& text = check.writeBack[static_cast<std::size_t>(i)]) SetDlgItemText(kFieldEdits[i], QString::fromStdString(*text));
  }
  for (const std::string& message : check.messages) ShowBox(message);
  return check.Ok();
}

// Checks the entries in a fixed order and stops at the first group that refuses, after telling the
// user why. The options are built in a local object and moved into m_options only at the end, so a
// refusal leaves the earlier options untouched. On success m_options holds an open input file.
bool CConfigureRinexConvDlg::ValidateInput() {
  RinexDialogEntries entries;
  RinexDialogCheck check;
  if (!ValidatePosition(entries, check)) return false;

  const std::string input = GetDlgItemText(IDC_BROWSE_INPUT).trimmed().toStdString();
  if (input.empty()) {
    ShowBox("Please Specify an Input File Name and try again.");
    return false;
  }
  std::string output = GetDlgItemText(IDC_BROWSE_OUTPUT).trimmed().toStdString();
  if (output.empty()) {
    ShowBox("Please Specify an Output Directory and try again.");
    return false;
  }
  // Looked at without waiting on it: a pipe or a device picked by mistake would hold the window.
  const OpenedFile checked = CheckRegularFile(input);
  if (checked.error) {
    ShowBox("Cannot open the file " + input + ":\n" + SystemErrorText(checked.error));
    return false;
  }
  if (checked.notRegular) {
    ShowBox(NotRegularFileText(input) + ". Please specify another and try again.");
    return false;
  }
  // An empty file is refused here, before any run is started for it.
  if (checked.size == 0) {
    ShowBox("The imput file is empty. Please specify another and try again.");
    return false;
  }
  const std::optional<std::string> markerRefusal = CheckRinexMarkerName(GetDlgItemText(IDC_EDIT_MARKER_NAME).toStdString());
  if (markerRefusal) {
    ShowBox(*markerRefusal);
    return false;
  }

  RinexOptions options;
  options.inputTitle = RinexInputTitle(input);
  // Makes the directory usable as a prefix: "/data/out" becomes "/data/out/", while "/data/out/"
  // stays. back() needs a non-empty string, which the refusal above ensures.
  if (output.back() != '/') output += '/';
  options.outputStemDirectory = output;
  options.window = GetSafeHwnd();
  if (auto* antenna = GetDlgItemAs<CComboBox>(IDC_COMBO_ANTENNA); antenna && antenna->GetCurSel() >= 0) {
    options.defaultAntenna = false;
    options.antennaType = antenna->GetLBText(antenna->GetCurSel()).toStdString();
  }
  if (auto* interval = GetDlgItemAs<CComboBox>(IDC_COMBO_INTERVAL); interval && interval->GetCurSel() >= 0) {
    // A choice that yields no number of seconds counts as no interval given.
    if (const std::optional<int> seconds = RinexIntervalSeconds(interval->GetLBText(interval->GetCurSel()).toStdString())) {
      options.intervalSet = true;
      options.interval = *seconds;
    }
  }
  ApplyRinexDialogEntries(entries, check, options);
  options.markerName = GetDlgItemText(IDC_EDIT_MARKER_NAME).toStdString();
  options.ephemerisOnly = IsDlgButtonChecked(IDC_CHECK_EPHEMERIS_ONLY) == BST_CHECKED;
  options.rinex211 = IsDlgButtonChecked(IDC_CHECK_RINEX211) == BST_CHECKED;

  // The input is opened last, so no refusal above leaves it open.
  options.inputFile = OpenRegularFile(input).file;
  options.inputPath = input;
  // Opening can still fail although the check above passed, for instance when the file was removed
  // in between.
  if (!options.inputFile) {
    ShowBox("Unable to Open File  \"" + input + ". Please try another");
    return false;
  }
  // A file still held from an earlier validation is closed first, as the move would otherwise lose
  // its only handle here.
  if (m_options.inputFile) std::fclose(m_options.inputFile);
  m_options = std::move(options);
  return true;
}

void CConfigureRinexConvDlg::OnBtnStart() {
  // The thread test comes first so that ValidateInput cannot replace m_options under a running
  // worker.
  if (m_pThread || !ValidateInput()) return;
  auto thread = std::make_unique<CRinexThread>();
  thread->SetOptions(&m_options);
  if (!thread->Start()) {
    // No run exists to close the file, so it is closed here, and the pointer is cleared to keep
    // the destructor from closing it again.
    std::fclose(m_options.inputFile);
    m_options.inputFile = nullptr;
    ShowBox("Unable to start the conversion.");
    return;
  }
  // Kept only after a successful start. The worker's posted messages wait until this handler has
  // returned to the message loop, so OnRinexDone finds the pointer set even after a very short
  // run.
  m_pThread = std::move(thread);
  if (CWnd* start = GetDlgItem(IDC_BTN_START)) start->EnableWindow(FALSE);
  if (CWnd* cancel = GetDlgItem(IDC_BTN_CANCEL)) cancel->EnableWindow(TRUE);
}

// Holds the run while the question is open and resumes it whatever the answer; cancelling is left
// to the caller. Needs a worker on entry, but may return without one, because the box keeps
// handling messages and OnRinexDone can release the worker meanwhile. Callers must therefore test
// m_pThread again.
bool CConfigureRinexConvDlg::AskWhilePaused(const char* question) {
  m_pThread->Pause();
  const bool yes = MessageBox(GetSafeHwnd(), question, "Zelvior", MB_YESNO | MB_ICONQUESTION) == IDYES;
  // The run may have ended while the box was open; its worker is then gone already.
  if (!m_pThread) return yes;
  m_pThread->Resume();
  return yes;
}

void CConfigureRinexConvDlg::OnBtnCancel() {
  if (!m_pThread) return;
  if (AskWhilePaused("Are you sure you want to cancel operation?") && m_pThread) m_pThread->Cancel();
}

// Without a run the window closes at once. With one, a "no" changes nothing, and a "yes" closes
// now or after the cancelled run has reported its end.
void CConfigureRinexConvDlg::OnClose() {
  if (!m_pThread) {
    OnOK();
    return;
  }
  if (!AskWhilePaused("Rinex output in progress. Are you sure you want to exit the program?")) return;
  if (!m_pThread) {
    OnOK();  // the run ended while the question was open
    return;
  }
  m_pThread->Cancel();
  // The worker is still winding down, so the window must stay to receive its end message;
  // OnRinexDone sees this flag and closes.
  m_bCloseRequested = true;
}

// Takes the same path as closing the window; posting lets the button's handler finish first.
void CConfigureRinexConvDlg::OnBtnExit() { PostMessage(WM_CLOSE); }

// Asks nothing about a run: OnClose and OnRinexDone call it only when m_pThread is empty.
void CConfigureRinexConvDlg::OnOK() { OnBtnClose(); }

LRESULT CConfigureRinexConvDlg::OnRinexProgress(LPARAM percent) {
  auto* progress = GetDlgItemAs<CProgressCtrl>(IDC_PROGRESS);
  // Values outside 1 to 100 are ignored, so a zero does not move the bar back.
  if (progress && percent >= 1 && percent <= 100) progress->SetPos(static_cast<int>(percent) * (kProgressRange / 100));
  return 0;
}

LRESULT CConfigureRinexConvDlg::OnRinexStatus(LPARAM text) {
  // The message carries a bare pointer to UTF-8 text, which is read only now and not freed here:
  // the sender must keep it valid until the message has been handled.
  if (text) SetDlgItemText(IDC_STATIC_STATUS, QString::fromUtf8(reinterpret_cast<const char*>(text)));
  return 0;
}

// Ends a run on the window's side: joins the worker, releases it, tells the user the result and
// makes the dialog ready for another start. An end message without a worker is ignored.
LRESULT CConfigureRinexConvDlg::OnRinexDone(WPARAM result) {
  if (!m_pThread) return 0;
  // The worker posted its end as its last act: joining it takes no time.
  m_pThread->Join();
  // A copy, because the worker is destroyed two lines further on; failure refers into this copy
  // and stays valid for the boxes below.
  const RinexRunReport report = m_pThread->GetReport();
  const std::string& failure = report.failure;
  // Released before a box opens: the box handles messages, and a question still open in
  // AskWhilePaused must find that the run is over.
  m_pThread.reset();
  auto* progress = GetDlgItemAs<CProgressCtrl>(IDC_PROGRESS);
  switch (result) {
    case RINEX_RESULT_COMPLETED:
      SetDlgItemText(IDC_STATIC_STATUS, "Progress");
      if (progress) progress->SetPos(kProgressRange);
      ShowBox("Rinex output completed." + SkippedText(report), "Information");
      break;
    case RINEX_RESULT_CANCELLED:
      ShowBox("Rinex output canceled by user.");
      break;
    // Any result other than completed or cancelled counts as a failure, with the worker's reason
    // added when it gave one.
    default:
      ShowBox(failure.empty() ? std::string("Rinex output failed.") : "Rinex output failed.\n" + failure);
      break;
  }
  // The bar and buttons are reset only after the result box is closed, so a completed run shows a
  // full bar behind it and Start stays disabled until then.
  if (progress) progress->SetPos(0);
  if (CWnd* start = GetDlgItem(IDC_BTN_START)) start->EnableWindow(TRUE);
  if (CWnd* cancel = GetDlgItem(IDC_BTN_CANCEL)) cancel->EnableWindow(FALSE);
  // Honours a close confirmed during the run, last of all, so the user still sees how the run
  // ended.
  if (m_bCloseRequested) {
    m_bCloseRequested = false;
    OnOK();
  }
  return 0;
}
