#include "dialogs/ConfigureCOMPortDlg.h"

#include <QComboBox>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "app/shell/MainFrameServices.h"
#include "app/shell/ShellIds.h"
#include "dialogs/DeviceChangeMonitor.h"
#include "dialogs/base/StateClock.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"
#include "io/TVXVeviROPortDevices.h"
#include "io/TVXVeviROStringParser.h"
#include "io/VeviROStatus.h"
#include "platform/MessageBox.h"

namespace {

constexpr int kTickMs = 1000;
constexpr int kMaxProbes = 3;
// The rate the baud search starts at, and the one a Bluetooth link reopens at.
constexpr int kSearchStartIndex = 6;
constexpr std::int64_t kBluetoothProbeSeconds = 5;
constexpr std::int64_t kBluetoothReopenSeconds = 10;

constexpr const char* kPingTag = "[PING]";
constexpr const char* kPioPingTag = "[PIOPING]";
constexpr const char* kVersionTag = "[VERSION]";
constexpr const char* kOkTag = "[OK]";
constexpr const char* kEthVcomTag = "[ETHVCOM]";
constexpr const char* kReleaseCommand = "[ETHVCOM]ON,0.0.0.0,0\r\n";
constexpr const char* kNotConnected = "Connected Port: Not Connected";

SSerialPortSources& SerialSources() {
  static SSerialPortSources sources;
  return sources;
}

CTVXVeviROConfigurator* Manager() { return CTVXVeviROConfigurator::GetInstance(); }

// The text of a delivered reply after its tag, as 8-bit text.
QString ReplyText(const CTVXVeviROPacket& packet) {
  return QString::fromLatin1(packet.GetText(), static_cast<qsizetype>(packet.GetLength()));
}

// Upper case, without blanks or the line end.
QString Squeezed(QString text) {
  text = text.toUpper();
  text.remove(' ');
  text.remove('\t');
  text.remove('\r');
  text.remove('\n');
  return text;
}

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
  const std::filesystem::path node = std::filesystem::weakly_canonical(path, error);
  return error ? path : node.string();
}

// A port the user typed is a device path; a stored name such as "4" is not.
bool IsDevicePath(const QString& text) { return text.startsWith('/'); }

QString SystemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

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
    default: return SystemErrorText(error);
  }
}

// Why a network link ended, as the lost-connection note says it.
QString LinkLossReason(int error) {
  switch (error) {
    case 0:
    case ECONNRESET:
    case EPIPE: return "The receiver closed the connection.";
    case ECONNREFUSED: return "The receiver refused the connection.";
    case ETIMEDOUT: return "The receiver stopped answering.";
    default: return SystemErrorText(error) + ".";
  }
}

}  // namespace

void CConfigureCOMPortDlg::SetSerialPortSources(const SSerialPortSources& sources) { SerialSources() = sources; }

CConfigureCOMPortDlg::CConfigureCOMPortDlg(CWnd* parent) : CConfigureCOMPortDlg(IDD, parent, false) {}

CConfigureCOMPortDlg::CConfigureCOMPortDlg(UINT templateId, CWnd* parent, bool comOnly)
    : CConfigureBaseDlg(templateId, parent), m_bComOnly(comOnly) {
  OnCommand(IDC_RADIO_COM, [this] {
    SelectComKind();
    FillPortList();
  });
  OnCommand(IDC_RADIO_BLUETOOTH, [this] {
    SelectBluetoothKind();
    FillPortList();
  });
  OnCommand(IDC_RADIO_ETHERNET, [this] { SelectEthernetKind(); });
  OnCommand(IDC_RADIO_USB, [this] {
    SelectUsbKind();
    FillPortList();
  });
  OnCommand(IDC_CHECK_SHOW_ALL, [this] { FillPortList(); });
  for (const UINT id : {IDC_RADIO_UDP1, IDC_RADIO_UDP2, IDC_RADIO_TCP1, IDC_RADIO_TCP2}) {
    OnCommand(id, [this, id] { OnRadioSocket(id); });
  }
  OnCommand(IDC_BTN_CONNECT, [this] { OnBtnConnect(); });
  OnCommand(IDC_BTN_DISCONNECT, [this] { Disconnect(); });
  OnCommand(IDC_BTN_AUTO_BAUD, [this] { OnBtnAutoBaud(); });
  OnCommand(IDC_BTN_CLOSE, [this] { OnBtnClose(); });
  OnMessage(WM_DEVICECHANGE, [this](WPARAM event, LPARAM data) { return OnDeviceChange(event, data); });
  OnMessage(WM_TVX_LINK_LOST, [this](WPARAM device, LPARAM error) { return OnLinkLost(device, error); });
  CreateModeless(templateId, parent);
}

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
  enable({IDC_CHECK_SHOW_ALL}, m_nPortKind != PORT_KIND_ETHERNET);
  enable({IDC_COMBO_BAUD, IDC_COMBO_PARITY, IDC_CHECK_RTS, IDC_CHECK_DTR}, serialLine);
  enable({IDC_IPADDRESS, IDC_EDIT_ETH_PORT, IDC_RADIO_UDP1, IDC_RADIO_UDP2, IDC_RADIO_TCP1, IDC_RADIO_TCP2}, ethernet);
  enable({IDC_BTN_AUTO_BAUD}, autoBaud);
}

// ---------------------------------------------------------------------------------------------
// Kind selection

void CConfigureCOMPortDlg::SelectKind(int kind, UINT radio, bool serialList, bool serialLine, bool ethernet,
                                      bool autoBaud) {
  m_nPortKind = kind;
  CheckRadioButton(IDC_RADIO_COM, IDC_RADIO_USB, radio);
  EnableKindControls(serialList, serialLine, ethernet, autoBaud);
  if (CTVXVeviROConfigurator* manager = Manager()) manager->SetBluetoothLink(kind == PORT_KIND_BLUETOOTH);
}

void CConfigureCOMPortDlg::SelectComKind() { SelectKind(PORT_KIND_COM, IDC_RADIO_COM, true, true, false, true); }

void CConfigureCOMPortDlg::SelectBluetoothKind() {
  SelectKind(PORT_KIND_BLUETOOTH, IDC_RADIO_BLUETOOTH, true, false, false, false);
}

void CConfigureCOMPortDlg::SelectEthernetKind() {
  SelectKind(PORT_KIND_ETHERNET, IDC_RADIO_ETHERNET, false, false, true, false);
}

// A USB adapter runs at a rate like any serial line: the rate is chosen, and can be searched for.
void CConfigureCOMPortDlg::SelectUsbKind() { SelectKind(PORT_KIND_USB, IDC_RADIO_USB, true, true, false, true); }

void CConfigureCOMPortDlg::SelectLineKind() {
  if (m_nLineKind == PORT_KIND_USB) SelectUsbKind();
  else SelectComKind();
}

void CConfigureCOMPortDlg::SelectProbingKind() { SelectProbeKind(PORT_KIND_PROBING); }

void CConfigureCOMPortDlg::SelectAutoBaudKind() { SelectProbeKind(PORT_KIND_AUTO_BAUD); }

void CConfigureCOMPortDlg::SelectProbeKind(int kind) {
  // A serial port is open and being probed: nothing of the link may change meanwhile. The
  // Bluetooth-link flag stays as it is.
  m_nPortKind = kind;
  CheckRadioButton(IDC_RADIO_COM, IDC_RADIO_USB, m_nLineKind == PORT_KIND_USB ? IDC_RADIO_USB : IDC_RADIO_COM);
  EnableKindRadios(false);
  EnableKindControls(false, false, false, false);
}

void CConfigureCOMPortDlg::FillPortList() {
  CComboBox* ports = PortList();
  CComboBox* bauds = BaudList();
  if (!ports || !bauds) return;
  try {
    m_arrPorts = ListSerialPorts(false, SerialSources());
  } catch (const std::runtime_error&) {
    // A kernel folder that cannot be read lists nothing; the user still sees the dialog.
    m_arrPorts.clear();
  }
  // What the box shows, picked or typed.
  const QString remembered = PortText().isEmpty() ? QString("COM1") : PortText();
  ports->ResetContent();
  const bool showAll = IsDlgButtonChecked(IDC_CHECK_SHOW_ALL) != 0;
  // The list holds the highest number first; offer the ports in ascending order.
  for (auto entry = m_arrPorts.rbegin(); entry != m_arrPorts.rend(); ++entry) {
    const QString device = QString::fromStdString(entry->strDevPath).toUpper();
    bool passes;
    if (m_nPortKind == PORT_KIND_BLUETOOTH) passes = ContainsAny(device, {"BTPORT", "BTH", "BLUETOOTH"});
    else if (m_nPortKind == PORT_KIND_USB) passes = device.contains("USB");
    else passes = !ContainsAny(device, {"BTPORT", "BTH", "BLUETOOTH", "USB", "HSF"});
    if (!passes && !showAll) continue;
    ports->AddString(QString::fromStdString(entry->strPortName.empty() ? entry->strFriendlyName : entry->strPortName));
    // The adapter's by-id name opens the same port and keeps naming it whichever node it gets.
    if (!entry->strStablePath.empty()) ports->AddString(QString::fromStdString(entry->strStablePath));
  }
  if (!SelectPort(remembered) && ports->GetCount() > 0) ports->SetCurSel(0);

  const int baud = bauds->GetCurSel() >= 0 ? bauds->GetCurSel() : kSearchStartIndex;
  bauds->ResetContent();
  for (const int rate : g_anBaudRates) bauds->AddString(QString::number(static_cast<unsigned>(rate)));
  bauds->SetCurSel(baud);

  if (CComboBox* parity = ParityList(); parity && parity->GetCount() > 0 && parity->GetCurSel() < 0) parity->SetCurSel(0);
}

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
  if (const int exact = ports->FindStringExact(-1, text); exact >= 0) return ports->SetCurSel(exact) >= 0;
  // A path the machine does not list (a pseudo-terminal, a socat or ser2net port) was typed:
  // it stays as it is. A listed port of another kind does not belong in this kind's box.
  if (IsDevicePath(text) && !IsListedPort(text) && ports->Combo() && ports->Combo()->isEditable()) {
    ports->SetCurSel(-1);
    ports->SetWindowText(text);
    return true;
  }
  return ports->SelectString(-1, text) >= 0;
}

// ---------------------------------------------------------------------------------------------
// Start-up and settings

BOOL CConfigureCOMPortDlg::OnInitDialog() {
  m_bResponseTimeoutEnabled = false;
  CConfigureBaseDlg::OnInitDialog();
  m_pDeviceMonitor = std::make_unique<CDeviceChangeMonitor>(this);
  AddLinkLossWindow(GetSafeHwnd());
  // The port box also takes a typed path; typing never adds it to the list.
  if (CComboBox* ports = PortList(); ports && ports->Combo()) ports->Combo()->setInsertPolicy(QComboBox::NoInsert);

  QString settings[10];
  if (IMainFrameServices* frame = GetMainFrameServices()) {
    for (int i = 0; i < 10; ++i) settings[i] = QString::fromStdString(frame->GetConnectionSetting(i));
  }
  // A serial-only dialog reads the kind setting but always offers the serial port.
  const QString& kind = m_bComOnly ? QString("COM") : settings[0];
  if (kind == "USB") SelectUsbKind();
  else if (kind == "ETHERNET") SelectEthernetKind();
  else if (kind == "BLUETOOTH") SelectBluetoothKind();
  else SelectComKind();
  // The port list is filled for every kind, so that the baud and parity lists are too.
  FillPortList();

  // The line settings come back with a port that is there, listed or typed.
  if (SelectPort(settings[1])) {
    if (CComboBox* bauds = BaudList(); bauds && !settings[2].isEmpty()) bauds->SelectString(-1, settings[2]);
    if (CComboBox* parity = ParityList(); parity && !settings[3].isEmpty()) parity->SelectString(-1, settings[3]);
    CheckDlgButton(IDC_CHECK_RTS, settings[4] == "CHECKED" ? 1 : 0);
    CheckDlgButton(IDC_CHECK_DTR, settings[5] == "CHECKED" ? 1 : 0);
  }
  if (m_bComOnly) {
    CheckDlgButton(IDC_CHECK_CLOSE_ON_CONNECT, settings[9] == "CHECKED" ? 1 : 0);
    SetButtons(true, false);
    m_bConnected = false;
    return TRUE;
  }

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
  m_bConnected = false;
  m_nEthernetState = ETHERNET_STATE_IDLE;
  m_strEthernetPort.clear();
  m_nBluetoothState = BLUETOOTH_STATE_IDLE;
  return TRUE;
}

void CConfigureCOMPortDlg::OnRadioSocket(UINT id) { CheckRadioButton(IDC_RADIO_UDP1, IDC_RADIO_TCP2, id); }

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
    const std::size_t count = m_bComOnly ? 6 : std::size(kAll);
    for (std::size_t i = 0; i < count; ++i) frame->SetConnectionSetting(kAll[i], values[kAll[i]].toStdString());
    frame->SaveConnectionSettings();
  }
  CConfigureBaseDlg::OnBtnClose();
}

// ---------------------------------------------------------------------------------------------
// Settings texts and the serial port

QString CConfigureCOMPortDlg::IpAddressText(const char* format) const {
  std::uint32_t address = 0;
  if (const CIPAddressCtrl* control = IpAddress()) control->GetAddress(address);
  return QString::asprintf(format, static_cast<int>(address >> 24 & 0xFF), static_cast<int>(address >> 16 & 0xFF),
                           static_cast<int>(address >> 8 & 0xFF), static_cast<int>(address & 0xFF));
}

char CConfigureCOMPortDlg::ParityLetter() const {
  const CComboBox* parity = ParityList();
  const QString item = parity && parity->GetCurSel() >= 0 ? parity->GetLBText(parity->GetCurSel()) : QString();
  return item.isEmpty() ? 'N' : item.at(0).toUpper().toLatin1();
}

QString CConfigureCOMPortDlg::SerialSettings(int baudIndex) const {
  std::string settings;
  BuildSerialSettingsText(PortText().toStdString(), g_anBaudRates[static_cast<std::size_t>(baudIndex)], ParityLetter(),
                          IsDlgButtonChecked(IDC_CHECK_DTR) != 0, IsDlgButtonChecked(IDC_CHECK_RTS) != 0, settings);
  return QString::fromStdString(settings);
}

QString CConfigureCOMPortDlg::EthernetSettings() const {
  const UINT socket = GetCheckedRadioButton(IDC_RADIO_UDP1, IDC_RADIO_TCP2);
  const bool udp = socket == IDC_RADIO_UDP1 || socket == IDC_RADIO_UDP2;
  return IpAddressText("%d.%d.%d.%d") + m_strSeparator + GetDlgItemText(IDC_EDIT_ETH_PORT) + m_strSeparator +
         (udp ? "2" : "1");
}

bool CConfigureCOMPortDlg::OpenSerialPort(int baudIndex, bool overlapped) {
  if (baudIndex < 0 || baudIndex >= static_cast<int>(g_anBaudRates.size())) return false;
  g_strComPort = PortText();
  g_nComBaud = g_anBaudRates[static_cast<std::size_t>(baudIndex)];
  g_strComParity = QString(QChar::fromLatin1(ParityLetter()));
  const QString settings = SerialSettings(baudIndex);
  CTVXVeviROConfigurator* manager = Manager();
  if (g_strComPort.isEmpty() || !manager || !manager->OpenPort(settings.toStdString(), overlapped, RECEIVER_PORT_INDEX)) {
    return false;
  }
  NotePortOpened();
  return true;
}

void CConfigureCOMPortDlg::NotePortOpened() {
  m_nPortHandle = Manager()->GetPortHandle(RECEIVER_PORT_INDEX);
  // The kernel names the device by its node, also when it was opened by another name.
  m_strPortNode = NodeOf(g_strComPort.toStdString());
  SetTimer(LINK_WATCH_TIMER, LINK_WATCH_MS);
}

bool CConfigureCOMPortDlg::ReconfigureSerialPort(int baudIndex) {
  if (baudIndex < 0 || baudIndex >= static_cast<int>(g_anBaudRates.size())) return false;
  CTVXVeviROConfigurator* manager = Manager();
  return manager && manager->ReconfigurePort(SerialSettings(baudIndex).toStdString(), RECEIVER_PORT_INDEX);
}

bool CConfigureCOMPortDlg::CloseSerialPort() {
  StopResponseTimer();
  StopWatching();
  CTVXVeviROConfigurator* manager = Manager();
  if (!manager) return false;
  // The probe tags go with the port, so none stays behind on a device that is gone.
  if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) {
    for (const char* tag : {kVersionTag, kPingTag, kPioPingTag}) manager->UnsubscribePort(tag, GetSafeHwnd(), RECEIVER_PORT_INDEX);
  }
  return manager->ClosePort(RECEIVER_PORT_INDEX);
}

void CConfigureCOMPortDlg::StopWatching() {
  KillTimer(LINK_WATCH_TIMER);
  m_nPortHandle = -1;
}

// ---------------------------------------------------------------------------------------------
// Connect and disconnect

void CConfigureCOMPortDlg::OnBtnConnect() {
  if (m_bConnected) return;
  CTVXVeviROConfigurator* manager = Manager();
  if (!manager) return;
  const CComboBox* bauds = BaudList();
  const int baud = bauds ? bauds->GetCurSel() : -1;
  // A note from an earlier attempt (a lost link, a failed open) is over.
  SetDlgItemText(IDC_STATIC_REMOTE, QString());
  switch (m_nPortKind) {
    case PORT_KIND_COM:
    case PORT_KIND_USB:
      m_nLineKind = m_nPortKind;
      if (!OpenSerialPort(baud, true)) {
        ReportSerialOpenFailure();
        return;
      }
      SelectProbingKind();
      manager->SubscribePort(kPingTag, GetSafeHwnd(), RECEIVER_PORT_INDEX);
      m_nPingProbes = 0;
      SendProbe();
      break;
    case PORT_KIND_BLUETOOTH:
      if (!OpenSerialPort(baud, false)) {
        ReportSerialOpenFailure();
        return;
      }
      StartResponseTimer(kTickMs);
      m_nBluetoothState = BLUETOOTH_STATE_OPENED;
      ResetStateTime();
      manager->SubscribePort(kPioPingTag, GetSafeHwnd(), RECEIVER_PORT_INDEX);
      SetButtons(false, true);
      if (IsCloseOnConnect()) OnBtnClose();
      break;
    case PORT_KIND_ETHERNET: {
      std::uint32_t address = 0;
      const CIPAddressCtrl* control = IpAddress();
      if (!control || control->IsBlank() || control->GetAddress(address) < 4) return;
      const QString settings = EthernetSettings();
      if (!manager->OpenEthernet(settings.toStdString())) {
        ReportConnectFailure();
        return;
      }
      if (IMainFrameServices* frame = GetMainFrameServices()) {
        frame->SetEthernetConnection(settings.toStdString());
        frame->SetEthernetTcp(settings.endsWith(m_strSeparator + "1"));
      }
      m_nEthernetState = ETHERNET_STATE_PINGING;
      manager->SubscribeEthernet(kPingTag, GetSafeHwnd());
      manager->SendEthernetCommand("[PING]\r\n", GetSafeHwnd());
      m_nEthernetProbes = 0;
      StartResponseTimer(kTickMs);
      SetButtons(false, true);
      break;
    }
    default: break;
  }
}

BOOL CConfigureCOMPortDlg::Disconnect() {
  CTVXVeviROConfigurator* manager = Manager();
  switch (m_nPortKind) {
    case PORT_KIND_PROBING:
    case PORT_KIND_COM:
    case PORT_KIND_AUTO_BAUD:
      if (m_bConnected) SelectLineKind();
      CloseSerialPort();
      m_bConnected = false;
      ShowDisconnected();
      SelectLineKind();
      break;
    case PORT_KIND_BLUETOOTH:
      CloseSerialPort();
      if (!m_bConnected) {
        ResetStateTime();
        StopResponseTimer();
      }
      // Either way the cycle ends with the link: nothing may reopen the port behind the user.
      m_nBluetoothState = BLUETOOTH_STATE_IDLE;
      m_bConnected = false;
      ShowDisconnected();
      break;
    case PORT_KIND_ETHERNET:
      if (m_bConnected || m_nEthernetState == ETHERNET_STATE_PINGING) {
        m_nEthernetState = ETHERNET_STATE_RELEASING;
        ReleaseEthernet();
      } else {
        ResetStateTime();
        StopResponseTimer();
        m_nEthernetState = ETHERNET_STATE_IDLE;
        if (manager) {
          manager->UnsubscribeEthernet(kPingTag, GetSafeHwnd());
          manager->UnsubscribeEthernet(kOkTag, GetSafeHwnd());
          manager->CloseEthernet();
        }
        ShowDisconnected();
      }
      break;
    case PORT_KIND_USB:
      if (m_bConnected) {
        CloseSerialPort();
        m_bConnected = false;
        ShowDisconnected();
      }
      break;
    default: break;
  }
  return TRUE;
}

int CConfigureCOMPortDlg::GetBaudRate() const {
  const CComboBox* bauds = BaudList();
  const int index = bauds ? bauds->GetCurSel() : -1;
  return index >= 0 && index < static_cast<int>(g_anBaudRates.size()) ? g_anBaudRates[static_cast<std::size_t>(index)] : 0;
}

void CConfigureCOMPortDlg::SetBaudRate(int baud) {
  for (std::size_t i = 0; i < g_anBaudRates.size(); ++i) {
    if (g_anBaudRates[i] != baud) continue;
    m_nBaudIndex = static_cast<int>(i);
    if (CComboBox* bauds = BaudList()) bauds->SetCurSel(m_nBaudIndex);
    g_nComBaud = baud;
    return;
  }
}

// ---------------------------------------------------------------------------------------------
// What the user sees

void CConfigureCOMPortDlg::ShowConnected() {
  EnableKindRadios(false);
  for (const UINT id : {IDC_COMBO_PORT, IDC_CHECK_SHOW_ALL, IDC_COMBO_BAUD, IDC_COMBO_PARITY, IDC_CHECK_RTS, IDC_CHECK_DTR,
                        IDC_IPADDRESS, IDC_EDIT_ETH_PORT, IDC_RADIO_UDP1, IDC_RADIO_UDP2, IDC_RADIO_TCP1, IDC_RADIO_TCP2,
                        IDC_BTN_AUTO_BAUD}) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(FALSE);
  }
  SetButtons(false, true);
  // A note about a lost link is over once the link is back.
  SetDlgItemText(IDC_STATIC_REMOTE, QString());
  IMainFrameServices* frame = GetMainFrameServices();
  if (!frame) return;
  const QString port = m_nPortKind == PORT_KIND_ETHERNET ? IpAddressText("ETH %u.%u.%u.%u") : PortText();
  frame->SetStatusPaneText(ID_INDICATOR_CONTROL_PORT, QString("Connected Port: %1 ").arg(port));
  frame->SetConnectedPort(port.toStdString());
}

void CConfigureCOMPortDlg::ShowDisconnected() {
  EnableKindRadios(true);
  switch (m_nPortKind) {
    case PORT_KIND_COM:
    case PORT_KIND_AUTO_BAUD: SelectLineKind(); break;
    case PORT_KIND_BLUETOOTH: SelectBluetoothKind(); break;
    case PORT_KIND_ETHERNET: SelectEthernetKind(); break;
    case PORT_KIND_USB: SelectUsbKind(); break;
    default: break;
  }
  SetButtons(true, false);
  if (IMainFrameServices* frame = GetMainFrameServices()) {
    frame->SetStatusPaneText(ID_INDICATOR_CONTROL_PORT, kNotConnected);
    frame->SetConnectedPort("");
  }
  SetDlgItemText(IDC_STATIC_REMOTE, QString());
}

void CConfigureCOMPortDlg::ShowLinkLost(const QString& why) {
  if (IMainFrameServices* frame = GetMainFrameServices()) {
    frame->SetStatusPaneText(ID_INDICATOR_CONTROL_PORT, kNotConnected);
    frame->SetConnectedPort("");
  }
  SetDlgItemText(IDC_STATIC_REMOTE, why);
}

void CConfigureCOMPortDlg::Inform(const QString& text) {
  MessageBox(GetSafeHwnd(), text.toStdString(), MESSAGE_BOX_CAPTION, MB_OK | MB_ICONINFORMATION);
}

void CConfigureCOMPortDlg::ReportSerialOpenFailure() {
  if (g_strComPort.isEmpty()) {
    ReportConnectFailure(QString(UNABLE_TO_CONNECT) +
                             "\r\n\r\nNo port was chosen: pick one from the list, or type its device path "
                             "(such as /dev/ttyUSB0).",
                         "No port was chosen.");
    return;
  }
  const int error = GetSerialOpenError(g_strComPort.toStdString());
  if (error == 0) {
    ReportConnectFailure();
    return;
  }
  const QString note = QString("%1 would not open: %2.").arg(g_strComPort, SerialOpenReason(error));
  if (error != EACCES && error != EPERM) {
    ReportConnectFailure(QString(UNABLE_TO_CONNECT) + "\r\n\r\n" + note, note);
    return;
  }
  // Another port is no answer to a missing permission.
  ReportConnectFailure(QString("Unable to Connect to port %1: you do not have permission to use it.\r\n\r\n"
                               "On Debian, serial ports belong to the group \"dialout\". Add yourself to it "
                               "(sudo adduser $USER dialout), log out and in again, then connect.")
                           .arg(g_strComPort),
                       note);
}

void CConfigureCOMPortDlg::ReportConnectFailure(const QString& text, const QString& note) {
  ShowDisconnected();
  SelectComKind();
  FillPortList();
  // Behind the box, and after it, the dialog shows this attempt's outcome, not an earlier note.
  SetDlgItemText(IDC_STATIC_REMOTE, note);
  Inform(text);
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
  const int device = static_cast<int>(static_cast<std::uint32_t>(wParam));
  if (lParam == CONNECTION_ETHERNET_OPENED) m_nEthernetHandle = device;
  if (lParam == CONNECTION_ETHERNET_CLOSED && device == m_nEthernetHandle) m_nEthernetHandle = -1;
  if (lParam != CONNECTION_PORT_CLOSED || m_nPortHandle < 0 || device != m_nPortHandle) return result;
  CTVXVeviROConfigurator* manager = Manager();
  if (manager && manager->IsPortOpen(RECEIVER_PORT_INDEX)) {
    // Closed and opened again elsewhere (a loader changing the baud): the link goes on.
    m_nPortHandle = manager->GetPortHandle(RECEIVER_PORT_INDEX);
    return result;
  }
  OnSerialLinkLost("The receiver port was closed.");
  return result;
}

void CConfigureCOMPortDlg::WatchLink() {
  CTVXVeviROConfigurator* manager = Manager();
  if (!manager || m_nPortHandle < 0 || manager->GetPortHandle(RECEIVER_PORT_INDEX) != m_nPortHandle) return;
  if (manager->GetPortStatus(RECEIVER_PORT_INDEX) != VEVIRO_ERROR) return;
  OnSerialLinkLost("The receiver port hung up or failed.");
}

void CConfigureCOMPortDlg::OnSerialLinkLost(const QString& why) {
  CTVXVeviROConfigurator* manager = Manager();
  if (m_nPortKind == PORT_KIND_BLUETOOTH && m_nBluetoothState != BLUETOOTH_STATE_IDLE) {
    // The Bluetooth cycle owns the link: close now and let it reopen as it would after silence.
    if (manager && manager->IsPortOpen(RECEIVER_PORT_INDEX)) manager->ClosePort(RECEIVER_PORT_INDEX);
    StopWatching();
    ResetStateTime();
    m_nBluetoothState = BLUETOOTH_STATE_CLOSED;
    m_bConnected = false;
    ShowLinkLost(why + " Reopening...");
    return;
  }
  const QString port = g_strComPort;
  if (manager && m_nPortHandle > 0) {
    for (const char* tag : {kPingTag, kVersionTag, kPioPingTag}) manager->UnsubscribeDevice(tag, GetSafeHwnd(), m_nPortHandle);
  }
  if (manager && manager->IsPortOpen(RECEIVER_PORT_INDEX) && manager->GetPortHandle(RECEIVER_PORT_INDEX) == m_nPortHandle) {
    manager->ClosePort(RECEIVER_PORT_INDEX);
  }
  StopResponseTimer();
  StopWatching();
  m_bConnected = false;
  m_nBluetoothState = BLUETOOTH_STATE_IDLE;
  if (m_nPortKind == PORT_KIND_PROBING || m_nPortKind == PORT_KIND_AUTO_BAUD) SelectLineKind();
  ShowDisconnected();
  SetDlgItemText(IDC_STATIC_REMOTE, QString("Connection lost: %1. %2").arg(port, why));
  // As when the device itself goes: the user sees the dialog, ready to connect again.
  ShowWindow(SW_SHOWNORMAL);
  SetFocus();
}

// ---------------------------------------------------------------------------------------------
// The probe state machine

void CConfigureCOMPortDlg::ResetStateTime() { m_tStateTime = StateClockSeconds(); }

void CConfigureCOMPortDlg::SendProbe() {
  switch (m_nPortKind) {
    case PORT_KIND_PROBING:
      ++m_nPingProbes;
      SendCommand("[PING]\r\n");
      StartResponseTimer(kTickMs);
      break;
    case PORT_KIND_BLUETOOTH: SendCommand("[PIOPING]\r\n"); break;
    case PORT_KIND_AUTO_BAUD:
      ++m_nVersionProbes;
      // A repeated subscription is refused by the manager; that is fine.
      if (CTVXVeviROConfigurator* manager = Manager()) manager->SubscribePort(kVersionTag, GetSafeHwnd(), RECEIVER_PORT_INDEX);
      SendCommand("[VERSION]\r\n");
      StartResponseTimer(kTickMs);
      break;
    default: break;
  }
  ResetStateTime();
}

void CConfigureCOMPortDlg::ReleaseEthernet() {
  CTVXVeviROConfigurator* manager = Manager();
  if (!manager) return;
  manager->SubscribeEthernet(kOkTag, GetSafeHwnd());
  m_nEthernetProbes = 0;
  manager->SendEthernetCommand(kReleaseCommand, GetSafeHwnd());
  StartResponseTimer(kTickMs);
}

void CConfigureCOMPortDlg::OnTimer(UINT_PTR id) {
  if (id == LINK_WATCH_TIMER) {
    WatchLink();
    return;
  }
  if (id != GetTemplateId()) {
    CConfigureBaseDlg::OnTimer(id);
    return;
  }
  switch (m_nPortKind) {
    case PORT_KIND_PROBING: OnProbingTick(); break;
    case PORT_KIND_AUTO_BAUD: OnAutoBaudTick(); break;
    case PORT_KIND_BLUETOOTH: OnBluetoothTick(); break;
    case PORT_KIND_ETHERNET: OnEthernetTick(); break;
    default: StopResponseTimer(); break;
  }
}

void CConfigureCOMPortDlg::OnProbingTick() {
  if (m_nPingProbes < kMaxProbes) {
    SendProbe();
    return;
  }
  StopResponseTimer();
  const bool keep = AskNoPingAnswer();
  // While the question was up the receiver may have answered, or the link may have gone.
  if (m_nPortKind != PORT_KIND_PROBING || m_bConnected) return;
  if (keep) {
    OnPingAnswered();
    return;
  }
  CloseSerialPort();
  m_bConnected = false;
  ShowDisconnected();
  SelectLineKind();
  FillPortList();
  SetButtons(true, false);
}

void CConfigureCOMPortDlg::OnPingAnswered() {
  StopResponseTimer();
  m_nPingProbes = 0;
  m_bConnected = true;
  SelectLineKind();
  ShowConnected();
  if (CTVXVeviROConfigurator* manager = Manager()) manager->UnsubscribePort(kPingTag, GetSafeHwnd(), RECEIVER_PORT_INDEX);
  if (IsCloseOnConnect()) OnBtnClose();
}

void CConfigureCOMPortDlg::OnBtnAutoBaud() {
  if (m_nPortKind != PORT_KIND_COM && m_nPortKind != PORT_KIND_USB && m_nPortKind != PORT_KIND_AUTO_BAUD) return;
  if (m_nPortKind != PORT_KIND_AUTO_BAUD) m_nLineKind = m_nPortKind;
  SetDlgItemText(IDC_STATIC_REMOTE, QString());
  SelectAutoBaudKind();
  SetButtons(false, true);
  if (CWnd* button = GetDlgItem(IDC_BTN_AUTO_BAUD)) button->EnableWindow(FALSE);
  m_nBaudIndex = kSearchStartIndex;
  if (CComboBox* bauds = BaudList()) bauds->SetCurSel(m_nBaudIndex);
  if (OpenSerialPort(m_nBaudIndex, true)) {
    m_nVersionProbes = 0;
    SendProbe();
    return;
  }
  StopResponseTimer();
  CloseSerialPort();
  m_bConnected = false;
  SelectComKind();
  ReportSerialOpenFailure();
}

void CConfigureCOMPortDlg::EndAutoBaudSearch() {
  StopResponseTimer();
  CloseSerialPort();
  m_bConnected = false;
  SelectLineKind();
  ShowDisconnected();
}

void CConfigureCOMPortDlg::OnAutoBaudTick() {
  if (m_nVersionProbes < kMaxProbes) {
    SendProbe();
    return;
  }
  m_nVersionProbes = 0;
  CComboBox* bauds = BaudList();
  const int count = bauds && bauds->GetCount() > 0 ? bauds->GetCount() : static_cast<int>(g_anBaudRates.size());
  m_nBaudIndex = (m_nBaudIndex + 1) % count;
  if (bauds) bauds->SetCurSel(m_nBaudIndex);
  if (m_nBaudIndex == kSearchStartIndex) {
    EndAutoBaudSearch();
    Inform("No receiver answered at any baud rate on this port.\r\nPlease check power and cables and try again.");
    return;
  }
  if (!ReconfigureSerialPort(m_nBaudIndex)) {
    // The manager may have closed the port already: probing on would talk to nothing.
    EndAutoBaudSearch();
    Inform(QString("The port could not be set to %1 baud, so the automatic baud search has stopped.\r\n"
                   "Please check power and cables and try again.")
               .arg(g_anBaudRates[static_cast<std::size_t>(m_nBaudIndex)]));
    return;
  }
  g_nComBaud = g_anBaudRates[static_cast<std::size_t>(m_nBaudIndex)];
  SendProbe();
}

void CConfigureCOMPortDlg::EndBluetoothCycle() {
  StopResponseTimer();
  StopWatching();
  m_nBluetoothState = BLUETOOTH_STATE_IDLE;
  m_bConnected = false;
  ShowDisconnected();
}

void CConfigureCOMPortDlg::OnBluetoothTick() {
  CTVXVeviROConfigurator* manager = Manager();
  if (!manager) return;
  const std::int64_t elapsed = StateClockSeconds() - m_tStateTime;
  switch (m_nBluetoothState) {
    case BLUETOOTH_STATE_OPENED:
      if (elapsed > kBluetoothProbeSeconds) {
        SendProbe();
        m_nBluetoothState = BLUETOOTH_STATE_PROBED;
      }
      break;
    case BLUETOOTH_STATE_PROBED:
      if (elapsed > kBluetoothProbeSeconds && manager->IsCurrentPort(g_strComPort.toStdString())) {
        StopWatching();
        manager->ClosePort(RECEIVER_PORT_INDEX);
        ResetStateTime();
        m_nBluetoothState = BLUETOOTH_STATE_CLOSED;
        // The port is closed until the reopen: the frame must not show it connected meanwhile.
        m_bConnected = false;
        ShowLinkLost("The receiver stopped answering. Reopening...");
      }
      break;
    case BLUETOOTH_STATE_CLOSED:
      if (elapsed > kBluetoothReopenSeconds) {
        ResetStateTime();
        if (!OpenSerialPort(kSearchStartIndex, false)) {
          EndBluetoothCycle();
          Inform(QString("The Bluetooth port %1 could not be reopened; the receiver is not connected.\r\n"
                         "Please check the receiver and its Bluetooth link, then connect again.")
                     .arg(g_strComPort));
          return;
        }
        manager->SubscribePort(kPioPingTag, GetSafeHwnd(), RECEIVER_PORT_INDEX);
        m_nBluetoothState = BLUETOOTH_STATE_OPENED;
      }
      break;
    default: break;
  }
}

void CConfigureCOMPortDlg::OnEthernetTick() {
  CTVXVeviROConfigurator* manager = Manager();
  if (!manager) return;
  if (m_nEthernetProbes < kMaxProbes) {
    if (m_nEthernetState != ETHERNET_STATE_PINGING && m_nEthernetState != ETHERNET_STATE_RELEASING) return;
    manager->SendEthernetCommand(m_nEthernetState == ETHERNET_STATE_PINGING ? "[PING]\r\n" : kReleaseCommand, GetSafeHwnd());
    ++m_nEthernetProbes;
    StartResponseTimer(kTickMs);
    return;
  }
  if (m_nEthernetState == ETHERNET_STATE_PINGING) {
    m_nEthernetState = ETHERNET_STATE_RELEASING;
    ReleaseEthernet();
  } else if (m_nEthernetState == ETHERNET_STATE_RELEASING) {
    manager->UnsubscribeEthernet(kPingTag, GetSafeHwnd());
    manager->UnsubscribeEthernet(kOkTag, GetSafeHwnd());
    manager->CloseEthernet();
    m_bConnected = false;
    ShowDisconnected();
    m_nEthernetState = ETHERNET_STATE_IDLE;
    StopResponseTimer();
  }
}

void CConfigureCOMPortDlg::ProcRxMessage(CTVXVeviROPacket* packet) {
  if (!packet) return;
  const std::string name = packet->GetMessageName();
  switch (m_nPortKind) {
    case PORT_KIND_PROBING:
      if (name == kPingTag) OnPingAnswered();
      break;
    case PORT_KIND_AUTO_BAUD:
      if (name == kVersionTag) {
        StopResponseTimer();
        m_nVersionProbes = 0;
        CTVXVeviROConfigurator* manager = Manager();
        if (manager) manager->UnsubscribePort(kVersionTag, GetSafeHwnd(), RECEIVER_PORT_INDEX);
        SelectProbingKind();
        if (manager) manager->SubscribePort(kPingTag, GetSafeHwnd(), RECEIVER_PORT_INDEX);
        m_nPingProbes = 0;
        SendProbe();
      }
      break;
    case PORT_KIND_BLUETOOTH:
      if (name == kPioPingTag) {
        m_bConnected = true;
        ShowConnected();
        m_nBluetoothState = BLUETOOTH_STATE_OPENED;
      }
      break;
    case PORT_KIND_ETHERNET:
      if (name == kPingTag) OnEthernetPing(ReplyText(*packet));
      else if (name == kOkTag) OnEthernetReleased();
      else if (name == kEthVcomTag) OnEthernetParameters(ReplyText(*packet));
      break;
    default: break;
  }
}

void CConfigureCOMPortDlg::OnEthernetPing(const QString& text) {
  if (m_nEthernetState != ETHERNET_STATE_PINGING) return;
  CTVXVeviROConfigurator* manager = Manager();
  StopResponseTimer();
  if (manager) manager->UnsubscribeEthernet(kPingTag, GetSafeHwnd());
  m_nEthernetState = ETHERNET_STATE_CONNECTED;
  if (IsCloseOnConnect()) OnBtnClose();
  ShowConnected();
  m_bConnected = true;
  // The receiver names the port the ping reached it on ("ETH1"); its parameters reply names it too.
  m_strEthernetPort = Squeezed(text.mid(static_cast<qsizetype>(std::char_traits<char>::length(kPingTag))));
  if (manager) manager->SubscribeEthernet(kEthVcomTag, GetSafeHwnd());
  SendCommand("[ETHVCOM]\r\n");
}

void CConfigureCOMPortDlg::OnEthernetParameters(const QString& text) {
  const QString reply = Squeezed(text.mid(static_cast<qsizetype>(std::char_traits<char>::length(kEthVcomTag))));
  // A reply that names no port of ours (another port's parameters) is not the answer.
  if (!reply.contains(m_strEthernetPort)) return;
  const QStringList fields = reply.split(',');
  const QString second = fields.size() > 1 ? fields[1] : QString();
  // The third field counts only when a comma follows it.
  const QString third = fields.size() > 3 ? fields[2] : QString();
  SetDlgItemText(IDC_STATIC_REMOTE, QString("Remote Ethernet Connection Parameters: %1, %2").arg(second, third));
  if (CTVXVeviROConfigurator* manager = Manager()) manager->UnsubscribeEthernet(kEthVcomTag, GetSafeHwnd());
}

LRESULT CConfigureCOMPortDlg::OnLinkLost(WPARAM device, LPARAM error) {
  if (m_nPortKind != PORT_KIND_ETHERNET || m_nEthernetState == ETHERNET_STATE_IDLE) return 0;
  // A notice of a link closed since (it was on its way while the user reconnected) is old news.
  if (m_nEthernetHandle >= 0 && static_cast<int>(static_cast<std::uint32_t>(device)) != m_nEthernetHandle) return 0;
  const int state = m_nEthernetState;
  StopResponseTimer();
  if (CTVXVeviROConfigurator* manager = Manager()) {
    for (const char* tag : {kPingTag, kOkTag, kEthVcomTag}) manager->UnsubscribeEthernet(tag, GetSafeHwnd());
    manager->CloseEthernet();
  }
  m_nEthernetState = ETHERNET_STATE_IDLE;
  m_bConnected = false;
  ShowDisconnected();
  // A release under way ends as the user asked; a link in use, or being tried, says what happened.
  if (state == ETHERNET_STATE_RELEASING) return 0;
  const QString peer = IpAddressText("%d.%d.%d.%d") + ":" + GetDlgItemText(IDC_EDIT_ETH_PORT);
  const QString why = LinkLossReason(static_cast<int>(error));
  SetDlgItemText(IDC_STATIC_REMOTE, state == ETHERNET_STATE_CONNECTED ? QString("Connection lost: %1. %2").arg(peer, why)
                                                                      : QString("No connection to %1. %2").arg(peer, why));
  ShowWindow(SW_SHOWNORMAL);
  SetFocus();
  return 0;
}

void CConfigureCOMPortDlg::OnEthernetReleased() {
  if (m_nEthernetState != ETHERNET_STATE_RELEASING) return;
  StopResponseTimer();
  if (CTVXVeviROConfigurator* manager = Manager()) {
    manager->UnsubscribeEthernet(kOkTag, GetSafeHwnd());
    manager->CloseEthernet();
  }
  m_nEthernetState = ETHERNET_STATE_IDLE;
  m_bConnected = false;
  ShowDisconnected();
}
