#pragma once
// The port dialog: the user connects the program to the receiver over a serial port (plain, USB or
// a Bluetooth link through the polled serial device) or over Ethernet (UDP or TCP). It builds the
// device settings text for the connection manager, opens and closes the receiver port or the
// Ethernet link, restores and stores the connection settings the frame keeps, follows serial
// devices coming and going, and shows the connected port in the frame's status pane and title.
//
// Once a link is open, the probe (CPortProbe) decides when it counts as connected; the dialog runs
// it on its one-second tick (the response timer, id IDD) and hands it the replies it subscribed.
// A USB adapter is a serial line like any other: it opens at the chosen rate and is probed the
// same way.
//
// The port box lists the machine's serial ports (and their /dev/serial/by-id names) and also takes
// any device path typed into it (a pseudo-terminal, a socat or ser2net port). A port that will not
// open is reported with its reason: not allowed (the dialout group), missing, not a terminal, busy.

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/PortProbe.h"
#include "dialogs/base/ConfigureBaseDlg.h"
#include "dialogs/base/ReceiverPort.h"
#include "io/ListSerialPorts.h"

class CDeviceChangeMonitor;

class CConfigureCOMPortDlg : public CConfigureBaseDlg, private IPortProbeHost {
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
  // Why nothing connects while a log file plays back or is paused; the frame's Connections
  // command says the same.
  static constexpr const char* CLOSE_SIMULATION_FIRST = "Please close the simulation to run port configuration!";

  // Watches the open serial port for a hang-up, and a connected UDP link for silence, while the
  // tick may be stopped.
  static constexpr UINT LINK_WATCH_TIMER = 1;
  static constexpr UINT LINK_WATCH_MS = 500;
  // A UDP link has no connection to lose: a receiver that went away is heard only as silence (the
  // link watch measures it by the state clock), and after this long of it the link ends as a lost
  // one does. A serial or TCP link stays: a receiver may be rebooting, and a TCP peer that goes
  // says so.
  static constexpr std::int64_t UDP_SILENCE_LIMIT_MS = 10000;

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

  int GetPortKind() const { return m_probe.GetPortKind(); }
  bool IsConnected() const { return m_probe.IsConnected(); }
  int GetEthernetState() const { return m_probe.GetEthernetState(); }
  int GetBluetoothState() const { return m_probe.GetBluetoothState(); }

  // Where the port list comes from (tests point it at a fake kernel tree).
  static void SetSerialPortSources(const SSerialPortSources& sources);

 protected:
  // A dialog of another template on the same engine; comOnly: the serial-port kind alone, and
  // only the serial settings (0 to 5, and 9 read) are restored and stored.
  CConfigureCOMPortDlg(UINT templateId, CWnd* parent, bool comOnly);

  void OnTimer(UINT_PTR id) override;
  LRESULT OnConnectionChanged(WPARAM wParam, LPARAM lParam) override;

 private:
  // The probe's host: the links, the tick and what the user sees.
  bool OpenSerialPort(int baudIndex, bool overlapped) override;
  bool ReconfigureSerialPort(int baudIndex) override;
  void CloseSerialPort() override;
  void DropSerialPort() override;
  void ReleaseLostPort() override;
  bool IsCurrentPort() override;
  std::string PortName() override;
  bool OpenEthernet() override;
  void CloseEthernet() override;
  std::string EthernetPeer() override;
  void SubscribePort(const char* tag) override;
  void UnsubscribePort(const char* tag) override;
  void SubscribeEthernet(const char* tag) override;
  void UnsubscribeEthernet(const char* tag) override;
  void SendToReceiver(const std::string& text) override;
  void SendToEthernet(const std::string& text) override;
  void StartTicks() override;
  void StopTicks() override;
  void StopWatching() override;
  void ShowKind(int kind) override;
  void SetButtons(bool connect, bool disconnect) override;
  void EnableAutoBaud(bool enable) override;
  void ShowBaud(int baudIndex) override;
  void ShowConnected() override;
  void ShowDisconnected() override;
  void ShowLinkLost(const std::string& why) override;
  void ShowNote(const std::string& text) override;
  void ReportLinkLost(const std::string& note) override;
  void FillPortList() override;
  void CloseIfAsked() override;
  void Inform(const std::string& text) override;
  bool AskNoPingAnswer() override;
  void ReportOpenFailure(bool serial) override;
  bool RefuseWhilePlayingBack() override;

  // The kind a radio button chose, with the ports it lists.
  void ChooseKind(int kind);
  void EnableKindControls(bool serialList, bool serialLine, bool ethernet, bool autoBaud);
  void EnableKindRadios(bool enable);
  // Shows text in the port box: the listed port of that name, else (for a path the machine does
  // not list) the typed text itself. False when it is neither.
  bool SelectPort(const QString& text);
  // Whether the machine lists a port of that name (device or by-id path), under any kind.
  bool IsListedPort(const QString& text) const;
  // The port as the box shows it, typed or picked.
  QString PortText() const;

  // Settings texts.
  // The parity list's choice as its letter ('N' when none is chosen).
  char ParityLetter() const;
  // Empty for a port no settings text can carry.
  QString SerialSettings(int baudIndex) const;
  QString EthernetSettings() const;
  QString IpAddressText(const char* format) const;

  // Buttons and notices.
  void OnBtnConnect();
  void OnBtnClose();
  void OnRadioSocket(UINT id);
  LRESULT OnDeviceChange(WPARAM event, LPARAM data);
  // The network link ended under the dialog (the TCP peer closed or reset it, or reading failed).
  LRESULT OnLinkLost(WPARAM device, LPARAM error);
  // Whether the open serial port hung up or failed, or the connected UDP link went silent.
  void WatchLink();
  bool IsUdpLink() const;

  bool IsCloseOnConnect() const;
  CComboBox* PortList() const;
  CComboBox* BaudList() const;
  CComboBox* ParityList() const;
  CIPAddressCtrl* IpAddress() const;

  const bool m_bComOnly;
  CPortProbe m_probe{*this, g_anBaudRates};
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
