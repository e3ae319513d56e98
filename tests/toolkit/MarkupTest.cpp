/*
 * Takes markup templates through formatting, parsing, layout and painting, and checks the element
 * tree, the boxes and the pixels. Format fills a printf-style template and escapes the inserted
 * text, and Parse turns the result into a tree, or into null with an error kept in the context.
 * Render lays the tree out in the rectangle it is given and paints it, so the tests read Rect or
 * call HitTest only after it. The pointer from Parse owns the tree; the raw Element pointers the
 * tests hold are borrowed and last no longer than their root.
 */
#include "toolkit/Markup.h"
#include "toolkit/Resources.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using markup::Element;

// The information panel's card frame and Navigation card content, as the panel fills them.
const char* kCardFrame =
    " <Grid Margin = '10, 8, 4, 8' VerticalAlignment='Center' HorizontalAlignment='Left'>\t<Border Padding='5, 0, 5, 0' "
    "x:Name='Content' MinHeight='55'  BorderBrush='#cccccc' BorderThickness='1'>\t<Border.Background>\t<LinearGradientBrush "
    "EndPoint='0.5,1' StartPoint='0.5, 0'>\t<GradientStop Color='#f2f2f2' Offset='0'/>\t<GradientStop Color='#d3d3d3' "
    "Offset='1'/>\t</LinearGradientBrush>\t</Border.Background>\t </Border> <Border Margin='10, -8, 0, 0' "
    "VerticalAlignment='Top' HorizontalAlignment='Left' BorderBrush='#cccccc' BorderThickness='0'> "
    "\t<Border.Background>\t<LinearGradientBrush EndPoint='0.5,1' StartPoint='0.5, 0'>\t<GradientStop Color='#f8f8f8' "
    "Offset='0'/>\t<GradientStop Color='#f2f2f2' Offset='1'/>\t</LinearGradientBrush>\t</Border.Background>\t<StackPanel "
    "Orientation='Horizontal'><Image Source='res://%s'/>  <TextBlock Foreground='#003366' Padding='4, 2, 4, "
    "2'>%s</TextBlock></StackPanel> </Border> </Grid>";

const char* kNavigationContent =
    "<StackPanel Orientation='Horizontal'><Grid Margin='5' VerticalAlignment='Center' "
    "HorizontalAlignment='Center'><Grid.ColumnDefinitions><ColumnDefinition/><ColumnDefinition/><ColumnDefinition/></"
    "Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition/><RowDefinition/></Grid.RowDefinitions><TextBlock "
    "TextAlignment='Right' Foreground='#666666'>Status:</TextBlock><Image Margin='5, 0, 5, 0' Grid.Column='1' "
    "Source='%s'/><TextBlock Grid.Column='2' Foreground='#333333'>%s </TextBlock><TextBlock TextAlignment='Right' "
    "Grid.Row='1' Foreground='#666666'>Summary:</TextBlock><Image Margin='5, 0, 5, 0' Grid.Row='1' Grid.Column='1' "
    "Source='res://IDR_NAVIGATION_DUALFREQ'/><TextBlock  Grid.Row='1' Grid.Column='2' "
    "Foreground='#333333'>%s</TextBlock></Grid><Grid Margin='5' VerticalAlignment='Center' "
    "HorizontalAlignment='Center'><Grid.ColumnDefinitions><ColumnDefinition/><ColumnDefinition/></"
    "Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition/><RowDefinition/><RowDefinition/><RowDefinition/></"
    "Grid.RowDefinitions><TextBlock HorizontalAlignment='Left' Margin='5, 0, 5, 0' Foreground='#333333'>Corrections "
    "Age: %s</TextBlock><Canvas Height ='10' Width='120' Grid.Row='2'><Rectangle Height ='10' Width='%d' "
    "Stroke='#999999' Margin='5, 0, 5, 0'><Rectangle.Fill><LinearGradientBrush EndPoint='0,0.5' StartPoint='1, "
    "0.5'>\t<GradientStop Color='#f8f8f8' Offset='0'/>\t<GradientStop Color='#00ff00' "
    "Offset='1'/></LinearGradientBrush></Rectangle.Fill></Rectangle><Rectangle Grid.Row='3' Margin='5, 0, 5, 0' "
    "Canvas.Left='%d' Canvas.Bottom='2' Height='5' Width='5' Fill='Blue'/></Canvas><TextBlock "
    "HorizontalAlignment='Left' Grid.Row='3' Margin='5, 0, 5, 0' Foreground='#333333'>0</TextBlock><TextBlock "
    "HorizontalAlignment='Right' Grid.Row='3' Grid.Column='1' Margin='5, 0, 5, 0' "
    "Foreground='#333333'>%d</TextBlock><TextBlock HorizontalAlignment='Center' Grid.Row='3' Margin='5, 0, 5, 0' "
    "Foreground='#333333'>(in seconds)</TextBlock></Grid></StackPanel>";

markup::Context MakeContext() {
  markup::Context context;
  context.Env().loadImage = [](const QString& source) { return toolkit::LoadImageSource(source); };
  return context;
}

// Visits a parent before its children and the children in document order. OfType and TextElement
// rely on this order, and the visitor must not add or remove children while the loop runs over
// them.
void Walk(Element& e, const std::function<void(Element&)>& visit) {
  visit(e);
  for (const auto& c : e.Children()) Walk(*c, visit);
}

// The root itself is included when its type matches. Callers index the result, so its order is the
// order of the elements in the template.
std::vector<Element*> OfType(Element& root, const QString& type) {
  std::vector<Element*> found;
  Walk(root, [&](Element& e) {
    if (e.Type() == type) found.push_back(&e);
  });
  return found;
}

// The match is on the exact text, and the first one in document order wins; null when there is
// none.
Element* TextElement(Element& root, const QString& text) {
  Element* found = nullptr;
  Walk(root, [&](Element& e) {
    if (!found && e.Type() == "TextBlock" && e.Text() == text) found = &e;
  });
  return found;
}

// Whether some pixel of the box has the colour within a tolerance (text is anti-aliased, so
// only its core pixels carry the full colour).
bool HasPixelNear(const QImage& image, const QRect& box, QColor want, int tolerance) {
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The tolerance holds for each channel alone: #003366 within 0x30 accepts red up to 0x30,
      // green 0x03 to 0x63 and blue 0x36 to 0x96, which keeps the pale backgrounds out.
      if (std::abs(c.red() - want.red()) <= tolerance && std::abs(c.green() - want.green()) <= tolerance &&
          std::abs(c.blue() - want.blue()) <= tolerance)
        return true;
    }
  }
  return false;
}

TEST(Markup, NavigationCardRendersToPngWithTextAndGradientsInPlace) {
  markup::Context context = MakeContext();
  std::vector<QString> errors;
  context.SetErrorHandler([&](const QString& e) { errors.push_back(e); });

  // Three templates are parsed apart and joined into one tree: the content goes into the frame's
  // Content border, and the frame into this root.
  auto root = context.Parse("<StackPanel Orientation='Horizontal'></StackPanel>");
  auto frame = context.Parse(markup::Format(kCardFrame, "IDR_INFO_NAVIGATION", "Navigation"));
  auto content = context.Parse(markup::Format(kNavigationContent, "res://IDR_NAVIGATION_CORVANTA_ON", "RTK Fixed",
                                              "Nav valid: 3D: Dual freq", "15.0", 140, 70, 30));
  ASSERT_TRUE(root && frame && content) << context.LastError().toStdString();
  Element* slot = frame->FindElementByName("Content");
  ASSERT_NE(slot, nullptr);
  // The raw pointers are taken before the moves, since content and frame are empty afterwards;
  // root then owns everything they point to.
  Element* contentRoot = content.get();
  slot->AddChild(std::move(content));
  Element* card = frame.get();
  root->AddChild(std::move(frame));

  QImage image(640, 96, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The painter has a block of its own so that it is done with the image before the image is
    // saved.
    QPainter painter(&image);
    context.Render(painter, *root, QRectF(0, 0, image.width(), image.height()));
  }
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("navigation-card.png");
  ASSERT_TRUE(image.save(path));
  // PNG is lossless, so the exact colour checks below hold for the picture read back from disk.
  const QImage png(path);
  ASSERT_EQ(png.size(), QSize(640, 96));
  EXPECT_TRUE(errors.empty());

  // The card sits 10 px from the left, centred vertically, at least 55 px high.
  const QRect border = slot->Rect().toRect();
  EXPECT_EQ(card->Rect().left(), 10);
  EXPECT_EQ(border.left(), 10);
  EXPECT_GE(border.height(), 55);
  // The frame's margins of 8 above and 8 below are equal and leave the centre at 96 / 2 = 48; the
  // 2 allows for rounding.
  EXPECT_NEAR(border.center().y(), 48, 2);
  EXPECT_EQ(png.pixelColor(border.left(), border.center().y()), QColor("#cccccc"));
  // For a QRect, bottom() is the last row inside the box, so this reads the 1 px outline and not
  // the row under it.
  EXPECT_EQ(png.pixelColor(border.center().x(), border.bottom()), QColor("#cccccc"));

  // The content border's vertical gradient: #f2f2f2 at the top, #d3d3d3 at the bottom, read in
  // the right-hand padding where no child draws.
  const int x = border.right() - 3;
  const QColor top = png.pixelColor(x, border.top() + 2), bottom = png.pixelColor(x, border.bottom() - 2);
  // Two rows into a box at least 55 px high, the gradient has moved by about 2/55 of its 31
  // levels, roughly one, so a tolerance of 4 is enough.
  EXPECT_NEAR(top.red(), 0xf2, 4);
  EXPECT_NEAR(bottom.red(), 0xd3, 4);
  EXPECT_GT(top.red(), png.pixelColor(x, border.center().y()).red());
  EXPECT_GT(png.pixelColor(x, border.center().y()).red(), bottom.red());

  // The title rides 8 px above the border's top edge, in its colour #003366.
  Element* title = TextElement(*card, "Navigation");
  ASSERT_NE(title, nullptr);
  EXPECT_LT(title->Rect().top(), border.top());
  EXPECT_TRUE(HasPixelNear(png, title->Rect().toRect(), QColor("#003366"), 0x30));

  // Labels and values where the grid puts them: "Status:" left of its value, in their colours.
  Element* status = TextElement(*contentRoot, "Status:");
  // The template puts a space after this value, and TextElement compares exactly, so the lookup
  // also needs Text() to drop trailing white space.
  Element* value = TextElement(*contentRoot, "RTK Fixed");
  ASSERT_TRUE(status && value);
  EXPECT_LT(status->Rect().right(), value->Rect().left());
  EXPECT_EQ(status->Rect().top(), value->Rect().top());
  EXPECT_TRUE(border.contains(status->Rect().toRect()));
  EXPECT_TRUE(HasPixelNear(png, status->Rect().toRect(), QColor("#666666"), 0x20));
  EXPECT_TRUE(HasPixelNear(png, value->Rect().toRect(), QColor("#333333"), 0x20));
  EXPECT_TRUE(HasPixelNear(png, TextElement(*contentRoot, "Corrections Age: 15.0")->Rect().toRect(), QColor("#333333"), 0x20));

  // The age gauge: 140 x 10 with a #999999 outline, green at its left end fading to #f8f8f8 at
  // its right; the blue 5 x 5 marker 70 px along, 2 px above the canvas's bottom.
  const std::vector<Element*> rects = OfType(*contentRoot, "Rectangle");
  // Document order puts the gauge at 0 and the marker at 1.
  ASSERT_EQ(rects.size(), 2u);
  const QRect gauge = rects[0]->Rect().toRect();
  // The canvas is declared 120 wide, yet the gauge keeps its own 140: a canvas does not shrink its
  // children.
  EXPECT_EQ(gauge.size(), QSize(140, 10));
  EXPECT_EQ(png.pixelColor(gauge.left(), gauge.center().y()), QColor("#999999"));
  // Two pixels in from each end clears the outline. The gradient starts at the right, so offset 1,
  // the green, is at the left; there red is only about 248 * 2 / 140, or 4.
  const QColor left = png.pixelColor(gauge.left() + 2, gauge.center().y());
  const QColor right = png.pixelColor(gauge.right() - 2, gauge.center().y());
  EXPECT_GT(left.green(), 0xe0);
  EXPECT_LT(left.red(), 0x20);
  EXPECT_GT(right.red(), 0xe8);
  EXPECT_GT(right.blue(), 0xe8);
  const Element* canvas = rects[0]->Parent();
  const QRect marker = rects[1]->Rect().toRect();
  EXPECT_EQ(marker.size(), QSize(5, 5));
  // The marker's left margin of 5 adds to its Canvas.Left of 70.
  EXPECT_EQ(marker.left(), canvas->Rect().left() + 70 + 5);
  // bottom() of the whole-number QRect is its last row, while bottom() of the canvas's QRectF is
  // the edge below it; the + 1 brings the two to the same measure.
  EXPECT_EQ(marker.bottom() + 1, canvas->Rect().bottom() - 2);
  EXPECT_EQ(png.pixelColor(marker.center()), QColor(Qt::blue));

  // The status image: the ON picture's green body in the middle column.
  const std::vector<Element*> images = OfType(*contentRoot, "Image");
  ASSERT_EQ(images.size(), 2u);
  const QRect statusImage = images[0]->Rect().toRect();
  // The template gives the image no Width or Height, so the box takes its size from the picture.
  EXPECT_EQ(statusImage.size(), QSize(16, 16));
  EXPECT_GT(status->Rect().right(), statusImage.left() - 10);
  EXPECT_GT(png.pixelColor(statusImage.center()).green(), png.pixelColor(statusImage.center()).red() + 0x40);
}

TEST(Markup, MalformedTemplatesFailAndAreReportedOnce) {
  markup::Context context = MakeContext();
  int reports = 0;
  context.SetErrorHandler([&](const QString&) { ++reports; });
  // Each entry breaks a different rule, in order: a mismatched tag, an unknown element, an unknown
  // enum value, a five-digit colour, three margin numbers, a column in a row list, a missing
  // image, a width that is no number, an unknown attribute, two children in a Border, two roots,
  // and no markup at all.
  const char* bad[] = {
      "<StackPanel><TextBlock>unclosed</StackPanel>",
      "<StackPanel><Button/></StackPanel>",
      "<StackPanel Orientation='Diagonal'/>",
      "<TextBlock Foreground='#12345'>x</TextBlock>",
      "<Border Margin='1,2,3'/>",
      "<Grid><Grid.RowDefinitions><ColumnDefinition/></Grid.RowDefinitions></Grid>",
      "<Image Source='res://NO_SUCH_IMAGE'/>",
      "<Rectangle Width='ten'/>",
      "<StackPanel Colour='Red'/>",
      "<Border><TextBlock/><TextBlock/></Border>",
      "<StackPanel/><StackPanel/>",
      "",
  };
  // This markup is well formed and gives no Border more than one child, so depth alone is the
  // reason for refusing it.
  QString deep;
  for (int i = 0; i < 100; ++i) deep += "<Border>";
  for (int i = 0; i < 100; ++i) deep += "</Border>";
  EXPECT_EQ(context.Parse(deep), nullptr);
  for (const char* text : bad) {
    EXPECT_EQ(context.Parse(text), nullptr) << text;
    EXPECT_FALSE(context.LastError().isEmpty()) << text;
  }
  // Thirteen failures in a row, the deep one and the twelve listed, make one report, though
  // LastError is set for each listed one.
  EXPECT_EQ(reports, 1);
  // A good parse re-arms the report; the next failure is reported again, once.
  ASSERT_NE(context.Parse("<StackPanel/>"), nullptr);
  EXPECT_TRUE(context.LastError().isEmpty());
  EXPECT_EQ(context.Parse("<Nope/>"), nullptr);
  EXPECT_EQ(context.Parse("<Nope/>"), nullptr);
  EXPECT_EQ(reports, 2);
}

TEST(Markup, InsertedTextCannotChangeTheMarkup) {
  markup::Context context = MakeContext();
  // The text holds a closing tag, a whole element, both kinds of quote and an entity that is
  // already escaped, and it goes in once as an attribute value and once as element content.
  const char* hostile = "x</TextBlock><Image Source='res://IDR_CLOCK_FACE'/><TextBlock>&amp;' \"";
  auto root = context.Parse(markup::Format("<StackPanel><TextBlock Text='%s'/><TextBlock>%s</TextBlock></StackPanel>", hostile, hostile));
  ASSERT_NE(root, nullptr) << context.LastError().toStdString();
  // Two children and no more: the Image inside the text did not become an element.
  ASSERT_EQ(root->Children().size(), 2u);
  // Format escapes once and Parse undoes it once, so the &amp; in the text comes back as &amp; and
  // not as a bare &.
  EXPECT_EQ(root->Children()[0]->Text(), QString::fromUtf8(hostile));
  EXPECT_EQ(root->Children()[1]->Text(), QString::fromUtf8(hostile));
  // 2.25 is exact in binary and the tie rounds to the even 2.2, padded to five characters;
  // 4000000000 is beyond a signed 32-bit int. The escaped a&lt; is already five characters long,
  // and no padding follows it for the width of 3.
  EXPECT_EQ(markup::Format("%d%% %5.1f %06x %u %-3s|", 7, 2.25, 0x00a000, 4000000000u, "a<"), "7%   2.2 00a000 4000000000 a&lt;|");
  const std::string longText(3000, 'x');
  // A width is a minimum, so the long text must come through whole.
  EXPECT_EQ(markup::Format("%-5s", longText.c_str()).size(), 3000);
}

// Lays a tree out in a 300 x 200 box and answers the named element's box.
QRect Place(const char* text, const char* name) {
  markup::Context context = MakeContext();
  auto root = context.Parse(text);
  EXPECT_NE(root, nullptr) << context.LastError().toStdString();
  // ASSERT macros work only in functions that return void, so a failed parse is left by hand here,
  // with an empty box.
  if (!root) return QRect();
  // The image is not filled first, because only boxes are read after rendering, not pixels.
  QImage image(300, 200, QImage::Format_RGB32);
  QPainter painter(&image);
  context.Render(painter, *root, QRectF(0, 0, 300, 200));
  Element* e = root->FindElementByName(name);
  EXPECT_NE(e, nullptr) << name;
  return e ? e->Rect().toRect() : QRect();
}

// The first box starts at 10 + 3 = 13. The second is right-aligned at 300 - 10 = 290, below a
// sibling 7 high. In the third, the Auto column takes 25 and the fixed one 40, so the last starts
// at 65 and gets the remaining 235; centring gives (200 - 5) / 2 = 97.5, rounded to 98.
TEST(Markup, LayoutFollowsPanelsMarginsAndAlignment) {
  struct Case {
    const char* text;
    const char* name;
    QRect expected;
  } cases[] = {
      {"<StackPanel Orientation='Horizontal'><Rectangle Width='10' Height='5'/><Rectangle x:Name='r' Width='20' "
       "Height='5' Margin='3,4,0,0' VerticalAlignment='Top'/></StackPanel>", "r", QRect(13, 4, 20, 5)},
      {"<StackPanel><Rectangle Height='7'/><Rectangle x:Name='r' Height='5' Width='10' HorizontalAlignment='Right'/></StackPanel>",
       "r", QRect(290, 7, 10, 5)},
      {"<Grid><Grid.ColumnDefinitions><ColumnDefinition Width='Auto'/><ColumnDefinition Width='40'/><ColumnDefinition/>"
       "</Grid.ColumnDefinitions><Rectangle Width='25' Height='5'/><Rectangle x:Name='r' Grid.Column='2' Height='5'/></Grid>",
       "r", QRect(65, 98, 235, 5)},
      {"<Canvas Width='100' Height='50' HorizontalAlignment='Left' VerticalAlignment='Top'><Rectangle x:Name='r' "
       "Canvas.Left='10' Canvas.Bottom='2' Width='5' Height='5'/></Canvas>", "r", QRect(10, 43, 5, 5)},
      {"<Border HorizontalAlignment='Left' VerticalAlignment='Top' BorderThickness='2' Padding='3,1,3,1' "
       "BorderBrush='Black'><Rectangle x:Name='r' Width='10' Height='10'/></Border>", "r", QRect(5, 3, 10, 10)},
      {"<Grid Margin='10,8,4,8' HorizontalAlignment='Left' VerticalAlignment='Top'><Border MinHeight='55' Width='50'/>"
       "<Border x:Name='r' Margin='10,-8,0,0' HorizontalAlignment='Left' VerticalAlignment='Top' Width='20' Height='12'/></Grid>",
       "r", QRect(20, 0, 20, 12)},
  };
  // In the fourth case Canvas.Bottom gives 50 - 2 - 5 = 43. In the fifth, border and padding add
  // up to 2 + 3 = 5 and 2 + 1 = 3. In the last, the negative margin cancels the grid's own top
  // margin: 8 - 8 = 0.
  for (const Case& c : cases) EXPECT_EQ(Place(c.text, c.name), c.expected) << c.text;
}

TEST(Markup, TextBlocksCollapseWhitespaceAroundRunsAndBreaks) {
  markup::Context context = MakeContext();
  auto root = context.Parse(
      "<TextBlock Foreground='#666666'>\tCorrections: <Run Foreground='#333333'></Run><LineBreak/> <Run "
      "Foreground='#333333'>none</Run></TextBlock>");
  ASSERT_NE(root, nullptr) << context.LastError().toStdString();
  // The tab and the blanks around the break vanish, the empty Run adds nothing, and LineBreak
  // becomes the one line feed.
  EXPECT_EQ(root->Text(), "Corrections:\nnone");
  auto tip = context.Parse(markup::Format(
      "<Grid Width='20' Height='20'><Ellipse Width='20' Height='20' Fill='#00a000'/><TextBlock Text='%u' "
      "ToolTip='PRN %u\nElev: %d'/></Grid>", 12u, 12u, 45));
  ASSERT_NE(tip, nullptr);
  QImage image(40, 40, QImage::Format_RGB32);
  QPainter painter(&image);
  context.Render(painter, *tip, QRectF(0, 0, 40, 40));
  // The 20 x 20 grid is centred in the 40 x 40 area and covers 10 to 30 both ways, so (20, 20)
  // hits it and (2, 2) misses.
  Element* hit = tip->HitTest(QPointF(20, 20));
  ASSERT_NE(hit, nullptr);
  // XML readers turn a raw line break in an attribute value into a space, so the break has to be
  // carried through on purpose for the tool tip to keep two lines.
  EXPECT_EQ(hit->ToolTip(), "PRN 12\nElev: 45");
  EXPECT_EQ(tip->HitTest(QPointF(2, 2)), nullptr);
}

}  // namespace
