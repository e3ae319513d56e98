// The panes that show a log line by line in a fixed-width font (the loaders' progress windows for
// the firmware and the geoid, the raw data view): the desktop's fixed-width font at a size no
// larger than the desktop's other text, so a log line the pane is laid out for does not wrap in
// two. Each pane is built as the program builds it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QRawFont>

#include <cstdlib>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/ScrollEdit.h"
#include "loaders/ConfigureLoadGGM02ProgressDlg.h"
#include "loaders/ConfigureLoadProgressDlg.h"
#include "loaders/LoaderProgressDlg.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/ChildTest.h"
#include "tests/common/FixedWidthFont.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "tests/common/TempDir.h"
#include "views/MessageViewRawData.h"

namespace {

// A monospace font that draws every ASCII character one width yet does not call itself
// fixed-pitch, as a desktop's may (a font database such as fontconfig judges spacing by all the
// glyphs' advances, and a few odd ones make a monospace font proportional to it): Liberation Mono
// under a name of its own (one as long, so the name table keeps its layout), its currency sign
// one and a half cells wide. Empty when the font cannot be read or is not laid out as expected.
const QString kOddMonoFamily = QStringLiteral("Test Drawn Mono");

QByteArray MonospaceThatDoesNotCallItselfFixedPitch() {
  QFile file(QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray font = file.readAll();
  const auto u16 = [&](qsizetype at) { return at + 2 <= font.size() ? (uchar(font[at]) << 8) | uchar(font[at + 1]) : -1; };
  const auto u32 = [&](qsizetype at) { return at + 4 <= font.size() ? (qsizetype(u16(at)) << 16) | u16(at + 2) : -1; };
  qsizetype name = -1, nameSize = 0, hhea = -1, hmtx = -1;
  for (int i = 0, tables = u16(4); i < tables; ++i) {
    const qsizetype entry = 12 + 16 * qsizetype(i);
    const QByteArray tag = font.mid(entry, 4);
    if (tag == "name") name = u32(entry + 8), nameSize = u32(entry + 12);
    if (tag == "hhea") hhea = u32(entry + 8);
    if (tag == "hmtx") hmtx = u32(entry + 8);
  }
  if (name < 0 || nameSize <= 0 || name + nameSize > font.size() || hhea < 0 || hmtx < 0) return {};
  // The family's name as the name table keeps it: in bytes, and in UTF-16 big-endian.
  const auto utf16 = [](const QByteArray& ascii) {
    QByteArray wide;
    for (const char c : ascii) wide.append('\0').append(c);
    return wide;
  };
  const QByteArray from = "Liberation Mono", to = kOddMonoFamily.toLatin1();
  QByteArray names = font.mid(name, nameSize);
  names.replace(from, to).replace(utf16(from), utf16(to));
  font.replace(name, nameSize, names);
  const QList<quint32> glyphs = QRawFont(font, 12).glyphIndexesForString(QStringLiteral("\u00A4"));
  if (glyphs.size() != 1 || glyphs[0] == 0 || qsizetype(glyphs[0]) >= u16(hhea + 34)) return {};
  const qsizetype advance = hmtx + 4 * qsizetype(glyphs[0]);
  const int wider = u16(advance) * 3 / 2;
  if (wider <= 0) return {};
  font[advance] = char(wider >> 8);
  font[advance + 1] = char(wider & 0xFF);
  return font;
}

struct PaneUnderTest {
  std::string name;
  std::shared_ptr<CWnd> owner;  // the dialog or view the pane belongs to
  CWnd* pane = nullptr;
  // Lines the pane shows that must each stay on one line (empty: the pane scrolls sideways).
  QStringList lines;
};

class LogPaneFontTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_host.Create(nullptr, 0, QRect(0, 0, 1000, 700), true)); }

  // The loaders' progress window (the firmware's and the geoid's share it), as each opens.
  PaneUnderTest GeoidProgress() {
    auto dialog = std::make_shared<CConfigureLoadGGM02ProgressDlg>(&m_host);
    EXPECT_TRUE(dialog->Create(CLoaderProgressDlg::IDD, &m_host));
    return {"the geoid's progress window", dialog, dialog->GetDlgItem(CLoaderProgressDlg::IDC_LOG),
            // Lines of a bulk upload.
            {"Send [LOADBULKB]Setup", "ACK: Data @ frame=519", "Send [LOADBULKB]Data_End"}};
  }

  PaneUnderTest FirmwareProgress() {
    auto dialog = std::make_shared<CConfigureLoadProgressDlg>("/nonexistent/image.s19", "", 0, 115200, 0, 0, 8, &m_host, false);
    EXPECT_TRUE(dialog->Create(CLoaderProgressDlg::IDD, &m_host));
    return {"the firmware's progress window", dialog, dialog->GetDlgItem(CLoaderProgressDlg::IDC_LOG),
            // Lines of a single-image load, with their time stamps.
            {"14:25:55: Input covers 0x00100000 to 0x00100F9F", "14:25:55: Sent KIVO ping ASCII to BOOT1",
             "14:25:56: Downloading data 1408 of 4000 bytes..."}};
  }

  PaneUnderTest RawData() {
    auto view = std::make_shared<MessageViewRawData>(&m_host);
    return {"the raw data view", view, &view->GetPage().GetDisplay(), {}};
  }

  std::vector<std::function<PaneUnderTest()>> Builders() {
    return {[&] { return GeoidProgress(); }, [&] { return FirmwareProgress(); }, [&] { return RawData(); }};
  }

  ScriptedMessageBoxes m_boxes;
  CWnd m_host;
};

TEST_F(LogPaneFontTest, DesktopFixedWidthFontAtItsNormalSize) {
  const auto builders = Builders();
  const int desktopText = QFontInfo(QApplication::font()).pixelSize();
  for (const auto& build : builders) {
    const PaneUnderTest log = build();
    ASSERT_NE(log.pane, nullptr) << log.name;
    auto* edit = qobject_cast<QPlainTextEdit*>(log.pane->GetWidget());
    ASSERT_NE(edit, nullptr) << log.name;
    // Laid out as the user sees it.
    log.owner->ShowWindow(SW_SHOW);
    ASSERT_TRUE(RunEventsUntil([&] { return edit->isVisible(); })) << log.name;
    QCoreApplication::sendPostedEvents();
    const QFontInfo font(edit->font());
    EXPECT_TRUE(DrawsFixedWidth(edit->font())) << log.name;
    EXPECT_LE(font.pixelSize(), desktopText + 2) << log.name << ": " << font.pixelSize() << " pixels high, the desktop's text "
                                                  << desktopText;
    const QFontMetrics metrics(edit->font());
    const int room = edit->viewport()->width() - 2 * static_cast<int>(edit->document()->documentMargin());
    for (const QString& line : log.lines)
      EXPECT_LE(metrics.horizontalAdvance(line), room) << log.name << ": \"" << line.toStdString() << "\" wraps in a pane "
                                                       << room << " pixels wide";
  }
}

// A desktop whose fixed-width font draws one width but does not call itself fixed-pitch: each pane
// takes that font at the desktop's size for it, not another monospace font at the size of the
// desktop's other text. The desktop (a KDE one, whose settings name both fonts) runs in a child
// process on a display of its own.
TEST_F(LogPaneFontTest, DesktopMonospaceThatDoesNotCallItselfFixedPitch) {
  static const char* const kChild = "ZELVIOR_ODD_MONOSPACE_CHILD";
  if (!std::getenv(kChild)) {
    const TempDir config;
    config.WriteFile("kdeglobals", "[General]\nfont=Liberation Sans,9,-1,5,50,0,0,0,0,0\nfixed=" + kOddMonoFamily.toStdString() +
                                       ",8,-1,5,50,0,0,0,0,0\n");
    const ScopedEnv desktop("XDG_CURRENT_DESKTOP", "KDE");
    const ScopedEnv session("KDE_SESSION_VERSION", "5");
    const ScopedEnv home("XDG_CONFIG_HOME", config.Path().string());
    EXPECT_EQ(RunThisTestUnderWindowManager(1024, 768, "1", kChild), 0);
    return;
  }
  const QByteArray data = MonospaceThatDoesNotCallItselfFixedPitch();
  ASSERT_FALSE(data.isEmpty()) << "Liberation Mono could not be read or altered";
  ASSERT_GE(QFontDatabase::addApplicationFontFromData(data), 0);
  // The premise: the desktop names the font, which draws every ASCII character one width and does
  // not call itself fixed-pitch.
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const QFontInfo fixedInfo(fixed);
  ASSERT_EQ(fixedInfo.family().toStdString(), kOddMonoFamily.toStdString());
  ASSERT_FALSE(fixedInfo.fixedPitch());
  const QFontMetricsF metrics(fixed);
  for (char16_t c = 0x20; c < 0x7F; ++c)
    ASSERT_EQ(metrics.horizontalAdvance(QChar(c)), metrics.horizontalAdvance(QLatin1Char('M'))) << char(c);
  ASSERT_GT(metrics.horizontalAdvance(QChar(0x00A4)), metrics.horizontalAdvance(QLatin1Char('M')));
  ASSERT_NE(fixedInfo.pixelSize(), QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).pixelSize());

  for (const auto& build : Builders()) {
    const PaneUnderTest log = build();
    ASSERT_NE(log.pane, nullptr) << log.name;
    auto* edit = qobject_cast<QPlainTextEdit*>(log.pane->GetWidget());
    ASSERT_NE(edit, nullptr) << log.name;
    const QFontInfo font(edit->font());
    EXPECT_EQ(font.family().toStdString(), kOddMonoFamily.toStdString()) << log.name;
    EXPECT_EQ(font.pixelSize(), fixedInfo.pixelSize()) << log.name;
  }
}

}  // namespace
