#pragma once
// A modal window that no part of a test answers holds the test's event loop for ever: CTest ends
// the program at its time-out and says only that it timed out. A window that stays the modal one
// longer than the guard's bound fails the running test, named by its title and its texts, and is
// cancelled, so that the test runs on to its end. A modal window that shows a run of the program's
// work (a load's progress) may last as long as that run on a busy machine: its bound counts from
// the last move of a progress bar in it.

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/EventWait.h"
#include "tests/common/ModalWatch.h"

// Longer than any modal window a test keeps open on purpose with nothing in it moving, within the
// shortest time-out CTest gives a case (120 s; both scale with the build).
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
  // Where the progress bars of the modal window stand.
  static std::vector<int> Progress(const QWidget* modal) {
    std::vector<int> values;
    for (const QProgressBar* bar : modal->findChildren<QProgressBar*>()) values.push_back(bar->value());
    return values;
  }

  void Look(QWidget* modal) {
    if (modal != m_modal || (modal && Progress(modal) != m_progress)) {
      m_modal = modal;
      m_progress = modal ? Progress(modal) : std::vector<int>{};
      m_since.start();
      return;
    }
    if (!modal || m_since.elapsed() < m_boundMs) return;
    std::string texts;
    for (const QLabel* label : modal->findChildren<QLabel*>())
      if (label->isVisible() && !label->text().isEmpty()) texts += " \"" + label->text().toStdString() + "\"";
    ADD_FAILURE() << "the modal window \"" << modal->windowTitle().toStdString() << "\" (" << modal->metaObject()->className() << ")"
                  << texts << " waited " << m_since.elapsed() / 1000 << " s for an answer that no part of the test gives"
                  << (m_progress.empty() ? "" : ", its progress standing still all the while");
    m_modal = nullptr;
    CancelModal(modal);
  }

  int m_boundMs = kUnansweredModalMs;
  std::unique_ptr<CModalWatch> m_watch;
  QPointer<QWidget> m_modal;
  std::vector<int> m_progress;
  QElapsedTimer m_since;
};
