#pragma once
// The raw data monitor: the page inside the raw data view's pane that shows every packet its view
// hands it, as text, as hexadecimal bytes, or NMEA sentences only; optionally filtered by message
// name or NMEA pattern (the filters that matched are kept in the combo's list), paused and
// cleared. It keeps no subscription of its own and never closes: Enter and Escape do nothing.

#include <QObject>
#include <QString>

#include <memory>

#include "controls/ScrollEdit.h"
#include "toolkit/Dialog.h"

class CTVXVeviROPacket;

class CConfigureViewDataDlg : public CDialog {
 public:
  static constexpr UINT IDD = 152;
  static constexpr UINT IDC_ASCII = 1218;
  static constexpr UINT IDC_HEX = 1219;
  static constexpr UINT IDC_NMEA = 1220;
  static constexpr UINT IDC_FILTER = 1171;
  static constexpr UINT IDC_FILTER_TEXT = 1135;
  static constexpr UINT IDC_PAUSE = 1361;
  static constexpr UINT IDC_CLEAR = 1193;
  static constexpr UINT IDC_DISPLAY = 1205;
  static constexpr int DISPLAY_LINES = 50;
  static constexpr const char* UNKNOWN_INPUT_TEXT = "\r\n...Unknown Input Data String...\r\n";

  // No window yet: the view creates it (Create(IDD, view)) and destroys it with itself.
  CConfigureViewDataDlg();
  ~CConfigureViewDataDlg() override;

  BOOL OnInitDialog() override;
  // One packet handed over by the view; the view deletes it afterwards.
  virtual void ProcRxMessage(CTVXVeviROPacket* pPacket);
  // The receiver is no longer heard: a running display ends with a line that says why, so its
  // last packet is not taken for the receiver's present traffic.
  void NoteNoLiveData(const QString& reason);

  void OnBtnPause();
  void OnBtnClear();
  void OnFilterChange();

  bool IsRunning() const { return m_bRunning; }
  CScrollEdit& GetDisplay() { return m_wndDisplay; }

 private:
  // Whether the packet passes the filter (when filtering is on); a filter that let one pass joins
  // the combo's list.
  bool PassFilter(const CTVXVeviROPacket& packet);
  void ShowAscii(const CTVXVeviROPacket& packet);
  void ShowHex(const CTVXVeviROPacket& packet);
  void ShowNmea(const CTVXVeviROPacket& packet);
  void Append(const QString& text);
  // Adds a filter at its sorted place unless an item already begins with it; the text being
  // typed stays as it is.
  void RememberFilter(const QString& filter);
  void OnSize();

  bool m_bRunning = true;
  // Where the display starts: below the row of controls.
  int m_nDisplayTop = 0;
  // The reason the display last said the receiver is not heard; empty once traffic shows again.
  QString m_strNoted;
  CScrollEdit m_wndDisplay;
  std::unique_ptr<QObject> m_enterSwallower;
};
