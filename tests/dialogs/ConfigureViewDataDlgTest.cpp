// The raw data monitor page: what each kind of packet shows as text, hexadecimal bytes and NMEA
// sentences, the filter and its list, pause, clear, the display's length, and Enter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "dialogs/ConfigureViewDataDlg.h"
#include "io/TVXVeviROPacket.h"
#include "tests/common/FixedWidthFont.h"
#include "tests/common/FrameBuilder.h"
#include "tests/shellfake/FakeShell.h"

namespace {

class RawMonitorTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_host.Create(nullptr, 0, QRect(0, 0, 700, 400), false));
    ASSERT_TRUE(m_page.Create(CConfigureViewDataDlg::IDD, &m_host));
    m_page.MoveWindow(0, 0, 700, 400);
  }

  void Feed(const std::string& bytes, int kind) {
    CTVXVeviROPacket packet(bytes.data(), bytes.size(), kind, 0);
    m_page.ProcRxMessage(&packet);
  }
  // The display, one entry per line.
  QStringList Lines() {
    QStringList lines = m_page.GetDisplay().GetWindowText().split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
  }
  QComboBox* Filter() { return qobject_cast<QComboBox*>(m_page.GetDlgItem(CConfigureViewDataDlg::IDC_FILTER_TEXT)->GetWidget()); }
  QStringList FilterList() {
    QStringList items;
    for (int i = 0; i < Filter()->count(); ++i) items << Filter()->itemText(i);
    return items;
  }
  void FilterOn(const QString& text) {
    m_page.CheckDlgButton(CConfigureViewDataDlg::IDC_FILTER, BST_CHECKED);
    Filter()->setEditText(text);
  }
  void Mode(UINT id) {
    m_page.CheckRadioButton(CConfigureViewDataDlg::IDC_ASCII, CConfigureViewDataDlg::IDC_NMEA, id);
  }
  // Sends the packets of every kind, in order.
  void FeedOneOfEach() {
    Feed(m_pvt, PACKET_KIND_KIVO);
    Feed("[PING]1\r\n", PACKET_KIND_KIVO);
    Feed("$GPGGA,1,2*3A\r\n", PACKET_KIND_NMEA);
    Feed(std::string("A\0B", 3), PACKET_KIND_RAW);
    Feed(m_byteFrame, PACKET_KIND_BYTE_FRAME);
    Feed(m_kf7316, PACKET_KIND_KF7316);
  }

  CFakeShell m_shell;
  CWnd m_host;
  CConfigureViewDataDlg m_page;
  // A "[PVT1B]" of 120 bytes, a byte frame and a KF7316 frame.
  std::string m_pvt = FrameBuilder("[PVT1B]").Zeros(120 - 23).BuildString();
  std::string m_byteFrame = std::string("\x02\x99\x66\x41\x06\x00\x01\x02\x43\x03", 10);
  std::string m_kf7316 = std::string("\x66\x99\x00\x2A\x10\x20\x30", 7);
};

QString Hex(const std::string& bytes, std::size_t from = 0) {
  QString text;
  for (std::size_t i = from; i < bytes.size(); ++i) text += QString::asprintf("%02X ", static_cast<unsigned char>(bytes[i]));
  return text;
}

}  // namespace

TEST_F(RawMonitorTest, AsciiShowsEachKindOfPacket) {
  ASSERT_EQ(m_pvt.size(), 120u);
  EXPECT_TRUE(m_page.IsDlgButtonChecked(CConfigureViewDataDlg::IDC_ASCII));
  FeedOneOfEach();
  EXPECT_EQ(Lines(), QStringList({"[PVT1B]... Len120", "[PING]1", "$GPGGA,1,2*3A", "[CHAF]...Len3 : A.B",
                                  "[UNDEFINED]...Len10", "[UNDEFINED]...Len7"}));
}

// The hexadecimal view used to skip as many leading bytes as its label has characters, so the
// first bytes of raw data, byte frames, KF7316 frames and NMEA sentences never showed.
TEST_F(RawMonitorTest, HexShowsTheLabelThenEveryDataByte) {
  Mode(CConfigureViewDataDlg::IDC_HEX);
  FeedOneOfEach();
  const QStringList lines = Lines();
  ASSERT_EQ(lines.size(), 6);
  // A bracketed message's name is its own first bytes: the two length bytes come next.
  EXPECT_EQ(lines[0], "[PVT1B]" + Hex(m_pvt, 7));
  EXPECT_EQ(lines[0].count(' '), 113);
  EXPECT_TRUE(lines[0].startsWith("[PVT1B]6A 00 "));
  EXPECT_EQ(lines[1], "[PING]31 0D 0A ");
  EXPECT_EQ(lines[2], "[NMEA]" + Hex("$GPGGA,1,2*3A\r\n"));
  EXPECT_EQ(lines[3], "[CHAF]41 00 42 ");
  EXPECT_EQ(lines[4], "[UNDEFINED]02 99 66 41 06 00 01 02 43 03 ");
  EXPECT_EQ(lines[5], "[UNDEFINED]66 99 00 2A 10 20 30 ");
}

TEST_F(RawMonitorTest, NmeaModeShowsSentencesOnly) {
  Mode(CConfigureViewDataDlg::IDC_NMEA);
  FeedOneOfEach();
  Feed("$PTVXSET,1\r\n", PACKET_KIND_NMEA);
  EXPECT_EQ(Lines(), QStringList({"$GPGGA,1,2*3A", "$PTVXSET,1"}));
}

TEST_F(RawMonitorTest, FilterByMessageNameOrNmeaPattern) {
  // Typing a filter turns filtering on.
  EXPECT_FALSE(m_page.IsDlgButtonChecked(CConfigureViewDataDlg::IDC_FILTER));
  m_page.SendMessage(WM_COMMAND, MAKEWPARAM(CConfigureViewDataDlg::IDC_FILTER_TEXT, CBN_EDITCHANGE), 0);
  EXPECT_TRUE(m_page.IsDlgButtonChecked(CConfigureViewDataDlg::IDC_FILTER));

  struct Case {
    const char* filter;
    QStringList shown;
    QStringList list;  // the filter list afterwards, sorted without regard to case
  };
  const Case cases[] = {
      {"pvt1b", {"[PVT1B]... Len120"}, {"[PVT1B]"}},
      {"[PVT1B", {"[PVT1B]... Len120"}, {"[PVT1B]"}},
      {" pi ng]", {"[PING]1"}, {"[PING]", "[PVT1B]"}},
      // An empty filter lets NMEA sentences through, nothing else.
      {"", {"$GPGGA,1,2*3A"}, {"[PING]", "[PVT1B]"}},
      {"$g?gga", {"$GPGGA,1,2*3A"}, {"$g?gga", "[PING]", "[PVT1B]"}},
      {"GGA,1", {"$GPGGA,1,2*3A"}, {"$g?gga", "[PING]", "[PVT1B]", "GGA,1"}},
      {"$GLGGA", {}, {"$g?gga", "[PING]", "[PVT1B]", "GGA,1"}},
      // Raw bytes ("00") and frames never pass a filter.
      {"00", {}, {"$g?gga", "[PING]", "[PVT1B]", "GGA,1"}},
  };
  for (const Case& c : cases) {
    m_page.OnBtnClear();
    FilterOn(c.filter);
    FeedOneOfEach();
    EXPECT_EQ(Lines(), c.shown) << c.filter;
    EXPECT_EQ(FilterList(), c.list) << c.filter;
    EXPECT_EQ(Filter()->currentText(), c.filter);
  }
  // The '?' takes each sentence's own talker letter.
  m_page.OnBtnClear();
  FilterOn("$G?GGA");
  Feed("$GLGGA,9\r\n", PACKET_KIND_NMEA);
  Feed("$GPRMC,9\r\n", PACKET_KIND_NMEA);
  Feed("$PTVXGGA,9\r\n", PACKET_KIND_NMEA);
  EXPECT_EQ(Lines(), QStringList({"$GLGGA,9"}));
  // Unchecked, everything passes again.
  m_page.CheckDlgButton(CConfigureViewDataDlg::IDC_FILTER, BST_UNCHECKED);
  Feed("$GPRMC,9\r\n", PACKET_KIND_NMEA);
  EXPECT_EQ(Lines().size(), 2);
}

TEST_F(RawMonitorTest, PauseResumeAndClear) {
  FilterOn("pvt1b");
  m_page.SendMessage(WM_COMMAND, CConfigureViewDataDlg::IDC_PAUSE, 0);
  EXPECT_FALSE(m_page.IsRunning());
  EXPECT_EQ(m_page.GetDlgItemText(CConfigureViewDataDlg::IDC_PAUSE), "Resume");
  for (UINT mode : {CConfigureViewDataDlg::IDC_ASCII, CConfigureViewDataDlg::IDC_HEX, CConfigureViewDataDlg::IDC_NMEA}) {
    Mode(mode);
    FeedOneOfEach();
  }
  EXPECT_EQ(Lines(), QStringList());
  // Matching filters still join the list while paused.
  EXPECT_EQ(FilterList(), QStringList({"[PVT1B]"}));
  m_page.SendMessage(WM_COMMAND, CConfigureViewDataDlg::IDC_PAUSE, 0);
  EXPECT_EQ(m_page.GetDlgItemText(CConfigureViewDataDlg::IDC_PAUSE), "Pause");
  Mode(CConfigureViewDataDlg::IDC_ASCII);
  Feed(m_pvt, PACKET_KIND_KIVO);
  EXPECT_EQ(Lines().size(), 1);
  m_page.SendMessage(WM_COMMAND, CConfigureViewDataDlg::IDC_CLEAR, 0);
  EXPECT_EQ(m_page.GetDisplay().GetWindowText(), "");
}

TEST_F(RawMonitorTest, TheDisplayKeepsItsLastFiftyLines) {
  for (int i = 0; i < 80; ++i) Feed("[LINE]" + std::to_string(i) + "\r\n", PACKET_KIND_KIVO);
  const QStringList lines = Lines();
  EXPECT_LE(lines.size(), 51);
  EXPECT_GE(lines.size(), 50);
  EXPECT_EQ(lines.back(), "[LINE]79");
  // In the desktop's fixed-width font.
  EXPECT_TRUE(DrawsFixedWidth(m_page.GetDisplay().GetWidget()->font()));
}

TEST_F(RawMonitorTest, EnterDoesNothingOnThePage) {
  m_host.ShowWindow(SW_SHOW);
  m_page.ShowWindow(SW_SHOW);
  Filter()->setEditText("typed");
  for (QWidget* target : {static_cast<QWidget*>(Filter()->lineEdit()), m_page.GetWidget(),
                          m_page.GetDlgItem(CConfigureViewDataDlg::IDC_PAUSE)->GetWidget()}) {
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(target, &press);
    }
  }
  EXPECT_TRUE(m_page.IsRunning());
  EXPECT_EQ(Filter()->count(), 0);
  EXPECT_TRUE(m_page.IsWindowVisible());
}
