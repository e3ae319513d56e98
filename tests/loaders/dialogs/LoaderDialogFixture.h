#pragma once
// The loaders' dialogs under test: a fake main frame, the simulated receiver on a pseudo-terminal
// opened as the receiver port through the real connection manager (with the port globals set as
// the port dialog sets them), and message boxes answered and recorded. A box shown by a progress
// dialog also records that dialog's log and, when asked, a picture of it.

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "tests/common/EventWait.h"
#include "tests/common/TempDir.h"
#include "tests/common/TestWindow.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/simreceiver/SimReceiver.h"

class CLoaderProgressDlg;
class CTVXVeviROPacket;
class QWidget;

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// Message boxes answered (the default button, or the next scripted answer) and recorded.
class CRecordedBoxes {
 public:
  struct Box {
    std::string text;
    std::string caption;
    UINT type = 0;
    QString progressLog;  // the log of the progress dialog that owned the box
    QImage picture;       // that dialog, when pictures were asked for
    QRect progressBar;    // where its progress bar is in the picture
  };
  CRecordedBoxes();
  ~CRecordedBoxes();
  void Answer(int button) { m_answers.push_back(button); }
  void TakePictures(bool take) { m_bPictures = take; }
  // Called while a progress dialog's box is up, before it is answered: what the user could do
  // or what could happen under the box.
  void WhileShown(std::function<void(CLoaderProgressDlg&)> hook) { m_whileShown = std::move(hook); }
  const std::vector<Box>& Boxes() const { return m_boxes; }
  bool Shown(const std::string& text) const;

 private:
  std::vector<Box> m_boxes;
  std::vector<int> m_answers;
  bool m_bPictures = false;
  std::function<void(CLoaderProgressDlg&)> m_whileShown;
  MessageBoxHandler m_previous;
};

// Marks (CSimReceiver::Mark) sent to the receiver through the connection manager, behind whatever
// the program wrote to the link, and their echoes taken by a window of this thread, behind the
// program's own copies of what the receiver sent before them. The window listens to the manager's
// connection notices as well: a link closed or opened again meanwhile may have lost a mark.
class CExchangeMarks {
 public:
  // Marks go over the receiver port, or over the Ethernet link.
  explicit CExchangeMarks(CSimReceiver& receiver, bool ethernet = false);
  ~CExchangeMarks();
  CExchangeMarks(const CExchangeMarks&) = delete;
  CExchangeMarks& operator=(const CExchangeMarks&) = delete;

  // Runs Qt's loop for two marks' round trips and answers whether the exchange with the receiver
  // is at rest: all the program wrote before the second mark was answered, every answer was
  // handled on this thread, and the receiver sent nothing but the marks meanwhile (so whatever
  // the program handled did not make it write). A closed link is at rest once what it brought was
  // handled; one that closed or opened meanwhile is not. A mark that never came back over a link
  // that stayed open fails the test (Lost()), and every look after it answers at once.
  bool AtRest();
  bool Lost() const { return m_bLost; }
  // What the receiver got so far (the program's bytes only; all of them, once a mark's echo is in).
  std::string ReceivedSoFar();

 private:
  enum class Trip { Echoed, Closed, Changed, Lost };
  // Sends a mark and runs Qt's loop until its echo is in or the link changed.
  Trip RoundTrip();

  CSimReceiver& m_receiver;
  bool m_bEthernet;
  TestWindow m_window;
  int m_nSent = 0;
  bool m_bLost = false;
};

class LoaderDialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes the simulated receiver at the baud and opens it as the receiver port at the same baud.
  void Connect(int baud);
  // A file in the test's folder.
  std::string WriteFile(const std::string& name, const std::string& bytes);

  TempDir m_temp;
  CFakeShell m_shell;
  CRecordedBoxes m_boxes;
  std::unique_ptr<CSimReceiver> m_sim;
};

// Tells a load that went wrong from one that runs on, by what its dialog shows (its log, status
// and progress): a load takes as long as the machine makes it, and runs on while what its dialog
// shows keeps changing; one whose dialog showed the same for kEventWaitMs stands still (a failed
// load waits for a Close that only the test can give), and the test ends it and says why.
class CLoadWatch {
 public:
  CLoadWatch();
  // Why the load should be ended, given what its dialog shows now; empty while it moves on.
  std::string Stuck(const QString& shown);

 private:
  QString m_shown;
  std::uint64_t m_nChanges = 0;
  CProgressWatch m_watch;
};

// Whether the receiver port is live: the receiver streams its solution and a PVT1B arrives whole
// on the receiver port.
bool SolutionArrives(CSimReceiver& receiver);

// A packet as the dispatcher delivers it.
std::unique_ptr<CTVXVeviROPacket> MakeTextPacket(const std::string& text);

// Whether a picture's progress bar is filled at the fraction of its width (the fill's colour, not
// the empty groove's, in the bar's middle row).
bool BarFilledAt(const QImage& picture, const QRect& bar, double fraction);

// The texts of the labels, buttons and check boxes under the widget that their widgets cut short.
std::vector<std::string> ClippedCaptions(const QWidget* widget);

// Saves a picture of a progress dialog in the screenshots folder and answers it as the PNG written holds it,
// checked to be whole (the template's size) and drawn (log text, status, bar: several colours).
QImage SaveProgressScreenshot(const QImage& picture, const std::string& name);
