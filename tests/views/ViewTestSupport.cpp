/*
 * Builds receiver frames field by field, wraps them as packets, and gives view tests the means to
 * wait for a result and look at it. The playback and subscription helpers go through the one
 * connection manager and the subscription registry. The waiting helpers run the event loop inside
 * the call, so message handlers run before they return. PhotographPanes waits for the layout
 * first, then grabs each pane, and saves the whole view through SaveScreenshot.
 */
#include "tests/views/ViewTestSupport.h"

#include <QColor>
#include <QPainter>
#include <QSet>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "toolkit/DockingPane.h"
#include "views/MarkupPane.h"

#include "io/TVXVeviROCallBackSubscriber.h"
#include "io/TVXVeviROConfigurator.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/Screenshot.h"
#include "tests/simreceiver/SimReceiver.h"
#include "tests/toolkit/QtPump.h"

FrameBuilder PvtFrame(std::uint16_t week, std::uint32_t towMs, const PvtValues& v, const char* keyword, std::uint8_t version) {
  FrameBuilder f(keyword);
  f.Version(version).Week(week).TowMs(towMs).TimeQuality(v.timeQuality);
  f.U8(v.navSts);
  f.I32(v.latitude).I32(v.longitude).U8(v.fraction).I32(v.heightMm).I24(v.geoidSeparation);
  f.U16(v.latDev).U16(v.lonDev).U16(v.htDev).U8(v.nDop).U8(v.eDop).U8(v.uDop);
  f.I24(v.nVel).I24(v.eVel).I24(v.uVel);
  f.U8(v.tracked).U8(v.modeByte).U16(v.corrAge).U16(v.baseSite).U8(v.fom).U8(0);
  f.I16(v.nSet).I16(v.eSet).I16(v.uSet);
  f.U8(v.maskFlags);
  // Each of mask bits 0, 1 and 4 that is set adds two 32-bit words, in that order, so the length
  // depends on maskFlags: 0x01 adds 8 bytes, 0x03 adds 16 and 0x13 adds 24.
  const int bits[3] = {0, 1, 4};
  for (int bit : bits)
    if ((v.maskFlags >> bit) & 1) f.U32(0x0F).U32(0x07);
  // The second status byte goes behind the variable part, as the last field of a version 2 frame.
  if (version == 2) f.U8(v.navSts2);
  return f;
}

// Velocities are scaled to 1/1024 m/s and the cast cuts toward zero, so 1.5 becomes 1536. The
// position is in 1/2048 arc seconds: 45.5 degrees is 45.5 * 3600 * 2048 = 335462400.
PvtValues MovingSolution(double north, double east, double up) {
  PvtValues v;
  v.navSts = 0x0D;
  v.latitude = 335462400;
  v.longitude = -901324800;
  v.heightMm = 123456;
  v.geoidSeparation = -20 * 1024 - 512;
  v.nVel = static_cast<std::int32_t>(north * 1024);
  v.eVel = static_cast<std::int32_t>(east * 1024);
  v.uVel = static_cast<std::int32_t>(up * 1024);
  v.nDop = 12;
  v.eDop = 16;
  v.uDop = 20;
  v.tracked = 11;
  v.modeByte = 0x12;
  v.corrAge = 35;
  v.maskFlags = 0x03;
  return v;
}

FrameBuilder FullPvtFrame(std::uint16_t week, std::uint32_t towMs, std::uint8_t navStatus, double latitude,
                          double longitude, const char* keyword, float height, float eastVelocity, std::uint8_t corrSource) {
  FrameBuilder f(keyword);
  f.Version(0).Week(week).TowMs(towMs);
  f.U8(navStatus).U8(0x06).Double(latitude).Double(longitude);
  f.Float(height).Float(-20.5).Float(0.5).Float(0.75).Float(1.25);
  f.Float(1.0).Float(2.0).Float(2.0);
  f.Float(3).Float(eastVelocity).Float(12);
  f.U8(7).U32(0x000000FF).U8(6).U32(0x0000003F);
  f.U8(12).U8(2).U8(corrSource).U16(35).U16(4321);
  f.Float(0.01).Float(-0.02).Float(0.03);
  return f;
}

FrameBuilder MeasFrame(std::uint16_t week, std::uint32_t towMs) {
  FrameBuilder f("[MEAS1B]");
  f.Week(week).TowMs(towMs).U8(0).U32(0);
  return f;
}

FrameBuilder ChnlStatusFrame(std::uint16_t week, std::uint32_t towMs) {
  FrameBuilder f("[CHNLSTATUS1B]");
  f.Version(0).Week(week).TowMs(towMs).U8(0).U8(1).U32(0).U8(44).U8(3).U32(1234);
  return f;
}

std::unique_ptr<CTVXVeviROPacket> MakePacket(const std::vector<std::uint8_t>& bytes) {
  return std::make_unique<CTVXVeviROPacket>(bytes.data(), bytes.size(), PACKET_KIND_KIVO, 0);
}

std::unique_ptr<CTVXVeviROPacket> MakePacket(const std::string& text) {
  return std::make_unique<CTVXVeviROPacket>(text.data(), text.size(), PACKET_KIND_KIVO, 0);
}

// The window must exist before AddListener, which is given its handle, and its handler is set
// first so that the earliest notice is recorded too.
CNoticeRecorder::CNoticeRecorder() {
  Create(nullptr, 0, QRect(), false);
  OnMessage(WM_TVX_CONNECTION_CHANGED, [this](WPARAM w, LPARAM l) {
    // Going through 32 bits makes a handle of -1 read as -1 again, even where WPARAM is wider than
    // int.
    m_notices.push_back({static_cast<int>(static_cast<std::uint32_t>(w)), static_cast<long>(l)});
    return 0;
  });
  CTVXVeviROConfigurator::GetInstance()->AddListener(GetSafeHwnd());
}

// Runs before the base class is destroyed, so the handle still names the window that was
// registered.
CNoticeRecorder::~CNoticeRecorder() { CTVXVeviROConfigurator::GetInstance()->RemoveListener(GetSafeHwnd()); }

int CNoticeRecorder::LastHandle(long code) const {
  for (auto it = m_notices.rbegin(); it != m_notices.rend(); ++it)
    if (it->code == code) return it->handle;
  return -1;
}

bool CNoticeRecorder::WaitFor(long code) {
  const bool ok = PumpUntil([&] {
    for (std::size_t i = m_seen; i < m_notices.size(); ++i)
      if (m_notices[i].code == code) return true;
    return false;
  });
  // Everything recorded so far counts as seen, also after a timeout and also notices of other
  // codes. If A and then B arrive during WaitFor(B), a following WaitFor(A) needs a new A.
  m_seen = m_notices.size();
  return ok;
}

std::string ReceivedSoFar(CSimReceiver& receiver) {
  static const std::string kMarker = "[WRITTEN]";
  static int s_nMarkers = 0;
  // The running number makes each marker unique within the process, so the wait cannot be met by
  // the marker of an earlier call.
  const std::string marker = kMarker + std::to_string(++s_nMarkers) + "\r\n";
  EXPECT_TRUE(CTVXVeviROConfigurator::GetInstance()->SendCommand(marker, HWND{}, RECEIVER_PORT_INDEX));
  EXPECT_TRUE(receiver.WaitReceived(marker, kEventWaitMs)) << "the marker never reached the receiver";
  std::string received = receiver.Received();
  // Cuts out this call's marker and those of earlier calls, each with its line end. The text
  // closes up after an erase, so the search resumes at the same index.
  for (std::size_t at = received.find(kMarker); at != std::string::npos; at = received.find(kMarker, at))
    received.erase(at, received.find("\r\n", at) + 2 - at);
  return received;
}

// A multiset keeps duplicates: a window subscribed twice on one device shows that device twice.
std::multiset<int> SubscribedDevices(const std::string& keyword, HWND window) {
  std::multiset<int> devices;
  for (const auto& entry : CTVXVeviROSubscriptionRegistry::GetEntries(keyword))
    if (entry.GetWindow() == window) devices.insert(entry.GetDevice());
  return devices;
}

// The steps are chained with &&, so the first failure skips the rest, and RESUME is sent only once
// the subscription exists.
bool PlayOnceSubscribed(const std::string& settings, const std::string& keyword, HWND window) {
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  return manager->OpenFileDevice(settings) && manager->ControlFileDevice("PAUSE", nullptr, 0) &&
         RunQtUntil([&] { return !SubscribedDevices(keyword, window).empty(); }) &&
         manager->ControlFileDevice("RESUME", nullptr, 0);
}

::testing::AssertionResult PlayedUntil(const std::function<bool()>& done) {
  const auto position = []() -> std::uint64_t {
    char text[32] = "";
    // Once the playback is closed there is no position: it stands still.
    if (!CTVXVeviROConfigurator::GetInstance()->ControlFileDevice("GETPOS", text, sizeof text)) return 0;
    return std::strtoull(text, nullptr, 10);
  };
  return RunQtWhileMoving(done, position, "the playback's position in the file");
}

QStringList PaneTexts(CMarkupPane& pane) {
  markup::Context context;
  const std::unique_ptr<markup::Element> root = context.Parse(pane.FormatMarkup());
  QStringList texts;
  // A parse failure becomes the one entry of the answer, so a test comparing texts prints the
  // parser's message.
  if (!root) return {"parse error: " + context.LastError()};
  // Visits an element before its children and the children in order. It is a std::function because
  // a lambda needs a name to call itself by.
  std::function<void(const markup::Element&)> walk = [&](const markup::Element& e) {
    if (e.Type() == "TextBlock") texts << e.Text();
    for (const auto& child : e.Children()) walk(*child);
  };
  walk(*root);
  return texts;
}

QImage PhotographPanes(CWnd& view, CDockingPaneManager& panes, const std::vector<UINT>& ids, const char* file, QSize minimum) {
  // Qt's own loop gives each shown pane its window and lays the windows out.
  const auto laidOut = [&] {
    for (UINT id : ids) {
      CDockingPane* pane = panes.FindPane(id);
      if (!pane || !pane->GetChild()) return false;
      const QSize size = pane->GetChild()->GetWidget()->size();
      if (size.width() < minimum.width() || size.height() < minimum.height()) return false;
    }
    return true;
  };
  // A timeout is recorded but does not end the function, which is why the loop below looks up each
  // pane again before using it.
  EXPECT_TRUE(RunQtUntil(laidOut)) << "the panes of " << file << " never got their windows at their sizes";
  for (UINT id : ids) {
    CDockingPane* pane = panes.FindPane(id);
    if (!pane || !pane->GetChild()) {
      ADD_FAILURE() << "pane " << id << " shows no window";
      continue;
    }
    QWidget* content = pane->GetChild()->GetWidget();
    const QImage part = content->grab().toImage();
    EXPECT_GE(part.width(), minimum.width()) << id;
    EXPECT_GE(part.height(), minimum.height()) << id;
    QSet<QRgb> colours;
    // Looks at every second pixel both ways: a 100 by 60 pane gives 50 * 30 = 1500 samples.
    for (int y = 0; y < part.height(); y += 2)
      for (int x = 0; x < part.width(); x += 2) colours.insert(part.pixel(x, y));
    EXPECT_GE(colours.size(), 4) << id;
  }
  const QImage shot = view.GetWidget()->grab().toImage();
  const std::filesystem::path path = SaveScreenshot(shot, file);
  EXPECT_FALSE(path.empty()) << file;
  // Reads the saved file back, so a file that is damaged or cut short fails here even though
  // writing it reported success.
  EXPECT_EQ(QImage(QString::fromStdString(path.string())).size(), shot.size());
  return shot;
}

std::filesystem::path SaveScreenshot(const QImage& shot, const std::string& name) {
  return WriteScreenshot(shot, name).isNull() ? std::filesystem::path() : ScreenshotFolder() / name;
}
