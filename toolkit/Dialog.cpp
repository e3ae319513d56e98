#include "toolkit/Dialog.h"

#include "toolkit/WindowFrame.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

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
  void setVisible(bool visible) override {
    if (visible && m_owner && isWindow() && !isVisible()) {
      toolkit::DecideBeforeShowing(this, m_owner->ShowOver());
      m_owner->m_bShown = true;
    }
    QDialog::setVisible(visible);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QDialog::resizeEvent(event);
    if (m_owner && !m_owner->IsScrollable()) m_owner->ApplyAnchors();
  }
  // Shown, a dialog window is the one the operator works in: the first control that Tab reaches has
  // the focus unless the dialog gave it to another. Qt would give it to the default button where
  // the first control is another push button. Activating the new window is the window manager's
  // (and Qt's, for a modal one): a request of our own changes nothing a manager has not decided.
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    if (!m_owner || !isWindow()) return;
    if (!focusWidget()) {
      for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
          w->setFocus(Qt::TabFocusReason);
          break;
        }
      }
    }
  }
  // A title given later (a file's path, say) needs its room as much as the template's.
  void changeEvent(QEvent* event) override {
    QDialog::changeEvent(event);
    if (m_owner && event->type() == QEvent::WindowTitleChange) m_owner->WidenForTitle();
  }

 private:
  CDialog* m_owner;
};

// The controls of a dialog too large for its screen, inside the scroll area that fills it; the
// anchors follow its size, which the scroll area keeps at least the controls' room.
class DialogContent : public QWidget {
 public:
  explicit DialogContent(CDialog* owner) : m_owner(owner) { setObjectName("dialogContent"); }
  void Detach() { m_owner = nullptr; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (m_owner) m_owner->ApplyAnchors();
  }

 private:
  CDialog* m_owner;
};

namespace {

// Scrolls the area to a control that took the focus. Moved to from another of the dialog's controls
// (Tab, a click), the least that shows the whole control, or its start where it is larger than the
// view: a wide field whose start shows with half the view of it leaves the view alone. Given the
// focus with the window (its opening, the operator coming back to it), the view stays wherever the
// control's start shows, so a dialog opens at its top left with the labels before its first field.
// (Qt's own scrolling to a focused edit shows only its cursor.)
void ScrollIntoView(QScrollArea* scroller, QWidget* control, bool fromWithin) {
  const QRect at(control->mapTo(scroller->widget(), QPoint(0, 0)), control->size());
  const auto place = [fromWithin](QScrollBar* bar, int start, int length, int room) {
    const int value = bar->value();
    if (start < value) bar->setValue(start);
    else if (!fromWithin && start < value + room) return;
    else if (length > room) {
      if (start + room / 2 > value + room) bar->setValue(start);
    } else if (start + length > value + room) {
      bar->setValue(start + length - room);
    }
  };
  place(scroller->horizontalScrollBar(), at.left(), at.width(), scroller->viewport()->width());
  place(scroller->verticalScrollBar(), at.top(), at.height(), scroller->viewport()->height());
}

}  // namespace

QFont WindowsFont(const QString& face, int points, bool bold) {
  const QString f = face.toLower();
  // The desktop's font stands for the system's, in its size: a template's 8 points are the
  // desktop's size, other sizes keep their proportion to it.
  QFont font = QApplication::font();
  if (f.contains("courier") || f.contains("consolas") || f.contains("mono")) {
    font.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    font.setStyleHint(QFont::TypeWriter);
  } else if (f.contains("times") || (f.contains("serif") && !f.contains("sans"))) {
    font.setFamily("Serif");
    font.setStyleHint(QFont::Serif);
  }
  if (font.pixelSize() > 0) font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * points / 8.0))));
  else font.setPointSizeF(font.pointSizeF() * points / 8.0);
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
  if (auto* content = dynamic_cast<DialogContent*>(m_content.data())) content->Detach();
  m_anchored.clear();
  m_controls.clear();
  DestroyWindow();
}

QDialog* CDialog::Dialog() const { return qobject_cast<QDialog*>(GetWidget()); }

const QWidget* CDialog::ShowOver() const {
  QWidget* w = GetWidget();
  if (!w || IsChildDialog()) return nullptr;
  // A place the program gave the dialog before its first showing is its own.
  const bool firstUnplaced = !m_bShown && !w->testAttribute(Qt::WA_Moved);
  if (!firstUnplaced && !RecentresWhenShown()) return nullptr;
  return toolkit::WindowItBelongsOver(w);
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  if (templateId) m_templateId = templateId;
  if (parent) m_parentWnd = parent;
  return Build(false);
}

BOOL CDialog::Build(bool modal) {
  if (IsWindow()) return FALSE;
  m_bSized = false;
  if (!m_template) {
    m_template = LoadDialogTemplate(m_templateId, &m_error);
    if (!m_template) return FALSE;
  }
  const DialogTemplate& t = *m_template;
  if (!m_templateId) m_templateId = t.id;
  m_modal = modal;
  m_result = 0;
  m_bShown = false;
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
  Attach(widget, 0);

  std::vector<std::pair<CWnd*, const DialogControl*>> placed;
  QButtonGroup* radios = nullptr;
  for (const DialogControl& c : t.controls) {
    std::unique_ptr<CWnd> control = CreateControl(c, this, MapDialogRect(c.rect));
    if (!control) continue;
    if (c.kind == "radio") {
      if (!radios || c.Has("group")) radios = new QButtonGroup(widget);
      if (auto* r = qobject_cast<QRadioButton*>(control->GetWidget())) radios->addButton(r);
    } else {
      radios = nullptr;
    }
    placed.emplace_back(control.get(), &c);
    m_controls.push_back(std::move(control));
  }
  // The template's room was measured in the font it names; the font in use may need more for a
  // text, and then the whole layout widens by as much, so every text shows whole and no control
  // comes to lie over another.
  m_stretch = TextStretch(placed);
  for (const auto& [control, c] : placed) {
    const QRect px = MapDialogRect(c->rect);
    if (m_stretch > 1 && control->GetWidget()) control->GetWidget()->setGeometry(px);
    if (c->values.count("anchor")) {
      const QStringList f = c->Value("anchor").split(',');
      m_anchored.push_back({control, px, f[0].toDouble(), f[1].toDouble(), f[2].toDouble(), f[3].toDouble()});
    }
  }

  m_templatePixels = MapDialogRect(QRect(QPoint(0, 0), t.size)).size();
  widget->resize(m_templatePixels);
  if (!t.Has("resizable") && !child) widget->setFixedSize(m_templatePixels);
  m_bSized = true;
  WidenForTitle();
  if (!child) toolkit::KeepOnScreen(widget, [this](const QSize& room) { MakeScrollable(room); });
  SendMessage(WM_INITDIALOG, 0, 0);
  return TRUE;
}

// The window manager shows the title in the frame: the window is wide enough for it, where the
// screen has room (the controls keep their places; the room beside them is blank).
void CDialog::WidenForTitle() {
  QWidget* w = GetWidget();
  if (!w || !m_bSized || IsChildDialog()) return;
  const QScreen* screen = m_parentWnd && m_parentWnd->GetWidget() ? m_parentWnd->GetWidget()->screen() : w->screen();
  const int room = screen ? screen->availableGeometry().width() : w->width();
  const int wanted = std::min(toolkit::TitleRoom(w->windowTitle()), room);
  if (w->width() >= wanted) return;
  // A window of one width keeps one width, the title's; another may still be made narrower.
  const bool oneWidth = w->minimumWidth() == w->maximumWidth();
  w->setMaximumWidth(std::max(w->maximumWidth(), wanted));
  if (oneWidth) w->setMinimumWidth(wanted);
  w->resize(wanted, w->height());
}

double CDialog::TextStretch(const std::vector<std::pair<CWnd*, const DialogControl*>>& placed) const {
  static const QStringList kTexts = {"static", "button", "defbutton", "check", "radio", "groupbox"};
  double stretch = 1;
  for (const auto& [control, c] : placed) {
    QWidget* w = control->GetWidget();
    if (!w || !kTexts.contains(c->kind) || c->text.isEmpty()) continue;
    const QFontMetrics metrics(w->font());
    const QString text = QString(c->text).remove('&');
    const QRect room = MapDialogRect(c->rect);
    // What the control itself takes beside its text: a button's bevel, a box's tick and gap.
    int beside = 0;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      beside = ButtonRoomBesideText(button, room.size()).width();
    } else if (c->kind == "groupbox") {
      beside = 2 * metrics.averageCharWidth() + 8;
    }
    if (auto* label = qobject_cast<QLabel*>(w); label && room.height() >= 2 * metrics.height()) {
      // A static with room for more than one line wraps its text, as the system's statics do;
      // one whose wrapped text would not fit widens by as much as it lacks in height.
      label->setWordWrap(true);
      const int needed = metrics.boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap, text).height();
      stretch = std::max(stretch, static_cast<double>(needed) / room.height());
      continue;
    }
    int widest = 0;
    for (const QString& line : text.split('\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
    const int available = room.width() - beside;
    if (available > 0) stretch = std::max(stretch, static_cast<double>(widest) / available);
  }
  // A text that cannot fit whatever the stretch (a label of no width) leaves the layout as it was.
  return std::min(stretch, 3.0);
}

QSize CDialog::GetContentSize() const {
  if (m_content) return m_content->size();
  return GetWidget() ? GetWidget()->size() : QSize();
}

QSize CDialog::GetLeastRoom() const {
  if (!m_template || !m_template->Has("resizable")) return m_templatePixels;
  QRect fixed;
  for (const auto& control : m_controls) {
    QWidget* w = control->GetWidget();
    const bool anchored = std::any_of(m_anchored.begin(), m_anchored.end(), [&](const Anchor& a) { return a.control == control.get(); });
    if (w && !anchored) fixed |= w->geometry();
  }
  // The margin before the first control, after the last one too.
  return fixed.isNull() ? QSize() : QSize(fixed.right() + 1 + fixed.left(), fixed.bottom() + 1 + fixed.top());
}

void CDialog::MakeScrollable(const QSize& most) {
  QWidget* dialog = GetWidget();
  if (!dialog || m_content || IsChildDialog()) return;
  const QSize room = dialog->size();
  auto* content = new DialogContent(this);
  for (QWidget* control : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (control->isWindow()) continue;
    // A control hidden in so many words stays hidden; every other one shows as it did.
    const bool hidden = control->isHidden() && control->testAttribute(Qt::WA_WState_ExplicitShowHide);
    const QRect place = control->geometry();
    control->setParent(content);
    control->setGeometry(place);
    if (!hidden) control->show();
  }
  content->setMinimumSize(room);
  if (!m_template || !m_template->Has("resizable")) content->setMaximumSize(room);
  auto* scroller = new QScrollArea(dialog);
  scroller->setObjectName("dialogScroller");
  scroller->setFrameShape(QFrame::NoFrame);
  // The scroll area is no stop of Tab's: the controls in it are.
  scroller->setFocusPolicy(Qt::NoFocus);
  scroller->setWidgetResizable(true);
  scroller->setWidget(content);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroller);
  m_content = content;
  // Shown at once where the window shows already (its layout would show it a moment later, when the
  // window, active by then, would find no control to give the focus to).
  if (dialog->isVisible()) scroller->show();
  // The control that has the focus is kept in view, whatever gave it the focus.
  QObject::connect(qApp, &QApplication::focusChanged, scroller, [scroller, content](QWidget* old, QWidget* now) {
    if (now && content->isAncestorOf(now)) ScrollIntoView(scroller, now, old && content->isAncestorOf(old));
  });
  // The window may now be anything from a small one to the controls' room with its scroll bars;
  // it asks for the bars' room beside the controls too, so that where only one way is short of
  // room only that way scrolls. That room is also the least the window takes the way the screen
  // has it, as a window manager may give the window back the size it first showed with; and at
  // a fractional scale the display's whole pixels may give it a pixel less than it asks for.
  const int bar = scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller) + 1;
  const QSize whole = room + QSize(bar, bar);
  dialog->setMinimumSize(whole.width() <= most.width() ? whole.width() : std::min(room.width(), 120),
                         whole.height() <= most.height() ? whole.height() : std::min(room.height(), 90));
  if (!m_template || !m_template->Has("resizable")) dialog->setMaximumSize(whole);
  dialog->resize(whole);
}

void CDialog::ApplyAnchors() {
  if (m_anchored.empty() || !GetWidget()) return;
  const QSize now = GetContentSize();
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
  // Placed as it shows, as a modeless dialog is: over the window it belongs to.
  Dialog()->exec();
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
  auto x = [&](int v) { return static_cast<int>(v * m_baseUnits.width() * m_stretch / 4); };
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
