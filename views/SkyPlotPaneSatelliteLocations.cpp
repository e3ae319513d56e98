#include "views/SkyPlotPaneSatelliteLocations.h"

#include <QFontMetrics>
#include <QLineF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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

// Where a satellite's number goes: on its disc, or, where it would cover a number already placed,
// beside the disc (right, left, below, above, then the corners, a label further out each round),
// always inside the scene. A number that finds no free place stays on its disc.
struct SkyPlotLabelPlace {
  QRect rect;
  bool beside = false;  // not on its own disc
};

SkyPlotLabelPlace PlaceSkyPlotLabel(const QRect& disc, const QSize& label, int sceneSize, const std::vector<QRect>& taken) {
  const QRect scene(0, 0, sceneSize, sceneSize);
  const auto vacant = [&](const QRect& r) {
    if (!scene.contains(r)) return false;
    return std::none_of(taken.begin(), taken.end(), [&](const QRect& t) { return t.adjusted(-1, -1, 1, 1).intersects(r); });
  };
  QRect centred(QPoint(0, 0), label);
  centred.moveCenter(disc.center());
  if (vacant(centred)) return {centred, false};
  constexpr int kGap = 1;
  for (int round = 0; round < 3; ++round) {
    const int right = disc.right() + 1 + kGap + round * label.width(), left = disc.left() - kGap - label.width() - round * label.width();
    const int below = disc.bottom() + 1 + kGap + round * label.height(), above = disc.top() - kGap - label.height() - round * label.height();
    const int middleX = centred.left(), middleY = centred.top();
    const QPoint places[] = {{right, middleY}, {left, middleY}, {middleX, below}, {middleX, above},
                             {right, below},   {left, below},   {right, above},  {left, above}};
    for (const QPoint& place : places) {
      const QRect r(place, label);
      if (vacant(r)) return {r, true};
    }
  }
  return {centred, false};
}

}  // namespace

SkyPlotSatellites& GetSkyPlotSatellites() {
  static SkyPlotSatellites table;
  return table;
}

CSkyPlotPaneSatelliteLocations::CSkyPlotPaneSatelliteLocations() {
  OnMessage(WM_SIZE, [this](WPARAM, LPARAM size) {
    // The rings and discs are laid out for the scene's size: a window that got a new size gets a
    // scene of its own size at once, not a small one until the next channel status.
    const unsigned side = static_cast<unsigned>(std::max(0, std::min(GET_X_LPARAM(size), GET_Y_LPARAM(size))));
    if (side > 0 && side != m_nSceneSize) BuildScene();
    else Invalidate(FALSE);
    return 0;
  });
}

CSkyPlotPaneSatelliteLocations::~CSkyPlotPaneSatelliteLocations() { DestroyWindow(); }

BOOL CSkyPlotPaneSatelliteLocations::CreatePane(CWnd* parent) {
  if (!Create(parent, 0, QRect(), true)) return FALSE;
  GetWidget()->setMinimumSize(SKYPLOT_LEAST_SIDE, SKYPLOT_LEAST_SIDE);
  // The scene's tooltips (id, elevation, azimuth) follow the mouse.
  markup::InstallToolTips(GetWidget(), [this] { return GetScene(); });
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
  } else if (name == "[CVSATLIST1B]") {
    m_pWaitingList = std::make_unique<CTVXVeviROPacket>(packet);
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
  m_pWaitingList.reset();
  BuildScene();
}

void CSkyPlotPaneSatelliteLocations::ClearCorrectionSatellites() {
  GetSkyPlotSatellites().nCorvanta = 0;
  m_pWaitingList.reset();
  BuildScene();
}

void CSkyPlotPaneSatelliteLocations::OnPosition(const CTVXVeviROPacket& packet) {
  CKivoPVT1B pvt;
  if (!pvt.Decode(packet.GetDataPtr(), packet.GetLength())) return;
  if (pvt.IsNavValid()) {
    m_dLatitude = pvt.GetLatitude();
    m_dLongitude = pvt.GetLongitude();
    m_bPositionKnown = true;
    if (const std::unique_ptr<CTVXVeviROPacket> waiting = std::move(m_pWaitingList)) OnCorvantaSatellites(*waiting);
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
  // Seen at once, not a channel status later: the list comes seldom, or only when asked.
  BuildScene();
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
  SceneChanged();
  if (IsWindow()) Invalidate(FALSE);
}

unsigned CSkyPlotPaneSatelliteLocations::GetSceneSize() const {
  MakeSceneIfChanged();
  return m_nSceneSize;
}

void CSkyPlotPaneSatelliteLocations::MakeScene() {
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
        // The discs in the table's order; the numbers after them, in a layer of their own, so a
        // disc drawn later never hides one. A number that would cover another moves beside its
        // disc; one moved, or left on a disc that a later one covers, shows on its own colour.
        struct Marker {
          QRect disc;
          unsigned colour;
          unsigned id;
          std::string tip;
        };
        std::vector<Marker> markers;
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
          const std::string tip = FormatString("PRN %u&#10;Elev: %d&#10;Azim: %d", static_cast<unsigned>(s.nId), s.nElevation, s.nAzimuth);
          markers.push_back({QRect(left, top, static_cast<int>(MARKER_SIZE), static_cast<int>(MARKER_SIZE)), colour,
                             static_cast<unsigned>(s.nId), tip});
          text += FormatString("<Grid Canvas.Left='%d' Canvas.Top='%d' Width='%u' Height='%u'>", left, top, MARKER_SIZE,
                               MARKER_SIZE);
          text += FormatString("<Ellipse Width='%u' Height='%u' Fill='#%06x' ToolTip='%s'/></Grid>", MARKER_SIZE, MARKER_SIZE,
                               colour, tip.c_str());
        }
        std::string labels = FormatString("<Canvas x:Name='Labels' Width='%u' Height='%u'>", size, size);
        std::vector<QRect> placed;
        QFont numbers = Env().defaultFont;
        numbers.setBold(true);
        const QFontMetrics metrics(numbers);
        for (std::size_t i = 0; i < markers.size(); ++i) {
          const Marker& m = markers[i];
          const QString number = QString::number(m.id);
          const SkyPlotLabelPlace place = PlaceSkyPlotLabel(m.disc, QSize(metrics.horizontalAdvance(number) + 4, metrics.height()),
                                                           static_cast<int>(size), placed);
          const QRect& label = place.rect;
          placed.push_back(label);
          const bool covered = std::any_of(markers.begin() + static_cast<std::ptrdiff_t>(i) + 1, markers.end(), [&](const Marker& later) {
            return QLineF(later.disc.center(), m.disc.center()).length() < MARKER_SIZE / 2.0;
          });
          const std::string back = place.beside || covered ? FormatString(" Background='#%06x'", m.colour) : std::string();
          labels += FormatString("<Border Canvas.Left='%d' Canvas.Top='%d' Width='%d' Height='%d'%s>", label.left(), label.top(),
                                 label.width(), label.height(), back.c_str());
          // The number in black or white, whichever stands out more on its group's colour (white
          // hardly shows on the GPS green and the SBAS orange), and bold, so its strokes carry
          // the whole ink.
          const QColor ink = InkOn(QColor(QRgb(m.colour)));
          labels += FormatString(
              "<TextBlock VerticalAlignment='Center' HorizontalAlignment='Center' Text='%u' Foreground='%s' FontWeight='Bold' "
              "ToolTip='%s'/>"
              "</Border>",
              m.id, ink.name().toStdString().c_str(), m.tip.c_str());
        }
        text += "</Canvas >" + labels + "</Canvas></Grid>";
        SetScene(QString::fromUtf8(text.c_str()));
      },
      kSupportText);
}

void CSkyPlotPaneSatelliteLocations::OnPaint(QPainter& painter) {
  const QRect client = GetClientRect();
  FillGradient(painter, client, QColor(0xFF, 0xFF, 0xFF), QColor(0xE9, 0xE9, 0xE9));
  if (markup::Element* scene = GetScene()) Render(painter, *scene, client);
}
