#pragma once
// CDialog: a window built from a dialog template (DialogTemplate.h), with its controls reached by
// id. Modeless: Create() makes it hidden; ShowWindow shows and hides it; EndDialog hides it.
// Modal: DoModal() shows it, runs a nested event loop (window messages and timers keep flowing)
// and answers the result given to EndDialog; the window is destroyed when DoModal returns.
//
// Enter presses the template's default button; Escape and the title bar's close button send
// IDCANCEL. IDOK and IDCANCEL go to the virtual OnOK and OnCancel (which end the dialog); a
// derived class may map them elsewhere. A child dialog (template style "child": a page of a view
// or the content of a docking pane) is part of its parent and is never ended by OnOK or OnCancel,
// so Enter and Escape do not close it; a child dialog that wants them maps IDOK and IDCANCEL. WM_INITDIALOG calls OnInitDialog once the controls exist.
// Resizable templates ("style resizable") keep each control anchored as its template says.
//
// A dialog window stays inside the room the screen leaves to windows, and is never narrower than
// its title needs (as far as the screen allows): where the screen has not room for it, its
// controls move into a scroll area that fills the smaller window, so each can still be scrolled to;
// Tab goes from control to control there, and the one that has the focus is scrolled into view.
// Shown for the first time, modal or not, a dialog the program did not place stands centred over
// the top-level window it belongs to (its parent's, else the active one it was asked for from, else
// the program's main window), inside the room the screen leaves to windows; one that comes back
// over it each time it is shown says so (RecentresWhenShown), and another comes back where it was
// left. Either place is decided in one step (toolkit::DecideBeforeShowing) before the window is
// made or mapped, so the dialog is never seen elsewhere first. CenterWindow is the program's own
// ask, for a place of its choosing.

#include "platform/MessageBox.h"
#include "toolkit/Controls.h"
#include "toolkit/DialogTemplate.h"
#include "toolkit/Wnd.h"

#include <QFont>
#include <QPointer>
#include <QSize>

#include <optional>
#include <utility>
#include <vector>

class CDialog;
class QDialog;

// Dialog data exchange: moves values between members and controls (UpdateData).
class CDataExchange {
 public:
  CDataExchange(CDialog* dialog, bool save) : m_dialog(dialog), m_bSaveAndValidate(save) {}
  CDialog* m_dialog;
  bool m_bSaveAndValidate;
  bool m_failed = false;  // a value could not be read; UpdateData answers FALSE
};

void DDX_Text(CDataExchange* pDX, UINT id, QString& value);
void DDX_Text(CDataExchange* pDX, UINT id, int& value);
void DDX_Text(CDataExchange* pDX, UINT id, double& value);
void DDX_Check(CDataExchange* pDX, UINT id, int& value);
// The index of the checked radio button of the group that starts at id (-1: none).
void DDX_Radio(CDataExchange* pDX, UINT id, int& value);
void DDX_CBIndex(CDataExchange* pDX, UINT id, int& value);
void DDX_CBString(CDataExchange* pDX, UINT id, QString& value);
// Makes a member wrapper stand for the dialog's control (SubclassDlgItem) the first time.
void DDX_Control(CDataExchange* pDX, UINT id, CWnd& control);

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr);
  ~CDialog() override;

  // Uses this template instead of the compiled-in one of the id.
  void SetTemplate(const DialogTemplate& dialogTemplate) { m_template = dialogTemplate; }

  // Makes the modeless window, hidden. FALSE when the template cannot be loaded (LastError).
  BOOL Create(UINT templateId = 0, CWnd* parent = nullptr);
  // Shows the dialog modally and answers EndDialog's result (-1 when it could not be made).
  int DoModal();
  void EndDialog(int result);
  int GetResult() const { return m_result; }
  bool IsModal() const { return m_modal; }
  // Whether the dialog is a child window of its parent rather than a window of its own.
  bool IsChildDialog() const { return m_template && m_template->Has("child"); }

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange* pDX);
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  UINT GetTemplateId() const { return m_templateId; }
  const QString& LastError() const { return m_error; }

  void SetDlgItemText(UINT id, const QString& text);
  QString GetDlgItemText(UINT id) const;
  void SetDlgItemInt(UINT id, int value);
  int GetDlgItemInt(UINT id, BOOL* translated = nullptr) const;
  void CheckDlgButton(UINT id, int check);
  int IsDlgButtonChecked(UINT id) const;
  void CheckRadioButton(UINT first, UINT last, UINT checked);
  // The id of the checked button among first..last, 0 when none.
  UINT GetCheckedRadioButton(UINT first, UINT last) const;

  // Dialog units of this dialog's template font to pixels.
  QRect MapDialogRect(const QRect& units) const;
  void SetMinTrackSize(const QSize& size);
  // The room the controls take, and whether they lie in a scroll area (the window is smaller).
  QSize GetContentSize() const;
  // The least room in which every control still shows whole: the template's whole room, or for
  // a resizable template the room its controls that keep their place and size take.
  QSize GetLeastRoom() const;
  bool IsScrollable() const { return m_content != nullptr; }

 protected:
  QDialog* Dialog() const;
  // Whether the dialog comes back centred over the window it belongs to each time it is shown,
  // also after the user moved it; by default only its first showing is placed so.
  virtual bool RecentresWhenShown() const { return false; }

 private:
  friend class DialogWidget;
  friend class DialogContent;
  BOOL Build(bool modal);
  // The window the dialog is to be centred over as it is about to show, or none: it keeps its place.
  const QWidget* ShowOver() const;
  // Makes the window as wide as its title needs, within the screen; a title given after the
  // window was made too.
  void WidenForTitle();
  void ApplyAnchors();
  // How much wider the layout must be than the template's dialog units give for every text of
  // the controls to show whole in the font in use (1: as wide as they give).
  double TextStretch(const std::vector<std::pair<CWnd*, const DialogControl*>>& placed) const;
  // Moves the controls into a scroll area that fills the window, so the window may be smaller
  // than they are, as small as the room the screen leaves it needs. Once.
  void MakeScrollable(const QSize& room);

  UINT m_templateId;
  CWnd* m_parentWnd;
  std::optional<DialogTemplate> m_template;
  std::vector<std::unique_ptr<CWnd>> m_controls;
  QString m_error;
  QFont m_font;
  QSize m_baseUnits{6, 13};
  double m_stretch = 1;  // of the horizontal dialog unit, so that every text fits
  bool m_bSized = false;  // the window has its template's size: a title may widen it
  QSize m_templatePixels;
  struct Anchor {
    CWnd* control;
    QRect original;
    double left, top, right, bottom;
  };
  std::vector<Anchor> m_anchored;
  QPointer<QWidget> m_content;  // the controls' parent inside the scroll area, once there is one
  int m_result = 0;
  bool m_modal = false;
  bool m_bShown = false;  // the window has shown at least once
};

// The font that stands for a template's Windows font of that face and point size: the desktop's
// (the application's) font, its fixed-pitch font for Courier and the like, a serif one for Times;
// 8 points, the system font's size the templates were laid out for, is the desktop's size.
QFont WindowsFont(const QString& face, int points, bool bold = false);
