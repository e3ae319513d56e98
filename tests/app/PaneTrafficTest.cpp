// The input terminal and the communication log against the simulated receiver, through the
// connection manager: typed commands, a command script with a repeat and a delay, and a serial port
// that closes while the Ethernet link stays open. The panes live in a plain parent window, as the
// main frame hosts them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/CommunicationWnd.h"
#include "app/TerminalWnd.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"
#include "platform/Time.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"
#include "tests/simreceiver/SimReceiver.h"

namespace {

// The line the receiver sends behind its replies when a test wants all of them handled.
constexpr const char* kDeliveredMarker = "[DELIVERED]";

// A listener that notes every connection event it handled and the time of every echo (the echo is
// sent, so that is when the command went out): the panes registered before it, so once it has an
// event, they have handled theirs. It also takes the receiver's marker line.
class Listener {
 public:
  Listener() {
    m_hWnd = CreateWindowHandle([this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (message == WM_TVX_CONNECTION_CHANGED) m_events.push_back(lParam);
      if (message == WM_TVX_TX_ECHO) m_echoes.push_back({GetTickCount64(), reinterpret_cast<const char*>(lParam)});
      if (message == WM_TVX_RX_PACKET) {
        ++m_markers;
        FreeRxPacketPayload(wParam, lParam);
      }
      return 0;
    });
  }
  ~Listener() { DestroyWindowHandle(m_hWnd); }
  HWND Handle() const { return m_hWnd; }
  bool WaitEvent(LPARAM code) {
    const std::size_t seen = m_seen;
    return PumpUntil(
        [&] {
          for (std::size_t i = seen; i < m_events.size(); ++i) {
            if (m_events[i] == code) {
              m_seen = i + 1;
              return true;
            }
          }
          return false;
        },
        kEventWaitMs);
  }
  // Handles everything the receiver sent before the call that reached this thread: the receiver
  // sends the marker line behind it, which is posted behind the panes' copies of what came
  // before, so once the listener has the marker the panes have handled those. The caller has
  // seen the receiver send what it waits for; the port is the receiver port.
  bool PumpDelivered(CSimReceiver& sim) {
    const int before = m_markers;
    if (!m_bMarkerSubscribed) {
      m_bMarkerSubscribed = CTVXVeviROConfigurator::GetInstance()->SubscribePort(kDeliveredMarker, m_hWnd, RECEIVER_PORT_INDEX);
      if (!m_bMarkerSubscribed) return false;
    }
    sim.Send(std::string(kDeliveredMarker) + "\r\n");
    return PumpUntil([&] { return m_markers > before; }, kEventWaitMs);
  }
  struct Echo {
    std::uint64_t ms;
    std::string text;
  };
  std::vector<Echo> m_echoes;

 private:
  HWND m_hWnd;
  std::vector<LPARAM> m_events;
  std::size_t m_seen = 0;
  int m_markers = 0;
  bool m_bMarkerSubscribed = false;
};

int CountLines(const CTerminalWnd& terminal, const QString& text, CTerminalWnd::LineKind kind) {
  int n = 0;
  for (int i = 0; i < terminal.GetLineCount(); ++i) n += terminal.GetLine(i) == text && terminal.GetLineKind(i) == kind;
  return n;
}

int CountLogLines(const CCommunicationWnd& log, const QString& prefix) {
  int n = 0;
  for (int i = 0; i < log.GetLineCount(); ++i) n += log.GetLine(i).startsWith(prefix);
  return n;
}

class PaneTrafficTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterVeviROPortDevices();
    manager = CTVXVeviROConfigurator::GetInstance();
    ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 900, 260)));
    ASSERT_TRUE(terminal.Create(&host, 116, QRect(450, 0, 450, 260)));
    ASSERT_TRUE(log.Create(&host, 114, QRect(0, 0, 450, 260)));
    manager->AddListener(listener.Handle());
  }
  void TearDown() override {
    terminal.StopScript();
    CTVXVeviROConfigurator::DestroyInstance();
  }

  void Type(const QString& command) {
    terminal.GetCommandEdit().SetWindowText(command);
    QLineEdit* edit = terminal.GetCommandEdit().LineEdit();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
    QApplication::sendEvent(edit, &release);
  }

  std::unique_ptr<CSimReceiver> OpenSerial() {
    auto sim = CSimReceiver::Create(CSimReceiver::Link::Pty, {});
    EXPECT_TRUE(manager->OpenPort(sim->DevicePath() + ",115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
    EXPECT_TRUE(listener.WaitEvent(CONNECTION_PORT_OPENED));
    return sim;
  }

  ScriptedMessageBoxes boxes;
  CTVXVeviROConfigurator* manager = nullptr;
  CWnd host;
  CTerminalWnd terminal;
  CCommunicationWnd log;
  Listener listener;
};

TEST_F(PaneTrafficTest, TypedCommandReachesTheReceiverAndItsReplyShowsInBothPanes) {
  auto sim = OpenSerial();
  Type("[PING]");
  ASSERT_TRUE(sim->WaitReceived("[PING]\r\n", kEventWaitMs));
  EXPECT_EQ(sim->Received(), "[PING]\r\n");
  EXPECT_EQ(terminal.GetCommandEdit().GetWindowText(), "");
  ASSERT_TRUE(PumpUntil([&] { return CountLines(terminal, "[PING]1", CTerminalWnd::LineKind::Received) == 1; }, kEventWaitMs));
  EXPECT_EQ(CountLines(terminal, "[PING]", CTerminalWnd::LineKind::Sent), 1);
  ASSERT_TRUE(PumpUntil([&] { return CountLogLines(log, "[PING],  9 bytes - ") == 1; }, kEventWaitMs));
  EXPECT_EQ(CountLogLines(log, "[PING],  8 bytes - "), 1);  // the echo of what went out
  EXPECT_EQ(terminal.GetResponseTags(), (std::vector<QString>{"[PING]"}));

  // A command the receiver does not know: its "[??]" reply arrives through the generic tag.
  Type("[nosuch] x");
  ASSERT_TRUE(PumpUntil([&] { return CountLines(terminal, "[??]nosuch", CTerminalWnd::LineKind::Received) == 1; }, kEventWaitMs));

  const QPixmap shot = terminal.GetWidget()->grab();
  EXPECT_EQ(shot.size(), QSize(450, 260));
  const QImage image = shot.toImage();
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 2) {
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 10u);
  SaveScreenshot(shot, "terminal.png");
  SaveScreenshot(host.GetWidget()->grab(), "panes.png");
}

TEST_F(PaneTrafficTest, ScriptRunsFromATimerWithItsRepeatsAndDelays) {
  auto sim = OpenSerial();
  TempDir dir;
  const auto path = dir.WriteFile("script.txt", "# 2\r\n[NOSUCH]\r\n$500\r\n% a comment\r\n\r\n[VERSION]");
  listener.m_echoes.clear();
  sim->HoldInput(true);  // the reply comes once the test has counted what waits in the queue
  ASSERT_TRUE(terminal.RunScriptFile(QString::fromStdString(path.string())));
  // The first command went out, then the script waits for its delay: the call came back before
  // the next command.
  EXPECT_TRUE(terminal.IsScriptRunning());
  EXPECT_EQ(CountLines(terminal, "[NOSUCH]", CTerminalWnd::LineKind::Sent), 1);
  EXPECT_EQ(CountLines(terminal, "[VERSION]", CTerminalWnd::LineKind::Sent), 0);
  // While it waits, the window goes on handling what arrives: the reply to the first command is
  // listed before the script ends ("[??]" is one of the replies the terminal always takes). The
  // loop is held back until the reply is queued, so the delay's tick, queued only when the loop
  // runs, comes after it however slowly the receiver answered.
  const std::size_t queued = GetQueuedMessageCount(terminal.GetSafeHwnd());
  sim->HoldInput(false);
  ASSERT_TRUE(WaitQueued(terminal.GetSafeHwnd(), queued + 1, kEventWaitMs)) << "the reply to [NOSUCH] never came";
  ASSERT_TRUE(PumpUntil([&] { return CountLines(terminal, "[??]NOSUCH", CTerminalWnd::LineKind::Received) >= 1; }, kEventWaitMs));
  EXPECT_TRUE(terminal.IsScriptRunning());
  ASSERT_TRUE(PumpUntil([&] { return !terminal.IsScriptRunning(); }, kEventWaitMs));
  ASSERT_TRUE(sim->WaitReceived("[NOSUCH]\r\n[VERSION]\r\n[NOSUCH]\r\n[VERSION]\r\n", kEventWaitMs));
  EXPECT_EQ(sim->Received(), "[NOSUCH]\r\n[VERSION]\r\n[NOSUCH]\r\n[VERSION]\r\n");

  // Each delay held the next command back at least its 500 ms (measured as the commands went out,
  // so a slow machine only lengthens it).
  ASSERT_EQ(listener.m_echoes.size(), 4u);
  EXPECT_GE(listener.m_echoes[1].ms - listener.m_echoes[0].ms, 500u);
  EXPECT_GE(listener.m_echoes[3].ms - listener.m_echoes[2].ms, 500u);
  // Only commands are listed as sent: no comment, delay, repeat or empty line.
  int sent = 0;
  for (int i = 0; i < terminal.GetLineCount(); ++i) sent += terminal.GetLineKind(i) == CTerminalWnd::LineKind::Sent;
  EXPECT_EQ(sent, 4);
  EXPECT_EQ(CountLines(terminal, "[VERSION]", CTerminalWnd::LineKind::Sent), 2);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PaneTrafficTest, ScriptsThatCannotRunSayWhy) {
  TempDir dir;
  EXPECT_FALSE(terminal.RunScriptFile(""));
  EXPECT_EQ(boxes.Last().text, "Could not find a file name. Please enter a file name and try again.");
  const std::string missing = dir.File("missing.txt").string();
  EXPECT_FALSE(terminal.RunScriptFile(QString::fromStdString(missing)));
  EXPECT_EQ(boxes.Last().text, "Could not open file " + missing + ". Please select another file name and try again.\n" +
                                   missing + ": No such file or directory.");

  auto sim = OpenSerial();
  const auto longScript = dir.WriteFile("long.txt", "[PING]\n[" + std::string(SCRIPT_LINE_LIMIT, 'X') + "]\n");
  EXPECT_FALSE(terminal.RunScriptFile(QString::fromStdString(longScript.string())));
  EXPECT_NE(boxes.Last().text.find("Line 2 of"), std::string::npos);
  EXPECT_EQ(terminal.GetLineCount(), 0);
  // Nothing of the refused script went out.
  Type("[PING]");
  ASSERT_TRUE(sim->WaitReceived("[PING]\r\n", kEventWaitMs));
  EXPECT_EQ(sim->Received(), "[PING]\r\n");

  // Without a link, script lines are listed as not sent and the script stops.
  ASSERT_TRUE(manager->ClosePort(RECEIVER_PORT_INDEX));
  const auto script = dir.WriteFile("two.txt", "[PING]\n[PING]\n");
  const int before = terminal.GetLineCount();
  EXPECT_TRUE(terminal.RunScriptFile(QString::fromStdString(script.string())));
  EXPECT_FALSE(terminal.IsScriptRunning());
  ASSERT_EQ(terminal.GetLineCount(), before + 2);
  EXPECT_EQ(terminal.GetLineKind(before), CTerminalWnd::LineKind::NotSent);
  EXPECT_TRUE(terminal.GetLine(before).startsWith("[PING]"));
  EXPECT_EQ(terminal.GetLine(before + 1), "Command script stopped.");
}

TEST_F(PaneTrafficTest, FromFilePicksTheScriptInTheInputByFileDialog) {
  auto sim = OpenSerial();
  TempDir dir;
  const auto path = dir.WriteFile("picked.txt", "[PING]\n");
  QString caption;
  // The user types the path into the dialog and presses Send.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    caption = dialog->windowTitle();
    QLineEdit* edit = dialog->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromStdString(path.string()));
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == "Send") button->click();
    }
  });
  terminal.SendCommand(IDC_TERMINAL_FROM_FILE);
  EXPECT_EQ(caption, "Input By File");
  EXPECT_EQ(g_strInputFilePath, QString::fromStdString(path.string()));
  ASSERT_TRUE(sim->WaitReceived("[PING]\r\n", kEventWaitMs));
  EXPECT_EQ(CountLines(terminal, "[PING]", CTerminalWnd::LineKind::Sent), 1);

  // Cancel sends nothing.
  QTimer::singleShot(0, [] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == "Cancel") button->click();
      }
    }
  });
  terminal.SendCommand(IDC_TERMINAL_FROM_FILE);
  EXPECT_EQ(CountLines(terminal, "[PING]", CTerminalWnd::LineKind::Sent), 1);
}

TEST_F(PaneTrafficTest, ClosingTheSerialPortKeepsEthernetTraffic) {
  // Ethernet first: its subscriptions then stand before the serial port's in the registry, where a
  // removal meant for "any device" would find them first.
  auto udp = CSimReceiver::Create(CSimReceiver::Link::Udp, {});
  ASSERT_TRUE(manager->OpenEthernet("127.0.0.1," + std::to_string(udp->Port()) + ",2"));
  ASSERT_TRUE(listener.WaitEvent(CONNECTION_ETHERNET_OPENED));
  auto serial = OpenSerial();

  Type("[PING]");  // goes to both links
  ASSERT_TRUE(serial->WaitReceived("[PING]\r\n", kEventWaitMs));
  ASSERT_TRUE(udp->WaitReceived("[PING]\r\n", kEventWaitMs));
  ASSERT_TRUE(PumpUntil([&] { return CountLines(terminal, "[PING]ETH1", CTerminalWnd::LineKind::Received) == 1; }, kEventWaitMs));
  ASSERT_TRUE(PumpUntil([&] { return CountLogLines(log, "[PING], 12 bytes") == 1; }, kEventWaitMs));

  ASSERT_TRUE(manager->ClosePort(RECEIVER_PORT_INDEX));
  ASSERT_TRUE(listener.WaitEvent(CONNECTION_PORT_CLOSED));

  // The Ethernet link still delivers to both panes: the replies to what the terminal sent, and
  // to the log unasked traffic as well (a generic reply nobody typed for is not the terminal's).
  Type("[PING]");
  ASSERT_TRUE(PumpUntil([&] { return CountLines(terminal, "[PING]ETH1", CTerminalWnd::LineKind::Received) == 2; }, kEventWaitMs));
  ASSERT_TRUE(PumpUntil([&] { return CountLogLines(log, "[PING], 12 bytes") == 2; }, kEventWaitMs));
  Type("[HELLO]");  // the receiver knows no such command: "[??]HELLO"
  ASSERT_TRUE(PumpUntil([&] { return CountLines(terminal, "[??]HELLO", CTerminalWnd::LineKind::Received) == 1; }, kEventWaitMs));
  ASSERT_TRUE(PumpUntil([&] { return CountLogLines(log, "[??], 11 bytes") == 1; }, kEventWaitMs));
  udp->Send("[??]HELLO\r\n");
  ASSERT_TRUE(PumpUntil([&] { return CountLogLines(log, "[??], 11 bytes") == 2; }, kEventWaitMs));
  // A reply the terminal asks for behind it comes after it: by then the unasked one was handled.
  Type("[PING]");
  ASSERT_TRUE(PumpUntil([&] { return CountLines(terminal, "[PING]ETH1", CTerminalWnd::LineKind::Received) == 3; }, kEventWaitMs));
  EXPECT_EQ(CountLines(terminal, "[??]HELLO", CTerminalWnd::LineKind::Received), 1);
}

TEST_F(PaneTrafficTest, PausedPanesListNothingAndClearEmpties) {
  auto sim = OpenSerial();
  terminal.OnPauseMonitor();
  log.OnMonitor();
  EXPECT_FALSE(terminal.IsOutputOn());
  EXPECT_FALSE(log.IsMonitoring());
  Type("[PING]");
  ASSERT_TRUE(sim->WaitReceived("[PING]\r\n", kEventWaitMs));
  // The reply reaches the terminal (and is deleted) without a line; the log dropped "ALL".
  listener.m_echoes.clear();
  Type("[nosuch]");
  ASSERT_TRUE(sim->WaitReceived("[nosuch]\r\n", kEventWaitMs));
  ASSERT_EQ(listener.m_echoes.size(), 1u);
  // Both replies reach the paused panes before they go on.
  const std::string replies = "[PING]1\r\n[??]nosuch\r\n";
  ASSERT_TRUE(sim->WaitSentSize(replies.size(), kEventWaitMs));
  EXPECT_EQ(sim->Sent(), replies);
  ASSERT_TRUE(listener.PumpDelivered(*sim)) << "the receiver's marker line never arrived";
  EXPECT_EQ(terminal.GetLineCount(), 0);
  EXPECT_EQ(log.GetLineCount(), 0);
  terminal.OnPauseMonitor();
  log.OnMonitor();
  Type("[PING]");
  ASSERT_TRUE(PumpUntil([&] { return CountLines(terminal, "[PING]1", CTerminalWnd::LineKind::Received) == 1; }, kEventWaitMs));
  ASSERT_TRUE(PumpUntil([&] { return CountLogLines(log, "[PING],  9 bytes") == 1; }, kEventWaitMs));
  terminal.OnClear();
  log.OnClear();
  EXPECT_EQ(terminal.GetLineCount(), 0);
  EXPECT_EQ(log.GetLineCount(), 0);
}

}  // namespace
