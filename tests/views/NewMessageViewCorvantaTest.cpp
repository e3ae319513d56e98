// The Corvanta view with frames from the test frame builder and the simulated receiver: its
// status panes, the satellite list's rows, icons, check boxes and clicks, the definition pane's
// buttons and replies, and the exact commands that reach the receiver.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStringList>
#include <QTableWidget>

#include <functional>
#include <tuple>

#include "io/LinkWatch.h"
#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPortDevices.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/shellfake/FakeShell.h"
#include "tests/simreceiver/SimCorvanta.h"
#include "tests/simreceiver/SimReceiver.h"
#include "tests/views/ViewTestSupport.h"
#include "views/NewMessageViewCorvanta.h"

using testing::ElementsAre;
using Satellite = CSimCorvanta::Satellite;

namespace {

// What one row of the satellite list shows.
struct Row {
  QString id, angle, longitude;
  int icon;
  bool hasBox, checked;
  bool operator==(const Row&) const = default;
};
void PrintTo(const Row& r, std::ostream* os) {
  *os << '{' << r.id.toStdString() << '|' << r.angle.toStdString() << '|' << r.longitude.toStdString() << '|' << r.icon << '|'
      << r.hasBox << '|' << r.checked << '}';
}

std::vector<Satellite> Blocks(int count, std::uint16_t firstId = 330) {
  std::vector<Satellite> blocks;
  for (int i = 0; i < count; ++i)
    blocks.push_back({static_cast<std::uint16_t>(firstId + i), -100.0 + i * 1.25, static_cast<std::uint8_t>(i), 0});
  return blocks;
}

class CorvantaViewTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_host.Create(nullptr, 0, QRect(0, 0, 1000, 700), false));
    m_view = std::make_unique<CNewMessageViewCorvanta>(&m_host);
  }
  void TearDown() override {
    if (m_port) {
      CTVXVeviROConfigurator::GetInstance()->ClosePort(RECEIVER_PORT_INDEX);
      EXPECT_TRUE(PumpPosted());  // what the closing posted
    }
  }

  void Feed(const std::string& bytes) { m_view->ProcRxMessage(MakePacket(bytes).get()); }

  // The receiver on the port, with its Corvanta service.
  void Connect() {
    RegisterVeviROPortDevices();
    m_port = CSimReceiver::Create(CSimReceiver::Link::Pty);
    m_corvanta.Install(*m_port);
    ASSERT_TRUE(CTVXVeviROConfigurator::GetInstance()->OpenPort(m_port->DevicePath() + ",115200,N,KIVO,0,0", true, RECEIVER_PORT_INDEX));
  }
  // Waits until the receiver has read exactly what it read so far plus text.
  void ExpectSent(const std::string& text) {
    m_expected += text;
    ASSERT_TRUE(m_port->WaitReceived(m_expected, kEventWaitMs)) << m_port->Received();
    EXPECT_EQ(m_port->Received(), m_expected);
  }

  CXTPReportControl& Report() { return m_view->GetPaneLocation().GetReport(); }
  std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (int r = 0; r < Report().GetRecordCount(); ++r) {
      CXTPReportRecord* record = Report().GetRecord(r);
      CXTPReportRecordItem* select = record->GetItem(CCorvantaPaneLocation::COLUMN_SELECT);
      rows.push_back({record->GetItem(0)->GetCaption(nullptr), record->GetItem(1)->GetCaption(nullptr),
                      record->GetItem(2)->GetCaption(nullptr), record->GetItem(CCorvantaPaneLocation::COLUMN_IN_USE)->GetIconIndex(),
                      select->GetHasCheckbox() != FALSE, select->IsChecked() != FALSE});
    }
    return rows;
  }
  // The user's click on a row's Select cell, as the table reports it.
  void ClickSelect(int row) { emit Report().Table()->cellClicked(row, CCorvantaPaneLocation::COLUMN_SELECT); }
  CCorvantaPaneDefineSatellite& Define() { return m_view->GetPaneDefineSatellite(); }
  void Type(const QString& id, const QString& frequency) {
    Define().SetDlgItemText(CCorvantaPaneDefineSatellite::IDC_SAT_ID, id);
    Define().SetDlgItemText(CCorvantaPaneDefineSatellite::IDC_FREQUENCY, frequency);
  }
  void Press(UINT button) {
    CWnd* control = Define().GetDlgItem(button);
    ASSERT_NE(control, nullptr);
    static_cast<QAbstractButton*>(control->GetWidget())->click();
  }

  CFakeShell m_shell;
  CWnd m_host;
  std::unique_ptr<CNewMessageViewCorvanta> m_view;
  CSimCorvanta m_corvanta;
  std::unique_ptr<CSimReceiver> m_port;
  std::string m_expected;
};

}  // namespace

TEST_F(CorvantaViewTest, KeywordsPanesAndTheirCaptions) {
  EXPECT_EQ(m_view->GetMessages(), (std::vector<std::string>{"[CVSTATUS1B]", "[CVSATLIST1B]", "[DEFINECVSAT]", "[OK]"}));
  const std::pair<UINT, const char*> panes[] = {{7750, "Corvanta"}, {7752, "Define Satellite"}, {7753, "Satellite Locations"}};
  for (const auto& [id, caption] : panes) {
    CDockingPane* pane = m_view->GetPaneManager().FindPane(id);
    ASSERT_NE(pane, nullptr) << id;
    EXPECT_EQ(pane->GetTitle(), caption);
    EXPECT_EQ(pane->GetOptions(), PANE_OPTION_REFRESH_BUTTON);
    EXPECT_EQ(pane->GetEffectiveOptions(), PANE_OPTION_REFRESH_BUTTON | 7u);
  }
  EXPECT_TRUE(m_view->GetPaneManager().GetCustomTheme().IsLight());
  EXPECT_EQ(m_view->GetStatusChannel(), 0);

}

// Shown on their own: both dialogs follow their panes' sizes, and the status pane keeps its
// strip's room and the bar's column.
TEST(CorvantaPanesTest, PaneWindowsFollowTheirSizes) {
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 900, 700), true));
  CCorvantaSatIds ids;
  CCorvantaPaneLocation location(ids, [](const std::string&) {});
  ASSERT_TRUE(location.Create(CCorvantaPaneLocation::IDD, &host));
  location.ShowWindow(SW_SHOW);
  location.GetWidget()->resize(500, 640);
  EXPECT_EQ(location.GetReport().GetWidget()->geometry(), QRect(0, 0, 500, 640));

  CCorvantaPaneDefineSatellite define(ids, [](const std::string&) {});
  ASSERT_TRUE(define.Create(CCorvantaPaneDefineSatellite::IDD, &host));
  define.ShowWindow(SW_SHOW);
  QWidget* edit = define.GetDlgItem(CCorvantaPaneDefineSatellite::IDC_SAT_ID)->GetWidget();
  const int before = edit->width();
  define.GetWidget()->resize(define.GetWidget()->width() + 80, define.GetWidget()->height());
  EXPECT_EQ(edit->width(), before + 80);

  CCorvantaPaneCorvanta status;
  ASSERT_TRUE(status.Create(&host));
  status.GetWidget()->resize(640, 400);
  const int imageLeft = 20 + CCorvantaPaneCorvanta::SIGNAL_WIDTH;
  EXPECT_EQ(status.m_wndSignal.GetWidget()->geometry(), QRect(20, 0, CCorvantaPaneCorvanta::SIGNAL_WIDTH, 370));
  EXPECT_EQ(status.m_wndImage.GetWidget()->geometry(), QRect(imageLeft, 0, 640 - imageLeft, 370));
}

TEST_F(CorvantaViewTest, StatusMessageSetsTheBarAndTheTrackedChannel) {
  // Before any data the bar reads 0.00 at its bottom and the strip "n/a".
  EXPECT_EQ(PaneTexts(m_view->GetPaneCorvanta().m_wndSignal), QStringList({"Signal", "24", "18", "12", "6", "0", "0.00"}));
  EXPECT_EQ(PaneTexts(m_view->GetPaneCorvanta()), QStringList({"Sat. ID:", "n/a"}));
  EXPECT_EQ(m_view->GetPaneCorvanta().m_wndImage.FormatMarkup().count("IDR_CORVANTAMAPNONE"), 1);

  Feed(CSimCorvanta::BuildStatus(525, 96.0f));
  EXPECT_EQ(m_view->GetPaneCorvanta().m_wndSignal.GetSignalStrength(), 24.0f);
  EXPECT_EQ(PaneTexts(m_view->GetPaneCorvanta().m_wndSignal).last(), "24.00");
  EXPECT_EQ(m_view->GetStatusChannel(), 525);

  // A status that does not decode (one byte short) changes nothing; "[OK]" replies are ignored.
  std::string shortStatus = FrameBuilder("[CVSTATUS1B]").U32(609).U8(1).U8(3).Float(40).Zeros(20).BuildString();
  Feed(shortStatus);
  Feed("[OK]CORVANTAALTSAT\r\n");
  EXPECT_EQ(m_view->GetPaneCorvanta().m_wndSignal.GetSignalStrength(), 24.0f);
  EXPECT_EQ(m_view->GetStatusChannel(), 525);
}

// The bar is 100 pixels for 0 (bottom) to 24 (top); the marker's line sits at the value, never
// outside the bar, and a value outside 0..160 reads as 0.
TEST_F(CorvantaViewTest, MarkerSitsOnTheDrawnScale) {
  const std::pair<float, int> scale[] = {{0.0f, 100}, {3.0f, 88}, {6.0f, 75}, {12.0f, 50}, {18.0f, 25}, {20.0f, 17},
                                         {21.5f, 10}, {24.0f, 0},  {24.5f, 0},  {40.0f, 0},  {160.0f, 0}, {-3.0f, 100}};
  for (const auto& [value, position] : scale) EXPECT_EQ(CCorvantaPaneCorvantaSignal::MarkerPosition(value), position) << value;

  CCorvantaPaneCorvantaSignal& signal = m_view->GetPaneCorvanta().m_wndSignal;
  const std::pair<float, const char*> shown[] = {{20.0f, "20.00"}, {161.0f, "0.00"}, {-0.5f, "0.00"}, {160.0f, "160.00"}};
  for (const auto& [value, text] : shown) {
    signal.SetSignalStrength(value);
    markup::Context context;
    const std::unique_ptr<markup::Element> root = context.Parse(signal.FormatMarkup());
    ASSERT_TRUE(root) << context.LastError().toStdString();
    EXPECT_EQ(PaneTexts(signal).last(), text);
    // Laid out in a pane, the marker's group centres on its position on the bar.
    const int width = CCorvantaPaneCorvanta::SIGNAL_WIDTH;
    QImage image(width, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    context.Render(painter, *root, QRectF(0, 0, width, 300));
    const markup::Element* marker = root->FindElementByName("marker");
    ASSERT_NE(marker, nullptr);
    const double barTop = marker->Parent()->Rect().top();
    EXPECT_NEAR(marker->Rect().center().y() - barTop, CCorvantaPaneCorvantaSignal::MarkerPosition(signal.GetSignalStrength()), 0.51)
        << value;
    // The value's box covers none of the scale's numbers, and lies in the pane.
    const markup::Element* box = nullptr;
    for (const auto& child : marker->Children())
      if (child->Type() == "Border") box = child.get();
    ASSERT_NE(box, nullptr);
    EXPECT_LE(box->Rect().right(), width) << text;
    for (const auto& child : marker->Parent()->Children()) {
      if (child->Type() == "TextBlock") {
        EXPECT_FALSE(box->Rect().intersects(child->Rect())) << "\"" << text << "\" covers the scale's \"" << child->Text().toStdString() << "\"";
      }
    }
  }
  EXPECT_EQ(signal.GetSignalStrength(), 160.0f);
}

// Squeezed to its least height, the status pane still shows the bar's whole scale: the last
// number, which stands below the bar, is not cut by the strip under it.
TEST_F(CorvantaViewTest, TheLeastStatusPaneHoldsTheWholeScale) {
  CCorvantaPaneCorvanta& pane = m_view->GetPaneCorvanta();
  QWidget* widget = pane.GetWidget();
  widget->resize(widget->minimumSize());
  QCoreApplication::processEvents();
  CCorvantaPaneCorvantaSignal& signal = pane.m_wndSignal;
  const QSize room = signal.GetWidget()->size();
  EXPECT_LE(signal.GetWidget()->geometry().bottom() + 1, widget->height() - CCorvantaPaneCorvanta::STRIP_ROOM)
      << "the bar reaches into the strip under it";
  markup::Context context;
  const std::unique_ptr<markup::Element> root = context.Parse(signal.FormatMarkup());
  ASSERT_TRUE(root) << context.LastError().toStdString();
  QImage image(room, QImage::Format_RGB32);
  QPainter painter(&image);
  context.Render(painter, *root, QRectF(QPointF(0, 0), QSizeF(room)));
  std::function<void(const markup::Element&)> judge = [&](const markup::Element& element) {
    if (element.Type() == "TextBlock") {
      EXPECT_LE(element.Rect().bottom(), room.height())
          << "\"" << element.Text().toStdString() << "\" is cut at the bottom of a " << room.height() << "-pixel bar";
    }
    for (const auto& child : element.Children()) judge(*child);
  };
  judge(*root);
}

TEST_F(CorvantaViewTest, BeforeAnyListTheReportShowsSevenNumberedRowsAndAuto) {
  std::vector<Row> expected;
  for (int i = 1; i <= 7; ++i) expected.push_back({QString::number(i), "n/a", "XXXX", 0, true, false});
  expected.push_back({"Auto", "", "", -1, true, false});
  EXPECT_EQ(Rows(), expected);
  const QStringList captions = {"ID", "Angle", "Longitude", "In-Use", "Select"};
  const int alignments[] = {DT_RIGHT, DT_RIGHT, DT_RIGHT, DT_CENTER, DT_CENTER};
  ASSERT_EQ(Report().GetColumnCount(), 5);
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(Report().GetColumn(c)->GetCaption(), captions[c]);
    EXPECT_EQ(Report().GetColumn(c)->GetAlignment(), alignments[c]);
    EXPECT_EQ(Report().GetColumn(c)->GetHeaderAlignment(), alignments[c]);
  }
  // Grey, green and orange dots of 13 pixels.
  const CImageList& icons = m_view->GetPaneLocation().GetIcons();
  ASSERT_GE(icons.GetImageCount(), 3);
  EXPECT_EQ(icons.GetImageSize(), QSize(13, 13));
  const QImage green = icons.GetImage(1).toImage(), orange = icons.GetImage(2).toImage();
  EXPECT_GT(green.pixelColor(6, 7).green(), 150);
  EXPECT_GT(orange.pixelColor(6, 7).red(), 200);
  EXPECT_EQ(icons.GetImage(0).toImage().pixelColor(0, 0).alpha(), 0);
}

TEST_F(CorvantaViewTest, SelectedSatelliteWinsOverTheTrackedOne) {
  Feed(CSimCorvanta::BuildStatus(643, 40.0f));
  Feed(CSimCorvanta::BuildSatelliteList({{402, -98.0, 35, 0}, {609, 143.5, 5, 0x10}, {643, 98.0, 0, 0x01}}));
  EXPECT_EQ(Rows(), (std::vector<Row>{{"402", "< 35", "-98.0", 0, true, false},
                                      {"609", "<  5", "143.5", 2, true, true},
                                      {"643", "<  0", "98.0", 0, true, false},
                                      {"User", "n/a", "n/a", 0, true, false},
                                      {"User", "n/a", "n/a", 0, true, false},
                                      {"User", "n/a", "n/a", 0, true, false},
                                      {"User", "n/a", "n/a", 0, true, false},
                                      {"Auto", "", "", -1, true, false}}));
  EXPECT_EQ(m_view->GetPaneCorvanta().m_wndImage.GetSatelliteId(), 609);
  EXPECT_EQ(PaneTexts(m_view->GetPaneCorvanta()), QStringList({"Sat. ID:", "609"}));
  EXPECT_TRUE(m_view->GetPaneCorvanta().m_wndImage.FormatMarkup().contains("IDR_CORVANTAMAP609"));
  // The dashboard's coverage map is told through the frame.
  EXPECT_THAT(m_shell.Calls(), ElementsAre("ForwardToDashboardMap(609)"));

  // Without a selection the tracked satellite is green and ticked; with no match nothing is.
  Feed(CSimCorvanta::BuildSatelliteList({{402, -98.0, 35, 0}, {643, 98.0, 0, 0}}));
  EXPECT_EQ(Rows()[1], (Row{"643", "<  0", "98.0", 1, true, true}));
  EXPECT_EQ(Rows()[0].icon, 0);
  EXPECT_EQ(PaneTexts(m_view->GetPaneCorvanta()), QStringList({"Sat. ID:", "643"}));
  Feed(CSimCorvanta::BuildStatus(400, 40.0f));
  Feed(CSimCorvanta::BuildSatelliteList({{402, -98.0, 35, 0}, {643, 98.0, 0, 0}}));
  for (const Row& row : Rows()) EXPECT_FALSE(row.checked) << row.id.toStdString();
  EXPECT_EQ(m_view->GetPaneCorvanta().m_wndImage.GetSatelliteId(), 0);
  // No satellite in use: no satellite 0.
  EXPECT_EQ(PaneTexts(m_view->GetPaneCorvanta()), QStringList({"Sat. ID:", "n/a"}));
  EXPECT_TRUE(m_view->GetPaneCorvanta().m_wndImage.FormatMarkup().contains("IDR_CORVANTAMAPNONE"));
  EXPECT_THAT(m_shell.Calls(), ElementsAre("ForwardToDashboardMap(609)", "ForwardToDashboardMap(643)",
                                           "ForwardToDashboardMap(0)"));
  // A list that does not decode tells nobody anything.
  m_shell.ClearCalls();
  Feed(CSimCorvanta::BuildSatelliteList(3, Blocks(2)));
  EXPECT_THAT(m_shell.Calls(), testing::IsEmpty());
}

// The satellite in use follows whichever of the list and the status comes, and goes stale with the
// status that tracked it: a list ahead of the status (as a receiver's epoch brings them) shows the
// tracked satellite as soon as the status comes, not at the next list ten seconds later; a status
// that stops takes the tracked satellite from the strip, the map and the list while the list
// stays; a receiver no longer heard leaves an empty list.
TEST_F(CorvantaViewTest, TheSatelliteInUseFollowsTheStatusThatTracksIt) {
  CLinkWatch watch;
  watch.SetLinks(7, -1);
  std::int64_t now = 1000;
  watch.Update(now);
  const auto arrive = [&](const std::string& bytes) {
    std::unique_ptr<CTVXVeviROPacket> packet = MakePacket(bytes);
    packet->SetSourceHandle(7);
    watch.Note(*packet);
    m_view->SendMessage(WM_TVX_RX_PACKET, 0, reinterpret_cast<LPARAM>(packet.release()));
  };
  const std::vector<Satellite> list = {{609, 143.5, 5, 0}, {402, -98.0, 35, 0}};
  const auto inUse = [&] {
    return std::make_tuple(PaneTexts(m_view->GetPaneCorvanta()).last().toStdString(), m_view->GetPaneCorvanta().m_wndImage.GetSatelliteId(),
                           Rows()[1].icon);
  };
  m_view->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);
  arrive(CSimCorvanta::BuildSatelliteList(list));
  EXPECT_EQ(inUse(), std::make_tuple(std::string("n/a"), 0, 0));
  arrive(CSimCorvanta::BuildStatus(402, 40.0f));
  EXPECT_EQ(inUse(), std::make_tuple(std::string("402"), 402, 1));
  EXPECT_THAT(m_shell.Calls(), ElementsAre("ForwardToDashboardMap(402)"));

  for (int second = 0; second < 4; ++second) {
    arrive(CSimCorvanta::BuildSatelliteList(list));
    watch.Update(now += 1000);
    m_view->CheckStreams(watch);
  }
  EXPECT_EQ(inUse(), std::make_tuple(std::string("n/a"), 0, 0)) << "the status stopped three seconds ago";
  EXPECT_EQ(Rows()[1].id, "402");
  EXPECT_FALSE(m_view->GetPaneCorvanta().m_wndSignal.HasSignalValue());
  EXPECT_THAT(m_shell.Calls(), ElementsAre("ForwardToDashboardMap(402)", "ForwardToDashboardMap(0)"));

  m_view->ShowNoLiveData("No receiver");
  EXPECT_EQ(Rows(), (std::vector<Row>{{"Auto", "", "", -1, true, false}}));
  m_view->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 0);
}

// Lists of every length: the id table never grows past seven entries, a full list of seven never
// touches the user-defined satellite, and a list too long for a message is refused whole.
TEST_F(CorvantaViewTest, ListsOfZeroSevenEightAndMoreSatellites) {
  Feed("[DEFINECVSAT]DEFINE,512,1545.5350\r\n");
  ASSERT_EQ(m_view->GetSatIds().m_nDefinedSatId, 512);

  Feed(CSimCorvanta::BuildSatelliteList({}));
  std::vector<Row> rows = Rows();
  ASSERT_EQ(rows.size(), 8u);
  for (int r = 0; r < 7; ++r) EXPECT_EQ(rows[static_cast<std::size_t>(r)], (Row{"User", "n/a", "n/a", 0, true, false}));
  EXPECT_EQ(m_view->GetSatIds().m_anCorvantaSatIds, (std::array<int, 7>{402, 609, 525, 358, 643, 484, 0}));

  Feed(CSimCorvanta::BuildSatelliteList(Blocks(7)));
  EXPECT_EQ(Rows().size(), 8u);
  EXPECT_EQ(Rows()[6].id, "336");
  EXPECT_EQ(m_view->GetSatIds().m_anCorvantaSatIds, (std::array<int, 7>{330, 331, 332, 333, 334, 335, 336}));
  EXPECT_EQ(m_view->GetSatIds().m_nDefinedSatId, 512);

  Feed(CSimCorvanta::BuildSatelliteList(Blocks(8, 400)));
  rows = Rows();
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[7].id, "407");
  EXPECT_EQ(rows[8].id, "Auto");
  EXPECT_EQ(m_view->GetSatIds().m_anCorvantaSatIds, (std::array<int, 7>{400, 401, 402, 403, 404, 405, 406}));

  // As many satellites as one message can carry: every one gets its row.
  Feed(CSimCorvanta::BuildSatelliteList(Blocks(168)));
  rows = Rows();
  ASSERT_EQ(rows.size(), 169u);
  EXPECT_EQ(rows[167].id, "497");
  EXPECT_EQ(rows[168].id, "Auto");
  EXPECT_EQ(m_view->GetSatIds().m_anCorvantaSatIds[6], 336);

  // 255 satellites do not fit a message; a count of 255 over fewer blocks is refused too.
  Feed(CSimCorvanta::BuildSatelliteList(Blocks(255)));
  Feed(CSimCorvanta::BuildSatelliteList(255, Blocks(8)));
  EXPECT_EQ(Rows().size(), 169u);
  EXPECT_EQ(m_view->GetSatIds().m_nDefinedSatId, 512);
}

TEST_F(CorvantaViewTest, ClicksSendTheChoiceAndFindTheAutoRowByItsRecord) {
  Connect();
  ScriptedMessageBoxes boxes;
  // Before any list: the fourth row stands for 358; the seventh for the user-defined satellite,
  // so while none is defined it sends nothing.
  ClickSelect(3);
  ExpectSent("[CORVANTAALTSAT]ON,358\r\n");
  EXPECT_EQ(Rows()[3], (Row{"4", "n/a", "XXXX", 2, true, true}));
  ClickSelect(6);
  for (const Row& row : Rows()) EXPECT_FALSE(row.checked) << row.id.toStdString();
  ClickSelect(7);
  ExpectSent("[CORVANTAALTSAT]OFF\r\n");
  EXPECT_EQ(Rows()[7], (Row{"Auto", "", "", -1, true, true}));
  Feed("[DEFINECVSAT]DEFINE,512,1545.5350\r\n");
  ClickSelect(6);
  ExpectSent("[CORVANTAALTSAT]ON,512\r\n");
  EXPECT_FALSE(Rows()[7].checked);

  // Eight satellites: the eighth row is a satellite, the ninth the Auto row.
  Feed(CSimCorvanta::BuildSatelliteList(Blocks(8, 400)));
  ClickSelect(7);
  ExpectSent("[CORVANTAALTSAT]ON,407\r\n");
  EXPECT_EQ(Rows()[7].icon, 2);
  ClickSelect(8);
  ExpectSent("[CORVANTAALTSAT]OFF\r\n");
  EXPECT_EQ(Rows()[7].icon, 0);
  EXPECT_TRUE(Rows()[8].checked);
  // Other columns choose nothing; the next list unticks Auto again.
  emit Report().Table()->cellClicked(2, CCorvantaPaneLocation::COLUMN_ID);
  Feed(CSimCorvanta::BuildSatelliteList(Blocks(8, 400)));
  EXPECT_FALSE(Rows()[8].checked);
  Press(CCorvantaPaneDefineSatellite::IDC_RETRIEVE);
  ExpectSent("[DEFINECVSAT]\r\n");
  EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(CorvantaViewTest, SaveRefusesBadInputAndSendsTheParsedId) {
  Connect();
  ScriptedMessageBoxes boxes;
  struct Refusal {
    const char* id;
    const char* frequency;
    int defined;
    const char* text;
  };
  const char* range = "Please Enter a Satellite ID between 320 and 680 and try again";
  const char* frequency = "Please Enter the Frequency as a positive decimal number (such as 1545.5350) and try again";
  const Refusal refusals[] = {
      {"300", "1545.5350", 0, range},
      {"681", "1545.5350", 0, range},
      {"abc", "1545.5350", 0, range},
      {"358", "1545.5350", 358, "Satellite 358 is already defined. You need take no further action to use it :)"},
      {"402", "1545.5350", 358, "Another Satellite, with ID 358 is already defined. Please delete that one before defining a new one :("},
      {"402", "", 0, frequency},
      {"402", "abc", 0, frequency},
      {"402", "-1545.5", 0, frequency},
      {"402", "0", 0, frequency},
      {"402", "0.000", 0, frequency},
      {"402", "1e3", 0, frequency},
      {"402", "1545.53.5", 0, frequency},
      {"402", "1545,5350", 0, frequency},
      {"402", "1545.5350\r\n[DEFINECVSAT]DELETE", 0, frequency},
  };
  for (const Refusal& r : refusals) {
    boxes.Clear();
    Feed(r.defined ? "[DEFINECVSAT]DEFINE," + std::to_string(r.defined) + ",1545.5350\r\n" : std::string("[DEFINECVSAT]NONE\r\n"));
    Type(r.id, r.frequency);
    Press(IDOK);
    ASSERT_EQ(boxes.Count(), 1u) << r.id << " " << r.frequency;
    EXPECT_EQ(boxes.Last().text, r.text) << r.id << " " << r.frequency;
    EXPECT_EQ(boxes.Last().type, MB_OK);
  }
  // A valid one: the parsed id (not what else was typed), the frequency, and an empty line.
  boxes.Clear();
  Feed("[DEFINECVSAT]NONE\r\n");
  Type(" 402xyz", " 1545.5350 ");
  Press(IDOK);
  ExpectSent("[DEFINECVSAT]DEFINE,402,1545.5350\r\n\r\n");
  EXPECT_EQ(boxes.Count(), 0u);
  ASSERT_TRUE(PumpUntil([&] { return m_corvanta.DefinedSatellite() == 402; }));
  // Saving does not define anything by itself: the receiver's reply does.
  EXPECT_EQ(m_view->GetSatIds().m_nDefinedSatId, 0);
  // Enter saves too.
  Type("403", ".5");
  Define().SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  ExpectSent("[DEFINECVSAT]DEFINE,403,.5\r\n\r\n");
}

TEST_F(CorvantaViewTest, DeleteOnlyFromItsButtonAndRetrieveAsksTheReceiver) {
  Connect();
  ScriptedMessageBoxes boxes;
  Type("402", "1545.5350");
  Press(IDCANCEL);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Last().text, "Satellite 0 is already defined. You must delete that one :(");
  Type("100", "");
  Press(IDCANCEL);
  EXPECT_EQ(boxes.Last().text, "Please Enter a Satellite ID between 320 and 680 and try again");

  Feed("[DEFINECVSAT]DEFINE,402,1545.5350\r\n");
  EXPECT_EQ(Define().GetDlgItemText(CCorvantaPaneDefineSatellite::IDC_SAT_ID), "402");
  EXPECT_EQ(Define().GetDlgItemText(CCorvantaPaneDefineSatellite::IDC_FREQUENCY), "1545.5350");
  Type("358", "");
  Press(IDCANCEL);
  EXPECT_EQ(boxes.Last().text, "Satellite 402 is already defined. You must delete that one :(");
  EXPECT_EQ(boxes.Count(), 3u);

  // Escape in the pane deletes nothing.
  Type("402", "1545.5350");
  QLineEdit* edit = static_cast<QLineEdit*>(Define().GetDlgItem(CCorvantaPaneDefineSatellite::IDC_SAT_ID)->GetWidget());
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(edit, &escape);
  Define().SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ(m_view->GetSatIds().m_nDefinedSatId, 402);

  Press(IDCANCEL);
  ExpectSent("[DEFINECVSAT]DELETE\r\n[DEFINECVSAT]\r\n");
  EXPECT_EQ(m_view->GetSatIds().m_nDefinedSatId, 0);
  EXPECT_EQ(Define().GetDlgItemText(CCorvantaPaneDefineSatellite::IDC_SAT_ID), "");
  EXPECT_EQ(Define().GetDlgItemText(CCorvantaPaneDefineSatellite::IDC_FREQUENCY), "");

  Type("402", "1545.5350");
  Press(CCorvantaPaneDefineSatellite::IDC_RETRIEVE);
  ExpectSent("[DEFINECVSAT]\r\n");
  EXPECT_EQ(Define().GetDlgItemText(CCorvantaPaneDefineSatellite::IDC_SAT_ID), "");
  EXPECT_EQ(boxes.Count(), 3u);
}

TEST_F(CorvantaViewTest, DefinitionRepliesFillOrEmptyThePane) {
  struct Reply {
    const char* text;
    int defined;
    const char* id;
    const char* frequency;
  };
  const Reply replies[] = {
      {"[DEFINECVSAT]DEFINE,402,1545.5350\r\n", 402, "402", "1545.5350"},
      {"[DEFINECVSAT]NONE\r\n", 0, "", ""},
      {"[DEFINECVSAT]define, 358 ,1545.1\r\n", 358, "358", "1545.1"},
      {"[DEFINECVSAT]DEFINE,402\r\n", 358, "358", "1545.1"},    // a field missing: nothing changes
      {"[DEFINECVSAT]DELETE,402\r\n", 358, "358", "1545.1"},    // fields where none belong
      {"[DEFINECVSAT]FOO,1,2\r\n", 358, "358", "1545.1"},
      {"[DEFINECVSAT]delete\r\n", 0, "", ""},
  };
  for (const Reply& r : replies) {
    Feed(r.text);
    EXPECT_EQ(m_view->GetSatIds().m_nDefinedSatId, r.defined) << r.text;
    EXPECT_EQ(Define().GetDlgItemText(CCorvantaPaneDefineSatellite::IDC_SAT_ID), r.id) << r.text;
    EXPECT_EQ(Define().GetDlgItemText(CCorvantaPaneDefineSatellite::IDC_FREQUENCY), r.frequency) << r.text;
  }
}

// The whole road with the receiver: Refresh asks for everything, the replies fill the panes, a
// choice and a definition go out and come back in the next replies.
TEST_F(CorvantaViewTest, RefreshChooseAndDefineAgainstTheReceiver) {
  Connect();
  CTVXVeviROConfigurator* manager = CTVXVeviROConfigurator::GetInstance();
  auto udp = CSimReceiver::Create(CSimReceiver::Link::Udp);
  m_view->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 1);
  m_corvanta.SetStatus(525, 60.0f);
  m_corvanta.SetDefinedSatellite(512, "1545.5350");
  const std::string requests = CNewMessageViewCorvanta::REFRESH_REQUESTS;
  EXPECT_EQ(requests, "[DEFINECVSAT]\r\n[OUTPUT]CVSTATUS1B,ONCE\r\n[OUTPUT]CVSATLIST1B,ONCE\r\n");

  ASSERT_TRUE(m_view->GetPaneManager().FindPane(7752)->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
  ExpectSent(requests);
  ASSERT_TRUE(PumpUntil([&] { return Rows()[2].checked; }));
  EXPECT_EQ(Rows()[2], (Row{"525", "<  0", "25.0", 1, true, true}));
  EXPECT_EQ(m_view->GetSatIds().m_nDefinedSatId, 512);
  EXPECT_EQ(m_view->GetPaneCorvanta().m_wndSignal.GetSignalStrength(), 15.0f);

  ClickSelect(3);
  ExpectSent("[CORVANTAALTSAT]ON,358\r\n");
  ASSERT_TRUE(PumpUntil([&] { return m_corvanta.ChosenSatellite() == 358; }));
  ASSERT_TRUE(m_view->GetPaneManager().FindPane(7753)->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
  ExpectSent(requests);
  // The status that tracks the chosen satellite may come before the list that marks it chosen
  // (and the click marks the row at once): the map and the row are awaited together.
  const Row chosen{"358", "<  6", "-54.0", 2, true, true};
  ASSERT_TRUE(PumpUntil([&] {
    const std::vector<Row> rows = Rows();
    return m_view->GetPaneCorvanta().m_wndImage.GetSatelliteId() == 358 && rows.size() > 3 && rows[3] == chosen;
  })) << testing::PrintToString(Rows());

  // Both links open: one refresh goes to each.
  ASSERT_TRUE(manager->OpenEthernet("127.0.0.1," + std::to_string(udp->Port()) + ",2"));
  ASSERT_TRUE(m_view->GetPaneManager().FindPane(7750)->PressCaptionButton(DOCKPANE_BUTTON_REFRESH));
  ExpectSent(requests);
  ASSERT_TRUE(udp->WaitReceived(requests, kEventWaitMs));
  EXPECT_EQ(udp->Received(), requests);
  manager->CloseEthernet();
  m_view->SendMessage(WM_TVX_VIEW_ACTIVATE, 0, 0);
}
