#include "toolkit/Dialog.h"

#include "QtPump.h"
#include "platform/MessageBox.h"
#include "tests/common/ChildTest.h"
#include "tests/common/TempDir.h"
#include "toolkit/WindowFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QStyleOption>
#include <QTableWidget>
#include <QToolButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>


#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

const char* kTemplate = R"(# a settings dialog
dialog 500 "Settings" 200 120
style caption sysmenu resizable
static    1011    5   5   40   8  "&Name && id:"
edit      1001   50   5  100  12  "rover"          anchor=0,0,1,0
edit      1002   50  20   40  12  "12"             number
check     1003    5  35   80  10  "Enabled"
radio     1004    5  50   40  10  "UDP"            group
radio     1005   50  50   40  10  "TCP"
combo     1006    5  65   80  60  ""               items=1200|9600|115200
list      1007    5  80  150  30  ""               anchor=0,0,1,1
defbutton    1  100 100   40  14  "OK"             anchor=1,1,1,1
button       2  145 100   40  14  "Cancel"         anchor=1,1,1,1
button    1010    5 100   40  14  "&Apply"
)";

class SettingsDialog : public CDialog {
 public:
  SettingsDialog() : CDialog(500) {
    SetTemplate(*ParseDialogTemplate(kTemplate));
    OnCommand(1010, [this] { ++applied; });
    OnControl(EN_CHANGE, 1001, [this] { ++nameChanges; });
  }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, 1001, name);
    DDX_Text(pDX, 1002, rate);
    DDX_Check(pDX, 1003, enabled);
    DDX_Radio(pDX, 1004, protocol);
    DDX_CBIndex(pDX, 1006, baud);
  }
  QString name = "base";
  int rate = 5, enabled = 1, protocol = 1, baud = 2;
  int applied = 0, nameChanges = 0;
};

TEST(Dialog, TemplateControlsAreFoundByIdAndButtonsReachTheHandler) {
  SettingsDialog dlg;
  ASSERT_TRUE(dlg.Create()) << dlg.LastError().toStdString();
  EXPECT_FALSE(dlg.IsWindowVisible());  // modeless dialogs start hidden
  EXPECT_EQ(dlg.GetWindowText(), "Settings");
  EXPECT_EQ(dlg.GetDlgItemText(1011), "Name & id:");
  // Dialog units follow the template font as the system's do (about 6 x 13 for 8 points).
  EXPECT_EQ(dlg.GetWidget()->size(), dlg.MapDialogRect(QRect(0, 0, 200, 120)).size());
  EXPECT_NEAR(dlg.MapDialogRect(QRect(0, 0, 4, 8)).width(), 6, 1);
  EXPECT_NEAR(dlg.MapDialogRect(QRect(0, 0, 4, 8)).height(), 13, 1);
  // OnInitDialog moved the members into the controls.
  EXPECT_EQ(dlg.GetDlgItemText(1001), "base");
  EXPECT_EQ(dlg.GetDlgItemInt(1002), 5);
  EXPECT_EQ(dlg.IsDlgButtonChecked(1003), BST_CHECKED);
  EXPECT_EQ(dlg.GetCheckedRadioButton(1004, 1005), 1005u);
  auto* combo = dlg.GetDlgItemAs<CComboBox>(1006);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetCount(), 3);
  EXPECT_EQ(combo->GetLBText(combo->GetCurSel()), "115200");
  ASSERT_NE(dlg.GetDlgItemAs<CListCtrl>(1007), nullptr);
  EXPECT_EQ(dlg.GetDlgItemAs<CEdit>(1006), nullptr);  // the wrong kind answers null

  auto* apply = dlg.GetDlgItemAs<CButton>(1010);
  ASSERT_NE(apply, nullptr);
  EXPECT_EQ(apply->GetWindowText(), "&Apply");
  apply->Click();
  apply->Click();
  EXPECT_EQ(dlg.applied, 2);
  // Typing into an edit reaches the dialog as EN_CHANGE; the user's values come back on save.
  const int changesBefore = dlg.nameChanges;
  dlg.GetDlgItemAs<CEdit>(1001)->LineEdit()->setText("moving base");
  EXPECT_EQ(dlg.nameChanges, changesBefore + 1);
  dlg.CheckRadioButton(1004, 1005, 1004);
  EXPECT_EQ(dlg.GetCheckedRadioButton(1004, 1005), 1004u);
  ASSERT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(dlg.name, "moving base");
  EXPECT_EQ(dlg.protocol, 0);
  // A value that cannot be read refuses the save.
  dlg.SetDlgItemText(1002, "");
  EXPECT_FALSE(dlg.UpdateData(TRUE));

  // The OK button of a modeless dialog hides it.
  dlg.ShowWindow(SW_SHOW);
  dlg.SetDlgItemText(1002, "7");
  dlg.GetDlgItemAs<CButton>(1)->Click();
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_EQ(dlg.GetResult(), IDOK);
  EXPECT_EQ(dlg.rate, 7);
}

TEST(Dialog, ResizableDialogsKeepControlsAnchored) {
  SettingsDialog dlg;
  ASSERT_TRUE(dlg.Create());
  dlg.ShowWindow(SW_SHOW);
  const QRect list = dlg.GetDlgItem(1007)->GetWidget()->geometry();
  const QRect ok = dlg.GetDlgItem(1)->GetWidget()->geometry();
  const QRect rate = dlg.GetDlgItem(1002)->GetWidget()->geometry();
  const QSize size = dlg.GetWidget()->size();
  dlg.GetWidget()->resize(size + QSize(40, 30));
  EXPECT_EQ(dlg.GetDlgItem(1007)->GetWidget()->geometry(), list.adjusted(0, 0, 40, 30));
  EXPECT_EQ(dlg.GetDlgItem(1)->GetWidget()->geometry(), ok.translated(40, 30));
  EXPECT_EQ(dlg.GetDlgItem(1002)->GetWidget()->geometry(), rate);
}

TEST(Dialog, ModalDialogsAnswerTheirResultAndKeepTimersRunning) {
  SettingsDialog dlg;
  int ticks = 0;
  dlg.OnMessage(WM_TIMER, [&](WPARAM, LPARAM) {
    if (++ticks == 2) dlg.GetDlgItemAs<CButton>(2)->Click();  // Cancel, while the modal loop runs
    return 0;
  });
  dlg.OnMessage(WM_CREATE, [&](WPARAM, LPARAM) { return 0; });
  QTimer::singleShot(0, [&] { dlg.SetTimer(3, 15); });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_GE(ticks, 2);
  EXPECT_FALSE(dlg.IsWindow());  // the window goes when DoModal returns
  // Enter presses the default button.
  QTimer::singleShot(0, [&] { dlg.GetDlgItemAs<CButton>(1)->Click(); });
  EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST(Dialog, CompiledInTemplatesLoadAndBadTemplatesAreRefused) {
  QString error;
  const auto about = LoadDialogTemplate(100, &error);
  ASSERT_TRUE(about) << error.toStdString();
  EXPECT_EQ(about->caption, "About Zelvior");
  EXPECT_EQ(about->controls.size(), 12u);
  EXPECT_FALSE(LoadDialogTemplate(99999, &error));
  const char* bad[] = {
      "static -1 1 1 1 1 \"x\"",                          // no dialog line first
      "dialog 1 \"x\" 10",                                 // short dialog line
      "dialog 1 \"x\" 10 10\nwidget 5 1 1 1 1 \"x\"",      // unknown kind
      "dialog 1 \"x\" 10 10\nedit 5 1 1 1 \"x\"",          // missing height
      "dialog 1 \"x\" 10 10\nedit 5 1 1 1 1 \"x",          // unclosed text
      "dialog 1 \"x\" 10 10\nedit 5 1 1 1 1 \"\"\nedit 5 1 1 1 1 \"\"",  // id twice
      "dialog 1 \"x\" 10 10\nedit 5 1 1 1 1 \"\" anchor=0,0,2,0",       // anchor out of range
  };
  for (const char* text : bad) {
    EXPECT_FALSE(ParseDialogTemplate(text, &error)) << text;
    EXPECT_TRUE(error.startsWith("line ")) << error.toStdString();
  }
}

TEST(Dialog, BrowseEditsAskTheReplaceablePicker) {
  CDialog dlg;
  dlg.SetTemplate(*ParseDialogTemplate("dialog 7 \"x\" 100 40\nbrowse 20 5 5 90 12 \"\" folder"));
  ASSERT_TRUE(dlg.Create());
  int changes = 0;
  dlg.OnControl(EN_CHANGE, 20, [&] { ++changes; });
  PickerRequest seen;
  auto previous = SetPickerFunction([&](const PickerRequest& r) -> std::optional<QString> {
    seen = r;
    return QString("/tmp/logs");
  });
  dlg.GetDlgItemAs<CBrowseEdit>(20)->Browse();
  EXPECT_EQ(seen.kind, PickerRequest::Kind::Folder);
  EXPECT_EQ(dlg.GetDlgItemText(20), "/tmp/logs");
  EXPECT_EQ(changes, 1);
  SetPickerFunction([](const PickerRequest&) -> std::optional<QString> { return std::nullopt; });
  dlg.GetDlgItemAs<CBrowseEdit>(20)->Browse();  // cancelled: the text stays
  EXPECT_EQ(dlg.GetDlgItemText(20), "/tmp/logs");
  SetPickerFunction(previous);
}

// A save picker's default suffix goes onto a chosen name that has no extension; open and folder
// pickers, and browse edits without a suffix, keep the choice as it is.
TEST(Dialog, SavePickersAddTheirDefaultSuffixToANameWithoutOne) {
  CDialog dlg;
  dlg.SetTemplate(*ParseDialogTemplate("dialog 7 \"x\" 100 40\nbrowse 20 5 5 90 12 \"\" save"));
  ASSERT_TRUE(dlg.Create());
  auto* browse = dlg.GetDlgItemAs<CBrowseEdit>(20);
  ASSERT_NE(browse, nullptr);
  QString answer;
  PickerRequest seen;
  auto previous = SetPickerFunction([&](const PickerRequest& r) -> std::optional<QString> {
    seen = r;
    return answer;
  });
  answer = "/tmp/plain";  // no suffix until one is set
  browse->Browse();
  EXPECT_TRUE(seen.defaultSuffix.isEmpty());
  EXPECT_EQ(dlg.GetDlgItemText(20), "/tmp/plain");
  struct Case {
    PickerRequest::Kind kind;
    QString suffix, chosen, expected;
  };
  const Case cases[] = {
      {PickerRequest::Kind::SaveFile, "txt", "/tmp/almanac", "/tmp/almanac.txt"},
      {PickerRequest::Kind::SaveFile, "txt", "/tmp/almanac.dat", "/tmp/almanac.dat"},
      {PickerRequest::Kind::SaveFile, "txt", "/tmp/v1.2/almanac", "/tmp/v1.2/almanac.txt"},
      {PickerRequest::Kind::SaveFile, "txt", "/tmp/almanac.", "/tmp/almanac."},
      {PickerRequest::Kind::SaveFile, "", "/tmp/almanac", "/tmp/almanac"},
      {PickerRequest::Kind::OpenFile, "txt", "/tmp/almanac", "/tmp/almanac"},
      {PickerRequest::Kind::Folder, "txt", "/tmp/logs", "/tmp/logs"},
  };
  for (const Case& c : cases) {
    browse->SetPickerKind(c.kind);
    browse->SetDefaultSuffix(c.suffix);
    answer = c.chosen;
    browse->Browse();
    EXPECT_EQ(seen.defaultSuffix, c.suffix);
    EXPECT_EQ(dlg.GetDlgItemText(20), c.expected) << c.chosen.toStdString();
  }
  SetPickerFunction(previous);
}

// Dialogs and message boxes are framed with a title, at most a close box, and never minimise or
// maximise buttons; the window manager is told exactly that.
TEST(DialogFrame, DialogsAndMessageBoxesHaveNoMinimiseOrMaximiseButtons) {
  struct Case {
    const char* style;
    bool closeBox;
  };
  for (const Case& c : {Case{"caption sysmenu", true}, Case{"caption modalframe", false}, Case{"caption sysmenu resizable", true}}) {
    CDialog dlg;
    dlg.SetTemplate(*ParseDialogTemplate(QString("dialog 9 \"Frame\" 100 40\nstyle %1\nbutton 1 5 5 40 14 \"OK\"").arg(c.style)));
    ASSERT_TRUE(dlg.Create());
    const Qt::WindowFlags flags = dlg.GetWidget()->windowFlags();
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) << c.style;
    EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), c.closeBox) << c.style;
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << c.style;  // nothing added by default
  }
  // The window manager's hints: never "everything", never minimise or maximise; the close
  // function only with a close box.
  for (bool closeBox : {false, true}) {
    for (bool resizable : {false, true}) {
      const toolkit::FrameHints hints = toolkit::DialogFrameHints(closeBox, resizable);
      EXPECT_NE(hints.functions, 0u);
      EXPECT_FALSE(hints.functions & (toolkit::MWM_FUNC_MINIMIZE | toolkit::MWM_FUNC_MAXIMIZE));
      EXPECT_FALSE(hints.decorations & (toolkit::MWM_DECOR_MINIMIZE | toolkit::MWM_DECOR_MAXIMIZE));
      EXPECT_EQ((hints.functions & toolkit::MWM_FUNC_CLOSE) != 0, closeBox);
      EXPECT_EQ((hints.functions & toolkit::MWM_FUNC_RESIZE) != 0, resizable);
      EXPECT_TRUE(hints.decorations & toolkit::MWM_DECOR_TITLE);
    }
  }
  // A message box: looked at while it is up, then answered.
  Qt::WindowFlags boxFlags;
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(RunQtUntil([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }));
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    boxFlags = box->windowFlags();
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(::MessageBox(NULL_HWND, "Saved.", "Zelvior", MB_OK), IDOK);
  EXPECT_FALSE(boxFlags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(boxFlags.testFlag(Qt::WindowCloseButtonHint));
}

// The window manager draws a box's title in its frame: a box with a short text is still wide
// enough for its whole title ("Information", not "Inf… ion").
TEST(Dialog, AMessageBoxIsWideEnoughForItsTitle) {
  int width = 0;
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(RunQtUntil([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }));
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(RunQtUntil([&] { return box->isVisible(); }));
    width = box->frameGeometry().width();
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(::MessageBox(NULL_HWND, "Done.", "Information", MB_OK | MB_ICONINFORMATION), IDOK);
  EXPECT_GE(width, toolkit::TitleRoom("Information"));
  EXPECT_GT(toolkit::TitleRoom("Information"), QFontMetrics(QApplication::font()).horizontalAdvance("Information"));
}

// On a 1366x768 screen at 150 % with a 17 pt font, a box of many long lines is widened until it
// stands on the screen with its buttons, rather than wrapped at half the screen's width and left
// taller than it; a box of a few lines keeps that usual width.
TEST(Dialog, AMessageBoxOfManyLongLinesStandsOnASmallScreenWithItsButtons) {
  static const char* const kChild = "ZELVIOR_LONG_BOX_CHILD";
  if (!std::getenv(kChild)) {
    const TempDir dir;
    const auto config =
        dir.WriteFile("screen.json", R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": 1366, "height": 768}]})");
    const ScopedEnv platform("QT_QPA_PLATFORM", "offscreen:configfile=" + config.string());
    const ScopedEnv factor("QT_SCALE_FACTOR", "1.5");
    EXPECT_EQ(RunThisTestInChild(CurrentTestName(), kChild), 0);
    return;
  }
  QFont font = QApplication::font();
  font.setPointSize(17);
  QApplication::setFont(font);
  const QRect room = QApplication::primaryScreen()->availableGeometry();
  const std::string line = "A line of a long message box, written with its own line breaks, as a warning may be.";
  struct Shown {
    QRect box, yes, no;
  };
  const auto show = [&](int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += line + "\r\n";
    Shown shown;
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(RunQtUntil([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }));
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_TRUE(RunQtUntil([&] { return box->isVisible(); }));
      const auto global = [](QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
      shown = {box->frameGeometry(), global(box->button(QMessageBox::Yes)), global(box->button(QMessageBox::No))};
      box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(::MessageBox(NULL_HWND, text, "Zelvior", MB_YESNO | MB_ICONQUESTION), IDNO);
    return shown;
  };
  const Shown many = show(9);
  EXPECT_TRUE(room.contains(many.box)) << "the box stands out of the screen: " << many.box.width() << "x" << many.box.height() << " at " << many.box.y() << " in " << room.width() << "x" << room.height();
  EXPECT_TRUE(room.contains(many.yes) && room.contains(many.no)) << "a button lies off the screen";
  const Shown few = show(2);
  EXPECT_TRUE(room.contains(few.box));
  EXPECT_LE(few.box.width(), room.width() / 2 + 2) << "a box that stands on the screen was widened";
  EXPECT_LT(few.box.width(), many.box.width());
}

// A child dialog is a page of a view or the content of a pane: Enter and Escape never close it.
// One that wants the keys maps IDOK and IDCANCEL itself; top-level dialogs keep their behaviour.
const char* kPage = R"(dialog 220 "" 150 60
style child
edit      1454    5   5   60  12  ""
defbutton    1    5  25   40  14  "Save"
button       2   50  25   40  14  "Delete"
)";

class PageHost : public CWnd {
 public:
  PageHost() { Create(nullptr, 0, QRect(0, 0, 300, 200), false); }
};

TEST(Dialog, ChildDialogsNeverCloseOnEnterOrEscape) {
  PageHost host;
  CDialog page(0, &host);
  page.SetTemplate(*ParseDialogTemplate(kPage));
  ASSERT_TRUE(page.Create());
  page.ShowWindow(SW_SHOW);
  host.ShowWindow(SW_SHOW);
  QWidget* edit = page.GetDlgItem(1454)->GetWidget();
  QTest::keyClick(edit, Qt::Key_Escape);
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_TRUE(page.IsWindowVisible());
  page.GetDlgItemAs<CButton>(2)->Click();  // not even its Cancel button ends it
  EXPECT_TRUE(page.IsWindowVisible());

  // A page that wants the keys handles IDOK and IDCANCEL: Enter saves, Escape deletes.
  CDialog keyed(0, &host);
  keyed.SetTemplate(*ParseDialogTemplate(kPage));
  std::vector<UINT> commands;
  keyed.OnCommand(IDOK, [&] { commands.push_back(IDOK); });
  keyed.OnCommand(IDCANCEL, [&] { commands.push_back(IDCANCEL); });
  ASSERT_TRUE(keyed.Create());
  keyed.ShowWindow(SW_SHOW);
  QWidget* keyedEdit = keyed.GetDlgItem(1454)->GetWidget();
  QTest::keyClick(keyedEdit, Qt::Key_Return);
  QTest::keyClick(keyedEdit, Qt::Key_Escape);
  EXPECT_EQ(commands, (std::vector<UINT>{IDOK, IDCANCEL}));
  EXPECT_TRUE(keyed.IsWindowVisible());

  // A modeless top-level dialog still closes on Escape.
  SettingsDialog settings;
  ASSERT_TRUE(settings.Create());
  settings.ShowWindow(SW_SHOW);
  QTest::keyClick(settings.GetDlgItem(1001)->GetWidget(), Qt::Key_Escape);
  EXPECT_FALSE(settings.IsWindowVisible());
  EXPECT_EQ(settings.GetResult(), IDCANCEL);
}

}  // namespace

namespace {

// Builds every dialog template of the program, as the program lays it out in the desktop's font.
std::vector<std::unique_ptr<CDialog>> EveryTemplate() {
  std::vector<std::unique_ptr<CDialog>> dialogs;
  for (const QString& file : QDir(":/dialogs").entryList({"*.dlg"})) {
    const UINT id = QString(file).remove(".dlg").toUInt();
    auto dialog = std::make_unique<CDialog>(id);
    if (dialog->Create(id)) dialogs.push_back(std::move(dialog));
  }
  return dialogs;
}

// The room a control's text is drawn in, and the text.
std::pair<QRect, QString> TextRoom(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) {
    // A link's label holds its caption as rich text.
    QTextDocument document;
    document.setHtml(label->text());
    return {label->contentsRect(), label->textFormat() == Qt::RichText ? document.toPlainText() : label->text()};
  }
  if (auto* box = qobject_cast<QGroupBox*>(w)) {
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxLabel;
    return {box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box), box->title()};
  }
  auto* button = qobject_cast<QAbstractButton*>(w);
  if (!button || qobject_cast<QToolButton*>(button)) return {};
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  const QStyle::SubElement contents = qobject_cast<QCheckBox*>(button)      ? QStyle::SE_CheckBoxContents
                                      : qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonContents
                                                                            : QStyle::SE_PushButtonContents;
  return {button->style()->subElementRect(contents, &option, button), button->text()};
}

}  // namespace

// Whatever the desktop's font and size (10 to 14 points, a narrow and a wide face), the dialogs
// are laid out in it: their font is the desktop's, and every text of every template shows whole
// in its control, wrapped where its control has room for more than one line.
TEST(Dialog, EveryTemplateFollowsTheDesktopsFontAndShowsEveryTextWhole) {
  const QFont before = QApplication::font();
  for (const char* face : {"Liberation Sans", "DejaVu Sans"}) {
    for (const int points : {10, 12, 14}) {
      const std::string desktop = std::string(face) + " " + std::to_string(points) + " pt";
      QApplication::setFont(QFont(face, points));
      for (const auto& dialog : EveryTemplate()) {
        const std::string where = desktop + ", template " + std::to_string(dialog->GetTemplateId());
        const QFont font = dialog->GetWidget()->font();
        EXPECT_EQ(font.family(), QApplication::font().family()) << where;
        EXPECT_NEAR(font.pointSizeF(), points, 0.01) << where;
        for (QWidget* w : dialog->GetWidget()->findChildren<QWidget*>()) {
          const auto [room, text] = TextRoom(w);
          const QString shown = QString(text).remove('&');
          if (shown.trimmed().isEmpty() || w->isHidden()) continue;
          const QFontMetrics metrics(w->font());
          const auto* label = qobject_cast<QLabel*>(w);
          const QRect needed = label && label->wordWrap() ? metrics.boundingRect(room, Qt::TextWordWrap, shown)
                                                          : QRect(room.topLeft(), QSize(metrics.horizontalAdvance(shown), metrics.height()));
          EXPECT_LE(needed.width(), room.width()) << where << ": \"" << shown.toStdString() << "\" is cut";
          EXPECT_LE(needed.height(), room.height() + 1) << where << ": \"" << shown.toStdString() << "\" is cut";
        }
      }
    }
  }
  QApplication::setFont(before);
}

// A dialog larger than the screen stays inside the room the screen leaves: its controls scroll
// in the smaller window, and each can be brought into it. Centred over a window at the screen's
// edge, a dialog stays on the screen; a dialog is never narrower than its title.
TEST(Dialog, ADialogLargerThanTheScreenScrollsInsideIt) {
  const QRect room = QApplication::primaryScreen()->availableGeometry();
  CDialog tall(701);
  tall.SetTemplate(*ParseDialogTemplate(QString(R"(dialog 701 "Too large for any screen of the test" %1 %2
style caption sysmenu
edit      1001    5    5   60  12  ""
defbutton    1  %3  %4   40  14  "OK"
)").arg(room.width()).arg(room.height()).arg(room.width() - 45).arg(room.height() - 19)));
  ASSERT_TRUE(tall.Create());
  tall.ShowWindow(SW_SHOW);
  QWidget* window = tall.GetWidget();
  ASSERT_TRUE(RunQtUntil([&] { return window->isVisible() && room.contains(window->frameGeometry()); }))
      << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " on " << room.width() << "x" << room.height();
  ASSERT_TRUE(tall.IsScrollable());
  QWidget* ok = tall.GetDlgItem(IDOK)->GetWidget();
  auto* scroller = window->findChild<QScrollArea*>();
  ASSERT_NE(scroller, nullptr);
  scroller->ensureWidgetVisible(ok, 0, 0);
  const QRect inWindow(ok->mapTo(window, QPoint(0, 0)), ok->size());
  EXPECT_TRUE(scroller->viewport()->geometry().contains(inWindow)) << "OK cannot be scrolled into the window";
  // Its handlers still find their controls.
  EXPECT_EQ(tall.GetDlgItem(1001)->GetParent(), &tall);

  CWnd edge;
  edge.Create(nullptr, 0, QRect(room.right() - 60, room.bottom() - 60, 100, 100), true);
  CDialog small(702, &edge);
  small.SetTemplate(*ParseDialogTemplate(R"(dialog 702 "A much longer title than its little window" 60 30
style caption sysmenu
defbutton    1   5  10   40  14  "OK"
)"));
  ASSERT_TRUE(small.Create());
  small.CenterWindow(&edge);
  EXPECT_TRUE(room.contains(small.GetWidget()->frameGeometry()));
  EXPECT_GE(small.GetWidget()->width(), toolkit::TitleRoom("A much longer title than its little window"));
  // A title given once the window is made (a loader names its file) gets its room too, and one
  // longer than the screen is wide gets the screen's width; also where the dialog, as the tool
  // dialogs do, lets itself be made smaller than its template.
  small.SetMinTrackSize(QSize(40, 40));
  const QString path = "Loader: /home/operator/images/" + QString(40, 'x') + ".s19";
  small.SetWindowText(path);
  EXPECT_GE(small.GetWidget()->width(), std::min(toolkit::TitleRoom(path), room.width()));
  small.SetWindowText(QString(400, 'W'));
  EXPECT_EQ(small.GetWidget()->width(), room.width());
}

// A dialog wider than the screen opens at its left edge, where its text begins, though its first
// field runs past the window (wider than the view, or narrower but ending past it): the field's
// start is in view already. A control out of view comes into it whole when Tab or a click brings
// the focus to it, and a wide field whose start was scrolled away shows from its start again.
TEST(Dialog, AFocusedControlComesIntoViewAndADialogOpensAtItsLeftEdge) {
  const QRect room = QApplication::primaryScreen()->availableGeometry();
  const int across = room.width();  // in dialog units, which are wider than pixels
  struct Shape {
    const char* field;
    int x, width;
  } const shapes[] = {{"wider than the view", 60, across - 70}, {"within the view's width, ending past it", across / 4, across / 2}};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.field);
    CDialog wide(703);
    wide.SetTemplate(*ParseDialogTemplate(QString(R"(dialog 703 "Wider than any screen of the test" %1 60
style caption sysmenu
static    2001    5    5  120  10  "Press the button to pick a file"
edit      1001   %2   20  %3  12  ""
edit      1002  %4   40   40  12  ""
defbutton    1  %4   5   40  14  "OK"
)").arg(across).arg(shape.x).arg(shape.width).arg(across - 50)));
    ASSERT_TRUE(wide.Create());
    wide.ShowWindow(SW_SHOW);
    QWidget* window = wide.GetWidget();
    window->activateWindow();
    QWidget* field = wide.GetDlgItem(1001)->GetWidget();
    ASSERT_TRUE(RunQtUntil([&] { return window->isVisible() && QApplication::focusWidget() == field; }));
    ASSERT_TRUE(wide.IsScrollable());
    auto* scroller = window->findChild<QScrollArea*>();
    ASSERT_NE(scroller, nullptr);
    QScrollBar* bar = scroller->horizontalScrollBar();
    const int view = scroller->viewport()->width();
    const auto inView = [&](QWidget* w) { return QRect(w->mapTo(scroller->viewport(), QPoint(0, 0)), w->size()); };
    const QRect placed(field->mapTo(scroller->widget(), QPoint(0, 0)), field->size());
    ASSERT_GT(placed.right(), view) << "the field ends within the window";
    ASSERT_LT(placed.left(), view / 2) << "the field starts out of the window";
    EXPECT_EQ(bar->value(), 0) << "the dialog opened scrolled sideways, its text cut at the left";
    EXPECT_TRUE(scroller->viewport()->rect().contains(inView(wide.GetDlgItem(2001)->GetWidget())));

    QWidget* far = wide.GetDlgItem(1002)->GetWidget();
    far->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(RunQtUntil([&] { return QApplication::focusWidget() == far; }));
    EXPECT_TRUE(scroller->viewport()->rect().contains(inView(far))) << "the focused field is out of view";
    field->setFocus(Qt::BacktabFocusReason);
    ASSERT_TRUE(RunQtUntil([&] { return QApplication::focusWidget() == field; }));
    if (field->width() > view) {
      EXPECT_EQ(inView(field).left(), 0) << "the wide field does not show from its start";
    } else {
      EXPECT_TRUE(scroller->viewport()->rect().contains(inView(field))) << "the field is not shown whole";
    }
  }
}

// A window manager may frame a dialog where it stands and then put it back where it was first
// asked to stand, with its title bar above the screen: the dialog is brought inside again.
TEST(Dialog, ADialogPutBackOutOfTheScreenAfterItsFrameCameIsBroughtInside) {
  const QRect room = QApplication::primaryScreen()->availableGeometry();
  CDialog dialog(703);
  dialog.SetTemplate(*ParseDialogTemplate(R"(dialog 703 "Placed by a window manager" 120 40
style caption sysmenu
defbutton    1   5  10   40  14  "OK"
)"));
  ASSERT_TRUE(dialog.Create());
  dialog.ShowWindow(SW_SHOW);
  QWidget* window = dialog.GetWidget();
  ASSERT_TRUE(RunQtUntil([&] { return window->isVisible() && window->frameGeometry() != window->geometry(); }));
  ASSERT_TRUE(room.contains(window->frameGeometry()));
  // The dialog takes in that it stands framed on the screen before it is put back.
  QCoreApplication::processEvents();
  window->move(window->x(), room.top() - window->frameGeometry().height() / 2);
  EXPECT_TRUE(RunQtUntil([&] { return room.contains(window->frameGeometry()); }))
      << "the frame stands at " << window->frameGeometry().y() << ", the room begins at " << room.top();
}

// A dialog hidden and shown again while it is still being placed is looked at for the whole while
// again from that show on: a window manager places the window it maps anew, however long ago it
// first showed. Each look waits at least its own interval, so the second placing cannot have ended
// when the dialog is put partly below the screen; the first placing, left to run on, would have.
TEST(Dialog, ADialogShownAgainWhileBeingPlacedIsWatchedTheWholeWhileAgain) {
  const QRect room = QApplication::primaryScreen()->availableGeometry();
  CDialog dialog(704);
  dialog.SetTemplate(*ParseDialogTemplate(R"(dialog 704 "Shown again while placed" 120 40
style caption sysmenu
defbutton    1   5  10   40  14  "OK"
)"));
  ASSERT_TRUE(dialog.Create());
  QWidget* window = dialog.GetWidget();
  QElapsedTimer sinceShown;
  dialog.ShowWindow(SW_SHOW);
  sinceShown.start();
  // Most of the first placing's looks are over, none of its last.
  RunQtUntil([&] { return sinceShown.elapsed() >= 800; });
  dialog.ShowWindow(SW_HIDE);
  dialog.ShowWindow(SW_SHOW);
  sinceShown.start();
  // The first placing, had it run on, has ended; the second has at least seven looks to go.
  RunQtUntil([&] { return sinceShown.elapsed() >= 600; });
  ASSERT_TRUE(window->isVisible());
  ASSERT_TRUE(room.contains(window->frameGeometry()));
  window->move(window->x(), room.bottom() - window->frameGeometry().height() / 2);
  EXPECT_TRUE(RunQtUntil([&] { return room.contains(window->frameGeometry()); }))
      << "put out of the screen " << sinceShown.elapsed() << " ms after it was shown again, the frame stands at "
      << window->frameGeometry().y();
}

// Placed, a dialog may be moved partly off the screen, but never with its title bar above it,
// however long after it showed (a busy machine's window manager may put it back where it was first
// asked to stand seconds later): its own loop runs a chain of timers several seconds long first,
// which outlasts any watch of a fixed number of looks.
TEST(Dialog, APlacedDialogMayStandPartlyOffTheScreenButNeverAboveIt) {
  const QRect room = QApplication::primaryScreen()->availableGeometry();
  CDialog dialog(705);
  dialog.SetTemplate(*ParseDialogTemplate(R"(dialog 705 "Put out long after" 120 40
style caption sysmenu
defbutton    1   5  10   40  14  "OK"
)"));
  ASSERT_TRUE(dialog.Create());
  QWidget* window = dialog.GetWidget();
  dialog.ShowWindow(SW_SHOW);
  ASSERT_TRUE(RunTimerChain(60));
  ASSERT_TRUE(room.contains(window->frameGeometry()));
  const int height = window->frameGeometry().height();
  // Half off the left and the bottom, where the user may put it: it stays.
  const QPoint aside(room.left() - window->frameGeometry().width() / 2, room.bottom() - height / 2);
  window->move(aside);
  RunQtPosted();
  QCoreApplication::processEvents();
  EXPECT_LT(window->frameGeometry().left(), room.left());
  EXPECT_GT(window->frameGeometry().bottom(), room.bottom());
  // Half above the top: it is brought down, and left partly off the screen across.
  window->move(aside.x(), room.top() - height / 2);
  EXPECT_TRUE(RunQtUntil([&] { return window->frameGeometry().top() == room.top(); }))
      << "put above the screen after a chain of 60 timers, the frame stands at " << window->frameGeometry().y();
  EXPECT_LT(window->frameGeometry().left(), room.left());
}

// A control that takes the keyboard does not keep Tab: from the button before it Tab reaches it,
// then the button after it, and Shift+Tab comes back the same way; inside lists the arrows move.
TEST(Dialog, TabPassesThroughEveryKindOfControl) {
  const char* kinds[] = {"list", "report", "edit", "edit", "listbox", "tree", "combo", "check", "slider"};
  const char* options[] = {"", "", "", "multiline wantreturn vscroll", "", "", "dropdown", "", ""};
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    const std::string kind = std::string(kinds[i]) + " " + options[i];
    CDialog dialog(0, nullptr);
    dialog.SetTemplate(*ParseDialogTemplate(QString(R"(dialog 9 "Keys" 200 120
button 1 5 5 40 14 "Before"
%1 2 5 25 150 60 "" %2
button 3 5 100 40 14 "After")").arg(kinds[i], options[i])));
    ASSERT_TRUE(dialog.Create(0, nullptr)) << kind;
    dialog.ShowWindow(SW_SHOW);
    QWidget* window = dialog.GetWidget();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, kEventWaitMs)) << kind;
    QWidget* before = dialog.GetDlgItem(1)->GetWidget();
    QWidget* control = dialog.GetDlgItem(2)->GetWidget();
    QWidget* after = dialog.GetDlgItem(3)->GetWidget();
    if (control->focusProxy()) control = control->focusProxy();
    if (auto* table = qobject_cast<QTableWidget*>(control)) {
      // Cells to move between, the current one first.
      table->setColumnCount(2);
      table->setRowCount(3);
      for (int cell = 0; cell < 6; ++cell) table->setItem(cell / 2, cell % 2, new QTableWidgetItem("cell"));
      table->setCurrentCell(0, 0);
    }
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), control) << kind;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after) << kind << ": Tab stays in the control";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), control) << kind;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before) << kind << ": Shift+Tab stays in the control";
    dialog.DestroyWindow();
  }
}

namespace {

// A field of a dialog that names a default button (OK), and what the operator does in it.
struct EnterField {
  const char* kind;
  const char* options;
  const char* typed;    // typed once Tab reached the field
  bool down;            // the Down arrow pressed first (a pick in a list)
  bool pressesDefault;  // false for a field that takes Enter itself (a new line)
};

void PrintTo(const EnterField& f, std::ostream* os) { *os << f.kind << " " << f.options << " \"" << f.typed << "\""; }

const EnterField kEnterFields[] = {
    {"edit", "", "42", false, true},
    {"edit", "number", "42", false, true},
    {"edit", "uppercase", "GPS", false, true},
    {"edit", "password", "secret", false, true},
    {"edit", "", "", false, true},
    {"edit", "multiline readonly vscroll", "", true, true},
    {"browse", "", "/tmp/zelvior.log", false, true},
    {"ipaddress", "", "10.0.0.7", false, true},
    // Typed, a drop-down combo's text is the first letters of an entry (a radius, a port's name);
    // it keeps what was typed, and Enter at once after Tab keeps the entry shown.
    {"combo", "dropdown items=0.5|1.0|1.5|10.0|20.0", "1", false, true},
    {"combo", "dropdown items=0.5|1.0|1.5|10.0|20.0", "", false, true},
    {"combo", "dropdown items=0.5|1.0|1.5|10.0|20.0", "", true, true},
    {"combo", "dropdown sort items=COM3|COM10|COM2", "COM1", false, true},
    {"combo", "items=1200|9600|115200", "", true, true},
    {"listbox", "items=one|two|three", "", true, true},
    {"edit", "multiline wantreturn vscroll", "first line", false, false},
};

class EnterInAField : public ::testing::TestWithParam<EnterField> {};

// The text a field shows.
QString FieldText(QWidget* field) {
  if (auto* combo = qobject_cast<QComboBox*>(field)) return combo->currentText();
  if (auto* list = qobject_cast<QListWidget*>(field)) return list->currentItem() ? list->currentItem()->text() : QString();
  if (auto* text = qobject_cast<QPlainTextEdit*>(field)) return text->toPlainText();
  auto* line = qobject_cast<QLineEdit*>(field);
  if (!line) line = field->findChild<QLineEdit*>();
  return line ? line->text() : QString();
}

}  // namespace

// A dialog that opens with its default button focused: the operator Tabs to a field, types in it
// and presses Enter, and the default button's command runs, once, with the field holding what was
// typed, and no other button's; a multi-line field that wants Enter takes it as a new line and
// presses nothing. The converse: Tab on to a push button and Enter presses that one alone.
TEST_P(EnterInAField, PressesTheDialogsDefaultButtonAndAFocusedButtonPressesItself) {
  const EnterField& field = GetParam();
  CDialog dialog(0, nullptr);
  dialog.SetTemplate(*ParseDialogTemplate(QString(R"(dialog 9 "Enter" 240 150
defbutton    1    5   5  40  14  "OK"
button       2   50   5  40  14  "Cancel"
%1        1020    5  30 150  60  "" %2
button    1010    5 120  40  14  "Apply"
)").arg(field.kind, field.options)));
  std::vector<UINT> commands;
  QString held;
  dialog.OnCommand(IDOK, [&] {
    commands.push_back(IDOK);
    held = FieldText(dialog.GetDlgItem(1020)->GetWidget());
  });
  for (const UINT id : {UINT(IDCANCEL), UINT(1010)}) dialog.OnCommand(id, [&commands, id] { commands.push_back(id); });
  ASSERT_TRUE(dialog.Create(0, nullptr));
  dialog.ShowWindow(SW_SHOW);
  QWidget* window = dialog.GetWidget();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window, kEventWaitMs));
  QWidget* ok = dialog.GetDlgItem(IDOK)->GetWidget();
  ASSERT_TRUE(RunQtUntil([&] { return QApplication::focusWidget() == ok; })) << "the dialog opens with OK focused";
  // Tabs until the focus is in the control, or in one of its parts.
  const auto tabTo = [](QWidget* control) {
    const auto reached = [control] {
      QWidget* focus = QApplication::focusWidget();
      return focus && (focus == control || control->isAncestorOf(focus));
    };
    for (int i = 0; i < 8 && !reached(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    return reached();
  };
  QWidget* control = dialog.GetDlgItem(1020)->GetWidget();
  ASSERT_TRUE(tabTo(control));
  if (field.down) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClicks(QApplication::focusWidget(), field.typed);
  const QString shown = FieldText(control);
  auto* combo = qobject_cast<QComboBox*>(control);
  const int entries = combo ? combo->count() : 0;
  if (*field.typed) {
    EXPECT_EQ(shown.toStdString(), field.typed) << "the field shows something else than was typed";
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  if (field.pressesDefault) {
    EXPECT_EQ(commands, std::vector<UINT>{IDOK}) << "the first Enter in the field";
    EXPECT_EQ(held.toStdString(), shown.toStdString()) << "OK found the field changed by Enter";
    if (combo) {
      EXPECT_EQ(combo->count(), entries) << "Enter filed the typed text into the list";
    }
  } else {
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(FieldText(control), QString(field.typed) + "\n");
  }
  // Each push button, reached by Tab and pressed with Enter, runs its command alone.
  for (const UINT id : {UINT(1010), UINT(IDCANCEL), UINT(IDOK)}) {
    commands.clear();
    ASSERT_TRUE(tabTo(dialog.GetDlgItem(id)->GetWidget())) << id;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(commands, std::vector<UINT>{id}) << "Enter on button " << id;
  }
}

INSTANTIATE_TEST_SUITE_P(Dialog, EnterInAField, ::testing::ValuesIn(kEnterFields),
                         [](const ::testing::TestParamInfo<EnterField>& info) { return std::to_string(info.index); });
