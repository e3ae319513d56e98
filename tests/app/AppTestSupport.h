#pragma once
// Helpers of the shell's tests: a private settings folder per test and re-running one test of
// this program in a child process.

#include "tests/common/ChildTest.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Points XDG_CONFIG_HOME at a fresh temporary folder for the life of the object.
class ScopedConfigHome {
 public:
  ScopedConfigHome();
  ~ScopedConfigHome();
  ScopedConfigHome(const ScopedConfigHome&) = delete;
  ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  // Every regular file below the folder, sorted.
  std::vector<std::filesystem::path> FilesBelow() const;

 private:
  std::filesystem::path m_path;
  std::string m_previous;
  bool m_hadPrevious = false;
};

// Ends the program's life as the program's own end does, for a test whose main frame closed: the
// connection manager destroyed (every device closed, its link watch with it), and the connection
// settings, read once for the whole program, left for the next program to read.
void EndAsTheProgramEnds();

// Runs the current test again in a child process whose test platform has one screen of that size
// (in the screen's own pixels) at the desktop's scale (QT_SCALE_FACTOR), with the marker variable
// set; answers the child's exit status.
int RunThisTestOnScreen(int width, int height, const std::string& scale, const std::string& markerVariable);

#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>

#include "tests/common/PumpUntil.h"

class CModalWatch;
class QPixmap;

// A rectangle as "800x600 at 10,20", for test messages.
std::string RectText(const QRect& r);

// Saves a screenshot as <test binary dir or the temporary folder>/screenshots/<name>.
void SaveScreenshot(const QPixmap& shot, const char* name);

// Runs Qt's event loop (which also drains the window queue) until the condition holds or the
// time is up; answers whether it held.
bool RunEventsUntil(const std::function<bool()>& condition, int timeoutMs = kEventWaitMs);
// The same for work whose length follows the machine's speed (a playback drawn into every view):
// it runs the loop for as long as progress() keeps moving, and fails, saying what stood still
// (what), only once progress stood still for stallMs.
::testing::AssertionResult RunEventsWhileMoving(const std::function<bool()>& condition,
                                                const std::function<std::uint64_t()>& progress, std::string_view what,
                                                int stallMs = kEventWaitMs);

// Where the playback reads in its file (the file device's "GETPOS"); 0 while none plays. What a
// wait for a playback follows.
std::uint64_t PlaybackPosition();

// The bytes the calling thread has read from files, pipes, sockets and devices so far; and those
// the program's other threads have (the threads that ended too): a run reading a log on a thread
// of its own moves the second, however little it shows of its progress. What these looks read
// themselves is left out, so that a wait that follows the second on this thread adds nothing to
// the first.
std::uint64_t BytesReadByThisThread();
std::uint64_t BytesReadBesideThisThread();

class CWnd;
// A conversion's progress as a wait follows it: its dialog's progress bar of that id (0 when it has
// none) and the bytes the program's other threads read, which move while the bar stands still (a
// large file looked through for a first measurement).
std::uint64_t ConversionRunProgress(CWnd& dialog, UINT barId);

class QWidget;
// Runs the command; each modal window that comes up while it runs (a box may come before the
// dialog it belongs to) is handed to `check` once, from inside its loop, then cancelled.
void RunAnsweringModals(const std::function<void()>& command, const std::function<void(QWidget*)>& check);

// While it lives, ends the first modal dialog that opens with the result and remembers the
// dialog's template id (0 until one opened).
class ModalDialogAnswerer {
 public:
  explicit ModalDialogAnswerer(int result);
  ~ModalDialogAnswerer();
  ModalDialogAnswerer(const ModalDialogAnswerer&) = delete;
  ModalDialogAnswerer& operator=(const ModalDialogAnswerer&) = delete;

  unsigned TemplateId() const { return m_templateId; }
  // Where the dialog stood on the screen when it was answered.
  QRect Geometry() const { return m_geometry; }

 private:
  std::unique_ptr<CModalWatch> m_watch;
  unsigned m_templateId = 0;
  QRect m_geometry;
};
