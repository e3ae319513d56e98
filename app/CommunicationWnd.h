#pragma once
// The window inside the "Communication" docking pane: one line per command or frame written to
// the receiver and per packet received from it, each with its name, its size in bytes and the
// local time of day; the newest line in view, the latest 101 kept. The Monitor button pauses and
// resumes the log, the Clear button empties it.
//
// The pane hears of traffic only through the connection manager: as a listener it receives every
// echo of a write and every connection change, and while monitoring it subscribes "ALL" on the
// receiver port and on the Ethernet link. Traffic of a played-back log file is not shown.

#include <QString>

#include <optional>
#include <string>

#include "controls/ImageListEx.h"
#include "toolkit/Controls.h"
#include "toolkit/Wnd.h"

class CTVXVeviROPacket;

inline constexpr UINT IDC_COMMUNICATION_CLEAR = 108;
inline constexpr UINT IDC_COMMUNICATION_MONITOR = 110;
inline constexpr UINT IDC_COMMUNICATION_NOT_IMPLEMENTED = 112;
inline constexpr UINT IDC_COMMUNICATION_LOG = 1002;
inline constexpr UINT IDS_COMMUNICATION_LINE = 50000;
inline constexpr UINT IDS_COMMUNICATION_LINE_NO_COUNT = 50001;

inline constexpr int COMMUNICATION_MAX_LINES = 100;

// A log line: "%s, %2d bytes - %02d:%02d:%02d", or without the count when it is -1.
QString CommunicationLogLine(const QString& name, int count, int hour, int minute, int second);
// The name of a sent text: its bracketed command name upper-cased ("[OUTPUT]"), or the whole text
// when it has no bracketed part of at least three characters.
QString CommunicationEchoName(const std::string& text);
// The name of a received packet: its message name, an NMEA sentence's first field, or "DATA";
// nothing for an NMEA text that has no comma or begins with one.
std::optional<QString> CommunicationPacketName(const CTVXVeviROPacket& packet);

class CCommunicationWnd : public CWnd {
 public:
  CCommunicationWnd();
  ~CCommunicationWnd() override;

  BOOL AddLogItem(int image, int selectedImage, const QString& name, std::int16_t count);

  void OnMonitor();
  void OnClear();
  void OnNotImplemented();
  bool IsMonitoring() const { return m_bMonitor != 0; }

  int GetLineCount() const;
  QString GetLine(int index) const;
  CTreeCtrl& GetLogList() { return m_treeLog; }

 private:
  LRESULT OnCreate();
  void OnSize();
  LRESULT OnRxMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnTxEcho(WPARAM wParam, LPARAM lParam);
  LRESULT OnConnectionChanged(WPARAM wParam, LPARAM lParam);

  int m_bMonitor = 1;
  QRect m_rcClient;
  CTreeCtrl m_treeLog;
  CStatic m_stcControlArea;
  CButton m_btnMonitor;
  CButton m_btnClear;
  CImageListEx m_imageList;
};
