// The view base against the real connection manager: subscriptions on a pseudo-terminal port, a
// playback file and a UDP link in every combination, the throttle by receiver time, packet
// ownership and the last-chance report.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QStringList>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "shell/ShellIds.h"
#include "io/LinkWatch.h"
#include "io/TVXVeviROCallBackSubscriber.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"
#include "io/TVXVeviROStringParser.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/simreceiver/SimReceiver.h"
#include "tests/views/ViewTestSupport.h"
#include "messages/KivoPVT1B.h"
#include "views/base/MessageViewBase.h"

namespace {

using Devices = std::multiset<int>;

// A view with two keywords that records what reaches ProcRxMessage and can be told to fail.
class CProbeView : public CMessageViewBase {
 public:
  static constexpr UINT IDD = 102;
  explicit CProbeView(CWnd* parent, DWORD flags = VIEW_FLAG_TOOLBAR_BUTTON) : CMessageViewBase(IDD, parent) {
    m_dwFlags = flags;
    CreateView(VIEW_WINDOW_STYLE, QRect(0, 0, 100, 100), parent);
    AddMessage("[PVT1B]");
    AddMessage("[PROCESSRATE]");
  }
  void ProcRxMessage(CTVXVeviROPacket* packet) override {
    const std::string name = packet->GetMessageName();
    m_received.push_back(name);
    if (name == "[BOOM]") throw std::runtime_error("boom");
    CKivoPVT1B pvt;
    if (name == "[PVT1B]" && pvt.Decode(packet->GetDataPtr(), packet->GetLength()))
      m_solutions.push_back({static_cast<std::uint32_t>(pvt.GetTimeOfWeekMs()), pvt.IsNavValid()});
  }
  struct Solution {
    std::uint32_t towMs;
    bool valid;
    bool operator==(const Solution&) const = default;
  };
  std::vector<std::string> m_received;
  std::vector<Solution> m_solutions;
};

// A view whose template is about 1300 pixels high.
class CTallView : public CMessageViewBase {
 public:
  explicit CTallView(CWnd* parent) : CMessageViewBase(0, parent) {
    SetTemplate(*ParseDialogTemplate("dialog 900 \"\" 300 800\nstyle child\nstatic 901 290 790 10 10 \"corner\"\n"));
    CreateView(VIEW_WINDOW_STYLE, QRect(0, 0, 100, 100), parent);
  }
};

// Packets deleted by the view: every CTVXVeviROPacket made and destroyed in this program.
class CCountedPacket : public CTVXVeviROPacket {
 public:
  explicit CCountedPacket(const std::string& text) : CTVXVeviROPacket(text.data(), text.size(), PACKET_KIND_KIVO, 0) { ++s_alive; }
  ~CCountedPacket() override { --s_alive; }
  static inline int s_alive = 0;
};

enum DeviceBits { PORT = 1, FILE_DEVICE = 2, ETHERNET = 4 };

class ViewBaseDevices : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    RegisterVeviROPortDevices();
    m_manager = CTVXVeviROConfigurator::GetInstance();
    m_port = CSimReceiver::Create(CSimReceiver::Link::Pty);
    m_udp = CSimReceiver::Create(CSimReceiver::Link::Udp);
    m_log = (m_dir.Path() / "empty.log").string();
    std::ofstream(m_log).close();
    ASSERT_TRUE(m_host.Create(nullptr, 0, QRect(0, 0, 400, 300), false));
  }
  void TearDown() override {
    m_manager->ClosePort(RECEIVER_PORT_INDEX);
    m_manager->CloseFileDevice();
    m_manager->CloseEthernet();
    EXPECT_TRUE(PumpPosted());  // what the closing posted
  }

  // Opens the devices of the mask (port, file, Ethernet, or the reverse order) and waits for their
  // notices; answers their handles.
  Devices Open(int mask, bool reverse = false) {
    Devices handles;
    const int order[3] = {PORT, FILE_DEVICE, ETHERNET};
    for (int k = 0; k < 3; ++k) {
      const int bit = order[reverse ? 2 - k : k];
      if (mask & bit) handles.insert(OpenOne(bit));
    }
    return handles;
  }

  int OpenOne(int bit) {
    if (bit == PORT) {
      EXPECT_TRUE(m_manager->OpenPort(m_port->DevicePath() + ",115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
      EXPECT_TRUE(m_notices.WaitFor(CONNECTION_PORT_OPENED));
      return m_notices.LastHandle(CONNECTION_PORT_OPENED);
    }
    if (bit == FILE_DEVICE) {
      std::string settings;
      BuildPlaybackSettingsText(m_log, 0, settings);
      m_manager->OpenFileDevice(settings);
      m_manager->ControlFileDevice("PAUSE", nullptr, 0);
      EXPECT_TRUE(m_notices.WaitFor(CONNECTION_FILE_OPENED));
      return m_notices.LastHandle(CONNECTION_FILE_OPENED);
    }
    EXPECT_TRUE(m_manager->OpenEthernet("127.0.0.1," + std::to_string(m_udp->Port()) + ",2"));
    EXPECT_TRUE(m_notices.WaitFor(CONNECTION_ETHERNET_OPENED));
    return m_notices.LastHandle(CONNECTION_ETHERNET_OPENED);
  }

  // Closes one device and waits until every listener heard it; answers its handle.
  int Close(int bit) {
    const long code = bit == PORT ? CONNECTION_PORT_CLOSED : bit == FILE_DEVICE ? CONNECTION_FILE_CLOSED : CONNECTION_ETHERNET_CLOSED;
    if (bit == PORT) m_manager->ClosePort(RECEIVER_PORT_INDEX);
    if (bit == FILE_DEVICE) m_manager->CloseFileDevice();
    if (bit == ETHERNET) m_manager->CloseEthernet();
    EXPECT_TRUE(m_notices.WaitFor(code));
    return m_notices.LastHandle(code);
  }

  static void ExpectSubscribed(const CProbeView& view, const Devices& devices, const char* when) {
    for (const std::string& keyword : {std::string("[PVT1B]"), std::string("[PROCESSRATE]")})
      EXPECT_EQ(SubscribedDevices(keyword, view.GetSafeHwnd()), devices) << keyword << " " << when;
  }

  CTVXVeviROConfigurator* m_manager = nullptr;
  std::unique_ptr<CSimReceiver> m_port, m_udp;
  TempDir m_dir;
  std::string m_log;
  CWnd m_host;
  CFakeShell m_shell;
  CNoticeRecorder m_notices;
};

std::string MaskName(const testing::TestParamInfo<int>& info) {
  if (info.param == 0) return "nothing";
  std::string name;
  if (info.param & PORT) name += "port";
  if (info.param & FILE_DEVICE) name += "file";
  if (info.param & ETHERNET) name += "ethernet";
  return name;
}

}  // namespace

// Activation subscribes every keyword on each open device, deactivation drops them all; closing a
// device drops only that device's subscriptions (the others stay), reopening subscribes the new one.
TEST_P(ViewBaseDevices, SubscriptionsFollowActivationAndEachConnection) {
  const int mask = GetParam();
  CProbeView view(&m_host);
  Devices open = Open(mask);
  ExpectSubscribed(view, {}, "inactive");

  view.SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);
  ExpectSubscribed(view, open, "activated");
  view.SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 0);
  ExpectSubscribed(view, {}, "deactivated");
  view.SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);

  // Each close drops that device's keywords only, whatever the order the subscriptions were made
  // in: the devices are closed once as activation subscribed them, then again after the view
  // subscribed them on their notices in the reverse order.
  auto closeEach = [&] {
    for (int bit : {PORT, FILE_DEVICE, ETHERNET}) {
      if (!(mask & bit)) continue;
      open.erase(Close(bit));
      ExpectSubscribed(view, open, "after a close");
    }
  };
  closeEach();
  open = Open(mask, true);
  ExpectSubscribed(view, open, "reopened while active");
  closeEach();
}

// An inactive view follows no connection change, unless it is kept subscribed (the dashboard).
TEST_P(ViewBaseDevices, OnlyAKeptSubscribedViewFollowsConnectionsWhileInactive) {
  CProbeView plain(&m_host);
  CProbeView kept(&m_host, 5);
  const Devices open = Open(GetParam());
  ExpectSubscribed(plain, {}, "plain view");
  ExpectSubscribed(kept, open, "kept subscribed");
}

INSTANTIATE_TEST_SUITE_P(EveryCombination, ViewBaseDevices, testing::Range(0, 8), MaskName);

// ---------------------------------------------------------------------------------------------

namespace {

struct ThrottleStep {
  const char* what;
  std::string keyword;  // "[PVT1B]", "[MEAS1B]", "[CHNLSTATUS1B]", or another name
  std::uint16_t week;
  std::uint32_t towMs;
  bool passes;
};

std::unique_ptr<CTVXVeviROPacket> Frame(const ThrottleStep& s) {
  if (s.keyword == "[PVT1B]") return MakePacket(PvtFrame(s.week, s.towMs).Build());
  if (s.keyword == "[MEAS1B]") return MakePacket(MeasFrame(s.week, s.towMs).Build());
  if (s.keyword == "[CHNLSTATUS1B]") return MakePacket(ChnlStatusFrame(s.week, s.towMs).Build());
  if (s.keyword == "[PVT2B]") return MakePacket(FullPvtFrame(s.week, s.towMs, 1, 45.0, 7.0, "[PVT2B]").Build());
  return MakePacket(PvtFrame(s.week, s.towMs, {}, s.keyword.c_str(), 0).Build());
}

}  // namespace

TEST(ViewBaseThrottle, OncePerSecondOfReceiverTimeReseededOnAWeekChangeOrARewind) {
  CFakeShell shell;
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 400, 300), false));
  CProbeView view(&host);
  const ThrottleStep steps[] = {
      {"first PVT1B only sets the stamp", "[PVT1B]", 2300, 0, false},
      {"100 ms later", "[PVT1B]", 2300, 100, false},
      {"a whole second later passes", "[PVT1B]", 2300, 1000, true},
      {"the same time again", "[PVT1B]", 2300, 1000, false},
      {"1900 ms, not a second after the last", "[PVT1B]", 2300, 1900, false},
      {"PVT2B has its own stamp", "[PVT2B]", 2300, 1150, false},
      {"PVT2B a second on", "[PVT2B]", 2300, 2150, true},
      {"MEAS2B is never throttled", "[MEAS2B]", 2300, 1150, true},
      {"MEAS1B has its own stamp", "[MEAS1B]", 2300, 1200, false},
      {"MEAS1B 999 ms on", "[MEAS1B]", 2300, 2199, false},
      {"MEAS1B 1000 ms on", "[MEAS1B]", 2300, 2200, true},
      {"PVT1B 1101 ms on", "[PVT1B]", 2300, 2101, true},
      {"CHNLSTATUS1B first", "[CHNLSTATUS1B]", 2300, 5000, false},
      {"CHNLSTATUS1B 2 s on", "[CHNLSTATUS1B]", 2300, 7000, true},
      {"a rewind re-seeds", "[PVT1B]", 2300, 500, false},
      {"and a second after it passes", "[PVT1B]", 2300, 1500, true},
      {"the next week re-seeds", "[PVT1B]", 2301, 0, false},
      {"and the week goes on", "[PVT1B]", 2301, 1500, true},
      {"an earlier week (another log) re-seeds", "[PVT1B]", 2200, 604000000, false},
      {"and plays on", "[PVT1B]", 2200, 604001000, true},
  };
  for (const ThrottleStep& s : steps) {
    const auto packet = Frame(s);
    EXPECT_EQ(view.PassThrottle(packet.get()), s.passes) << s.what;
  }
  // A throttled keyword that does not decode is dropped; a reply passes unthrottled.
  EXPECT_FALSE(view.PassThrottle(MakePacket(std::string("[PVT1B]\x05\x00garbage", 16)).get()));
  EXPECT_TRUE(view.PassThrottle(MakePacket(std::string("[PROCESSRATE]1,10\r\n")).get()));
}

// Delivered as the connection manager delivers them: a 1 Hz receiver has every solution shown,
// and the newest message a faster one sends before it stops (its last word, "no solution") is
// shown once no newer one has come for a second.
TEST(ViewBaseThrottle, EverySolutionOfA1HzStreamAndTheLastWordOfAFasterOneAreShown) {
  using Solution = CProbeView::Solution;
  struct Stream {
    const char* what;
    std::uint32_t stepMs, lastMs;
    std::vector<Solution> shown;  // after the first, which only one of the streams shows
  };
  const Stream streams[] = {
      {"1 Hz", 1000, 3000, {{1000, true}, {2000, true}, {3000, false}}},
      {"10 Hz", 100, 2500, {{1000, true}, {2000, true}, {2500, false}}},
  };
  for (const Stream& stream : streams) {
    SCOPED_TRACE(stream.what);
    CFakeShell shell;
    CWnd host;
    ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 400, 300), false));
    CProbeView view(&host);
    for (std::uint32_t tow = 0; tow <= stream.lastMs; tow += stream.stepMs) {
      PvtValues values;
      if (tow == stream.lastMs) values.navSts = 0x00;  // the receiver's last word: no solution
      view.PostMessage(WM_TVX_RX_PACKET, 0, reinterpret_cast<LPARAM>(MakePacket(PvtFrame(2300, tow, values).Build()).release()));
    }
    ASSERT_TRUE(PumpUntil([&] { return !view.m_solutions.empty() && view.m_solutions.back() == stream.shown.back(); }))
        << view.m_solutions.size() << " shown";
    std::vector<Solution> shown = view.m_solutions;
    if (!shown.empty() && shown.front().towMs == 0) shown.erase(shown.begin());  // held, then replaced or shown
    EXPECT_EQ(shown, stream.shown);
  }
}

TEST(ViewBaseDelivery, EveryPacketIsDeletedAndAFailureIsReportedOnceWithoutStoppingDelivery) {
  CFakeShell shell;
  ScriptedMessageBoxes boxes;
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 400, 300), false));
  CProbeView view(&host);
  const std::vector<std::uint8_t> first = PvtFrame(2300, 0).Build();
  const std::string texts[] = {"[BOOM]\r\n", "[PROCESSRATE]1,10\r\n", std::string(first.begin(), first.end())};
  for (const std::string& text : texts)
    ASSERT_TRUE(view.PostMessage(WM_TVX_RX_PACKET, 0, reinterpret_cast<LPARAM>(new CCountedPacket(text))));
  EXPECT_EQ(view.SendMessage(WM_TVX_RX_PACKET, 0, 0), 1);  // no packet: nothing to do
  // The first PVT1B is held back, then shown as the newest once no other came for a second.
  ASSERT_TRUE(PumpUntil([&] { return CCountedPacket::s_alive == 0; }));
  EXPECT_EQ(view.m_received, (std::vector<std::string>{"[BOOM]", "[PROCESSRATE]", "[PVT1B]"}));
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Last().caption, "CProbeView::ProcRxMessage");
  EXPECT_EQ(boxes.Last().text, "last chance exception\n");
  EXPECT_EQ(boxes.Last().type, MB_OK | MB_ICONWARNING);
  EXPECT_EQ(boxes.Last().owner, view.GetSafeHwnd());
}

TEST(ViewBaseWindow, EnterAndEscapeDoNotCloseAViewAndALargeTemplateScrolls) {
  CFakeShell shell;
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 1600, 1200), true));
  CTallView view(&host);
  view.ShowWindow(SW_SHOW);
  view.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  view.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_TRUE(view.IsWindow());
  EXPECT_TRUE(view.IsWindowVisible());

  // A window larger than the template: no scrolling at all.
  const QRect tpl = view.GetTemplateRect();
  view.MoveWindow(0, 0, tpl.width() + 50, tpl.height() + 50);
  view.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(view.GetScrollY(), 0);

  // Too high by so many pixels (and as wide as the template and the bar): each step scrolls to
  // where its row says. A line is a hundredth of the excess and a page a tenth, yet a pixel at
  // least (a few pixels too high, the arrows and the trough still move the content), never past
  // the end; a resize puts the content back at its origin.
  const int barV = view.GetScrollBarExtent(SB_VERT);
  const struct {
    int excess;
    std::vector<std::pair<WPARAM, int>> steps;  // what is sent, where the content is then
  } heights[] = {
      {1000,
       {{SB_LINEDOWN, 10}, {SB_PAGEDOWN, 110}, {SB_LINEUP, 100}, {MAKEWPARAM(SB_THUMBPOSITION, 995), 995}, {SB_PAGEDOWN, 1000},
        {SB_THUMBTRACK, 1000}}},
      {5, {{SB_LINEDOWN, 1}, {SB_PAGEDOWN, 2}, {SB_LINEUP, 1}}},
  };
  for (const auto& height : heights) {
    SCOPED_TRACE(height.excess);
    view.MoveWindow(0, 0, tpl.width() + barV, tpl.height() - height.excess);
    ASSERT_EQ(view.GetClientRect().height(), tpl.height() - height.excess);
    EXPECT_EQ(view.GetScrollY(), 0);
    for (const auto& [step, y] : height.steps) {
      view.SendMessage(WM_VSCROLL, step, 0);
      EXPECT_EQ(view.GetScrollY(), y) << "after " << LOWORD(step);
    }
  }

  // The bars lie over the window's edges: scrolled to the end, the template's corner shows whole
  // beside and above them, also where only the other bar makes a bar needed.
  auto* corner = view.GetDlgItem(901)->GetWidget();
  const struct {
    const char* name;
    QSize window;
  } sizes[] = {
      {"narrower and lower", tpl.size() - QSize(40, 60)},
      {"lower, as wide as the template", QSize(tpl.width(), tpl.height() - 60)},
      {"narrower, as high as the template", QSize(tpl.width() - 40, tpl.height())},
      {"a bar's width short", tpl.size() - QSize(barV - 1, 0)},
  };
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.name);
    view.MoveWindow(0, 0, size.window.width(), size.window.height());
    auto* barDown = view.GetWidget()->findChild<QScrollBar*>("vscroll");
    auto* barAcross = view.GetWidget()->findChild<QScrollBar*>("hscroll");
    if (barDown->isVisible()) view.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, barDown->maximum()), 0);
    if (barAcross->isVisible()) view.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, barAcross->maximum()), 0);
    const QRect room(0, 0, barDown->isVisible() ? barDown->x() : size.window.width(),
                     barAcross->isVisible() ? barAcross->y() : size.window.height());
    EXPECT_TRUE(room.contains(corner->geometry())) << "the corner at " << corner->geometry().x() << "," << corner->geometry().y()
                                                   << " in " << room.width() << "x" << room.height();
  }
}

// A packet a link sent before it closed may reach a window after the link's closing notice: it is
// no longer the receiver's word, and the window drops it. Packets of the other links, and of a link
// that only opened, still reach it.
TEST(ViewBaseClosedLinks, PacketsAfterALinksClosingNoticeAreDroppedByTheWindow) {
  CFakeShell shell;
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 400, 300), false));
  constexpr int kClosing = 7, kOther = 8;
  const auto send = [](CProbeView& view, int source) {
    const std::string reply = "[PROCESSRATE]1,10\r\n";
    view.SendMessage(WM_TVX_RX_PACKET, 0,
                     reinterpret_cast<LPARAM>(new CTVXVeviROPacket(reply.data(), reply.size(), PACKET_KIND_KIVO, source)));
  };
  for (const LPARAM closed : {CONNECTION_PORT_CLOSED, CONNECTION_FILE_CLOSED, CONNECTION_ETHERNET_CLOSED}) {
    SCOPED_TRACE(closed);
    CProbeView view(&host);
    view.SendMessage(WM_TVX_CONNECTION_CHANGED, kOther, CONNECTION_PORT_OPENED);
    send(view, kClosing);
    ASSERT_EQ(view.m_received.size(), 1u) << "a packet of an open link";
    view.SendMessage(WM_TVX_CONNECTION_CHANGED, kClosing, closed);
    send(view, kClosing);
    EXPECT_EQ(view.m_received.size(), 1u) << "a packet after its link's closing notice was shown";
    send(view, kOther);
    EXPECT_EQ(view.m_received.size(), 2u) << "another link's packet was dropped";
  }
}

// What a view shows in its template's texts is the base's to clear: a text a packet changed shows
// again what it showed before once that packet's message, a stream, stops (a reply stays), and at
// any ending of the receiver's data. What the user typed, and what the view shows of its own
// accord (its reason, after an ending), stay.
TEST(ViewBaseTexts, WhatAPacketShowedGoesWithItsStreamOrAnEnding) {
  class CTextView : public CMessageViewBase {
   public:
    explicit CTextView(CWnd* parent) : CMessageViewBase(0, parent) {
      SetTemplate(*ParseDialogTemplate("dialog 910 \"\" 200 100\nstyle child\n"
                                       "static -1 0 0 50 10 \"Satellite:\"\nstatic 911 50 0 50 10 \"\"\n"
                                       "static 912 0 20 100 10 \"-\"\nedit 913 0 40 100 12 \"\"\nstatic 914 0 60 100 10 \"\"\n"));
      CreateView(VIEW_WINDOW_STYLE, QRect(0, 0, 100, 100), parent);
      for (const char* keyword : {"[CVSTATUS1B]", "[PROCESSRATE]"}) AddMessage(keyword);
    }
    // The status's channel, the rate's reply and a reason, each in a text of its own.
    void ProcRxMessage(CTVXVeviROPacket* packet) override {
      const std::string text = PacketText(*packet);
      SetDlgItemText(packet->GetMessageName() == "[CVSTATUS1B]" ? 911 : 912, QString::fromStdString(text));
    }
    void OnNoLiveData(const QString& reason) override { SetDlgItemText(914, reason); }
    void Receive(const std::string& text) { SendMessage(WM_TVX_RX_PACKET, 0, reinterpret_cast<LPARAM>(MakePacket(text).release())); }
    std::string Texts() const {
      QStringList texts;
      for (const UINT id : {911, 912, 913, 914}) texts << GetDlgItemText(id);
      return texts.join('|').toStdString();
    }
  };
  CFakeShell shell;
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 400, 300), false));
  CTextView view(&host);
  // Nothing watched: the watch counts no message current.
  CLinkWatch silent;
  silent.Update(0);

  view.Receive("[CVSTATUS1B]7");
  view.Receive("[PROCESSRATE]1,10");
  view.SetDlgItemText(913, "typed");
  EXPECT_EQ(view.Texts(), "[CVSTATUS1B]7|[PROCESSRATE]1,10|typed|");
  view.CheckStreams(silent);
  EXPECT_EQ(view.Texts(), "|[PROCESSRATE]1,10|typed|") << "the stream stopped; the reply stays";
  view.Receive("[CVSTATUS1B]8");
  view.ShowNoLiveData("No receiver");
  EXPECT_EQ(view.Texts(), "|-|typed|No receiver") << "an ending";
  view.CheckStreams(silent);
  EXPECT_EQ(view.Texts(), "|-|typed|No receiver") << "gone already";
  view.Receive("[CVSTATUS1B]9");
  EXPECT_EQ(view.Texts(), "[CVSTATUS1B]9|-|typed|No receiver") << "back with the next packet";
}
