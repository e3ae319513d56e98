/*
 * Shows decoded channel status in three lists, GPS, GLONASS and SBAS, with one row per satellite
 * and seven columns per signal group. ProcRxMessage decodes a packet; ShowMessage then finds each
 * satellite's row, picks one channel for each group and has WriteChannel fill the cells, after
 * which rows without a satellite are released for reuse. m_aRowSlots runs parallel to the list
 * rows, so the two are cleared together. m_anDisplay holds the visibility choices, which
 * OnDisplayOptions edits and ApplyColumnVisibility turns into shown or hidden columns.
 */
#include "views/NewMessageViewChannelStatus.h"

#include <optional>
#include <stdexcept>

#include "io/TVXVeviROPacket.h"
#include "messages/KivoCHNLSTATUS1B.h"
#include "toolkit/Menu.h"
#include "views/MessageViewChnlstatus1bDisplayOption.h"
#include "views/base/ViewGuard.h"

namespace {

constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kDarkGreen = 0x00A000;
constexpr COLORREF kLightGrey = 0xF5F5F5;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0;

// Indexed by the reported state number, so the order is fixed: 2 is "SGDF", 21 "FRMS", 24 "LOCK".
// StateColour switches on the same numbers and ClaimOf ranks channels by them.
constexpr const char* kStateNames[] = {"IDLE", "INVD", "SGDF", "FRQF", "BTSF", "WAIT", "STRT", "STRD", "MOVE",
                                       "HAND", "NCHS", "SGDR", "COHS", "FREQ", "YPIN", "YYIN", "AFCI", "AFCP",
                                       "AFCC", "NCHC", "BTSP", "FRMS", "CSTS", "WCDE", "LOCK", "COHY", "NOIS"};
constexpr int kNamedStates = static_cast<int>(std::size(kStateNames));

// The position of a name is the group number the two signal group methods return. The SBAS list
// uses the GPS names.
constexpr const char* kGpsSignals[] = {"L1CA", "L1P1", "L2", "L2C", "L5"};
constexpr const char* kGlonassSignals[] = {"G1C", "G2C", "G1P", "G2P"};
// CH, ST, C/No, CR, MP, AL and TM, after the three satellite columns. A cell's column is 3 + 7 *
// group + sub: ST of group 2 is 3 + 14 + 1 = 18.
constexpr int kSubColumns = 7;
constexpr int kDefaultSubColumnWidth = 40;

// The ST cell's background of a named state; nothing for a state shown on the group's own.
std::optional<COLORREF> StateColour(int state) {
  switch (state) {
    case 2: case 3: case 4: return kRed;
    case 21: return kGreen;
    case 23: case 24: case 25: return kDarkGreen;
    default: return std::nullopt;
  }
}

// Which shaded columns a list has: groups 0, 2 and 4 of the GPS and SBAS lists, 0 and 1 of GLONASS.
bool GroupShaded(int list, int group) {
  return list == CNewMessageViewChannelStatus::LIST_GLONASS ? group <= 1 : group % 2 == 0;
}

// How strongly a channel claims its group's cells: a named state beats a channel without one, a
// higher named state a lower one. -1: nothing chosen yet.
int ClaimOf(int state) { return state < kNamedStates ? 1 + state : 0; }

}  // namespace

CNewMessageViewChannelStatus::CNewMessageViewChannelStatus(CWnd* parent) : CMessageViewBase(IDD, parent) {
  OnMessage(WM_DOCKPANE_NOTIFY, [this](WPARAM w, LPARAM l) { return OnDockingPaneNotify(w, l); });
  OnCommand(ID_CHANNEL_STATUS_OPTIONS, [this] { OnDisplayOptions(); });
  CreateView(VIEW_WINDOW_STYLE, QRect(0, 0, 100, 100), parent);
  AddMessage("[CHNLSTATUS1B]");
  CreatePanes();
}

// The lists' widgets live in the panes of the manager, and both go with the view's window.
CNewMessageViewChannelStatus::~CNewMessageViewChannelStatus() { DestroyWindow(); }

void CNewMessageViewChannelStatus::DoDataExchange(CDataExchange* pDX) {
  CMessageViewBase::DoDataExchange(pDX);
  CDockingPaneWnd::BindLists(pDX, ListPanes());
}

CListCtrlEx& CNewMessageViewChannelStatus::GetList(int list) {
  switch (list) {
    case LIST_GPS: return m_wndGpsList;
    case LIST_GLONASS: return m_wndGlonassList;
    case LIST_SBAS: return m_wndSbasList;
    default: throw std::out_of_range("channel status list");
  }
}

// The low seven bits name the signal, and the top bit matters for signal 13 alone: code 13 goes to
// group 0 (L1CA), code 141, which is 13 with the top bit set, to group 1 (L1P1). -1 makes
// ShowMessage skip the channel.
int CNewMessageViewChannelStatus::GpsSignalGroup(std::uint8_t code) {
  switch (code & 0x7F) {
    case 3: return 0;
    case 13: return (code & 0x80) ? 1 : 0;
    case 11: case 15: case 17: return 1;
    case 12: case 14: case 16: return 2;
    case 5: case 6: return 3;
    case 2: case 7: case 8: return 4;
    default: return -1;
  }
}

// Signals 26 to 29 become groups 0 to 3, so 28 gives 2, the G1P columns. The top bit is ignored.
int CNewMessageViewChannelStatus::GlonassSignalGroup(std::uint8_t code) {
  const int signal = code & 0x7F;
  return signal >= 26 && signal <= 29 ? signal - 26 : -1;
}

const char* CNewMessageViewChannelStatus::StateName(int state) {
  return state >= 0 && state < kNamedStates ? kStateNames[state] : nullptr;
}

BOOL CNewMessageViewChannelStatus::OnInitDialog() {
  CMessageViewBase::OnInitDialog();
  RunGuarded(this, "CNewMessageViewChannelStatus::OnInitDialog()", [this] {
    for (int list = LIST_GPS; list <= LIST_SBAS; ++list) {
      CListCtrlEx& ctrl = GetList(list);
      ctrl.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_FLATSB);
      // The column arithmetic elsewhere relies on this insertion order: PRN, AZ and EL first, then
      // seven columns for each group.
      int column = 0;
      for (const char* heading : {"PRN", "AZ", "EL"}) ctrl.InsertColumn(column++, heading, LVCFMT_CENTER, 40);
      for (int group = 0; group < GroupCount(list); ++group) {
        const char* signal = list == LIST_GLONASS ? kGlonassSignals[group] : kGpsSignals[group];
        ctrl.InsertColumn(column++, QString("CH (%1)").arg(signal), LVCFMT_CENTER, 70);
        ctrl.InsertColumn(column++, "ST", LVCFMT_CENTER, list == LIST_GLONASS ? 50 : 40);
        ctrl.InsertColumn(column++, "C/No", LVCFMT_CENTER, 50);
        ctrl.InsertColumn(column++, "CR", LVCFMT_CENTER, 50);
        ctrl.InsertColumn(column++, "MP", LVCFMT_CENTER, 40);
        ctrl.InsertColumn(column++, "AL", LVCFMT_CENTER, 40);
        ctrl.InsertColumn(column++, "TM", LVCFMT_CENTER, 40);
      }
      ctrl.FreezeAllColumns();
    }
    // All entries start as shown except five: 4, 11 and 18 are the MP column of GPS, GLONASS and
    // SBAS (0 + 4, 7 + 4, 14 + 4), 25 and 34 the L5 group of GPS and SBAS (21 + 4, 30 + 4).
    m_anDisplay.fill(1);
    for (int hidden : {4, 11, 18, 25, 34}) m_anDisplay[static_cast<std::size_t>(hidden)] = 0;
    ResetRows();
    ApplyColumnVisibility();
    ApplyColumnColours();
  });
  return TRUE;
}

// The same table binds the controls, lays out the panes and attaches the lists, which keeps the
// three in agreement.
std::vector<CDockingPaneWnd::ListPane> CNewMessageViewChannelStatus::ListPanes() {
  return {{IDP_GPS, IDC_GPS_LIST, &m_wndGpsList, {1200, 800}},
          {IDP_GLONASS, IDC_GLONASS_LIST, &m_wndGlonassList, {900, 600}},
          {IDP_SBAS, IDC_SBAS_LIST, &m_wndSbasList, {900, 400}}};
}

// The menu button carries the display options.
void CNewMessageViewChannelStatus::CreatePanes() {
  m_paneManager.InstallListColumn(this, ListPanes(), PANE_OPTION_REFRESH_BUTTON | PANE_OPTION_MENU_BUTTON);
}

LRESULT CNewMessageViewChannelStatus::OnDockingPaneNotify(WPARAM code, LPARAM record) {
  // What the record points to depends on the code: the pane itself on show, a notify record on
  // refresh, a click record for the context menu.
  switch (code) {
    case DOCKPANE_NOTIFY_SHOWWINDOW:
      CDockingPaneWnd::AttachList(reinterpret_cast<CDockingPane*>(record), ListPanes());
      return TRUE;
    case DOCKPANE_NOTIFY_REFRESH: {
      const CDockingPane* pane = reinterpret_cast<const DOCKPANE_NOTIFY_RECORD*>(record)->pPane;
      if (!pane || !pane->GetChild()) return FALSE;
      const UINT id = pane->GetID();
      // The pane ids have to be consecutive and in list order, since id - IDP_GPS becomes the list
      // number below. This check keeps that number in range.
      if (id < IDP_GPS || id > IDP_SBAS) return FALSE;
      AskReceiver(REFRESH_REQUEST);
      FreeRows(static_cast<int>(id - IDP_GPS));
      return FALSE;
    }
    case DOCKPANE_NOTIFY_CONTEXTMENU: {
      const auto* click = reinterpret_cast<const DOCKPANE_CLICK_RECORD*>(record);
      if (click->pPane && click->pPane->GetID() >= IDP_GPS && click->pPane->GetID() <= IDP_SBAS)
        TrackPopupMenu(IDR_CHANNEL_STATUS_MENU, 0, click->pt, this);
      return TRUE;
    }
    case DOCKPANE_NOTIFY_ACTION: return TRUE;
    default: return FALSE;
  }
}

// Slot r describes list row r, so both are emptied together and rows are handed out from 0 again.
void CNewMessageViewChannelStatus::FreeRows(int list) {
  m_aRowSlots[static_cast<std::size_t>(list)].fill(ChnlRowSlot{});
  GetList(list).DeleteAllItems();
}

void CNewMessageViewChannelStatus::ResetRows() {
  for (int list = LIST_GPS; list <= LIST_SBAS; ++list) FreeRows(list);
}

// No channel the receiver reported is known to track now: the lists empty, colours and all.
void CNewMessageViewChannelStatus::OnNoLiveData(const QString&) {
  for (int list = LIST_GPS; list <= LIST_SBAS; ++list) GetList(list).ClearCellColors();
  ResetRows();
}

// The view subscribes to one message, so the keyword needs no check.
void CNewMessageViewChannelStatus::OnStreamStale(const std::string&, const QString& reason) { OnNoLiveData(reason); }

// Every row the list holds is searched, also those this very message added, so a satellite that
// comes twice in one message keeps one row.
int CNewMessageViewChannelStatus::FindOrAddRow(int list, int prn) {
  CListCtrlEx& ctrl = GetList(list);
  RowSlots& rowSlots = m_aRowSlots[static_cast<std::size_t>(list)];
  const int count = std::min(ctrl.GetItemCount(), MAX_ROWS);
  int row = -1, freeRow = -1;
  // Going from the bottom up leaves freeRow at the topmost free row. With PRN 5, free, 12, free in
  // rows 0 to 3, PRN 9 takes row 1.
  for (int r = count - 1; r >= 0; --r) {
    const ChnlRowSlot& slot = rowSlots[static_cast<std::size_t>(r)];
    if (slot.nPrn == prn) {
      row = r;
      break;
    }
    if (!slot.bInUse) freeRow = r;
  }
  if (row < 0) row = freeRow;
  if (row < 0) {
    row = ctrl.GetItemCount();
    // With every row taken the satellite is left out: ShowMessage skips it on -1.
    if (row >= MAX_ROWS) return -1;
    ctrl.InsertItem(row, QString());
  }
  // Seen, so that ReleaseUnseenRows keeps the row; in use, so that no later satellite of this
  // message is given it.
  rowSlots[static_cast<std::size_t>(row)] = {prn, true, true};
  return row;
}

// A row whose satellite was missing from the message stays in the list and only its slot becomes
// free, so the other satellites keep their row numbers. bSeen is cleared on each row, so a
// satellite has to be reported again in the next message to hold its place.
void CNewMessageViewChannelStatus::ReleaseUnseenRows() {
  for (int list = LIST_GPS; list <= LIST_SBAS; ++list) {
    RowSlots& rowSlots = m_aRowSlots[static_cast<std::size_t>(list)];
    const int count = std::min(GetList(list).GetItemCount(), MAX_ROWS);
    for (int r = 0; r < count; ++r) {
      ChnlRowSlot& slot = rowSlots[static_cast<std::size_t>(r)];
      if (!slot.bSeen) {
        slot.nPrn = -1;
        slot.bInUse = false;
      }
      slot.bSeen = false;
    }
  }
}

// A column shows if both its group and its kind are chosen: MP of GPS L5, column 3 + 7 * 4 + 4 =
// 35, needs entries 25 and 4 both non-zero. PRN, AZ and EL are not touched.
void CNewMessageViewChannelStatus::ApplyColumnVisibility() {
  for (int list = LIST_GPS; list <= LIST_SBAS; ++list) {
    CListCtrlEx& ctrl = GetList(list);
    ctrl.ThawAllColumns();
    for (int group = 0; group < GroupCount(list); ++group) {
      const bool groupShown = m_anDisplay[static_cast<std::size_t>(GroupEntry(list) + group)] != 0;
      for (int sub = 0; sub < kSubColumns; ++sub) {
        const int column = 3 + kSubColumns * group + sub;
        if (groupShown && m_anDisplay[static_cast<std::size_t>(SubColumnEntry(list) + sub)] != 0)
          ctrl.ShowColumn(column, kDefaultSubColumnWidth);
        else
          ctrl.HideColumn(column);
      }
    }
    ctrl.FreezeAllColumns();
  }
}

void CNewMessageViewChannelStatus::ApplyColumnColours() {
  for (int list = LIST_GPS; list <= LIST_SBAS; ++list) {
    for (int group = 0; group < GroupCount(list); ++group) {
      if (!GroupShaded(list, group)) continue;
      for (int sub = 0; sub < kSubColumns; ++sub) GetList(list).SetColumnColor(3 + kSubColumns * group + sub, kBlack, kLightGrey);
    }
  }
}

void CNewMessageViewChannelStatus::ProcRxMessage(CTVXVeviROPacket* packet) {
  if (packet->GetMessageName() != "[CHNLSTATUS1B]") return;
  CKivoCHNLSTATUS1B message;
  // A packet that does not decode leaves the lists as the last message filled them.
  if (!message.Decode(packet->GetDataPtr(), packet->GetLength())) return;
  ShowMessage(message);
}

void CNewMessageViewChannelStatus::ShowMessage(const CKivoCHNLSTATUS1B& message) {
  for (int list = LIST_GPS; list <= LIST_SBAS; ++list) {
    GetList(list).CommitCellUpdates();
    GetList(list).ClearCellColors();
  }
  ApplyColumnColours();
  // The claim of the channel whose cells a group of a row shows in this message.
  std::array<std::array<std::array<int, 5>, MAX_ROWS>, 3> claims;
  // -1 lies below the 0 that ClaimOf gives an unnamed state, so even such a channel can take an
  // untouched group.
  for (auto& rows : claims)
    for (auto& groups : rows) groups.fill(-1);

  for (int s = 0; s < message.GetSatBlockCount(); ++s) {
    const ChnlStatusSatBlock& sat = *message.GetSatBlock(s);
    int list = -1, row = -1;
    switch (sat.GetSatType()) {
      case 0: list = LIST_GPS; row = FindOrAddGpsRow(sat.GetPrn()); break;
      case 3: list = LIST_GLONASS; row = FindOrAddGlonassRow(sat.GetPrn()); break;
      case 2: list = LIST_SBAS; row = FindOrAddSbasRow(sat.GetPrn()); break;
      default: continue;
    }
    if (row < 0) continue;
    CListCtrlEx& ctrl = GetList(list);
    ctrl.SetCellText(row, 0, "%u", static_cast<unsigned>(sat.GetPrn()));
    ctrl.SetCellText(row, 1, "%u", static_cast<unsigned>(sat.GetAzimuth()));
    ctrl.SetCellText(row, 2, "%u", static_cast<unsigned>(sat.GetElevation()));
    for (int c = 0; c < sat.GetChnlBlockCount(); ++c) {
      const ChnlStatusChnlBlock& channel = *sat.GetChnlBlock(c);
      const int group = list == LIST_GLONASS ? GlonassSignalGroup(channel.GetCode()) : GpsSignalGroup(channel.GetCode());
      if (group < 0) continue;
      // All seven cells of a group come from one channel: the first of the highest named state,
      // else the first without a name.
      int& claim = claims[static_cast<std::size_t>(list)][static_cast<std::size_t>(row)][static_cast<std::size_t>(group)];
      // With states 21, 24 and 24 in one group the claims are 22, 25 and 25: the first two
      // channels write, the second over the first, and the third does not, as a tie keeps the
      // earlier one.
      const int mine = ClaimOf(channel.GetChannelState());
      if (mine <= claim) continue;
      claim = mine;
      WriteChannel(list, row, group, channel);
    }
  }
  // Which satellites are missing is known only after the whole message. Releasing inside the loop
  // would free the rows of satellites still to come.
  ReleaseUnseenRows();
  for (int list = LIST_GPS; list <= LIST_SBAS; ++list) GetList(list).BlankStaleCells();
}

void CNewMessageViewChannelStatus::WriteChannel(int list, int row, int group, const ChnlStatusChnlBlock& channel) {
  CListCtrlEx& ctrl = GetList(list);
  const int base = 3 + kSubColumns * group;
  const int state = channel.GetChannelState();
  // An unnamed state leaves the ST cell unwritten. It cannot follow a named one in the same group
  // and message, because its claim is lower, so these values never stand beside another channel's
  // state from this message.
  if (const char* name = StateName(state)) {
    ctrl.SetCellText(row, base + 1, "%s", name);
    const COLORREF groupBack = list != LIST_GLONASS && (group == 0 || group == 2) ? kLightGrey : kWhite;
    ctrl.SetCellColor(row, base + 1, kBlack, StateColour(state).value_or(groupBack));
  }
  // The raw value counts quarters, so 181 shows as 45.25; the next one counts hundredths, so 97
  // shows as 0.97.
  ctrl.SetCellText(row, base + 2, "%.2f", channel.GetCn0() / 4.0);
  ctrl.SetCellText(row, base + 3, "%.2f", channel.GetCostas() / 100.0);
  ctrl.SetCellText(row, base + 0, "%u", static_cast<unsigned>(channel.GetChannelNumber()));
  const int mp = channel.GetChnlMM();
  ctrl.SetCellText(row, base + 4, "%s", mp == 1 ? "-" : mp == 2 ? "+" : "0");
  const int al = channel.GetAllocation();
  ctrl.SetCellText(row, base + 5, "%s", al == 1 ? "N" : al == 2 ? "D" : al == 3 ? "C" : "0");
  ctrl.SetCellText(row, base + 6, "%d", static_cast<int>(channel.GetTimeout()));
}

void CNewMessageViewChannelStatus::OnDisplayOptions() {
  CMessageViewChnlstatus1bDisplayOption dialog(this);
  const auto entry = [this](int index) -> int& { return m_anDisplay[static_cast<std::size_t>(index)]; };
  // The loops below pair these arrays with m_anDisplay by index, so their order must match the
  // sub-columns and the signal names. Entries 0 to 6 are the GPS columns, 7 to 13 the GLONASS
  // columns, 21 to 25 the GPS groups and 26 to 29 the GLONASS groups.
  int* const gpsColumns[] = {&dialog.m_bGpsChannel,   &dialog.m_bGpsState,      &dialog.m_bGpsCn0,    &dialog.m_bGpsCostas,
                             &dialog.m_bGpsMultipath, &dialog.m_bGpsAllocation, &dialog.m_bGpsTimeout};
  int* const glonassColumns[] = {&dialog.m_bGlonassChannel,   &dialog.m_bGlonassState,      &dialog.m_bGlonassCn0,
                                 &dialog.m_bGlonassCostas,    &dialog.m_bGlonassMultipath, &dialog.m_bGlonassAllocation,
                                 &dialog.m_bGlonassTimeout};
  int* const gpsGroups[] = {&dialog.m_bL1CA, &dialog.m_bL1P1, &dialog.m_bL2, &dialog.m_bL2C, &dialog.m_bL5};
  int* const glonassGroups[] = {&dialog.m_bG1C, &dialog.m_bG2C, &dialog.m_bG1P, &dialog.m_bG2P};
  for (int i = 0; i < 7; ++i) *gpsColumns[i] = entry(i);
  for (int i = 0; i < 7; ++i) *glonassColumns[i] = entry(7 + i);
  for (int i = 0; i < 5; ++i) *gpsGroups[i] = entry(21 + i);
  for (int i = 0; i < 4; ++i) *glonassGroups[i] = entry(26 + i);
  // Up to here only the dialog's copies could change, so Cancel leaves the view's choices and rows
  // alone.
  if (dialog.DoModal() != IDOK) return;
  // The SBAS list follows the GPS/WAAS choices.
  for (int i = 0; i < 7; ++i) entry(i) = entry(14 + i) = *gpsColumns[i];
  for (int i = 0; i < 7; ++i) entry(7 + i) = *glonassColumns[i];
  for (int i = 0; i < 5; ++i) entry(21 + i) = entry(30 + i) = *gpsGroups[i];
  for (int i = 0; i < 4; ++i) entry(26 + i) = *glonassGroups[i];
  // The lists stay empty until the next message fills them under the new choice of columns.
  ResetRows();
  ApplyColumnVisibility();
  ApplyColumnColours();
}
