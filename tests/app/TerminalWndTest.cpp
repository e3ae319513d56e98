#include "app/TerminalWnd.h"
#include "toolkit/Desktop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QString>
#include <QTreeWidget>

#include <vector>

namespace {

TEST(TerminalLogicTest, ResponseTags) {
  const std::pair<const char*, const char*> cases[] = {
      {"[ok]", "[OK]"},
      {"[OUTPUT]PVT1B,ONCE", "[OUTPUT]"},
      {"[PVT1B]", ""},             // binary messages answer with their own frames
      {"[ax]", "[AX]"},            // two characters between the brackets are enough
      {"[a]", ""},                 // a single character is not
      {"[]", ""},
      {"no brackets", ""},
      {"]wrong[ order", ""},
      {"[ out put ]x", "[OUTPUT]"},  // blanks removed
      {"[BASEMODE]x", "[BASEMODE]"},
      {"[B ]", ""},                // the last character after removing blanks is B
  };
  for (const auto& [command, tag] : cases) EXPECT_EQ(ResponseTagOf(command), QString(tag)) << command;
}

TEST(TerminalLogicTest, HistoryKeepsDistinctNewestLast) {
  std::vector<QString> history;
  RememberCommand(history, "[A]");
  RememberCommand(history, "[B]");
  RememberCommand(history, "[A]");
  EXPECT_EQ(history, (std::vector<QString>{"[B]", "[A]"}));
  RememberCommand(history, "[a]");  // case-sensitive
  EXPECT_EQ(history.size(), 3u);
  history.clear();
  for (int i = 0; i < 26; ++i) RememberCommand(history, QString("[C%1]").arg(i));
  ASSERT_EQ(history.size(), 25u);
  EXPECT_EQ(history.front(), "[C1]");
  EXPECT_EQ(history.back(), "[C25]");
}

TEST(TerminalLogicTest, RecallWrapsBothWays) {
  const std::vector<QString> history = {"[A]", "[B]", "[C]"};
  int position = 3;  // after a send
  std::vector<QString> down;
  for (int i = 0; i < 4; ++i) down.push_back(RecallOlder(history, position).value_or("-"));
  EXPECT_EQ(down, (std::vector<QString>{"[C]", "[B]", "[A]", "[C]"}));
  position = 3;
  std::vector<QString> up;
  for (int i = 0; i < 4; ++i) up.push_back(RecallNewer(history, position).value_or("-"));
  EXPECT_EQ(up, (std::vector<QString>{"[A]", "[B]", "[C]", "[A]"}));

  const std::vector<QString> empty;
  int none = 0;
  EXPECT_FALSE(RecallOlder(empty, none));
  EXPECT_FALSE(RecallNewer(empty, none));
}

TEST(TerminalLogicTest, KeywordTableEndsAtProfileEnd) {
  EXPECT_STREQ(g_pszReceiverCommands.front(), "[PROFILE_BEGIN]");
  EXPECT_STREQ(g_pszReceiverCommands[14], "[OUTPUT]");
  EXPECT_STREQ(g_pszReceiverCommands[17], "[PORT]");
  EXPECT_STREQ(g_pszReceiverCommands.back(), "[PROFILE_END]");
}

}  // namespace

namespace {

// Ctrl+C in the output list copies its selected line, even inside a window whose Copy command
// has the same shortcut (the frame's accelerators): the list claims the key before the shortcut.
TEST(TerminalKeysTest, CtrlCInTheOutputListCopiesTheSelectedLine) {
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 450, 260)));
  CTerminalWnd terminal;
  ASSERT_TRUE(terminal.Create(&host, 116, QRect(0, 0, 450, 260)));
  terminal.AddOutputLine("[PING]1", true);
  terminal.AddOutputLine("[VERSION]1.2", true);
  QTreeWidget* tree = terminal.GetOutputList().Tree();
  tree->setCurrentItem(tree->topLevelItem(1));
  toolkit::SetClipboardText("before");

  QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_C, Qt::ControlModifier);
  override.ignore();
  QCoreApplication::sendEvent(tree, &override);
  EXPECT_TRUE(override.isAccepted());
  QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
  QCoreApplication::sendEvent(tree, &press);
  EXPECT_EQ(toolkit::GetClipboardText(), "[VERSION]1.2");

  // Other keys stay with the frame's shortcuts.
  QKeyEvent other(QEvent::ShortcutOverride, Qt::Key_V, Qt::ControlModifier);
  other.ignore();
  QCoreApplication::sendEvent(tree, &other);
  EXPECT_FALSE(other.isAccepted());
}

// The command row follows the desktop's font from 8 to 14 points: "Send" shows whole inside its
// button as the style draws it, and the command edit has the height of a line of the font.
TEST(TerminalLayoutTest, TheCommandRowHoldsItsTextsInTheDesktopsFont) {
  const QFont before = QApplication::font();
  for (const int pixels : {11, 13, 16, 19}) {
    QFont font = before;
    font.setPixelSize(pixels);
    QApplication::setFont(font);
    CWnd host;
    ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 450, 260)));
    CTerminalWnd terminal;
    ASSERT_TRUE(terminal.Create(&host, 116, QRect(0, 0, 450, 260)));
    auto* send = qobject_cast<QPushButton*>(terminal.GetDlgItem(IDC_TERMINAL_SEND)->GetWidget());
    ASSERT_NE(send, nullptr);
    QStyleOptionButton option;
    option.initFrom(send);
    option.text = send->text();
    const QRect contents = send->style()->subElementRect(QStyle::SE_PushButtonContents, &option, send);
    // The application's font stands for the desktop's here, as in every test program.
    EXPECT_EQ(QFontInfo(send->font()).pixelSize(), pixels) << "the command row keeps a font of its own";
    const QFontMetrics metrics(send->font());
    EXPECT_LE(metrics.horizontalAdvance(send->text()), contents.width()) << pixels << " px: \"Send\" is cut";
    EXPECT_LE(metrics.height(), contents.height()) << pixels << " px: \"Send\" is cut";
    QWidget* edit = terminal.GetCommandEdit().GetWidget();
    EXPECT_GE(edit->height(), QFontMetrics(edit->font()).height()) << pixels << " px: the command edit is lower than its text";
    EXPECT_EQ(send->geometry().right(), terminal.GetWidget()->width() - 1) << pixels << " px";
    EXPECT_LE(edit->geometry().right(), send->geometry().left()) << pixels << " px: the edit runs under Send";
  }
  QApplication::setFont(before);
}

}  // namespace
