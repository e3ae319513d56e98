#pragma once
// A tab control whose tabs each show a window (the message tab's substrate). Tabs can carry an
// icon and a close button each; the selected tab's title is bold. The parent hears of the user's actions by WM_NOTIFY with an
// NMTABCTRL record: TCN_SELCHANGE when another window became selected (also when removing the
// selected tab selected its neighbour, even one that took over the removed tab's index) and TCN_CLOSE when a tab's close button was pressed; the
// tab is removed when the parent answers 0 to TCN_CLOSE, kept when it answers non-zero. A derived
// class can take over both through the virtual hooks.

#include "toolkit/Resources.h"
#include "toolkit/Wnd.h"

class QTabWidget;

struct NMTABCTRL {
  NMHDR hdr;
  int iItem;     // the tab concerned (TCN_SELCHANGE: the new selection, -1 when none is left)
  int iPrevious; // TCN_SELCHANGE: the tab selected before, -1 when none
  CWnd* pWnd;    // the window of iItem's tab
};

class CTabCtrl : public CWnd {
 public:
  BOOL Create(CWnd* parent, UINT id, const QRect& rect = QRect());

  // Inserts a tab showing the window (which becomes a child of the control); answers its index.
  int InsertItem(int index, const QString& title, CWnd* window, int image = -1, bool closable = true);
  BOOL DeleteItem(int index);
  void DeleteAllItems();
  int GetItemCount() const;
  int GetCurSel() const;  // -1 when there is no tab
  int SetCurSel(int index);
  CWnd* GetItemWindow(int index) const;
  QString GetItemText(int index) const;
  void SetItemText(int index, const QString& title);
  int FindItem(const CWnd* window) const;  // the last tab showing the window, -1 when none
  bool HasCloseButton(int index) const;
  // Presses a tab's close button as the user would.
  void PressCloseButton(int index);
  void SetImageList(const CImageList* images) { m_images = images; }
  void SetMovable(bool movable);
  // The strip's colours: its background, the selected tab's face and title, and the lines; every
  // tab keeps a margin of the given pixels around its text, the selected one's title bold.
  void SetColors(const QColor& strip, const QColor& selected, const QColor& selectedText, const QColor& lines, int margin);
  QTabWidget* Tabs() const;

 protected:
  // The selection changed from previous to current (either may be -1).
  virtual void OnSelectionChanged(int previous, int current);
  // A close button was pressed; answers whether the tab goes.
  virtual bool OnCloseRequested(int index);

 private:
  LRESULT Notify(UINT code, int item, int previous);
  const CImageList* m_images = nullptr;
  // The selected page and its index. A change of selection is a change of page: removing the
  // selected tab can leave the same index selected with another page in it.
  QPointer<QWidget> m_currentPage;
  int m_current = -1;
};
