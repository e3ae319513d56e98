#pragma once
// The port dialog: the user connects the program to the receiver over a serial port (plain, USB or
// a Bluetooth link through the polled serial device) or over Ethernet (UDP or TCP). It builds the
// device settings text for the connection manager, opens and closes the receiver port or the
// Ethernet link, restores and stores the connection settings the frame keeps, follows serial
// devices coming and going, and shows the connected port in the frame's status pane and title.
//
// Once a link is open, a probe state machine decides when it counts as connected. It runs on the
// dialog's one-second tick (the response timer, id IDD) and on the replies it subscribes itself:
//   - a serial port: "[PING]" up to three times, then a Yes/No question;
//   - the automatic baud search: "[VERSION]" three times at each rate, 57600 first, then the
//     "[PING]" probing at the rate that answered;
//   - a Bluetooth link: "[PIOPING]" every few seconds; a silent receiver's port is closed and
//     reopened in a cycle;
//   - Ethernet: "[PING]", then the receiver's Ethernet parameters; Disconnect first releases the
//     receiver's virtual-COM target ("[ETHVCOM]ON,0.0.0.0,0") and closes on its "[OK]".
// A USB adapter is a serial line like any other: it opens at the chosen rate and is probed the
// same way.
//
// The port box lists the machine's serial ports (and their /dev/serial/by-id names) and also takes
// any device path typed into it (a pseudo-terminal, a socat or ser2net port). A port that will not
// open is reported with its reason: not allowed (the dialout group), missing, not a terminal, busy.

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/base/ConfigureBaseDlg.h"
#include "dialogs/base/ReceiverPort.h"
#include "io/ListSerialPorts.h"

class CDeviceChangeMonitor;

// The kinds of link, and the probing states of a serial link.
inline constexpr int PORT_KIND_PROBING = 0;
inline constexpr int PORT_KIND_COM = 1;
inline constexpr int PORT_KIND_AUTO_BAUD = 2;
inline constexpr int PORT_KIND_BLUETOOTH = 3;
inline constexpr int PORT_KIND_ETHERNET = 4;
inline constexpr int PORT_KIND_USB = 5;

inline constexpr int ETHERNET_STATE_IDLE = 0;
inline constexpr int ETHERNET_STATE_PINGING = 1;
inline constexpr int ETHERNET_STATE_CONNECTED = 2;
inline constexpr int ETHERNET_STATE_RELEASING = 3;

inline constexpr int BLUETOOTH_STATE_IDLE = 0;
inline constexpr int BLUETOOTH_STATE_CLOSED = 1;
inline constexpr int BLUETOOTH_STATE_OPENED = 2;
inline constexpr int BLUETOOTH_STATE_PROBED = 3;

class CConfigureCOMPortDlg : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 243;

  static constexpr UINT IDC_RADIO_COM = 1466;
  static constexpr UINT IDC_RADIO_BLUETOOTH = 1470;
  static constexpr UINT IDC_RADIO_ETHERNET = 1472;
  static constexpr UINT IDC_RADIO_USB = 1474;
  static constexpr UINT IDC_COMBO_PORT = 1202;
  static constexpr UINT IDC_CHECK_SHOW_ALL = 1141;
  static constexpr UINT IDC_COMBO_BAUD = 1142;
  static constexpr UINT IDC_COMBO_PARITY = 1143;
  static constexpr UINT IDC_CHECK_RTS = 1136;
  static constexpr UINT IDC_CHECK_DTR = 1201;
  static constexpr UINT IDC_IPADDRESS = 1416;
  static constexpr UINT IDC_EDIT_ETH_PORT = 1475;
  static constexpr UINT IDC_RADIO_UDP1 = 1481;
  static constexpr UINT IDC_RADIO_UDP2 = 1486;
  static constexpr UINT IDC_RADIO_TCP1 = 1489;
  static constexpr UINT IDC_RADIO_TCP2 = 1491;
  static constexpr UINT IDC_STATIC_REMOTE = 1519;
  static constexpr UINT IDC_BTN_CONNECT = 1364;
  static constexpr UINT IDC_BTN_DISCONNECT = 1366;
  static constexpr UINT IDC_BTN_AUTO_BAUD = 1203;
  static constexpr UINT IDC_CHECK_CLOSE_ON_CONNECT = 1476;

  // What a failed open says, unless it knows better.
  static constexpr const char* UNABLE_TO_CONNECT = "Unable to Connect to port, please consider trying another port.";

  // Watches the open serial port for a hang-up while the tick may be stopped.
  static constexpr UINT LINK_WATCH_TIMER = 1;
  static constexpr UINT LINK_WATCH_MS = 500;

  explicit CConfigureCOMPortDlg(CWnd* parent);
  ~CConfigureCOMPortDlg() override;

  BOOL OnInitDialog() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;

  // The Disconnect button; the frame calls it when it closes while the receiver port is connected.
  BOOL Disconnect();
  // The selected baud rate (0 when none is selected).
  int GetBaudRate() const;
  // Selects the rate when it is one of the eight; any other value changes nothing.
  void SetBaudRate(int baud);

  int GetPortKind() const { return m_nPortKind; }
  bool IsConnected() const { return m_bConnected; }
  int GetEthernetState() const { return m_nEthernetState; }
  int GetBluetoothState() const { return m_nBluetoothState; }

  // Where the port list comes from (tests point it at a fake kernel tree).
  static void SetSerialPortSources(const SSerialPortSources& sources);

 protected:
  // A dialog of another template on the same engine; comOnly: the serial-port kind alone, and
  // only the serial settings (0 to 5, and 9 read) are restored and stored.
  CConfigureCOMPortDlg(UINT templateId, CWnd* parent, bool comOnly);

  void OnTimer(UINT_PTR id) override;
  LRESULT OnConnectionChanged(WPARAM wParam, LPARAM lParam) override;

 private:
  // Kind selection.
  void SelectComKind();
  void SelectBluetoothKind();
  void SelectEthernetKind();
  void SelectUsbKind();
  void SelectProbingKind();
  void SelectAutoBaudKind();
  void SelectKind(int kind, UINT radio, bool serialList, bool serialLine, bool ethernet, bool autoBaud);
  void SelectProbeKind(int kind);
  // Back to the serial kind (COM or USB) the probing or the baud search started from.
  void SelectLineKind();
  void EnableKindControls(bool serialList, bool serialLine, bool ethernet, bool autoBaud);
  void EnableKindRadios(bool enable);
  void FillPortList();
  // Shows text in the port box: the listed port of that name, else (for a path the machine does
  // not list) the typed text itself. False when it is neither.
  bool SelectPort(const QString& text);
  // Whether the machine lists a port of that name (device or by-id path), under any kind.
  bool IsListedPort(const QString& text) const;
  // The port as the box shows it, typed or picked.
  QString PortText() const;

  // Settings texts and the port.
  // The parity list's choice as its letter ('N' when none is chosen).
  char ParityLetter() const;
  // Empty for a port no settings text can carry.
  QString SerialSettings(int baudIndex) const;
  QString EthernetSettings() const;
  QString IpAddressText(const char* format) const;
  bool OpenSerialPort(int baudIndex, bool overlapped);
  bool ReconfigureSerialPort(int baudIndex);
  bool CloseSerialPort();
  void NotePortOpened();

  // Buttons and notices.
  void OnBtnConnect();
  void OnBtnAutoBaud();
  void OnBtnClose();
  void OnRadioSocket(UINT id);
  LRESULT OnDeviceChange(WPARAM event, LPARAM data);
  void ShowConnected();
  void ShowDisconnected();
  // The frame shows no connected port while a link is down but still being tried; the dialog
  // says why.
  void ShowLinkLost(const QString& why);
  // A failed open: the message box with text, the dialog's status line with note.
  void ReportConnectFailure(const QString& text = UNABLE_TO_CONNECT, const QString& note = QString());
  // The same for the serial port just tried, saying why it would not open when that is known.
  void ReportSerialOpenFailure();
  bool AskNoPingAnswer();
  void Inform(const QString& text);
  void SetButtons(bool connect, bool disconnect);

  // The probe state machine.
  void SendProbe();
  void ReleaseEthernet();
  void ResetStateTime();
  void OnPingAnswered();
  void OnProbingTick();
  void OnAutoBaudTick();
  void OnBluetoothTick();
  void OnEthernetTick();
  void OnEthernetPing(const QString& text);
  void OnEthernetParameters(const QString& text);
  void OnEthernetReleased();
  // The network link ended under the dialog (the TCP peer closed or reset it, or reading failed).
  LRESULT OnLinkLost(WPARAM device, LPARAM error);
  void EndAutoBaudSearch();
  void EndBluetoothCycle();
  // The open serial port went away under the dialog (hang-up, or closed elsewhere).
  void OnSerialLinkLost(const QString& why);
  void WatchLink();
  void StopWatching();

  bool IsCloseOnConnect() const;
  CComboBox* PortList() const;
  CComboBox* BaudList() const;
  CComboBox* ParityList() const;
  CIPAddressCtrl* IpAddress() const;

  const bool m_bComOnly;
  int m_nPortKind = PORT_KIND_COM;
  bool m_bConnected = false;
  int m_nBaudIndex = 6;
  std::int64_t m_tStateTime = 0;
  int m_nPingProbes = 0;
  int m_nVersionProbes = 0;
  int m_nEthernetProbes = 0;
  int m_nEthernetState = ETHERNET_STATE_IDLE;
  QString m_strEthernetPort;
  int m_nBluetoothState = BLUETOOTH_STATE_IDLE;
  // The serial kind a probe or baud search started from: PORT_KIND_COM or PORT_KIND_USB.
  int m_nLineKind = PORT_KIND_COM;
  // The device handle of the serial port this dialog opened, -1 when it holds none.
  int m_nPortHandle = -1;
  // The device node of that port (the node a by-id name leads to).
  std::string m_strPortNode;
  // The device handle of the Ethernet link, as its opening was announced; -1 when unknown.
  int m_nEthernetHandle = -1;
  // The machine's serial ports, as last listed.
  std::vector<SSerInfo> m_arrPorts;
  std::unique_ptr<CDeviceChangeMonitor> m_pDeviceMonitor;
};
