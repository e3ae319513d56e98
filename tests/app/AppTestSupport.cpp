#include "tests/app/AppTestSupport.h"

#include <QPixmap>
#include <QPointer>
#include <QElapsedTimer>
#include <QEventLoop>

#include "app/ConnectionSettings.h"
#include "app/ReceiverLink.h"
#include "tests/common/ModalWatch.h"
#include "tests/common/Screenshot.h"
#include "tests/common/TempDir.h"
#include "tests/toolkit/QtPump.h"
#include "toolkit/Dialog.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

#include <gtest/gtest.h>

ScopedConfigHome::ScopedConfigHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelvior-config-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  m_path = pattern;
  if (const char* previous = std::getenv("XDG_CONFIG_HOME")) {
    m_hadPrevious = true;
    m_previous = previous;
  }
  setenv("XDG_CONFIG_HOME", m_path.c_str(), 1);
}

ScopedConfigHome::~ScopedConfigHome() {
  if (m_hadPrevious) {
    setenv("XDG_CONFIG_HOME", m_previous.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

void EndAsTheProgramEnds() {
  ShutDownConnectionManager();
  CConnectionSettings::Instance() = CConnectionSettings();
}

std::vector<std::filesystem::path> ScopedConfigHome::FilesBelow() const {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

int RunThisTestOnScreen(int width, int height, const std::string& scale, const std::string& markerVariable) {
  const TempDir dir;
  const auto config = dir.WriteFile("screen.json", "{\"screens\": [{\"name\": \"s\", \"x\": 0, \"y\": 0, \"width\": " +
                                                       std::to_string(width) + ", \"height\": " + std::to_string(height) + "}]}");
  const ScopedEnv platform("QT_QPA_PLATFORM", "offscreen:configfile=" + config.string());
  const ScopedEnv factor("QT_SCALE_FACTOR", scale);
  return RunThisTestInChild(CurrentTestName(), markerVariable);
}

bool RunEventsUntil(const std::function<bool()>& condition, int timeoutMs) {
  return RunQtUntil(condition, timeoutMs);
}

::testing::AssertionResult RunEventsWhileMoving(const std::function<bool()>& condition,
                                                const std::function<std::uint64_t()>& progress, std::string_view what,
                                                int stallMs) {
  CProgressWatch watch(progress, std::string(what), stallMs);
  while (!condition()) {
    // The loop runs until the work moves on, and at most a second, so that a stall is told within a
    // second of its bound.
    const std::uint64_t at = watch.Last();
    RunEventsUntil([&] { return condition() || progress() != at; }, std::min(stallMs, 1000));
    if (watch.Stalled()) return watch.Stall();
  }
  return ::testing::AssertionSuccess();
}

ModalDialogAnswerer::ModalDialogAnswerer(int result) {
  m_watch = std::make_unique<CModalWatch>(5, [this, result](QWidget* modal) {
    auto* dialog = modal ? dynamic_cast<CDialog*>(CWnd::FromWidget(modal)) : nullptr;
    if (!dialog || !dialog->IsModal()) return;
    m_templateId = dialog->GetTemplateId();
    m_geometry = modal->geometry();
    m_watch->Stop();
    dialog->EndDialog(result);
  });
}

ModalDialogAnswerer::~ModalDialogAnswerer() = default;

std::string RectText(const QRect& r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.x()) + "," + std::to_string(r.y());
}

void SaveScreenshot(const QPixmap& shot, const char* name) { EXPECT_FALSE(WriteScreenshot(shot.toImage(), name).isNull()) << name; }

void RunAnsweringModals(const std::function<void()>& command, const std::function<void(QWidget*)>& check) {
  // Held as pointers that clear when their window goes: a box answered and gone may leave its
  // address to the next one.
  std::vector<QPointer<QWidget>> answered;
  const CModalWatch watch(5, [&](QWidget* open) {
    if (!open || std::find(answered.begin(), answered.end(), open) != answered.end()) return;
    answered.emplace_back(open);
    // A box that a timer raises while the check runs a loop of its own is cancelled unchecked:
    // left open, it would hold the check (and the test) for ever.
    const CModalWatch stray(5, [open](QWidget* other) {
      if (other && other != open) CancelModal(other);
    });
    const QPointer<QWidget> checked(open);
    check(open);
    if (checked) CancelModal(checked);
  });
  command();
}
