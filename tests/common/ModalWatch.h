#pragma once
// The tests' one watch on the active modal window, and their one way of ending such a window. A
// modal window runs a loop of its own: a test reaches it only from a timer of that loop, so every
// test that answers, checks or cancels a modal window does it through this watch.
//
// Header only, for the test programs that have windows: the shared support library stays free of Qt.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

#include "toolkit/Dialog.h"

// Ends a modal window as its Cancel would: a dialog of the program's with IDCANCEL, a Qt dialog (a
// message box) rejected as its Escape rejects it, any other window closed.
inline void CancelModal(QWidget* modal) {
  if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromWidget(modal))) dialog->EndDialog(IDCANCEL);
  else if (auto* box = qobject_cast<QDialog*>(modal)) box->reject();
  else modal->close();
}

// While it lives (or until Stop), calls `look` every intervalMs from whatever loop runs, with the
// modal window shown then, or null when there is none. A look that runs a loop of its own is not
// called again until it returns (Qt never fires a timer inside its own handler): a second watch
// sees what comes up meanwhile.
class CModalWatch {
 public:
  CModalWatch(int intervalMs, std::function<void(QWidget*)> look) : m_look(std::move(look)) {
    m_timer.setInterval(intervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      m_look(modal && modal->isVisible() ? modal : nullptr);
    });
    m_timer.start();
  }
  CModalWatch(const CModalWatch&) = delete;
  CModalWatch& operator=(const CModalWatch&) = delete;

  void Stop() { m_timer.stop(); }
  bool Watching() const { return m_timer.isActive(); }

 private:
  std::function<void(QWidget*)> m_look;
  QTimer m_timer;
};
