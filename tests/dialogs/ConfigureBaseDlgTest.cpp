// The receiver dialogs' common plumbing, through the real connection manager: reply tags,
// subscriptions as the dialog shows, hides and devices open and close, the send rule, the
// response timer and the delivered packets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dialogs/base/ConfigureBaseDlg.h"
#include "io/TVXVeviROCallBackSubscriber.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"
#include "io/TVXVeviROPortDevices.h"
#include "tests/common/TempDir.h"
#include "tests/simreceiver/SimReceiver.h"
#include "tests/toolkit/QtPump.h"

namespace {

constexpr UINT kTestIdd = 4900;

// A dialog with the controls the base drives, that records what reaches it.
class CReplyDlg : public CConfigureBaseDlg {
 public:
  explicit CReplyDlg(CWnd* parent = nullptr) : CConfigureBaseDlg(kTestIdd, parent) {
    SetTemplate(*ParseDialogTemplate(
        "dialog 4900 \"Replies\" 160 60\n"
        "style caption sysmenu\n"
        "button 1146 5 40 40 14 \"Ask\"\n"
        "button 1174 50 40 40 14 \"Ask too\"\n"
        "button 1148 110 40 40 14 \"Close\"\n"));
    CreateModeless(kTestIdd, parent);
  }
  void ProcRxMessage(CTVXVeviROPacket* packet) override { m_names.push_back(packet->GetMessageName()); }

  using CConfigureBaseDlg::m_bResponseTimeoutEnabled;
  using CConfigureBaseDlg::m_nResponseTimeoutMs;
  using CConfigureBaseDlg::m_nResponseTimer;
  std::vector<std::string> m_names;
  int m_nTimeouts = 0;
  // Connection changes handled, in order: code and device handle.
  std::vector<LPARAM> m_codes;
  std::vector<int> m_devices;

 protected:
  LRESULT OnResponseTimeout(WPARAM, LPARAM) override {
    ++m_nTimeouts;
    return 0;
  }
  LRESULT OnConnectionChanged(WPARAM wParam, LPARAM lParam) override {
    const LRESULT result = CConfigureBaseDlg::OnConnectionChanged(wParam, lParam);
    m_codes.push_back(lParam);
    m_devices.push_back(static_cast<int>(wParam));
    return result;
  }
};

// A packet that counts its deletions.
class CCountedPacket : public CTVXVeviROPacket {
 public:
  explicit CCountedPacket(const std::string& text) : CTVXVeviROPacket(text.data(), text.size(), PACKET_KIND_KIVO, 1) {}
  ~CCountedPacket() override { ++s_deleted; }
  static inline int s_deleted = 0;
};

// The three devices the base follows: the receiver port (a simulated receiver on a
// pseudo-terminal), the playback file and the Ethernet link (a simulated receiver on UDP).
class BaseDlgDevices : public ::testing::Test {
 protected:
  enum Device { kPort = 1, kFile = 2, kEthernet = 4 };

  void SetUp() override {
    RegisterVeviROPortDevices();
    m_serial = CSimReceiver::Create(CSimReceiver::Link::Pty);
    m_udp = CSimReceiver::Create(CSimReceiver::Link::Udp);
    m_log = m_temp.WriteFile("replay.log", "[PING]1\r\n");
  }
  void TearDown() override {
    CTVXVeviROConfigurator* manager = Manager();
    if (manager->IsPortOpen(RECEIVER_PORT_INDEX)) manager->ClosePort(RECEIVER_PORT_INDEX);
    if (manager->IsFileDeviceOpen()) manager->CloseFileDevice();
    if (manager->IsEthernetOpen()) manager->CloseEthernet();
    RunQtPosted();
  }
  static CTVXVeviROConfigurator* Manager() { return CTVXVeviROConfigurator::GetInstance(); }

  bool Open(int device) {
    CTVXVeviROConfigurator* manager = Manager();
    switch (device) {
      case kPort: return manager->OpenPort(m_serial->DevicePath() + ",115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX);
      case kFile: return manager->OpenFileDevice(m_log.string() + ",0,r,b,KIVO,0");
      default: return manager->OpenEthernet("127.0.0.1," + std::to_string(m_udp->Port()) + ",2");
    }
  }
  static void Close(int device) {
    CTVXVeviROConfigurator* manager = Manager();
    if (device == kPort) manager->ClosePort(RECEIVER_PORT_INDEX);
    if (device == kFile) manager->CloseFileDevice();
    if (device == kEthernet) manager->CloseEthernet();
  }
  static bool IsOpen(int device) {
    CTVXVeviROConfigurator* manager = Manager();
    if (device == kPort) return manager->IsPortOpen(RECEIVER_PORT_INDEX);
    if (device == kFile) return manager->IsFileDeviceOpen();
    return manager->IsEthernetOpen();
  }
  // Waits until the dialog handled this many connection changes.
  static void Settle(CReplyDlg& dialog, std::size_t codes) {
    ASSERT_TRUE(RunQtUntil([&] { return dialog.m_codes.size() >= codes; })) << "connection change " << codes << " never came";
  }

  TempDir m_temp;
  std::unique_ptr<CSimReceiver> m_serial;
  std::unique_ptr<CSimReceiver> m_udp;
  std::filesystem::path m_log;
};

// The devices on which the window holds each tag: tag -> device handles, sorted.
std::map<std::string, std::vector<int>> Subscriptions(const CWnd& window, const std::vector<std::string>& tags) {
  std::map<std::string, std::vector<int>> found;
  for (const std::string& tag : tags) {
    for (const CTVXVeviROCallBackSubscriber& entry : CTVXVeviROSubscriptionRegistry::GetEntries(tag)) {
      if (entry.GetWindow() == window.GetSafeHwnd()) found[tag].push_back(entry.GetDevice());
    }
    if (found.count(tag)) std::sort(found[tag].begin(), found[tag].end());
  }
  return found;
}

std::map<std::string, std::vector<int>> Expected(const std::vector<std::string>& tags, const std::map<int, int>& open) {
  std::map<std::string, std::vector<int>> expected;
  if (open.empty()) return expected;
  std::vector<int> handles;
  for (const auto& [device, handle] : open) handles.push_back(handle);
  std::sort(handles.begin(), handles.end());
  for (const std::string& tag : tags) expected[tag] = handles;
  return expected;
}

}  // namespace

TEST(ConfigureBaseDlg, ResponseTagsAreAddedRefusedRemovedAndRead) {
  CReplyDlg dialog;
  struct Step {
    enum { Add, Remove } op;
    const char* tag;
    bool result;
  };
  const std::vector<Step> steps = {
      {Step::Add, "", false},         {Step::Add, "A", false},         {Step::Add, "[OK]", true},
      {Step::Add, "ALL", true},       {Step::Add, "[OK]", true},       {Step::Remove, "K", false},
      {Step::Remove, "[??]", false},  {Step::Remove, "[OK]", true},    {Step::Add, "[PING]", true},
  };
  for (const Step& step : steps) {
    const bool result =
        step.op == Step::Add ? dialog.AddResponseTag(step.tag) : dialog.RemoveResponseTag(step.tag);
    EXPECT_EQ(result, step.result) << step.tag;
  }
  // The first "[OK]" went; the one added again stays, after "ALL".
  ASSERT_EQ(dialog.GetResponseTagCount(), 3);
  EXPECT_EQ(dialog.GetResponseTag(0), "ALL");
  EXPECT_EQ(dialog.GetResponseTag(1), "[OK]");
  EXPECT_EQ(dialog.GetResponseTag(2), "[PING]");
  EXPECT_EQ(dialog.GetResponseTag(3), "");
  EXPECT_EQ(dialog.GetResponseTag(-1), "");
}

// For every combination of open devices: nothing is subscribed while hidden; showing subscribes
// each tag on each open device; hiding drops them all; while shown, every close drops the tags of
// that device alone (the others keep theirs) and every open adds them on it.
TEST_F(BaseDlgDevices, SubscriptionsFollowShowHideAndEveryConnectionChange) {
  const std::vector<std::string> tags = {"[PING]", "ALL"};
  for (int combination = 0; combination < 8; ++combination) {
    SCOPED_TRACE("devices " + std::to_string(combination));
    CReplyDlg dialog;
    for (const std::string& tag : tags) dialog.AddResponseTag(QString::fromStdString(tag));
    std::map<int, int> open;  // device -> handle
    const auto opened = [&](int device) {
      ASSERT_TRUE(Open(device));
      Settle(dialog, dialog.m_codes.size() + 1);
      open[device] = dialog.m_devices.back();
    };
    const auto closed = [&](int device) {
      Close(device);
      Settle(dialog, dialog.m_codes.size() + 1);
      open.erase(device);
    };
    for (const int device : {kPort, kFile, kEthernet}) {
      if (combination & device) opened(device);
    }
    EXPECT_EQ(Subscriptions(dialog, tags), Expected(tags, {})) << "hidden";

    dialog.ShowWindow(SW_SHOW);
    EXPECT_EQ(Subscriptions(dialog, tags), Expected(tags, open)) << "shown";
    dialog.ShowWindow(SW_HIDE);
    EXPECT_EQ(Subscriptions(dialog, tags), Expected(tags, {})) << "hidden again";

    dialog.ShowWindow(SW_SHOW);
    // Closed in the reverse order of their subscriptions, so that dropping "the first entry of the
    // tag" would hit another device's.
    for (const int device : {kEthernet, kFile, kPort}) {
      if (!(combination & device)) continue;
      closed(device);
      EXPECT_EQ(Subscriptions(dialog, tags), Expected(tags, open)) << "closed " << device;
    }
    for (const int device : {kPort, kFile, kEthernet}) {
      if (!(combination & device)) continue;
      opened(device);
      EXPECT_EQ(Subscriptions(dialog, tags), Expected(tags, open)) << "reopened " << device;
    }
    dialog.ShowWindow(SW_HIDE);
    EXPECT_EQ(Subscriptions(dialog, tags), Expected(tags, {})) << "hidden at the end";
    for (const int device : {kPort, kFile, kEthernet}) {
      if (IsOpen(device)) closed(device);
    }
  }
}

TEST_F(BaseDlgDevices, AHiddenDialogIgnoresOpensAndAShownOneWithoutDevicesSubscribesNothing) {
  CReplyDlg dialog;
  dialog.AddResponseTag("[PING]");
  dialog.ShowWindow(SW_SHOW);
  EXPECT_TRUE(Subscriptions(dialog, {"[PING]"}).empty());
  dialog.ShowWindow(SW_HIDE);
  ASSERT_TRUE(Open(kPort));
  Settle(dialog, 1);
  EXPECT_TRUE(Subscriptions(dialog, {"[PING]"}).empty());
}

TEST_F(BaseDlgDevices, AddAndSubscribeListsATagOnlyWhenADeviceTookIt) {
  CReplyDlg dialog;
  dialog.ShowWindow(SW_SHOW);
  EXPECT_TRUE(dialog.AddAndSubscribeResponseTag("[OK]"));
  EXPECT_EQ(dialog.GetResponseTagCount(), 0) << "no device open: not listed";
  EXPECT_FALSE(dialog.AddAndSubscribeResponseTag("K"));

  ASSERT_TRUE(Open(kPort));
  ASSERT_TRUE(Open(kEthernet));
  Settle(dialog, 2);
  EXPECT_TRUE(dialog.AddAndSubscribeResponseTag("[OK]"));
  EXPECT_EQ(dialog.GetResponseTagCount(), 1);
  EXPECT_EQ(Subscriptions(dialog, {"[OK]"})["[OK]"].size(), 2u);
  EXPECT_TRUE(dialog.AddAndSubscribeResponseTag("[OK]"));
  EXPECT_EQ(dialog.GetResponseTagCount(), 1);
  EXPECT_EQ(Subscriptions(dialog, {"[OK]"})["[OK]"].size(), 2u) << "no second subscription";

  // Removing does not unsubscribe; the next hide no longer names the tag.
  EXPECT_TRUE(dialog.RemoveResponseTag("[OK]"));
  dialog.ShowWindow(SW_HIDE);
  EXPECT_EQ(Subscriptions(dialog, {"[OK]"})["[OK]"].size(), 2u);
  Manager()->UnsubscribePort("[OK]", dialog.GetSafeHwnd(), RECEIVER_PORT_INDEX);
  Manager()->UnsubscribeEthernet("[OK]", dialog.GetSafeHwnd());
}

// The send rule: to the port, to Ethernet, to both (Ethernet's result), to neither (false).
TEST_F(BaseDlgDevices, CommandsAndBytesGoToWhicheverLinksAreOpen) {
  struct Case {
    int devices;
    bool serialGets, udpGets;
  };
  const std::vector<Case> cases = {{0, false, false}, {kPort, true, false}, {kEthernet, false, true},
                                   {kPort | kEthernet, true, true}};
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("devices " + std::to_string(c.devices));
    CReplyDlg dialog;
    if (c.devices & kPort) {
      ASSERT_TRUE(Open(kPort));
    }
    if (c.devices & kEthernet) {
      ASSERT_TRUE(Open(kEthernet));
    }
    const std::string command = "[VERSION]" + std::to_string(++round) + "\r\n";
    EXPECT_EQ(dialog.SendCommand(QString::fromStdString(command)), c.devices != 0);
    const std::string bytes = "[BYTES]" + std::to_string(round) + "\r\n";
    EXPECT_EQ(dialog.SendBinary(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size())),
              c.devices != 0);
    if (c.serialGets) {
      EXPECT_TRUE(m_serial->WaitReceived(command + bytes, kEventWaitMs));
    }
    if (c.udpGets) {
      EXPECT_TRUE(m_udp->WaitReceived(command, kEventWaitMs));
      EXPECT_TRUE(m_udp->WaitReceived(bytes, kEventWaitMs));
    }
    if (!c.serialGets) {
      EXPECT_EQ(m_serial->Received().find(command), std::string::npos);
    }
    if (!c.udpGets) {
      EXPECT_EQ(m_udp->Received().find(command), std::string::npos);
    }
    TearDown();
  }

  // With both open the Ethernet send decides: a dead serial line does not make it fail.
  CReplyDlg dialog;
  ASSERT_TRUE(Open(kPort));
  ASSERT_TRUE(Open(kEthernet));
  m_serial->Unplug();
  ASSERT_TRUE(RunQtUntil([] { return !Manager()->SendCommand("x", {}, RECEIVER_PORT_INDEX); }));
  EXPECT_TRUE(dialog.SendCommand("[PING]\r\n"));
  Close(kEthernet);
  EXPECT_FALSE(dialog.SendCommand("[PING]\r\n")) << "the port alone decides";
}

TEST(ConfigureBaseDlg, TheResponseTimerTimesOutOnceAndGivesTheButtonsBack) {
  CReplyDlg dialog;
  dialog.m_nResponseTimeoutMs = 30;
  dialog.SendCommand(1146);
  EXPECT_EQ(dialog.m_nResponseTimer, kTestIdd);
  for (const UINT id : {1146u, 1174u, 1148u}) EXPECT_FALSE(dialog.GetDlgItem(id)->IsWindowEnabled()) << id;
  ASSERT_TRUE(RunQtUntil([&] { return dialog.m_nTimeouts == 1; }));
  for (const UINT id : {1146u, 1174u, 1148u}) EXPECT_TRUE(dialog.GetDlgItem(id)->IsWindowEnabled()) << id;
  EXPECT_EQ(dialog.m_nResponseTimer, 0u);
  // Stopped after the first time-out: no timer of its id is left to tick again.
  ASSERT_TRUE(RunQtPosted());
  EXPECT_EQ(dialog.m_nTimeouts, 1);
  EXPECT_FALSE(dialog.KillTimer(kTestIdd)) << "the response timer still runs after its time-out";

  // The second start keeps one timer with the later period.
  EXPECT_TRUE(dialog.StartResponseTimer(60000));
  EXPECT_TRUE(dialog.StartResponseTimer(20));
  ASSERT_TRUE(RunQtUntil([&] { return dialog.m_nTimeouts == 2; }));

  // Without the time-out rule the button starts nothing, and the timer keeps ticking.
  dialog.m_bResponseTimeoutEnabled = false;
  dialog.SendCommand(1174);
  EXPECT_EQ(dialog.m_nResponseTimer, 0u);
  EXPECT_FALSE(dialog.GetDlgItem(1148)->IsWindowEnabled());
  dialog.StartResponseTimer(20);
  ASSERT_TRUE(RunQtUntil([&] { return dialog.m_nTimeouts >= 5; }));
  dialog.StopResponseTimer();
  EXPECT_EQ(dialog.m_nResponseTimer, 0u);

  // The close-enable message and Close itself.
  dialog.SendMessage(WM_TVX_ENABLE_CLOSE);
  EXPECT_TRUE(dialog.GetDlgItem(1148)->IsWindowEnabled());
  dialog.ShowWindow(SW_SHOW);
  dialog.SendCommand(1148);
  EXPECT_FALSE(dialog.IsWindowVisible());
}

TEST(ConfigureBaseDlg, EveryDeliveredPacketReachesProcRxMessageAndIsDeleted) {
  CCountedPacket::s_deleted = 0;
  CReplyDlg dialog;
  // Shown, hidden (a reply in flight when the dialog hid), and a null packet.
  dialog.ShowWindow(SW_SHOW);
  dialog.PostMessage(WM_TVX_RX_PACKET, 0, reinterpret_cast<LPARAM>(new CCountedPacket("[PING]1\r\n")));
  dialog.ShowWindow(SW_HIDE);
  dialog.PostMessage(WM_TVX_RX_PACKET, 0, reinterpret_cast<LPARAM>(new CCountedPacket("[OK]\r\n")));
  EXPECT_EQ(dialog.SendMessage(WM_TVX_RX_PACKET, 0, reinterpret_cast<LPARAM>(new CCountedPacket("[??]X\r\n"))), 1);
  ASSERT_TRUE(RunQtUntil([&] { return CCountedPacket::s_deleted == 3; }));
  EXPECT_THAT(dialog.m_names, testing::ElementsAre("[??]", "[PING]", "[OK]"));
}

TEST_F(BaseDlgDevices, RepliesFromTheReceiverArriveWhileShown) {
  CReplyDlg dialog;
  dialog.AddResponseTag("[PING]");
  ASSERT_TRUE(Open(kPort));
  Settle(dialog, 1);
  dialog.ShowWindow(SW_SHOW);
  EXPECT_TRUE(dialog.SendCommand("[PING]\r\n"));
  ASSERT_TRUE(RunQtUntil([&] { return !dialog.m_names.empty(); })) << "the reply never reached the dialog";
  EXPECT_EQ(dialog.m_names.front(), "[PING]");
}

TEST(ConfigureBaseDlg, ShowsCentredOverItsParentEveryTimeAndKeepsAMinimumSize) {
  CWnd parent;
  ASSERT_TRUE(parent.Create(nullptr, 0, QRect(100, 80, 800, 600)));
  parent.ShowWindow(SW_SHOW);
  CReplyDlg dialog(&parent);
  const auto centred = [&] {
    const QPoint a = dialog.GetWindowRect().center(), b = parent.GetWindowRect().center();
    return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1;
  };
  dialog.ShowWindow(SW_SHOW);
  EXPECT_TRUE(centred());
  dialog.MoveWindow(5, 5, dialog.GetWindowRect().width(), dialog.GetWindowRect().height());
  dialog.ShowWindow(SW_HIDE);
  dialog.ShowWindow(SW_SHOW);
  EXPECT_TRUE(centred()) << "recentred after the user moved it";
  EXPECT_EQ(dialog.GetWidget()->minimumSize(), QSize(100, 100));
}
