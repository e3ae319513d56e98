#include "views/DashBoardGaugeWnd.h"

#include <QPainter>
#include <QTransform>

#include <stdexcept>

#include "platform/MessageBox.h"
#include "toolkit/Draw.h"
#include "toolkit/Resources.h"
#include "views/base/ViewGuard.h"

namespace {

QImage LoadGaugeImage(const QString& name) {
  QImage image = toolkit::LoadImageResource(name);
  if (image.isNull()) throw std::runtime_error("gauge image " + name.toStdString() + " not found");
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

CDashBoardGaugeWnd::CDashBoardGaugeWnd(const QString& faceImage, const QString& armImage, double offset)
    : m_strFace(faceImage), m_strArm(armImage), m_dOffset(offset) {}

CDashBoardGaugeWnd::~CDashBoardGaugeWnd() { DestroyWindow(); }

void CDashBoardGaugeWnd::SetValue(double value) { Show(value, true); }

void CDashBoardGaugeWnd::ClearValue() { Show(0.0, false); }

void CDashBoardGaugeWnd::Show(double value, bool hasValue) {
  m_dValue = value;
  m_bHasValue = hasValue;
  if (!IsWindow()) return;
  Render();
  Invalidate(FALSE);
}

// The face and the arm are made ready for drawing once, at the first render that needs them.
void CDashBoardGaugeWnd::DrawInto(QImage& buffer) {
  QPainter painter(&buffer);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  if (m_face.isNull()) m_face = LoadGaugeImage(m_strFace);
  painter.drawImage(QPoint(0, 0), m_face);
  if (!m_bHasValue) return;
  if (m_arm.isNull()) m_arm = LoadGaugeImage(m_strArm);
  const QImage& arm = m_arm;
  // About the arm's own centre: to the origin, turned (clockwise on screen), and back.
  const double cx = arm.width() / 2.0, cy = arm.height() / 2.0;
  QTransform turn;
  turn.translate(cx, cy);
  turn.rotate(GetArmAngle());
  turn.translate(-cx, -cy);
  painter.setTransform(turn);
  painter.drawImage(QPoint(0, 0), arm);
}

// The faults a gauge can meet (a missing image, a failed allocation) must not end the program:
// the first is reported, later ones only leave the plain face colour.
void CDashBoardGaugeWnd::Render() {
  const QSize size = IsWindow() ? GetClientRect().size() : QSize();
  QImage buffer(size.isEmpty() ? QSize(1, 1) : size, QImage::Format_ARGB32_Premultiplied);
  buffer.fill(ColorFromRef(GetSysColor(COLOR_BTNFACE)));
  try {
    DrawInto(buffer);
  } catch (...) {
    buffer.fill(ColorFromRef(GetSysColor(COLOR_BTNFACE)));
    if (!m_bFailureShown) {
      m_bFailureShown = true;
      MessageBox(GetSafeHwnd(), LAST_CHANCE_TEXT, "CDashBoardGaugeWnd::Render", MB_OK | MB_ICONWARNING);
    }
  }
  m_buffer = buffer;
}

void CDashBoardGaugeWnd::OnPaint(QPainter& painter) {
  if (m_buffer.isNull() || m_buffer.size() != GetClientRect().size()) Render();
  painter.drawImage(GetClientRect(), m_buffer);
}
