#pragma once
// A dial instrument drawn from two images of the program's resources, a face and an arm of the
// same size: the arm turns about its centre by the value less the gauge's offset, in degrees
// clockwise. The picture is rendered into a buffer when the value changes and copied on paint.
// The value text is the owner's (the velocity pane prints it above the gauge). A gauge starts at
// value 0; one whose value was cleared draws its face alone: an arm would read as a value (a speed
// of 0, a heading of north).
//
// A failure while rendering (an image that cannot be loaded, anything thrown) is shown once in a
// warning box captioned "CDashBoardGaugeWnd::Render"; the gauge then shows its face colour and
// stays usable.

#include <QImage>
#include <QString>

#include "toolkit/Wnd.h"

class CDashBoardGaugeWnd : public CWnd {
 public:
  CDashBoardGaugeWnd(const QString& faceImage, const QString& armImage, double offset);
  ~CDashBoardGaugeWnd() override;

  // Stores the value (degrees) and, when the window exists, renders and repaints.
  void SetValue(double value);
  double GetValue() const { return m_dValue; }
  // No value: the arm goes until the next SetValue (the value stays 0).
  void ClearValue();
  // Whether the arm is drawn.
  bool HasValue() const { return m_bHasValue; }
  void SetText(const QString& text) { m_strText = text; }
  const QString& GetText() const { return m_strText; }
  // The angle the arm is turned by: value less offset.
  double GetArmAngle() const { return m_dValue - m_dOffset; }

  // Draws the face and the turned arm into the buffer.
  void Render();
  // The last rendered picture (null before the first render).
  const QImage& GetBuffer() const { return m_buffer; }

  void OnPaint(QPainter& painter) override;

 private:
  void Show(double value, bool hasValue);
  void DrawInto(QImage& buffer);

  QString m_strFace;
  QString m_strArm;
  // The two images as drawn, null until first needed.
  QImage m_face;
  QImage m_arm;
  QString m_strText;
  QImage m_buffer;
  double m_dValue = 0;
  bool m_bHasValue = true;
  double m_dOffset;
  bool m_bFailureShown = false;
};
