#pragma once
// The tab control that hosts the data views as pages. Every view is registered once, hidden and
// without a tab; activating a view gives it a tab (selected), deactivating removes it. The views
// hear when their tab becomes or stops being the selected one, and the tab of a view that must
// stay open (the dashboard) cannot be closed.

#include <QColor>
#include <QString>

#include <vector>

#include "toolkit/Resources.h"
#include "toolkit/TabCtrl.h"

class CMessageViewBase;

// The message tab's colours: the tab strip behind the tabs in the system window colour (the
// other tabs' titles in the system's text colour over it), the selected tab's face, its title
// and the lines in the program's own colours (COLORREF values, red in the low byte), so the
// selected title reads on its face whatever the desktop's colours. RefreshMetrics computes them
// again, for example when the system colours change.
class CMessageTabColorSet {
 public:
  static constexpr COLORREF SELECTED_FACE = 0xF2E9DC;
  static constexpr COLORREF SELECTED_TEXT = 0x000000;
  static constexpr COLORREF LINES = 0x999999;

  virtual ~CMessageTabColorSet() = default;
  virtual void RefreshMetrics();

  QColor m_clrStrip;
  QColor m_clrSelectedFace;
  QColor m_clrSelectedText;
  QColor m_clrLines;
};

class CMessageTab : public CTabCtrl {
 public:
  // One registered view.
  struct _CGridItemInternal {
    virtual ~_CGridItemInternal() = default;
    int image = 1;
    int flags = 0;
    CMessageViewBase* view = nullptr;
    QString title;
  };

  CMessageTab();
  ~CMessageTab() override;

  BOOL Create(CWnd* parent, UINT id, const QRect& rect);
  const CMessageTabColorSet& GetColorSet() const { return m_colorSet; }

  // Registers a view: stores its title, makes this control its parent and hides it. No tab.
  BOOL AddView(const QString& title, int image, int flags, CMessageViewBase* view);
  // Shows (adding when needed) and selects the view's tab, or removes it. Answers FALSE.
  BOOL ShowViewTab(bool show, const QString& title, CMessageViewBase* view);
  // The index of the first record of the list with the view's title and window, -1 when none.
  static int FindViewItem(const CMessageViewBase* view, const std::vector<_CGridItemInternal>& list);

  const std::vector<_CGridItemInternal>& GetRegisteredViews() const { return m_arrViews; }
  // The view whose tab is selected (null when none).
  CMessageViewBase* GetSelectedView() const;

 protected:
  void OnSelectionChanged(int previous, int current) override;
  bool OnCloseRequested(int index) override;

 private:
  std::vector<_CGridItemInternal> m_arrViews;
  CImageList m_imageList;
  CMessageTabColorSet m_colorSet;
  HWND m_hSelectedView{};
};
