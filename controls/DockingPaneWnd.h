#pragma once
// The docking-pane manager of the frame and of every view: the layer's manager with the
// program's theme installed, dark for the frame, light for the views.

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "toolkit/DockingPane.h"

class CDataExchange;
class CListCtrlEx;

using COLORREF = std::uint32_t;

// The program's pane theme: pane face and splitter thickness of its two variants (the caption is
// DOCKPANE_CAPTION_HEIGHT high in both).
class CDockingPaneWndTheme {
 public:
  explicit CDockingPaneWndTheme(BOOL light) : m_bLight(light) {}

  BOOL IsLight() const { return m_bLight; }
  int GetSplitterSize() const { return m_bLight ? 10 : 3; }
  COLORREF GetPaneFaceColor() const { return m_bLight ? 0xFFFFFF : 0x868686; }
  static constexpr int CAPTION_BUTTON_SIZE = 20;
  static constexpr COLORREF BORDER_COLOR = 0x505050;

 private:
  BOOL m_bLight;
};

class CDockingPaneWnd : public CDockingPaneManager {
 public:
  // Installs the dark theme; a view installs the light one right after.
  CDockingPaneWnd();

  // Installs the theme; the manager owns it from now on and drops the previous one.
  void SetCustomTheme(CDockingPaneWndTheme* theme);

  // A view's pane layout: installed in the view with no area left over beside the panes ...
  BOOL InstallViewPanes(CWnd* view);
  // ... and, once its panes exist, what every view's panes share: the light theme, no tabbing
  // by dragging, panes that neither close, hide nor float.
  void ApplyViewSettings();
  // A list of a view of lists in one column: its pane, its control in the view's template, the
  // list itself and its pane's initial size.
  struct ListPane {
    UINT pane;
    UINT control;
    CListCtrlEx* list;
    QSize size;
  };
  // Such a view's pane layout: installed, a pane for each list (top to bottom, with its initial
  // size and those options), the views' settings, and the page shared by the panes' initial
  // heights, none squeezed to a row or two.
  void InstallListColumn(CWnd* view, const std::vector<ListPane>& lists, DWORD options);
  // Binds each list to its control of the view's template.
  static void BindLists(CDataExchange* pDX, const std::vector<ListPane>& lists);
  // On DOCKPANE_NOTIFY_SHOWWINDOW: the pane's list, as AttachContent gives it.
  static bool AttachList(CDockingPane* pane, const std::vector<ListPane>& lists);
  // On DOCKPANE_NOTIFY_SHOWWINDOW: gives a pane that shows no window yet the window listed for its
  // id; a list it shows fits its headings to the pane's font. Answers whether the pane now shows
  // one.
  static bool AttachContent(CDockingPane* pane, std::initializer_list<std::pair<UINT, CWnd*>> contents);
  const CDockingPaneWndTheme& GetCustomTheme() const { return *m_pTheme; }

 private:
  std::unique_ptr<CDockingPaneWndTheme> m_pTheme;
};
