/*
 * Measures the laid-out widgets of a dialog for captions wider than their controls and for
 * controls outside its area. The dialog must be shown first: hidden, it yields an empty list from
 * ClippedCaptions but false from ControlsInside.
 */
#include "tests/dialogs/DialogLook.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

QStringList ClippedCaptions(QWidget* dialog) {
  QStringList clipped;
  for (QWidget* child : dialog->findChildren<QWidget*>()) {
    if (!child->isVisible()) continue;
    // A child's geometry is relative to its direct parent, so nested children are shifted into
    // dialog coordinates first.
    if (!dialog->rect().contains(child->geometry().translated(child->parentWidget()->mapTo(dialog, QPoint(0, 0))))) {
      clipped << "outside: " + child->objectName() + " " + child->metaObject()->className();
    }
    QString text;
    int room = child->width();
    if (auto* button = qobject_cast<QAbstractButton*>(child)) {
      text = button->text().remove('&');
      // Check boxes and radios give part of their width to the indicator.
      if (button->isCheckable()) room -= 20;
      else room -= 8;
    } else if (auto* label = qobject_cast<QLabel*>(child)) {
      text = label->text();
    }
    // At 100 pixels wide, a check box has 80 for text, a push button 92 and a label 100; an exact
    // fit passes.
    if (!text.isEmpty() && QFontMetrics(child->font()).horizontalAdvance(text) > room) clipped << text;
  }
  return clipped;
}

bool ControlsInside(CWnd& dialog, std::initializer_list<UINT> ids) {
  const QWidget* window = dialog.GetWidget();
  if (!window || !window->isVisible()) return false;
  for (const UINT id : ids) {
    const CWnd* control = dialog.GetDlgItem(id);
    // An id without a control fails the check too.
    if (!control || !control->GetWidget() || !window->rect().contains(control->GetWidget()->geometry())) return false;
  }
  return true;
}
