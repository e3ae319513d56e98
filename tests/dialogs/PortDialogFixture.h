#pragma once
// The port dialog under test: a fake main frame, scripted message boxes, and a fake kernel tree
// whose serial ports lead to simulated receivers (each port's node is a link to a receiver's
// pseudo-terminal), so the dialog lists, opens and probes real lines.

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "dialogs/ConfigureCOMPortDlg.h"
#include "tests/common/EventWait.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/simreceiver/SimReceiver.h"

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

class PortDialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A serial port of the fake tree ("ttyS4", "ttyUSB0", "ttyACM0", "rfcomm0") whose node leads to
  // target (a pseudo-terminal); answers the path the dialog lists.
  std::string AddPort(const std::string& name, const std::string& target);
  // A /dev/serial/by-id link of that name to a port's node; answers the link's path.
  std::string AddByIdLink(const std::string& name, const std::string& node);
  std::filesystem::path SysRoot() const { return m_temp.Path() / "sys"; }

  // Picks the list item with this text; false when the list has none.
  static bool Pick(CConfigureCOMPortDlg& dialog, UINT listId, const QString& text);
  // Types into the port box, as into its edit field, and what the box shows, typed or picked.
  static void TypePort(CConfigureCOMPortDlg& dialog, const QString& text);
  static QString PortText(CConfigureCOMPortDlg& dialog);
  static void Click(CConfigureCOMPortDlg& dialog, UINT id);
  static void SetCheck(CConfigureCOMPortDlg& dialog, UINT id, bool checked);
  static bool IsEnabled(CConfigureCOMPortDlg& dialog, UINT id);
  // Sends the one-second tick until the condition holds (the dialog's own timer runs as well).
  static bool TickUntil(CConfigureCOMPortDlg& dialog, const std::function<bool()>& condition, int timeoutMs = kEventWaitMs);
  // Runs act, which sends the receiver on a pseudo-terminal something it answers, with the
  // receiver's input held, then waits, handling nothing, until the answer is queued for the
  // dialog: the tick of a time-out or a retry is queued only when the thread pumps, so the answer
  // is handled first however late it came. False when no answer came.
  static bool AnsweredFirst(CConfigureCOMPortDlg& dialog, CSimReceiver& sim, const std::function<void()>& act);
  // Clicks Connect on a serial port (or a network link) and runs the loop until the receiver's
  // answer to the first "[PING]" connected the dialog, ahead of any tick, and the whole of what the
  // dialog asks on connecting is answered (on a network link, the "[ETHVCOM]" parameters it asks
  // for once the ping is answered): a count taken afterwards starts from a settled link.
  static bool ConnectSerial(CConfigureCOMPortDlg& dialog, CSimReceiver& sim);
  // Runs the automatic baud search, already started below the receiver's rate, to that rate and
  // the connection. Each tick is sent by hand once the probe before it reached the line (the next
  // rate would otherwise change the line under it), and the loop does not run meanwhile, so the
  // dialog's own tick never comes between; at the receiver's rate its answer is queued before the
  // loop runs again, and the ping that follows is answered as any ping is.
  static bool SearchToConnection(CConfigureCOMPortDlg& dialog, CSimReceiver& sim);

  TempDir m_temp;
  SSerialPortSources m_sources;
  CFakeShell m_shell;
  ScriptedMessageBoxes m_boxes;
  // The Bluetooth cycle's clock, in seconds.
  std::int64_t m_nNow = 1000000;
};
