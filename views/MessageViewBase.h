#pragma once
// The base of every live data view: a child page of the message tab. The frame gives it its id
// and tab title; WM_TVX_VIEW_ACTIVATE (lParam 1 or 0) activates it (its tab shown and selected)
// or deactivates it (its tab removed).

#include <QString>

#include "toolkit/Dialog.h"

class CTVXVeviROPacket;

class CMessageViewBase : public CDialog {
 public:
  CMessageViewBase(UINT templateId, CWnd* parent);
  ~CMessageViewBase() override;

  void SetTitle(const QString& title) { m_strTitle = title; }
  const QString& GetTitle() const { return m_strTitle; }
  void SetViewId(int viewId) { m_nViewId = viewId; }
  // The id given by the frame; 61230 (the "not defined" string) while none was given.
  int GetViewId() const;
  int GetImage() const { return m_nImage; }
  int GetFlags() const { return m_nFlags; }
  bool IsActive() const { return m_bActive; }

  virtual void ProcRxMessage(CTVXVeviROPacket* packet);
  virtual void LayoutView();
  // The message tab calls these as the view's tab becomes or stops being the selected one.
  virtual void OnTabSelected();
  virtual void OnTabDeselected();

 protected:
  // Creates the child page window from the template inside the parent, not visible.
  void CreateView(UINT templateId, CWnd* parent);
  LRESULT OnViewActivate(WPARAM wParam, LPARAM lParam);

  QString m_strTitle;
  int m_nViewId = 0;
  int m_nImage = 1;
  int m_nFlags = 2;
  bool m_bActive = false;
};
