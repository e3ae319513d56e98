#include "toolkit/Dialog.h"

#include "toolkit/WindowFrame.h"

#include <QButtonGroup>
#include <QDialog>
#include <QFontMetrics>
#include <QRadioButton>
#include <QResizeEvent>

#include <cmath>

// The dialog's widget: Enter, Escape and closing become window commands.
class DialogWidget : public QDialog {
 public:
  DialogWidget(CDialog* owner, QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags), m_owner(owner) {}
  void Finish(int result) { QDialog::done(result); }
  void Detach() { m_owner = nullptr; }

  void accept() override {
    if (m_owner) m_owner->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
  void reject() override {
    if (m_owner) m_owner->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QDialog::resizeEvent(event);
    if (m_owner) m_owner->ApplyAnchors();
  }

 private:
  CDialog* m_owner;
};

QFont WindowsFont(const QString& face, int points, bool bold) {
  const QString f = face.toLower();
  QString family = "Liberation Sans";
  if (f.contains("courier") || f.contains("consolas") || f.contains("mono")) family = "Liberation Mono";
  else if (f.contains("times") || (f.contains("serif") && !f.contains("sans"))) family = "Liberation Serif";
  QFont font(family);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * 96.0 / 72.0))));
  font.setBold(bold);
  return font;
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_parentWnd(parent) {
  OnCommand(IDOK, [this] { OnOK(); });
  OnCommand(IDCANCEL, [this] { OnCancel(); });
  OnMessage(WM_INITDIALOG, [this](WPARAM, LPARAM) { return static_cast<LRESULT>(OnInitDialog()); });
  OnMessage(WM_CLOSE, [this](WPARAM, LPARAM) {
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return 0;
  });
}

CDialog::~CDialog() {
  if (auto* d = dynamic_cast<DialogWidget*>(GetWidget())) d->Detach();
  m_anchored.clear();
  m_controls.clear();
  DestroyWindow();
}

QDialog* CDialog::Dialog() const { return qobject_cast<QDialog*>(GetWidget()); }

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  if (templateId) m_templateId = templateId;
  if (parent) m_parentWnd = parent;
  return Build(false);
}

BOOL CDialog::Build(bool modal) {
  if (IsWindow()) return FALSE;
  if (!m_template) {
    m_template = LoadDialogTemplate(m_templateId, &m_error);
    if (!m_template) return FALSE;
  }
  const DialogTemplate& t = *m_template;
  if (!m_templateId) m_templateId = t.id;
  m_modal = modal;
  m_result = 0;
  m_font = WindowsFont(t.fontFace, t.fontPoints);
  const QFontMetrics metrics(m_font);
  const int alphabet = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  m_baseUnits = QSize((alphabet / 26 + 1) / 2, metrics.height());

  QWidget* parentWidget = m_parentWnd ? m_parentWnd->GetWidget() : nullptr;
  const bool child = t.Has("child");
  auto* widget = new DialogWidget(this, parentWidget, child ? Qt::Widget : Qt::Dialog);
  if (!child) toolkit::SetDialogFrame(widget, t.Has("sysmenu"), t.Has("resizable"));
  widget->setFont(m_font);
  widget->setWindowTitle(t.caption);
  widget->setModal(modal);
  m_templatePixels = MapDialogRect(QRect(QPoint(0, 0), t.size)).size();
  widget->resize(m_templatePixels);
  if (!t.Has("resizable") && !child) widget->setFixedSize(m_templatePixels);
  Attach(widget, 0);

  QButtonGroup* radios = nullptr;
  for (const DialogControl& c : t.controls) {
    const QRect px = MapDialogRect(c.rect);
    std::unique_ptr<CWnd> control = CreateControl(c, this, px);
    if (!control) continue;
    if (c.kind == "radio") {
      if (!radios || c.Has("group")) radios = new QButtonGroup(widget);
      if (auto* r = qobject_cast<QRadioButton*>(control->GetWidget())) radios->addButton(r);
    } else {
      radios = nullptr;
    }
    if (c.values.count("anchor")) {
      const QStringList f = c.Value("anchor").split(',');
      m_anchored.push_back({control.get(), px, f[0].toDouble(), f[1].toDouble(), f[2].toDouble(), f[3].toDouble()});
    }
    m_controls.push_back(std::move(control));
  }
  SendMessage(WM_INITDIALOG, 0, 0);
  return TRUE;
}

void CDialog::ApplyAnchors() {
  if (m_anchored.empty() || !GetWidget()) return;
  const QSize now = GetWidget()->size();
  const int dx = now.width() - m_templatePixels.width(), dy = now.height() - m_templatePixels.height();
  for (const Anchor& a : m_anchored) {
    if (!a.control->GetWidget()) continue;
    const QRect& o = a.original;
    a.control->GetWidget()->setGeometry(QRect(QPoint(o.left() + static_cast<int>(dx * a.left), o.top() + static_cast<int>(dy * a.top)),
                                              QPoint(o.right() + static_cast<int>(dx * a.right), o.bottom() + static_cast<int>(dy * a.bottom))));
  }
}

int CDialog::DoModal() {
  if (!Build(true)) return -1;
  QDialog* d = Dialog();
  CenterWindow(m_parentWnd);
  d->exec();
  const int result = m_result;
  m_anchored.clear();
  m_controls.clear();
  DestroyWindow();
  return result;
}

void CDialog::EndDialog(int result) {
  m_result = result;
  if (auto* d = dynamic_cast<DialogWidget*>(GetWidget())) {
    if (m_modal) d->Finish(result);
    else ShowWindow(SW_HIDE);
  }
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (IsChildDialog() || !UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() {
  if (!IsChildDialog()) EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate != FALSE);
  DoDataExchange(&dx);
  return dx.m_failed ? FALSE : TRUE;
}

QRect CDialog::MapDialogRect(const QRect& u) const {
  auto x = [&](int v) { return v * m_baseUnits.width() / 4; };
  auto y = [&](int v) { return v * m_baseUnits.height() / 8; };
  return QRect(x(u.x()), y(u.y()), x(u.width()), y(u.height()));
}

void CDialog::SetMinTrackSize(const QSize& size) {
  if (GetWidget()) GetWidget()->setMinimumSize(size);
}

void CDialog::SetDlgItemText(UINT id, const QString& text) {
  if (CWnd* c = GetDlgItem(id)) c->SetWindowText(text);
}

QString CDialog::GetDlgItemText(UINT id) const {
  CWnd* c = GetDlgItem(id);
  return c ? c->GetWindowText() : QString();
}

void CDialog::SetDlgItemInt(UINT id, int value) { SetDlgItemText(id, QString::number(value)); }

int CDialog::GetDlgItemInt(UINT id, BOOL* translated) const {
  bool ok = false;
  const int v = GetDlgItemText(id).trimmed().toInt(&ok);
  if (translated) *translated = ok ? TRUE : FALSE;
  return ok ? v : 0;
}

void CDialog::CheckDlgButton(UINT id, int check) {
  if (auto* b = GetDlgItemAs<CButton>(id)) b->SetCheck(check);
}

int CDialog::IsDlgButtonChecked(UINT id) const {
  auto* b = GetDlgItemAs<CButton>(id);
  return b ? b->GetCheck() : BST_UNCHECKED;
}

void CDialog::CheckRadioButton(UINT first, UINT last, UINT checked) {
  for (UINT id = first; id <= last; ++id) {
    if (auto* b = GetDlgItemAs<CButton>(id)) b->SetCheck(id == checked ? BST_CHECKED : BST_UNCHECKED);
  }
}

UINT CDialog::GetCheckedRadioButton(UINT first, UINT last) const {
  for (UINT id = first; id <= last; ++id) {
    if (IsDlgButtonChecked(id) == BST_CHECKED) return id;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------

void DDX_Text(CDataExchange* pDX, UINT id, QString& value) {
  if (pDX->m_bSaveAndValidate) value = pDX->m_dialog->GetDlgItemText(id);
  else pDX->m_dialog->SetDlgItemText(id, value);
}

void DDX_Text(CDataExchange* pDX, UINT id, int& value) {
  if (pDX->m_bSaveAndValidate) {
    bool ok = false;
    const int v = pDX->m_dialog->GetDlgItemText(id).trimmed().toInt(&ok);
    if (ok) value = v;
    else pDX->m_failed = true;
  } else {
    pDX->m_dialog->SetDlgItemText(id, QString::number(value));
  }
}

void DDX_Text(CDataExchange* pDX, UINT id, double& value) {
  if (pDX->m_bSaveAndValidate) {
    bool ok = false;
    const double v = pDX->m_dialog->GetDlgItemText(id).trimmed().toDouble(&ok);  // C locale
    if (ok && std::isfinite(v)) value = v;
    else pDX->m_failed = true;
  } else {
    pDX->m_dialog->SetDlgItemText(id, QString::number(value, 'g', 15));
  }
}

void DDX_Check(CDataExchange* pDX, UINT id, int& value) {
  if (pDX->m_bSaveAndValidate) value = pDX->m_dialog->IsDlgButtonChecked(id);
  else pDX->m_dialog->CheckDlgButton(id, value);
}

void DDX_Radio(CDataExchange* pDX, UINT id, int& value) {
  auto* first = pDX->m_dialog->GetDlgItemAs<CButton>(id);
  if (!first || !first->Button()) return;
  QButtonGroup* group = first->Button()->group();
  QList<QAbstractButton*> buttons = group ? group->buttons() : QList<QAbstractButton*>{first->Button()};
  if (pDX->m_bSaveAndValidate) {
    value = -1;
    for (int i = 0; i < buttons.size(); ++i) {
      if (buttons[i]->isChecked()) value = i;
    }
  } else {
    for (int i = 0; i < buttons.size(); ++i) {
      if (auto* b = dynamic_cast<CButton*>(CWnd::FromWidget(buttons[i]))) b->SetCheck(i == value ? BST_CHECKED : BST_UNCHECKED);
    }
  }
}

void DDX_CBIndex(CDataExchange* pDX, UINT id, int& value) {
  auto* combo = pDX->m_dialog->GetDlgItemAs<CComboBox>(id);
  if (!combo) return;
  if (pDX->m_bSaveAndValidate) value = combo->GetCurSel();
  else combo->SetCurSel(value);
}

void DDX_CBString(CDataExchange* pDX, UINT id, QString& value) {
  auto* combo = pDX->m_dialog->GetDlgItemAs<CComboBox>(id);
  if (!combo) return;
  if (pDX->m_bSaveAndValidate) value = combo->GetWindowText();
  else combo->SetWindowText(value);
}

void DDX_Control(CDataExchange* pDX, UINT id, CWnd& control) {
  if (!control.IsWindow()) control.SubclassDlgItem(id, pDX->m_dialog);
}
