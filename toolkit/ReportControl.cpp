/*
 * Shows a list of record objects in a QTableWidget and edits them in place. The table is given
 * rows and headings but no cell contents: the delegate looks up the record item of each cell while
 * it paints. Table signals and the event filter find the control through ReportOf when they fire,
 * and the control passes what happened to the parent as WM_NOTIFY. A parent handler may refill the
 * report, so items are looked up again by row and column after a notification. An edit runs from
 * EditItem through EditChosen or CancelEdit to EditEnded; m_editRow is 0 or more only while it
 * runs, though m_editor may stay set afterwards.
 */
#include "toolkit/ReportControl.h"

#include "toolkit/ListTextRoom.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

namespace {

// Name of the dynamic property on the table that carries the last click point from the event
// filter to SendNotifyMessage.
const char* const kClickPoint = "reportClickPoint";

// The report control that currently stands for a table (a member may have taken over the one a
// dialog template made).
CXTPReportControl* ReportOf(const QWidget* table) { return dynamic_cast<CXTPReportControl*>(CWnd::FromWidget(table)); }

// Any value other than DT_CENTER and DT_RIGHT counts as left.
int FormatOf(int alignment) { return alignment == DT_CENTER ? LVCFMT_CENTER : alignment == DT_RIGHT ? LVCFMT_RIGHT : LVCFMT_LEFT; }

// The in-place editors end the editing on Escape.
template <typename Editor>
class InplaceEditor : public Editor {
 public:
  // The viewport is the parent, so the editor is placed in the same coordinates that visualRect
  // answers, and it is destroyed with the table.
  explicit InplaceEditor(QTableWidget* table) : Editor(table->viewport()), m_table(table) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Escape stops here and is not passed to the base class, so it ends only the edit and does not
    // go on to a dialog around the report. The editor is still alive on return because
    // CloseInplaceEditor deletes it later.
    if (event->key() == Qt::Key_Escape) {
      if (CXTPReportControl* report = ReportOf(m_table)) report->CancelEdit();
      return;
    }
    Editor::keyPressEvent(event);
  }

  QPointer<QTableWidget> m_table;
};

using InplaceLine = InplaceEditor<QLineEdit>;

// The drop-down list also ends the editing when its list closes without a choice.
class InplaceList : public InplaceEditor<QComboBox> {
 public:
  using InplaceEditor::InplaceEditor;
  // Waits one turn of the event loop before deciding. If a choice came, EditChosen has normally
  // closed the editor by then, so GetInplaceEditor no longer matches and nothing happens. If the
  // item kept its editor open, CancelEdit finds m_editRow at -1 and returns.
  void hidePopup() override {
    QComboBox::hidePopup();
    // A choice arrives (as activated) right after the list closes; end only if none came.
    QPointer<QComboBox> self(this);
    QPointer<QTableWidget> table(m_table);
    QTimer::singleShot(0, this, [self, table] {
      CXTPReportControl* report = table ? ReportOf(table) : nullptr;
      if (report && self && report->GetInplaceEditor() == self) report->CancelEdit();
    });
  }
};

}  // namespace

// Paints each cell from its record item: check box, icon and caption side by side, placed as the
// item or its column aligns them, over the row background of the paint manager.
class ReportDelegate : public QStyledItemDelegate {
 public:
  // The table is also the QObject parent, so the plain m_table pointer does not outlive what it
  // points to.
  explicit ReportDelegate(QTableWidget* table) : QStyledItemDelegate(table), m_table(table) {}

  // Lays out the parts in two passes: the first adds up the widths to find where the content
  // starts, the second draws from left to right and moves x past each part. A cell without an item
  // or column gets only its background.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    CXTPReportControl* report = ReportOf(m_table);
    if (!report) return;
    CXTPReportPaintManager* manager = report->GetPaintManager();
    const QRect rect = option.rect;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->save();
    // The selection colour replaces the row background, so a theme's DrawRowBackground is not
    // called for selected cells.
    if (selected) painter->fillRect(rect, ColorFromRef(manager->m_clrHighlight));
    else manager->DrawRowBackground(*painter, rect, index.row());

    CXTPReportColumn* column = report->GetColumn(index.column());
    CXTPReportRecordItem* item = report->GetItem(index.row(), index.column());
    if (item && column) {
      QStyle* style = m_table->style();
      const int gap = 3;
      const QString caption = item->GetCaption(column);
      // An invalid size stands for no check box, and a null pixmap below for no icon; neither
      // takes up width or a gap.
      const QSize check = item->GetHasCheckbox() ? QSize(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_table),
                                                         style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, m_table))
                                                 : QSize();
      const CImageList* images = report->GetImageList();
      const QPixmap icon = images && item->GetIconIndex() >= 0 ? images->GetImage(item->GetIconIndex()) : QPixmap();
      const QFontMetrics metrics(option.font);
      const int room = rect.width() - 2 * gap;
      int fixed = 0, parts = 0;
      if (check.isValid()) fixed += check.width(), ++parts;
      if (!icon.isNull()) fixed += icon.width(), ++parts;
      if (!caption.isEmpty()) ++parts;
      // One gap goes between neighbouring parts. With a check box of 16, an icon of 16 and a
      // caption, fixed is 16 + 16 + 2 * 3 = 38; in a cell 100 wide, room is 94 and the caption is
      // elided to 56.
      fixed += std::max(0, parts - 1) * gap;
      const QString text = metrics.elidedText(caption, Qt::ElideRight, std::max(0, room - fixed));
      const int total = fixed + (text.isEmpty() ? 0 : metrics.horizontalAdvance(text));
      // An item alignment of -1 is negative and so falls back to the column's.
      const int alignment = item->GetAlignment() >= 0 ? item->GetAlignment() : column->GetAlignment();
      int x = alignment == DT_CENTER ? rect.left() + (rect.width() - total) / 2
              : alignment == DT_RIGHT ? rect.right() + 1 - gap - total
                                      : rect.left() + gap;
      // Content wider than the cell would start left of it when centred or right-aligned. Starting
      // at the left gap keeps the check box in view and lets the clip cut off the right end.
      x = std::max(x, rect.left() + gap);
      painter->setClipRect(rect);
      if (check.isValid()) {
        QStyleOptionViewItem box;
        box.initFrom(m_table);
        box.rect = QRect(QPoint(x, rect.top() + (rect.height() - check.height()) / 2), check);
        box.state = (item->IsChecked() ? QStyle::State_On : QStyle::State_Off);
        // An item that is not editable gets a disabled-looking box, matching ToggleCheck, which
        // refuses to change it.
        if (item->IsEditable()) box.state |= QStyle::State_Enabled;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, m_table);
        x += check.width() + gap;
      }
      if (!icon.isNull()) {
        painter->drawPixmap(x, rect.top() + (rect.height() - icon.height()) / 2, icon);
        x += icon.width() + gap;
      }
      if (!text.isEmpty()) {
        painter->setFont(option.font);
        painter->setPen(ColorFromRef(selected ? manager->m_clrHighlightText : manager->m_clrWindowText));
        painter->drawText(QRect(x, rect.top(), rect.right() + 1 - x, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
      }
    }
    painter->restore();
  }

 private:
  QTableWidget* m_table;
};

// Remembers where the mouse was last pressed or released, and fits the auto-sized columns to a
// new width.
class ReportEvents : public QObject {
 public:
  explicit ReportEvents(QTableWidget* table) : QObject(table), m_table(table) {}

 protected:
  // Installed on both the table and its viewport. It answers false for nearly everything, so the
  // table still handles the event; only a space bar press that toggled a check box is consumed.
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Mouse positions arrive in viewport coordinates and are stored in the table's, which also
        // count the header and frame.
        m_table->setProperty(kClickPoint, m_table->viewport()->mapTo(m_table, at));
        break;
      }
      case QEvent::Resize:
        if (CXTPReportControl* report = ReportOf(m_table)) report->FitColumns();
        break;
      case QEvent::KeyPress:
        // Space toggles the check box of the current cell, as a click does.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space && m_table->currentIndex().isValid()) {
          if (CXTPReportControl* report = ReportOf(m_table)) {
            // When there is no check box to toggle this is false, and the table treats the space
            // bar in its usual way.
            return report->ToggleCheck(m_table->currentIndex().row(), m_table->currentIndex().column());
          }
        }
        break;
      default: break;
    }
    return false;
  }

 private:
  QTableWidget* m_table;
};

// ---------------------------------------------------------------------------------------------

CXTPReportRecordItemConstraint* CXTPReportColumnEditOptions::AddConstraint(const QString& text, std::uintptr_t data) {
  // Appending to a deque leaves its existing elements in place, so pointers answered for earlier
  // constraints stay valid.
  return &m_constraints.emplace_back(CXTPReportRecordItemConstraint{text, data});
}

// The comparison is case-sensitive, and of two constraints with the same text the first one added
// wins.
const CXTPReportRecordItemConstraint* CXTPReportColumnEditOptions::FindConstraint(const QString& text) const {
  for (const auto& c : m_constraints) {
    if (c.m_strConstraint == text) return &c;
  }
  return nullptr;
}

const CXTPReportRecordItemConstraint* CXTPReportColumnEditOptions::FindConstraint(std::uintptr_t data) const {
  for (const auto& c : m_constraints) {
    if (c.m_dwData == data) return &c;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------

CXTPReportColumn::CXTPReportColumn(int itemIndex, const QString& caption, int width, BOOL autoSize)
    : m_itemIndex(itemIndex), m_caption(caption), m_width(width), m_autoSize(autoSize) {}

// A visible column answers its live width, which the user or FitColumns may have changed. A hidden
// or not yet added one answers the width it was given, since Qt reports 0 for a hidden section.
int CXTPReportColumn::GetWidth() const {
  return m_control && m_index >= 0 && m_visible ? m_control->GetColumnWidth(m_index) : m_width;
}

void CXTPReportColumn::SetWidth(int width) {
  // m_width is kept apart from the live width because FitColumns uses it as the column's share
  // when it is auto-sized.
  m_width = width;
  if (m_control && m_index >= 0 && m_visible) m_control->SetColumnWidth(m_index, width);
}

void CXTPReportColumn::SetVisible(BOOL visible) {
  m_visible = visible;
  if (m_control && m_control->Table() && m_index >= 0) m_control->Table()->setColumnHidden(m_index, !visible);
}

void CXTPReportColumn::SetHeaderAlignment(int alignment) {
  m_headerAlignment = alignment;
  QTableWidget* table = m_control ? m_control->Table() : nullptr;
  // Before the column is added there is no header item and the value is only stored; AddColumn
  // passes it to InsertColumn.
  if (QTableWidgetItem* header = table ? table->horizontalHeaderItem(m_index) : nullptr) {
    header->setTextAlignment(AlignmentOfFormat(FormatOf(alignment)));
  }
}

void CXTPReportColumn::SetAlignment(int alignment) {
  m_alignment = alignment;
  // The delegate reads the alignment at each paint, so a repaint is enough.
  if (m_control && m_control->Table()) m_control->Table()->viewport()->update();
}

// ---------------------------------------------------------------------------------------------

QString CXTPReportRecordItem::GetCaption(CXTPReportColumn*) const { return m_caption; }

// Searches the record by address, so the cost grows with the number of fields. Answers -1 for an
// item that is in no record.
int CXTPReportRecordItem::GetIndex() const {
  if (!m_record) return -1;
  for (int i = 0; i < m_record->GetItemCount(); ++i) {
    if (m_record->GetItem(i) == this) return i;
  }
  return -1;
}

BOOL CXTPReportRecordItem::OnEditRequested(XTP_REPORTRECORDITEM_ARGS* args) {
  return IsEditable() && args->pColumn && args->pColumn->GetEditOptions()->m_bAllowEdit;
}

void CXTPReportRecordItem::OnEditChanged(XTP_REPORTRECORDITEM_ARGS* args, const QString& text) {
  CXTPReportColumnEditOptions* options = args->pColumn ? args->pColumn->GetEditOptions() : nullptr;
  // With constraints enforced, a text that matches none is dropped without a notification, and the
  // caption stays as it was.
  if (options && options->m_bConstraintEdit && !options->FindConstraint(text)) return;
  SetCaption(text);
  // Sent after the caption is set, so the parent reads the new value. It comes last because the
  // handler may refill the report and destroy this item.
  args->pControl->SendNotifyMessage(XTP_NM_REPORT_VALUECHANGED, args->iRow, args->pColumn ? args->pColumn->GetIndex() : -1);
}

// An override that does not close the editor leaves it open after the edit has ended; the next
// EditItem then closes it.
void CXTPReportRecordItem::OnEditEnded(XTP_REPORTRECORDITEM_ARGS* args) { args->pControl->CloseInplaceEditor(); }

// ---------------------------------------------------------------------------------------------

CXTPReportRecordItem* CXTPReportRecord::AddItem(CXTPReportRecordItem* item) {
  if (!item) return nullptr;
  item->m_record = this;
  // The record deletes the item from here on, so it must come from new and belong to no other
  // record.
  m_items.emplace_back(item);
  return item;
}

CXTPReportRecordItem* CXTPReportRecord::GetItem(int index) const {
  return index >= 0 && index < GetItemCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

// ---------------------------------------------------------------------------------------------

CXTPReportPaintManager::CXTPReportPaintManager() { CXTPReportPaintManager::RefreshMetrics(); }

// The constructor runs only this base version, since virtual calls do not reach a derived class
// during construction. ApplyPaintManager calls it again, and that is when a theme's override takes
// effect.
void CXTPReportPaintManager::RefreshMetrics() {
  const QPalette palette = QApplication::palette();
  m_clrControlBack = RefFromColor(palette.color(QPalette::Base));
  m_clrWindowText = RefFromColor(palette.color(QPalette::Text));
  m_clrHighlight = RefFromColor(palette.color(QPalette::Highlight));
  m_clrHighlightText = RefFromColor(palette.color(QPalette::HighlightedText));
}

// The row number is unused here; it is there for themes that paint rows differently.
void CXTPReportPaintManager::DrawRowBackground(QPainter& painter, const QRect& rect, int) {
  painter.fillRect(rect, ColorFromRef(m_clrControlBack));
}

// ---------------------------------------------------------------------------------------------

CXTPReportControl::CXTPReportControl() : m_paintManager(std::make_unique<CXTPReportPaintManager>()) {}

// Calls CloseInplaceEditor rather than CancelEdit, so no item hook runs during destruction.
CXTPReportControl::~CXTPReportControl() {
  // The editor's hooks and the delegate need the records; the window goes first.
  CloseInplaceEditor();
  DestroyWindow();
}

BOOL CXTPReportControl::Create(CWnd* parent, UINT id, const QRect& rect) {
  QTableWidget* table = CreateTable(parent, rect);
  table->setItemDelegate(new ReportDelegate(table));
  const int indicator = table->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, table);
  // Makes rows tall enough for a check box with 4 pixels to spare: an indicator of 16 gives at
  // least 20, and a larger default height is kept.
  table->verticalHeader()->setDefaultSectionSize(std::max(table->verticalHeader()->defaultSectionSize(), indicator + 4));
  table->horizontalHeader()->setSectionsMovable(false);
  auto* events = new ReportEvents(table);
  table->installEventFilter(events);
  table->viewport()->installEventFilter(events);
  // The slots capture the table and look the control up when they run. A captured this would go
  // stale if another control object took over the table.
  QObject::connect(table, &QTableWidget::cellClicked, table, [table](int r, int c) {
    if (CXTPReportControl* report = ReportOf(table)) report->OnCellClicked(r, c);
  });
  QObject::connect(table, &QTableWidget::cellDoubleClicked, table, [table](int r, int c) {
    if (CXTPReportControl* report = ReportOf(table)) report->SendNotifyMessage(NM_DBLCLK, r, c);
  });
  QObject::connect(table, &QTableWidget::customContextMenuRequested, table, [table](const QPoint& p) {
    CXTPReportControl* report = ReportOf(table);
    if (!report) return;
    // A context menu can also be asked for from the keyboard, so the point is taken from this
    // request and not from the last mouse press.
    table->setProperty(kClickPoint, table->viewport()->mapTo(table, p));
    const QModelIndex index = table->indexAt(p);
    // A right click below the last row or beside the columns is still reported, with -1 for both
    // row and column.
    report->SendNotifyMessage(NM_RCLICK, index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1);
  });
  table->show();
  if (!Attach(table, id)) return FALSE;
  ApplyPaintManager();
  return TRUE;
}

CXTPReportColumn* CXTPReportControl::AddColumn(CXTPReportColumn* column) {
  if (!column) return nullptr;
  column->m_control = this;
  // A column's place in m_columns must equal its table column, because GetColumn is called with
  // table indexes. Both grow at the end together, and the header's sections are made immovable in
  // Create.
  column->m_index = InsertColumn(GetColumnCount(), column->m_caption, FormatOf(column->m_headerAlignment), column->m_width);
  m_columns.emplace_back(column);
  // SetVisible reaches the table only once m_control and m_index are set, so a column hidden
  // before it was added is hidden here.
  if (!column->m_visible) column->SetVisible(FALSE);
  FitColumns();
  return column;
}

CXTPReportColumn* CXTPReportControl::GetColumn(int index) const {
  return index >= 0 && index < GetColumnCount() ? m_columns[static_cast<size_t>(index)].get() : nullptr;
}

CXTPReportRecord* CXTPReportControl::AddRecord(CXTPReportRecord* record) {
  if (!record) return nullptr;
  // The index stays right because records are only appended here or cleared all at once by
  // ResetContent.
  record->m_index = GetRecordCount();
  m_records.emplace_back(record);
  return record;
}

CXTPReportRecord* CXTPReportControl::GetRecord(int index) const {
  return index >= 0 && index < GetRecordCount() ? m_records[static_cast<size_t>(index)].get() : nullptr;
}

// The column is translated to a field first: a column made with item index 1 shows field 1 of the
// record, wherever the column stands. Any index out of range gives null.
CXTPReportRecordItem* CXTPReportControl::GetItem(int row, int column) const {
  CXTPReportRecord* record = GetRecord(row);
  CXTPReportColumn* c = GetColumn(column);
  return record && c ? record->GetItem(c->GetItemIndex()) : nullptr;
}

void CXTPReportControl::ResetContent() {
  // Ends the edit while its record still exists, so the item gets its OnEditEnded.
  CancelEdit();
  // Rows go before their records, so nothing paints a record that is gone.
  if (Table()) Table()->setRowCount(0);
  m_records.clear();
}

void CXTPReportControl::Populate() {
  if (m_editor && m_editRow >= GetRecordCount()) CancelEdit();
  if (!Table()) return;
  Table()->setRowCount(GetRecordCount());
  // Changing an item does not touch the table's model, and setting an unchanged row count does
  // nothing, so the repaint must be asked for.
  Table()->viewport()->update();
}

void CXTPReportControl::SetPaintManager(CXTPReportPaintManager* paintManager) {
  // Ignoring null keeps m_paintManager always set; the painting code uses it without a check.
  if (!paintManager) return;
  m_paintManager.reset(paintManager);
  ApplyPaintManager();
}

void CXTPReportControl::ApplyPaintManager() {
  m_paintManager->RefreshMetrics();
  ReportTheme theme;
  theme.background = m_paintManager->m_clrControlBack;
  theme.text = m_paintManager->m_clrWindowText;
  theme.selectedBack = m_paintManager->m_clrHighlight;
  theme.selectedText = m_paintManager->m_clrHighlightText;
  SetReportTheme(theme);
}

// For a viewport of 300 with one fixed column of 60 and auto-sized columns of widths 30 and 50,
// room is 240 and autoTotal is 80. The first gets 240 * 30 / 80 = 90 and the last the remaining
// 150.
void CXTPReportControl::FitColumns() {
  QTableWidget* table = Table();
  if (!table) return;
  // No column is narrower than its heading needs: a report with less room scrolls to the rest.
  const auto headingRoom = [table](const CXTPReportColumn& c) { return ListHeadingRoom(*table, c.m_index, c.m_caption); };
  // The auto-sized columns share what the others leave of the width, in proportion to their
  // own widths.
  int room = table->viewport()->width(), autoTotal = 0;
  std::vector<CXTPReportColumn*> autos;
  for (const auto& c : m_columns) {
    if (!c->m_visible) continue;
    if (c->m_autoSize) {
      autos.push_back(c.get());
      // Counting at least 1 per column keeps autoTotal above zero, so the division below holds
      // even for widths of 0.
      autoTotal += std::max(1, c->m_width);
    } else {
      // Only widens a column that is too narrow, so a width the user dragged is otherwise kept.
      // Auto-sized columns are set afresh from m_width at each fit.
      if (table->columnWidth(c->m_index) < headingRoom(*c)) table->setColumnWidth(c->m_index, headingRoom(*c));
      room -= table->columnWidth(c->m_index);
    }
  }
  int given = 0;
  for (size_t i = 0; i < autos.size(); ++i) {
    // The last column takes what is left, so pixels lost to integer division are not left as a
    // gap: 100 over three equal columns gives 33, 33 and 34.
    const int width = i + 1 == autos.size() ? room - given : room * std::max(1, autos[i]->m_width) / autoTotal;
    table->setColumnWidth(autos[i]->m_index, std::max(headingRoom(*autos[i]), width));
    // Adds the computed share and not the width after widening for the heading, so one long
    // heading does not shrink the last column's share; the table becomes wider than its viewport
    // instead.
    given += width;
  }
}

// The column and item may be null when the cell does not exist; callers check before using them.
XTP_REPORTRECORDITEM_ARGS CXTPReportControl::ArgsOf(int row, int column) {
  return XTP_REPORTRECORDITEM_ARGS{this, row, GetColumn(column), GetItem(row, column)};
}

LRESULT CXTPReportControl::SendNotifyMessage(UINT code, int row, int column) {
  CWnd* parent = GetParent();
  if (!parent) return 0;
  const QPoint point = Table() ? Table()->property(kClickPoint).toPoint() : QPoint();
  // The record lives on the stack, so the parent may use its address only while it handles the
  // message.
  XTP_NM_REPORTRECORDITEM record{{GetSafeHwnd(), GetDlgCtrlID(), code}, row, GetRecord(row), GetColumn(column), GetItem(row, column), point};
  // A row without a record is reported as -1, even if the caller passed another number.
  if (!record.pRecord) record.iRow = -1;
  return parent->SendMessage(WM_NOTIFY, GetDlgCtrlID(), reinterpret_cast<LPARAM>(&record));
}

// The order is fixed: the open edit ends, the check box toggles, the parent hears of the click,
// and only then may an editor open.
void CXTPReportControl::OnCellClicked(int row, int column) {
  CancelEdit();
  // Each step looks the item up again: a handler may have re-filled the report.
  ToggleCheck(row, column);
  SendNotifyMessage(NM_CLICK, row, column);
  CXTPReportColumn* c = GetColumn(column);
  if (GetItem(row, column) && c && c->GetEditOptions()->m_bAllowEdit && EditItem(row, column)) {
    // EditItem leaves the list closed; dropping it down here lets the user choose without a second
    // click.
    if (auto* list = qobject_cast<QComboBox*>(m_editor.data())) list->showPopup();
  }
}

bool CXTPReportControl::ToggleCheck(int row, int column) {
  CXTPReportRecordItem* item = GetItem(row, column);
  if (!item || !item->GetHasCheckbox() || !item->IsEditable()) return false;
  // The new state is set before the parent is told. The item is not used after the notification,
  // which may have destroyed it.
  item->SetChecked(!item->IsChecked());
  if (Table()) Table()->viewport()->update();
  SendNotifyMessage(XTP_NM_REPORT_CHECKED, row, column);
  return true;
}

BOOL CXTPReportControl::EditItem(int row, int column) {
  QTableWidget* table = Table();
  CancelEdit();
  CloseInplaceEditor();  // an editor its item kept open after the editing ended
  // Looked up only after the previous edit has ended, since the hooks of that edit may have
  // changed the records.
  XTP_REPORTRECORDITEM_ARGS args = ArgsOf(row, column);
  if (!table || !args.pItem || !args.pColumn || !args.pItem->OnEditRequested(&args)) return FALSE;
  CXTPReportColumnEditOptions* options = args.pColumn->GetEditOptions();
  const QString caption = args.pItem->GetCaption(args.pColumn);
  QWidget* editor = nullptr;
  if (options->HasComboButton()) {
    auto* list = new InplaceList(table);
    for (const auto& c : options->GetConstraints()) list->addItem(c.m_strConstraint);
    list->setEditable(!options->m_bConstraintEdit);
    // A caption that is not among the constraints gives -1, which selects nothing; an editable
    // list then gets the caption as free text below.
    list->setCurrentIndex(list->findText(caption));
    if (list->isEditable()) list->setEditText(caption);
    // QComboBox emits activated for the user's choice and not for setCurrentIndex, so filling the
    // list does not end the edit. Comparing with m_editor ignores a list that has since been
    // replaced.
    QObject::connect(list, &QComboBox::activated, list, [table, list](int index) {
      if (CXTPReportControl* report = ReportOf(table); report && report->m_editor == list) report->EditChosen(list->itemText(index));
    });
    editor = list;
  } else {
    auto* line = new InplaceLine(table);
    line->setText(caption);
    QObject::connect(line, &QLineEdit::returnPressed, line, [table, line] {
      if (CXTPReportControl* report = ReportOf(table); report && report->m_editor == line) report->EditChosen(line->text());
    });
    editor = line;
  }
  // The editor covers its cell, and reaches over its neighbours when its texts need more room.
  const QRect cell = table->visualRect(table->model()->index(row, column));
  // A cell of 40 by 20 with a size hint of 75 by 22 gives an editor of 75 by 22 at the cell's top
  // left corner.
  editor->setGeometry(QRect(cell.topLeft(), cell.size().expandedTo(editor->sizeHint())));
  m_editor = editor;
  m_editRow = row;
  m_editColumn = column;
  editor->show();
  editor->setFocus(Qt::OtherFocusReason);
  return TRUE;
}

// Does nothing if no edit is running, for example when an editor that its item kept open reports
// another choice.
void CXTPReportControl::EditChosen(const QString& text) {
  if (!m_editor || m_editRow < 0) return;
  XTP_REPORTRECORDITEM_ARGS args = ArgsOf(m_editRow, m_editColumn);
  if (args.pItem) args.pItem->OnEditChanged(&args, text);
  // EditEnded looks the item up again, because OnEditChanged notifies the parent, which may have
  // refilled the report or ended the edit already.
  EditEnded();
}

void CXTPReportControl::CancelEdit() { EditEnded(); }

void CXTPReportControl::EditEnded() {
  if (!m_editor || m_editRow < 0) return;
  XTP_REPORTRECORDITEM_ARGS args = ArgsOf(m_editRow, m_editColumn);
  // Cleared before the hook runs, so a CancelEdit from inside it returns at once and OnEditEnded
  // is called once per edit.
  m_editRow = m_editColumn = -1;  // ended, whatever the item does with its editor
  if (args.pItem) args.pItem->OnEditEnded(&args);
  else CloseInplaceEditor();
}

void CXTPReportControl::CloseInplaceEditor() {
  m_editRow = m_editColumn = -1;
  if (QWidget* editor = m_editor.data()) {
    // Cleared before hiding, so anything that hiding sets off finds no open editor.
    m_editor = nullptr;
    editor->hide();
    // Often reached from the editor's own key press or signal, so deleting it at once would
    // destroy an object whose code is still running.
    editor->deleteLater();
  }
  // Gives the keyboard back to the table, so the arrow keys and the space bar work on its cells
  // again.
  if (Table() && Table()->isVisible()) Table()->setFocus(Qt::OtherFocusReason);
}
