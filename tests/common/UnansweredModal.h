#pragma once
// A modal window that no part of a test answers holds the test's event loop for ever: CTest ends
// the program at its time-out and says only that it timed out. A window that stays the modal one
// longer than kUnansweredModalMs fails the running test, named by its title and its texts, and is
// cancelled, so that the test runs on to its end.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

#include <gtest/gtest.h>

#include "tests/common/EventWait.h"
#include "toolkit/Dialog.h"

// Longer than any modal window a test keeps open on purpose (a load's progress, up to 18 s under
// AddressSanitizer on a busy machine), within the shortest time-out CTest gives a case (120 s).
inline constexpr int kUnansweredModalMs = 3 * kEventWaitMs;

class CUnansweredModalGuard : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    m_modal = nullptr;
    m_watch = std::make_unique<QTimer>();
    m_watch->setInterval(1000);
    QObject::connect(m_watch.get(), &QTimer::timeout, [this] { Look(); });
    m_watch->start();
  }
  void OnTestEnd(const testing::TestInfo&) override { m_watch.reset(); }

 private:
  void Look() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
      m_modal = nullptr;
      return;
    }
    if (modal != m_modal) {
      m_modal = modal;
      m_since.start();
      return;
    }
    if (m_since.elapsed() < kUnansweredModalMs) return;
    std::string texts;
    for (const QLabel* label : modal->findChildren<QLabel*>())
      if (label->isVisible() && !label->text().isEmpty()) texts += " \"" + label->text().toStdString() + "\"";
    ADD_FAILURE() << "the modal window \"" << modal->windowTitle().toStdString() << "\" (" << modal->metaObject()->className() << ")"
                  << texts << " waited " << m_since.elapsed() / 1000 << " s for an answer that no part of the test gives";
    m_modal = nullptr;
    if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromWidget(modal))) dialog->EndDialog(IDCANCEL);
    else if (auto* box = qobject_cast<QDialog*>(modal)) box->reject();
    else modal->close();
  }

  std::unique_ptr<QTimer> m_watch;
  QPointer<QWidget> m_modal;
  QElapsedTimer m_since;
};
