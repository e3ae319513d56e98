/*
 * Lets the user enter a latitude, longitude and height, each as a magnitude in an edit with its
 * sign in a list beside it. Angles are kept in degrees and the height in metres, whatever format
 * or unit is shown. Typing raises a change handler that parses the edit into its member; choosing
 * another format or unit rewrites the edits from the members. The setters fill member, list and
 * edit together, and the angle getters parse the edit again before applying the sign. Handlers
 * that need the child controls do nothing until BuildChildren has set m_bBuilt.
 */
#include "controls/TVXLatLonControl.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include "messages/ByteCodec.h"
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Expects a magnitude without sign, as the hemisphere is shown elsewhere. Longitudes pad degrees
// to three digits and latitudes to two: 12.5 as a longitude reads "012 30.000000" in DM and "012
// 30 0.0000" in DMS. An unknown format, such as the -1 of a list without a selection, falls to
// decimal degrees.
QString FormatLatLonAngle(double magnitude, int format, bool longitude) {
  const int d = static_cast<int>(magnitude);
  switch (format) {
    case LATLON_DM: {
      // Minutes rounded to the six decimals shown carry, so they never read 60.
      int degrees = d;
      double minutes = 0;
      DegreesToDmRounded(magnitude, 6, &degrees, &minutes);
      return QString::fromStdString(FormatString(longitude ? "%03d %0.6f" : "%02d %0.6f", degrees, minutes));
    }
    case LATLON_DMS: {
      // Seconds rounded to the four decimals shown carry, so they never read 60.
      int degrees = d, m = 0;
      double s = 0;
      DegreesToDmsRounded(magnitude, 4, &degrees, &m, &s);
      return QString::fromStdString(FormatString(longitude ? "%03d %02d %0.4f" : "%02d %02d %0.4f", degrees, m, s));
    }
    default: return QString::fromStdString(FormatString("%0.8f", magnitude));
  }
}

// Returns a magnitude from 0 to limit; a typed minus is accepted but has no effect on the result,
// since the hemisphere list holds the sign. Fields that cannot be read stay 0, so a half-typed
// "12" in DMS is 12 degrees.
double ParseLatLonAngle(const QString& text, int format, double limit) {
  const QByteArray bytes = text.toLatin1();
  const char* s = bytes.constData();
  double value = 0;
  if (format == LATLON_DM) {
    int d = 0;
    float m = 0;
    std::sscanf(s, "%d %f", &d, &m);
    // A leading minus stands for the whole angle.
    const bool negative = text.trimmed().startsWith('-');
    // The scan gives the degrees their own sign, so "-12 30" yields d = -12. Adding the minutes to
    // that would make -11.5; taking the absolute value first makes 12.5.
    value = std::abs(d) + m / 60.0;
    if (negative) value = -value;
  } else if (format == LATLON_DMS) {
    const QByteArray trimmed = text.trimmed().toLatin1();
    const bool negative = trimmed.startsWith('-');
    int d = 0, m = 0;
    float sec = 0;
    // Here the minus is skipped before the scan, so degrees, minutes and seconds add up directly:
    // "12 30 36" is 12 + 0.5 + 0.01 = 12.51.
    std::sscanf(trimmed.constData() + (negative ? 1 : 0), "%d %d %f", &d, &m, &sec);
    value = d + m / 60.0 + sec / 3600.0;
    if (negative) value = -value;
  } else {
    value = std::atof(s);
  }
  // atof also accepts words such as "inf" and "nan", and these must not reach the stored angle.
  if (!std::isfinite(value)) value = 0;
  value = std::abs(value);
  // An excessive entry is held at the limit: 95 typed as a latitude counts as 90.
  return value > limit ? limit : value;
}

CTVXLatLonControl::CTVXLatLonControl() : m_clrBackground(QApplication::palette().color(QPalette::Button)) {
  OnMessage(WM_CREATE, [this](WPARAM, LPARAM) { return BuildChildren(); });
  OnMessage(WM_SIZE, [this](WPARAM, LPARAM) {
    PlaceChildren();
    return 0;
  });
  OnControl(CBN_SELCHANGE, IDC_LATLON_FORMAT, [this] { OnFormatChanged(); });
  OnControl(CBN_SELCHANGE, IDC_LATLON_UNIT, [this] { OnUnitChanged(); });
  OnControl(CBN_SELCHANGE, IDC_LATLON_LATITUDE_HEMISPHERE, [this] { OnLatitudeHemisphereChanged(); });
  OnControl(CBN_SELCHANGE, IDC_LATLON_LONGITUDE_HEMISPHERE, [this] { OnLongitudeHemisphereChanged(); });
  OnControl(CBN_SELCHANGE, IDC_LATLON_HEIGHT_SIGN, [this] { OnHeightSignChanged(); });
  OnControl(EN_CHANGE, IDC_LATLON_HEIGHT, [this] { OnHeightChanged(); });
  OnControl(EN_CHANGE, IDC_LATLON_LATITUDE, [this] { OnLatitudeChanged(); });
  OnControl(EN_CHANGE, IDC_LATLON_LONGITUDE, [this] { OnLongitudeChanged(); });
}

CTVXLatLonControl::~CTVXLatLonControl() { DestroyWindow(); }

// Creates the child controls, fills the lists and picks the defaults before m_bBuilt lets the
// handlers work. They are then each called once, so the members and texts agree with the
// selections from the start.
LRESULT CTVXLatLonControl::BuildChildren() {
  if (QWidget* w = GetWidget()) w->setAttribute(Qt::WA_StyledBackground, false);
  // Turns left, top, right and bottom into QRect's position and size. These places are
  // provisional, as PlaceChildren sets the final ones from the font.
  auto box = [](int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); };
  const struct {
    CColorStatic* label;
    UINT labelId;
    const char* text;
    CComboBox* list;
    UINT listId;
    CEdit* edit;
    UINT editId;
    int top;
  } rows[] = {
      {&m_labelLatitude, IDC_LATLON_LATITUDE_LABEL, "Latitude:", &m_listLatitudeHemisphere, IDC_LATLON_LATITUDE_HEMISPHERE,
       &m_editLatitude, IDC_LATLON_LATITUDE, 5},
      {&m_labelLongitude, IDC_STATIC, "Longitude:", &m_listLongitudeHemisphere, IDC_LATLON_LONGITUDE_HEMISPHERE,
       &m_editLongitude, IDC_LATLON_LONGITUDE, 35},
      {&m_labelHeight, IDC_STATIC, "Height:", &m_listHeightSign, IDC_LATLON_HEIGHT_SIGN, &m_editHeight, IDC_LATLON_HEIGHT, 65},
  };
  for (const auto& row : rows) {
    row.label->Create(this, row.labelId, box(3, row.top, 70, row.top + 25), row.text, {"right"});
    // A drop-down shows its closed height; the drop height is the list's own business.
    row.list->Create(this, row.listId, box(72, row.top, 114, row.top + 25));
    row.edit->Create(this, row.editId, box(117, row.top, 222, row.top + 25));
  }
  m_listFormat.Create(this, IDC_LATLON_FORMAT, box(227, 15, 309, 40));
  m_listUnit.Create(this, IDC_LATLON_UNIT, box(227, 60, 309, 85));
  // The list position is used directly as the format, so these texts must stay in the order of the
  // LATLON_ constants. The unit list likewise relies on feet being at position 1. The hemisphere
  // and sign lists are read by their text instead.
  for (const char* text : {"Degrees", "DM", "DMS"}) m_listFormat.AddString(text);
  for (const char* text : {"Meters", "Feet"}) m_listUnit.AddString(text);
  for (const char* text : {"N", "S"}) m_listLatitudeHemisphere.AddString(text);
  for (const char* text : {"W", "E"}) m_listLongitudeHemisphere.AddString(text);
  for (const char* text : {"+", "-"}) m_listHeightSign.AddString(text);
  m_listUnit.SelectString(-1, "Meters");
  m_listFormat.SelectString(-1, "DMS");
  m_listLatitudeHemisphere.SelectString(-1, "N");
  m_listLongitudeHemisphere.SelectString(-1, "W");
  m_listHeightSign.SelectString(-1, "+");
  m_bBuilt = true;
  PlaceChildren();
  OnFormatChanged();
  OnUnitChanged();
  OnLatitudeHemisphereChanged();
  OnLongitudeHemisphereChanged();
  OnHeightSignChanged();
  OnHeightChanged();
  OnLatitudeChanged();
  OnLongitudeChanged();
  return 0;
}

// Lays out three rows of label, sign list and edit, with the format and unit lists in a column to
// the right. Sizes come from the font and the widget style, so nothing is cut when either differs
// from what the fixed boxes assume.
void CTVXLatLonControl::PlaceChildren() {
  QWidget* self = GetWidget();
  // A size message can arrive before the children exist, and the code below uses their widgets
  // without checking.
  if (!m_bBuilt || !self) return;
  const QFontMetrics metrics(self->font());
  int labelWidth = 0;
  for (CColorStatic* label : {&m_labelLatitude, &m_labelLongitude, &m_labelHeight})
    labelWidth = std::max(labelWidth, metrics.horizontalAdvance(label->GetWindowText()));
  labelWidth += metrics.averageCharWidth();
  // The widest value the edits show: a longitude in degrees, minutes and seconds, and a height
  // far above any the receiver reports, each with a digit to spare for the caret.
  int valueWidth = 0;
  for (const char* sample : {"000 00 00.00000", "000.000000000", "-000000.0000"})
    valueWidth = std::max(valueWidth, metrics.horizontalAdvance(QString::fromLatin1(sample)));
  auto* latitude = m_editLatitude.GetWidget();
  QStyleOptionFrame frame;
  frame.initFrom(latitude);
  frame.lineWidth = latitude->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, latitude);
  // The style adds its own frame and padding to the text size, which differ between desktops.
  const QSize edit = latitude->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, QSize(valueWidth + 4, metrics.height()), latitude);
  int signWidth = 0, choiceWidth = 0, rowHeight = edit.height();
  for (const CComboBox* list : {&m_listLatitudeHemisphere, &m_listLongitudeHemisphere, &m_listHeightSign}) {
    signWidth = std::max(signWidth, list->GetWidget()->sizeHint().width());
    rowHeight = std::max(rowHeight, list->GetWidget()->sizeHint().height());
  }
  for (const CComboBox* list : {&m_listFormat, &m_listUnit}) choiceWidth = std::max(choiceWidth, list->GetWidget()->sizeHint().width());
  constexpr int kGap = 3;
  // Two outer gaps, three rows and two gaps between them: rows of 25 pixels need 6 + 75 + 6 = 87
  // in height.
  const QSize needed(kGap + labelWidth + kGap + signWidth + kGap + edit.width() + 2 * kGap + choiceWidth + kGap,
                     2 * kGap + 3 * rowHeight + 2 * kGap);
  self->setMinimumSize(needed);
  // The resize can bring WM_SIZE back into this method; that pass finds the size sufficient and
  // does not resize again.
  if (self->width() < needed.width() || self->height() < needed.height()) self->resize(self->size().expandedTo(needed));
  // Room beyond the need widens the edits and spreads the rows.
  const int editWidth = edit.width() + (self->width() - needed.width());
  // At the minimum height of 87 with 25-pixel rows the share is 6 / 3 = 2, raised to the gap of 3,
  // so rows start at 3, 31 and 59. At height 117 it is 12 and they start at 3, 40 and 77.
  const int step = rowHeight + std::max(kGap, (self->height() - 2 * kGap - 3 * rowHeight) / 3);
  const int valuesLeft = kGap + labelWidth + kGap + signWidth + kGap;
  const struct {
    CWnd* label;
    CWnd* list;
    CWnd* edit;
  } rows[] = {{&m_labelLatitude, &m_listLatitudeHemisphere, &m_editLatitude},
              {&m_labelLongitude, &m_listLongitudeHemisphere, &m_editLongitude},
              {&m_labelHeight, &m_listHeightSign, &m_editHeight}};
  int top = kGap;
  for (const auto& row : rows) {
    row.label->GetWidget()->setGeometry(kGap, top, labelWidth, rowHeight);
    row.list->GetWidget()->setGeometry(2 * kGap + labelWidth, top, signWidth, rowHeight);
    row.edit->GetWidget()->setGeometry(valuesLeft, top, editWidth, rowHeight);
    top += step;
  }
  // The angle format beside the angles, the unit beside the height.
  const int choicesLeft = valuesLeft + editWidth + 2 * kGap;
  // Centres the format list on the first two rows together: with a step of 28 and rows of 25 they
  // span 3 to 56, and the list starts at 3 + 26 - 12 = 17.
  m_listFormat.GetWidget()->setGeometry(choicesLeft, kGap + (step + rowHeight) / 2 - rowHeight / 2, choiceWidth, rowHeight);
  m_listUnit.GetWidget()->setGeometry(choicesLeft, kGap + 2 * step, choiceWidth, rowHeight);
}

// The colour was taken from the palette when the control was constructed.
void CTVXLatLonControl::OnPaint(QPainter& painter) { painter.fillRect(CClientRect(*this), m_clrBackground); }

void CTVXLatLonControl::RewriteAngles() {
  // Each rewrite raises the edit's change notification, which reads the text just written back.
  m_editLatitude.SetWindowText(FormatLatLonAngle(m_dLatitude, m_nFormat, false));
  m_editLongitude.SetWindowText(FormatLatLonAngle(m_dLongitude, m_nFormat, true));
}

// Splits the signed value: -33.5 stores sign -1 and magnitude 33.5, selects "S" and shows "33 30
// 0.0000" in DMS. The sign member is set directly instead of relying on the list to raise its
// handler. Zero counts as north.
void CTVXLatLonControl::SetLatitude(double degrees) {
  m_nLatitudeSign = degrees < 0 ? -1 : 1;
  m_listLatitudeHemisphere.SelectString(-1, degrees < 0 ? "S" : "N");
  m_dLatitude = std::abs(degrees);
  m_editLatitude.SetWindowText(FormatLatLonAngle(m_dLatitude, m_nFormat, false));
}

void CTVXLatLonControl::SetLongitude(double degrees) {
  // East is positive, and zero selects "E", although a newly built control starts on "W".
  m_nLongitudeSign = degrees < 0 ? -1 : 1;
  m_listLongitudeHemisphere.SelectString(-1, degrees < 0 ? "W" : "E");
  m_dLongitude = std::abs(degrees);
  m_editLongitude.SetWindowText(FormatLatLonAngle(m_dLongitude, m_nFormat, true));
}

void CTVXLatLonControl::SetHeight(double metres) {
  m_nHeightSign = metres < 0 ? -1 : 1;
  m_listHeightSign.SelectString(-1, metres < 0 ? "-" : "+");
  m_dHeight = std::abs(metres);
  // Writes the height in the unit now selected; the argument is in metres whichever that is.
  OnUnitChanged();
}

double CTVXLatLonControl::GetLatitude() {
  // Parsing the edit again makes the result what the user sees, so it is rounded to the digits
  // shown and held to 90 degrees. Before the children exist this step does nothing and the stored
  // magnitude is used.
  OnLatitudeChanged();
  return m_nLatitudeSign * m_dLatitude;
}

double CTVXLatLonControl::GetLongitude() {
  OnLongitudeChanged();
  return m_nLongitudeSign * m_dLongitude;
}

QString CTVXLatLonControl::GetAngleUnitText() const {
  // The three formats share one unit text; without a selection it is empty.
  return m_nFormat >= LATLON_DEGREES && m_nFormat <= LATLON_DMS ? "degrees" : QString();
}

QString CTVXLatLonControl::GetHeightUnitText() const {
  if (m_nUnit == 0) return "m";
  if (m_nUnit == 1) return "ft";
  return QString();
}

void CTVXLatLonControl::LockControls(bool lock) {
  // The labels are left out, so they keep their normal look while the entry fields and lists are
  // disabled.
  for (CWnd* child : std::initializer_list<CWnd*>{&m_editLatitude, &m_editLongitude, &m_editHeight, &m_listFormat,
                                                  &m_listUnit, &m_listLatitudeHemisphere, &m_listLongitudeHemisphere,
                                                  &m_listHeightSign}) {
    child->EnableWindow(lock ? FALSE : TRUE);
  }
}

void CTVXLatLonControl::OnFormatChanged() {
  if (!m_bBuilt) return;
  // Must be set before the rewrite, because the change notifications parse the new text in the
  // format the list shows.
  m_nFormat = m_listFormat.GetCurSel();
  RewriteAngles();
}

void CTVXLatLonControl::OnUnitChanged() {
  if (!m_bBuilt) return;
  // Set before the edit is written, so that OnHeightChanged converts the new text back with the
  // same unit. A stored 100 m shows as about 328 in feet and returns to about 100 m.
  m_nUnit = m_listUnit.GetCurSel();
  const double shown = m_nUnit == 1 ? m_dHeight * FEET_PER_METRE : m_dHeight;
  m_editHeight.SetWindowText(QString::fromStdString(FormatString("%.3f", shown)));
}

void CTVXLatLonControl::OnLatitudeChanged() {
  if (!m_bBuilt) return;
  m_nFormat = m_listFormat.GetCurSel();
  // The stored angle follows each keystroke, so while the user is typing it holds the value of the
  // unfinished text.
  m_dLatitude = ParseLatLonAngle(m_editLatitude.GetWindowText(), m_nFormat, 90);
}

void CTVXLatLonControl::OnLongitudeChanged() {
  if (!m_bBuilt) return;
  m_nFormat = m_listFormat.GetCurSel();
  m_dLongitude = ParseLatLonAngle(m_editLongitude.GetWindowText(), m_nFormat, 180);
}

void CTVXLatLonControl::OnHeightChanged() {
  if (!m_bBuilt) return;
  // Text that does not start with a number reads as 0, and so does an empty edit. Unlike the
  // angles, the height has no upper limit.
  double value = std::atof(m_editHeight.GetWindowText().toLatin1().constData());
  if (!std::isfinite(value)) value = 0;
  m_dHeight = m_nUnit == 1 ? value / FEET_PER_METRE : value;
}

void CTVXLatLonControl::OnLatitudeHemisphereChanged() {
  m_nLatitudeSign = m_listLatitudeHemisphere.GetWindowText() == "S" ? -1 : 1;
}

void CTVXLatLonControl::OnLongitudeHemisphereChanged() {
  // Anything but "E" counts as west, while for latitude anything but "S" counts as north; a list
  // without a selected text therefore gives west and north.
  m_nLongitudeSign = m_listLongitudeHemisphere.GetWindowText() == "E" ? 1 : -1;
}

void CTVXLatLonControl::OnHeightSignChanged() { m_nHeightSign = m_listHeightSign.GetWindowText() == "-" ? -1 : 1; }
