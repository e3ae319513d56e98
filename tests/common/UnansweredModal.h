#pragma once
// A modal window that no part of a test answers holds the test's event loop for ever: CTest ends
// the program at its time-out and says only that it timed out. A window that stays the modal one
// longer than the guard's bound fails the running test, named by its title and its texts, and is
// cancelled, so that the test runs on to its end.

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/common/EventWait.h"
#include "tests/common/ModalWatch.h"

// Longer than any modal window a test keeps open on purpose (a load's progress, up to 18 s under
// AddressSanitizer on a busy machine), within the shortest time-out CTest gives a case (120 s).
inline constexpr int kUnansweredModalMs = 3 * kEventWaitMs;
// Where the guard's own test sets a shorter bound for the child run it watches fail.
inline constexpr const char* kUnansweredModalMsVariable = "ZELVIOR_UNANSWERED_MODAL_MS";

class CUnansweredModalGuard : public testing::EmptyTestEventListener {
 public:
  // The bound is kUnansweredModalMs unless the environment names another.
  CUnansweredModalGuard() {
    if (const char* bound = std::getenv(kUnansweredModalMsVariable)) m_boundMs = std::atoi(bound);
    if (m_boundMs <= 0) m_boundMs = kUnansweredModalMs;
  }

  void OnTestStart(const testing::TestInfo&) override {
    m_modal = nullptr;
    m_watch = std::make_unique<CModalWatch>(std::min(1000, m_boundMs / 4 + 1), [this](QWidget* modal) { Look(modal); });
  }
  void OnTestEnd(const testing::TestInfo&) override { m_watch.reset(); }

 private:
  void Look(QWidget* modal) {
    if (modal != m_modal) {
      m_modal = modal;
      m_since.start();
      return;
    }
    if (!modal || m_since.elapsed() < m_boundMs) return;
    std::string texts;
    for (const QLabel* label : modal->findChildren<QLabel*>())
      if (label->isVisible() && !label->text().isEmpty()) texts += " \"" + label->text().toStdString() + "\"";
    ADD_FAILURE() << "the modal window \"" << modal->windowTitle().toStdString() << "\" (" << modal->metaObject()->className() << ")"
                  << texts << " waited " << m_since.elapsed() / 1000 << " s for an answer that no part of the test gives";
    m_modal = nullptr;
    CancelModal(modal);
  }

  int m_boundMs = kUnansweredModalMs;
  std::unique_ptr<CModalWatch> m_watch;
  QPointer<QWidget> m_modal;
  QElapsedTimer m_since;
};
