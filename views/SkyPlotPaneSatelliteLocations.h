#pragma once
// A sky plot: three elevation rings (horizon, 30 and 60 degrees) and two axes, and one coloured,
// labelled disc per satellite at its azimuth (clockwise from north, up) and elevation, with a
// tooltip of id, elevation and azimuth. GPS discs are green, GLONASS teal, SBAS orange and
// correction-service (Corvanta) satellites blue; each group can be switched off. The numbers are
// drawn over all the discs and never over each other: where satellites stand close together, a
// number moves beside its disc, on a tag of its disc's colour (the scene's "Labels", one per disc
// of "Content", in the same order).
//
// What the plot shows lives in one table for the whole program (SkyPlotSatellites), so every sky
// plot shows the same satellites: the tracked ones of the last "[CHNLSTATUS1B]" and, once the
// receiver knows its position ("[PVT1B]"), the correction satellites of the last "[CVSATLIST1B]",
// whose azimuth is worked out from the receiver's position and the satellite's longitude. The
// scene is markup (CPlotScene: made when it is looked at), painted over a white-to-grey gradient.

#include <QString>

#include <array>
#include <memory>

#include "toolkit/Wnd.h"
#include "views/PlotScene.h"

class CTVXVeviROPacket;

// One satellite of the sky plot.
struct SkyPlotSatellite {
  int nId = 0;         // GPS and GLONASS below 120, SBAS 120..319, correction satellites 320..680
  int nElevation = 0;  // degrees
  int nAzimuth = 0;    // degrees clockwise from north
  int nCode = 0;       // signal code of the last channel; 0 for correction satellites
};

inline constexpr int SKYPLOT_MAX_SATELLITES = 80;

// The program-wide table: the tracked run first, the correction-satellite run after it; together
// never more than SKYPLOT_MAX_SATELLITES entries.
struct SkyPlotSatellites {
  std::array<SkyPlotSatellite, SKYPLOT_MAX_SATELLITES> aEntries{};
  int nTracked = 0;
  int nCorvanta = 0;
};
SkyPlotSatellites& GetSkyPlotSatellites();

// The least room of the plot, across and down: less, and its discs and numbers pile on each other.
inline constexpr int SKYPLOT_LEAST_SIDE = 200;

class CSkyPlotPaneSatelliteLocations : public CWnd, public CPlotScene {
 public:
  // The scene's size while the window has no height yet.
  static constexpr unsigned DEFAULT_SIZE = 160;
  static constexpr unsigned MARKER_SIZE = 20;

  CSkyPlotPaneSatelliteLocations();
  ~CSkyPlotPaneSatelliteLocations() override;

  // Creates the window as a visible child of the parent, with an empty rectangle.
  BOOL CreatePane(CWnd* parent);

  // Updates the shared table (or the receiver position) from one "[CHNLSTATUS1B]", "[PVT1B]" or
  // "[CVSATLIST1B]"; other packets change nothing. A channel status or a list rebuilds the scene. A list
  // that comes while the position is not known (the answer to a request, or the list of a link's
  // first second, ahead of the first solution shown) waits for the position.
  void BuildSkyPlot(const CTVXVeviROPacket& packet);
  // The scene is to be made again from the shared table and the show flags; the plot repaints.
  void BuildScene();
  // No receiver, or none of its data live: the shared table is emptied, the receiver position
  // forgotten and the plot rebuilt empty.
  void ClearSatellites();
  // The correction satellites' list stopped coming: they leave the table (the tracked ones stay)
  // and the plot is rebuilt.
  void ClearCorrectionSatellites();

  void SetShowGps(bool show) { m_bShowGps = show; }
  void SetShowGlonass(bool show) { m_bShowGlonass = show; }
  void SetShowSbas(bool show) { m_bShowSbas = show; }
  void SetShowCorvanta(bool show) { m_bShowCorvanta = show; }

  // The horizon ring's diameter in a scene of the given size: half a marker inside its edge all
  // round, so that a satellite on the horizon shows its whole disc.
  static unsigned HorizonDiameter(unsigned size);
  // Where the top-left corner of a marker centred on the satellite's point goes in a scene of the
  // given size; false (nothing placed) when the satellite's place cannot be worked out.
  static bool PlaceMarker(int elevation, int azimuth, unsigned size, int& left, int& top);
  // The azimuth (0..359) of a correction satellite over the equator at satelliteLongitude, seen
  // from the receiver's latitude and longitude (degrees); false when any of them is not finite.
  static bool CorvantaAzimuth(double latitude, double longitude, double satelliteLongitude, int& azimuth);

  // State, for the views and tests.
  bool IsPositionKnown() const { return m_bPositionKnown; }
  // The size the scene as it stands now was made for.
  unsigned GetSceneSize() const;

  void OnPaint(QPainter& painter) override;

 private:
  void OnChannelStatus(const CTVXVeviROPacket& packet);
  void OnPosition(const CTVXVeviROPacket& packet);
  void OnCorvantaSatellites(const CTVXVeviROPacket& packet);
  void MakeScene() override;

  bool m_bShowGps = true;
  bool m_bShowGlonass = true;
  bool m_bShowSbas = true;
  bool m_bShowCorvanta = true;
  bool m_bPositionKnown = false;
  double m_dLatitude = 0;
  double m_dLongitude = 0;
  // The last list that came while the position was not known.
  std::unique_ptr<CTVXVeviROPacket> m_pWaitingList;
  unsigned m_nSceneSize = DEFAULT_SIZE;
};
