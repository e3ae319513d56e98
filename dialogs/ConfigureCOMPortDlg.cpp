/*
 * Lets the user choose a serial, Bluetooth, USB or Ethernet link to the receiver, opens and closes
 * it, and notices when it is lost. Button presses, ticks, replies and losses go to m_probe, which
 * holds the link state; the methods here work on the controls and on the CTVXVeviROConfigurator
 * singleton. OnInitDialog fills the controls from the frame's stored settings and OnBtnClose
 * writes the choices back. m_nPortHandle and m_nEthernetHandle name the links in use, -1 meaning
 * none, and the notice handlers compare against them. The g_ globals carry port, rate and parity
 * from opening to display.
 */
#include "dialogs/ConfigureCOMPortDlg.h"

#include <QComboBox>
#include <QStringList>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include "shell/MainFrameServices.h"
#include "shell/ShellIds.h"
#include "dialogs/DeviceChangeMonitor.h"
#include "dialogs/base/StateClock.h"
#include "io/LinkWatch.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"
#include "io/TVXVeviROPortDevices.h"
#include "io/TVXVeviROStringParser.h"
#include "io/VeviROStatus.h"
#include "platform/MessageBox.h"
#include "platform/Time.h"

namespace {

constexpr const char* kNotConnected = "Connected Port: Not Connected";

// Built on first use and shared by all dialogs of this class, so sources set through
// SetSerialPortSources count from the next FillPortList on; a list already on screen stays as it
// is.
SSerialPortSources& SerialSources() {
  static SSerialPortSources sources;
  return sources;
}

// Fetched afresh at each use and tested for null by the callers, so the controls keep working when
// there is no configurator.
CTVXVeviROConfigurator* Manager() { return CTVXVeviROConfigurator::GetInstance(); }

bool ContainsAny(const QString& text, std::initializer_list<const char*> words) {
  for (const char* word : words) {
    if (text.contains(QLatin1String(word))) return true;
  }
  return false;
}

// The device node a port path leads to (a by-id link, a link made by hand); the path itself when it
// leads nowhere (a node already gone).
std::string NodeOf(const std::string& path) {
  std::error_code error;
  // weakly_canonical follows links, so a by-id link becomes the node it points to, such as
  // /dev/ttyUSB0; the error_code form reports trouble through error instead of throwing.
  const std::filesystem::path node = std::filesystem::weakly_canonical(path, error);
  return error ? path : node.string();
}

// A port the user typed is a device path; a stored name such as "4" is not.
bool IsDevicePath(const QString& text) { return text.startsWith('/'); }

// Why a serial port would not open, in a few words.
QString SerialOpenReason(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return "permission denied";
    case ENOENT:
    case ENODEV:
    case ENXIO: return "there is no such device";
    case ENOTTY:
    case EISDIR: return "it is not a serial port (not a terminal device)";
    case EBUSY: return "another program is using it";
    default: return QString::fromStdString(SystemErrorText(error));
  }
}

}  // namespace

void CConfigureCOMPortDlg::SetSerialPortSources(const SSerialPortSources& sources) { SerialSources() = sources; }

CConfigureCOMPortDlg::CConfigureCOMPortDlg(CWnd* parent) : CConfigureCOMPortDlg(IDD, parent, false) {}

// The handlers and m_bComOnly have to be in place before CreateModeless in the last line, because
// creating the window runs OnInitDialog, which reads m_bComOnly and changes controls. Virtual
// calls made during that creation reach this class's versions, not those of a derived class, whose
// part is not yet constructed.
CConfigureCOMPortDlg::CConfigureCOMPortDlg(UINT templateId, CWnd* parent, bool comOnly)
    : CConfigureBaseDlg(templateId, parent), m_bComOnly(comOnly) {
  OnCommand(IDC_RADIO_COM, [this] { ChooseKind(PORT_KIND_COM); });
  OnCommand(IDC_RADIO_BLUETOOTH, [this] { ChooseKind(PORT_KIND_BLUETOOTH); });
  // Ethernet skips ChooseKind, as its port box is disabled and there is no list to filter again.
  OnCommand(IDC_RADIO_ETHERNET, [this] { m_probe.SelectKind(PORT_KIND_ETHERNET); });
  OnCommand(IDC_RADIO_USB, [this] { ChooseKind(PORT_KIND_USB); });
  OnCommand(IDC_CHECK_SHOW_ALL, [this] { FillPortList(); });
  for (const UINT id : {IDC_RADIO_UDP1, IDC_RADIO_UDP2, IDC_RADIO_TCP1, IDC_RADIO_TCP2}) {
    OnCommand(id, [this, id] { OnRadioSocket(id); });
  }
  OnCommand(IDC_BTN_CONNECT, [this] { OnBtnConnect(); });
  OnCommand(IDC_BTN_DISCONNECT, [this] { Disconnect(); });
  OnCommand(IDC_BTN_AUTO_BAUD, [this] { m_probe.StartAutoBaud(); });
  OnCommand(IDC_BTN_CLOSE, [this] { OnBtnClose(); });
  OnMessage(WM_DEVICECHANGE, [this](WPARAM event, LPARAM data) { return OnDeviceChange(event, data); });
  OnMessage(WM_TVX_LINK_LOST, [this](WPARAM device, LPARAM error) { return OnLinkLost(device, error); });
  CreateModeless(templateId, parent);
}

// The loss notices are cancelled first, while the window handle is still there to name the window.
// The monitor was made with a pointer to this dialog, so it goes before the window does.
CConfigureCOMPortDlg::~CConfigureCOMPortDlg() {
  RemoveLinkLossWindow(GetSafeHwnd());
  m_pDeviceMonitor.reset();
  DestroyWindow();
}

// ---------------------------------------------------------------------------------------------
// Controls

CComboBox* CConfigureCOMPortDlg::PortList() const { return GetDlgItemAs<CComboBox>(IDC_COMBO_PORT); }
CComboBox* CConfigureCOMPortDlg::BaudList() const { return GetDlgItemAs<CComboBox>(IDC_COMBO_BAUD); }
CComboBox* CConfigureCOMPortDlg::ParityList() const { return GetDlgItemAs<CComboBox>(IDC_COMBO_PARITY); }
CIPAddressCtrl* CConfigureCOMPortDlg::IpAddress() const { return GetDlgItemAs<CIPAddressCtrl>(IDC_IPADDRESS); }

bool CConfigureCOMPortDlg::IsCloseOnConnect() const { return IsDlgButtonChecked(IDC_CHECK_CLOSE_ON_CONNECT) != 0; }

void CConfigureCOMPortDlg::SetButtons(bool connect, bool disconnect) {
  if (CWnd* button = GetDlgItem(IDC_BTN_CONNECT)) button->EnableWindow(connect);
  if (CWnd* button = GetDlgItem(IDC_BTN_DISCONNECT)) button->EnableWindow(disconnect);
}

void CConfigureCOMPortDlg::EnableAutoBaud(bool enable) {
  if (CWnd* button = GetDlgItem(IDC_BTN_AUTO_BAUD)) button->EnableWindow(enable);
}

void CConfigureCOMPortDlg::ShowBaud(int baudIndex) {
  if (CComboBox* bauds = BaudList()) bauds->SetCurSel(baudIndex);
}

void CConfigureCOMPortDlg::EnableKindRadios(bool enable) {
  for (const UINT id : {IDC_RADIO_COM, IDC_RADIO_BLUETOOTH, IDC_RADIO_ETHERNET, IDC_RADIO_USB}) {
    if (CWnd* radio = GetDlgItem(id)) radio->EnableWindow(enable);
  }
}

void CConfigureCOMPortDlg::EnableKindControls(bool serialList, bool serialLine, bool ethernet, bool autoBaud) {
  const auto enable = [this](std::initializer_list<UINT> ids, bool on) {
    for (const UINT id : ids) {
      if (CWnd* control = GetDlgItem(id)) control->EnableWindow(on);
    }
  };
  enable({IDC_COMBO_PORT}, serialList);
  // Show All stays usable in every kind but Ethernet.
  enable({IDC_CHECK_SHOW_ALL}, m_probe.GetPortKind() != PORT_KIND_ETHERNET);
  enable({IDC_COMBO_BAUD, IDC_COMBO_PARITY, IDC_CHECK_RTS, IDC_CHECK_DTR}, serialLine);
  enable({IDC_IPADDRESS, IDC_EDIT_ETH_PORT, IDC_RADIO_UDP1, IDC_RADIO_UDP2, IDC_RADIO_TCP1, IDC_RADIO_TCP2}, ethernet);
  enable({IDC_BTN_AUTO_BAUD}, autoBaud);
}

// ---------------------------------------------------------------------------------------------
// Kinds

void CConfigureCOMPortDlg::ChooseKind(int kind) {
  // The kind must change first: FillPortList filters by the kind that m_probe reports.
  m_probe.SelectKind(kind);
  FillPortList();
}

void CConfigureCOMPortDlg::ShowKind(int kind) {
  const auto show = [this, kind](UINT radio, bool serialList, bool serialLine, bool ethernet, bool autoBaud) {
    CheckRadioButton(IDC_RADIO_COM, IDC_RADIO_USB, radio);
    EnableKindControls(serialList, serialLine, ethernet, autoBaud);
    if (CTVXVeviROConfigurator* manager = Manager()) manager->SetBluetoothLink(kind == PORT_KIND_BLUETOOTH);
  };
  // The flags stand for port list, line settings, Ethernet fields and Auto Baud. Bluetooth, with
  // true, false, false, false, leaves the port list usable but greys the rate, parity, RTS and
  // DTR, while COM and USB enable everything but the Ethernet fields.
  switch (kind) {
    case PORT_KIND_COM: show(IDC_RADIO_COM, true, true, false, true); break;
    case PORT_KIND_BLUETOOTH: show(IDC_RADIO_BLUETOOTH, true, false, false, false); break;
    case PORT_KIND_ETHERNET: show(IDC_RADIO_ETHERNET, false, false, true, false); break;
    // A USB adapter runs at a rate like any serial line: the rate is chosen, and can be searched for.
    case PORT_KIND_USB: show(IDC_RADIO_USB, true, true, false, true); break;
    default:
      // A serial port is open and being probed: nothing of the link may change meanwhile. The
      // Bluetooth-link flag stays as it is.
      CheckRadioButton(IDC_RADIO_COM, IDC_RADIO_USB, m_probe.GetLineKind() == PORT_KIND_USB ? IDC_RADIO_USB : IDC_RADIO_COM);
      // The other cases do not enable the radios again; that happens in ShowDisconnected.
      EnableKindRadios(false);
      EnableKindControls(false, false, false, false);
      break;
  }
}

void CConfigureCOMPortDlg::FillPortList() {
  CComboBox* ports = PortList();
  CComboBox* bauds = BaudList();
  if (!ports || !bauds) return;
  try {
    // m_arrPorts keeps the ports the filter below hides as well, because IsListedPort needs them
    // to tell a port of another kind from a path the machine does not list.
    m_arrPorts = ListSerialPorts(false, SerialSources());
  } catch (const std::runtime_error&) {
    // A kernel folder that cannot be read lists nothing; the user still sees the dialog.
    m_arrPorts.clear();
  }
  // What the box shows, picked or typed.
  const QString remembered = PortText().isEmpty() ? QString("COM1") : PortText();
  // Emptying the list can also clear the box, so its text had to be read before this call.
  ports->ResetContent();
  const bool showAll = IsDlgButtonChecked(IDC_CHECK_SHOW_ALL) != 0;
  // The list holds the highest number first; offer the ports in ascending order.
  for (auto entry = m_arrPorts.rbegin(); entry != m_arrPorts.rend(); ++entry) {
    // The kind is the device path's bus word; the node's folder may be named anything.
    const QString device = QString::fromStdString(entry->strDevPath).section(':', 0, 0).toUpper();
    // A device path starting with "usb:" gives "USB", which passes for the USB kind and is held
    // back for COM unless Show All is checked. The last branch also serves Ethernet and the
    // probing state.
    bool passes;
    if (m_probe.GetPortKind() == PORT_KIND_BLUETOOTH) passes = ContainsAny(device, {"BTPORT", "BTH", "BLUETOOTH"});
    else if (m_probe.GetPortKind() == PORT_KIND_USB) passes = device.contains("USB");
    else passes = !ContainsAny(device, {"BTPORT", "BTH", "BLUETOOTH", "USB", "HSF"});
    if (!passes && !showAll) continue;
    ports->AddString(QString::fromStdString(entry->strPortName.empty() ? entry->strFriendlyName : entry->strPortName));
    // The adapter's by-id name opens the same port and keeps naming it whichever node it gets.
    if (!entry->strStablePath.empty()) ports->AddString(QString::fromStdString(entry->strStablePath));
  }
  // The earlier choice wins if it can still be shown; otherwise the first port is taken, and an
  // empty list leaves nothing selected.
  if (!SelectPort(remembered) && ports->GetCount() > 0) ports->SetCurSel(0);

  // Only the index is kept across the refill, which works because the rates go back in the same
  // order. With nothing selected the baud search's start index is used.
  const int baud = bauds->GetCurSel() >= 0 ? bauds->GetCurSel() : CPortProbe::kSearchStartIndex;
  bauds->ResetContent();
  // Each list position equals the index in g_anBaudRates. OpenSerialPort, GetBaudRate, SetBaudRate
  // and ShowBaud pass the one for the other, so the list must not be sorted or filtered.
  for (const int rate : g_anBaudRates) bauds->AddString(QString::number(static_cast<unsigned>(rate)));
  bauds->SetCurSel(baud);

  if (CComboBox* parity = ParityList(); parity && parity->GetCount() > 0 && parity->GetCurSel() < 0) parity->SetCurSel(0);
}

// Reads the box's text and not the selected item, so a typed path counts as much as a picked one.
QString CConfigureCOMPortDlg::PortText() const {
  const CComboBox* ports = PortList();
  return ports ? ports->GetWindowText().trimmed() : QString();
}

bool CConfigureCOMPortDlg::IsListedPort(const QString& text) const {
  const std::string name = text.toStdString();
  for (const SSerInfo& port : m_arrPorts) {
    if (port.strPortName == name || port.strStablePath == name) return true;
  }
  return false;
}

bool CConfigureCOMPortDlg::SelectPort(const QString& text) {
  CComboBox* ports = PortList();
  if (!ports || text.isEmpty()) return false;
  // The exact match comes before the search by beginning in the last line, so that "COM1" does not
  // select "COM10" when both are listed.
  if (const int exact = ports->FindStringExact(-1, text); exact >= 0) return ports->SetCurSel(exact) >= 0;
  // A path the machine does not list (a pseudo-terminal, a socat or ser2net port) was typed:
  // it stays as it is. A listed port of another kind does not belong in this kind's box.
  if (IsDevicePath(text) && !IsListedPort(text) && ports->Combo() && ports->Combo()->isEditable()) {
    // The selection is cleared before the text is written, since clearing it afterwards would wipe
    // the typed path.
    ports->SetCurSel(-1);
    ports->SetWindowText(text);
    return true;
  }
  return ports->SelectString(-1, text) >= 0;
}

// ---------------------------------------------------------------------------------------------
// Start-up and settings

BOOL CConfigureCOMPortDlg::OnInitDialog() {
  // Set ahead of the base call so that the base already finds it off; the response timer is
  // started later by StartTicks, with the probe's own period.
  m_bResponseTimeoutEnabled = false;
  CConfigureBaseDlg::OnInitDialog();
  m_pDeviceMonitor = std::make_unique<CDeviceChangeMonitor>(this);
  AddLinkLossWindow(GetSafeHwnd());
  // The slots are 0 kind, 1 port, 2 baud, 3 parity, 4 RTS, 5 DTR, 6 IP address, 7 Ethernet port, 8
  // socket and 9 close on connect. OnBtnClose uses the same numbers. Without a frame the texts
  // stay empty, which leads to COM and UDP2 below.
  QString settings[10];
  if (IMainFrameServices* frame = GetMainFrameServices()) {
    for (int i = 0; i < 10; ++i) settings[i] = QString::fromStdString(frame->GetConnectionSetting(i));
  }
  // A serial-only dialog reads the kind setting but always offers the serial port.
  const QString& kind = m_bComOnly ? QString("COM") : settings[0];
  if (kind == "USB") m_probe.SelectKind(PORT_KIND_USB);
  else if (kind == "ETHERNET") m_probe.SelectKind(PORT_KIND_ETHERNET);
  else if (kind == "BLUETOOTH") m_probe.SelectKind(PORT_KIND_BLUETOOTH);
  else m_probe.SelectKind(PORT_KIND_COM);
  // The port list is filled for every kind, so that the baud and parity lists are too.
  FillPortList();

  // The line settings come back with a port that is there, listed or typed.
  if (SelectPort(settings[1])) {
    // An empty stored rate or parity is skipped, leaving the selection FillPortList has just made.
    if (CComboBox* bauds = BaudList(); bauds && !settings[2].isEmpty()) bauds->SelectString(-1, settings[2]);
    if (CComboBox* parity = ParityList(); parity && !settings[3].isEmpty()) parity->SelectString(-1, settings[3]);
    CheckDlgButton(IDC_CHECK_RTS, settings[4] == "CHECKED" ? 1 : 0);
    CheckDlgButton(IDC_CHECK_DTR, settings[5] == "CHECKED" ? 1 : 0);
  }
  // The serial-only dialog stops before the Ethernet controls, so it restores the close-on-connect
  // box and the buttons itself.
  if (m_bComOnly) {
    CheckDlgButton(IDC_CHECK_CLOSE_ON_CONNECT, settings[9] == "CHECKED" ? 1 : 0);
    SetButtons(true, false);
    return TRUE;
  }

  // The address is set as a whole or not at all: three fields, a field that is no number, or a 256
  // leave the control untouched. Spaces around a field are trimmed away.
  const QStringList fields = settings[6].split('.');
  if (CIPAddressCtrl* address = IpAddress(); address && fields.size() == 4) {
    int bytes[4];
    bool valid = true;
    for (int i = 0; i < 4; ++i) {
      bool ok = false;
      bytes[i] = fields[i].trimmed().toInt(&ok);
      valid = valid && ok && bytes[i] >= 0 && bytes[i] <= 255;
    }
    if (valid) address->SetAddress(bytes[0], bytes[1], bytes[2], bytes[3]);
  }
  SetDlgItemText(IDC_EDIT_ETH_PORT, settings[7]);
  SetDlgItemText(IDC_STATIC_REMOTE, QString());

  UINT socket = IDC_RADIO_UDP2;
  if (settings[8] == "UDP1") socket = IDC_RADIO_UDP1;
  else if (settings[8] == "TCP1") socket = IDC_RADIO_TCP1;
  else if (settings[8] == "TCP2") socket = IDC_RADIO_TCP2;
  OnRadioSocket(socket);
  CheckDlgButton(IDC_CHECK_CLOSE_ON_CONNECT, settings[9] == "CHECKED" ? 1 : 0);

  SetButtons(true, false);
  return TRUE;
}

// Checks one radio and clears the rest of the id range, so the four socket ids must lie between
// UDP1 and TCP2 with no foreign control among them.
void CConfigureCOMPortDlg::OnRadioSocket(UINT id) { CheckRadioButton(IDC_RADIO_UDP1, IDC_RADIO_TCP2, id); }

// Gathers the choices from the controls, stores them through the frame and then lets the base
// close. CloseIfAsked comes here too, so closing after a connect also saves the settings.
void CConfigureCOMPortDlg::OnBtnClose() {
  QString kind = "COM";
  switch (GetCheckedRadioButton(IDC_RADIO_COM, IDC_RADIO_USB)) {
    case IDC_RADIO_BLUETOOTH: kind = "BLUETOOTH"; break;
    case IDC_RADIO_ETHERNET: kind = "ETHERNET"; break;
    case IDC_RADIO_USB: kind = "USB"; break;
    default: break;
  }
  const auto selected = [](const CComboBox* list) {
    return list && list->GetCurSel() >= 0 ? list->GetLBText(list->GetCurSel()) : QString();
  };
  QString socket = "UDP2";
  switch (GetCheckedRadioButton(IDC_RADIO_UDP1, IDC_RADIO_TCP2)) {
    case IDC_RADIO_UDP1: socket = "UDP1"; break;
    case IDC_RADIO_TCP1: socket = "TCP1"; break;
    case IDC_RADIO_TCP2: socket = "TCP2"; break;
    default: break;
  }
  // The position in this array is the slot number that OnInitDialog reads, so an entry moved here
  // has to move there as well.
  const QString values[9] = {kind,
                             PortText(),
                             selected(BaudList()),
                             selected(ParityList()),
                             IsDlgButtonChecked(IDC_CHECK_RTS) ? "CHECKED" : "NOTCHECKED",
                             IsDlgButtonChecked(IDC_CHECK_DTR) ? "CHECKED" : "NOTCHECKED",
                             IpAddressText("%d.%d.%d.%d"),
                             GetDlgItemText(IDC_EDIT_ETH_PORT),
                             socket};
  if (IMainFrameServices* frame = GetMainFrameServices()) {
    // A serial-only dialog leaves the Ethernet settings as they are stored.
    static constexpr int kAll[] = {0, 1, 2, 3, 4, 5, 7, 6, 8};
    // A count of 6 stops after slots 0 to 5, the serial ones. The first six entries of kAll must
    // therefore stay serial, with the Ethernet slots behind them.
    const std::size_t count = m_bComOnly ? 6 : std::size(kAll);
    for (std::size_t i = 0; i < count; ++i) frame->SetConnectionSetting(kAll[i], values[kAll[i]].toStdString());
    frame->SaveConnectionSettings();
  }
  CConfigureBaseDlg::OnBtnClose();
}

// ---------------------------------------------------------------------------------------------
// Settings texts

QString CConfigureCOMPortDlg::IpAddressText(const char* format) const {
  std::uint32_t address = 0;
  if (const CIPAddressCtrl* control = IpAddress()) control->GetAddress(address);
  return QString::asprintf(format, static_cast<int>(address >> 24 & 0xFF), static_cast<int>(address >> 16 & 0xFF),
                           static_cast<int>(address >> 8 & 0xFF), static_cast<int>(address & 0xFF));
}

// The first letter of the selected item, in upper case, stands for the parity: "Even" gives 'E'.
// With no selection it is 'N'.
char CConfigureCOMPortDlg::ParityLetter() const {
  const CComboBox* parity = ParityList();
  const QString item = parity && parity->GetCurSel() >= 0 ? parity->GetLBText(parity->GetCurSel()) : QString();
  return item.isEmpty() ? 'N' : item.at(0).toUpper().toLatin1();
}

// Indexes g_anBaudRates without a check, so the caller must have tested baudIndex, as
// OpenSerialPort and ReconfigureSerialPort do.
QString CConfigureCOMPortDlg::SerialSettings(int baudIndex) const {
  std::string settings;
  BuildSerialSettingsText(PortText().toStdString(), g_anBaudRates[static_cast<std::size_t>(baudIndex)], ParityLetter(),
                          IsDlgButtonChecked(IDC_CHECK_DTR) != 0, IsDlgButtonChecked(IDC_CHECK_RTS) != 0, settings);
  return QString::fromStdString(settings);
}

// Joins address, port and protocol with m_strSeparator, the last field being "2" for either UDP
// radio and "1" otherwise. OpenEthernet reads that last field back, so it must stay at the end.
QString CConfigureCOMPortDlg::EthernetSettings() const {
  const UINT socket = GetCheckedRadioButton(IDC_RADIO_UDP1, IDC_RADIO_TCP2);
  const bool udp = socket == IDC_RADIO_UDP1 || socket == IDC_RADIO_UDP2;
  return IpAddressText("%d.%d.%d.%d") + m_strSeparator + GetDlgItemText(IDC_EDIT_ETH_PORT) + m_strSeparator +
         (udp ? "2" : "1");
}

// ---------------------------------------------------------------------------------------------
// The links

bool CConfigureCOMPortDlg::OpenSerialPort(int baudIndex, bool overlapped) {
  if (baudIndex < 0 || baudIndex >= static_cast<int>(g_anBaudRates.size())) return false;
  // The globals are set before the attempt and stay set when it fails, because ReportOpenFailure
  // names g_strComPort and asks for the open error of that port.
  g_strComPort = PortText();
  g_nComBaud = g_anBaudRates[static_cast<std::size_t>(baudIndex)];
  g_strComParity = QString(QChar::fromLatin1(ParityLetter()));
  const QString settings = SerialSettings(baudIndex);
  CTVXVeviROConfigurator* manager = Manager();
  if (g_strComPort.isEmpty() || !manager || !manager->OpenPort(settings.toStdString(), overlapped, RECEIVER_PORT_INDEX)) {
    return false;
  }
  // This handle identifies the watched port: WatchLink, OnConnectionChanged and ReleaseLostPort
  // compare with it to tell this port from one opened later.
  m_nPortHandle = manager->GetPortHandle(RECEIVER_PORT_INDEX);
  // The kernel names the device by its node, also when it was opened by another name.
  m_strPortNode = NodeOf(g_strComPort.toStdString());
  SetTimer(LINK_WATCH_TIMER, LINK_WATCH_MS);
  return true;
}

// Changes the settings of the open port and leaves the watch and m_nPortHandle alone. g_nComBaud
// follows only on success, so after a failure it still holds the earlier rate.
bool CConfigureCOMPortDlg::ReconfigureSerialPort(int baudIndex) {
  if (baudIndex < 0 || baudIndex >= static_cast<int>(g_anBaudRates.size())) return false;
  CTVXVeviROConfigurator* manager = Manager();
  if (!manager || !manager->ReconfigurePort(SerialSettings(baudIndex).toStdString(), RECEIVER_PORT_INDEX)) return false;
  g_nComBaud = g_anBaudRates[static_cast<std::size_t>(baudIndex)];
  return true;
}

void CConfigureCOMPortDlg::CloseSerialPort() {
  StopResponseTimer();
  // Must precede ClosePort: with m_nPortHandle at -1, OnConnectionChanged ignores the closing
  // notice instead of reporting a lost link.
  StopWatching();
  CTVXVeviROConfigurator* manager = Manager();
  if (!manager) return;
  // The probe tags go with the port, so none stays behind on a device that is gone.
  if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) {
    for (const char* tag : CPortProbe::kSerialTags) manager->UnsubscribePort(tag, GetSafeHwnd(), RECEIVER_PORT_INDEX);
  }
  manager->ClosePort(RECEIVER_PORT_INDEX);
}

// Closes the port like CloseSerialPort but leaves the response timer running and the probe's tags
// subscribed.
void CConfigureCOMPortDlg::DropSerialPort() {
  StopWatching();
  CTVXVeviROConfigurator* manager = Manager();
  if (manager && manager->IsPortOpen(RECEIVER_PORT_INDEX)) manager->ClosePort(RECEIVER_PORT_INDEX);
}

// Cleans up after a port that failed, going by its device handle because the receiver slot may
// hold another device by now. The tags are removed from the old device, and the slot is closed
// only if it still holds that device. StopWatching comes last since it resets the handle used
// here.
void CConfigureCOMPortDlg::ReleaseLostPort() {
  CTVXVeviROConfigurator* manager = Manager();
  if (manager && m_nPortHandle > 0) {
    for (const char* tag : CPortProbe::kSerialTags) manager->UnsubscribeDevice(tag, GetSafeHwnd(), m_nPortHandle);
  }
  if (manager && manager->IsPortOpen(RECEIVER_PORT_INDEX) && manager->GetPortHandle(RECEIVER_PORT_INDEX) == m_nPortHandle) {
    manager->ClosePort(RECEIVER_PORT_INDEX);
  }
  StopWatching();
}

bool CConfigureCOMPortDlg::IsCurrentPort() {
  CTVXVeviROConfigurator* manager = Manager();
  return manager && manager->IsCurrentPort(g_strComPort.toStdString());
}

std::string CConfigureCOMPortDlg::PortName() { return g_strComPort.toStdString(); }

// A handle of -1 switches off the serial tests in WatchLink and OnConnectionChanged and the node
// comparison in OnDeviceChange.
void CConfigureCOMPortDlg::StopWatching() {
  KillTimer(LINK_WATCH_TIMER);
  m_nPortHandle = -1;
}

bool CConfigureCOMPortDlg::OpenEthernet() {
  CTVXVeviROConfigurator* manager = Manager();
  const QString settings = EthernetSettings();
  if (!manager || !manager->OpenEthernet(settings.toStdString())) return false;
  if (IMainFrameServices* frame = GetMainFrameServices()) {
    frame->SetEthernetConnection(settings.toStdString());
    // The protocol is the last field of the settings, so an ending of separator and "1" means TCP.
    // Including the separator ties the test to the whole field.
    frame->SetEthernetTcp(settings.endsWith(m_strSeparator + "1"));
  }
  return true;
}

void CConfigureCOMPortDlg::CloseEthernet() {
  if (CTVXVeviROConfigurator* manager = Manager()) manager->CloseEthernet();
}

std::string CConfigureCOMPortDlg::EthernetPeer() {
  return (IpAddressText("%d.%d.%d.%d") + ":" + GetDlgItemText(IDC_EDIT_ETH_PORT)).toStdString();
}

void CConfigureCOMPortDlg::SubscribePort(const char* tag) {
  if (CTVXVeviROConfigurator* manager = Manager()) manager->SubscribePort(tag, GetSafeHwnd(), RECEIVER_PORT_INDEX);
}

void CConfigureCOMPortDlg::UnsubscribePort(const char* tag) {
  if (CTVXVeviROConfigurator* manager = Manager()) manager->UnsubscribePort(tag, GetSafeHwnd(), RECEIVER_PORT_INDEX);
}

void CConfigureCOMPortDlg::SubscribeEthernet(const char* tag) {
  if (CTVXVeviROConfigurator* manager = Manager()) manager->SubscribeEthernet(tag, GetSafeHwnd());
}

void CConfigureCOMPortDlg::UnsubscribeEthernet(const char* tag) {
  if (CTVXVeviROConfigurator* manager = Manager()) manager->UnsubscribeEthernet(tag, GetSafeHwnd());
}

void CConfigureCOMPortDlg::SendToReceiver(const std::string& text) { SendCommand(QString::fromStdString(text)); }

void CConfigureCOMPortDlg::SendToEthernet(const std::string& text) {
  if (CTVXVeviROConfigurator* manager = Manager()) manager->SendEthernetCommand(text, GetSafeHwnd());
}

// The base's response timer serves as the probe's clock; OnTimer knows its ticks by the template
// id.
void CConfigureCOMPortDlg::StartTicks() { StartResponseTimer(CPortProbe::kTickMs); }

void CConfigureCOMPortDlg::StopTicks() { StopResponseTimer(); }

// ---------------------------------------------------------------------------------------------
// Connect and disconnect

void CConfigureCOMPortDlg::OnBtnConnect() {
  if (m_probe.IsConnected() || !Manager()) return;
  const CComboBox* bauds = BaudList();
  const int baud = bauds ? bauds->GetCurSel() : -1;
  // A note from an earlier attempt (a lost link, a failed open) is over.
  SetDlgItemText(IDC_STATIC_REMOTE, QString());
  if (m_probe.GetPortKind() == PORT_KIND_ETHERNET) {
    std::uint32_t address = 0;
    const CIPAddressCtrl* control = IpAddress();
    // GetAddress returns how many of the four fields are filled, so an incomplete address ends the
    // attempt before the probe is involved.
    if (!control || control->IsBlank() || control->GetAddress(address) < 4) return;
  }
  m_probe.Connect(baud);
}

BOOL CConfigureCOMPortDlg::Disconnect() {
  m_probe.Disconnect();
  return TRUE;
}

int CConfigureCOMPortDlg::GetBaudRate() const {
  const CComboBox* bauds = BaudList();
  const int index = bauds ? bauds->GetCurSel() : -1;
  return index >= 0 && index < static_cast<int>(g_anBaudRates.size()) ? g_anBaudRates[static_cast<std::size_t>(index)] : 0;
}

void CConfigureCOMPortDlg::SetBaudRate(int baud) {
  for (std::size_t i = 0; i < g_anBaudRates.size(); ++i) {
    // A rate that is not in g_anBaudRates falls through the loop and changes nothing. A match
    // updates the probe, the list and g_nComBaud but does not touch an open port.
    if (g_anBaudRates[i] != baud) continue;
    m_probe.SetBaudIndex(static_cast<int>(i));
    if (CComboBox* bauds = BaudList()) bauds->SetCurSel(static_cast<int>(i));
    g_nComBaud = baud;
    return;
  }
}

// ---------------------------------------------------------------------------------------------
// What the user sees

void CConfigureCOMPortDlg::ShowConnected() {
  // Whatever defines the link is locked while it is up. ShowDisconnected brings back the radios
  // and buttons; the fields of a kind are enabled through ShowKind.
  EnableKindRadios(false);
  for (const UINT id : {IDC_COMBO_PORT, IDC_CHECK_SHOW_ALL, IDC_COMBO_BAUD, IDC_COMBO_PARITY, IDC_CHECK_RTS, IDC_CHECK_DTR,
                        IDC_IPADDRESS, IDC_EDIT_ETH_PORT, IDC_RADIO_UDP1, IDC_RADIO_UDP2, IDC_RADIO_TCP1, IDC_RADIO_TCP2}) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(FALSE);
  }
  SetButtons(false, true);
  // A serial line at the wrong rate still connects (its bytes then form no message): Auto Baud
  // stays at hand to let it go and find the receiver's rate.
  const int connectedKind = m_probe.GetPortKind();
  EnableAutoBaud(connectedKind == PORT_KIND_COM || connectedKind == PORT_KIND_USB);
  // A note about a lost link is over once the link is back.
  SetDlgItemText(IDC_STATIC_REMOTE, QString());
  // A serial port has had this timer since OpenSerialPort; an Ethernet link gets it here, for the
  // silence check in WatchLink.
  if (m_probe.GetPortKind() == PORT_KIND_ETHERNET) SetTimer(LINK_WATCH_TIMER, LINK_WATCH_MS);
  IMainFrameServices* frame = GetMainFrameServices();
  if (!frame) return;
  const int kind = m_probe.GetPortKind();
  const QString port = kind == PORT_KIND_ETHERNET ? IpAddressText("ETH %u.%u.%u.%u") : PortText();
  // A serial line says its rate: the one the user chose, or the one the baud search found.
  const bool line = kind == PORT_KIND_COM || kind == PORT_KIND_USB;
  const QString text = line ? QString("Connected Port: %1 at %2 baud").arg(port).arg(g_nComBaud)
                            : QString("Connected Port: %1 ").arg(port);
  frame->SetStatusPaneText(ID_INDICATOR_CONTROL_PORT, text);
  frame->SetConnectedPort(port.toStdString());
}

void CConfigureCOMPortDlg::ShowDisconnected() {
  EnableKindRadios(true);
  SetButtons(true, false);
  if (IMainFrameServices* frame = GetMainFrameServices()) {
    frame->SetStatusPaneText(ID_INDICATOR_CONTROL_PORT, kNotConnected);
    frame->SetConnectedPort("");
  }
  SetDlgItemText(IDC_STATIC_REMOTE, QString());
}

// Marks the loss in the status pane and the note but leaves buttons and fields as they are.
// ReportLinkLost leaves the pane alone and instead brings the dialog to the front. Both stamp the
// link watch with StateClockMs, the clock WatchLink uses.
void CConfigureCOMPortDlg::ShowLinkLost(const std::string& why) {
  if (CTVXVeviROConfigurator* manager = Manager()) manager->GetLinkWatch().NoteLinkLost(StateClockMs());
  if (IMainFrameServices* frame = GetMainFrameServices()) {
    frame->SetStatusPaneText(ID_INDICATOR_CONTROL_PORT, kNotConnected);
    frame->SetConnectedPort("");
  }
  ShowNote(why);
}

void CConfigureCOMPortDlg::ShowNote(const std::string& text) { SetDlgItemText(IDC_STATIC_REMOTE, QString::fromStdString(text)); }

void CConfigureCOMPortDlg::ReportLinkLost(const std::string& note) {
  if (CTVXVeviROConfigurator* manager = Manager()) manager->GetLinkWatch().NoteLinkLost(StateClockMs());
  ShowNote(note);
  ShowWindow(SW_SHOWNORMAL);
  SetFocus();
}

void CConfigureCOMPortDlg::CloseIfAsked() {
  if (IsCloseOnConnect()) OnBtnClose();
}

void CConfigureCOMPortDlg::Inform(const std::string& text) {
  MessageBox(GetSafeHwnd(), text, MESSAGE_BOX_CAPTION, MB_OK | MB_ICONINFORMATION);
}

// Refreshing the list may select another port if the tried one has gone, so the texts name
// g_strComPort and not the box. An Ethernet failure has no error code here and gets the general
// text; a permission error replaces that text, and other serial errors add their reason to it.
void CConfigureCOMPortDlg::ReportOpenFailure(bool serial) {
  FillPortList();
  QString text = UNABLE_TO_CONNECT;
  QString note;
  if (serial && g_strComPort.isEmpty()) {
    text += "\r\n\r\nNo port was chosen: pick one from the list, or type its device path (such as /dev/ttyUSB0).";
    note = "No port was chosen.";
  } else if (const int error = serial ? GetSerialOpenError(g_strComPort.toStdString()) : 0; error != 0) {
    note = QString("%1 would not open: %2.").arg(g_strComPort, SerialOpenReason(error));
    if (error != EACCES && error != EPERM) {
      text += "\r\n\r\n" + note;
    } else {
      // Another port is no answer to a missing permission.
      text = QString("Unable to Connect to port %1: you do not have permission to use it.\r\n\r\n"
                     "On Debian, serial ports belong to the group \"dialout\". Add yourself to it "
                     "(sudo adduser $USER dialout), log out and in again, then connect.")
                 .arg(g_strComPort);
    }
  }
  // Behind the box, and after it, the dialog shows this attempt's outcome, not an earlier note.
  SetDlgItemText(IDC_STATIC_REMOTE, note);
  Inform(text.toStdString());
}

// Returns true when the connection must not go ahead, after telling the user; without a
// configurator there is nothing to refuse.
bool CConfigureCOMPortDlg::RefuseWhilePlayingBack() {
  const CTVXVeviROConfigurator* manager = Manager();
  if (!manager || !manager->IsFileDeviceOpen()) return false;
  MessageBox(GetSafeHwnd(), CLOSE_SIMULATION_FIRST, MESSAGE_BOX_CAPTION, MB_ICONERROR | MB_OK);
  return true;
}

bool CConfigureCOMPortDlg::AskNoPingAnswer() {
  const char* const text =
      "This Port is correctly connected, but did not respond with a PING.\r\n"
      "\r\nIf it is a baud rate mis-match, answer NO, change the baud rate, and try again...\r\n"
      "\r\nIf your task is to load firmware into a non-responseive unit, \r\n"
      "answer YES, then bring up the 'receiver firmware' loader to accomplish that.\r\n"
      "\r\nIf you are not loading a non-responsive unit, answer NO and bring ths receiver online.\r\n";
  return MessageBox(GetSafeHwnd(), text, MESSAGE_BOX_CAPTION, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// ---------------------------------------------------------------------------------------------
// Ticks, replies and notices

void CConfigureCOMPortDlg::OnTimer(UINT_PTR id) {
  // Two timers are handled here: the link watch, and the response timer that drives the probe. Any
  // other id belongs to the base.
  if (id == LINK_WATCH_TIMER) {
    WatchLink();
    return;
  }
  if (id != GetTemplateId()) {
    CConfigureBaseDlg::OnTimer(id);
    return;
  }
  m_probe.OnTick();
}

void CConfigureCOMPortDlg::ProcRxMessage(CTVXVeviROPacket* packet) {
  if (!packet) return;
  // The view points into the packet's own buffer, with its length given explicitly, so OnReply
  // must copy what it wants to keep beyond this call.
  m_probe.OnReply(packet->GetMessageName(), std::string_view(packet->GetText(), packet->GetLength()));
}

// ---------------------------------------------------------------------------------------------
// Device notices

LRESULT CConfigureCOMPortDlg::OnDeviceChange(WPARAM event, LPARAM data) {
  const LRESULT result = DefWindowProc(WM_DEVICECHANGE, event, data);
  switch (event) {
    case DBT_CONFIGCHANGED:
    case DBT_DEVICEARRIVAL:
    case DBT_DEVICETYPESPECIFIC: FillPortList(); break;
    case DBT_DEVICEREMOVECOMPLETE: {
      const auto* port = reinterpret_cast<const DEV_BROADCAST_PORT*>(data);
      CTVXVeviROConfigurator* manager = Manager();
      // The device type is tested before dbcp_name is read, since other kinds of notice carry a
      // different structure. A port opened through a by-id link is announced by its node, say
      // /dev/ttyUSB0, hence the second comparison; it uses the node resolved at opening, because
      // the link may have vanished with the device.
      const bool ours = port && port->dbcp_devicetype == DBT_DEVTYP_PORT && manager &&
                        (manager->IsCurrentPort(port->dbcp_name) ||
                         (m_nPortHandle >= 0 && NodeOf(port->dbcp_name) == m_strPortNode));
      if (ours) {
        Disconnect();
        ShowWindow(SW_SHOWNORMAL);
        SetFocus();
      }
      FillPortList();
      break;
    }
    default: break;
  }
  return result;
}

LRESULT CConfigureCOMPortDlg::OnConnectionChanged(WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CConfigureBaseDlg::OnConnectionChanged(wParam, lParam);
  // Narrowing to 32 bits first restores a negative handle: 0xFFFFFFFF becomes -1, whatever the
  // width of WPARAM.
  const int device = static_cast<int>(static_cast<std::uint32_t>(wParam));
  // OpenEthernet reports just success or failure, so the handle of the Ethernet link is learned
  // from this notice.
  if (lParam == CONNECTION_ETHERNET_OPENED) m_nEthernetHandle = device;
  if (lParam == CONNECTION_ETHERNET_CLOSED && device == m_nEthernetHandle) m_nEthernetHandle = -1;
  // A firmware load may close the port and open it again later (around a USB reset): the port
  // it opens is the one watched; its closing is the loader's, not a loss.
  const bool loading = IMainFrameServices::IsFirmwareLoadActive();
  if (lParam == CONNECTION_PORT_OPENED && loading && m_nPortHandle >= 0) m_nPortHandle = device;
  // From here on the notice is the closing of the watched port. Ports closed on purpose have
  // already gone through StopWatching and stop at this line.
  if (lParam != CONNECTION_PORT_CLOSED || m_nPortHandle < 0 || device != m_nPortHandle) return result;
  CTVXVeviROConfigurator* manager = Manager();
  if (manager && manager->IsPortOpen(RECEIVER_PORT_INDEX)) {
    // Closed and opened again elsewhere (a loader changing the baud): the link goes on.
    m_nPortHandle = manager->GetPortHandle(RECEIVER_PORT_INDEX);
    return result;
  }
  // m_nPortHandle keeps its old value during the load; a value of 0 or more is what lets the later
  // opening be taken over above.
  if (loading) return result;
  m_probe.OnSerialLinkLost("The receiver port was closed.");
  return result;
}

void CConfigureCOMPortDlg::WatchLink() {
  CTVXVeviROConfigurator* manager = Manager();
  if (!manager) return;
  // The handle is compared first, so an error state on another device that has since taken the
  // slot is not blamed on this port.
  if (m_nPortHandle >= 0 && manager->GetPortHandle(RECEIVER_PORT_INDEX) == m_nPortHandle &&
      manager->GetPortStatus(RECEIVER_PORT_INDEX) == VEVIRO_ERROR) {
    m_probe.OnSerialLinkLost("The receiver port hung up or failed.");
    return;
  }
  // UDP has no connection that could break, so silence is the only sign of a loss to look for
  // here; a TCP link does not go past this line.
  if (m_nEthernetHandle < 0 || !m_probe.IsConnected() || !IsUdpLink()) return;
  CLinkWatch& watch = manager->GetLinkWatch();
  // Update brings the watch to the present time before its figures are read. Once the quiet time
  // reaches the limit, the probe is told the limit and the time without any data in whole seconds,
  // so 2500 ms is passed as 2, along with what the watch says about noise.
  watch.Update(StateClockMs());
  if (watch.QuietMs() >= UDP_SILENCE_LIMIT_MS)
    m_probe.OnEthernetSilent(static_cast<int>(UDP_SILENCE_LIMIT_MS / 1000), watch.Noise(),
                             static_cast<int>(watch.NothingMs() / 1000));
}

bool CConfigureCOMPortDlg::IsUdpLink() const {
  return m_probe.GetPortKind() == PORT_KIND_ETHERNET &&
         (IsDlgButtonChecked(IDC_RADIO_UDP1) == BST_CHECKED || IsDlgButtonChecked(IDC_RADIO_UDP2) == BST_CHECKED);
}

LRESULT CConfigureCOMPortDlg::OnLinkLost(WPARAM device, LPARAM error) {
  // A notice of a link closed since (it was on its way while the user reconnected) is old news.
  if (m_nEthernetHandle >= 0 && static_cast<int>(static_cast<std::uint32_t>(device)) != m_nEthernetHandle) return 0;
  // With m_nEthernetHandle still at -1 there is nothing to compare with, and the notice is passed
  // on whichever device it names.
  m_probe.OnEthernetLinkLost(static_cast<int>(error));
  return 0;
}
