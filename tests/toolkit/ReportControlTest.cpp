/*
 * Drives a report control with mouse clicks, key presses and emitted table signals, then checks
 * the notifications its parent window gets, the calls its items get while a cell is edited, and
 * the pixels it paints. ReportHost is the parent that records notifications, and the fixtures fill
 * its report with columns first, then records, then Populate, before showing the window. Cells can
 * be clicked or grabbed only after that, because their rectangles come from the filled table.
 * Edits leave a second trail: RateItem writes its calls into a log that belongs to the fixture.
 * The last test replaces the host with a dialog whose template creates the report.
 */
#include "toolkit/ReportControl.h"

#include "QtPump.h"
#include "toolkit/Dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One notification reduced to what the tests compare. The item is compared by address, so an
// expected Note takes its pointer from the report's own GetItem.
struct Note {
  UINT code;
  int row;
  int column;
  CXTPReportRecordItem* item;
  bool operator==(const Note&) const = default;
};

// A window holding a report, recording its notifications.
class ReportHost : public CWnd {
 public:
  // The handlers are registered before the report is created, under the same id 1479 that the
  // report gets as its child id. With differing ids no notification would arrive in notes.
  ReportHost() {
    Create(nullptr, 0, QRect(0, 0, 500, 300), false);
    for (UINT code : {NM_CLICK, NM_DBLCLK, NM_RCLICK, XTP_NM_REPORT_CHECKED, XTP_NM_REPORT_VALUECHANGED}) {
      OnNotify(code, 1479, [this](NMHDR* n) {
        auto* r = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(n);
        // The cast relies on the report sending its larger structure, which starts with the NMHDR,
        // for these five codes. A notification without a column is stored as column -1.
        notes.push_back({n->code, r->iRow, r->pColumn ? r->pColumn->GetIndex() : -1, r->pItem});
        return 0;
      });
    }
    report.Create(this, 1479, QRect(0, 0, 500, 300));
  }
  // Kept in order of arrival and compared as a whole, so an extra or swapped notification fails a
  // test. Tests clear it between steps.
  std::vector<Note> notes;
  CXTPReportControl report;
};

// The user's click on a cell, as the mouse does it.
void ClickCell(CXTPReportControl& report, int row, int column) {
  // visualRect gives viewport coordinates, so the click has to go to the viewport and not to the
  // table itself, where the headers would shift it. The cell must lie in the visible part of the
  // table.
  QTableWidget* table = report.Table();
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(row, column)).center());
}

// Grabs the whole widget anew on each call, so it shows the state at that moment. The point is in
// widget coordinates and matches an image pixel only at a device pixel ratio of 1.
QColor PixelAt(CXTPReportControl& report, const QPoint& point) { return report.GetWidget()->grab().toImage().pixelColor(point); }

// Satellite rows like the correction-satellite list: right-aligned texts, a centred icon and a
// centred check box per row.
class SatelliteReport : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three squares of 13 x 13 side by side make the width of 39. Square i starts at x = i * 13,
    // so icon index 2, the orange one, covers x = 26 to 38.
    QImage strip(39, 13, QImage::Format_RGB32);  // grey, green, orange squares
    for (int i = 0; i < 3; ++i) {
      const QColor colour = i == 0 ? QColor(128, 128, 128) : i == 1 ? QColor(0, 160, 0) : QColor(255, 128, 0);
      for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 13; ++x) strip.setPixelColor(i * 13 + x, y, colour);
      }
    }
    // The colour passed last, magenta, occurs in none of the three squares.
    icons.Create(strip, 13, 13, RGB(255, 0, 255));
    CXTPReportControl& report = host.report;
    report.SetImageList(&icons);
    const char* captions[] = {"ID", "Angle", "Longitude", "In-Use", "Select"};
    for (int c = 0; c < 5; ++c) {
      // The widths add up to 4 * 90 + 120 = 480, within the report's 500, so the last column can
      // be clicked without scrolling.
      CXTPReportColumn* column = report.AddColumn(new CXTPReportColumn(c, captions[c], c == 4 ? 120 : 90));
      column->SetHeaderAlignment(c < 3 ? DT_RIGHT : DT_CENTER);
      column->SetAlignment(c < 3 ? DT_RIGHT : DT_CENTER);
    }
    // Rows 0 to 6 carry the IDs "1" to "7" and a grey icon. Row 7 is "Auto", with empty texts and
    // icon index -1 for none. Items are added in column order, which is how GetItem(row, column)
    // finds them.
    for (int r = 0; r < 8; ++r) {
      CXTPReportRecord* record = report.AddRecord(new CXTPReportRecord);
      record->AddItem(new CXTPReportRecordItemText(r < 7 ? QString::number(r + 1) : "Auto"));
      record->AddItem(new CXTPReportRecordItemText(r < 7 ? "n/a" : ""));
      record->AddItem(new CXTPReportRecordItemText(r < 7 ? "XXXX" : ""));
      record->AddItem(new CXTPReportRecordItemText)->SetIconIndex(r < 7 ? 0 : -1);
      record->AddItem(new CXTPReportRecordItemText)->HasCheckbox(TRUE);
    }
    report.Populate();
    host.ShowWindow(SW_SHOW);
  }
  // Declared before host, so it is destroyed after the report that was given its address.
  CImageList icons;
  ReportHost host;
};

TEST_F(SatelliteReport, ClicksNameRowColumnAndItemAndToggleEditableCheckBoxes) {
  CXTPReportControl& report = host.report;
  ASSERT_EQ(report.Table()->rowCount(), 8);
  ClickCell(report, 3, 4);
  CXTPReportRecordItem* select = report.GetItem(3, 4);
  EXPECT_TRUE(select->IsChecked());
  // The order is part of the check: the box has already changed, and told so, when the click is
  // reported. A click handler can therefore read the new state.
  EXPECT_EQ(host.notes, (std::vector<Note>{{XTP_NM_REPORT_CHECKED, 3, 4, select}, {NM_CLICK, 3, 4, select}}));
  // A click elsewhere in the row names that cell and toggles nothing.
  host.notes.clear();
  ClickCell(report, 3, 0);
  EXPECT_EQ(host.notes, (std::vector<Note>{{NM_CLICK, 3, 0, report.GetItem(3, 0)}}));
  EXPECT_TRUE(select->IsChecked());
  // A check box that is not editable stays as it is; the click is still told.
  host.notes.clear();
  report.GetItem(7, 4)->SetEditable(FALSE);
  ClickCell(report, 7, 4);
  EXPECT_FALSE(report.GetItem(7, 4)->IsChecked());
  EXPECT_EQ(host.notes, (std::vector<Note>{{NM_CLICK, 7, 4, report.GetItem(7, 4)}}));
  // The space bar toggles the current cell's check box.
  host.notes.clear();
  // The key acts on the current cell, so that is set first. The expected list holds no NM_CLICK:
  // the keyboard toggle reports only the change.
  report.Table()->setCurrentCell(5, 4);
  QTest::keyClick(report.Table(), Qt::Key_Space);
  EXPECT_TRUE(report.GetItem(5, 4)->IsChecked());
  EXPECT_EQ(host.notes, (std::vector<Note>{{XTP_NM_REPORT_CHECKED, 5, 4, report.GetItem(5, 4)}}));
  // Double and right clicks.
  host.notes.clear();
  QTableWidget* table = report.Table();
  // The table's signal is emitted directly instead of a mouse double click, and only the last note
  // is compared.
  emit table->cellDoubleClicked(2, 1);
  ASSERT_FALSE(host.notes.empty());
  EXPECT_EQ(host.notes.back(), (Note{NM_DBLCLK, 2, 1, report.GetItem(2, 1)}));
  // The signal carries just a point in viewport coordinates. The control has to find row 5 and
  // column 2 from it.
  emit table->customContextMenuRequested(table->visualRect(table->model()->index(5, 2)).center());
  ASSERT_FALSE(host.notes.empty());
  EXPECT_EQ(host.notes.back(), (Note{NM_RCLICK, 5, 2, report.GetItem(5, 2)}));
}

// A handler may re-fill the report from its click (the list is rebuilt from the receiver's data).
TEST_F(SatelliteReport, ClickHandlersMayRefillTheReport) {
  CXTPReportControl& report = host.report;
  host.OnNotify(NM_CLICK, 1479, [&](NMHDR*) {
    // This runs while the click on row 6, column 4 is still being handled. Afterwards there are
    // two rows with one item each, so the control must not go back to the clicked row or item once
    // the handler returns.
    report.ResetContent();
    for (int r = 0; r < 2; ++r) report.AddRecord(new CXTPReportRecord)->AddItem(new CXTPReportRecordItemText("User"));
    report.Populate();
    return 0;
  });
  ClickCell(report, 6, 4);
  EXPECT_EQ(report.GetRecordCount(), 2);
  EXPECT_EQ(report.Table()->rowCount(), 2);
  // The handler adds records but no columns, so the text is looked up through the column made in
  // SetUp.
  EXPECT_EQ(report.GetItem(1, 0)->GetCaption(report.GetColumn(0)), "User");
}

TEST_F(SatelliteReport, ItemsPaintWithTheirIconsChecksAndAlignment) {
  CXTPReportControl& report = host.report;
  QTableWidget* table = report.Table();
  EXPECT_EQ(table->horizontalHeaderItem(0)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(table->horizontalHeaderItem(3)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  // Row 1 gets the orange square while row 0 keeps the grey one, so the checks below also tell
  // whether the index picks the right part of the strip.
  report.GetItem(1, 3)->SetIconIndex(2);
  report.Populate();
  // The icon sits in the middle of its cell; a row without one shows none.
  const QRect inUse = report.GetCellRect(1, 3);
  EXPECT_EQ(PixelAt(report, inUse.center()), QColor(255, 128, 0));
  EXPECT_EQ(PixelAt(report, report.GetCellRect(0, 3).center()), QColor(128, 128, 128));
  EXPECT_NE(PixelAt(report, report.GetCellRect(7, 3).center()), QColor(128, 128, 128));
  // Compares a point 3 pixels from the left edge at mid-height with one in the top left corner. An
  // icon drawn at the left instead of the middle would cover the first point and make them differ.
  EXPECT_EQ(PixelAt(report, QPoint(inUse.left() + 3, inUse.center().y())), PixelAt(report, QPoint(inUse.left() + 1, inUse.top() + 1)));
  // Right-aligned text ends near the right edge and leaves the left part of its cell empty.
  const QImage image = report.GetWidget()->grab().toImage();
  const QRect id = report.GetCellRect(0, 0);
  // True if a column of pixels from "from" up to but not including "to" holds a dark pixel, grey
  // value below 128, anywhere in the cell's height. It reads the one image grabbed above.
  auto inked = [&](int from, int to) {
    for (int x = from; x < to; ++x) {
      for (int y = id.top(); y <= id.bottom(); ++y) {
        if (qGray(image.pixel(x, y)) < 128) return true;
      }
    }
    return false;
  };
  // Ink must appear in the last 12 pixels before the right edge and none in the first 40 of the 90
  // wide column. Left-aligned or centred text would fail one of the two.
  EXPECT_TRUE(inked(id.right() - 12, id.right()));
  EXPECT_FALSE(inked(id.left(), id.left() + 40));
  // The check box is drawn in the middle of the Select cell: ticking it changes the pixels there.
  const QRect selectCell = report.GetCellRect(2, 4);
  // Both grabs are cut to the same cell, so differences elsewhere in the report do not count.
  const QImage before = report.GetWidget()->grab().toImage().copy(selectCell);
  report.GetItem(2, 4)->SetChecked(TRUE);
  report.Populate();
  const QImage after = report.GetWidget()->grab().toImage().copy(selectCell);
  int changed = 0, changedAtEdges = 0;
  for (int y = 0; y < before.height(); ++y) {
    for (int x = 0; x < before.width(); ++x) {
      if (before.pixel(x, y) == after.pixel(x, y)) continue;
      ++changed;
      // For a cell 120 wide the middle is 60: a change at x = 40 or 80 still counts as central,
      // one at 39 or 81 as an edge.
      if (std::abs(x - before.width() / 2) > 20) ++changedAtEdges;
    }
  }
  EXPECT_GT(changed, 4);
  EXPECT_EQ(changedAtEdges, 0);
}

// A theme decides the colours and shades the odd rows.
class ShadedTheme : public CXTPReportPaintManager {
 public:
  void RefreshMetrics() override {
    // The base runs first so that nothing it sets can overwrite the three colours below.
    CXTPReportPaintManager::RefreshMetrics();
    m_clrControlBack = RGB(255, 255, 255);
    m_clrHighlight = RGB(255, 255, 203);
    m_clrHighlightText = RGB(0, 0, 0);
  }
  void DrawRowBackground(QPainter& painter, const QRect& rect, int row) override {
    // Rows 1, 3, 5 and so on are filled here. Even rows go to the base, which the test expects to
    // paint them in the theme's white control background.
    if (row % 2 == 1) painter.fillRect(rect, ColorFromRef(RGB(223, 223, 223)));
    else CXTPReportPaintManager::DrawRowBackground(painter, rect, row);
  }
};

TEST_F(SatelliteReport, ThePaintManagerShadesRowsAndMarksTheSelection) {
  CXTPReportControl& report = host.report;
  report.SetPaintManager(new ShadedTheme);
  // Samples 2 pixels right of and 1 below the cell's top left corner. The text in column 1 is
  // right-aligned, so the pixel shows the row's background alone.
  auto corner = [&](int row) { return PixelAt(report, report.GetCellRect(row, 1).topLeft() + QPoint(2, 1)); };
  EXPECT_EQ(corner(0), QColor(255, 255, 255));
  EXPECT_EQ(corner(1), QColor(223, 223, 223));
  // Row 2 is even, so its colour can come only from the highlight. Row 3 is sampled again to show
  // that the selection does not spread to its shaded neighbour.
  report.SetSelectedRow(2);
  EXPECT_EQ(corner(2), QColor(255, 255, 203));
  EXPECT_EQ(corner(3), QColor(223, 223, 223));
}

// A rate cell as the NMEA view has it: its caption follows its value, and it hears of its
// editing without the default storing the chosen text.
class RateItem : public CXTPReportRecordItem {
 public:
  // Keeps a reference to the log, not a copy, so the vector must outlive the item.
  explicit RateItem(std::vector<std::string>& log) : m_log(log) {}
  QString GetCaption(CXTPReportColumn* column) const override {
    const auto* c = column ? column->GetEditOptions()->FindConstraint(static_cast<std::uintptr_t>(m_rate)) : nullptr;
    return c ? c->m_strConstraint : QString("??");
  }
  BOOL OnEditRequested(XTP_REPORTRECORDITEM_ARGS* args) override {
    // Leaves the decision to the base and only logs it, so "refused" in the log shows that the
    // item was asked and said no.
    const BOOL allowed = CXTPReportRecordItem::OnEditRequested(args);
    m_log.push_back(allowed ? "requested" : "refused");
    return allowed;
  }
  void OnEditChanged(XTP_REPORTRECORDITEM_ARGS* args, const QString& text) override {
    // Goes from the text back to the value: "5 Hz" finds the constraint with 4, which becomes
    // m_rate. A text that matches none leaves the rate as it was but is still logged. The base is
    // not called, since it would store the text and notify the parent.
    const auto* c = args->pColumn->GetEditOptions()->FindConstraint(text);
    if (c) m_rate = static_cast<int>(c->m_dwData);
    m_log.push_back("chosen " + text.toStdString() + " row " + std::to_string(args->iRow));
  }
  void OnEditEnded(XTP_REPORTRECORDITEM_ARGS* args) override {
    m_log.push_back("ended");
    CXTPReportRecordItem::OnEditEnded(args);
  }
  int m_rate = 2;

 private:
  std::vector<std::string>& m_log;
};

class RateReport : public ::testing::Test {
 protected:
  void SetUp() override {
    CXTPReportControl& report = host.report;
    report.AddColumn(new CXTPReportColumn(0, "Sentence ID", 60));
    CXTPReportColumn* rate = report.AddColumn(new CXTPReportColumn(1, "Rate", 30));
    report.AddColumn(new CXTPReportColumn(2, "Paused", 30));
    CXTPReportColumnEditOptions* options = rate->GetEditOptions();
    // The values differ from the positions in the list: "Off" is at 0 with value 2, "5 Hz" at 3
    // with value 4. Mixing up position and value would therefore show in the tests.
    for (auto [text, value] : std::vector<std::pair<QString, int>>{{"Off", 2}, {"Once", 1}, {"1 Hz", 3}, {"5 Hz", 4}, {"10 Hz", 5}}) {
      options->AddConstraint(text, static_cast<std::uintptr_t>(value));
    }
    // Set for the Rate column alone; the other two columns keep their defaults, and a later test
    // relies on the first one refusing to edit.
    options->m_bAllowEdit = TRUE;
    options->m_bConstraintEdit = TRUE;
    options->AddComboButton();
    for (const char* id : {"$GPALM", "$GPGGA", "$GPGSV"}) {
      CXTPReportRecord* record = report.AddRecord(new CXTPReportRecord);
      record->AddItem(new CXTPReportRecordItemText(id));
      rates.push_back(static_cast<RateItem*>(record->AddItem(new RateItem(log))));
      record->AddItem(new CXTPReportRecordItemText)->HasCheckbox(TRUE);
    }
    report.Populate();
    host.ShowWindow(SW_SHOW);
  }
  // Null both when no editor is open and when the open one is not a combo box.
  QComboBox* Editor() { return qobject_cast<QComboBox*>(host.report.GetInplaceEditor()); }

  // Declared before host so that it still exists while the report is destroyed, as the items write
  // to it through their references.
  std::vector<std::string> log;
  // Pointers to the items inside the report, in row order. The test that empties the report does
  // not use them afterwards.
  std::vector<RateItem*> rates;
  ReportHost host;
};

TEST_F(RateReport, ClickingARateOffersOnlyTheConstraintsAndReportsTheChoice) {
  CXTPReportControl& report = host.report;
  EXPECT_EQ(report.GetItem(2, 1)->GetCaption(report.GetColumn(1)), "Off");
  ClickCell(report, 2, 1);
  QComboBox* editor = Editor();
  ASSERT_NE(editor, nullptr);
  // The combo box takes no free text, so only the five constraints can be chosen.
  EXPECT_FALSE(editor->isEditable());
  QStringList offered;
  for (int i = 0; i < editor->count(); ++i) offered << editor->itemText(i);
  EXPECT_EQ(offered, (QStringList{"Off", "Once", "1 Hz", "5 Hz", "10 Hz"}));
  EXPECT_EQ(editor->currentText(), "Off");
  EXPECT_EQ(log, (std::vector<std::string>{"requested"}));

  // Re-populating while the list is open keeps it open.
  report.Populate();
  EXPECT_EQ(report.GetInplaceEditor(), editor);

  // Emitting the signal does not move the combo box's current index, which still stands at "Off".
  // The choice has to come from the index passed, here 3.
  emit editor->activated(3);  // "5 Hz"
  EXPECT_EQ(log, (std::vector<std::string>{"requested", "chosen 5 Hz row 2", "ended"}));
  EXPECT_EQ(report.GetInplaceEditor(), nullptr);
  EXPECT_EQ(rates[2]->m_rate, 4);
  EXPECT_EQ(report.GetItem(2, 1)->GetCaption(report.GetColumn(1)), "5 Hz");
  // The item kept the choice itself: the default, which would notify the parent, did not run.
  for (const Note& n : host.notes) EXPECT_NE(n.code, XTP_NM_REPORT_VALUECHANGED);
  EXPECT_TRUE(RunQtUntil([&] { return report.GetInplaceEditor() == nullptr; }));
}

// The user's way through the dropped-down list: arrow and Enter choose, Escape chooses nothing.
TEST_F(RateReport, TheDroppedDownListChoosesWithTheKeyboardAndClosesWithoutAChoiceOnEscape) {
  CXTPReportControl& report = host.report;
  ClickCell(report, 1, 1);
  QComboBox* editor = Editor();
  ASSERT_NE(editor, nullptr);
  // The keys below go to the list's view, so Qt's loop runs until the list is on screen.
  ASSERT_TRUE(RunQtUntil([&] { return editor->view()->isVisible(); }));
  // The list starts at the current rate "Off", position 0. One step down reaches "Once", which
  // carries the value 1.
  QTest::keyClick(editor->view(), Qt::Key_Down);
  QTest::keyClick(editor->view(), Qt::Key_Return);
  ASSERT_TRUE(RunQtUntil([&] { return report.GetInplaceEditor() == nullptr; }));
  EXPECT_EQ(log, (std::vector<std::string>{"requested", "chosen Once row 1", "ended"}));
  EXPECT_EQ(rates[1]->m_rate, 1);

  log.clear();
  ClickCell(report, 0, 1);
  // Fetched again because the first editor ended with the choice above.
  editor = Editor();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(RunQtUntil([&] { return editor->view()->isVisible(); }));
  QTest::keyClick(editor->view(), Qt::Key_Escape);
  ASSERT_TRUE(RunQtUntil([&] { return report.GetInplaceEditor() == nullptr; }));
  // Escape still ends the edit, so "ended" comes without a "chosen" before it and the rate stays
  // at 2.
  EXPECT_EQ(log, (std::vector<std::string>{"requested", "ended"}));
  EXPECT_EQ(rates[0]->m_rate, 2);
}

TEST_F(RateReport, EditingEndsWithoutAChoiceOnEscapeAndWhenTheReportIsEmptied) {
  CXTPReportControl& report = host.report;
  ASSERT_TRUE(report.EditItem(0, 1));
  // Here Escape goes to the combo box itself instead of its list. The log is checked without
  // running Qt's loop, so the edit must end within the key press.
  QTest::keyClick(Editor(), Qt::Key_Escape);
  EXPECT_EQ(log, (std::vector<std::string>{"requested", "ended"}));
  EXPECT_EQ(report.GetInplaceEditor(), nullptr);
  EXPECT_EQ(rates[0]->m_rate, 2);

  log.clear();
  ASSERT_TRUE(report.EditItem(1, 1));
  // Emptying the report with an editor open must first end the edit. "ended" is written by the
  // item itself, so the item has to exist until that call is done.
  report.ResetContent();
  EXPECT_EQ(log, (std::vector<std::string>{"requested", "ended"}));
  EXPECT_EQ(report.GetInplaceEditor(), nullptr);
  EXPECT_EQ(report.Table()->rowCount(), 0);
}

TEST_F(RateReport, ItemsThatAreNotEditableOrColumnsThatDoNotAllowEditingOpenNoEditor) {
  CXTPReportControl& report = host.report;
  // The refusal comes from the item here, although its column allows editing. The check below
  // covers the opposite case, a column that does not allow it.
  rates[1]->SetEditable(FALSE);
  ClickCell(report, 1, 1);
  EXPECT_EQ(report.GetInplaceEditor(), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"refused"}));
  EXPECT_FALSE(report.EditItem(1, 0));  // the Sentence ID column allows no editing
  // The pause mark is a check box that toggles without an editor.
  ClickCell(report, 1, 2);
  EXPECT_TRUE(report.GetItem(1, 2)->IsChecked());
  EXPECT_EQ(report.GetInplaceEditor(), nullptr);
}

// Free text through a line edit: the default stores it and tells the parent.
TEST(ReportControl, DefaultEditingStoresTheTextAndNotifiesTheParent) {
  ReportHost host;
  CXTPReportControl& report = host.report;
  CXTPReportColumn* name = report.AddColumn(new CXTPReportColumn(0, "Name", 100));
  // Without constraints or a combo button, allowing the edit gives a plain line edit.
  name->GetEditOptions()->m_bAllowEdit = TRUE;
  report.AddRecord(new CXTPReportRecord)->AddItem(new CXTPReportRecordItemText("base"));
  report.Populate();
  host.ShowWindow(SW_SHOW);
  ASSERT_TRUE(report.EditItem(0, 0));
  auto* line = qobject_cast<QLineEdit*>(report.GetInplaceEditor());
  ASSERT_NE(line, nullptr);
  // Makes the typed text replace "base" completely, whatever the editor selected when it opened.
  line->selectAll();
  QTest::keyClicks(line, "rover");
  QTest::keyClick(line, Qt::Key_Return);
  EXPECT_EQ(report.GetItem(0, 0)->GetCaption(name), "rover");
  // One note and no NM_CLICK, because the edit was opened by a call and not by the mouse.
  EXPECT_EQ(host.notes, (std::vector<Note>{{XTP_NM_REPORT_VALUECHANGED, 0, 0, report.GetItem(0, 0)}}));
  EXPECT_EQ(report.GetInplaceEditor(), nullptr);
}

// A dialog's template report, taken over by the dialog's member: the member's records show and
// its clicks reach the dialog.
class SatelliteListDialog : public CDialog {
 public:
  SatelliteListDialog() {
    // The id 1479 ties three places together: the report line of this template, the handler below
    // and DDX_Control. The parse result is dereferenced at once, so the text must be a valid
    // template.
    SetTemplate(*ParseDialogTemplate("dialog 225 \"\" 200 100\nstyle child\nreport 1479 0 0 200 100 \"\""));
    OnNotify(NM_CLICK, 1479, [this](NMHDR* n) {
      clicked.push_back(reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(n)->iRow);
      return 0;
    });
  }
  void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 1479, m_wndReport); }
  BOOL OnInitDialog() override {
    // The base call runs the data exchange, and with it DDX_Control, which connects m_wndReport to
    // the template's control. Columns and records are added after it so that they reach the report
    // on screen.
    CDialog::OnInitDialog();
    m_wndReport.AddColumn(new CXTPReportColumn(0, "ID", 90));
    for (const char* id : {"402", "609", "Auto"}) m_wndReport.AddRecord(new CXTPReportRecord)->AddItem(new CXTPReportRecordItemText(id));
    m_wndReport.Populate();
    return TRUE;
  }
  CXTPReportControl m_wndReport;
  std::vector<int> clicked;
};

TEST(ReportControl, ATemplateReportTakenOverByAMemberShowsItsRecordsAndReportsClicks) {
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, 0, QRect(0, 0, 400, 300), false));
  // Declared after host, so the dialog is destroyed before its parent.
  SatelliteListDialog dlg;
  ASSERT_TRUE(dlg.Create(0, &host));
  dlg.ShowWindow(SW_SHOW);
  host.ShowWindow(SW_SHOW);
  // Looking up the id must give the member itself, not a separate control made from the template.
  EXPECT_EQ(dlg.GetDlgItem(1479), &dlg.m_wndReport);
  EXPECT_EQ(dlg.m_wndReport.Table()->rowCount(), 3);
  // Row 2 is the last record, "Auto". The dialog's handler stores the row number, so exactly one 2
  // is expected.
  ClickCell(dlg.m_wndReport, 2, 0);
  EXPECT_EQ(dlg.clicked, (std::vector<int>{2}));
}

}  // namespace
