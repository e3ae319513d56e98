#pragma once
// The Corvanta view: the correction service's signal strength, the coverage map and id of the
// correction satellite in use, the user-defined satellite and the list of correction satellites
// from which the user picks one. It decodes "[CVSTATUS1B]" itself, hands "[CVSATLIST1B]" and the
// "[DEFINECVSAT]" reply to the satellite panes, and tells the dashboard's coverage map which
// satellite is in use. Each pane's Refresh button asks the receiver for all of it; the user-defined
// satellite is asked for again once the receiver acknowledges a change of it, whoever sent it.
//
// The satellite in use is the list's selected one, else the one the status tracks: it follows
// whichever of the two comes, and goes stale with the one that decided it. A status that stops
// coming takes the strength and the tracked satellite; a list that stops, every listed satellite;
// a receiver no longer heard, all of it. No satellite in use reads "n/a", never satellite 0.

#include <optional>
#include <string>

#include "controls/DockingPaneWnd.h"
#include "views/CorvantaPanes.h"
#include "messages/KivoCVSATLIST1B.h"
#include "views/CorvantaSatellites.h"
#include "views/base/MessageViewBase.h"

class CNewMessageViewCorvanta : public CMessageViewBase {
 public:
  static constexpr UINT IDD = 102;
  // Pane ids; each is also the string of the pane's caption.
  static constexpr UINT IDP_CORVANTA = 7750;
  static constexpr UINT IDP_DEFINE_SATELLITE = 7752;
  static constexpr UINT IDP_SATELLITE_LOCATIONS = 7753;
  // The requests a Refresh button sends, as one text.
  static constexpr const char* REFRESH_REQUESTS = "[DEFINECVSAT]\r\n[OUTPUT]CVSTATUS1B,ONCE\r\n[OUTPUT]CVSATLIST1B,ONCE\r\n";
  // Asked again once the receiver acknowledged a change of the user-defined satellite.
  static constexpr const char* DEFINITION_REQUEST = "[DEFINECVSAT]\r\n";
  // The id the status strip shows for no satellite in use ("n/a").
  static constexpr short NO_SATELLITE_ID = -99;

  // Creates the view's page inside the parent (the message tab), not visible.
  explicit CNewMessageViewCorvanta(CWnd* parent);
  ~CNewMessageViewCorvanta() override;

  BOOL OnInitDialog() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;

  // Sends a command text to the receiver port and to the Ethernet link, each when it is open.
  void SendToReceiver(const std::string& command) { SendCommand(command); }
  // The signal bar's value (the receiver's strength field divided by 4); no repaint.
  void SetSignalStrength(float value) { m_wndCorvanta.m_wndSignal.SetSignalStrength(value); }
  // The id the status strip shows; no repaint.
  void SetSatelliteId(short id) { m_wndCorvanta.m_sSatelliteId = id; }

  // The panes, for the frame's tests and the screenshot.
  CDockingPaneWnd& GetPaneManager() { return m_paneManager; }
  CCorvantaPaneCorvanta& GetPaneCorvanta() { return m_wndCorvanta; }
  CCorvantaPaneDefineSatellite& GetPaneDefineSatellite() { return m_wndDefineSatellite; }
  CCorvantaPaneLocation& GetPaneLocation() { return m_wndLocation; }
  const CCorvantaSatIds& GetSatIds() const { return m_satIds; }
  int GetStatusChannel() const { return m_nStatusChannel; }

 private:
  void OnNoLiveData(const QString& reason) override;
  void OnStreamStale(const std::string& keyword, const QString& reason) override;
  void ShowNoStatus();
  void ShowNoList();
  // The satellite in use, from the list still current and the status's tracked satellite: the
  // list's In-Use column, the strip, the coverage map and the dashboard's.
  void ShowSatelliteInUse();
  void CreatePanes();
  LRESULT OnDockingPaneNotify(WPARAM code, LPARAM record);
  void OnStatus(const CTVXVeviROPacket& packet);
  void OnSatelliteList(const CTVXVeviROPacket& packet);
  // An "[OK]" the receiver sent, by the keyword it names.
  void OnAcknowledged(const std::string& keyword);

  CDockingPaneWnd m_paneManager;
  CCorvantaSatIds m_satIds;
  CCorvantaPaneCorvanta m_wndCorvanta;
  CCorvantaPaneDefineSatellite m_wndDefineSatellite;
  int m_nStatusChannel = 0;
  CCorvantaPaneLocation m_wndLocation;
  // The last list while it is current, and the satellite in use last told to the dashboard.
  std::optional<CKivoCVSATLIST1B> m_list;
  int m_nSatelliteInUse = 0;
};
