/*
 * Turns the texts it is sent into a row of cards and paints them. The message handlers store what
 * arrives, and Rebuild only sets a flag and invalidates. The next Render or GetMarkupRoot then
 * runs BuildCards, which fills the templates, parses them and puts a new element tree in place.
 * Render paints that tree into an image, shrunk when the panel is too narrow, with the clock hands
 * drawn over it pixel by pixel. The free functions do the number, gauge, clock and line arithmetic
 * and keep no state.
 */
#include "app/InfoPanel.h"

#include <algorithm>

#include <QLinearGradient>
#include <QPainter>

#include <cmath>
#include <utility>

#include "app/Resource.h"
#include "views/base/ViewText.h"

namespace {

// The card templates. \t is a tab; %s fields are escaped by markup::Format, so receiver text can
// only ever show as text.
const char* const kRoot =
    "<StackPanel Orientation='Horizontal'></StackPanel>";

const char* const kCardFrame =
    " <Grid Margin = '10, 8, 4, 8' VerticalAlignment='Center' HorizontalAlignment='Left'>\t<Border Padding='5, 0, 5, 0' x:Name='Content' MinHeight='55'  BorderBrush='#cccccc' BorderThickness='1'>"
    "\t<Border.Background>\t<LinearGradientBrush EndPoint='0.5,1' StartPoint='0.5, 0'>\t<GradientStop Color='#f2f2f2' Offset='0'/>"
    "\t<GradientStop Color='#d3d3d3' Offset='1'/>\t</LinearGradientBrush>\t</Border.Background>\t </Border>"
    " <Border Margin='10, -8, 0, 0' VerticalAlignment='Top' HorizontalAlignment='Left' BorderBrush='#cccccc' BorderThickness='0'>"
    " \t<Border.Background>\t<LinearGradientBrush EndPoint='0.5,1' StartPoint='0.5, 0'>\t<GradientStop Color='#f8f8f8' Offset='0'/>"
    "\t<GradientStop Color='#f2f2f2' Offset='1'/>\t</LinearGradientBrush>\t</Border.Background>\t<StackPanel Orientation='Horizontal'>"
    "<Image Source='res://%s'/>  <TextBlock Foreground='#003366' Padding='4, 2, 4, 2'>%s</TextBlock>"
    "</StackPanel> </Border> </Grid>";

const char* const kRoleContent =
    "<StackPanel  Orientation='Horizontal'>\t<TextBlock Foreground='#666666' Margin='5'  VerticalAlignment='Center' HorizontalAlignment='Center'>"
    "\tCorrections: <Run Foreground='#333333'></Run><LineBreak/> <Run Foreground='#333333'>%s</Run>"
    "</TextBlock>\t<TextBlock Foreground='#666666' Margin='5'  VerticalAlignment='Center' HorizontalAlignment='Center'>"
    " LAT: <Run Foreground='#333333'>%s</Run><LineBreak/>LON: <Run Foreground='#333333'>%s</Run>"
    "<LineBreak/>HT: <Run Foreground='#333333'>%s</Run></TextBlock></StackPanel>";

const char* const kNavigationContent =
    "<StackPanel Orientation='Horizontal'><Grid Margin='5' VerticalAlignment='Center' HorizontalAlignment='Center'>"
    "<Grid.ColumnDefinitions><ColumnDefinition/><ColumnDefinition/><ColumnDefinition/></Grid.ColumnDefinitions>"
    "<Grid.RowDefinitions><RowDefinition/><RowDefinition/></Grid.RowDefinitions><TextBlock TextAlignment='Right' Foreground='#666666'>"
    "Status:</TextBlock><Image Margin='5, 0, 5, 0' Grid.Column='1' Source='%s'/><TextBlock Grid.Column='2' Foreground='#333333'>"
    "%s </TextBlock><TextBlock TextAlignment='Right' Grid.Row='1' Foreground='#666666'>Summary:</TextBlock>"
    "<Image Margin='5, 0, 5, 0' Grid.Row='1' Grid.Column='1' Source='res://IDR_NAVIGATION_DUALFREQ'/>"
    "<TextBlock  Grid.Row='1' Grid.Column='2' Foreground='#333333'>%s</TextBlock></Grid><Grid Margin='5' VerticalAlignment='Center' HorizontalAlignment='Center'>"
    "<Grid.ColumnDefinitions><ColumnDefinition/><ColumnDefinition/></Grid.ColumnDefinitions><Grid.RowDefinitions>"
    "<RowDefinition/><RowDefinition/><RowDefinition/><RowDefinition/></Grid.RowDefinitions><TextBlock HorizontalAlignment='Left' Margin='5, 0, 5, 0' Foreground='#333333'>"
    "Corrections Age: %s</TextBlock><Canvas Height ='10' Width='120' Grid.Row='2'><Rectangle Height ='10' Width='%d' Stroke='#999999' Margin='5, 0, 5, 0'>"
    "<Rectangle.Fill><LinearGradientBrush EndPoint='0,0.5' StartPoint='1, 0.5'>\t<GradientStop Color='#f8f8f8' Offset='0'/>"
    "\t<GradientStop Color='%s' Offset='1'/></LinearGradientBrush></Rectangle.Fill></Rectangle>"
    "<Rectangle Grid.Row='3' Margin='5, 0, 5, 0' Canvas.Left='%d' Canvas.Bottom='2' Height='5' Width='5' Fill='%s'/>"
    "</Canvas><TextBlock HorizontalAlignment='Left' Grid.Row='3' Margin='5, 0, 5, 0' Foreground='#333333'>"
    "0</TextBlock><TextBlock HorizontalAlignment='Right' Grid.Row='3' Grid.Column='1' Margin='5, 0, 5, 0' Foreground='#333333'>"
    "%d</TextBlock><TextBlock HorizontalAlignment='Center' Grid.Row='3' Margin='5, 0, 5, 0' Foreground='#333333'>"
    "(in seconds)</TextBlock></Grid></StackPanel>";

const char* const kSatellitesContent =
    "<StackPanel Orientation='Horizontal'><TextBlock Foreground='#666666' FontSize='10' Margin='5'  VerticalAlignment='Center' HorizontalAlignment='Center'>"
    "Position: <Run Foreground='#333333'>%s</Run><LineBreak/>Velocity: <Run Foreground='#333333'>"
    "%s</Run><LineBreak/>Tracked: <Run Foreground='#333333'>%s</Run></TextBlock>  <TextBlock Foreground='#666666' FontSize='10' Margin='5, 5, 5, 5'  VerticalAlignment='Center' HorizontalAlignment='Center'>"
    "PDOP: <Run Foreground='#333333'>%s</Run><LineBreak/>HDOP: <Run Foreground='#333333'>%s</Run>"
    "<LineBreak/>VDOP: <Run Foreground='#333333'>%s</Run></TextBlock></StackPanel>";

// PaintCards finds the image by the name Clock to place the hands; without that name the dial is
// shown with no hands.
const char* const kTimeContent =
    "<StackPanel Orientation='Horizontal'><TextBlock Foreground='#666666'  Margin='8'  VerticalAlignment='Center' HorizontalAlignment='Center'>"
    "</TextBlock><Image x:Name='Clock' VerticalAlignment='Center' Width='44' Height='44' Margin='1, 7, 0, 1' Source='res://IDR_CLOCK_FACE'/>"
    "<TextBlock Foreground='#666666'  Margin='8'  VerticalAlignment='Center' HorizontalAlignment='Center'>"
    "GPS Time: <Run Foreground='#333333'>%s</Run><LineBreak/>GPS Week: <Run Foreground='#333333'>"
    "%s</Run> </TextBlock></StackPanel>";

// Returns a reference, so a null message parameter needs a string that outlives the call: the
// static empty one. The referenced text belongs to the sender, hence handlers that keep it copy it
// into a member.
const QString& TextOf(LPARAM lParam) {
  static const QString empty;
  const auto* text = reinterpret_cast<const QString*>(lParam);
  return text ? *text : empty;
}

// COLORREF holds red in the lowest byte, QRgb holds blue there, so the channels are swapped one by
// one: 0x7E4020 becomes red 0x20, green 0x40, blue 0x7E.
QRgb RgbOf(COLORREF c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
COLORREF RefOf(QRgb c) { return static_cast<COLORREF>(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16)); }
// Luma weights that add up to 1, so the result stays within 0 to 255.
double GreyOf(COLORREF c) { return 0.299 * (c & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * ((c >> 16) & 0xFF); }

bool Inside(const QImage& image, int x, int y) { return x >= 0 && y >= 0 && x < image.width() && y < image.height(); }

void SetPixel(QImage& image, int x, int y, COLORREF color) {
  if (Inside(image, x, y)) image.setPixel(x, y, RgbOf(color));
}

// Blends a pixel between the line and its background by the weight rule of the anti-aliased line.
void BlendPixel(QImage& image, int x, int y, COLORREF line, COLORREF back, unsigned weight, bool complementary) {
  // Must precede the next line, which may read the pixel.
  if (!Inside(image, x, y)) return;
  const COLORREF background = back == 0xFFFFFFFFu ? RefOf(image.pixel(x, y)) : back;
  // Weight 0 should leave the plain line colour on the main pixel and the plain background on its
  // complementary neighbour. Since w below counts from the darker towards the lighter value, the
  // weight is inverted depending on which of the two colours is lighter.
  const bool lighterBack = GreyOf(background) > GreyOf(line);
  unsigned w;
  if (!complementary) {
    w = lighterBack ? weight : 255 - weight;
  } else {
    w = lighterBack ? 255 - weight : weight;
  }
  COLORREF result = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int b = static_cast<int>((background >> shift) & 0xFF);
    const int l = static_cast<int>((line >> shift) & 0xFF);
    const double f = w / 255.0;
    const int v = b > l ? static_cast<int>(f * (b - l) + l) : static_cast<int>(f * (l - b) + b);
    result |= static_cast<COLORREF>(v & 0xFF) << shift;
  }
  image.setPixel(x, y, RgbOf(result));
}

}  // namespace

// Reading stops at the first character that is not a digit, so "12.7" gives 12. The value is
// capped at 2147483647, and the 64-bit accumulator has room for one digit beyond that cap, so the
// check can follow the multiplication. A negative number is capped at -2147483647.
int InfoTextToInt(const QString& text) {
  const QString t = text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  long long value = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    value = value * 10 + (t[i].unicode() - '0');
    if (value > 0x7FFFFFFF) {
      value = 0x7FFFFFFF;
      break;
    }
  }
  return static_cast<int>(negative ? -value : value);
}

// With a time-out of 30, an age of 15 gives 15/30 * 140 = 70. Age 0 and negative ages land on 5,
// and 60 lands on 140. The division is done in double, as integer division would give 0 for every
// age below the time-out.
int CorrectionsGaugeMarker(const QString& age, int timeout) {
  if (age.isEmpty() || timeout <= 0) return 0;
  const int seconds = InfoTextToInt(age);
  // Clamped while still a double: a large age over a short time-out does not fit an int.
  const double position = static_cast<double>(seconds) / timeout * CORRECTIONS_GAUGE_WIDTH;
  return static_cast<int>(std::clamp(position, 5.0, static_cast<double>(CORRECTIONS_GAUGE_WIDTH)));
}

QString NavigationStatusImage(const QString& summary) {
  return summary.contains("NAV VALID", Qt::CaseInsensitive) ? "res://IDR_NAVIGATION_CORVANTA_ON"
                                                            : "res://IDR_NAVIGATION_CORVANTA_OFF";
}

ClockHands ComputeClockHands(QPoint centre, const QString& gpsTime) {
  const long long s = InfoTextToInt(gpsTime);
  // A negative time has no meaning on the dial; fold it like the clock's own arithmetic would.
  const long long seconds = ((s % 86400) + 86400) % 86400;
  int hours = static_cast<int>((seconds / 3600) % 24);
  const int minutes = static_cast<int>((seconds % 3600) / 60);
  if (hours >= 12) hours -= 12;
  const double pi = std::acos(-1.0);
  const double hourAngle = (hours + minutes / 60.0) * 2 * pi / 12;
  // Measured anticlockwise from three o'clock, whereas the hour angle runs clockwise from twelve;
  // that is why sine and cosine trade places in the two end points.
  const double minuteAngle = pi / 2 - 2 * minutes * pi / 60;
  ClockHands hands;
  hands.hourEnd = QPoint(centre.x() + static_cast<int>(10 * std::sin(hourAngle)),
                         centre.y() - static_cast<int>(10 * std::cos(hourAngle)));
  hands.minuteEnd = QPoint(centre.x() + static_cast<int>(15 * std::cos(minuteAngle)),
                           centre.y() - static_cast<int>(15 * std::sin(minuteAngle)));
  return hands;
}

// Ends are swapped so that y only grows, and xStep carries the horizontal direction. Horizontal,
// vertical and exactly diagonal lines hit whole pixels and are drawn without blending. Other
// slopes advance one pixel at a time along the longer axis and share each step between two
// neighbouring pixels. Both end points get the full line colour.
void DrawAntiAliasedLine(QImage& image, int x0, int y0, int x1, int y1, COLORREF lineColor, COLORREF backColor) {
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  SetPixel(image, x0, y0, lineColor);
  int dx = x1 - x0;
  int xStep = 1;
  if (dx < 0) {
    xStep = -1;
    dx = -dx;
  }
  const int dy = y1 - y0;
  int x = x0, y = y0;
  if (dy == 0) {
    while (dx-- > 0) SetPixel(image, x += xStep, y, lineColor);
    return;
  }
  if (dx == 0) {
    for (int i = 0; i < dy; ++i) SetPixel(image, x, ++y, lineColor);
    return;
  }
  if (dx == dy) {
    for (int i = 0; i < dy; ++i) SetPixel(image, x += xStep, ++y, lineColor);
    return;
  }
  std::uint16_t error = 0;
  if (dy > dx) {
    // The sideways advance per row as a 16-bit fraction of a pixel. For dx 4 and dy 10 it is
    // 26214: the first two rows get weights 102 and 204, and the third wraps to 13106, moving x
    // one pixel on with weight 51.
    const auto step = static_cast<std::uint16_t>((static_cast<std::uint32_t>(dx) << 16) / static_cast<std::uint32_t>(dy));
    for (int i = 0; i < dy - 1; ++i) {
      const std::uint16_t previous = error;
      error = static_cast<std::uint16_t>(error + step);
      // The sum is cut to 16 bits on purpose: a value that did not grow has wrapped, meaning a
      // whole pixel was crossed. A wider type would break this test.
      if (error <= previous) x += xStep;
      ++y;
      const unsigned weight = error >> 8;
      BlendPixel(image, x, y, lineColor, backColor, weight, false);
      BlendPixel(image, x + xStep, y, lineColor, backColor, weight, true);
    }
  } else {
    // Same scheme with the axes exchanged; the second pixel is now the one below instead of the
    // one beside.
    const auto step = static_cast<std::uint16_t>((static_cast<std::uint32_t>(dy) << 16) / static_cast<std::uint32_t>(dx));
    for (int i = 0; i < dx - 1; ++i) {
      const std::uint16_t previous = error;
      error = static_cast<std::uint16_t>(error + step);
      if (error <= previous) ++y;
      x += xStep;
      const unsigned weight = error >> 8;
      BlendPixel(image, x, y, lineColor, backColor, weight, false);
      BlendPixel(image, x, y + 1, lineColor, backColor, weight, true);
    }
  }
  SetPixel(image, x1, y1, lineColor);
}

// ---------------------------------------------------------------------------------------------

CInfoPanel::CInfoPanel() {
  m_context.Env().loadImage = [](const QString& source) { return toolkit::LoadImageSource(source); };
  OnMessage(WM_CREATE, [this](WPARAM, LPARAM) {
    Rebuild();
    return 0;
  });
  // No text: the receiver gave no limit for the corrections in use, and the scale is the panel's own.
  OnMessage(WM_TVX_INFO_CORRECTION_TIMEOUT, [this](WPARAM, LPARAM l) {
    // Null and empty differ here: null restores the default scale, while an empty text reads as 0,
    // for which the marker function returns 0.
    m_nCorrectionTimeout = l ? InfoTextToInt(TextOf(l)) : DEFAULT_CORRECTION_TIMEOUT;
    return 1;
  });
  OnMessage(WM_TVX_INFO_ROVER_CORRECTIONS, [this](WPARAM, LPARAM l) {
    m_strRoverCorrections = TextOf(l);
    Rebuild();
    return 1;
  });
  OnMessage(WM_TVX_INFO_RTK_ROLE, [this](WPARAM w, LPARAM l) {
    m_strBaseCorrections = TextOf(l);
    m_bRover = w == 0;
    Rebuild();
    return 1;
  });
  OnMessage(WM_TVX_INFO_NAV_SUMMARY, [this](WPARAM, LPARAM l) {
    // A null summary changes nothing, yet the message is still answered.
    if (const auto* summary = reinterpret_cast<const SInfoNavSummary*>(l)) ShowNavSummary(*summary);
    return 1;
  });
  // The three radio handlers store without asking for a rebuild, because BuildCards uses none of
  // their texts.
  OnMessage(WM_TVX_INFO_RADIO_MODE, [this](WPARAM, LPARAM l) {
    m_strRadioMode = TextOf(l);
    return 1;
  });
  OnMessage(WM_TVX_INFO_RADIO_CHANNEL, [this](WPARAM, LPARAM l) {
    m_strRadioChannel = TextOf(l);
    return 1;
  });
  OnMessage(WM_TVX_INFO_RADIO_NETID, [this](WPARAM, LPARAM l) {
    m_strRadioNetId = TextOf(l);
    return 1;
  });
}

// The window goes here, while the members used by the handlers that capture this still exist.
CInfoPanel::~CInfoPanel() { DestroyWindow(); }

// The height with its unit and the status image are derived once per summary, so BuildCards only
// has to insert them.
void CInfoPanel::ShowNavSummary(const SInfoNavSummary& summary) {
  m_navSummary = summary;
  m_strHeight = WithUnit(summary.strHeight, " m");
  m_strStatusImage = NavigationStatusImage(summary.strStatus);
  Rebuild();
}

void CInfoPanel::OnBaseCorrections(const QString& text) {
  m_strBaseCorrections = text;
  Rebuild();
}

// Frame and body are parsed separately and then joined. If either fails to parse, or the slot is
// missing or takes no children, the result is null and the partial trees are freed. Content must
// already be formatted; the title is formatted here.
std::unique_ptr<markup::Element> CInfoPanel::BuildCard(const char* icon, const QString& title, const QString& content) {
  auto frame = m_context.Parse(markup::Format(kCardFrame, icon, title.toUtf8().constData()));
  auto inner = m_context.Parse(content);
  if (!frame || !inner) return nullptr;
  markup::Element* slot = frame->FindElementByName("Content");
  if (!slot || !slot->AcceptsChildren()) return nullptr;
  slot->AddChild(std::move(inner));
  return frame;
}

void CInfoPanel::Rebuild() {
  m_bRebuildAsked = true;
  // No erase is needed, since PaintCards fills the whole background itself.
  Invalidate(FALSE);
}

void CInfoPanel::BuildIfAsked() const {
  if (m_bRebuildAsked) const_cast<CInfoPanel*>(this)->BuildCards();
}

markup::Element* CInfoPanel::GetMarkupRoot() const {
  BuildIfAsked();
  return m_pRoot.get();
}

void CInfoPanel::BuildCards() {
  // Cleared first, so a root that fails to parse is not retried on every paint but only after the
  // next Rebuild. The old tree is then freed, so an element pointer taken from GetMarkupRoot is
  // good only until the next build.
  m_bRebuildAsked = false;
  m_pRoot.reset();
  auto root = m_context.Parse(kRoot);
  if (!root) return;
  // Returns a temporary byte array whose constData stays valid until the enclosing Format call
  // ends; storing that pointer in a variable would leave it dangling.
  auto utf8 = [](const QString& s) { return s.toUtf8(); };
  const QString& corrections = m_bRover ? m_strRoverCorrections : m_strBaseCorrections;
  const QString role = markup::Format(kRoleContent, utf8(corrections).constData(), utf8(m_navSummary.strLatitude).constData(),
                                      utf8(m_navSummary.strLongitude).constData(), utf8(m_strHeight).constData());
  // Without an age the scale shows no green and no marker: a marker at 0 would read as fresh.
  const bool aged = !m_navSummary.strCorrectionsAge.trimmed().isEmpty();
  const QString navigation =
      markup::Format(kNavigationContent, utf8(m_strStatusImage).constData(), utf8(m_navSummary.strNavText).constData(),
                     utf8(m_navSummary.strStatus).constData(), utf8(m_navSummary.strCorrectionsAge).constData(), CORRECTIONS_GAUGE_WIDTH,
                     aged ? "#00ff00" : "#f8f8f8", CorrectionsGaugeMarker(m_navSummary.strCorrectionsAge, m_nCorrectionTimeout),
                     aged ? "Blue" : "#00000000", m_nCorrectionTimeout);
  const QString satellites =
      markup::Format(kSatellitesContent, utf8(m_navSummary.strSatsPosition).constData(), utf8(m_navSummary.strSatsVelocity).constData(),
                     utf8(m_navSummary.strSatsTracked).constData(), utf8(m_navSummary.strPdop).constData(), utf8(m_navSummary.strHdop).constData(),
                     utf8(m_navSummary.strVdop).constData());
  const QString time = markup::Format(kTimeContent, utf8(m_navSummary.strGpsTime).constData(), utf8(m_navSummary.strGpsWeek).constData());
  // A card that cannot be built is left out; the others follow.
  const std::pair<const char*, QString> cards[] = {
      {m_bRover ? "IDR_INFO_ROVERINFO" : "IDR_INFO_BASEINFO", role},
      {"IDR_INFO_NAVIGATION", navigation},
      {"IDR_INFO_SATELLITES", satellites},
      {"IDR_INFO_TIME", time},
  };
  // Matched with cards by index, so both arrays must keep the same order and length.
  const char* titles[] = {m_bRover ? "Rover Info" : "Base Info", "Navigation", "Satellites", "Time in UTC"};
  for (std::size_t i = 0; i < std::size(cards); ++i) {
    if (auto card = BuildCard(cards[i].first, titles[i], cards[i].second)) root->AddChild(std::move(card));
  }
  m_pRoot = std::move(root);
}

// If the cards measure 1000 wide in a panel of 800, the scale is 0.8 and PaintInto draws them on a
// 1000-wide image first. Without a tree or a positive width it is 1, so the division there never
// meets zero.
double CInfoPanel::FitScale(const QSize& size) {
  if (!m_pRoot || size.width() <= 0) return 1.0;
  const double natural = m_pRoot->Measure(QSizeF(size.width(), size.height()), m_context.Env()).width();
  return natural > size.width() ? size.width() / natural : 1.0;
}

void CInfoPanel::PaintInto(QImage& buffer) {
  m_dScale = FitScale(buffer.size());
  if (m_dScale >= 1.0) {
    PaintCards(buffer);
    return;
  }
  // A panel narrower than its cards shows them whole, shrunk to its width: every text can be read
  // whatever the window's width and the desktop's scale.
  QImage cards(static_cast<int>(std::ceil(buffer.width() / m_dScale)), static_cast<int>(std::ceil(buffer.height() / m_dScale)),
               QImage::Format_RGB32);
  PaintCards(cards);
  QPainter p(&buffer);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(buffer.rect()), cards);
}

void CInfoPanel::PaintCards(QImage& buffer) {
  const int w = buffer.width(), h = buffer.height();
  {
    // The block ends this painter before the hands are written straight into the image's pixels.
    QPainter p(&buffer);
    QLinearGradient back(0, 0, 0, h);
    back.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    back.setColorAt(1, QColor(0xEA, 0xEA, 0xEA));
    p.fillRect(QRect(0, 0, w, h), back);
    QLinearGradient band(0, h - 7, 0, h - 2);
    band.setColorAt(0, QColor(0xEA, 0xEA, 0xEA));
    band.setColorAt(1, QColor(0xD2, 0xD2, 0xD2));
    p.fillRect(QRect(0, h - 7, w, 5), band);
    p.fillRect(QRect(0, h - 2, w, 1), QColor(0xFF, 0xFF, 0xFF));
    if (m_pRoot) m_context.Render(p, *m_pRoot, QRectF(0, 0, w, h));
  }
  if (!m_pRoot) return;
  if (markup::Element* clock = m_pRoot->FindElementByName("Clock")) {
    const QRect r = clock->Rect().toRect();
    // Midpoint less one pixel: a clock 44 wide at left 100 gives (100 + 100 + 44)/2 - 1 = 121.
    const QPoint centre((r.left() + r.left() + r.width()) / 2 - 1, (r.top() + r.top() + r.height()) / 2 - 1);
    const ClockHands hands = ComputeClockHands(centre, m_navSummary.strGpsTime);
    DrawAntiAliasedLine(buffer, centre.x(), centre.y(), hands.hourEnd.x(), hands.hourEnd.y(), 0x7E7E7E, 0xF4F4F4);
    DrawAntiAliasedLine(buffer, centre.x(), centre.y(), hands.minuteEnd.x(), hands.minuteEnd.y(), 0x7E7E7E, 0xF4F4F4);
  }
}

QImage CInfoPanel::Render() {
  BuildIfAsked();
  const QRect rc = GetClientRect();
  // At least one pixel each way, because a QImage with a zero side is null and cannot be painted
  // on.
  QImage buffer(std::max(1, rc.width()), std::max(1, rc.height()), QImage::Format_RGB32);
  PaintInto(buffer);
  return buffer;
}

void CInfoPanel::OnPaint(QPainter& painter) { painter.drawImage(0, 0, Render()); }
