/*
 * Lets the user switch the receiver to a correction satellite and manage one satellite of their
 * own. Both dialogs hold a reference to the same CCorvantaSatIds: the list pane writes the ids of
 * listed satellites into it and reads them back for rows the list left empty, while the define
 * pane keeps the user-defined id that the last such row asks for. Commands leave through the
 * CorvantaSender given at construction. Answers come back separately, through RebuildList and
 * OnDefineReply, so marks set by a click stand only until the next list rebuilds the rows.
 */
#include "views/CorvantaSatellites.h"

#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>

#include "controls/ReportTheme.h"
#include "shell/ShellIds.h"
#include "messages/ByteCodec.h"
#include "messages/KivoCVSATLIST1B.h"
#include "toolkit/Draw.h"
#include "views/base/ViewGuard.h"
#include "views/base/ViewText.h"

namespace {

constexpr COLORREF kIconMask = RGB(255, 0, 255);

}  // namespace

// ---------------------------------------------------------------------------------------------

CCorvantaPaneLocation::CCorvantaPaneLocation(CCorvantaSatIds& ids, CorvantaSender send)
    : CDialog(IDD), m_ids(ids), m_send(std::move(send)) {
  OnNotify(NM_CLICK, IDC_REPORT, [this](NMHDR* notify) { return OnReportItemClick(notify); });
}

// The report refers to the icons: the window goes first.
CCorvantaPaneLocation::~CCorvantaPaneLocation() { DestroyWindow(); }

void CCorvantaPaneLocation::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_REPORT, m_wndReport);
}

BOOL CCorvantaPaneLocation::OnInitDialog() {
  // The base call comes first: it runs DoDataExchange, which ties m_wndReport to the dialog's
  // control, and everything below needs that control.
  CDialog::OnInitDialog();
  RunGuarded(this, "CCorvantaPaneLocation::OnInitDialog", [&] {
    m_wndReport.SetPaintManager(new CReportThemePaintManager(FALSE));
    m_icons = CImageList(QString("IDB_REPORTSTATUS_ICONS"), 13, 13, kIconMask);
    m_wndReport.SetImageList(&m_icons);
    struct Column {
      const char* caption;
      int width;
      int alignment;
    };
    // The order must match the COLUMN_ enum and the items AddRow adds. The loop passes i as the
    // item index, and the click handler compares that index with COLUMN_SELECT, which is 4.
    const Column columns[] = {{"ID", 90, DT_RIGHT},     {"Angle", 90, DT_RIGHT},   {"Longitude", 90, DT_RIGHT},
                              {"In-Use", 90, DT_CENTER}, {"Select", 120, DT_CENTER}};
    for (int i = 0; i < static_cast<int>(std::size(columns)); ++i) {
      CXTPReportColumn* column = m_wndReport.AddColumn(new CXTPReportColumn(i, columns[i].caption, columns[i].width, TRUE));
      column->SetHeaderAlignment(columns[i].alignment);
      column->SetAlignment(columns[i].alignment);
    }
    for (int row = 0; row < CORVANTA_SAT_ROW_COUNT; ++row) {
      // These first rows already answer clicks although they show no real data. Being Spare, they
      // are resolved through the id table by position: the row captioned "3" has index 2 and, with
      // the default table, asks for 525.
      AddRow(new CCorvantaSatRecord(CCorvantaSatRecord::Kind::Spare, 0), QString::number(row + 1), "n/a", "XXXX",
             ICON_NOT_IN_USE, false);
    }
    AddAutoRow();
    m_wndReport.Populate();
  });
  return TRUE;
}

// Adds the five cells in COLUMN_ order, because the click handler later fetches them by those
// numbers. The report takes over the record allocated by the caller. Nothing is populated here, so
// each caller must call Populate once its rows are in.
CCorvantaSatRecord* CCorvantaPaneLocation::AddRow(CCorvantaSatRecord* record, const QString& id, const QString& angle,
                                                  const QString& longitude, int icon, bool checked) {
  record->AddItem(new CXTPReportRecordItemText(id));
  record->AddItem(new CXTPReportRecordItemText(angle));
  record->AddItem(new CXTPReportRecordItemText(longitude));
  CXTPReportRecordItem* inUse = record->AddItem(new CXTPReportRecordItemText);
  inUse->SetIconIndex(icon);
  inUse->SetEditable(FALSE);
  CXTPReportRecordItem* select = record->AddItem(new CXTPReportRecordItemText);
  select->HasCheckbox(TRUE);
  select->SetChecked(checked ? TRUE : FALSE);
  m_wndReport.AddRecord(record);
  return record;
}

void CCorvantaPaneLocation::AddAutoRow() {
  // Icon -1 leaves the In-Use cell without an icon, and the click handler passes over this row
  // when it resets the others, so it stays that way.
  AddRow(new CCorvantaSatRecord(CCorvantaSatRecord::Kind::Auto, 0), "Auto", "", "", -1, false);
}

// Works in two passes, since a row's icon depends on whether any block in the whole list is
// selected, and that is known only after the last one. An empty list gives seven spare rows and
// the Auto row, and answers 0.
int CCorvantaPaneLocation::RebuildList(const CKivoCVSATLIST1B& list, unsigned statusChannel) {
  m_wndReport.ResetContent();
  const int count = list.GetSatBlockCount();
  int selected = -1, tracked = -1;
  for (int i = 0; i < count; ++i) {
    const CvSatBlock* block = list.GetSatBlock(i);
    // Bit 0x10 of the mode marks the user's selection. If several blocks carry it, the last one
    // wins, as it does for blocks that share the tracked id.
    if (block->GetMode() & 0x10) selected = i;
    if (block->GetSatId() == statusChannel) tracked = i;
    // The table keeps the first seven rows' ids; later satellites keep theirs in their rows.
    if (i < CORVANTA_SAT_ROW_COUNT) m_ids.m_anCorvantaSatIds[static_cast<std::size_t>(i)] = block->GetSatId();
  }
  for (int j = 0; j < count; ++j) {
    const CvSatBlock* block = list.GetSatBlock(j);
    int icon = ICON_NOT_IN_USE;
    // A selection hides the tracked mark. With tracked = 1 and selected = 2 only row 2 gets an
    // icon and a check; with selected = -1 row 1 gets ICON_TRACKED and the check instead.
    if (j == selected) icon = ICON_SELECTED;
    else if (j == tracked && selected < 0) icon = ICON_TRACKED;
    AddRow(new CCorvantaSatRecord(CCorvantaSatRecord::Kind::Listed, block->GetSatId()), ViewText(FormatString("%3d", block->GetSatId())),
           ViewText("<" + FormatString("%3d", block->GetLook())), ViewText(FormatString("%4.1f", block->GetLongitude())), icon,
           icon != ICON_NOT_IN_USE);
  }
  // Must follow the listed rows directly, because a spare row finds its table entry by its own
  // position. This call also populates the report for the rows added above.
  AddSpareRows(count);
  if (selected >= 0) return list.GetSatBlock(selected)->GetSatId();
  if (tracked >= 0) return list.GetSatBlock(tracked)->GetSatId();
  return 0;
}

void CCorvantaPaneLocation::AddSpareRows(int from) {
  // With five satellites listed this adds rows 5 and 6: row 5 stands for table entry 5, which the
  // short list left untouched, and row 6 for the user-defined satellite. With seven or more listed
  // it adds no spare row.
  for (int row = from; row < CORVANTA_SAT_ROW_COUNT; ++row) {
    AddRow(new CCorvantaSatRecord(CCorvantaSatRecord::Kind::Spare, 0), "User", "n/a", "n/a", ICON_NOT_IN_USE, false);
  }
  AddAutoRow();
  m_wndReport.Populate();
}

void CCorvantaPaneLocation::ShowNoList() {
  m_wndReport.ResetContent();
  AddAutoRow();
  m_wndReport.Populate();
}

// Listed rows carry their own id, so satellites beyond the seven table entries can be chosen too.
// Spare rows are looked up at the time of the click, so the last one follows m_nDefinedSatId
// without a rebuild. The Auto row gives 0.
int CCorvantaPaneLocation::RowSatId(const CCorvantaSatRecord& record) const {
  switch (record.GetKind()) {
    case CCorvantaSatRecord::Kind::Listed: return record.GetSatId();
    case CCorvantaSatRecord::Kind::Spare: {
      const int row = record.GetIndex();
      if (row == CORVANTA_SAT_ROW_COUNT - 1) return m_ids.m_nDefinedSatId;
      return row >= 0 && row < CORVANTA_SAT_ROW_COUNT ? m_ids.m_anCorvantaSatIds[static_cast<std::size_t>(row)] : 0;
    }
    case CCorvantaSatRecord::Kind::Auto: break;
  }
  return 0;
}

LRESULT CCorvantaPaneLocation::OnReportItemClick(NMHDR* notify) {
  RunGuarded(this, "CCorvantaPaneLocation::OnReportItemClick", [&] {
    const auto* click = reinterpret_cast<const XTP_NM_REPORTRECORDITEM*>(notify);
    // Only the Select column acts; a click elsewhere in a row changes nothing. These returns leave
    // the lambda, and the handler still answers 0.
    if (!click || !click->pRecord || !click->pColumn || click->pColumn->GetItemIndex() != COLUMN_SELECT) return;
    if (m_wndReport.GetRecordCount() == 0) return;
    const auto* clicked = dynamic_cast<const CCorvantaSatRecord*>(click->pRecord);
    if (!clicked) return;
    CXTPReportRecord* autoRow = nullptr;
    // Clears every satellite row so that at most one ends up marked. The Auto row is only
    // remembered, because whether its check changes depends on what was clicked.
    for (int r = 0; r < m_wndReport.GetRecordCount(); ++r) {
      auto* record = dynamic_cast<CCorvantaSatRecord*>(m_wndReport.GetRecord(r));
      if (!record) continue;
      if (record->GetKind() == CCorvantaSatRecord::Kind::Auto) {
        autoRow = record;
        continue;
      }
      record->GetItem(COLUMN_IN_USE)->SetIconIndex(ICON_NOT_IN_USE);
      record->GetItem(COLUMN_SELECT)->SetChecked(FALSE);
    }
    if (clicked->GetKind() == CCorvantaSatRecord::Kind::Auto) {
      m_send("[CORVANTAALTSAT]OFF\r\n");
      if (autoRow) autoRow->GetItem(COLUMN_SELECT)->SetChecked(TRUE);
    } else if (const int id = RowSatId(*clicked); id != 0) {
      m_send("[CORVANTAALTSAT]ON," + FormatString("%d\r\n", id));
      clicked->GetItem(COLUMN_IN_USE)->SetIconIndex(ICON_SELECTED);
      clicked->GetItem(COLUMN_SELECT)->SetChecked(TRUE);
      if (autoRow) autoRow->GetItem(COLUMN_SELECT)->SetChecked(FALSE);
    }
    // A row without a satellite sends nothing: the rows stay cleared, the Auto row as it was.
    m_wndReport.Populate();
  });
  return 0;
}

// ---------------------------------------------------------------------------------------------

CCorvantaPaneDefineSatellite::CCorvantaPaneDefineSatellite(CCorvantaSatIds& ids, CorvantaSender send)
    : CDialog(IDD), m_ids(ids), m_send(std::move(send)) {
  OnCommand(IDOK, [this] { OnBnClickedOk(); });
  OnCommand(IDC_RETRIEVE, [this] { OnBnClickedRetrieve(); });
}

void CCorvantaPaneDefineSatellite::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SAT_ID, m_editSatId);
  DDX_Control(pDX, IDC_FREQUENCY, m_editFrequency);
}

// The Delete button and the Escape key both come as IDCANCEL; only the button carries its own
// window, so Escape can never delete the receiver's satellite.
LRESULT CCorvantaPaneDefineSatellite::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Both sources of IDCANCEL end here, whether or not something was deleted, so CDialog never gets
  // to handle it.
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    const CWnd* button = GetDlgItem(IDCANCEL);
    if (lParam != 0 && button && lParam == HandleToLParam(button->GetSafeHwnd())) OnBnClickedDelete();
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CCorvantaPaneDefineSatellite::Refuse(const std::string& text) { MessageBox(GetSafeHwnd(), text, MESSAGE_BOX_CAPTION, MB_OK); }

// Keeps the raw text in m_strSatId and answers the parsed id. Since valid ids start at 320, 0 is
// free to mean "refused"; the user has then already seen the message, and callers just return.
int CCorvantaPaneDefineSatellite::TypedSatId() {
  m_strSatId = GetDlgItemText(IDC_SAT_ID);
  const int id = StringToInt(m_strSatId.toStdString());
  if (id >= CORVANTA_SAT_ID_MIN && id <= CORVANTA_SAT_ID_MAX) return id;
  Refuse(FormatString("Please Enter a Satellite ID between %u and %u and try again", static_cast<unsigned>(CORVANTA_SAT_ID_MIN),
                      static_cast<unsigned>(CORVANTA_SAT_ID_MAX)));
  return 0;
}

bool CCorvantaPaneDefineSatellite::IsValidFrequency(const QString& text) {
  // Accepts "1545.5350", "5." and ".5"; refuses an empty text, signs, exponents such as "1e3" and
  // a decimal comma. "0.0" fits the pattern and is turned down by the value > 0 test below.
  static const QRegularExpression decimal("^(\\d+\\.?\\d*|\\.\\d+)$");
  if (!decimal.match(text).hasMatch()) return false;
  bool ok = false;
  const double value = text.toDouble(&ok);  // QString::toDouble reads the C locale's point
  return ok && value > 0;
}

void CCorvantaPaneDefineSatellite::OnBnClickedOk() {
  const int id = TypedSatId();
  if (!id) return;
  // Tested before the general "another satellite" case, which would otherwise catch the same id
  // and tell the user to delete it. With 400 defined, typing 400 stops here and typing 500 stops
  // at the next test.
  if (id == m_ids.m_nDefinedSatId) {
    Refuse(FormatString("Satellite %u is already defined. You need take no further action to use it :)", static_cast<unsigned>(id)));
    return;
  }
  if (m_ids.m_nDefinedSatId != 0) {
    Refuse(FormatString("Another Satellite, with ID %u is already defined. Please delete that one before defining a new one :(",
                        static_cast<unsigned>(m_ids.m_nDefinedSatId)));
    return;
  }
  m_strFrequency = GetDlgItemText(IDC_FREQUENCY).trimmed();
  if (!IsValidFrequency(m_strFrequency)) {
    Refuse("Please Enter the Frequency as a positive decimal number (such as 1545.5350) and try again");
    return;
  }
  // The receiver learns of the parsed id, never of what else was typed; its reply sets the
  // defined satellite.
  m_send(FormatString("[DEFINECVSAT]DEFINE,%d,", id) + m_strFrequency.toStdString() + "\r\n" + "\r\n");
}

void CCorvantaPaneDefineSatellite::OnBnClickedDelete() {
  const int id = TypedSatId();
  if (!id) return;
  if (id != m_ids.m_nDefinedSatId) {
    Refuse(FormatString("Satellite %u is already defined. You must delete that one :(", static_cast<unsigned>(m_ids.m_nDefinedSatId)));
    return;
  }
  m_strFrequency = GetDlgItemText(IDC_FREQUENCY);
  // The second line is the same query Retrieve sends, so the receiver is also asked what is
  // defined after the deletion.
  m_send("[DEFINECVSAT]DELETE\r\n[DEFINECVSAT]\r\n");
  // Reset without waiting for the reply, so a Save right afterwards is not refused because of the
  // deleted satellite.
  m_ids.m_nDefinedSatId = 0;
  SetDlgItemText(IDC_FREQUENCY, QString());
  SetDlgItemText(IDC_SAT_ID, QString());
}

void CCorvantaPaneDefineSatellite::OnBnClickedRetrieve() {
  // Emptied first so that old values are not taken for the answer; OnDefineReply fills the boxes.
  // The shared defined id stays as it is until then.
  SetDlgItemText(IDC_FREQUENCY, QString());
  SetDlgItemText(IDC_SAT_ID, QString());
  m_send("[DEFINECVSAT]\r\n");
}

void CCorvantaPaneDefineSatellite::OnDefineReply(const std::string& text) {
  std::string action = GetAsciiField(text, 0);
  std::transform(action.begin(), action.end(), action.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const std::string id = GetAsciiField(text, 1), frequency = GetAsciiField(text, 2);
  // "DEFINE,400,1545.5350" fills both boxes and sets the defined id to 400. The action's case does
  // not matter. A reply that fits neither branch, such as DEFINE without a frequency, leaves boxes
  // and id untouched.
  if (action == "DEFINE" && !id.empty() && !frequency.empty()) {
    SetDlgItemText(IDC_SAT_ID, ViewText(id));
    SetDlgItemText(IDC_FREQUENCY, ViewText(frequency));
    m_ids.m_nDefinedSatId = StringToInt(id);
  } else if ((action == "DELETE" || action == "NONE") && id.empty() && frequency.empty()) {
    SetDlgItemText(IDC_SAT_ID, QString());
    SetDlgItemText(IDC_FREQUENCY, QString());
    m_ids.m_nDefinedSatId = 0;
  }
}
