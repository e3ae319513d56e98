#include "tests/app/AppTestSupport.h"

#include <QPixmap>
#include <QPointer>
#include <QElapsedTimer>
#include <QEventLoop>

#include "app/ConnectionSettings.h"
#include "app/ReceiverLink.h"
#include "io/TVXVeviROConfigurator.h"
#include "tests/common/ModalWatch.h"
#include "tests/common/Screenshot.h"
#include "tests/common/TempDir.h"
#include "tests/toolkit/QtPump.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialog.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <fcntl.h>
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

std::uint64_t PlaybackPosition() {
  char text[VEVIRO_POSITION_TEXT_SIZE] = {};
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (!manager || !manager->ControlFileDevice("GETPOS", text, sizeof text)) return 0;
  return std::strtoull(text, nullptr, 10);
}

namespace {

// The bytes the looks below read themselves, on each thread: no reading of the program's.
thread_local std::uint64_t t_nLooked = 0;

// The "rchar" count of a /proc io file (of a thread, or of the whole program) as it stood before
// this look read it.
std::uint64_t ReadChars(const char* path) {
  std::string text;
  if (const int file = ::open(path, O_RDONLY | O_CLOEXEC); file >= 0) {
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(file, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(file);
  }
  t_nLooked += text.size();
  const std::size_t at = text.find("rchar:");
  if (at == std::string::npos) {
    ADD_FAILURE() << path << " tells no rchar";
    return 0;
  }
  return std::strtoull(text.c_str() + at + 6, nullptr, 10);
}

}  // namespace

std::uint64_t BytesReadByThisThread() {
  const std::uint64_t looked = t_nLooked;
  return ReadChars("/proc/thread-self/io") - looked;
}

// The program's count holds this thread's as it stood before the program's count was read.
std::uint64_t BytesReadBesideThisThread() {
  const std::uint64_t looked = t_nLooked;
  const std::uint64_t all = ReadChars("/proc/self/io");
  const std::uint64_t allLook = t_nLooked - looked;
  const std::uint64_t mine = ReadChars("/proc/thread-self/io") - allLook;
  return all - std::min(all, mine);
}

std::uint64_t ConversionRunProgress(CWnd& dialog, UINT barId) {
  const auto* bar = dialog.GetDlgItemAs<CProgressCtrl>(barId);
  return (bar ? static_cast<std::uint64_t>(std::max(bar->GetPos(), 0)) : 0) + BytesReadBesideThisThread();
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
