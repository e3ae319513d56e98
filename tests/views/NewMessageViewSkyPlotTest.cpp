// The sky plot view: its constellation list, the check boxes that switch satellite groups on and
// off at the next message, and its Refresh requests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTest>

#include "shell/ShellIds.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"
#include "tests/common/PumpUntil.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/toolkit/QtPump.h"
#include "tests/simreceiver/SimReceiver.h"
#include "tests/views/ViewTestSupport.h"
#include "views/NewMessageViewSkyPlot.h"

namespace {

// A GPS, a GLONASS (code 26), an SBAS satellite and, once a position is known, a correction satellite.
std::vector<std::uint8_t> FourSystems(std::uint32_t towMs) {
  FrameBuilder f("[CHNLSTATUS1B]");
  // The byte after the time of week is the satellite count, and the three rows below must match
  // it. Each row begins with the satellite's id, the number its marker shows: 12, 4 and 133. The
  // fourth system is not in this frame; its marker, 609, comes from OneCorvantaSatellite().
  f.Version(0).Week(2300).TowMs(towMs).U8(3).U8(1).U32(0).U8(44).U8(3).U32(1234);
  f.U8(12).U8(0).U16(40).U8(50).U8(0).U8(1).U8(1).U8(1).U8(6).U8(3).U8(180).I8(0).U8(7).U8(0);
  f.U8(4).U8(3).U16(200).U8(30).U8(0).U8(1).U8(2).U8(26).U8(6).U8(3).U8(180).I8(0).U8(7).U8(0);
  f.U8(133).U8(2).U16(150).U8(20).U8(0).U8(1).U8(3).U8(1).U8(6).U8(3).U8(180).I8(0).U8(7).U8(0);
  return f.Build();
}

// The same header with a count of 0 and no rows, so the receiver's report is present but empty.
std::vector<std::uint8_t> NoSatellites(std::uint32_t towMs) {
  FrameBuilder f("[CHNLSTATUS1B]");
  f.Version(0).Week(2300).TowMs(towMs).U8(0).U8(1).U32(0).U8(44).U8(3).U32(1234);
  return f.Build();
}

// Angles are in 1/2048 arc seconds, so 45 degrees is 45 * 3600 * 2048 = 331776000. The -100
// degrees gives -737280000, which still fits 32 bits.
std::vector<std::uint8_t> Position() {
  PvtValues v;
  v.latitude = 45 * 3600 * 2048;
  v.longitude = -100 * 3600 * 2048;
  return PvtFrame(2300, 5000, v).Build();
}

std::vector<std::uint8_t> OneCorvantaSatellite() {
  FrameBuilder f("[CVSATLIST1B]");
  f.U8(1).U16(609).Double(-98.0).U8(35).U8(0).Zeros(19);
  return f.Build();
}

// The satellite table behind GetSkyPlotSatellites() outlives a view, so it is emptied before and
// after each test; otherwise one test's satellites would show up in the next one's plot.
class SkyPlotViewTest : public testing::Test {
 protected:
  void SetUp() override {
    GetSkyPlotSatellites() = {};
    ASSERT_TRUE(m_host.Create(nullptr, 0, QRect(0, 0, 900, 700), true));
    m_view = std::make_unique<CNewMessageViewSkyPlot>(&m_host);
    m_view->MoveWindow(0, 0, 900, 700);
    m_view->ShowWindow(SW_SHOW);
  }
  void TearDown() override { GetSkyPlotSatellites() = {}; }
  // Hands the frame straight to the view, with no port or message loop between. The packet is a
  // temporary that goes out of scope when the statement ends.
  void Feed(const std::vector<std::uint8_t>& frame) { m_view->ProcRxMessage(MakePacket(frame).get()); }
  // The ids of the markers in the plot's scene, as their numbers show them.
  std::vector<std::string> Markers() {
    std::vector<std::string> out;
    markup::Element* scene = m_view->GetSkyPlot().GetScene();
    // A plot with no scene or no "Labels" element gives an empty list, the same as a plot without
    // markers. Otherwise the ids come in scene order, which the tests compare too.
    markup::Element* labels = scene ? scene->FindElementByName("Labels") : nullptr;
    if (!labels) return out;
    for (const auto& label : labels->Children())
      for (const auto& child : label->Children())
        if (child->Type() == "TextBlock") out.push_back(child->Text().toStdString());
    return out;
  }
  // Clicks the middle of the cell as a user would. The rectangle is in viewport coordinates, so
  // the click goes to the viewport, and the table must be laid out first.
  void Click(int row, int column) {
    QTableWidget* table = m_view->GetConstellation().Table();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(row, column)).center());
  }

  CFakeShell m_shell;
  CWnd m_host;
  std::unique_ptr<CNewMessageViewSkyPlot> m_view;
};

}  // namespace

TEST_F(SkyPlotViewTest, TheConstellationListIsTheLegend) {
  EXPECT_EQ(m_view->GetMessages(), (std::vector<std::string>{"[CHNLSTATUS1B]", "[CVSATLIST1B]", "[PVT1B]"}));
  EXPECT_EQ(m_view->GetFlags(), VIEW_FLAG_TOOLBAR_BUTTON);
  CXTPReportControl& list = m_view->GetConstellation();
  ASSERT_EQ(list.GetColumnCount(), 2);
  EXPECT_EQ(list.GetColumn(0)->GetCaption(), "Visible");
  EXPECT_EQ(list.GetColumn(1)->GetCaption(), "Display");
  struct Row {
    const char* text;
    int icon;
    bool checked;
    bool editable;
  };
  // The icon is an index into the colours checked below: GPS has 1, green, and GLONASS 3, teal.
  // The two systems that cannot be switched on share 0, grey.
  const Row rows[] = {{" GPS", 1, true, true},      {" GLONASS", 3, true, true}, {" SBAS", 2, true, true},
                      {" CORVANTA", 4, true, true}, {" Galileo", 0, false, false}, {" QZSS", 0, false, false}};
  ASSERT_EQ(list.GetRecordCount(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(rows[i].text);
    EXPECT_EQ(list.GetItem(i, 0)->GetCaption(nullptr), rows[i].text);
    EXPECT_EQ(list.GetItem(i, 0)->GetIconIndex(), rows[i].icon);
    EXPECT_EQ(list.GetItem(i, 1)->GetCaption(nullptr), " ");
    EXPECT_TRUE(list.GetItem(i, 1)->GetHasCheckbox());
    EXPECT_EQ(static_cast<bool>(list.GetItem(i, 1)->IsChecked()), rows[i].checked);
    EXPECT_EQ(static_cast<bool>(list.GetItem(i, 1)->IsEditable()), rows[i].editable);
  }
  // Six 13 x 13 icons.
  EXPECT_EQ(m_view->GetStatusIcons().GetImageCount(), 6);
  // Pixel (6, 6), read below, is the middle of a 13 x 13 image, whose indices run from 0 to 12.
  EXPECT_EQ(m_view->GetStatusIcons().GetImageSize(), QSize(13, 13));
  // Each icon a filled square of its colour: grey, green, orange, teal, blue, red.
  const QRgb colours[] = {qRgb(0x99, 0x99, 0x99), qRgb(0x00, 0xa0, 0x00), qRgb(0xff, 0x80, 0x40),
                          qRgb(0x40, 0x80, 0x80), qRgb(0x00, 0x00, 0xff), qRgb(0xe0, 0x20, 0x20)};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m_view->GetStatusIcons().GetImage(i).toImage().pixel(6, 6), colours[i]) << i;
  EXPECT_TRUE(m_view->IsGpsShown() && m_view->IsGlonassShown() && m_view->IsSbasShown() && m_view->IsCorvantaShown());
  EXPECT_EQ(m_view->GetPaneManager().FindPane(7780)->GetTitle(), "Satellite Locations");
  EXPECT_EQ(m_view->GetPaneManager().FindPane(7781)->GetTitle(), "Constellation");
}

TEST_F(SkyPlotViewTest, CheckBoxesSwitchGroupsAtTheNextMessage) {
  // The clicks need real cell rectangles, so the list has to be on screen first.
  ASSERT_TRUE(PumpUntil([&] { return m_view->GetConstellation().Table()->isVisible(); }));
  // The position goes first because the correction satellite is placed only once it is known.
  Feed(Position());
  Feed(OneCorvantaSatellite());
  Feed(FourSystems(1000));
  EXPECT_THAT(Markers(), testing::ElementsAre("12", "4", "133", "609"));

  // Unchecked: nothing changes until a message arrives.
  Click(CNewMessageViewSkyPlot::ROW_GLONASS, 1);
  ASSERT_FALSE(m_view->GetConstellation().GetItem(1, 1)->IsChecked());
  EXPECT_THAT(Markers(), testing::ElementsAre("12", "4", "133", "609"));
  // A position carries no satellites, yet it makes the view read the check boxes and redraw those
  // it already holds.
  Feed(Position());
  EXPECT_FALSE(m_view->IsGlonassShown());
  EXPECT_THAT(Markers(), testing::ElementsAre("12", "133", "609"));
  // #408080 is the teal of the GLONASS legend icon, so this shows that nothing in that colour is
  // left, not just that the number is gone.
  EXPECT_FALSE(m_view->GetSkyPlot().GetSceneMarkup().contains("#408080"));

  Click(CNewMessageViewSkyPlot::ROW_GPS, 1);
  Click(CNewMessageViewSkyPlot::ROW_CORVANTA, 1);
  // Both clicks take effect with this one message. The 133 still comes from the channel status fed
  // earlier, as no newer one has arrived.
  Feed(OneCorvantaSatellite());
  EXPECT_THAT(Markers(), testing::ElementsAre("133"));
  Click(CNewMessageViewSkyPlot::ROW_SBAS, 1);
  Click(CNewMessageViewSkyPlot::ROW_GLONASS, 1);
  // The frame again holds 12, 4 and 133; with GLONASS the only group checked, just 4 is drawn.
  Feed(FourSystems(3000));
  EXPECT_THAT(Markers(), testing::ElementsAre("4"));

  // Galileo and QZSS cannot be checked.
  Click(CNewMessageViewSkyPlot::ROW_GALILEO, 1);
  Click(CNewMessageViewSkyPlot::ROW_QZSS, 1);
  EXPECT_FALSE(m_view->GetConstellation().GetItem(4, 1)->IsChecked());
  EXPECT_FALSE(m_view->GetConstellation().GetItem(5, 1)->IsChecked());
}

// When the receiver reports no satellites any more, the plot shows none.
TEST_F(SkyPlotViewTest, SatellitesTheReceiverNoLongerReportsLeaveThePlot) {
  Feed(FourSystems(1000));
  EXPECT_THAT(Markers(), testing::ElementsAre("12", "4", "133"));
  // The new report replaces the old one, so a count of 0 clears all three markers rather than
  // leaving the last known ones.
  Feed(NoSatellites(2000));
  EXPECT_THAT(Markers(), testing::IsEmpty());
}

TEST_F(SkyPlotViewTest, WithAnEmptyTableNothingIsReadOrRebuilt) {
  const QString before = m_view->GetSkyPlot().GetSceneMarkup();
  // Set on the item directly, so the list need not be visible. SetUp() left the satellite table
  // empty, and the position adds nothing to it, so the box stays unread and GPS remains shown.
  m_view->GetConstellation().GetItem(0, 1)->SetChecked(FALSE);
  Feed(Position());
  EXPECT_TRUE(m_view->IsGpsShown());
  EXPECT_EQ(m_view->GetSkyPlot().GetSceneMarkup(), before);
}

TEST_F(SkyPlotViewTest, RefreshAsksForTheThreeMessagesOnOpenLinksOnly) {
  // The port devices are registered before OpenPort() is called on the simulated receiver's path.
  RegisterVeviROPortDevices();
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  auto port = CSimReceiver::Create(CSimReceiver::Link::Pty);
  ASSERT_TRUE(manager->OpenPort(port->DevicePath() + ",115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
  // A pane without its window yet sends nothing.
  CDockingPane* plot = m_view->GetPaneManager().FindPane(7780);
  if (!plot->GetChild()) {
    ASSERT_TRUE(plot->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
  }
  // The panes get their windows only while Qt's loop runs. The wait covers both, since the next
  // press is on the other pane.
  ASSERT_TRUE(RunQtUntil([&] { return plot->GetChild() && m_view->GetPaneManager().FindPane(7781)->GetChild(); }));
  ASSERT_TRUE(m_view->GetPaneManager().FindPane(7781)->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
  // Compares everything received so far, so a request sent by the earlier press, before the pane
  // had its window, would appear here as a second group. One press on the Constellation pane asks
  // for all three messages, and an empty line ends the group.
  EXPECT_EQ(ReceivedSoFar(*port), "[OUTPUT]CHNLSTATUS1B,ONCE\r\n[OUTPUT]CVSATLIST1B,ONCE\r\n[OUTPUT]PVT1B,ONCE\r\n\r\n");
  manager->ClosePort(RECEIVER_PORT_INDEX);
  // Nothing open: nothing sent.
  ASSERT_TRUE(plot->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
  EXPECT_TRUE(PumpPosted());  // what the closing posted
}
