#pragma once
// The frame's client window: a thin dark border around the message tab, which fills it.

#include "views/MessageTab.h"
#include "toolkit/Wnd.h"

class CMainView : public CWnd {
 public:
  CMainView();
  ~CMainView() override;

  BOOL Create(CWnd* parent, UINT id);
  CMessageTab& GetMessageTab() { return m_wndTab; }
  void OnPaint(QPainter& painter) override;

 private:
  void LayoutTab();

  CMessageTab m_wndTab;
};
