#pragma once
// The sky plot view: a large sky plot of the tracked and correction satellites beside the
// "Constellation" list, the plot's legend and switch board: one row per satellite system with its
// colour and a Display check box. A toggled check box shows at the next message the view
// processes. The satellites are the program's shared sky-plot table, so the plot is current as
// soon as the view is shown.

#include <memory>

#include "controls/DockingPaneWnd.h"
#include "toolkit/ReportControl.h"
#include "toolkit/Resources.h"
#include "views/base/MessageViewBase.h"
#include "views/SkyPlotPaneSatelliteLocations.h"

class CNewMessageViewSkyPlot : public CMessageViewBase {
 public:
  static constexpr UINT IDD = 102;
  static constexpr UINT IDC_CONSTELLATION = 1001;
  static constexpr UINT IDP_SATELLITE_LOCATIONS = 7780;
  static constexpr UINT IDP_CONSTELLATION = 7781;
  // The constellation rows whose check boxes switch a satellite group.
  enum ConstellationRow { ROW_GPS = 0, ROW_GLONASS = 1, ROW_SBAS = 2, ROW_CORVANTA = 3, ROW_GALILEO = 4, ROW_QZSS = 5 };
  // What a Refresh button asks for, as one text (ending in an empty line).
  static constexpr const char* REFRESH_REQUESTS =
      "[OUTPUT]CHNLSTATUS1B,ONCE\r\n[OUTPUT]CVSATLIST1B,ONCE\r\n[OUTPUT]PVT1B,ONCE\r\n\r\n";

  // Creates the view's page inside the parent (the message tab), not visible.
  explicit CNewMessageViewSkyPlot(CWnd* parent);
  ~CNewMessageViewSkyPlot() override;

  BOOL OnInitDialog() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;

  // Takes the four group switches from the constellation rows' check boxes.
  void ReadDisplayChecks();

  CDockingPaneWnd& GetPaneManager() { return m_paneManager; }
  CSkyPlotPaneSatelliteLocations& GetSkyPlot() { return m_paneSkyPlot; }
  CXTPReportControl& GetConstellation() { return m_wndConstellation; }
  const CImageList& GetStatusIcons() const { return m_statusIcons; }
  bool IsGpsShown() const { return m_bShowGps; }
  bool IsGlonassShown() const { return m_bShowGlonass; }
  bool IsSbasShown() const { return m_bShowSbas; }
  bool IsCorvantaShown() const { return m_bShowCorvanta; }

 private:
  void OnNoLiveData(const QString& reason) override;
  void OnStreamStale(const std::string& keyword, const QString& reason) override;
  void CreatePanes();
  void FillConstellation();
  LRESULT OnDockingPaneNotify(WPARAM code, LPARAM record);

  CDockingPaneWnd m_paneManager;
  CSkyPlotPaneSatelliteLocations m_paneSkyPlot;
  CXTPReportControl m_wndConstellation;
  CImageList m_statusIcons;
  bool m_bShowGps = false;
  bool m_bShowGlonass = false;
  bool m_bShowSbas = false;
  bool m_bShowCorvanta = false;
  // Satellites in the table when the scene was last rebuilt.
  int m_nSatellitesShown = 0;
};
