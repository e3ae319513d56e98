/*
 * Wraps a QTabWidget as a CWnd and turns its signals into two virtual hooks, which by default send
 * WM_NOTIFY to the parent. A change of selection is judged by the page shown, not by the index, so
 * the control remembers both and updates them before the hook runs. Closing by button asks the
 * close hook first and then goes through DeleteItem; calling DeleteItem directly does not ask.
 * Until Create has attached the widget, the queries answer zero, -1, null or empty.
 */
#include "toolkit/TabCtrl.h"

#include <QAbstractButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

namespace {

QTabBar::ButtonPosition CloseSide(QTabWidget* tabs) {
  // Asked of the style each time, because the button sits left or right depending on it and the
  // tab bar finds a button only on its own side.
  return static_cast<QTabBar::ButtonPosition>(tabs->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, tabs->tabBar()));
}

}  // namespace

BOOL CTabCtrl::Create(CWnd* parent, UINT id, const QRect& rect) {
  auto* tabs = new QTabWidget(parent ? parent->GetWidget() : nullptr);
  if (!rect.isNull()) tabs->setGeometry(rect);
  tabs->setTabsClosable(true);
  tabs->setDocumentMode(true);
  tabs->setUsesScrollButtons(true);
  tabs->tabBar()->setStyleSheet("QTabBar::tab:selected { font-weight: bold; }");
  QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [tabs](int index) {
    // Looks the control up from the widget at each signal; when no CTabCtrl is found, the signal
    // is ignored.
    if (auto* self = dynamic_cast<CTabCtrl*>(CWnd::FromWidget(tabs))) {
      const int previous = self->m_current;
      QWidget* page = index >= 0 ? tabs->widget(index) : nullptr;
      const bool changed = page != self->m_currentPage.data();
      self->m_current = index;
      self->m_currentPage = page;
      // Runs last, so a hook that looks at the control finds the new selection already recorded.
      if (changed) self->OnSelectionChanged(previous, index);
    }
  });
  QObject::connect(tabs, &QTabWidget::tabCloseRequested, tabs, [tabs](int index) {
    if (auto* self = dynamic_cast<CTabCtrl*>(CWnd::FromWidget(tabs))) {
      if (self->HasCloseButton(index) && self->OnCloseRequested(index)) self->DeleteItem(index);
    }
  });
  tabs->show();
  return Attach(tabs, id);
}

QTabWidget* CTabCtrl::Tabs() const { return qobject_cast<QTabWidget*>(GetWidget()); }

int CTabCtrl::InsertItem(int index, const QString& title, CWnd* window, int image, bool closable) {
  QTabWidget* tabs = Tabs();
  if (!tabs || !window || !window->GetWidget()) return -1;
  // An index out of range, such as -1, appends the tab.
  if (index < 0 || index > tabs->count()) index = tabs->count();
  const QIcon icon = m_images && image >= 0 ? QIcon(m_images->GetImage(image)) : QIcon();
  // Inserting into an empty control selects the new tab at once; the hook hears of it.
  index = tabs->insertTab(index, window->GetWidget(), icon, title);
  window->GetWidget()->show();
  // All tabs are closable for Qt, so a tab that must stay has its button taken away;
  // HasCloseButton later reads this state back from the tab bar.
  if (!closable) tabs->tabBar()->setTabButton(index, CloseSide(tabs), nullptr);
  return index;
}

BOOL CTabCtrl::DeleteItem(int index) {
  QTabWidget* tabs = Tabs();
  if (!tabs || index < 0 || index >= tabs->count()) return FALSE;
  QWidget* page = tabs->widget(index);
  const bool wasCurrent = index == m_current;
  // Must come before removeTab, whose signal reads m_current as the previous index. With tab 3
  // selected, deleting tab 1 makes it 2 first.
  if (index < m_current) --m_current;  // the selected tab moves left without a change of selection
  tabs->removeTab(index);
  // Qt takes the page out of the control but does not delete it, so the window lives on, hidden.
  if (page) page->hide();
  // Reports the emptied control if the signal has not done so: the signal handler clears
  // m_currentPage, which keeps the hook from being called twice.
  if (wasCurrent && tabs->count() == 0 && m_currentPage) {
    const int previous = m_current;
    m_current = -1;
    m_currentPage = nullptr;
    OnSelectionChanged(previous, -1);
  }
  return TRUE;
}

// Goes from the end, so no remaining tab shifts; the selection hook may run on the way, the close
// hook does not.
void CTabCtrl::DeleteAllItems() {
  while (GetItemCount() > 0) DeleteItem(GetItemCount() - 1);
}

int CTabCtrl::GetItemCount() const { return Tabs() ? Tabs()->count() : 0; }
int CTabCtrl::GetCurSel() const { return Tabs() ? Tabs()->currentIndex() : -1; }

int CTabCtrl::SetCurSel(int index) {
  if (!Tabs() || index < 0 || index >= Tabs()->count()) return -1;
  const int previous = Tabs()->currentIndex();
  Tabs()->setCurrentIndex(index);
  return previous;
}

CWnd* CTabCtrl::GetItemWindow(int index) const {
  QWidget* page = Tabs() ? Tabs()->widget(index) : nullptr;
  return page ? CWnd::FromWidget(page) : nullptr;
}

QString CTabCtrl::GetItemText(int index) const { return Tabs() ? Tabs()->tabText(index) : QString(); }

void CTabCtrl::SetItemText(int index, const QString& title) {
  if (Tabs()) Tabs()->setTabText(index, title);
}

int CTabCtrl::FindItem(const CWnd* window) const {
  if (!Tabs() || !window) return -1;
  for (int i = Tabs()->count() - 1; i >= 0; --i) {
    if (Tabs()->widget(i) == window->GetWidget()) return i;
  }
  return -1;
}

bool CTabCtrl::HasCloseButton(int index) const {
  QTabWidget* tabs = Tabs();
  return tabs && index >= 0 && index < tabs->count() && tabs->tabBar()->tabButton(index, CloseSide(tabs)) != nullptr;
}

void CTabCtrl::PressCloseButton(int index) {
  QTabWidget* tabs = Tabs();
  // Also covers a control without a widget, so tabs is not null below.
  if (!HasCloseButton(index)) return;
  if (auto* button = qobject_cast<QAbstractButton*>(tabs->tabBar()->tabButton(index, CloseSide(tabs)))) button->click();
}

void CTabCtrl::SetColors(const QColor& strip, const QColor& selected, const QColor& selectedText, const QColor& lines, int margin) {
  if (QTabWidget* tabs = Tabs()) {
    // Replaces the style sheet set in Create, which is why the bold title is repeated here. The
    // four names fill %1 to %4 in one go and the margin then takes %5.
    tabs->tabBar()->setStyleSheet(
        QString("QTabBar { background: %1; }"
                "QTabBar::tab { border: 1px solid %4; border-bottom: none; padding: %5px; margin-right: 1px; }"
                "QTabBar::tab:selected { background: %2; color: %3; font-weight: bold; }")
            .arg(strip.name(), selected.name(), selectedText.name(), lines.name())
            .arg(margin));
  }
}

void CTabCtrl::SetMovable(bool movable) {
  if (Tabs()) Tabs()->setMovable(movable);
}

void CTabCtrl::OnSelectionChanged(int previous, int current) { Notify(TCN_SELCHANGE, current, previous); }

// Without a parent Notify answers 0, so the tab closes.
bool CTabCtrl::OnCloseRequested(int index) { return Notify(TCN_CLOSE, index, -1) == 0; }

LRESULT CTabCtrl::Notify(UINT code, int item, int previous) {
  CWnd* parent = GetParent();
  if (!parent) return 0;
  // The record lives on the stack and is valid only during SendMessage; a receiver must copy what
  // it wants to keep.
  NMTABCTRL record{{GetSafeHwnd(), GetDlgCtrlID(), code}, item, previous, item >= 0 ? GetItemWindow(item) : nullptr};
  return parent->SendMessage(WM_NOTIFY, GetDlgCtrlID(), reinterpret_cast<LPARAM>(&record));
}
