#pragma once
// Control wrappers: each is a CWnd over one Qt widget. Dialogs make them from their templates
// (CDialog::GetDlgItemAs<CEdit>(id)); code can make them too with Create. Controls tell their
// parent window what the user did as WM_COMMAND (wParam = MAKEWPARAM(id, code), lParam = the
// control's handle) or WM_NOTIFY (an NMHDR record) messages:
//   buttons, check boxes, radio buttons: BN_CLICKED      edits, browse edits: EN_CHANGE, EN_KILLFOCUS
//   combo boxes: CBN_SELCHANGE, CBN_EDITCHANGE            list boxes: LBN_SELCHANGE, LBN_DBLCLK
// Combo and list box selections are notified when the user makes them, never when the program
// does (SetCurSel, adding or deleting strings).
//   list controls: WM_NOTIFY LVN_ITEMCHANGED, NM_CLICK, NM_DBLCLK, NM_RCLICK (NMLISTVIEW)
//   trees: WM_NOTIFY TVN_SELCHANGED, NM_DBLCLK            sliders: WM_HSCROLL / WM_VSCROLL (TB_*)
//   sliders, when the user lets go (mouse button or key): TB_THUMBPOSITION after a drag of the
//   thumb, then TB_ENDTRACK, then WM_NOTIFY NM_RELEASEDCAPTURE after a mouse button

#include "toolkit/DialogTemplate.h"
#include "toolkit/Draw.h"
#include "toolkit/Resources.h"
#include "toolkit/Wnd.h"

#include <QColor>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QSlider;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QAbstractButton;

// Makes the control a template line describes; the parent is the dialog. Null for an unknown kind.
std::unique_ptr<CWnd> CreateControl(const DialogControl& control, CWnd* parent, const QRect& pixels);

class CStatic : public CWnd {
 public:
  BOOL Create(CWnd* parent, UINT id, const QRect& rect, const QString& text = QString(), const QStringList& options = {});
  void SetWindowText(const QString& text) override;
  QString GetWindowText() const override;
  void SetImage(const QPixmap& image);
  // A link label: clicking it opens the address with the desktop's default application. Set the
  // label's text first.
  void SetLink(const QString& url);
  QLabel* Label() const;
};

class CEdit : public CWnd {
 public:
  BOOL Create(CWnd* parent, UINT id, const QRect& rect, const QString& text = QString(), const QStringList& options = {});
  void SetWindowText(const QString& text) override;
  QString GetWindowText() const override;
  void SetReadOnly(BOOL readOnly = TRUE);
  BOOL IsReadOnly() const;
  void SetLimitText(int maxChars);
  void SetSel(int start, int end);  // -1, -1 moves the caret to the end
  void ReplaceSel(const QString& text);
  void Clear() { SetWindowText(QString()); }
  int GetLineCount() const;
  // A multi-line edit shows its last line.
  void ScrollToEnd();
  void SetTextColors(const QColor& text, const QColor& back);
  bool IsMultiLine() const { return m_multiLine; }
  QLineEdit* LineEdit() const;
  QPlainTextEdit* TextEdit() const;

 private:
  bool m_multiLine = false;
};

inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;
inline constexpr int BST_INDETERMINATE = 2;

// Push buttons, check boxes, radio buttons and group boxes.
class CButton : public CWnd {
 public:
  enum class Kind { Push, DefPush, Check, Radio, GroupBox };
  BOOL Create(Kind kind, CWnd* parent, UINT id, const QRect& rect, const QString& text = QString());
  void SetWindowText(const QString& text) override;
  QString GetWindowText() const override;
  int GetCheck() const;
  void SetCheck(int state);
  // Presses the button as the user would (its BN_CLICKED reaches the parent).
  void Click();
  // The picture a push button shows (beside its text, if it has one); a null image removes it.
  // It can be swapped at any time, as a play button turns into a pause button.
  void SetIcon(const QPixmap& icon);
  // The key of the picture shown now (QPixmap::cacheKey), 0 when none.
  qint64 GetIconKey() const { return m_iconKey; }
  QAbstractButton* Button() const;

 private:
  qint64 m_iconKey = 0;
};

// What a push button, check box or radio button of that size takes beside its text, as its style
// draws it: a push button's bevel and margins, a box's tick and the gap after it. Its text needs
// this much more room, across and down, to show whole.
QSize ButtonRoomBesideText(const QAbstractButton* button, const QSize& size);

inline constexpr int CB_ERR = -1;
inline constexpr int LB_ERR = -1;

class CComboBox : public CWnd {
 public:
  BOOL Create(CWnd* parent, UINT id, const QRect& rect, bool editable = false);
  int AddString(const QString& text);
  int InsertString(int index, const QString& text);
  int DeleteString(int index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);  // -1 clears the selection
  QString GetLBText(int index) const;
  int FindStringExact(int start, const QString& text) const;
  int SelectString(int start, const QString& text);
  void SetItemData(int index, std::intptr_t data);
  std::intptr_t GetItemData(int index) const;
  void SetWindowText(const QString& text) override;  // the edit part of an editable combo
  QString GetWindowText() const override;
  QComboBox* Combo() const;
};

class CListBox : public CWnd {
 public:
  BOOL Create(CWnd* parent, UINT id, const QRect& rect);
  int AddString(const QString& text);
  int InsertString(int index, const QString& text);
  int DeleteString(int index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  QString GetText(int index) const;
  int FindStringExact(int start, const QString& text) const;
  void SetTopIndex(int index);
  QListWidget* List() const;
};

// Column formats and extended styles of list controls.
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;
inline constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
inline constexpr DWORD LVS_EX_CHECKBOXES = 0x0004;  // a check box before each row's first cell
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;
inline constexpr DWORD LVS_EX_FLATSB = 0x0100;

// The alignment of a column format (LVCFMT_*), vertically centred.
Qt::Alignment AlignmentOfFormat(int format);

// The look of a report list: selected rows, shading of odd rows (counting from 0) and the
// background. Colours are COLORREF values.
struct ReportTheme {
  COLORREF background = RGB(255, 255, 255);
  COLORREF text = RGB(0, 0, 0);
  COLORREF selectedBack = RGB(255, 255, 203);
  COLORREF selectedText = RGB(0, 0, 0);
  std::optional<COLORREF> oddRowBack;
};

// Report-style list: rows and columns with per-cell text, colours and icons.
class CListCtrl : public CWnd {
 public:
  BOOL Create(CWnd* parent, UINT id, const QRect& rect);

  int InsertColumn(int column, const QString& heading, int format = LVCFMT_LEFT, int width = 80);
  BOOL DeleteColumn(int column);
  int GetColumnCount() const;
  BOOL SetColumnWidth(int column, int width);
  int GetColumnWidth(int column) const;
  // Whether the user may resize the column with the mouse.
  void SetColumnResizable(int column, bool resizable);
  void SetExtendedStyle(DWORD styles);  // ORed into the current ones
  DWORD GetExtendedStyle() const { return m_exStyle; }

  int InsertItem(int row, const QString& text);
  BOOL DeleteItem(int row);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  BOOL SetItemText(int row, int column, const QString& text);
  QString GetItemText(int row, int column) const;
  BOOL SetItemData(int row, std::intptr_t data);
  std::intptr_t GetItemData(int row) const;
  // The row's check box (lists with LVS_EX_CHECKBOXES).
  BOOL SetCheck(int row, BOOL checked = TRUE);
  BOOL GetCheck(int row) const;
  void SetImageList(const CImageList* images);
  BOOL SetItemImage(int row, int column, int image);

  int GetSelectedRow() const;  // -1 when none
  void SetSelectedRow(int row);
  void EnsureVisible(int row);
  // The rectangle of a cell in the control's client coordinates.
  QRect GetCellRect(int row, int column) const;
  void SetScrollBarsVisible(bool horizontal, bool vertical);

  // Per-cell colours; a cell without its own colours is drawn with the list's defaults.
  void SetCellColors(int row, int column, COLORREF text, COLORREF back);
  void ClearCellColors();
  // The colours a cell is drawn with: a subclass may decide (the base answers what
  // SetCellColors stored, or false for the defaults).
  virtual bool GetCellColors(int row, int column, COLORREF& text, COLORREF& back) const;

  void SetReportTheme(const ReportTheme& theme);
  QTableWidget* Table() const;

 protected:
  // The table widget of a list, without notifications or cell painting of its own.
  static QTableWidget* CreateTable(CWnd* parent, const QRect& rect);
  const CImageList* GetImageList() const { return m_images; }

 private:
  // Gives the row's first cell its check box, unchecked, unless it has one.
  void MakeCheckable(int row);

  DWORD m_exStyle = 0;
  const CImageList* m_images = nullptr;
  std::map<std::pair<int, int>, std::pair<COLORREF, COLORREF>> m_cellColors;
};

class CProgressCtrl : public CWnd {
 public:
  BOOL Create(CWnd* parent, UINT id, const QRect& rect);
  void SetRange(int lower, int upper);
  int SetPos(int pos);  // answers the previous position
  int GetPos() const;
  // The colour of the filled part (the style's own until set).
  void SetBarColor(COLORREF color);
  std::optional<COLORREF> GetBarColor() const { return m_barColor; }
  QProgressBar* Bar() const;

 private:
  std::optional<COLORREF> m_barColor;
};

// Slider codes in the low word of WM_HSCROLL / WM_VSCROLL (the position in the high word).
inline constexpr UINT TB_LINEUP = 0;
inline constexpr UINT TB_LINEDOWN = 1;
inline constexpr UINT TB_PAGEUP = 2;
inline constexpr UINT TB_PAGEDOWN = 3;
inline constexpr UINT TB_THUMBPOSITION = 4;
inline constexpr UINT TB_THUMBTRACK = 5;
inline constexpr UINT TB_TOP = 6;
inline constexpr UINT TB_BOTTOM = 7;
inline constexpr UINT TB_ENDTRACK = 8;

class CSliderCtrl : public CWnd {
 public:
  BOOL Create(CWnd* parent, UINT id, const QRect& rect, bool vertical = false);
  void SetRange(int lower, int upper);
  void SetPos(int pos);
  int GetPos() const;
  void SetTicFreq(int frequency);
  QSlider* Slider() const;
};

// Dotted IPv4 address entry.
class CIPAddressCtrl : public CWnd {
 public:
  BOOL Create(CWnd* parent, UINT id, const QRect& rect);
  void SetAddress(std::uint32_t address);  // host order: the first field in the high byte
  void SetAddress(int f0, int f1, int f2, int f3);
  // Answers the number of fields filled in (4 for a complete address).
  int GetAddress(std::uint32_t& address) const;
  void ClearAddress();
  bool IsBlank() const;
  QLineEdit* LineEdit() const;
};

class CTreeCtrl : public CWnd {
 public:
  using Item = QTreeWidgetItem*;
  BOOL Create(CWnd* parent, UINT id, const QRect& rect);
  Item InsertItem(const QString& text, Item parent = nullptr);
  void DeleteAllItems();
  Item GetSelectedItem() const;
  void SelectItem(Item item);
  QString GetItemText(Item item) const;
  void SetItemData(Item item, std::intptr_t data);
  std::intptr_t GetItemData(Item item) const;
  void Expand(Item item, bool expand = true);
  QTreeWidget* Tree() const;
};

// What a file or folder picker is asked.
struct PickerRequest {
  enum class Kind { OpenFile, SaveFile, Folder } kind = Kind::OpenFile;
  QString title;
  QString initialPath;
  QString filter;  // Qt filter text, for example "Log files (*.DAT);;All files (*)"
  // Save pickers only: the extension (without its dot) a chosen name without one receives;
  // empty leaves the name as chosen.
  QString defaultSuffix;
  QWidget* parent = nullptr;
};
// Every file and folder picker of the program goes through this one function; answers the
// chosen path or nothing when the user cancelled. Tests install an answering stand-in.
using PickerFunction = std::function<std::optional<QString>(const PickerRequest&)>;
std::optional<QString> PickPath(const PickerRequest& request);
// Installs the picker (null: the desktop's dialogs) and answers the previous one.
PickerFunction SetPickerFunction(PickerFunction picker);
// The path with ".<suffix>" added when its file name has no '.' of its own, as a save picker
// with that default suffix answers; the path unchanged when the suffix is empty.
QString WithDefaultSuffix(const QString& path, const QString& suffix);

// A line edit with a button that opens a file or folder picker; the choice goes into the edit.
class CBrowseEdit : public CWnd {
 public:
  BOOL Create(CWnd* parent, UINT id, const QRect& rect, PickerRequest::Kind kind = PickerRequest::Kind::OpenFile);
  void SetPickerKind(PickerRequest::Kind kind) { m_kind = kind; }
  void SetFilter(const QString& filter) { m_filter = filter; }
  // The extension a save picker adds to a chosen name without one (empty: none, the default).
  void SetDefaultSuffix(const QString& suffix) { m_defaultSuffix = suffix; }
  void SetWindowText(const QString& text) override;
  QString GetWindowText() const override;
  // Opens the picker as the button does.
  void Browse();
  QLineEdit* LineEdit() const;

 private:
  friend std::unique_ptr<CWnd> CreateControl(const DialogControl&, CWnd*, const QRect&);
  PickerRequest::Kind m_kind = PickerRequest::Kind::OpenFile;
  QString m_filter;
  QString m_defaultSuffix;
};
