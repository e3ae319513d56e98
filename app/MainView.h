#pragma once
// The frame's client window: a thin dark border around the message tab, which fills it.

#include "app/OfficeBorder.h"
#include "views/base/MessageTab.h"
#include "toolkit/Wnd.h"

class CMainView : public COfficeBorder<CWnd, 1> {
 public:
  CMainView();
  ~CMainView() override;

  BOOL Create(CWnd* parent, UINT id);
  CMessageTab& GetMessageTab() { return m_wndTab; }

 private:
  void LayoutTab();

  CMessageTab m_wndTab;
};
