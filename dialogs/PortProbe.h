#pragma once
// The port dialog's probe: once a link is open it decides when the link counts as connected, and
// follows it until the user disconnects or the link is lost. It runs on the dialog's one-second tick
// and on the replies it subscribes:
//   - a serial port (plain or USB): "[PING]" up to three times, then a Yes/No question;
//   - the automatic baud search: "[VERSION]" three times at each rate, 57600 first, then the
//     "[PING]" probing at the rate that answered;
//   - a Bluetooth link: "[PIOPING]" every few seconds; a silent receiver's port is closed and
//     reopened in a cycle;
//   - Ethernet: "[PING]", then the receiver's Ethernet parameters; Disconnect first releases the
//     receiver's virtual-COM target ("[ETHVCOM]ON,0.0.0.0,0") and closes on its "[OK]".
// It also keeps the kind of link the dialog shows, with the two probing kinds in between.
//
// No window here: its host (the port dialog) opens and closes the links, subscribes and sends,
// runs the tick, and shows and asks what the probe decides. Waits are measured by the state clock.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "io/LinkWatch.h"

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

class IPortProbeHost {
 public:
  virtual ~IPortProbeHost() = default;

  // The receiver port: the port the user chose, opened at the rate of that index (the rate and
  // the port become the receiver port's, and the port is watched for a hang-up); the open port at
  // another rate (the receiver port's baud follows); closed with the tick and the watch stopped
  // and the probe's tags dropped.
  virtual bool OpenSerialPort(int baudIndex, bool overlapped) = 0;
  virtual bool ReconfigureSerialPort(int baudIndex) = 0;
  virtual void CloseSerialPort() = 0;
  // Closed to be reopened (a Bluetooth link): not watched, its tags kept.
  virtual void DropSerialPort() = 0;
  // Lost under the dialog: the probe's tags dropped from it, closed when the connection manager
  // still holds it, not watched.
  virtual void ReleaseLostPort() = 0;
  // Whether the connection manager's port is still the one the dialog opened.
  virtual bool IsCurrentPort() = 0;
  // The port's name as the user gave it.
  virtual std::string PortName() = 0;

  // The Ethernet link of the dialog's address and socket; its peer as "address:port".
  virtual bool OpenEthernet() = 0;
  virtual void CloseEthernet() = 0;
  virtual std::string EthernetPeer() = 0;

  virtual void SubscribePort(const char* tag) = 0;
  virtual void UnsubscribePort(const char* tag) = 0;
  virtual void SubscribeEthernet(const char* tag) = 0;
  virtual void UnsubscribeEthernet(const char* tag) = 0;
  // To the receiver port and the Ethernet link, whichever are open; to the Ethernet link alone.
  virtual void SendToReceiver(const std::string& text) = 0;
  virtual void SendToEthernet(const std::string& text) = 0;

  // The tick (restarted by each start) and the serial port's hang-up watch.
  virtual void StartTicks() = 0;
  virtual void StopTicks() = 0;
  virtual void StopWatching() = 0;

  // What the user sees: the kind (its radio button and the controls it allows), the buttons, the
  // rate chosen, the connected link (with the frame's status pane and title), the disconnected one
  // (every kind may be chosen again), a link down while it is tried again.
  virtual void ShowKind(int kind) = 0;
  virtual void SetButtons(bool connect, bool disconnect) = 0;
  virtual void EnableAutoBaud(bool enable) = 0;
  virtual void ShowBaud(int baudIndex) = 0;
  virtual void ShowConnected() = 0;
  virtual void ShowDisconnected() = 0;
  virtual void ShowLinkLost(const std::string& why) = 0;
  // The dialog's status line; a lost link's note also brings the dialog up to connect again.
  virtual void ShowNote(const std::string& text) = 0;
  virtual void ReportLinkLost(const std::string& note) = 0;
  virtual void FillPortList() = 0;
  // Stores the settings and hides the dialog when the user asked for that on connecting.
  virtual void CloseIfAsked() = 0;
  virtual void Inform(const std::string& text) = 0;
  // The question after three unanswered pings; true keeps the port.
  virtual bool AskNoPingAnswer() = 0;
  // A link that would not open: the port list refilled, the reason in the status line and a box.
  virtual void ReportOpenFailure(bool serial) = 0;
  // While a log file plays back, or is paused, no link opens: the log's values and the receiver's
  // would be shown as one. True when one plays, after the refusal was shown.
  virtual bool RefuseWhilePlayingBack() = 0;
};

class CPortProbe {
 public:
  static constexpr int kTickMs = 1000;
  static constexpr int kMaxProbes = 3;
  // The rate the baud search starts at, and the one a Bluetooth link reopens at.
  static constexpr int kSearchStartIndex = 6;
  static constexpr int kBluetoothProbeSeconds = 5;
  static constexpr int kBluetoothReopenSeconds = 10;
  // The replies the probe subscribes on the receiver port; they go with the port.
  static constexpr const char* kSerialTags[] = {"[VERSION]", "[PING]", "[PIOPING]"};

  // rates: the baud rates the dialog offers, in list order (the search's start index among them).
  CPortProbe(IPortProbeHost& host, std::span<const int> rates);

  // The kind the user chose: PORT_KIND_COM, _USB, _BLUETOOTH or _ETHERNET.
  void SelectKind(int kind);
  // Connect, at the rate of that index for a serial link; refused while a log file plays back.
  void Connect(int baudIndex);
  // Auto Baud: the search on the chosen serial port, which a connected serial line first lets go
  // of; nothing in another kind, nor while a log file plays back. Each rate tried is shown in the
  // dialog's status line.
  void StartAutoBaud();
  void Disconnect();
  void OnTick();
  // A reply the probe subscribed: its name and its whole text.
  void OnReply(std::string_view name, std::string_view text);
  // The open serial port went away (a hang-up, or closed elsewhere).
  void OnSerialLinkLost(const std::string& why);
  // The Ethernet link ended under the dialog; error is the reason's errno, 0 for a close by the peer.
  void OnEthernetLinkLost(int error);
  // No receiver message came over the connected Ethernet link for that many seconds: a UDP link
  // has no connection to lose, so a receiver that went away shows only as silence. The link ends
  // as a lost one does, and the reason says what the link did last: bytes that form no message
  // still coming, or nothing at all for nothingSeconds after such bytes, or nothing.
  void OnEthernetSilent(int seconds, LinkNoise noise, int nothingSeconds);
  // The frame's rate, by its index.
  void SetBaudIndex(int baudIndex) { m_nBaudIndex = baudIndex; }

  int GetPortKind() const { return m_nPortKind; }
  // The serial kind a probe or baud search started from: PORT_KIND_COM or PORT_KIND_USB.
  int GetLineKind() const { return m_nLineKind; }
  bool IsConnected() const { return m_bConnected; }
  int GetEthernetState() const { return m_nEthernetState; }
  int GetBluetoothState() const { return m_nBluetoothState; }

 private:
  void SetKind(int kind);
  // Back to the serial kind (COM or USB) the probing or the baud search started from.
  void SelectLineKind();
  void ShowDisconnected();
  void ReportOpenFailure(bool serial);
  void SendProbe();
  void ResetStateTime();
  void ReleaseEthernet();
  // The Ethernet link ends: its ticks stop, the listed replies are no longer heard, the link
  // closes and the dialog shows no connection.
  void EndEthernet(std::initializer_list<const char*> tags);
  // The open serial port is probed with "[PING]".
  void StartPingProbe();
  void OnPingAnswered();
  void OnProbingTick();
  void OnAutoBaudTick();
  void EndAutoBaudSearch();
  // "Auto Baud: trying 115200 baud (2 of 8)..." in the dialog's status line.
  void ShowSearchProgress();
  void OnBluetoothTick();
  void EndBluetoothCycle();
  void OnEthernetTick();
  void OnEthernetPing(std::string_view text);
  void OnEthernetParameters(std::string_view text);
  void OnEthernetReleased();
  // The Ethernet link ends under the dialog, and the user is told why.
  void LoseEthernet(const std::string& why);

  IPortProbeHost& m_host;
  std::span<const int> m_anRates;
  int m_nPortKind = PORT_KIND_COM;
  int m_nLineKind = PORT_KIND_COM;
  bool m_bConnected = false;
  int m_nBaudIndex = kSearchStartIndex;
  std::int64_t m_tStateTime = 0;
  int m_nPingProbes = 0;
  int m_nVersionProbes = 0;
  int m_nEthernetProbes = 0;
  int m_nEthernetState = ETHERNET_STATE_IDLE;
  // The receiver's port the Ethernet ping reached it on ("ETH1"), as its replies name it.
  std::string m_strEthernetPort;
  int m_nBluetoothState = BLUETOOTH_STATE_IDLE;
};
