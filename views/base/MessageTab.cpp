/*
 * Keeps a list of registered views apart from the tabs on show, so removing a tab leaves its
 * view's record in place. Showing or removing a tab changes the selection, and the selection
 * handler passes that on to the views concerned. The selected view is remembered by window handle
 * and looked up at each use, so a destroyed view is not reached through an old pointer.
 */
#include "views/base/MessageTab.h"

#include <QPalette>

#include "shell/ShellIds.h"
#include "views/base/MessageViewBase.h"

namespace {

// Pixels around each tab's title.
constexpr int TAB_MARGIN = 4;

// Red is the low byte: 0xF2E9DC gives red 220, green 233 and blue 242.
QColor FromColorRef(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

void CMessageTabColorSet::RefreshMetrics() {
  m_clrStrip = QPalette().color(QPalette::Window);
  m_clrSelectedFace = FromColorRef(SELECTED_FACE);
  m_clrSelectedText = FromColorRef(SELECTED_TEXT);
  m_clrLines = FromColorRef(LINES);
}

CMessageTab::CMessageTab() = default;

CMessageTab::~CMessageTab() { DestroyWindow(); }

BOOL CMessageTab::Create(CWnd* parent, UINT id, const QRect& rect) {
  if (!CTabCtrl::Create(parent, id, rect)) return FALSE;
  m_imageList = CImageList(static_cast<UINT>(IDB_TAB_IMAGES), 16, 16, 0xC0C0C0);
  SetImageList(&m_imageList);
  SetMovable(true);
  m_colorSet.RefreshMetrics();
  SetColors(m_colorSet.m_clrStrip, m_colorSet.m_clrSelectedFace, m_colorSet.m_clrSelectedText, m_colorSet.m_clrLines,
            TAB_MARGIN);
  return TRUE;
}

BOOL CMessageTab::AddView(const QString& title, int image, int flags, CMessageViewBase* view) {
  view->SetTitle(title);
  view->SetParent(this);
  view->ShowWindow(SW_HIDE);
  _CGridItemInternal record;
  record.image = image;
  record.flags = flags;
  record.view = view;
  record.title = title;
  m_arrViews.push_back(record);
  return TRUE;
}

BOOL CMessageTab::ShowViewTab(bool show, const QString&, CMessageViewBase* view) {
  if (show) {
    const int existing = FindItem(view);
    if (existing >= 0) {
      SetCurSel(existing);
      return FALSE;
    }
    // The first tab of an empty control has no close button; every later one has.
    const bool closable = GetItemCount() > 0;
    const int index = InsertItem(GetItemCount(), view->GetTitle(), view, -1, closable);
    if (index >= 0) SetCurSel(index);
    return FALSE;
  }
  // Deleting moves the next tab into index i, so i advances only when nothing was deleted.
  for (int i = 0; i < GetItemCount();) {
    if (GetItemWindow(i) == view) {
      DeleteItem(i);
    } else {
      ++i;
    }
  }
  return FALSE;
}

int CMessageTab::FindViewItem(const CMessageViewBase* view, const std::vector<_CGridItemInternal>& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The title must match too, so a view renamed since it was registered is not found.
    if (list[i].view == view && list[i].title == view->GetTitle()) return static_cast<int>(i);
  }
  return -1;
}

CMessageViewBase* CMessageTab::GetSelectedView() const {
  return dynamic_cast<CMessageViewBase*>(CWnd::FromHandle(m_hSelectedView));
}

void CMessageTab::OnSelectionChanged(int previous, int current) {
  CTabCtrl::OnSelectionChanged(previous, current);
  // A view that is already gone (its handle dead) hears nothing.
  if (CMessageViewBase* old = GetSelectedView()) old->OnTabDeselected();
  CWnd* window = current >= 0 ? GetItemWindow(current) : nullptr;
  // The old view has to be told before this line, because GetSelectedView resolves this handle.
  // With no selection the handle is empty.
  m_hSelectedView = window ? window->GetSafeHwnd() : HWND{};
  if (CMessageViewBase* selected = GetSelectedView()) selected->OnTabSelected();
}

bool CMessageTab::OnCloseRequested(int index) {
  const CWnd* window = GetItemWindow(index);
  for (const auto& record : m_arrViews) {
    // The first record with this window decides: the keep-subscribed flag refuses the close, and
    // so does a window that was never registered.
    if (record.view == window) return (record.flags & VIEW_FLAG_KEEP_SUBSCRIBED) == 0;
  }
  return false;
}
