/*
 * Puts a simulated receiver at the far end of a serial or TCP link and drives loader dialogs
 * against it. A connect call comes first, since the waiting loops need the exchange marks it
 * creates. RunModal runs a test's script inside the dialog's modal loop, and from there RunLoad
 * and TickUntil send timer messages through RunAtRest whenever the exchange is quiet. The loader
 * and the boot loader read the same m_clock, so simulated time moves for both together.
 */
#include "tests/loaders/unified/UnifiedDialogFixture.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include "shell/MainFrameServices.h"
#include "dialogs/base/ReceiverPort.h"
#include "dialogs/base/StateClock.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"
#include "tests/common/Screenshot.h"
#include "tests/loaders/dialogs/LoaderDialogFixture.h"
#include "tests/toolkit/QtPump.h"
#include "toolkit/Controls.h"

namespace {

// How far the loader's clock moves on each time the exchange is at rest.
constexpr int kClockStepMs = 2000;

}  // namespace

void UnifiedDialogTest::SetUp() {
  RegisterVeviROPortDevices();
  SetStateClock([this] { return m_clock.Ms(); });
}

// Links close while the simulated receiver still exists, and what they posted runs before the
// clock is taken away. That clock's callback captures this fixture, so it must not outlive the
// test.
void UnifiedDialogTest::TearDown() {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) manager->ClosePort(RECEIVER_PORT_INDEX);
  if (manager->IsFileDeviceOpen()) manager->CloseFileDevice();
  if (manager->IsEthernetOpen()) manager->CloseEthernet();
  EXPECT_TRUE(RunQtPosted());  // what the closing posted
  SetStateClock(nullptr);
  IMainFrameServices::SetFirmwareLoadActive(false);
  // The marks and the boot loader were built on *m_sim, so they go before it.
  m_marks.reset();
  m_boot.reset();
  m_sim.reset();
}

void UnifiedDialogTest::Connect(const SSimBootVersions& versions, int baud) {
  m_sim = CSimReceiver::Create(CSimReceiver::Link::Pty, {baud, ""});
  m_boot = std::make_unique<CSimBootLoader>(*m_sim, versions);
  m_boot->SetClock(m_clock.Reader());
  m_boot->SetResetMs(300);
  m_marks = std::make_unique<CExchangeMarks>(*m_sim);
  g_strComPort = QString::fromStdString(m_sim->DevicePath());
  g_strComParity = "N";
  g_nComBaud = baud;
  ASSERT_TRUE(CTVXVeviROConfigurator::GetInstance()->OpenPort(ReceiverPortSettings(baud), true, RECEIVER_PORT_INDEX));
}

void UnifiedDialogTest::ConnectTcp() {
  m_sim = CSimReceiver::Create(CSimReceiver::Link::Tcp);
  m_boot = std::make_unique<CSimBootLoader>(*m_sim);
  m_boot->SetClock(m_clock.Reader());
  m_boot->SetResetMs(300);
  m_marks = std::make_unique<CExchangeMarks>(*m_sim, true);
  const std::string settings = "127.0.0.1," + std::to_string(m_sim->Port()) + ",1";
  m_shell.SetEthernetConnection(settings);
  m_shell.SetEthernetTcp(true);
  ASSERT_TRUE(CTVXVeviROConfigurator::GetInstance()->OpenEthernet(settings));
  ASSERT_TRUE(m_sim->WaitPeer(kEventWaitMs));
}

void UnifiedDialogTest::WriteImageFile(const std::string& text) { m_file = std::make_unique<CTempSRecordFile>(text); }

std::string UnifiedDialogTest::Image(const std::string& product, const std::vector<std::uint8_t>& bytes,
                                     std::uint32_t address, std::uint8_t third) {
  SSwInfoFields fields;
  fields.product = product;
  fields.version[2] = third;
  return SwInfoRecords(fields) + SRecordsOf(bytes, address, 32);
}

int UnifiedDialogTest::RunModal(CDialog& dialog, const std::function<void()>& script) {
  // Queued before DoModal blocks, so the script starts once the modal loop handles events.
  QTimer::singleShot(0, [&dialog, script] {
    script();
    // A script may have closed the dialog itself; DoModal then keeps that result instead of
    // kScriptEnded.
    if (dialog.IsWindow() && dialog.GetWidget()->isVisible()) dialog.EndDialog(kScriptEnded);
  });
  return dialog.DoModal();
}

// RunAtRest also answers true when the time limit ends the wait, so the condition is asked once
// more. With a limit of 3600 and steps of 2 s, the wait gives up after step 1801, at 3602 s.
bool UnifiedDialogTest::RunLoad(CConfigureUnifileProgressDlg& dialog, const std::function<bool()>& condition,
                                int limitSeconds) {
  const std::int64_t start = m_clock.Seconds();
  return RunAtRest([&] { return condition() || m_clock.Seconds() - start > limitSeconds; },
                   [&] {
                     // The clock moves before the tick, so the timer handler already sees the new
                     // time.
                     m_clock.Advance(kClockStepMs);
                     dialog.SendMessage(WM_TIMER, CConfigureUnifileProgressDlg::IDD, 0);
                   }) &&
         condition();
}

// Unlike RunLoad this leaves the clock alone and bounds the wait by counting ticks.
bool UnifiedDialogTest::TickUntil(CDialog& dialog, UINT timerId, const std::function<bool()>& condition) {
  int ticks = 0;
  return RunAtRest([&] { return condition() || ticks > 200; },
                   [&] {
                     ++ticks;
                     dialog.SendMessage(WM_TIMER, timerId, 0);
                   }) &&
         condition();
}

bool UnifiedDialogTest::RunAtRest(const std::function<bool()>& condition, const std::function<void()>& atRest) {
  if (!m_marks) {
    ADD_FAILURE() << "no receiver to exchange marks with";
    return false;
  }
  while (!condition()) {
    const bool rest = m_marks->AtRest();
    if (m_marks->Lost()) return false;
    // The condition may have come true while AtRest ran; asking again avoids a surplus tick.
    if (rest && !condition()) atRest();
  }
  return true;
}

// A failed ASSERT leaves only this function, and the calling script goes on.
void UnifiedDialogTest::Click(CDialog& dialog, UINT id) {
  CButton* button = dialog.GetDlgItemAs<CButton>(id);
  ASSERT_NE(button, nullptr) << id;
  ASSERT_TRUE(button->IsWindowEnabled()) << id;
  button->Click();
}

QImage UnifiedDialogTest::Screenshot(CDialog& dialog, const QString& name) {
  const QImage image = dialog.GetWidget()->grab().toImage();
  EXPECT_FALSE(WriteScreenshot(image, name.toStdString()).isNull()) << name.toStdString();
  return image;
}
