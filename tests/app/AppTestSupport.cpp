#include "tests/app/AppTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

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

ModalDialogAnswerer::ModalDialogAnswerer(int result) : m_watcher(std::make_unique<QTimer>()) {
  m_watcher->setInterval(5);
  QObject::connect(m_watcher.get(), &QTimer::timeout, [this, result] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = modal ? dynamic_cast<CDialog*>(CWnd::FromWidget(modal)) : nullptr;
    if (!dialog || !dialog->IsModal()) return;
    m_templateId = dialog->GetTemplateId();
    m_geometry = modal->geometry();
    m_watcher->stop();
    dialog->EndDialog(result);
  });
  m_watcher->start();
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
  QTimer watcher;
  watcher.setInterval(5);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    QWidget* open = QApplication::activeModalWidget();
    if (!open || !open->isVisible() || std::find(answered.begin(), answered.end(), open) != answered.end()) return;
    answered.emplace_back(open);
    watcher.stop();  // the check may run an event loop of its own
    // A box that a timer raises while the check runs that loop is answered unchecked: left open,
    // it would hold the check (and the test) for ever.
    QTimer stray;
    stray.setInterval(5);
    QObject::connect(&stray, &QTimer::timeout, [&] {
      QWidget* other = QApplication::activeModalWidget();
      if (!other || other == open || !other->isVisible()) return;
      if (auto* box = qobject_cast<QDialog*>(other)) box->reject();
    });
    stray.start();
    check(open);
    stray.stop();
    watcher.start();
    // The check may have taken the window away (its owner closed under it).
    if (!answered.back()) return;
    if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromWidget(open))) dialog->EndDialog(IDCANCEL);
    else if (auto* box = qobject_cast<QDialog*>(open)) box->reject();
  });
  watcher.start();
  command();
}
