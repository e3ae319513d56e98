#pragma once
// A flat border for any window: a one-pixel frame in dark grey around the client area, and, for a
// thicker border, an inner frame in the window colour. The window lays its content out inside
// GetInnerRect().

#include <QPainter>
#include <QPalette>

#include "toolkit/Wnd.h"

template <class Base, int Thickness>
class COfficeBorder : public Base {
  static_assert(Thickness >= 1, "a border is at least one pixel wide");

 public:
  static constexpr QRgb BORDER_COLOR = 0x505050;

  // The client area less the border.
  QRect GetInnerRect() const {
    return this->GetClientRect().adjusted(Thickness, Thickness, -Thickness, -Thickness);
  }

  void OnPaint(QPainter& painter) override {
    const QRect client = this->GetClientRect();
    painter.setPen(QColor(BORDER_COLOR));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(client.adjusted(0, 0, -1, -1));
    if (Thickness > 1) {
      painter.setPen(QPalette().color(QPalette::Window));
      painter.drawRect(client.adjusted(1, 1, -2, -2));
    }
  }
};
