#include "toolkit/Draw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "toolkit/Markup.h"
#include "toolkit/Resources.h"

namespace {

TEST(Draw, BuffersGiveGdiStylePixelAccess) {
  CBufferDC dc(QSize(20, 10), ColorFromRef(RGB(0xF4, 0xF4, 0xF4)));
  EXPECT_EQ(dc.GetPixel(3, 3), RGB(0xF4, 0xF4, 0xF4));
  dc.SetPixel(3, 3, RGB(0x7E, 0x10, 0x20));
  EXPECT_EQ(dc.GetPixel(3, 3), RGB(0x7E, 0x10, 0x20));
  EXPECT_EQ(dc.GetPixel(20, 0), CLR_INVALID);
  dc.SetPixel(-1, 0, RGB(1, 2, 3));  // outside: ignored
  // Drawing and pixel access mix in one buffer.
  dc.Painter().fillRect(QRect(10, 0, 10, 10), Qt::black);
  EXPECT_EQ(dc.GetPixel(15, 5), RGB(0, 0, 0));
  dc.SetPixel(15, 5, RGB(255, 0, 0));
  dc.Painter().fillRect(QRect(0, 9, 2, 1), Qt::blue);
  const QImage& image = dc.Image();
  EXPECT_EQ(image.pixelColor(15, 5), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(1, 9), QColor(0, 0, 255));
}

TEST(Draw, GradientsEndInTheirColoursAndMasksCutPixels) {
  CBufferDC dc(QSize(10, 50));
  FillGradient(dc.Painter(), QRect(0, 0, 10, 50), ColorFromRef(RGB(255, 255, 255)), ColorFromRef(RGB(0xE9, 0xE9, 0xE9)));
  EXPECT_EQ(dc.GetPixel(5, 0), RGB(255, 255, 255));
  EXPECT_NEAR(GetRValue(dc.GetPixel(5, 49)), 0xE9, 1);
  EXPECT_GT(GetRValue(dc.GetPixel(5, 10)), GetRValue(dc.GetPixel(5, 40)));

  QImage icon(2, 1, QImage::Format_RGB32);
  icon.setPixel(0, 0, qRgb(192, 192, 192));  // the mask colour
  icon.setPixel(1, 0, qRgb(10, 20, 30));
  CBufferDC target(QSize(2, 1), Qt::white);
  DrawImageMasked(target.Painter(), QPoint(0, 0), icon, RGB(192, 192, 192));
  EXPECT_EQ(target.GetPixel(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(target.GetPixel(1, 0), RGB(10, 20, 30));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
}

}  // namespace

// A text colour is kept where it reads on its background, else made lighter or darker, keeping
// its hue, until it reads; black or white, whichever stands out more.
TEST(Draw, ReadableInksKeepTheirHueAndReachTheContrast) {
  struct Case {
    QColor ink, background;
    bool kept;
  };
  const Case cases[] = {
      {QColor(0, 0, 255), QColor(0x35, 0x35, 0x35), false},  // a light palette's link on a dark window
      {QColor(0, 0, 255), QColor(0xF0, 0xF0, 0xF0), true},
      {QColor(0xFF, 0xFF, 0xFF), QColor(0x00, 0xA0, 0x00), false},
      {QColor(0x90, 0x90, 0x90), QColor(0x80, 0x80, 0x80), false},
  };
  for (const Case& c : cases) {
    const QColor readable = ReadableOn(c.ink, c.background);
    EXPECT_GE(ContrastRatio(readable, c.background), 4.5) << c.ink.name().toStdString() << " on " << c.background.name().toStdString();
    if (c.kept) {
      EXPECT_EQ(readable, c.ink);
    } else if (c.ink.hslSaturation() > 0) {
      EXPECT_NEAR(readable.hslHue(), c.ink.hslHue(), 2);
    }
  }
  EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_EQ(InkOn(QColor(0x00, 0xA0, 0x00)), QColor(Qt::black));
  EXPECT_EQ(InkOn(QColor(0x00, 0x00, 0xFF)), QColor(Qt::white));
}

// Every way a window reaches an embedded image or text decodes it once, however often it asks:
// gauges, markup panes and panels ask with each message or paint, and a fast playback brings
// hundreds a second.
TEST(Resources, EachIsDecodedOnceHoweverOftenItIsAskedFor) {
  struct Way {
    const char* what;
    std::function<bool()> load;  // whether it found what it asked for
  };
  const Way ways[] = {
      {"an image by name", [] { return !toolkit::LoadImageResource("IDR_GAUGE_2_FACE").isNull(); }},
      {"an image by markup source", [] { return !toolkit::LoadImageSource("res://IDR_NAVIGATION_DUALFREQ").isNull(); }},
      {"an image by resource path", [] { return !toolkit::LoadImageSource(":/images/IDR_INFO_TIME.png").isNull(); }},
      {"an image strip", [] { return CImageList("IDB_REPORTSTATUS_ICONS", 13, 13, RGB(255, 0, 255)).GetImageCount() > 0; }},
      {"an image in markup",
       [] {
         markup::Context context;
         const auto image = context.Parse("<Image Source='res://IDR_CLOCK_FACE'/>");
         return image && image->Measure(QSizeF(200, 200), context.Env()).width() > 0;
       }},
      {"a text", [] { return !toolkit::LoadTextResource("DASHBOARD_PANE_CORVANTA").isEmpty(); }},
  };
  for (const Way& way : ways) {
    ASSERT_TRUE(way.load()) << way.what;
    const std::uint64_t decoded = toolkit::ResourceDecodeCount();
    for (int again = 0; again < 3; ++again) ASSERT_TRUE(way.load()) << way.what;
    EXPECT_EQ(toolkit::ResourceDecodeCount(), decoded) << way.what;
  }
  // What the resources do not hold stays nothing, and costs no decoding.
  const std::uint64_t decoded = toolkit::ResourceDecodeCount();
  EXPECT_TRUE(toolkit::LoadImageResource("NO_SUCH_IMAGE").isNull());
  EXPECT_TRUE(toolkit::LoadImageSource("https://example.invalid/a.png").isNull());
  EXPECT_TRUE(toolkit::LoadTextResource("NO_SUCH_TEXT").isEmpty());
  EXPECT_EQ(toolkit::ResourceDecodeCount(), decoded);
}
