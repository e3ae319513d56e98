/*
 * Exercises the info panel at two levels: free functions that place the gauge marker, pick the
 * status image, compute the clock hands and draw lines into a QImage, and a real CInfoPanel driven
 * by window messages. The panel tests send the address of a string or summary in lParam, then read
 * the outcome from the markup tree, the getters or a rendered picture. The line tests start from a
 * canvas of one odd colour, so the pixels a line touched can be counted.
 */
#include "app/InfoPanel.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include <array>
#include <set>

#include "app/Resource.h"
#include "tests/common/Screenshot.h"

namespace {

constexpr COLORREF kLine = 0x7E7E7E;
constexpr COLORREF kBack = 0xF4F4F4;
// Lines blend two greys, whose channels stay equal; this colour's channels differ. Its alpha is
// 0xFF because pixel() returns that for an RGB32 image.
constexpr QRgb kCanvas = 0xFF123456;  // a colour no line pixel can take

QImage Canvas() {
  QImage image(24, 24, QImage::Format_RGB32);
  image.fill(kCanvas);
  return image;
}

std::set<std::pair<int, int>> Changed(const QImage& image) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != kCanvas) out.insert({x, y});
    }
  }
  return out;
}

QRgb Rgb(COLORREF c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

TEST(InfoPanelLogicTest, GaugeMarker) {
  struct Case {
    const char* age;
    int timeout;
    int marker;
  };
  // The marker is age * 140 / timeout held within 5 to 140; an empty age or a time-out of zero or
  // less gives 0. The age counts in whole seconds: 29.9 of 30 gives 29 * 140 / 30 = 135, where
  // 29.9 itself would give 139. Text that is no number lands at 5, like age zero.
  const Case cases[] = {{"15.0", 30, 70}, {"30.0", 30, 140}, {"60.0", 30, 140}, {"0.0", 30, 5}, {"", 30, 0},
                        {"10", 0, 0},     {"10", -5, 0},     {"abc", 30, 5},    {"29.9", 30, 135},
                        // Ages far beyond the time-out stay on the gauge (and convert without overflow).
                        {"2147483647", 1, 140}, {"99999999999", 1, 140}, {"-2147483647", 1, 5}};
  for (const Case& c : cases) EXPECT_EQ(CorrectionsGaugeMarker(c.age, c.timeout), c.marker) << c.age << " " << c.timeout;
}

TEST(InfoPanelLogicTest, StatusImage) {
  EXPECT_EQ(NavigationStatusImage("Nav valid: 3D: Dual freq"), "res://IDR_NAVIGATION_CORVANTA_ON");
  EXPECT_EQ(NavigationStatusImage("NAV VALID: 2D: Single freq"), "res://IDR_NAVIGATION_CORVANTA_ON");
  // This text contains the word valid too, so the choice has to rest on more than that word.
  EXPECT_EQ(NavigationStatusImage("Nav Not Valid"), "res://IDR_NAVIGATION_CORVANTA_OFF");
  EXPECT_EQ(NavigationStatusImage("No Status Available"), "res://IDR_NAVIGATION_CORVANTA_OFF");
}

TEST(InfoPanelLogicTest, ClockHands) {
  struct Case {
    const char* time;
    QPoint hour;
    QPoint minute;
  };
  const QPoint c(100, 50);
  // The hour hand is 10 long, the minute hand 15, and y grows downward. Offsets lose their
  // fraction before the centre is added: at 12:30 the hour hand stands at 15 degrees, offsets 2.59
  // and 9.66, so it ends at 100 + 2 = 102 and 50 - 9 = 41.
  const Case cases[] = {
      {"45000", {102, 41}, {100, 65}},  // 12:30: hour just past twelve, minute straight down
      {"0", {100, 40}, {100, 35}},      // midnight
      {"", {100, 40}, {100, 35}},       // no digits: 12:00
      {"10800", {110, 50}, {100, 35}},  // 03:00
      {"62100", {103, 59}, {115, 50}},  // 17:15 -> 5:15 on the dial
  };
  for (const Case& k : cases) {
    const ClockHands hands = ComputeClockHands(c, k.time);
    EXPECT_EQ(hands.hourEnd, k.hour) << k.time;
    EXPECT_EQ(hands.minuteEnd, k.minute) << k.time;
  }
}

TEST(InfoPanelLogicTest, AntiAliasedStraightLinesSetElevenPixels) {
  // Horizontal, vertical and diagonal lines hit pixels exactly, so nothing is blended: 5 to 15
  // with both ends makes 11 pixels.
  for (const QPoint end : {QPoint(15, 5), QPoint(5, 15), QPoint(15, 15)}) {
    QImage image = Canvas();
    DrawAntiAliasedLine(image, 5, 5, end.x(), end.y(), kLine, kBack);
    const auto changed = Changed(image);
    EXPECT_EQ(changed.size(), 11u) << end.x() << "," << end.y();
    for (const auto& [x, y] : changed) EXPECT_EQ(image.pixel(x, y), Rgb(kLine));
  }
}

TEST(InfoPanelLogicTest, AntiAliasedShallowLine) {
  QImage image = Canvas();
  DrawAntiAliasedLine(image, 0, 0, 10, 3, kLine, kBack);
  EXPECT_EQ(image.pixel(0, 0), Rgb(kLine));
  EXPECT_EQ(image.pixel(10, 3), Rgb(kLine));
  // Nine columns in between, each a blended pair stacked vertically.
  const auto changed = Changed(image);
  EXPECT_EQ(changed.size(), 2u + 18u);
  for (int x = 1; x <= 9; ++x) {
    int inColumn = 0;
    for (const auto& p : changed) inColumn += p.first == x;
    EXPECT_EQ(inColumn, 2) << x;
  }
  // First step: the error accumulator holds 3*65536/10 = 19660, weight 76; the background is
  // lighter than the line, so the main pixel takes 76/255 of the way from line to background.
  const int expectedMain = static_cast<int>(76 / 255.0 * (0xF4 - 0x7E) + 0x7E);
  // With 0x7E = 126 and 0xF4 = 244 the span is 118: the main pixel is 126 + 35.2, cut to 161, and
  // its partner 126 + 82.8, cut to 208.
  const int expectedPair = static_cast<int>((255 - 76) / 255.0 * (0xF4 - 0x7E) + 0x7E);
  EXPECT_EQ(qRed(image.pixel(1, 0)), expectedMain);
  EXPECT_EQ(qRed(image.pixel(1, 1)), expectedPair);
}

TEST(InfoPanelLogicTest, AntiAliasedSteepLineRunsDownwardFromEitherEnd) {
  QImage a = Canvas(), b = Canvas();
  DrawAntiAliasedLine(a, 2, 1, 6, 15, kLine, kBack);
  DrawAntiAliasedLine(b, 6, 15, 2, 1, kLine, kBack);
  // Rounding builds up from the starting end, so equal pictures need both calls to be drawn in the
  // same direction.
  EXPECT_EQ(a, b);
  const auto changed = Changed(a);
  EXPECT_EQ(changed.size(), 2u + 2u * 13u);
  for (int y = 2; y <= 14; ++y) {
    int inRow = 0;
    for (const auto& p : changed) inRow += p.second == y;
    EXPECT_EQ(inRow, 2) << y;
  }
  // A background of -1 blends with what is there: a pixel of weight 0 keeps the canvas colour.
  QImage c = Canvas();
  DrawAntiAliasedLine(c, 2, 1, 6, 15, kLine, 0xFFFFFFFFu);
  EXPECT_EQ(c.pixel(2, 1), Rgb(kLine));
  // Each row adds 4 * 65536 / 14 = 18724 to the accumulator. Row 8 is the seventh step, 131068:
  // one carry moves x from 2 to 3 and leaves 65532, weight 255. The main pixel (3, 8) is thus all
  // background: kBack in the first picture, the canvas colour in this one.
  EXPECT_EQ(a.pixel(3, 8), Rgb(kBack));
  EXPECT_EQ(c.pixel(3, 8), kCanvas);
  EXPECT_NE(c.pixel(3, 2), a.pixel(3, 2));
}

class InfoPanelTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(panel.Create(nullptr, 0, QRect(0, 0, 1000, 90))); }

  // The summary goes by address, so it has to live until SendMessage returns; a temporary argument
  // does.
  void SendSummary(const SInfoNavSummary& summary) {
    EXPECT_EQ(panel.SendMessage(WM_TVX_INFO_NAV_SUMMARY, 0, reinterpret_cast<LPARAM>(&summary)), 1);
  }

  // Values match fields by position, so their order must follow the struct. Other tests lean on
  // some: "Nav valid" switches the status image on, and 45000 seconds puts the clock at 12:30.
  static SInfoNavSummary KnownSummary() {
    return {"123.4567", "N  33° 51' 54.5136\"", "E 151° 12' 34.9884\"", "99.0000", "9", "12", "8", "1.6",
            "0.9",      "1.2", "RTK Fixed",          "Nav valid: 3D: Dual freq", "15.0", "45000", "2250"};
  }

  // Lists non-empty texts, a parent before its children. Callers join them with a bar so that a
  // searched phrase cannot span two neighbouring texts.
  static QStringList Texts(markup::Element& root) {
    QStringList out;
    std::function<void(markup::Element&)> walk = [&](markup::Element& e) {
      if (!e.Text().isEmpty()) out << e.Text();
      for (const auto& c : e.Children()) walk(*c);
    };
    walk(root);
    return out;
  }

  CInfoPanel panel;
};

TEST_F(InfoPanelTest, BuildsFourCardsAtCreation) {
  ASSERT_NE(panel.GetMarkupRoot(), nullptr);
  EXPECT_EQ(panel.GetMarkupRoot()->Children().size(), 4u);
  const QString all = Texts(*panel.GetMarkupRoot()).join("|");
  EXPECT_TRUE(all.contains("Rover Info"));
  EXPECT_TRUE(all.contains("none"));
  EXPECT_TRUE(all.contains("Time in UTC"));
  EXPECT_EQ(panel.GetStatusImage(), "res://IDR_NAVIGATION_CORVANTA_OFF");
}

TEST_F(InfoPanelTest, MessagesUpdateTheCards) {
  const QString rover = "RTK";
  EXPECT_EQ(panel.SendMessage(WM_TVX_INFO_ROVER_CORRECTIONS, 0, reinterpret_cast<LPARAM>(&rover)), 1);
  const QString base = "CMR+";
  EXPECT_EQ(panel.SendMessage(WM_TVX_INFO_RTK_ROLE, 1, reinterpret_cast<LPARAM>(&base)), 1);
  QString all = Texts(*panel.GetMarkupRoot()).join("|");
  EXPECT_TRUE(all.contains("Base Info"));
  EXPECT_TRUE(all.contains("CMR+"));
  EXPECT_FALSE(all.contains("Rover Info"));
  // Going back to role 0 with an empty string must bring back the "RTK" sent earlier, so the
  // base's text may not overwrite the rover's.
  const QString empty;
  panel.SendMessage(WM_TVX_INFO_RTK_ROLE, 0, reinterpret_cast<LPARAM>(&empty));
  all = Texts(*panel.GetMarkupRoot()).join("|");
  EXPECT_TRUE(all.contains("Rover Info"));
  EXPECT_TRUE(all.contains("RTK"));

  // The time-out alone rebuilds nothing; it shows with the next summary.
  const QString timeout = "60";
  // The old root is compared, not followed: the same address stands for a tree that was not
  // rebuilt.
  markup::Element* before = panel.GetMarkupRoot();
  EXPECT_EQ(panel.SendMessage(WM_TVX_INFO_CORRECTION_TIMEOUT, 0, reinterpret_cast<LPARAM>(&timeout)), 1);
  EXPECT_EQ(panel.GetMarkupRoot(), before);
  EXPECT_EQ(panel.GetCorrectionTimeout(), 60);
  SendSummary(KnownSummary());
  all = Texts(*panel.GetMarkupRoot()).join("|");
  EXPECT_TRUE(all.contains("60"));
  EXPECT_TRUE(all.contains("123.4567 m"));
  EXPECT_TRUE(all.contains("RTK Fixed"));
  EXPECT_TRUE(all.contains("2250"));
  EXPECT_EQ(panel.GetStatusImage(), "res://IDR_NAVIGATION_CORVANTA_ON");
  // A height the dashboard could not show (no number) shows no unit either.
  SInfoNavSummary noHeight = KnownSummary();
  noHeight.strHeight.clear();
  SendSummary(noHeight);
  all = Texts(*panel.GetMarkupRoot()).join("|");
  EXPECT_FALSE(all.contains(" m")) << all.toStdString();

  for (UINT message : {WM_TVX_INFO_RADIO_MODE, WM_TVX_INFO_RADIO_CHANNEL, WM_TVX_INFO_RADIO_NETID}) {
    const QString text = QString::number(message);
    EXPECT_EQ(panel.SendMessage(message, 0, reinterpret_cast<LPARAM>(&text)), 1);
  }
  EXPECT_EQ(panel.GetRadioMode(), QString::number(WM_TVX_INFO_RADIO_MODE));
  EXPECT_EQ(panel.GetRadioNetId(), QString::number(WM_TVX_INFO_RADIO_NETID));
}

TEST_F(InfoPanelTest, ReceiverTextIsShownAsTextNotMarkup) {
  auto texts = KnownSummary();
  // Both texts hold a bare ampersand, which is not valid markup, and tags that would add elements
  // if parsed; the tree must keep four cards and return the texts unchanged.
  texts.strNavText = "<TextBlock>injected</TextBlock> & <b>";
  texts.strStatus = "Nav valid & <Image Source='x'/>";
  SendSummary(texts);
  ASSERT_NE(panel.GetMarkupRoot(), nullptr);
  EXPECT_EQ(panel.GetMarkupRoot()->Children().size(), 4u);
  const QStringList all = Texts(*panel.GetMarkupRoot());
  EXPECT_TRUE(all.join("|").contains("<TextBlock>injected</TextBlock> & <b>"));
  EXPECT_TRUE(all.join("|").contains("Nav valid & <Image Source='x'/>"));
}

TEST_F(InfoPanelTest, ScreenshotOfAKnownSummary) {
  SendSummary(KnownSummary());
  const QImage image = panel.Render();
  ASSERT_EQ(image.size(), QSize(1000, 90));
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 2) {
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 50u);  // cards, text, icons, gauge: far from blank
  // The clock's hands are drawn in their grey on the face.
  markup::Element* clock = panel.GetMarkupRoot()->FindElementByName("Clock");
  ASSERT_NE(clock, nullptr);
  const QRect face = clock->Rect().toRect();
  ASSERT_TRUE(QRect(0, 0, 1000, 90).contains(face));
  // left + width is used because QRect::right() is one less. A face 50 wide starting at 10 gives
  // (10 + 10 + 50) / 2 - 1 = 34.
  const QPoint centre((face.left() + face.left() + face.width()) / 2 - 1, (face.top() + face.top() + face.height()) / 2 - 1);
  EXPECT_EQ(image.pixel(centre), qRgb(0x7E, 0x7E, 0x7E));
  EXPECT_EQ(image.pixel(centre + QPoint(0, 15)), qRgb(0x7E, 0x7E, 0x7E));  // 12:30: minute hand straight down
  const QPixmap shown = panel.GetWidget()->grab();
  EXPECT_EQ(shown.size(), QSize(1000, 90));
  EXPECT_FALSE(WriteScreenshot(shown.toImage(), "info_panel.png").isNull());
}

}  // namespace
