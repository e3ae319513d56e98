#pragma once
// The report list of the channel-status and measurement tables: single cells and whole columns
// in their own colours, the cells a refresh no longer writes blanked, columns locked against
// resizing, hidden and shown, and scrolling that can follow a partner list.
//
// A view calls, on every refresh: CommitCellUpdates, ClearCellColors, SetCellText and SetCellColor
// for the cells of this refresh, then BlankStaleCells.

#include <QString>

#include <optional>
#include <vector>

#include "toolkit/Controls.h"

class CListCtrlEx : public CListCtrl {
 public:
  struct CELL {
    int nRow;
    int nCol;
    bool operator==(const CELL&) const = default;
  };
  struct CELLCOLOR {
    int nRow;  // -1: every row (a column colour)
    int nCol;
    COLORREF clrBack;
    COLORREF clrText;
  };

  CListCtrlEx() = default;
  ~CListCtrlEx() override;

  void FreezeAllColumns();
  void ThawAllColumns();
  void HideColumn(int column);
  // A column shown again takes that width, or its heading's if that is wider.
  void ShowColumn(int column, int width);

  void SetCellColor(int row, int column, COLORREF text, COLORREF back);
  void SetColumnColor(int column, COLORREF text, COLORREF back);
  void RemoveCellColor(int row, int column);
  void RemoveColumnColor(int column);
  void ClearCellColors();
  std::optional<CELLCOLOR> FindCellColor(int row, int column) const;
  // Cell colour first, then column colour, else black on white whatever the list was given.
  bool GetCellColors(int row, int column, COLORREF& text, COLORREF& back) const override;

  // A shown column grows to hold the text written into it (a column never narrows by itself, and a
  // hidden one stays hidden): a value cut to "2172427..." tells the user nothing.
  BOOL SetCellText(int row, int column, const char* format, ...) __attribute__((format(printf, 4, 5)));
  // Widens each shown column that is narrower than its heading in the font the list shows it in
  // (the pane's, once the list is in its pane), so no heading is cut.
  void FitHeadings();
  void RecordCellWritten(int row, int column);
  bool WasCellWritten(int row, int column) const;
  void BlankStaleCells();
  void CommitCellUpdates();

  // Bars to hide: 0 horizontal, 1 vertical, 3 both, anything else none.
  void SetHideScrollBars(bool hide, int bar);
  // Scrolling either list scrolls the other to the same place (null: no partner).
  void SetScrollPartner(CListCtrlEx* partner);
  CListCtrlEx* GetScrollPartner() const { return m_pScrollSecond; }
  int GetRowHeight() const;

 private:
  void SetAllColumnsResizable(bool resizable);
  void FitHeading(int column);
  void WidenShownColumn(int column, int needed);
  void Unlink();

  std::vector<CELLCOLOR> m_listCellColors;
  std::vector<CELL> m_arrCellsWritten;
  std::vector<CELL> m_arrCellsWrittenBefore;
  bool m_bHideScrollBars = false;
  int m_nHideScrollBar = -1;
  CListCtrlEx* m_pScrollFirst = nullptr;
  CListCtrlEx* m_pScrollSecond = nullptr;
  std::vector<QMetaObject::Connection> m_scrollLinks;
};
