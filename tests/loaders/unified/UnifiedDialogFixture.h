#pragma once
// The unified loader's dialogs under test: the receiver port opened through the connection
// manager on a pseudo-terminal whose far end is the simulated receiver with its boot loaders, a
// fake main frame, scripted message boxes, and the loader's clock in the test's hand.

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "loaders/ConfigureUnifileProgressDlg.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/loaders/LoaderTestSupport.h"
#include "tests/loaders/dialogs/LoaderDialogFixture.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/simreceiver/SimBootLoader.h"

class UnifiedDialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the simulated receiver at the baud (by default the boot loader's) and opens the
  // receiver port to it at the same baud.
  void Connect(const SSimBootVersions& versions = SSimBootVersions(), int baud = CSimBootLoader::kBootLoaderBaud);
  // Starts the simulated receiver on a TCP port and opens the Ethernet link to it; the frame
  // keeps the link's open text, as the port dialog leaves it.
  void ConnectTcp();
  // A multi-image file of these S-record images in the temporary folder.
  void WriteImageFile(const std::string& text);

  // An image: its information records (product text, version) and its data as S3 records.
  static std::string Image(const std::string& product, const std::vector<std::uint8_t>& bytes, std::uint32_t address,
                           std::uint8_t third = 3);

  // What DoModal answers when the script left the dialog open and the test closed it.
  static constexpr int kScriptEnded = 99;
  // Runs the dialog modally; the script runs inside its modal loop and the dialog is closed
  // after it, whatever the script did. Answers DoModal's result.
  static int RunModal(CDialog& dialog, const std::function<void()>& script);
  // Lets the load run until the condition holds: whenever the exchange with the receiver is at rest
  // the loader's clock moves on and its timer ticks, so waits of many seconds pass in moments and
  // never while an answer is on its way. False when the condition did not come within
  // limitSeconds of the loader's clock.
  bool RunLoad(CConfigureUnifileProgressDlg& dialog, const std::function<bool()>& condition, int limitSeconds = 3600);
  // Sends the dialog's timer tick (timer id timerId) whenever the exchange with the receiver is at
  // rest, until the condition holds; false when it did not within 200 ticks.
  bool TickUntil(CDialog& dialog, UINT timerId, const std::function<bool()>& condition);
  // Runs Qt's loop until the condition holds, calling atRest whenever the exchange with the
  // receiver is at rest; false when a mark was lost.
  bool RunAtRest(const std::function<bool()>& condition, const std::function<void()>& atRest);
  static void Click(CDialog& dialog, UINT id);

 public:
  // The dialog's picture as a PNG under the build tree's screenshots folder.
  static QImage Screenshot(CDialog& dialog, const QString& name);

 protected:

  ScriptedMessageBoxes m_boxes;
  CFakeShell m_shell;
  std::unique_ptr<CSimReceiver> m_sim;
  std::unique_ptr<CSimBootLoader> m_boot;
  std::unique_ptr<CExchangeMarks> m_marks;
  std::unique_ptr<CTempSRecordFile> m_file;
  // The loader's clock, and the boot loader's for its resets.
  CTestClock m_clock;
};
