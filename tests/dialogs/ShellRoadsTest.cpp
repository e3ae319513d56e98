// The dialogs' roads to the main frame, seen from a fake frame that records them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/ShellIds.h"
#include "dialogs/ConfigureCOMPortDlg.h"
#include "dialogs/ConfigureLoggingDlg.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/toolkit/QtPump.h"

using testing::ElementsAre;

TEST(DialogShellRoads, DisconnectTellsTheFramesPaneAndTitle) {
  CFakeShell shell;
  CConfigureCOMPortDlg port(nullptr);
  shell.SetConnectedPort("COM3");
  shell.ClearCalls();

  EXPECT_TRUE(port.Disconnect());

  EXPECT_THAT(shell.Calls(), ElementsAre("SetStatusPaneText(173, Connected Port: Not Connected)",
                                         "SetConnectedPort()"));
  EXPECT_FALSE(shell.IsPortActive());
  EXPECT_EQ(shell.GetStatusPaneText(ID_INDICATOR_CONTROL_PORT), "Connected Port: Not Connected");
}

TEST(DialogShellRoads, LoggingShutdownEndsWithAnEmptyLogFile) {
  CFakeShell shell;
  CConfigureLoggingDlg logging(nullptr);
  shell.SetLogFile("/tmp/day.log");
  shell.ClearCalls();

  logging.StopLogging();
  // The queues get their ticks to drain before the frame hears of the end, and not before.
  EXPECT_TRUE(logging.IsShuttingDown());
  EXPECT_TRUE(shell.Calls().empty());
  ASSERT_TRUE(RunQtUntil([&] { return !logging.IsShuttingDown(); }));

  EXPECT_THAT(shell.Calls(), ElementsAre("SetLogFile()"));
  EXPECT_FALSE(shell.IsLogging());
}

TEST(DialogShellRoads, WithoutAFrameTheDialogsStillWork) {
  ASSERT_EQ(GetMainFrameServices(), nullptr);
  CConfigureCOMPortDlg port(nullptr);
  EXPECT_TRUE(port.Disconnect());
}
