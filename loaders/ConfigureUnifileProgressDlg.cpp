/*
 * Puts a window around a CUnifiedLoader and acts as its host, supplying the timer, the senders,
 * the port handling and the controls it reports to. OnInitDialog parses the image file, fills the
 * DISK rows and posts the compatibility check to the dialog itself. OnBtnStarting creates the
 * state machine, which then advances on the ticks of OnTimer and on the replies handed over by
 * ProcRxMessage, calling back through the host methods to do its work. Close and Cancel both
 * finish in EndDialogWith, which sets m_bEnded so that later ticks and replies no longer reach the
 * state machine.
 */
#include "loaders/ConfigureUnifileProgressDlg.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "shell/MainFrameServices.h"
#include "dialogs/base/ReceiverPort.h"
#include "dialogs/base/StateClock.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"
#include "loaders/LoaderGuards.h"
#include "loaders/UnifileOptions.h"
#include "loaders/protocol/ImageCompatibility.h"
#include "toolkit/Controls.h"

namespace {

// Posted by the dialog to itself when it must end before its modal loop has begun.
constexpr UINT WM_UNIFILE_END = WM_USER + 109;

// Subscribed as a set by ListenStandardMessages, on the receiver port and on the Ethernet link
// alike.
constexpr const char* kStandardMessages[] = {"[BOOTLOADA]", "[VERSION]", "[PING]", "[PIOPING]", "[BOOTLOADPIOB]", "[BOOTLOADB]"};
constexpr int kUsbBaud = 57600;

}  // namespace

// Runs before any window exists, so it only stores values and registers handlers. The log callback
// captures this and may fire early, which AppendLogWindow tolerates by checking for its window
// first.
CConfigureUnifileProgressDlg::CConfigureUnifileProgressDlg(const QString& imagePath, std::uint8_t rxPort,
                                                           std::uint8_t product, const std::array<std::string, 5>& versions,
                                                           int baud, bool bSerialNumber, int serialNumber, CWnd* parent)
    : CConfigureBaseDlg(IDD, parent),
      m_strImagePath(imagePath),
      m_nRxPort(rxPort),
      m_nProduct(product),
      m_strNvramVersion(versions),
      m_nSerialNumber(serialNumber),
      m_bSerialNumber(bSerialNumber),
      m_log([this](const std::string& line) { AppendLogWindow(line); }) {
  OnCommand(IDC_BTN_START, [this] { OnBtnStarting(); });
  OnCommand(IDC_BTN_CLOSE, [this] { OnBtnClosing(); });
  OnCommand(IDC_BTN_OPTIONS, [this] { OnBtnOptions(); });
  OnMessage(WM_UNIFILE_CHECK_IMAGES, [this](WPARAM wParam, LPARAM lParam) { return OnCheckImages(wParam, lParam); });
  OnMessage(WM_UNIFILE_END, [this](WPARAM, LPARAM) {
    EndDialogWithCancelStatus();
    return 0;
  });

  // The type is only reported through PortType(); the loader itself is given the raw port number.
  // Port 3, for example, gives PPT_COM and port 9 gives PPT_ETHERNET.
  switch (rxPort) {
    case 1: case 2: case 3: case 4: case 5: case 6: m_nlpPortType = PPT_COM; break;
    case 7: m_nlpPortType = PPT_USB; break;
    case 8: m_nlpPortType = PPT_BLUETOOTH; break;
    case 9: m_nlpPortType = PPT_ETHERNET; break;
    case 10: m_nlpPortType = PPT_ETHERNET_TCP; break;
    default:
      // Nothing could be loaded through a port the loader does not know: Start stays disabled.
      m_bSupportedPort = false;
      // The box has no owner because the dialog's own window has not been created yet.
      MessageBox(NULL_HWND,
                 "This unit is not connected to a supported GPS receiver\n"
                 "The receiver may be experiencing connection problems,\n"
                 "the power cable may not be properly connected, or\n"
                 "the data cable may not be securely attached.\n"
                 "\nPlease recheck these items and try again!\n",
                 "Unsupported Port", MB_OK | MB_ICONWARNING);
      // Leaving here skips the baud rate and the response tags. Neither is needed, since
      // OnBtnStarting refuses to run while m_bSupportedPort is false.
      return;
  }
  m_nLoadBaudRate = baud;
  AddResponseTag("[PING]");
  AddResponseTag("[PIOPING]");
}

CConfigureUnifileProgressDlg::~CConfigureUnifileProgressDlg() {
  // The state machine talks to this window: it goes first.
  m_pLoader.reset();
}

BOOL CConfigureUnifileProgressDlg::OnInitDialog() {
  CConfigureBaseDlg::OnInitDialog();
  for (const UINT id : kDiskIds) {
    SetDlgItemText(id, QString());
    CheckDlgButton(id, 0);
  }
  // The log must be attached before the steps below, because AppendLogWindow drops lines while the
  // log window does not exist and the listeners and the parser both write to the log.
  m_logWindow.SubclassDlgItem(IDC_LOG, this);
  m_logWindow.SetMaxLines(5000);
  if (auto* progress = GetDlgItemAs<CProgressCtrl>(IDC_PROGRESS)) {
    progress->SetRange(0, 100);
    progress->SetPos(0);
  }
  AddStandardMessageListeners();
  for (std::size_t row = 0; row < kNvramIds.size(); ++row)
    SetDlgItemText(kNvramIds[row], QString::fromStdString(m_strNvramVersion[row]));
  // Start stays disabled until the file has been parsed and has offered at least one image, so
  // that the early returns below cannot leave it usable.
  if (CWnd* start = GetDlgItem(IDC_BTN_START)) start->EnableWindow(FALSE);

  if (RefuseLoadWhilePlayingBack(*this)) {
    m_strRefusal = "a log file is playing back.";
    // EndDialog is not called directly because the modal loop has not begun. The posted message is
    // handled once the loop runs and ends the dialog with the cancel status.
    PostMessage(WM_UNIFILE_END, 0, 0);
    return TRUE;
  }
  if (!m_file.ParseImageFile(m_strImagePath.toStdString(), m_log)) {
    // The dialog closes at once, so the reason goes into the box as well as into the log.
    m_strRefusal = "the file could not be read: " + m_file.LastError();
    MessageBox(GetSafeHwnd(), CMultiImageFile::kCannotParse + m_file.LastError(), "Unifile Loader", MB_OK | MB_ICONERROR);
    PostMessage(WM_UNIFILE_END, 0, 0);
    return TRUE;
  }
  // The rows depend on the product and the versions in the receiver as well as on the file, so
  // this has to follow a successful parse. Afterwards g_anDiskRowImage holds a negative number for
  // a row without an image.
  const auto rows = CMultiImageFile::OfferImages(m_nProduct, m_strNvramVersion);
  for (std::size_t row = 0; row < rows.size(); ++row) {
    SetDlgItemText(kDiskIds[row], QString::fromStdString(rows[row].strText));
    CheckDlgButton(kDiskIds[row], rows[row].bChecked ? 1 : 0);
    // A row the file does not fill has nothing to load.
    if (CWnd* box = GetDlgItem(kDiskIds[row])) box->EnableWindow(g_anDiskRowImage[row] >= 0);
  }
  if (std::none_of(g_anDiskRowImage.begin(), g_anDiskRowImage.end(), [](int image) { return image >= 0; })) {
    // Five empty rows and a Start that does nothing would leave the user guessing.
    const std::string text = std::string("The file holds no image the loader can offer: ") +
                             (g_ImageTable.nImageCount == 0 ? "it carries no image information."
                                                            : "none of its images is for this receiver.");
    m_log.LogUser(text);
    SetStatus(text);
    m_strRefusal = text;
    MessageBox(GetSafeHwnd(), text, "Unifile Loader", MB_OK | MB_ICONWARNING);
    // Unlike the two refusals above, this one leaves the dialog open with Start disabled, so the
    // user can read the log. The compatibility check is not posted, as there is nothing to
    // compare.
    return TRUE;
  }
  if (CWnd* start = GetDlgItem(IDC_BTN_START)) start->EnableWindow(m_bSupportedPort ? TRUE : FALSE);
  // Posted rather than called, so a mismatch warning appears from the message loop after
  // initialisation has finished.
  PostMessage(WM_UNIFILE_CHECK_IMAGES, 0, 0);
  return TRUE;
}

// Compares the texts now in the DISK rows with the versions the receiver sent. A true result means
// a mismatch, which only brings up a warning: Start keeps its state and the user decides.
LRESULT CConfigureUnifileProgressDlg::OnCheckImages(WPARAM, LPARAM) {
  std::array<std::string, 5> disk;
  for (std::size_t row = 0; row < disk.size(); ++row) disk[row] = RowText(static_cast<int>(row));
  if (CheckImageCompatibility(disk, m_strNvramVersion, m_bSerialNumber, m_nSerialNumber, m_log))
    MessageBox(GetSafeHwnd(), kImageMismatchText, kImageMismatchCaption, MB_OK | MB_ICONWARNING);
  return 0;
}

void CConfigureUnifileProgressDlg::OnBtnStarting() {
  // m_pLoader is not reset before the destructor, so a dialog starts at most one load, even after
  // that load has failed. Another attempt needs a new dialog.
  if (m_bEnded || m_pLoader || !m_bSupportedPort) return;
  // Checked again because playback may have begun since OnInitDialog. A refusal here changes
  // nothing, so Start can be pressed again once playback has stopped.
  if (RefuseLoadWhilePlayingBack(*this)) return;
  // The choice of images is fixed from here on.
  if (CWnd* start = GetDlgItem(IDC_BTN_START)) start->EnableWindow(FALSE);
  for (const UINT id : kDiskIds)
    if (CWnd* box = GetDlgItem(id)) box->EnableWindow(FALSE);
  m_pLoader = std::make_unique<CUnifiedLoader>(static_cast<IUnifiedLoaderHost&>(*this), m_log, m_file,
                                               SUnifiedLoadOptions{m_nRxPort, m_nLoadBaudRate, m_nPackets});
  // The loss count is taken before the state machine's first step, so a link lost during that step
  // already counts as a loss.
  m_loss.Start();
  m_pLoader->Start();
}

void CConfigureUnifileProgressDlg::OnBtnClosing() {
  m_log.LogEntryExit("OnBtnClosing");
  EndDialogWithOkayStatus();
}

// The question is asked only while the state machine is in a state other than KivoStateNone, and
// No is the default button, so a stray Enter keeps the load going.
void CConfigureUnifileProgressDlg::OnCancel() {
  // Escape ends the dialog through the same clean-up as Close, and asks first while a load runs.
  if (IsLoading() &&
      MessageBox(GetSafeHwnd(), "A firmware load is in progress.\nStop it and close the loader?", "Unifile Loader",
                 MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
    return;
  EndDialogWithCancelStatus();
}

void CConfigureUnifileProgressDlg::EndDialogWithCancelStatus() { EndDialogWith(IDCANCEL, "EndDialogWithCancelStatus"); }

void CConfigureUnifileProgressDlg::EndDialogWithOkayStatus() { EndDialogWith(IDOK, "EndDialogWithOkayStatus"); }

// The common end of the dialog, for whichever result. A second call returns at once, so a posted
// WM_UNIFILE_END that arrives after Close does nothing.
void CConfigureUnifileProgressDlg::EndDialogWith(int result, const char* name) {
  if (m_bEnded) return;
  m_log.LogEntryExit(name);
  // Set before the clean-up, so that from here on SetTimerPeriod can only stop the timer and no
  // tick or packet gets through to the loader.
  m_bEnded = true;
  StopResponseTimer();
  SetFirmwareLoadActive(false);
  // The listeners are dropped by window handle, so this comes before EndDialog, while the handle
  // is still valid.
  RemoveStandardMessageListeners();
  EndDialog(result);
}

// Works on a copy: the current settings go into the options dialog and come back only on OK. The
// dialog may be opened before Start, when the packet count is merely kept for the loader to be
// created, or during a load.
void CConfigureUnifileProgressDlg::OnBtnOptions() {
  CUnifileOptions options(nullptr);
  const SLoaderLogSwitches& current = m_log.Switches();
  options.SetPacketCount(m_nPackets);
  options.m_bDebugEntryExit = current.bDebugEntryExit;
  options.m_bDebugError = current.bDebugError;
  options.m_bDebugStateMachine = current.bDebugStateMachine;
  options.m_bDebugLoadData = current.bDebugLoadData;
  options.m_bDebugUser = current.bDebugUser;
  options.m_bDebugToFile = current.bDebugToFile;
  options.m_strDebugFile = QString::fromStdString(current.strDebugFile);
  std::copy(m_bTestRecovery.begin(), m_bTestRecovery.end(), options.m_bTestRecovery.begin());
  if (options.DoModal() != IDOK) return;
  m_nPackets = options.GetPacketCount();
  SLoaderLogSwitches switches;
  switches.bDebugEntryExit = options.m_bDebugEntryExit != 0;
  switches.bDebugError = options.m_bDebugError != 0;
  switches.bDebugStateMachine = options.m_bDebugStateMachine != 0;
  switches.bDebugLoadData = options.m_bDebugLoadData != 0;
  switches.bDebugUser = options.m_bDebugUser != 0;
  switches.bDebugToFile = options.m_bDebugToFile != 0;
  switches.strDebugFile = options.m_strDebugFile.toStdString();
  m_log.SetSwitches(switches);
  std::copy(options.m_bTestRecovery.begin(), options.m_bTestRecovery.end(), m_bTestRecovery.begin());
  // A load under way takes the new count from its next round of frames.
  if (m_pLoader) m_pLoader->SetPackets(m_nPackets);
}

// Replies that arrive before Start or after the end are dropped. The listeners are active from
// OnInitDialog on, so such replies are to be expected.
void CConfigureUnifileProgressDlg::ProcRxMessage(CTVXVeviROPacket* packet) {
  if (!packet || !m_pLoader || m_bEnded) return;
  m_pLoader->OnReply(packet->GetMessageName(), packet->GetDataPtr(), packet->GetLength());
}

void CConfigureUnifileProgressDlg::OnTimer(UINT_PTR id) {
  // The response timer carries the dialog's template number as its id; other timers belong to the
  // base.
  if (id != IDD) {
    CConfigureBaseDlg::OnTimer(id);
    return;
  }
  // The loss check comes first, and a tick that ends the load is not passed on as an ordinary one.
  if (m_pLoader && !m_bEnded && !EndIfReceiverLost()) m_pLoader->OnTimer();
}

LRESULT CConfigureUnifileProgressDlg::OnConnectionChanged(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CConfigureBaseDlg::OnConnectionChanged(wParam, lParam);
  EndIfReceiverLost();
  return result;
}

// IsLoading() also guarantees that m_pLoader is set, so it must stay the first test. Failed()
// keeps a load that has already failed from being given a second error.
bool CConfigureUnifileProgressDlg::EndIfReceiverLost() {
  if (!IsLoading() || m_bEnded || m_pLoader->Failed() || !m_loss.Lost()) return false;
  m_pLoader->LoadError(CReceiverLossWatch::PORT_LOST_TEXT);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The state machine's host

void CConfigureUnifileProgressDlg::AppendLogWindow(const std::string& line) {
  if (m_logWindow.IsWindow()) m_logWindow.AppendText(QString::fromStdString(line), true);
}

void CConfigureUnifileProgressDlg::SendBinary(const std::vector<std::uint8_t>& bytes) {
  CConfigureBaseDlg::SendBinary(bytes.data(), static_cast<int>(bytes.size()));
}

void CConfigureUnifileProgressDlg::SendCommand(const std::string& text) {
  CConfigureBaseDlg::SendCommand(QString::fromStdString(text));
}

// False covers a missing manager, a closed Ethernet link and a send that failed; the caller cannot
// tell them apart.
bool CConfigureUnifileProgressDlg::SendEthernetCommand(const std::string& text) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  return manager && manager->IsEthernetOpen() && manager->SendEthernetCommand(text, GetSafeHwnd());
}

// Zero or a negative period stops the timer. Once the dialog has ended any period does, so a late
// request from the state machine cannot start it again.
void CConfigureUnifileProgressDlg::SetTimerPeriod(int ms) {
  if (m_bEnded || ms <= 0) {
    StopResponseTimer();
    return;
  }
  StartResponseTimer(ms);
}

std::int64_t CConfigureUnifileProgressDlg::Now() { return StateClockSeconds(); }

// Blocks the calling thread. When the state machine pauses from a tick or a reply, the dialog
// handles no messages until the sleep is over, so long pauses freeze the window.
void CConfigureUnifileProgressDlg::Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void CConfigureUnifileProgressDlg::SetStatus(const std::string& text) {
  SetDlgItemText(IDC_STATUS, QString::fromStdString(text));
}

void CConfigureUnifileProgressDlg::SetProgress(int percent) {
  if (auto* progress = GetDlgItemAs<CProgressCtrl>(IDC_PROGRESS)) progress->SetPos(percent);
}

void CConfigureUnifileProgressDlg::SetCaption(const std::string& text) { SetWindowText(QString::fromStdString(text)); }

void CConfigureUnifileProgressDlg::SetBaudRate(int baud) {
  m_log.LogUser("Set Baud Rate : " + ReceiverPortSettings(baud));
  ReopenReceiverPortAtBaud(baud);
  // The port dialog shows the new rate.
  if (IMainFrameServices* frame = GetMainFrameServices()) frame->SetConnectionBaudRate(baud);
}

// Opens the receiver port at kUsbBaud, whatever rate the load was given. The listeners are
// requested again even if opening failed; ListenStandardMessages then simply skips the closed
// port.
bool CConfigureUnifileProgressDlg::ConnectUsbComPort() {
  const std::string settings = ReceiverPortSettings(kUsbBaud);
  m_log.LogUser("connect to the USB Com Port");
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  const bool opened = manager && manager->OpenPort(settings, true, RECEIVER_PORT_INDEX);
  AddStandardMessageListeners();
  return opened;
}

bool CConfigureUnifileProgressDlg::DisconnectUsbComPort() {
  m_log.LogEntryExit("Disconnect from the USB Com Port");
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  return manager && manager->ClosePort(RECEIVER_PORT_INDEX);
}

// Takes the connection settings from the main frame, and passes an empty string when there is
// none. Unlike ConnectUsbComPort it adds no listeners.
bool CConfigureUnifileProgressDlg::ConnectEthernetPort() {
  IMainFrameServices* frame = GetMainFrameServices();
  const std::string settings = frame ? frame->GetEthernetConnection() : std::string();
  m_log.LogEntryExit("Connect to the Ethernet Port() " + settings);
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  return manager && manager->OpenEthernet(settings);
}

bool CConfigureUnifileProgressDlg::DisconnectEthernetPort() {
  m_log.LogEntryExit("Disconnect from the Ethernet Port");
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  return manager && manager->CloseEthernet();
}

// Goes further than RemoveStandardMessageListeners on this link by dropping the dialog's response
// tags too. The receiver port is left alone.
void CConfigureUnifileProgressDlg::UnsubscribeEthernetAll() {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (!manager || !manager->IsEthernetOpen()) return;
  for (const char* name : kStandardMessages) manager->UnsubscribeEthernet(name, GetSafeHwnd());
  for (const QString& tag : m_astrResponseTags) manager->UnsubscribeEthernet(tag.toStdString(), GetSafeHwnd());
}

void CConfigureUnifileProgressDlg::AddStandardMessageListeners() {
  m_log.LogEntryExit("Add Standard Message Listeners");
  ListenStandardMessages(true);
}

void CConfigureUnifileProgressDlg::RemoveStandardMessageListeners() {
  m_log.LogEntryExit("Remove Standard Message Listeners");
  ListenStandardMessages(false);
}

// Handles the two links independently and skips one that is closed. To drop names on a link, the
// call must therefore come while that link is still open.
void CConfigureUnifileProgressDlg::ListenStandardMessages(bool listen) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (!manager) return;
  const HWND window = GetSafeHwnd();
  // A name the window already has is refused by the manager, so a repeated call does no harm.
  if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) {
    for (const char* name : kStandardMessages) {
      if (listen) manager->SubscribePort(name, window, RECEIVER_PORT_INDEX);
      else manager->UnsubscribePort(name, window, RECEIVER_PORT_INDEX);
    }
  }
  if (manager->IsEthernetOpen()) {
    for (const char* name : kStandardMessages) {
      if (listen) manager->SubscribeEthernet(name, window);
      else manager->UnsubscribeEthernet(name, window);
    }
  }
}

// The qualified name reaches the process-wide flag; without it the method would call itself
// forever.
void CConfigureUnifileProgressDlg::SetFirmwareLoadActive(bool active) { IMainFrameServices::SetFirmwareLoadActive(active); }

// Rows count from 0, so row 4 is the last and maps to control 1503. Row 5 or -1 reads as
// unchecked, and the two methods below treat such rows as empty or ignore them.
bool CConfigureUnifileProgressDlg::IsRowChecked(int row) {
  if (row < 0 || row >= static_cast<int>(kDiskIds.size())) return false;
  return IsDlgButtonChecked(kDiskIds[static_cast<std::size_t>(row)]) != 0;
}

std::string CConfigureUnifileProgressDlg::RowText(int row) {
  if (row < 0 || row >= static_cast<int>(kDiskIds.size())) return {};
  return GetDlgItemText(kDiskIds[static_cast<std::size_t>(row)]).toStdString();
}

void CConfigureUnifileProgressDlg::SetRowText(int row, const std::string& text) {
  if (row < 0 || row >= static_cast<int>(kDiskIds.size())) return;
  SetDlgItemText(kDiskIds[static_cast<std::size_t>(row)], QString::fromStdString(text));
}
