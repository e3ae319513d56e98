#pragma once
// The PVT view's "Solution Plot" pane: the receiver's recent position solutions drawn around an
// origin, as seen from above (east to the right, north up), on a square with three range rings, a
// cross and the radius in metres at the outer ring. The first valid position after start (or
// after a clear) becomes the origin unless the user enters one. The plot keeps the last 300
// positions and two ranked selections of 299 (nearest to and farthest from the origin), and shows
// one of the three. The scene is markup (CPlotScene: made when it is looked at, after each solution
// said it changed), painted over a white-to-grey gradient.

#include <QString>

#include <array>

#include "messages/ConversionUtils.h"
#include "toolkit/Wnd.h"
#include "views/PlotScene.h"

// The commands of the plot's pop-up menu (menu 160).
inline constexpr UINT IDR_PLOT_MENU = 160;
inline constexpr UINT ID_PLOT_RADIUS = 32805;
inline constexpr UINT ID_PLOT_ORIGIN_HERE = 32811;
inline constexpr UINT ID_PLOT_ORIGIN_MANUAL = 32812;
inline constexpr UINT ID_PLOT_ZOOM_IN = 32807;
inline constexpr UINT ID_PLOT_ZOOM_OUT = 32808;
inline constexpr UINT ID_PLOT_CLEAR = 32809;
inline constexpr UINT ID_PLOT_BEST = 32888;
inline constexpr UINT ID_PLOT_WORST = 32889;
inline constexpr UINT ID_PLOT_CURRENT = 32891;

inline constexpr int PLOT_MODE_CURRENT = 0;
inline constexpr int PLOT_MODE_BEST = 1;
inline constexpr int PLOT_MODE_WORST = 2;

// A position relative to the origin in local metres: x east, y north.
struct PlotPoint {
  double x = 0;
  double y = 0;
};
struct RankedPoint {
  double x = 0;
  double y = 0;
  double dDistance = 0;  // horizontal distance from the origin
};

class CSolutionPlotPaneSatelliteLocations : public CWnd, public CPlotScene {
 public:
  static constexpr int RING_SIZE = 300;
  static constexpr int RANKED_SIZE = 299;

  CSolutionPlotPaneSatelliteLocations();
  ~CSolutionPlotPaneSatelliteLocations() override;

  BOOL CreatePaneWindow(CWnd* parentView);

  // The first position (no origin yet) becomes the origin; later ones are recorded. A position
  // with a coordinate that is not a finite number is left out.
  void AddPosition(double latitude, double longitude, double height);
  // The scene is to be made again from the recorded points; the plot repaints.
  void BuildScene();
  // The newest position is no longer the receiver's present one: it loses its marker (the points
  // stay, a history of where the receiver was) until the next position comes. Rebuilds the scene.
  void EndNewestPosition();
  // Whether the newest position is marked as the present one.
  bool IsNewestMarked() const { return m_bNewestMarked; }

  // The menu's commands. None rebuilds the scene: the change shows with the next solution.
  void OnPlotRadius();
  void OnPlotOriginHere();
  void OnPlotOriginManual();
  void OnPlotZoomIn();
  void OnPlotZoomOut();
  void OnPlotClear();
  void OnPlotBest();
  void OnPlotWorst();
  void OnPlotCurrent();

  void OnPaint(QPainter& painter) override;

  // State, for the view and for tests.
  int GetMode() const { return m_nMode; }
  int GetCount() const { return m_nCount; }
  double GetRadius() const { return m_dRadius; }
  void SetRadius(double radius) { m_dRadius = radius; }
  bool IsOriginSet() const { return m_bOriginSet; }
  double GetOriginLatitude() const { return m_dOriginLat; }
  double GetOriginLongitude() const { return m_dOriginLon; }
  double GetOriginHeight() const { return m_dOriginHeight; }

 private:
  void MakeScene() override;
  void SetOrigin(double latitude, double longitude, double height);
  void RestartRecording();
  // Local east and north metres of an ECEF position relative to the origin.
  PlotPoint ToLocal(const EcefVector& position) const;
  // Keeps the point in the nearest (best) or farthest (worst) selection.
  void KeepRanked(std::array<RankedPoint, RING_SIZE>& list, const PlotPoint& point, bool nearest) const;

  int m_nMode = PLOT_MODE_CURRENT;
  std::array<PlotPoint, RING_SIZE> m_aptCurrent{};
  std::array<RankedPoint, RING_SIZE> m_aptWorst{};
  std::array<RankedPoint, RING_SIZE> m_aptBest{};
  int m_nCount = 0;  // filled slots of the ring, at most RING_SIZE
  int m_nPos = 0;    // ring index of the next point
  bool m_bNewestMarked = false;
  double m_dOriginLat = 0, m_dOriginLon = 0, m_dOriginHeight = 0;
  bool m_bOriginSet = false;
  double m_dRadius = 2.0;
  EcefVector m_vOriginEcef{};
  CTVXConversionUtils m_utils;
};
