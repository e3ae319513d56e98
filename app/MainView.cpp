#include "app/MainView.h"

#include <QPainter>

#include "app/Resource.h"

namespace {

constexpr QRgb kBorderColor = 0x505050;

}  // namespace

CMainView::CMainView() {
  OnMessage(WM_SIZE, [this](WPARAM, LPARAM) {
    LayoutTab();
    return 0;
  });
}

CMainView::~CMainView() { DestroyWindow(); }

BOOL CMainView::Create(CWnd* parent, UINT id) {
  if (!CWnd::Create(parent, id)) return FALSE;
  if (!m_wndTab.Create(this, IDC_MESSAGE_TAB, GetClientRect())) return FALSE;
  SetWindowText("CMessageFrame");
  LayoutTab();
  return TRUE;
}

void CMainView::LayoutTab() {
  if (!m_wndTab.IsWindow()) return;
  const QRect client = GetClientRect();
  m_wndTab.MoveWindow(client.adjusted(1, 1, -1, -1));
}

void CMainView::OnPaint(QPainter& painter) {
  const QRect client = GetClientRect();
  painter.setPen(QColor(kBorderColor));
  painter.drawRect(client.adjusted(0, 0, -1, -1));
}
