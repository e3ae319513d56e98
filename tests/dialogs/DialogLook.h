#pragma once
// What a dialog's screenshot test checks by eye: which captions the dialog cannot show whole.

#include <QString>
#include <QStringList>

#include <initializer_list>

#include "toolkit/Wnd.h"

class QWidget;

// Captions of buttons and labels that their widget cannot show whole, and children that lie
// outside the dialog.
QStringList ClippedCaptions(QWidget* dialog);
// Whether the dialog's window is shown and each of these controls lies inside it, as once it was
// laid out: a screenshot test waits for it rather than a fixed time.
bool ControlsInside(CWnd& dialog, std::initializer_list<UINT> ids);
