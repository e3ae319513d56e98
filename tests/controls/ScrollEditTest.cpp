#include "controls/ScrollEdit.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>

#include "tests/toolkit/QtPump.h"

namespace {

class ScrollEditTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(edit.Create(nullptr, 1212, QRect(0, 0, 200, 80))); }
  CScrollEdit edit;
};

TEST_F(ScrollEditTest, KeepsTheLastLinesAndScrollsToTheEnd) {
  edit.SetMaxLines(100);
  for (int i = 0; i < 250; ++i) edit.AppendText(QString("line %1\r\n").arg(i), true);
  const QStringList lines = edit.GetWindowText().split('\n');
  ASSERT_EQ(lines.size(), 101);  // 100 lines of text and the empty last one
  EXPECT_EQ(lines.front(), "line 150");
  EXPECT_EQ(lines[99], "line 249");
  EXPECT_EQ(lines.back(), "");
  QScrollBar* bar = edit.TextEdit()->verticalScrollBar();
  EXPECT_EQ(bar->value(), bar->maximum());

  edit.AppendText("fresh\r\n", false);
  EXPECT_EQ(edit.GetWindowText(), "fresh\n");
}

// A log that takes a line per message shows the lines of one turn of the event loop together,
// laid out once: setting its whole text a line at a time kept a fast playback waiting.
TEST_F(ScrollEditTest, TheLinesOfOneTurnAreShownTogether) {
  edit.SetMaxLines(3);
  int changes = 0;
  QObject::connect(edit.TextEdit()->document(), &QTextDocument::contentsChange, [&] { ++changes; });
  for (int i = 0; i < 100; ++i) edit.AppendText(QString("line %1\r\n").arg(i), true);
  EXPECT_EQ(changes, 0) << "shown before the turn ended";
  ASSERT_TRUE(RunQtUntil([&] { return changes > 0; })) << "never shown";
  EXPECT_LE(changes, 2);
  EXPECT_EQ(edit.TextEdit()->toPlainText(), "line 97\nline 98\nline 99\n");
  QScrollBar* bar = edit.TextEdit()->verticalScrollBar();
  EXPECT_EQ(bar->value(), bar->maximum());
  // Read at once, the text is what the appends made, as appending line by line would make it.
  const int shown = changes;
  edit.AppendText("line 100\r\n", true);
  EXPECT_EQ(edit.GetWindowText(), "line 98\nline 99\nline 100\n");
  EXPECT_EQ(edit.GetWindowText(), "line 98\nline 99\nline 100\n");
  EXPECT_LE(changes, shown + 2);
  // Setting the text replaces what was appended and not shown yet.
  edit.AppendText("lost\r\n", true);
  edit.SetWindowText("set\n");
  EXPECT_TRUE(RunQtPosted());
  EXPECT_EQ(edit.GetWindowText(), "set\n");
}

TEST_F(ScrollEditTest, MaximumOfZeroKeepsOnlyTheNewText) {
  edit.AppendText("a\r\nb\r\n", true);
  edit.SetMaxLines(0);
  edit.AppendText("c\r\n", true);
  EXPECT_EQ(edit.GetWindowText(), "c\n");
}

TEST_F(ScrollEditTest, FontFaceCutAndScrollBars) {
  edit.SetTextFont("Courier New", 16);
  EXPECT_EQ(edit.GetTextFontHeight(), 16);
  const QString longFace(40, 'F');
  edit.SetTextFontFace(longFace);
  EXPECT_EQ(edit.GetTextFontFace(), longFace.left(31));
  edit.UpdateScrollBars("short");
  EXPECT_FALSE(edit.IsHorzScrollBarShown());
  EXPECT_FALSE(edit.IsVertScrollBarShown());
  edit.UpdateScrollBars(QString(300, 'W') + "\r\n" + QString("x\n").repeated(40));
  EXPECT_TRUE(edit.IsHorzScrollBarShown());
  EXPECT_TRUE(edit.IsVertScrollBarShown());
  edit.SetAuxLimit(7);
  EXPECT_EQ(edit.GetAuxLimit(), 7);
}

}  // namespace
