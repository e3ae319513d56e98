/*
 * Shows the receiver's satellite measurements in a GPS, a GLONASS and an SBAS list, mostly as
 * differences in metres from each satellite's own CA or G1C pseudorange. A "[MEAS1B]" or
 * "[MEAS2B]" packet is decoded, its blocks are sorted into per-satellite tables, and the used
 * records are written to the lists from the top. The tables are rebuilt for each message, while
 * the lists keep their rows and have leftover cells blanked. That needs a fixed order: commit the
 * lists' written cells, fill the tables, write the cells, then blank the stale ones.
 */
#include "views/NewMessageViewMeas1b.h"

#include <QTableWidget>

#include "io/TVXVeviROPacket.h"
#include "messages/GlonassFrequencyPlan.h"
#include "messages/KivoMEAS1B.h"
#include "views/base/ViewGuard.h"

namespace {

struct Column {
  const char* heading;
  int width;
  // ShowTable applies this to a measured value, so a value column needs a floating-point format;
  // for column 0 it passes its own "%u".
  const char* format;
};

constexpr Column kGpsColumns[] = {
    {"PRN", 40, "%u"},
    {"CA (m)", 80, "%.2f"},
    {"L1-CA (m)", 60, "%.2f"},
    {"P1-CA (m)", 60, "%.2f"},
    {"P2-CA (m)", 60, "%.2f"},
    {"L2-CA (m)", 60, "%.2f"},
    {"L2C-CA (m)", 70, "%.2f"},
    {"L2C(code)-CA (m)", 100, "%.3f"},
    {"CA C/No (dB)", 80, "%.3f"},
    {"P2 C/No (dB)", 80, "%.3f"},
    {"L1CA Doppler (c/s)", 110, "%.3f"},
    {"L2P Doppler (c/s)", 100, "%.3f"},
    {"L5Q-CA (m)", 70, "%.3f"},
    {"L5-CA (m)", 60, "%.3f"},
    {"L5Q C/No (dB)", 80, "%.3f"},
    {"L5Q Doppler (c/s)", 100, "%.3f"},
};

constexpr Column kGlonassColumns[] = {
    {"PRN", 40, "%u"},
    {"G1C (m)", 80, "%.2f"},
    {"L1C-G1C (m)", 60, "%.2f"},
    {"L1P-G1C (m)", 60, "%.2f"},
    {"P1-G1C (m)", 60, "%.2f"},
    {"P2-G1C (m)", 60, "%.2f"},
    {"G2C-G1C (m)", 60, "%.2f"},
    {"L2-G1C (m)", 90, "%.2f"},
    {"G1C C/No (dB)", 90, "%.2f"},
    {"G2C C/No (dB)", 90, "%.2f"},
    {"G1 Doppler (c/s)", 140, "%.3f"},
    {"G2 Doppler (c/s)", 140, "%.3f"},
    {"P1 Doppler (c/s)", 140, "%.3f"},
    {"P2 Doppler (c/s)", 140, "%.3f"},
};

// The column of each value, in value order.
constexpr int kGpsValueColumn[MeasRowField::MEAS_VALUE_COUNT] = {1, 2, 3, 12, 4, 5, 7, 6, 8, 9, 10, 11, 13, 14, 15};
// The entry also selects the format, so it must be a valid index into kGlonassColumns. Entry 3 is
// 8, for example, so the fourth value lands under "G1C C/No (dB)". Column 0 is absent because
// ShowTable writes the PRN there itself.
constexpr int kGlonassValueColumn[GlonassMeasRowField::GLONASS_MEAS_VALUE_COUNT] = {1, 2, 3, 8, 10, 6, 7, 9, 11, 4, 5, 12, 13};

void AddColumns(CListCtrlEx& list, const Column* columns, std::size_t count) {
  list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_FLATSB);
  // The position in the array becomes the column number, which the value-to-column tables rely on:
  // moving a column means changing them too.
  for (std::size_t c = 0; c < count; ++c)
    list.InsertColumn(static_cast<int>(c), columns[c].heading, LVCFMT_CENTER, columns[c].width);
}

// The measured satellites of a table from the top of its list, in table order.
template <typename Row, std::size_t N, std::size_t V>
void ShowTable(CListCtrlEx& list, const std::array<Row, N>& table, const int (&valueColumn)[V], const Column* columns) {
  // Counts list rows, not table slots: with only PRN 3 and 17 used, they take rows 0 and 1. A
  // satellite's row can therefore change between messages.
  int row = 0;
  for (const Row& record : table) {
    if (!record.bUsed) continue;
    list.SetCellText(row, 0, "%u", static_cast<unsigned>(record.nPrn));
    for (std::size_t v = 0; v < V; ++v) {
      // An unset value writes nothing; text left in its cell by the previous message is removed by
      // BlankStaleCells below, which must therefore run after the last row.
      if (!record.abSet[v]) continue;
      const int column = valueColumn[v];
      list.SetCellText(row, column, columns[column].format, record.adValue[v]);
    }
    ++row;
  }
  list.BlankStaleCells();
}

}  // namespace

CNewMessageViewMeas1b::CNewMessageViewMeas1b(CWnd* parent) : CMessageViewBase(IDD, parent) {
  OnMessage(WM_DOCKPANE_NOTIFY, [this](WPARAM w, LPARAM l) { return OnDockingPaneNotify(w, l); });
  CreateView(VIEW_WINDOW_STYLE, QRect(0, 0, 100, 100), parent);
  AddMessage("[MEAS1B]");
  AddMessage("[MEAS2B]");
  CreatePanes();
}

// Destroys the window here, while the lists and the pane manager, being members, still exist.
CNewMessageViewMeas1b::~CNewMessageViewMeas1b() { DestroyWindow(); }

void CNewMessageViewMeas1b::DoDataExchange(CDataExchange* pDX) {
  CMessageViewBase::DoDataExchange(pDX);
  CDockingPaneWnd::BindLists(pDX, ListPanes());
}

BOOL CNewMessageViewMeas1b::OnInitDialog() {
  CMessageViewBase::OnInitDialog();
  RunGuarded(this, "CNewMessageViewMeas1b::OnInitDialog", [this] {
    AddColumns(m_wndGpsList, kGpsColumns, std::size(kGpsColumns));
    AddColumns(m_wndGlonassList, kGlonassColumns, std::size(kGlonassColumns));
    AddColumns(m_wndSbasList, kGpsColumns, std::size(kGpsColumns));
    // The rows are created once, as ShowTable only writes cells. A list needs a row for each
    // satellite its table can hold: 32 for GPS, 19 for SBAS (PRN 120 to 138).
    for (auto [list, rows] : {std::pair{&m_wndGpsList, GPS_ROWS}, std::pair{&m_wndGlonassList, GLONASS_ROWS},
                              std::pair{&m_wndSbasList, SBAS_ROWS}})
      for (int row = 0; row < rows; ++row) list->InsertItem(row, " ");
  });
  return TRUE;
}

// The one table that binding, pane creation and attaching all use, so a pane's id, control and
// list stay matched. It holds pointers to members, valid as long as the view.
std::vector<CDockingPaneWnd::ListPane> CNewMessageViewMeas1b::ListPanes() {
  return {{IDP_GPS, IDC_GPS_LIST, &m_wndGpsList, {600, 800}},
          {IDP_GLONASS, IDC_GLONASS_LIST, &m_wndGlonassList, {230, 600}},
          {IDP_SBAS, IDC_SBAS_LIST, &m_wndSbasList, {230, 400}}};
}

void CNewMessageViewMeas1b::CreatePanes() { m_paneManager.InstallListColumn(this, ListPanes(), PANE_OPTION_REFRESH_BUTTON); }

LRESULT CNewMessageViewMeas1b::OnDockingPaneNotify(WPARAM code, LPARAM record) {
  // The code decides what record points to: the pane itself for a show notice, a
  // DOCKPANE_NOTIFY_RECORD for a refresh.
  switch (code) {
    case DOCKPANE_NOTIFY_SHOWWINDOW:
      CDockingPaneWnd::AttachList(reinterpret_cast<CDockingPane*>(record), ListPanes());
      return TRUE;
    case DOCKPANE_NOTIFY_REFRESH: {
      // The range test counts on the GLONASS id lying between the GPS and SBAS ids.
      const CDockingPane* pane = reinterpret_cast<const DOCKPANE_NOTIFY_RECORD*>(record)->pPane;
      if (pane && pane->GetChild() && pane->GetID() >= IDP_GPS && pane->GetID() <= IDP_SBAS)
        AskReceiver(REFRESH_REQUEST);
      return FALSE;
    }
    case DOCKPANE_NOTIFY_ACTION:
    case DOCKPANE_NOTIFY_CONTEXTMENU: return TRUE;
    default: return FALSE;
  }
}

// The written-cell sets move on only with a message that decodes: one that does not leaves the
// lists, and what the next good message blanks, as they were.
void CNewMessageViewMeas1b::ProcRxMessage(CTVXVeviROPacket* packet) {
  const std::string name = packet->GetMessageName();
  if (name != "[MEAS1B]" && name != "[MEAS2B]") return;
  CKivoMEAS1B meas1;
  CKivoMEAS2B meas2;
  // Both operands are lvalues, so this refers to the chosen object itself and not to a sliced
  // copy.
  CKivoMEAS1B& message = name == "[MEAS2B]" ? meas2 : meas1;
  if (!message.Decode(packet->GetDataPtr(), packet->GetLength())) return;
  for (CListCtrlEx* list : {&m_wndGpsList, &m_wndGlonassList, &m_wndSbasList}) {
    list->CommitCellUpdates();
    list->ClearCellColors();
  }
  OnUpdateData(message);
}

// No measurement the receiver made is known to be current: every cell written goes blank, and the
// next message fills the lists again.
void CNewMessageViewMeas1b::OnNoLiveData(const QString&) {
  for (CListCtrlEx* list : {&m_wndGpsList, &m_wndGlonassList, &m_wndSbasList}) {
    // Nothing is written between this commit and the blanking, so all that the last message wrote
    // counts as stale.
    list->CommitCellUpdates();
    list->ClearCellColors();
    list->BlankStaleCells();
    list->CommitCellUpdates();
  }
}

// Either message going stale empties all three lists, since they do not record which of the two
// filled them.
void CNewMessageViewMeas1b::OnStreamStale(const std::string&, const QString& reason) { OnNoLiveData(reason); }

void CNewMessageViewMeas1b::OnUpdateData(const CKivoMEAS1B& message) {
  RunGuarded(this, "CNewMessageViewMeas1b::OnUpdateData", [&] {
    FillTables(message);
    ShowTables();
  });
}

void CNewMessageViewMeas1b::FillTables(const CKivoMEAS1B& message) {
  const auto clear = [](auto& rows) {
    for (auto& r : rows) {
      r.bUsed = 0;
      r.nPrn = 0;
      r.nPrValid = 0;
      // Type 0 is a real measurement type, so -1 stands for none. The old numbers stay in adValue;
      // abSet alone tells whether they count.
      r.nMeasType = -1;
      r.abSet.fill(false);
    }
  };
  clear(m_aGpsMeasRows);
  clear(m_aSbasMeasRows);
  clear(m_aGlonassMeasRows);
  // A reference range of 0 means none yet; the differences below test for more than 0.
  m_adGpsCaRange.fill(0);
  m_adSbasCaRange.fill(0);
  m_adGlonassG1cRange.fill(0);

  const GlonassFrequencyPlan& plan = GlonassFrequencyPlan::Instance();
  // Blocks are taken in message order, so a satellite's type 0 or 6 block must precede its others.
  // With a valid CA range of 21000000.00, a later type 2 range of 21000003.25 gives P2-CA 3.25; in
  // the reverse order that cell stays blank.
  for (int i = 0; i < message.GetMeasCount(); ++i) {
    const MeasBlock& b = *message.GetMeasBlock(i);
    const int type = b.GetMeasType();
    const int n = b.GetPrn();
    const double pr = b.GetPseudorange();
    const double phase = b.GetCarrierPhase();
    const bool pv = b.IsPrValid() != 0, cv = b.IsCpValid() != 0, dv = b.IsDpValid() != 0;
    if (type <= 4) {
      using namespace MeasRowField;
      MeasRow* r = nullptr;
      double* ref = nullptr;
      if (n >= 120 && n <= 138) {
        r = &m_aSbasMeasRows[static_cast<std::size_t>(n - 120)];
        ref = &m_adSbasCaRange[static_cast<std::size_t>(n - 120)];
      } else if (n >= 1 && n <= 32) {
        r = &m_aGpsMeasRows[static_cast<std::size_t>(n - 1)];
        ref = &m_adGpsCaRange[static_cast<std::size_t>(n - 1)];
      } else {
        continue;
      }
      r->bUsed = 1;
      r->nPrn = n;
      r->nPrValid = pv;
      r->nMeasType = type;
      switch (type) {
        case 0:
          r->Set(dCaRange, pr);
          // Phase is in cycles, so the wavelength turns it into metres before the range is
          // subtracted.
          if (cv) r->Set(dL1MinusCa, phase * GPS_L1_WAVELENGTH - pr);
          // The range is stored for display regardless of pv, but only a valid one becomes the
          // reference for later blocks.
          if (pv) *ref = pr;
          r->Set(dCaCn0, b.GetCn0());
          r->Set(dCaDoppler, b.GetDoppler());
          break;
        case 1:
          if (*ref > 0) r->Set(dP1MinusCa, pr - *ref);
          break;
        case 2:
          if (*ref > 0) {
            r->Set(dP2MinusCa, pr - *ref);
            if (cv) r->Set(dL2MinusCa, phase * GPS_L2_WAVELENGTH - *ref);
          }
          // Signal strength and Doppler need no reference, so they are stored even when the
          // differences are not.
          r->Set(dP2Cn0, b.GetCn0());
          r->Set(dP2Doppler, b.GetDoppler());
          break;
        case 3:
          if (*ref > 0) {
            r->Set(dL2cCodeMinusCa, pr - *ref);
            if (cv) r->Set(dL2cPhaseMinusCa, phase * GPS_L2_WAVELENGTH - *ref);
          }
          break;
        default:  // 4, L5Q
          if (*ref > 0) {
            r->Set(dL5qMinusCa, pr - *ref);
            if (cv) r->Set(dL5MinusCa, phase * GPS_L5_WAVELENGTH - *ref);
            r->Set(dL5qCn0, b.GetCn0());
            r->Set(dL5qDoppler, b.GetDoppler());
          }
          break;
      }
    } else if (type >= 6 && type <= 9) {
      using namespace GlonassMeasRowField;
      if (n < 1 || n > GLONASS_ROWS) continue;
      GlonassMeasRow& r = m_aGlonassMeasRows[static_cast<std::size_t>(n - 1)];
      double& ref = m_adGlonassG1cRange[static_cast<std::size_t>(n - 1)];
      r.bUsed = 1;
      r.nPrn = n;
      r.nPrValid = pv;
      r.nMeasType = type;
      // GLONASS satellites transmit on different carrier frequencies, so the wavelengths come from
      // the slot and not from a constant as for GPS.
      const GlonassSlotPlan slot = plan.GetSlot(n);
      if (type == 6) {
        r.Set(dG1cRange, pr, pv);
        r.Set(dL1cMinusG1c, phase * slot.l1Wavelength - pr, pv && cv);
        r.Set(dG1cCn0, b.GetCn0());
        r.Set(dG1cDoppler, b.GetDoppler(), dv);
        if (pv) ref = pr;
      } else if (ref > 0 && type == 7) {
        r.Set(dG2cMinusG1c, pr - ref, pv);
        r.Set(dL2MinusG1c, phase * slot.l2Wavelength - ref, pv && cv);
        r.Set(dG2cCn0, b.GetCn0());
        r.Set(dG2cDoppler, b.GetDoppler(), dv);
      } else if (ref > 0 && type == 8) {
        r.Set(dP1MinusG1c, pr - ref, pv);
        r.Set(dL1pMinusG1c, phase * slot.l1Wavelength - ref, pv && cv);
        r.Set(dP1Doppler, b.GetDoppler(), dv);
      } else if (ref > 0 && type == 9) {
        r.Set(dP2MinusG1c, pr - ref, pv);
        r.Set(dP2Doppler, b.GetDoppler(), dv);
      }
    }
  }
}

void CNewMessageViewMeas1b::ShowTables() {
  ShowTable(m_wndGpsList, m_aGpsMeasRows, kGpsValueColumn, kGpsColumns);
  ShowTable(m_wndGlonassList, m_aGlonassMeasRows, kGlonassValueColumn, kGlonassColumns);
  ShowTable(m_wndSbasList, m_aSbasMeasRows, kGpsValueColumn, kGpsColumns);
}
