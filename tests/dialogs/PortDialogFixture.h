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
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"
#include "tests/shellfake/FakeShell.h"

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
  static bool TickUntil(CConfigureCOMPortDlg& dialog, const std::function<bool()>& condition, int timeoutMs = 10000);

  TempDir m_temp;
  SSerialPortSources m_sources;
  CFakeShell m_shell;
  ScriptedMessageBoxes m_boxes;
  // The Bluetooth cycle's clock, in seconds.
  std::int64_t m_nNow = 1000000;
};
