#include "views/SkyPlotPaneSatelliteLocations.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <string>

#include "io/TVXVeviROPacket.h"
#include "messages/ByteCodec.h"
#include "messages/ConversionUtils.h"
#include "messages/KivoCHNLSTATUS1B.h"
#include "messages/KivoCVSATLIST1B.h"
#include "messages/KivoPVT1B.h"
#include "toolkit/Draw.h"
#include "views/base/ViewGuard.h"

namespace {

constexpr const char* kSupportText =
    "Error; please capture this message and send it to Talvex Technical Support for analysis.\n";

// Correction-satellite ids the plot keeps.
constexpr int kFirstCorvantaId = 320;
constexpr int kLastCorvantaId = 680;

// Signal codes of GLONASS C/A on G1 and G2.
bool IsGlonassCode(int code) { return code == 26 || code == 27; }

}  // namespace

SkyPlotSatellites& GetSkyPlotSatellites() {
  static SkyPlotSatellites table;
  return table;
}

CSkyPlotPaneSatelliteLocations::CSkyPlotPaneSatelliteLocations() {
  OnMessage(WM_SIZE, [this](WPARAM, LPARAM) {
    Invalidate(FALSE);
    return 0;
  });
}

CSkyPlotPaneSatelliteLocations::~CSkyPlotPaneSatelliteLocations() { DestroyWindow(); }

BOOL CSkyPlotPaneSatelliteLocations::CreatePane(CWnd* parent) {
  if (!Create(parent, 0, QRect(), true)) return FALSE;
  // The scene's tooltips (id, elevation, azimuth) follow the mouse.
  markup::InstallToolTips(GetWidget(), [this] { return m_pScene.get(); });
  return TRUE;
}

void CSkyPlotPaneSatelliteLocations::BuildSkyPlot(const CTVXVeviROPacket& packet) {
  const std::string name = packet.GetMessageName();
  const char* caption = "CSkyPlotPaneSatelliteLocations::BuildSkyPlot";
  if (name == "[CHNLSTATUS1B]") {
    RunGuarded(this, caption, [&] { OnChannelStatus(packet); }, "[CHNLSTATUS1B] exception\n");
  } else if (name == "[PVT1B]") {
    RunGuarded(this, caption, [&] { OnPosition(packet); }, "[PVT1B] exception\n");
  } else if (name == "[CVSATLIST1B]" && m_bPositionKnown) {
    RunGuarded(this, caption, [&] { OnCorvantaSatellites(packet); }, kSupportText);
  }
}

// The tracked run is rewritten; the correction run keeps its entries behind it, as many as still fit.
void CSkyPlotPaneSatelliteLocations::OnChannelStatus(const CTVXVeviROPacket& packet) {
  CKivoCHNLSTATUS1B status;
  if (!status.Decode(packet.GetDataPtr(), packet.GetLength())) return;
  SkyPlotSatellites& table = GetSkyPlotSatellites();
  std::array<SkyPlotSatellite, SKYPLOT_MAX_SATELLITES> corvanta{};
  const int corvantaCount = table.nCorvanta;
  std::copy_n(table.aEntries.begin() + table.nTracked, corvantaCount, corvanta.begin());
  int written = 0;
  for (int i = 0; i < status.GetSatBlockCount() && written < SKYPLOT_MAX_SATELLITES; ++i) {
    const ChnlStatusSatBlock* block = status.GetSatBlock(i);
    SkyPlotSatellite& entry = table.aEntries[static_cast<std::size_t>(written++)];
    entry.nId = block->GetPrn();
    entry.nElevation = block->GetElevation();
    entry.nAzimuth = block->GetAzimuth();
    const int channels = block->GetChnlBlockCount();
    entry.nCode = channels > 0 ? block->GetChnlBlock(channels - 1)->GetCode() : 0;
  }
  table.nTracked = written;
  table.nCorvanta = std::min(corvantaCount, SKYPLOT_MAX_SATELLITES - written);
  std::copy_n(corvanta.begin(), table.nCorvanta, table.aEntries.begin() + written);
  // Rebuilt also when the receiver tracks nothing now: the satellites it lost leave the plot.
  BuildScene();
}

void CSkyPlotPaneSatelliteLocations::ClearSatellites() {
  GetSkyPlotSatellites() = {};
  m_bPositionKnown = false;
  BuildScene();
}

void CSkyPlotPaneSatelliteLocations::ClearCorrectionSatellites() {
  GetSkyPlotSatellites().nCorvanta = 0;
  BuildScene();
}

void CSkyPlotPaneSatelliteLocations::OnPosition(const CTVXVeviROPacket& packet) {
  CKivoPVT1B pvt;
  if (!pvt.Decode(packet.GetDataPtr(), packet.GetLength())) return;
  if (pvt.IsNavValid()) {
    m_dLatitude = pvt.GetLatitude();
    m_dLongitude = pvt.GetLongitude();
    m_bPositionKnown = true;
  } else {
    m_bPositionKnown = false;
  }
}

void CSkyPlotPaneSatelliteLocations::OnCorvantaSatellites(const CTVXVeviROPacket& packet) {
  CKivoCVSATLIST1B list;
  if (!list.Decode(packet.GetDataPtr(), packet.GetLength())) return;
  SkyPlotSatellites& table = GetSkyPlotSatellites();
  int written = 0;
  for (int i = 0; i < list.GetSatBlockCount() && table.nTracked + written < SKYPLOT_MAX_SATELLITES; ++i) {
    const CvSatBlock* block = list.GetSatBlock(i);
    const int id = block->GetSatId();
    if (id < kFirstCorvantaId || id > kLastCorvantaId || block->GetLook() == 0) continue;
    int azimuth = 0;
    // A satellite whose direction cannot be worked out is left out rather than put anywhere.
    if (!CorvantaAzimuth(m_dLatitude, m_dLongitude, block->GetLongitude(), azimuth)) continue;
    SkyPlotSatellite& entry = table.aEntries[static_cast<std::size_t>(table.nTracked + written++)];
    entry.nId = id;
    entry.nElevation = block->GetLook();
    entry.nAzimuth = azimuth;
    entry.nCode = 0;
  }
  table.nCorvanta = written;
}

// A satellite over the equator seen from latitude phi, dl degrees of longitude west of the
// receiver: azimuth 180 + atan(tan(dl) / sin(phi)) in the northern hemisphere, 180 less in the
// southern. On the equator itself sin(phi) is 0 and the quotient is no number (or infinite): the
// azimuth is then the value the formula tends to from just north of the equator, due west for a
// satellite west of the receiver (270), due east for one east of it (90) and due south for one
// straight overhead (180, where the azimuth does not move the marker off the centre).
bool CSkyPlotPaneSatelliteLocations::CorvantaAzimuth(double latitude, double longitude, double satelliteLongitude,
                                                     int& azimuth) {
  if (!std::isfinite(latitude) || !std::isfinite(longitude) || !std::isfinite(satelliteLongitude)) return false;
  const double dl = (longitude - satelliteLongitude) / DEGREES_PER_RADIAN;
  const double sinLat = std::sin(latitude / DEGREES_PER_RADIAN);
  const double tanDl = std::tan(dl);
  double a = 0;
  if (sinLat == 0.0) {
    a = tanDl > 0 ? 270.0 : tanDl < 0 ? 90.0 : 180.0;
  } else {
    a = 180.0 + DEGREES_PER_RADIAN * std::atan(tanDl / sinLat);
    if (latitude < 0) a -= 180.0;
    if (a < 0) a += 360.0;
  }
  if (!std::isfinite(a)) return false;
  azimuth = static_cast<int>(a) % 360;
  return true;
}

unsigned CSkyPlotPaneSatelliteLocations::HorizonDiameter(unsigned size) { return size > MARKER_SIZE ? size - MARKER_SIZE : 0; }

bool CSkyPlotPaneSatelliteLocations::PlaceMarker(int elevation, int azimuth, unsigned size, int& left, int& top) {
  const double r = (90.0 - elevation) / 90.0;
  const double x = r * std::sin(azimuth / 57.2957795130823);
  const double y = r * std::cos(azimuth / 57.2957795130823);
  const double horizon = HorizonDiameter(size) / 2.0;
  const double l = size / 2.0 + x * horizon;
  const double t = size / 2.0 - y * horizon;
  if (!std::isfinite(l) || !std::isfinite(t)) return false;
  // The disc is centred on the satellite's point, so one on the horizon sits on the outer ring,
  // and the half disc beyond the ring still lies in the scene.
  left = static_cast<int>(l) - static_cast<int>(MARKER_SIZE / 2);
  top = static_cast<int>(t) - static_cast<int>(MARKER_SIZE / 2);
  return true;
}

void CSkyPlotPaneSatelliteLocations::BuildScene() {
  RunGuarded(
      this, "CSkyPlotPaneSatelliteLocations::BuildScene",
      [&] {
        unsigned size = DEFAULT_SIZE;
        const QRect rect = IsWindow() ? GetClientRect() : QRect();
        if (rect.height() > 0) size = static_cast<unsigned>(std::max(0, std::min(rect.width(), rect.height())));
        m_nSceneSize = size;
        std::string text = FormatString("<Grid Width='%u' Height='%u'>", size, size);
        const unsigned horizon = HorizonDiameter(size);
        for (unsigned ring : {horizon, 2 * horizon / 3, horizon / 3})
          text += FormatString("<Ellipse Width='%u' Height='%u' StrokeThickness='%u' Stroke='#cdcdcd'/>", ring, ring, 4u);
        text += FormatString("<Rectangle Width='%u' Height='%u' Fill='#cdcdcd'/>", 4u, horizon);
        text += FormatString("<Rectangle Width='%u' Height='%u' Fill='#cdcdcd'/>", horizon, 4u);
        text += FormatString("<Canvas x:Name='Content' Width='%u' Height='%u'>", size, size);
        const SkyPlotSatellites& table = GetSkyPlotSatellites();
        for (int i = 0; i < table.nTracked + table.nCorvanta; ++i) {
          const SkyPlotSatellite& s = table.aEntries[static_cast<std::size_t>(i)];
          unsigned colour = 0;
          bool show = false;
          if (IsGlonassCode(s.nCode)) colour = 0x408080, show = m_bShowGlonass;
          else if (s.nId < 120) colour = 0x00A000, show = m_bShowGps;
          else if (s.nId < kFirstCorvantaId) colour = 0xFF8040, show = m_bShowSbas;
          else colour = 0x0000FF, show = m_bShowCorvanta;
          int left = 0, top = 0;
          if (!show || !PlaceMarker(s.nElevation, s.nAzimuth, size, left, top)) continue;
          text += FormatString("<Grid Canvas.Left='%d' Canvas.Top='%d' Width='%u' Height='%u'>", left, top, MARKER_SIZE,
                               MARKER_SIZE);
          text += FormatString("<Ellipse Width='%u' Height='%u' Fill='#%06x'/>", MARKER_SIZE, MARKER_SIZE, colour);
          text += FormatString(
              "<TextBlock VerticalAlignment='Center' HorizontalAlignment='Center' Text='%u' Foreground='White' "
              "ToolTip='PRN %u&#10;Elev: %d&#10;Azim: %d'/></Grid>",
              static_cast<unsigned>(s.nId), static_cast<unsigned>(s.nId), s.nElevation, s.nAzimuth);
        }
        text += "</Canvas ></Grid>";
        m_strScene = QString::fromUtf8(text.c_str());
        m_pScene.reset();
        m_pScene = Parse(m_strScene);
        if (IsWindow()) Invalidate(FALSE);
      },
      kSupportText);
}

void CSkyPlotPaneSatelliteLocations::OnPaint(QPainter& painter) {
  const QRect client = GetClientRect();
  FillGradient(painter, client, QColor(0xFF, 0xFF, 0xFF), QColor(0xE9, 0xE9, 0xE9));
  if (m_pScene) Render(painter, *m_pScene, client);
}
