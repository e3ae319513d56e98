// The solution plot's scene as text, its conversion to local east and north checked against an
// independent one, its zoom, selections and ring; the two settings dialogs; a markup pane whose
// painting fails.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cmath>

#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/views/ViewTestSupport.h"
#include "views/MarkupPane.h"
#include "views/MessageViewPlotOrigin.h"
#include "views/MessageViewPlotRadius.h"
#include "views/SolutionPlotPaneSatelliteLocations.h"

namespace {

constexpr double kA = 6378137.0, kE2 = 0.006694379990141317, kRad = M_PI / 180.0;

// Latitude and longitude (degrees) of a point east and north metres from an origin, from the
// ellipsoid's meridian and prime-vertical radii of curvature (no ECEF on this road).
void Offset(double lat, double lon, double east, double north, double& outLat, double& outLon) {
  const double s = std::sin(lat * kRad), w = std::sqrt(1 - kE2 * s * s);
  const double meridian = kA * (1 - kE2) / (w * w * w), primeVertical = kA / w;
  outLat = lat + north / meridian / kRad;
  outLon = lon + east / (primeVertical * std::cos(lat * kRad)) / kRad;
}

std::string Marker(int left, int top, int size, const char* colour) {
  return "<Ellipse Canvas.Left='" + std::to_string(left) + "' Canvas.Top='" + std::to_string(top) + "' Width='" +
         std::to_string(size) + "' Height='" + std::to_string(size) + "' Fill='#" + colour + "'/>";
}

int Count(const QString& scene, const QString& what) { return static_cast<int>(scene.count(what)); }

class SolutionPlotTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_host.Create(nullptr, 0, QRect(0, 0, 800, 600), false));
    ASSERT_TRUE(m_plot.CreatePaneWindow(&m_host));
    m_plot.MoveWindow(0, 0, 400, 300);
  }
  // A point east and north metres from the origin of the test (and up metres above it).
  void Add(double east, double north, double up = 0) {
    double lat = 0, lon = 0;
    Offset(kLat, kLon, east, north, lat, lon);
    m_plot.AddPosition(lat, lon, kHeight + up);
  }
  QString Scene() {
    m_plot.BuildScene();
    return m_plot.GetSceneMarkup();
  }

  static constexpr double kLat = 45.0, kLon = -122.0, kHeight = 100.0;
  CFakeShell m_shell;
  CWnd m_host;
  CSolutionPlotPaneSatelliteLocations m_plot;
};

}  // namespace

TEST_F(SolutionPlotTest, TheEmptyPlotShowsRingsCrossAndRadius) {
  EXPECT_EQ(Scene(),
            "<Grid Width='300' Height='300'>"
            "<Ellipse Width='300' Height='300' StrokeThickness='2' Stroke='#cdcdcd'/>"
            "<Ellipse Width='200' Height='200' StrokeThickness='2' Stroke='#cdcdcd'/>"
            "<Ellipse Width='100' Height='100' StrokeThickness='2' Stroke='#cdcdcd'/>"
            "<TextBlock FontSize='12' TextAlignment='Left' Foreground='#666666'>Radius: 2.0 m</TextBlock>"
            "<Rectangle Width='2' Height='300' Fill='#cdcdcd'/><Rectangle Width='300' Height='2' Fill='#cdcdcd'/>"
            "<Canvas x:Name='Content' Width='300' Height='300'></Canvas ></Grid>");
  ASSERT_NE(m_plot.GetScene(), nullptr);
  EXPECT_NE(m_plot.GetScene()->FindElementByName("Content"), nullptr);
}

TEST_F(SolutionPlotTest, PointsAreLocalEastRightAndNorthUpWhateverTheirHeight) {
  Add(0, 0);  // the origin: no marker
  EXPECT_EQ(Count(Scene(), "<Ellipse Canvas"), 0);
  EXPECT_TRUE(m_plot.IsOriginSet());

  struct Case {
    double east, north, up;
    int left, top;
  };
  // Radius 2 m over 150 pixels: 75 pixels a metre from the centre (150, 150), truncated.
  const Case cases[] = {
      {0.5, 0.9, 0, 187, 82},      // north-east: right and up
      {-0.7, -1.3, 0, 97, 247},    // south-west: left and down
      {0.5, 0.9, 30, 187, 82},     // 30 m higher: the same place
      {5, 5, 0, 300, 0},           // beyond the radius: clamped per axis into the corner
      {-0.9, 0.1, -40, 82, 142},   // lower and west
  };
  for (const Case& c : cases) {
    Add(c.east, c.north, c.up);
    const QString scene = Scene();
    EXPECT_TRUE(scene.contains(QString::fromStdString(Marker(c.left, c.top, 2, "000000")))) << c.east << " " << c.north << " " << c.up;
    EXPECT_TRUE(scene.endsWith(QString::fromStdString(Marker(c.left, c.top, 8, "ffff00") + "</Canvas ></Grid>"))) << c.east;
  }
  EXPECT_EQ(m_plot.GetCount(), 5);
  EXPECT_EQ(Count(Scene(), "Fill='#000000'"), 5);
}

// A position that is not a number is no place: a first one does not become the origin (every
// later fix would be drawn off the plot), a later one adds no point, and the scene never converts
// one to a pixel.
TEST_F(SolutionPlotTest, PositionsThatAreNoNumberAreLeftOut) {
  const double nan = std::nan("");
  m_plot.AddPosition(nan, kLon, kHeight);
  m_plot.AddPosition(kLat, INFINITY, kHeight);
  m_plot.AddPosition(kLat, kLon, -INFINITY);
  EXPECT_FALSE(m_plot.IsOriginSet());
  Add(0, 0);
  EXPECT_TRUE(m_plot.IsOriginSet());
  EXPECT_EQ(m_plot.GetOriginLatitude(), kLat);
  m_plot.AddPosition(kLat, nan, kHeight);
  EXPECT_EQ(m_plot.GetCount(), 0);
  Add(0.5, 0.9);
  EXPECT_EQ(m_plot.GetCount(), 1);
  EXPECT_TRUE(Scene().contains(QString::fromStdString(Marker(187, 82, 2, "000000"))));
}

TEST_F(SolutionPlotTest, ZoomHalvesAndDoublesWithinHalfAMetreAndTwentyMetres) {
  const double in[] = {1, 0.5, 0.5};
  for (double r : in) {
    m_plot.OnPlotZoomIn();
    EXPECT_DOUBLE_EQ(m_plot.GetRadius(), r);
  }
  m_plot.SetRadius(2);
  const double out[] = {4, 8, 16, 20, 20};
  for (double r : out) {
    m_plot.OnPlotZoomOut();
    EXPECT_DOUBLE_EQ(m_plot.GetRadius(), r);
  }
  const double fromTwenty[] = {10, 5, 2.5, 1.25, 0.625, 0.5};
  for (double r : fromTwenty) {
    m_plot.OnPlotZoomIn();
    EXPECT_DOUBLE_EQ(m_plot.GetRadius(), r);
  }
  // A change shows with the next scene: the radius text and the pixel scale.
  Add(0, 0);
  Add(0.255, 0.001);  // 0.51 of the radius east: 76.5 pixels right; 0.3 up
  EXPECT_TRUE(Scene().contains("Radius: 0.5 m"));
  EXPECT_TRUE(Scene().contains(QString::fromStdString(Marker(226, 149, 2, "000000"))));
}

TEST_F(SolutionPlotTest, BestAndWorstKeepTheNearestAndFarthestOnceFull) {
  Add(0, 0);
  for (int i = 0; i < 5; ++i) Add(1.01, 0.01);
  // With fewer than 299 points both selections equal the ring.
  const QString current = Scene();
  m_plot.OnPlotBest();
  EXPECT_EQ(Scene(), current);
  m_plot.OnPlotWorst();
  EXPECT_EQ(Scene(), current);

  for (int i = 5; i < 299; ++i) Add(1.01, 0.01);
  Add(0.11, 0.01);  // nearer than all: replaces the first best entry, no worst one
  Add(1.51, 0.01);  // farther than all: replaces the first worst entry, no best one
  m_plot.OnPlotBest();
  QString scene = Scene();
  EXPECT_EQ(Count(scene, "Fill='#000000'"), 299);
  EXPECT_TRUE(scene.contains(QString::fromStdString(Marker(158, 149, 2, "000000"))));
  EXPECT_FALSE(scene.contains(QString::fromStdString(Marker(263, 149, 2, "000000"))));
  m_plot.OnPlotWorst();
  scene = Scene();
  EXPECT_EQ(Count(scene, "Fill='#000000'"), 299);
  EXPECT_FALSE(scene.contains(QString::fromStdString(Marker(158, 149, 2, "000000"))));
  EXPECT_TRUE(scene.contains(QString::fromStdString(Marker(263, 149, 2, "000000"))));
  // The newest solution is marked in every selection.
  EXPECT_TRUE(scene.contains(QString::fromStdString(Marker(263, 149, 8, "ffff00"))));
  m_plot.OnPlotCurrent();
  EXPECT_EQ(Count(Scene(), "Fill='#000000'"), 300);
}

TEST_F(SolutionPlotTest, AfterTheRingWrapsEverySlotIsDrawnAndTheNewestIsMarked) {
  m_plot.SetRadius(20);
  Add(0, 0);
  // 305 points 1 cm apart going east: the ring keeps the last 300 (6 cm to 3.05 m).
  for (int i = 1; i <= 305; ++i) Add(i * 0.01, 0.1);
  const QString scene = Scene();
  EXPECT_EQ(m_plot.GetCount(), 300);
  EXPECT_EQ(Count(scene, "Fill='#000000'"), 300);
  EXPECT_EQ(Count(scene, "Fill='#ffff00'"), 1);
  // 3.05 m of 20 m over 150 pixels: 22.875 pixels right of the centre, 0.75 up.
  EXPECT_TRUE(scene.contains(QString::fromStdString(Marker(172, 149, 8, "ffff00"))));
  EXPECT_TRUE(scene.contains(QString::fromStdString(Marker(172, 149, 2, "000000"))));

  // Clearing starts again: the next position is the new origin.
  m_plot.OnPlotClear();
  EXPECT_FALSE(m_plot.IsOriginSet());
  EXPECT_EQ(Count(Scene(), "<Ellipse Canvas"), 0);
  Add(1, 1);
  EXPECT_EQ(Count(Scene(), "<Ellipse Canvas"), 0);
  Add(1.01, 0.99);  // 0.01 east and 0.01 south of the new origin
  EXPECT_TRUE(Scene().contains(QString::fromStdString(Marker(150, 150, 8, "ffff00"))));
}

TEST(PlotRadiusDialog, ListsHalfMetresSelectsTheRoundedRadiusAndRefusesZeroOrLess) {
  CFakeShell shell;
  ScriptedMessageBoxes boxes;
  struct Case {
    double radius;
    const char* selected;
  };
  const Case cases[] = {{2, "2.0"}, {20, "20.0"}, {1.25, "1.0"}, {7.5, "8.0"}};
  for (const Case& c : cases) {
    CMessageViewPlotRadius dialog(nullptr, c.radius);
    ASSERT_TRUE(dialog.Create());
    ASSERT_EQ(dialog.RadiusList().GetCount(), 40);
    EXPECT_EQ(dialog.RadiusList().GetLBText(0), "0.5");
    EXPECT_EQ(dialog.RadiusList().GetLBText(39), "20.0");
    EXPECT_EQ(dialog.RadiusList().GetWindowText(), c.selected) << c.radius;
  }

  struct Typed {
    const char* text;
    bool accepted;
    double radius;
  };
  const Typed typed[] = {{"3.3", true, 3.3}, {"7.5 m", true, 7.5}, {"0", false, 2}, {"-4", false, 2}, {"abc", false, 2}, {"", false, 2}};
  for (const Typed& t : typed) {
    boxes.Clear();
    CMessageViewPlotRadius dialog(nullptr, 2);
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow(SW_SHOW);
    dialog.RadiusList().SetWindowText(t.text);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_DOUBLE_EQ(dialog.GetRadius(), t.radius) << t.text;
    EXPECT_EQ(dialog.IsWindowVisible() == FALSE, t.accepted) << t.text;
    if (t.accepted) {
      EXPECT_EQ(boxes.Count(), 0u) << t.text;
    } else {
      ASSERT_EQ(boxes.Count(), 1u) << t.text;
      EXPECT_EQ(boxes.Last().text, PLOT_RADIUS_REFUSED_TEXT);
      EXPECT_EQ(boxes.Last().owner, dialog.GetSafeHwnd());
    }
  }
}

TEST(PlotOriginDialog, ShowsTheOriginGivenAndReadsTheControlOnOk) {
  CFakeShell shell;
  {
    CMessageViewPlotOrigin dialog(nullptr);
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow(SW_SHOW);
    EXPECT_DOUBLE_EQ(dialog.LatLonControl().GetLatitude(), 0);
    EXPECT_DOUBLE_EQ(dialog.LatLonControl().GetLongitude(), 0);
    EXPECT_DOUBLE_EQ(dialog.LatLonControl().GetHeight(), 0);
  }
  CMessageViewPlotOrigin dialog(nullptr);
  dialog.SetLatitude(-33.5);
  dialog.SetLongitude(151.25);
  dialog.SetHeight(-12.5);
  ASSERT_TRUE(dialog.Create());
  dialog.ShowWindow(SW_SHOW);
  EXPECT_DOUBLE_EQ(dialog.LatLonControl().GetLatitude(), -33.5);
  dialog.LatLonControl().SetLongitude(10.5);
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_DOUBLE_EQ(dialog.GetLongitude(), 151.25);  // Cancel reads nothing
  dialog.ShowWindow(SW_SHOW);
  dialog.LatLonControl().SetLongitude(10.5);
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_DOUBLE_EQ(dialog.GetLatitude(), -33.5);
  EXPECT_DOUBLE_EQ(dialog.GetLongitude(), 10.5);
  EXPECT_DOUBLE_EQ(dialog.GetHeight(), -12.5);
}

namespace {

class CFailingPane : public CMarkupPane {
 public:
  CFailingPane() : CMarkupPane("PVT_PANE_ANTENNA", QSize(10, 10)) {}
  QString FormatMarkup() override { throw std::runtime_error("no"); }
};

}  // namespace

TEST(MarkupPane, APaintingFailureIsReportedAndThePaneStaysUsable) {
  CFakeShell shell;
  ScriptedMessageBoxes boxes;
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 300, 200), false));
  CFailingPane pane;
  ASSERT_TRUE(pane.CreatePaneWindow(&host));
  pane.MoveWindow(0, 0, 200, 100);
  pane.GetWidget()->grab();
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Last().caption, "CFailingPane::OnPaint");
  EXPECT_EQ(boxes.Last().text, "last chance exception\n");
  EXPECT_EQ(boxes.Last().type, MB_OK | MB_ICONWARNING);
  pane.GetWidget()->grab();
  EXPECT_EQ(boxes.Count(), 2u);
}
