/*
 * Support for the loader dialog tests: it answers and records message boxes in the user's place,
 * links the connection manager to a simulated receiver, tells when traffic between them has
 * settled, and judges pictures and captions of dialogs. Settling is measured by sending numbered
 * marks that the receiver echoes and running Qt until the echo is back. The connection manager and
 * the port globals outlive a single test, so what Connect opens and sets is closed or reset in
 * TearDown.
 */
#include "tests/loaders/dialogs/LoaderDialogFixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "dialogs/base/ReceiverPort.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"
#include "io/TVXVeviROPortDevices.h"
#include "loaders/LoaderProgressDlg.h"
#include "tests/common/Screenshot.h"
#include "tests/toolkit/QtPump.h"

// The handler keeps this object's address, so the destructor puts the previous handler back;
// nested recorders have to end in reverse order of creation.
CRecordedBoxes::CRecordedBoxes() {
  m_previous = SetMessageBoxHandler([this](HWND owner, const std::string& text, const std::string& caption, UINT type) {
    Box box{text, caption, type, {}, {}, {}};
    if (auto* progress = dynamic_cast<CLoaderProgressDlg*>(CWnd::FromHandle(owner))) {
      box.progressLog = progress->GetLogText();
      if (m_bPictures && progress->GetWidget()) {
        box.picture = progress->GetWidget()->grab().toImage();
        if (CWnd* bar = progress->GetDlgItem(CLoaderProgressDlg::IDC_PROGRESS)) box.progressBar = bar->GetWidget()->geometry();
      }
      // Runs before the box is stored: the callback does not find the current box in the list yet,
      // and what it does to the dialog is not in the log or picture taken above.
      if (m_whileShown) m_whileShown(*progress);
    }
    m_boxes.push_back(box);
    // Prepared answers are used up in order, one per box; after the last one each box gets its
    // type's default button.
    if (m_answers.empty()) return DefaultMessageBoxButton(type);
    const int answer = m_answers.front();
    m_answers.erase(m_answers.begin());
    return answer;
  });
}

CRecordedBoxes::~CRecordedBoxes() { SetMessageBoxHandler(m_previous); }

bool CRecordedBoxes::Shown(const std::string& text) const {
  return std::any_of(m_boxes.begin(), m_boxes.end(), [&](const Box& box) { return box.text == text; });
}

CExchangeMarks::CExchangeMarks(CSimReceiver& receiver, bool ethernet) : m_receiver(receiver), m_bEthernet(ethernet) {
  CTVXVeviROConfigurator::GetInstance()->AddListener(m_window.Handle());
}

CExchangeMarks::~CExchangeMarks() { CTVXVeviROConfigurator::GetInstance()->RemoveListener(m_window.Handle()); }

// Sends one mark and runs Qt until its echo arrives, the connection changes or the wait runs out.
// Closed means that nothing was sent.
CExchangeMarks::Trip CExchangeMarks::RoundTrip() {
  // A receiver that lost one mark answers no other: the test has failed and waits no more.
  if (m_bLost) return Trip::Lost;
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  const HWND window = m_window.Handle();
  // Subscribed on every round: the link may have been opened again (a new device) meanwhile.
  if (m_bEthernet) {
    manager->SubscribeEthernet("[MARK]", window);
  } else {
    manager->SubscribePort("[MARK]", window, RECEIVER_PORT_INDEX);
  }
  // Counted before the send, so that a change during the send itself also ends the wait.
  const std::size_t changes = m_window.Count(WM_TVX_CONNECTION_CHANGED);
  const std::string mark = CSimReceiver::Mark(m_nSent + 1);
  const bool sent = m_bEthernet ? manager->SendEthernetCommand(mark, window)
                                : manager->SendCommand(mark, window, RECEIVER_PORT_INDEX);
  if (!sent) return Trip::Closed;
  // Only a mark that went out uses up its number: after a refused send the next round tries the
  // same number again.
  ++m_nSent;
  const auto echoed = [&] {
    for (const TestWindow::Message& message : m_window.Messages(WM_TVX_RX_PACKET)) {
      const auto* packet = reinterpret_cast<const CTVXVeviROPacket*>(message.lParam);
      // The whole packet has to match, so a late echo of an earlier mark does not count.
      if (std::string(packet->GetText(), packet->GetLength()) == mark) return true;
    }
    return false;
  };
  if (RunQtUntil([&] { return echoed() || m_window.Count(WM_TVX_CONNECTION_CHANGED) != changes; })) {
    // The echo is asked for first: if it came along with a connection change, the round still
    // counts as echoed.
    return echoed() ? Trip::Echoed : Trip::Changed;
  }
  m_bLost = true;
  ADD_FAILURE() << "the receiver's mark " << m_nSent << " never came back";
  return Trip::Lost;
}

// At rest means that over two round trips the receiver sent nothing but the two echoes. With marks
// of 10 bytes each, 20 more bytes sent is rest and 25 is not.
bool CExchangeMarks::AtRest() {
  const std::size_t sentBefore = m_receiver.SentSize();
  std::size_t marks = 0;
  for (int round = 0; round < 2; ++round) {
    switch (RoundTrip()) {
      case Trip::Echoed:
        marks += CSimReceiver::Mark(m_nSent).size();
        break;
      case Trip::Closed:
        // With no link to carry a mark, only messages already posted can be outstanding.
        return RunQtPosted();
      case Trip::Changed:
      case Trip::Lost:
        return false;
    }
  }
  return m_receiver.SentSize() - sentBefore == marks;
}

// The round trip comes first so that commands sent earlier have reached the receiver before its
// input is read. The marks are then cut out, leaving what the dialogs sent.
std::string CExchangeMarks::ReceivedSoFar() {
  RoundTrip();
  std::string received = m_receiver.Received();
  const std::string name = CSimReceiver::Mark(0).substr(0, CSimReceiver::Mark(0).find(']') + 1);
  // The search resumes at the same position, because erasing moves the following text there. In
  // "[MARK]1\r\nX" the 9 characters up to the line end go and "X" stays.
  for (std::size_t at = received.find(name); at != std::string::npos; at = received.find(name, at))
    received.erase(at, received.find("\r\n", at) + 2 - at);
  return received;
}

CLoadWatch::CLoadWatch()
    : m_watch([this] { return m_nChanges; }, "what the load's dialog shows (changes seen)", kEventWaitMs) {}

// Has to be called repeatedly, as a change is seen only by comparing with the previous call's
// text. The result is empty until the watch reports a stall.
std::string CLoadWatch::Stuck(const QString& shown) {
  if (shown != m_shown) {
    m_shown = shown;
    ++m_nChanges;
  }
  return m_watch.Stalled() ? m_watch.Stall().message() : std::string();
}

void LoaderDialogTest::SetUp() { RegisterVeviROPortDevices(); }

void LoaderDialogTest::TearDown() {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) manager->ClosePort(RECEIVER_PORT_INDEX);
  if (manager->IsFileDeviceOpen()) manager->CloseFileDevice();
  manager->SetBluetoothLink(false);
  // Run after the closings, so that their messages are not left for the next test.
  EXPECT_TRUE(RunQtPosted());  // what the closing posted
  g_nComBaud = -1;
}

void LoaderDialogTest::Connect(int baud) {
  // The simulated receiver comes first, since its device path goes into both the globals and the
  // port settings.
  m_sim = CSimReceiver::Create(CSimReceiver::Link::Pty, {baud, ""});
  g_strComPort = QString::fromStdString(m_sim->DevicePath());
  g_strComParity = "N";
  g_nComBaud = baud;
  const std::string settings = m_sim->DevicePath() + "," + std::to_string(baud) + ",N,KIVO,0,0";
  ASSERT_TRUE(CTVXVeviROConfigurator::GetInstance()->OpenPort(settings, true, RECEIVER_PORT_INDEX));
  ASSERT_TRUE(m_sim->WaitPeer(kEventWaitMs));
  // The dialogs hear of the open port before they show.
  ASSERT_TRUE(RunQtPosted());
}

std::string LoaderDialogTest::WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = (m_temp.Path() / name).string();
  // Binary mode keeps the bytes as given, and the temporary stream closes the file before the path
  // is returned. A folder in the name must already exist.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

bool SolutionArrives(CSimReceiver& receiver) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  TestWindow window;
  // Subscribed before the stream starts, so the first packet is not missed, and unsubscribed while
  // the window still exists.
  manager->SubscribePort("[PVT1B]", window.Handle(), RECEIVER_PORT_INDEX);
  receiver.Stream({"PVT1B"}, 100);
  const bool arrived = RunQtUntil([&] { return window.Count(WM_TVX_RX_PACKET) > 0; });
  receiver.StopStream();
  manager->UnsubscribePort("[PVT1B]", window.Handle(), RECEIVER_PORT_INDEX);
  return arrived;
}

std::unique_ptr<CTVXVeviROPacket> MakeTextPacket(const std::string& text) {
  return std::make_unique<CTVXVeviROPacket>(text.data(), text.size(), PACKET_KIND_KIVO, 0);
}

// Compares two pixels of the same bar, so no style's colours need to be known. For a bar 200 wide
// starting at 10, a fraction of 0.5 looks at x = 110. A bar of one colour throughout gives true.
bool BarFilledAt(const QImage& picture, const QRect& bar, double fraction) {
  const int y = bar.center().y();
  // The groove's colour just inside the right end of a bar that is not full; the fill's just
  // inside the left end.
  const QRgb fill = picture.pixel(bar.left() + 4, y);
  const QRgb at = picture.pixel(bar.left() + static_cast<int>(fraction * bar.width()), y);
  return at == fill;
}

// Hidden widgets are skipped, so the dialog has to be shown before the call.
std::vector<std::string> ClippedCaptions(const QWidget* widget) {
  std::vector<std::string> clipped;
  for (const QAbstractButton* button : widget->findChildren<QAbstractButton*>()) {
    if (button->text().isEmpty() || !button->isVisible()) continue;
    // A push button's hint has a style's minimum width in it: its text and a small margin must fit.
    const bool push = qobject_cast<const QPushButton*>(button) != nullptr;
    // The '&' that marks a shortcut is not drawn, so "&Start" is measured as "Start" plus 8
    // pixels.
    const int needed = push ? button->fontMetrics().horizontalAdvance(QString(button->text()).remove('&')) + 8
                            : button->sizeHint().width();
    if (needed > button->width()) clipped.push_back(button->text().toStdString());
  }
  for (const QLabel* label : widget->findChildren<QLabel*>())
    if (!label->text().isEmpty() && label->isVisible() && label->sizeHint().width() > label->width())
      clipped.push_back(label->text().toStdString());
  return clipped;
}

QImage SaveProgressScreenshot(const QImage& picture, const std::string& name) {
  const QImage saved = WriteScreenshot(picture, name);
  EXPECT_FALSE(saved.isNull()) << name;
  EXPECT_GE(saved.width(), 400) << name;
  EXPECT_GE(saved.height(), 300) << name;
  QSet<QRgb> colours;
  for (int y = 0; y < saved.height(); y += 2)
    for (int x = 0; x < saved.width(); x += 2) colours.insert(saved.pixel(x, y));
  // A picture with fewer than four colours among every second pixel of every second row is taken
  // as a dialog that was not painted.
  EXPECT_GE(colours.size(), 4) << name;
  return saved;
}
