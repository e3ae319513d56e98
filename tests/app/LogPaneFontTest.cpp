// The panes that show a log line by line in a fixed-width font (the loaders' progress windows for
// the firmware and the geoid, the raw data view): the desktop's fixed-width font at a size no
// larger than the desktop's other text, so a log line the pane is laid out for does not wrap in
// two. Each pane is built as the program builds it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPlainTextEdit>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/ScrollEdit.h"
#include "loaders/ConfigureLoadGGM02ProgressDlg.h"
#include "loaders/ConfigureLoadProgressDlg.h"
#include "loaders/LoaderProgressDlg.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/FixedWidthFont.h"
#include "tests/common/ScriptedMessageBoxes.h"
#include "views/MessageViewRawData.h"

namespace {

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

  ScriptedMessageBoxes m_boxes;
  CWnd m_host;
};

TEST_F(LogPaneFontTest, DesktopFixedWidthFontAtItsNormalSize) {
  const std::vector<std::function<PaneUnderTest()>> builders = {[&] { return GeoidProgress(); }, [&] { return FirmwareProgress(); },
                                                          [&] { return RawData(); }};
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

}  // namespace
