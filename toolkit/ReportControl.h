#pragma once
// CXTPReportControl: a report list built from records. Each record (CXTPReportRecord) holds one
// item (CXTPReportRecordItem) per field; each column (CXTPReportColumn) shows one field of every
// record. An item has a caption, and may have a check box, an icon from the control's image
// list and its own alignment; it may be editable. The program adds columns and records, changes
// items, and calls Populate to show the records as they are now (ResetContent empties it). Rows
// come only from records: the list control's own row functions are not for a report.
//
//   report.Create(this, 0, QRect());
//   report.SetPaintManager(new CReportTheme(TRUE));          // the control owns it
//   CXTPReportColumn* rate = report.AddColumn(new CXTPReportColumn(1, "Rate", 30));
//   rate->GetEditOptions()->AddConstraint("Off", 2);
//   rate->GetEditOptions()->m_bAllowEdit = TRUE;
//   rate->GetEditOptions()->m_bConstraintEdit = TRUE;         // only the constraints
//   rate->GetEditOptions()->AddComboButton();                 // edited through a drop-down list
//   CXTPReportRecord* record = report.AddRecord(new CXTPReportRecord);
//   record->AddItem(new CXTPReportRecordItemText("$GPGGA"));
//   report.Populate();
//
// What the user does reaches the parent as WM_NOTIFY with an XTP_NM_REPORTRECORDITEM record:
// NM_CLICK, NM_DBLCLK and NM_RCLICK on a cell (row, column and item named), and
// XTP_NM_REPORT_CHECKED when a click (before its NM_CLICK) or the space bar toggled an editable
// item's check box.
// A click on an editable item of a column that allows editing opens the in-place editor: a
// drop-down list of the column's constraints (with a combo button) or a line edit. The item hears
// of the editing through its virtual hooks: OnEditRequested before the editor opens (answering
// FALSE refuses it), OnEditChanged with the text the user chose or typed (by default the new
// caption, and XTP_NM_REPORT_VALUECHANGED to the parent), and OnEditEnded when the editing ends,
// with or without a choice (by default the editor closes). Re-populating with the same number of
// records leaves an open editor open.

#include "toolkit/Controls.h"
#include "toolkit/Wnd.h"

#include <QPointer>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

class QPainter;
class CXTPReportControl;
class CXTPReportColumn;
class CXTPReportRecord;
class CXTPReportRecordItem;

// Text alignments of columns and items.
inline constexpr int DT_LEFT = 0x0000;
inline constexpr int DT_CENTER = 0x0001;
inline constexpr int DT_RIGHT = 0x0002;

inline constexpr UINT XTP_NM_REPORT_CHECKED = static_cast<UINT>(-570);
inline constexpr UINT XTP_NM_REPORT_VALUECHANGED = static_cast<UINT>(-571);

// The WM_NOTIFY record of the report control.
struct XTP_NM_REPORTRECORDITEM {
  NMHDR hdr;
  int iRow;                         // the row (the record's index), -1 when none
  CXTPReportRecord* pRecord;        // null when no row
  CXTPReportColumn* pColumn;        // null when no column
  CXTPReportRecordItem* pItem;      // null when no cell
  QPoint pt;                        // the click point in the control's client coordinates
};

// What an item's editing hooks are told: where the item is.
struct XTP_REPORTRECORDITEM_ARGS {
  CXTPReportControl* pControl;
  int iRow;
  CXTPReportColumn* pColumn;
  CXTPReportRecordItem* pItem;
};

// A value the user may choose in a column's in-place editor, and the number that goes with it.
struct CXTPReportRecordItemConstraint {
  QString m_strConstraint;
  std::uintptr_t m_dwData;
};

class CXTPReportColumnEditOptions {
 public:
  CXTPReportRecordItemConstraint* AddConstraint(const QString& text, std::uintptr_t data = 0);
  // The constraint of a text (exact) or of a number; null when there is none.
  const CXTPReportRecordItemConstraint* FindConstraint(const QString& text) const;
  const CXTPReportRecordItemConstraint* FindConstraint(std::uintptr_t data) const;
  const std::deque<CXTPReportRecordItemConstraint>& GetConstraints() const { return m_constraints; }
  // Edits through a drop-down list of the constraints instead of a line edit.
  void AddComboButton() { m_bComboButton = TRUE; }
  BOOL HasComboButton() const { return m_bComboButton; }

  BOOL m_bAllowEdit = FALSE;       // the column's items may be edited in place
  BOOL m_bConstraintEdit = FALSE;  // only a constraint may be chosen (no free text)

 private:
  std::deque<CXTPReportRecordItemConstraint> m_constraints;
  BOOL m_bComboButton = FALSE;
};

class CXTPReportColumn {
 public:
  // The column shows field itemIndex of every record.
  CXTPReportColumn(int itemIndex, const QString& caption, int width, BOOL autoSize = TRUE);

  int GetItemIndex() const { return m_itemIndex; }
  int GetIndex() const { return m_index; }  // its place in the control, -1 before it is added
  QString GetCaption() const { return m_caption; }
  int GetWidth() const;
  void SetWidth(int width);
  // Whether the column follows the control's width changes (the user may still resize it).
  void SetAutoSize(BOOL autoSize) { m_autoSize = autoSize; }
  BOOL IsAutoSize() const { return m_autoSize; }
  void SetVisible(BOOL visible);
  BOOL IsVisible() const { return m_visible; }
  // DT_LEFT, DT_CENTER or DT_RIGHT: the caption in the header, and the items' content.
  void SetHeaderAlignment(int alignment);
  int GetHeaderAlignment() const { return m_headerAlignment; }
  void SetAlignment(int alignment);
  int GetAlignment() const { return m_alignment; }
  CXTPReportColumnEditOptions* GetEditOptions() { return &m_editOptions; }

 private:
  friend class CXTPReportControl;
  CXTPReportControl* m_control = nullptr;
  int m_index = -1;
  int m_itemIndex;
  QString m_caption;
  int m_width;
  BOOL m_autoSize;
  BOOL m_visible = TRUE;
  int m_headerAlignment = DT_LEFT;
  int m_alignment = DT_LEFT;
  CXTPReportColumnEditOptions m_editOptions;
};

class CXTPReportRecordItem {
 public:
  CXTPReportRecordItem() = default;
  virtual ~CXTPReportRecordItem() = default;
  CXTPReportRecordItem(const CXTPReportRecordItem&) = delete;
  CXTPReportRecordItem& operator=(const CXTPReportRecordItem&) = delete;

  // The text the cell shows.
  virtual QString GetCaption(CXTPReportColumn* column) const;
  void SetCaption(const QString& caption) { m_caption = caption; }

  void HasCheckbox(BOOL hasCheckbox) { m_hasCheckbox = hasCheckbox; }
  BOOL GetHasCheckbox() const { return m_hasCheckbox; }
  void SetChecked(BOOL checked) { m_checked = checked; }
  BOOL IsChecked() const { return m_checked; }
  // Whether the user may toggle the check box or edit the item (the column must allow editing too).
  void SetEditable(BOOL editable) { m_editable = editable; }
  BOOL IsEditable() const { return m_editable; }
  // An icon of the control's image list; -1 for none.
  void SetIconIndex(int index) { m_iconIndex = index; }
  int GetIconIndex() const { return m_iconIndex; }
  // DT_LEFT, DT_CENTER or DT_RIGHT; -1 follows the column.
  void SetAlignment(int alignment) { m_alignment = alignment; }
  int GetAlignment() const { return m_alignment; }

  CXTPReportRecord* GetRecord() const { return m_record; }
  int GetIndex() const;  // the field's index in its record

  // Editing hooks (see the top of this file).
  virtual BOOL OnEditRequested(XTP_REPORTRECORDITEM_ARGS* args);
  virtual void OnEditChanged(XTP_REPORTRECORDITEM_ARGS* args, const QString& text);
  virtual void OnEditEnded(XTP_REPORTRECORDITEM_ARGS* args);

 private:
  friend class CXTPReportRecord;
  CXTPReportRecord* m_record = nullptr;
  QString m_caption;
  BOOL m_hasCheckbox = FALSE;
  BOOL m_checked = FALSE;
  BOOL m_editable = TRUE;
  int m_iconIndex = -1;
  int m_alignment = -1;
};

// An item that shows a text.
class CXTPReportRecordItemText : public CXTPReportRecordItem {
 public:
  explicit CXTPReportRecordItemText(const QString& text = QString()) { SetCaption(text); }
  void SetValue(const QString& text) { SetCaption(text); }
  QString GetValue() const { return GetCaption(nullptr); }
};

class CXTPReportRecord {
 public:
  CXTPReportRecord() = default;
  virtual ~CXTPReportRecord() = default;
  CXTPReportRecord(const CXTPReportRecord&) = delete;
  CXTPReportRecord& operator=(const CXTPReportRecord&) = delete;

  // Appends a field; the record owns it. Answers the item.
  CXTPReportRecordItem* AddItem(CXTPReportRecordItem* item);
  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  CXTPReportRecordItem* GetItem(int index) const;
  int GetIndex() const { return m_index; }  // its row, -1 before it is added

 private:
  friend class CXTPReportControl;
  std::vector<std::unique_ptr<CXTPReportRecordItem>> m_items;
  int m_index = -1;
};

// The colours and row painting of a report; a theme derives from it.
class CXTPReportPaintManager {
 public:
  CXTPReportPaintManager();
  virtual ~CXTPReportPaintManager() = default;

  // Takes the colours from the desktop's palette; a theme calls the base and adjusts them.
  virtual void RefreshMetrics();
  // Paints the background of a row that is not selected, under one of its cells.
  virtual void DrawRowBackground(QPainter& painter, const QRect& rect, int row);

  COLORREF m_clrControlBack;     // the report's background
  COLORREF m_clrWindowText;      // the items' text
  COLORREF m_clrHighlight;       // the selected row's background
  COLORREF m_clrHighlightText;   // the selected row's text
};

class CXTPReportControl : public CListCtrl {
 public:
  CXTPReportControl();
  ~CXTPReportControl() override;

  BOOL Create(CWnd* parent, UINT id, const QRect& rect);

  // Adds a column (the control owns it) at the right; answers it.
  CXTPReportColumn* AddColumn(CXTPReportColumn* column);
  int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
  CXTPReportColumn* GetColumn(int index) const;

  // Adds a record (the control owns it) at the end; it shows at the next Populate.
  CXTPReportRecord* AddRecord(CXTPReportRecord* record);
  int GetRecordCount() const { return static_cast<int>(m_records.size()); }
  CXTPReportRecord* GetRecord(int index) const;
  // Removes every record and row.
  void ResetContent();
  // Shows the records as they are now: one row per record, in the order they were added.
  void Populate();
  // The item of a row's column, null when there is none.
  CXTPReportRecordItem* GetItem(int row, int column) const;

  // The control owns the paint manager from now on (and releases the previous one).
  void SetPaintManager(CXTPReportPaintManager* paintManager);
  CXTPReportPaintManager* GetPaintManager() const { return m_paintManager.get(); }

  // Opens the in-place editor of a cell as a click does (without dropping its list down);
  // answers whether it opened.
  BOOL EditItem(int row, int column);
  // The open in-place editor (a QComboBox or a QLineEdit), null when none.
  QWidget* GetInplaceEditor() const { return m_editor.data(); }
  // Ends the open editing without a choice (OnEditEnded runs).
  void CancelEdit();
  // Closes the in-place editor; the item's default OnEditEnded calls it.
  void CloseInplaceEditor();

  // Sends the parent WM_NOTIFY with a record naming the cell (-1: none) and the last click point.
  LRESULT SendNotifyMessage(UINT code, int row, int column);

 private:
  friend class ReportDelegate;
  friend class ReportEvents;
  void ApplyPaintManager();
  void FitColumns();
  void OnCellClicked(int row, int column);
  // Toggles an editable item's check box and tells the parent; false when there is none.
  bool ToggleCheck(int row, int column);
  void EditChosen(const QString& text);
  void EditEnded();
  XTP_REPORTRECORDITEM_ARGS ArgsOf(int row, int column);

  std::vector<std::unique_ptr<CXTPReportColumn>> m_columns;
  std::vector<std::unique_ptr<CXTPReportRecord>> m_records;
  std::unique_ptr<CXTPReportPaintManager> m_paintManager;
  QPointer<QWidget> m_editor;
  int m_editRow = -1;
  int m_editColumn = -1;
};
