/*
 * Puts m_clrBack into the Base role of the widget's palette; without a widget it does nothing.
 */
#include "controls/EditEx.h"

#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>

void CEditEx::CtlColor() {
  QWidget* widget = GetWidget();
  if (!widget) return;
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, ColorFromRef(m_clrBack));
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}
