/*
 * Lets the user pick a firmware file, target, baud rate and loader options, and runs the load in a
 * progress dialog. Showing the dialog sends [PING]: a reply sets the port kind and lets Load go
 * ahead, while a second of silence brings the force-load question. After a successful load the
 * same timer and replies serve a second use: pings repeat until the receiver answers or the time
 * runs out, and the dialog then hides, offering Auto Baud if a silent receiver's port is open.
 * m_bWaitingForPing and m_bProbingAfterLoad tell the two uses apart.
 */
#include "loaders/ConfigureLoadFirmwareDlg.h"

#include <algorithm>
#include <exception>

#include "dialogs/base/ReceiverPort.h"
#include "dialogs/base/StateClock.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"
#include "loaders/ConfigureLoadProgressDlg.h"
#include "loaders/LoaderGuards.h"
#include "loaders/protocol/LoaderReplies.h"
#include "shell/MainFrameServices.h"

namespace {

const char* const kTargets[] = {"GEN5", "GNSS", "PIO"};
const char* const kBufferSizes[] = {"Auto", "Long", "Short"};
const char* const kBootLoaders[] = {"Auto", "Boot1", "Boot2"};
const char* const kWindowSizes[] = {"1", "2", "3"};

constexpr const char* kForceLoadQuestion =
    "The COM Port seems to have been correctly connected, but it appears not to have responded with a PING.\r\n"
    "If your task is to load firmware into a non-responseive unit, this is where to continue.\r\n"
    "answer YES, and if you are connected to the receiver's COM port #2 - check the stencil above the cable,\r\n"
    "you may downline load the PIO APP image right now to revive a non-responsive unit. Make sure the power\r\n"
    "is OFF, set the unit to VERILON PIO, the baud rate to 57600 baud, and press the LOAD button. After the\r\n"
    "downline load starts, quickly turn the power ON to the unit, and the downline load will start.\r\n"
    "\r\n\r\nIf you have another reason for being here, answer NO and try something else.\r\n";

constexpr const char* kSilentAfterLoad = "The firmware was loaded, but since its restart the receiver does not answer [PING]";
constexpr const char* kOfferAutoBaud =
    " at %1 baud, the port's rate.\n"
    "Its port may run at another rate now: until the two agree the views show nothing from it.\n\n"
    "Find the receiver's rate with Auto Baud?";

constexpr const char* kWaitForPing =
    "The receiver has not answered PING yet.\nPlease wait a moment and press Load again.";

// One runner is shared by all instances of the dialog and built on first use. While it is empty,
// OnBtnLoad runs the progress dialog with DoModal.
CConfigureLoadFirmwareDlg::ProgressRunner& Runner() {
  static CConfigureLoadFirmwareDlg::ProgressRunner runner;
  return runner;
}

// The old entries are removed first, so filling a box twice adds no duplicates. The selection is a
// zero-based index: 2 picks "3" in the window size list.
template <std::size_t N>
void Fill(CComboBox* combo, const char* const (&items)[N], int selected) {
  if (!combo) return;
  combo->ResetContent();
  for (const char* item : items) combo->AddString(item);
  combo->SetCurSel(selected);
}

}  // namespace

void CConfigureLoadFirmwareDlg::SetProgressRunner(ProgressRunner runner) { Runner() = std::move(runner); }

CConfigureLoadFirmwareDlg::CConfigureLoadFirmwareDlg(CWnd* parent) : CConfigureBaseDlg(IDD, parent) {
  OnCommand(IDC_BTN_CLOSE, [this] { OnBtnCloseDialog(); });
  OnCommand(IDC_BTN_LOAD, [this] { OnBtnLoad(); });
  OnCommand(IDC_BTN_OPTIONS, [this] { OnBtnOptions(); });
  OnControl(CBN_SELCHANGE, IDC_COMBO_TARGET, [this] { OnSelchangeTarget(); });
  CreateModeless(IDD, parent);
  // ProcRxMessage tests for these same two names, so a further tag needs a change there too.
  AddResponseTag("[PING]");
  AddResponseTag("[PIOPING]");
}

CConfigureLoadFirmwareDlg::~CConfigureLoadFirmwareDlg() { DestroyWindow(); }

BOOL CConfigureLoadFirmwareDlg::OnInitDialog() {
  CConfigureBaseDlg::OnInitDialog();
  if (auto* file = GetDlgItemAs<CBrowseEdit>(IDC_EDIT_FILE))
    file->SetFilter("S-record files (*.S19 *.s19 *.S28 *.s28 *.S37 *.s37 *.srec *.mot);;All files (*)");
  if (auto* baud = GetDlgItemAs<CComboBox>(IDC_COMBO_BAUD)) {
    baud->ResetContent();
    for (const int rate : g_anBaudRates) baud->AddString(QString::number(rate));
    // The last rate of the list is preselected.
    baud->SetCurSel(static_cast<int>(g_anBaudRates.size()) - 1);
  }
  Fill(GetDlgItemAs<CComboBox>(IDC_COMBO_TARGET), kTargets, 0);
  Fill(GetDlgItemAs<CComboBox>(IDC_COMBO_BOOT_LOADER), kBootLoaders, 0);
  Fill(GetDlgItemAs<CComboBox>(IDC_COMBO_BUFFER_SIZE), kBufferSizes, 0);
  Fill(GetDlgItemAs<CComboBox>(IDC_COMBO_WINDOW_SIZE), kWindowSizes, 2);
  SetDlgItemText(IDC_CHECK_FORCE_LOAD, "Check To Force-Load a Non-Responsive Unit");
  if (CWnd* options = GetDlgItem(IDC_BTN_OPTIONS)) options->ShowWindow(SW_HIDE);
  ShowOptions(false);
  return FALSE;
}

// A missing control and a box without a selection both give an empty text, which OnBtnLoad reports
// as a choice still to be made.
QString CConfigureLoadFirmwareDlg::SelectedText(UINT id) const {
  const auto* combo = GetDlgItemAs<CComboBox>(id);
  if (!combo) return QString();
  const int index = combo->GetCurSel();
  return index < 0 ? QString() : combo->GetLBText(index);
}

void CConfigureLoadFirmwareDlg::SelectText(UINT id, const QString& text) {
  // The -1 makes the search begin at the first entry.
  if (auto* combo = GetDlgItemAs<CComboBox>(id)) combo->SelectString(-1, text);
}

void CConfigureLoadFirmwareDlg::ShowOptions(bool show) {
  m_bMoreOptions = show;
  for (const UINT id : {IDC_STATIC_WINDOW_SIZE, IDC_COMBO_WINDOW_SIZE})
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CConfigureLoadFirmwareDlg::SendPing() {
  static const std::string ping = "[PING]\r\n";
  SendBinary(reinterpret_cast<const std::uint8_t*>(ping.data()), static_cast<int>(ping.size()));
}

void CConfigureLoadFirmwareDlg::SendPioPing() {
  static const std::string ping = "[PIOPING]\r\n";
  SendBinary(reinterpret_cast<const std::uint8_t*>(ping.data()), static_cast<int>(ping.size()));
}

void CConfigureLoadFirmwareDlg::OnShowWindow(bool show) {
  CConfigureBaseDlg::OnShowWindow(show);
  if (!show) {
    // Without this a hidden dialog could still send pings or bring up a question. The next showing
    // starts its own wait.
    StopResponseTimer();
    m_bProbingAfterLoad = false;
    return;
  }
  SendPing();
  const QString target = SelectedText(IDC_COMBO_TARGET);
  if (target == "GNSS" || target == "PIO") SendPioPing();
  // OnTimer measures the silence from this moment, not from the number of ticks.
  m_tPingSent = StateClockMs();
  StartResponseTimer(1000);
  m_bWaitingForPing = true;
}

void CConfigureLoadFirmwareDlg::ProcRxMessage(CTVXVeviROPacket* packet) {
  if (!packet) return;
  const std::string name = packet->GetMessageName();
  if (name != "[PING]" && name != "[PIOPING]") return;
  // After a load a reply of either kind only proves that the receiver is alive, so it ends the
  // probe and is not decoded.
  if (m_bProbingAfterLoad) {
    EndProbeAfterLoad(true);
    return;
  }
  const std::size_t length = packet->GetLength();
  // Limits the skip to the packet's length, so the subtraction below cannot wrap around for a
  // packet shorter than its name.
  const std::size_t skip = std::min(length, name.size());
  DecodePING(std::string(packet->GetText() + skip, length - skip));
}

// Turns the first word of a reply into the port kind the loader is given: "1" to "6" give 1 to 6,
// "USB1" 7, "BT" 8 and "ETH1" 9. Anything else, such as "12" or an empty reply, gives
// PORT_KIND_OTHER. It also ends the wait that holds back OnBtnLoad.
void CConfigureLoadFirmwareDlg::DecodePING(const std::string& text) {
  const std::vector<std::string> words = SplitFields(text, 1);
  const std::string word = words.empty() ? std::string() : words.front();
  if (word.size() == 1 && word[0] >= '1' && word[0] <= '6') {
    m_nPortKind = static_cast<std::uint8_t>(word[0] - '0');
  } else if (word == "BT") {
    m_nPortKind = 8;
  } else if (word == "USB1") {
    m_nPortKind = 7;
  } else if (word == "ETH1") {
    m_nPortKind = 9;
  } else {
    m_nPortKind = PORT_KIND_OTHER;
  }
  const QString target = SelectedText(IDC_COMBO_TARGET);
  // Whether the rate may be changed depends on target and port together: on port 2 the baud box is
  // locked for GNSS but open for PIO. For GEN5 it stays open on every port.
  bool enable = true;
  if (target == "GNSS") {
    enable = m_nPortKind == 1 || m_nPortKind == 3 || m_nPortKind == 5 || m_nPortKind == 6;
  } else if (target == "PIO") {
    enable = m_nPortKind == 2 || m_nPortKind == 4;
  } else if (target.isEmpty()) {
    SelectText(IDC_COMBO_BAUD, "57600");
    enable = false;
  }
  if (CWnd* baud = GetDlgItem(IDC_COMBO_BAUD)) baud->EnableWindow(enable ? TRUE : FALSE);
  // A reply does not withdraw a force-load choice; it shows the stored one and makes the box
  // usable again after OnTimer has locked it.
  CheckDlgButton(IDC_CHECK_FORCE_LOAD, m_bForceLoad ? BST_CHECKED : BST_UNCHECKED);
  if (CWnd* force = GetDlgItem(IDC_CHECK_FORCE_LOAD)) force->EnableWindow(TRUE);
  m_bWaitingForPing = false;
}

void CConfigureLoadFirmwareDlg::OnTimer(UINT_PTR id) {
  // The response timer runs under the dialog's own id; other timers belong to the base class.
  if (id != IDD) {
    CConfigureBaseDlg::OnTimer(id);
    return;
  }
  // Handled before the first-ping case, so a receiver still restarting after a load does not bring
  // up the force-load question. Each tick sends one more ping until kAfterLoadProbeMs have passed
  // since the load ended.
  if (m_bProbingAfterLoad) {
    if (StateClockMs() - m_tLoadEnded < kAfterLoadProbeMs) {
      SendPing();
    } else {
      EndProbeAfterLoad(false);
    }
    return;
  }
  // A tick that comes too early, say 990 ms after the ping, is passed over with the timer still
  // running, so the next one decides.
  if (StateClockMs() - m_tPingSent < 1000) return;
  StopResponseTimer();
  // The receiver has answered in time, and stopping the timer was all that was left to do.
  if (!m_bWaitingForPing) return;
  // Asked once per showing: nothing else may ask again while the box is open.
  m_bWaitingForPing = false;
  if (MessageBox(GetSafeHwnd(), kForceLoadQuestion, "Zelvior", MB_YESNO | MB_ICONQUESTION) == IDNO) OnBtnCloseDialog();
  m_nPortKind = PORT_KIND_OTHER;
  m_bForceLoad = true;
  CheckDlgButton(IDC_CHECK_FORCE_LOAD, BST_CHECKED);
  if (CWnd* force = GetDlgItem(IDC_CHECK_FORCE_LOAD)) force->EnableWindow(FALSE);
}

void CConfigureLoadFirmwareDlg::OnSelchangeTarget() {
  const QString target = SelectedText(IDC_COMBO_TARGET);
  // The reply to this ping runs DecodePING again, and that is what adjusts the baud box to the new
  // target.
  SendPing();
  if (target == "GEN5") {
    SelectText(IDC_COMBO_BUFFER_SIZE, "Auto");
  } else if (target == "GNSS" || target == "PIO") {
    SendPioPing();
    SelectText(IDC_COMBO_BUFFER_SIZE, "Long");
  }
}

void CConfigureLoadFirmwareDlg::OnBtnOptions() {
  ShowOptions(!m_bMoreOptions);
  // Reads the flag after ShowOptions has changed it, so the label names what the next press will
  // do.
  SetDlgItemText(IDC_BTN_OPTIONS, m_bMoreOptions ? "Less Option" : "More Option");
}

void CConfigureLoadFirmwareDlg::OnBtnCloseDialog() {
  // The extra controls are put away before closing, so the dialog does not come back with them
  // open.
  for (const UINT id : {IDC_BTN_OPTIONS, IDC_STATIC_WINDOW_SIZE, IDC_COMBO_WINDOW_SIZE})
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
  m_bMoreOptions = false;
  OnBtnClose();
}

void CConfigureLoadFirmwareDlg::OnBtnLoad() {
  const QString path = GetDlgItemText(IDC_EDIT_FILE);
  const QString baudText = SelectedText(IDC_COMBO_BAUD);
  const QString target = SelectedText(IDC_COMBO_TARGET);
  // Missing choices are collected, so one box names them all at once.
  std::string warning;
  if (path.isEmpty()) warning += "Please select loading software\n";
  if (baudText.isEmpty()) warning += "Please select baud rate\n";
  if (target.isEmpty()) warning += "Please select target\n";
  if (!warning.empty()) {
    MessageBox(GetSafeHwnd(), warning, "Warning", MB_OK | MB_ICONWARNING);
    return;
  }
  // Until a reply or the timer ends the wait, m_nPortKind is not settled, and it is handed to the
  // loader below. Both DecodePING and OnTimer clear this flag.
  if (m_bWaitingForPing) {
    MessageBox(GetSafeHwnd(), kWaitForPing, "Warning", MB_OK | MB_ICONWARNING);
    return;
  }
  if (RefuseLoadWhilePlayingBack(*this)) return;
  const int baud = baudText.toInt();
  // A missing box or one without a selection counts as index 0, which is "Auto" for buffer size
  // and boot loader. The window size is passed as index plus 1, so the default index 2 gives a
  // window of 3.
  const auto index = [this](UINT id) {
    const auto* combo = GetDlgItemAs<CComboBox>(id);
    return combo ? std::max(combo->GetCurSel(), 0) : 0;
  };
  // The box has the last word over the stored flag, and storing it here lets a later DecodePING
  // show the same choice.
  m_bForceLoad = IsDlgButtonChecked(IDC_CHECK_FORCE_LOAD) != 0;
  try {
    CConfigureLoadProgressDlg progress(path, target, m_nPortKind, baud, index(IDC_COMBO_BUFFER_SIZE),
                                       index(IDC_COMBO_BOOT_LOADER), index(IDC_COMBO_WINDOW_SIZE) + 1, this, m_bForceLoad);
    const int result = Runner() ? Runner()(progress) : progress.DoModal();
    // Success keeps the dialog open for the probe, since EndProbeAfterLoad hides it. IDOK without
    // success hides it at once, and any other result leaves it open with its choices for another
    // try.
    if (result == IDOK && progress.GetLoader().Succeeded()) {
      StartProbeAfterLoad();
    } else if (result == IDOK) {
      ShowWindow(SW_HIDE);
    }
  } catch (const std::exception&) {
    MessageBox(GetSafeHwnd(), "Can not create Load Progress dialog!\n", "Error!", MB_OK | MB_ICONWARNING);
  }
}

void CConfigureLoadFirmwareDlg::StartProbeAfterLoad() {
  // Set before the ping goes out, so that the reply is taken as the probe's answer and not decoded
  // as a first ping.
  m_bProbingAfterLoad = true;
  m_tLoadEnded = StateClockMs();
  SendPing();
  StartResponseTimer(1000);
}

void CConfigureLoadFirmwareDlg::EndProbeAfterLoad(bool answered) {
  // The flag and the timer are dealt with before any message box opens, so a tick or a late reply
  // that arrives while the box is up cannot end the probe a second time.
  m_bProbingAfterLoad = false;
  StopResponseTimer();
  bool autoBaud = false;
  if (!answered) {
    // Over the network there is no rate to search: the receiver is only said to be silent.
    const CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
    if (manager && manager->IsPortOpen(RECEIVER_PORT_INDEX)) {
      const QString text = QString(kSilentAfterLoad) + QString(kOfferAutoBaud).arg(g_nComBaud);
      autoBaud = MessageBox(GetSafeHwnd(), text.toStdString(), "Zelvior", MB_YESNO | MB_ICONWARNING) == IDYES;
    } else {
      MessageBox(GetSafeHwnd(), std::string(kSilentAfterLoad) + ".", "Zelvior", MB_OK | MB_ICONWARNING);
    }
  }
  // The dialog is hidden whether or not the receiver answered, and before Auto Baud starts.
  // Without a main frame the user's Yes has no effect.
  ShowWindow(SW_HIDE);
  IMainFrameServices* frame = GetMainFrameServices();
  if (autoBaud && frame) frame->StartAutoBaud();
}
