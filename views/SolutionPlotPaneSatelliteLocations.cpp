#include "views/SolutionPlotPaneSatelliteLocations.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "messages/ByteCodec.h"
#include "toolkit/Draw.h"
#include "views/MessageViewPlotOrigin.h"
#include "views/MessageViewPlotRadius.h"
#include "views/base/ViewGuard.h"
#include "views/base/ViewText.h"

namespace {

constexpr const char* kSceneFailureText =
    "Internal Error; please capture this message and send it to Talvex Technical Support for analysis.\n";

}  // namespace

CSolutionPlotPaneSatelliteLocations::CSolutionPlotPaneSatelliteLocations() {
  OnMessage(WM_SIZE, [this](WPARAM, LPARAM) {
    Invalidate(FALSE);
    return 0;
  });
  OnCommand(ID_PLOT_RADIUS, [this] { OnPlotRadius(); });
  OnCommand(ID_PLOT_ORIGIN_HERE, [this] { OnPlotOriginHere(); });
  OnCommand(ID_PLOT_ORIGIN_MANUAL, [this] { OnPlotOriginManual(); });
  OnCommand(ID_PLOT_ZOOM_IN, [this] { OnPlotZoomIn(); });
  OnCommand(ID_PLOT_ZOOM_OUT, [this] { OnPlotZoomOut(); });
  OnCommand(ID_PLOT_CLEAR, [this] { OnPlotClear(); });
  OnCommand(ID_PLOT_BEST, [this] { OnPlotBest(); });
  OnCommand(ID_PLOT_WORST, [this] { OnPlotWorst(); });
  OnCommand(ID_PLOT_CURRENT, [this] { OnPlotCurrent(); });
}

CSolutionPlotPaneSatelliteLocations::~CSolutionPlotPaneSatelliteLocations() { DestroyWindow(); }

BOOL CSolutionPlotPaneSatelliteLocations::CreatePaneWindow(CWnd* parentView) { return Create(parentView, 0, QRect(), true); }

void CSolutionPlotPaneSatelliteLocations::SetOrigin(double latitude, double longitude, double height) {
  m_dOriginLat = latitude;
  m_dOriginLon = longitude;
  m_dOriginHeight = height;
  m_utils.GeodeticToEcef(latitude * RADIANS_PER_DEGREE, longitude * RADIANS_PER_DEGREE, height, m_vOriginEcef);
  m_bOriginSet = true;
}

void CSolutionPlotPaneSatelliteLocations::RestartRecording() {
  m_nPos = 0;
  m_nCount = 0;
}

// The difference of the two ECEF positions turned into the origin's local north and east, so the
// plot shows the ground as seen from above whatever the longitude, heights included.
PlotPoint CSolutionPlotPaneSatelliteLocations::ToLocal(const EcefVector& position) const {
  EcefVector difference;
  m_utils.SubtractVectors(position, m_vOriginEcef, difference);
  double rotation[9];
  m_utils.GetEcefToNeuMatrix(m_dOriginLat * RADIANS_PER_DEGREE, m_dOriginLon * RADIANS_PER_DEGREE, rotation);
  double neu[3];
  m_utils.MultiplyMatrixVector(rotation, difference, neu);
  return {neu[1], neu[0]};
}

void CSolutionPlotPaneSatelliteLocations::AddPosition(double latitude, double longitude, double height) {
  // A position that is not a number is no place: it neither becomes the origin nor a point.
  if (!std::isfinite(latitude) || !std::isfinite(longitude) || !std::isfinite(height)) return;
  if (!m_bOriginSet) {
    SetOrigin(latitude, longitude, height);
    return;
  }
  EcefVector position;
  m_utils.GeodeticToEcef(latitude * RADIANS_PER_DEGREE, longitude * RADIANS_PER_DEGREE, height, position);
  const PlotPoint point = ToLocal(position);
  m_aptCurrent[static_cast<std::size_t>(m_nPos)] = point;
  KeepRanked(m_aptBest, point, true);
  KeepRanked(m_aptWorst, point, false);
  if (m_nCount < RING_SIZE) ++m_nCount;
  m_nPos = (m_nPos + 1) % RING_SIZE;
  m_bNewestMarked = true;
}

void CSolutionPlotPaneSatelliteLocations::EndNewestPosition() {
  m_bNewestMarked = false;
  BuildScene();
}

// Until the selections are full a point takes the next slot; then it replaces the first entry it
// beats (nearer for the best, farther for the worst), in index order, so the selections are
// neither sorted nor exact.
void CSolutionPlotPaneSatelliteLocations::KeepRanked(std::array<RankedPoint, RING_SIZE>& list, const PlotPoint& point,
                                                     bool nearest) const {
  const RankedPoint ranked{point.x, point.y, std::hypot(point.x, point.y)};
  if (m_nCount < RANKED_SIZE) {
    list[static_cast<std::size_t>(m_nCount)] = ranked;
    return;
  }
  for (int i = 0; i < RANKED_SIZE; ++i) {
    RankedPoint& entry = list[static_cast<std::size_t>(i)];
    if (nearest ? entry.dDistance > ranked.dDistance : entry.dDistance < ranked.dDistance) {
      entry = ranked;
      return;
    }
  }
}

void CSolutionPlotPaneSatelliteLocations::BuildScene() {
  SceneChanged();
  Invalidate(FALSE);
}

// The scene: rings at the full, two-thirds and one-third radius, the radius text, the cross, and
// one small black marker per point (east right, north up, clamped to the square per axis) in a
// canvas named "Content". The newest solution, while it is the receiver's present one, gets a
// yellow marker over its black one.
void CSolutionPlotPaneSatelliteLocations::MakeScene() {
  RunGuarded(
      this, "CSolutionPlotPaneSatelliteLocations::BuildScene",
      [&] {
        unsigned size = 600;
        const QRect rect = GetClientRect();
        if (rect.height() > 0) size = static_cast<unsigned>(std::min(rect.width(), rect.height()));
        const unsigned outer = size, mid = outer * 2 / 3, inner = outer / 3, stroke = 2;
        std::string text = FormatString("<Grid Width='%u' Height='%u'>", size, size);
        for (unsigned ring : {outer, mid, inner})
          text += FormatString("<Ellipse Width='%u' Height='%u' StrokeThickness='%u' Stroke='#cdcdcd'/>", ring, ring, stroke);
        text += FormatString("<TextBlock FontSize='12' TextAlignment='Left' Foreground='#666666'>Radius: %2.1f m</TextBlock>", m_dRadius);
        text += FormatString("<Rectangle Width='%u' Height='%u' Fill='#cdcdcd'/>", 2u, size);
        text += FormatString("<Rectangle Width='%u' Height='%u' Fill='#cdcdcd'/>", size, 2u);
        text += FormatString("<Canvas x:Name='Content' Width='%u' Height='%u'>", outer, outer);

        const double half = outer / 2.0;
        auto marker = [&](double x, double y, unsigned diameter, unsigned colour) {
          // Clamped to the square while still a double; a point that is no number is not drawn.
          if (std::isnan(x) || std::isnan(y)) return;
          const double nx = std::clamp(x / m_dRadius, -1.0, 1.0), ny = std::clamp(y / m_dRadius, -1.0, 1.0);
          const int left = static_cast<int>(half + nx * half), top = static_cast<int>(half - ny * half);
          text += FormatString("<Ellipse Canvas.Left='%d' Canvas.Top='%d' Width='%u' Height='%u' Fill='#%06x'/>", left, top,
                               diameter, diameter, colour);
        };
        const int drawn = m_nMode == PLOT_MODE_CURRENT ? m_nCount : std::min(m_nCount, RANKED_SIZE);
        for (int i = 0; i < drawn; ++i) {
          const auto index = static_cast<std::size_t>(i);
          if (m_nMode == PLOT_MODE_BEST) marker(m_aptBest[index].x, m_aptBest[index].y, 2, 0x000000);
          else if (m_nMode == PLOT_MODE_WORST) marker(m_aptWorst[index].x, m_aptWorst[index].y, 2, 0x000000);
          else marker(m_aptCurrent[index].x, m_aptCurrent[index].y, 2, 0x000000);
        }
        if (m_nCount > 0 && m_bNewestMarked) {
          const PlotPoint& newest = m_aptCurrent[static_cast<std::size_t>((m_nPos + RING_SIZE - 1) % RING_SIZE)];
          marker(newest.x, newest.y, 8, 0xFFFF00);
        }
        text += "</Canvas ></Grid>";

        SetScene(ViewText(text));
      },
      kSceneFailureText);
}

void CSolutionPlotPaneSatelliteLocations::OnPaint(QPainter& painter) {
  const QRect client = GetClientRect();
  FillGradient(painter, client, QColor(0xFF, 0xFF, 0xFF), QColor(0xE9, 0xE9, 0xE9));
  if (markup::Element* scene = GetScene()) Render(painter, *scene, client);
}

void CSolutionPlotPaneSatelliteLocations::OnPlotRadius() {
  CMessageViewPlotRadius dialog(this, m_dRadius);
  if (dialog.DoModal() == IDOK) m_dRadius = dialog.GetRadius();
}

void CSolutionPlotPaneSatelliteLocations::OnPlotOriginHere() {
  RestartRecording();
  m_bOriginSet = false;
}

void CSolutionPlotPaneSatelliteLocations::OnPlotOriginManual() {
  CMessageViewPlotOrigin dialog(nullptr);
  if (m_bOriginSet) {
    dialog.SetLatitude(m_dOriginLat);
    dialog.SetLongitude(m_dOriginLon);
    dialog.SetHeight(m_dOriginHeight);
  }
  if (dialog.DoModal() != IDOK) return;
  SetOrigin(dialog.GetLatitude(), dialog.GetLongitude(), dialog.GetHeight());
  RestartRecording();
}

void CSolutionPlotPaneSatelliteLocations::OnPlotZoomIn() { m_dRadius = std::max(m_dRadius * 0.5, 0.5); }
void CSolutionPlotPaneSatelliteLocations::OnPlotZoomOut() { m_dRadius = std::min(m_dRadius * 2.0, 20.0); }
void CSolutionPlotPaneSatelliteLocations::OnPlotClear() { OnPlotOriginHere(); }
void CSolutionPlotPaneSatelliteLocations::OnPlotBest() { m_nMode = PLOT_MODE_BEST; }
void CSolutionPlotPaneSatelliteLocations::OnPlotWorst() { m_nMode = PLOT_MODE_WORST; }
void CSolutionPlotPaneSatelliteLocations::OnPlotCurrent() { m_nMode = PLOT_MODE_CURRENT; }
