#include "views/NewMessageViewNmea.h"

#include <QStringList>

#include <utility>

#include "controls/ReportTheme.h"
#include "shell/MainFrameServices.h"
#include "shell/ShellIds.h"
#include "io/LinkWatch.h"
#include "io/TVXVeviROPacket.h"
#include "toolkit/Menu.h"
#include "views/base/ViewGuard.h"

namespace {

struct RateChoice {
  const char* text;
  int rate;
  const char* suffix;  // what follows the output name in the command
};
// The Rate column's choices, in the order its drop-down list offers them.
constexpr RateChoice kRates[] = {{"Off", RATE_OFF, ",OFF\r\n"},
                                 {"Once", RATE_ONCE, ",ONCE\r\n"},
                                 {"1 Hz", RATE_1HZ, ",ONTIME,1\r\n"},
                                 {"5 Hz", RATE_5HZ, ",ONTIME,.2\r\n"},
                                 {"10 Hz", RATE_10HZ, ",ONTIME,.1\r\n"}};

struct Sentence {
  const char* id;
  const char* outputName;
  bool wizardOnly;
};
constexpr Sentence kSentences[] = {
    {"$GPALM", "NMEAALM", false},         {"$GPDTM", "NMEADTM", false},         {"$GPGBS", "NMEAGBS", false},
    {"$GPGGA", "NMEAGGA", false},         {"$GPGLL", "NMEAGLL", false},         {"$GPGRS", "NMEAGRS", false},
    {"$GPGSA", "NMEAGSA", false},         {"$GPGST", "NMEAGST", false},         {"$GPGSV", "NMEAGSV", false},
    {"$GPHDT", "NMEAHDT", false},         {"$PTVXIMU", "NMEAPTVXIMU", true},    {"$PTVXINS", "NMEAPTVXINS", true},
    {"$GPMLA", "NMEAMLA", false},         {"$GPRMC", "NMEARMC", false},         {"$GPROT", "NMEAROT", false},
    {"$GPRRE", "NMEARRE", false},         {"$GPVTG", "NMEAVTG", false},         {"$GPZDA", "NMEAZDA", false},
    {"$PTVXDTM", "NMEAPTVXDTM", false},   {"$PTVXGGA", "NMEAPTVXGGA", false},   {"$PTVXGST", "NMEAPTVXGST", false},
    {"$PTVXMDE", "NMEAPTVXMDE", false},   {"$PTVXRBS", "NMEAPTVXRBS", true},    {"$PTVXSET", "NMEAPTVXSET", false},
};

// Whether a sentence is of the row's type: a proprietary id names the whole first field; a
// standard one its type, whatever the talker ("$GPGGA" takes $GNGGA and $GLGGA too).
bool SentenceMatches(const std::string& sentence, const std::string& id) {
  if (id.rfind("$P", 0) == 0) {
    const std::size_t comma = sentence.find(',');
    return comma != std::string::npos && sentence.compare(0, comma, id) == 0;
  }
  if (id.size() > 3 && id[1] == 'G')
    return sentence.size() >= id.size() && sentence.compare(3, id.size() - 3, id, 3, std::string::npos) == 0;
  return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

std::string Trimmed(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The rate a listing line's mode and period give.
int RateOfListing(const std::string& mode, const std::string& period) {
  if (mode == "ONTIME" && period == "0.10") return RATE_10HZ;
  if (mode == "ONTIME" && period == "0.20") return RATE_5HZ;
  if (mode == "ONTIME" && period == "1") return RATE_1HZ;
  if (mode == "ONCE") return RATE_ONCE;
  return RATE_UNKNOWN;
}

}  // namespace

// --- CTaskItemRate ----------------------------------------------------------------------------

QString CTaskItemRate::GetCaption(CXTPReportColumn* column) const { return GetRateText(column); }

QString CTaskItemRate::GetRateText(CXTPReportColumn* column) const {
  if (m_nRate == RATE_UNKNOWN) return "??";
  if (!column && m_pView) column = m_pView->GetReport().GetColumn(CNewMessageViewNmea::COLUMN_RATE);
  const CXTPReportRecordItemConstraint* choice =
      column ? column->GetEditOptions()->FindConstraint(static_cast<std::uintptr_t>(m_nRate)) : nullptr;
  return choice ? choice->m_strConstraint : QString("??");
}

BOOL CTaskItemRate::OnEditRequested(XTP_REPORTRECORDITEM_ARGS* args) {
  const BOOL allowed = CXTPReportRecordItem::OnEditRequested(args);
  if (allowed && m_pView) m_pView->SetEditingRate(true);
  return allowed;
}

void CTaskItemRate::OnEditEnded(XTP_REPORTRECORDITEM_ARGS* args) {
  if (m_pView) m_pView->SetEditingRate(false);
  CXTPReportRecordItem::OnEditEnded(args);
}

void CTaskItemRate::OnEditChanged(XTP_REPORTRECORDITEM_ARGS* args, const QString& text) { OnRateEdited(args, text); }

// The caption follows the rate, so the default (which would store the text) does not run.
void CTaskItemRate::OnRateEdited(XTP_REPORTRECORDITEM_ARGS* args, const QString& text) {
  const CXTPReportRecordItemConstraint* choice =
      args->pColumn ? args->pColumn->GetEditOptions()->FindConstraint(text) : nullptr;
  if (choice) {
    m_nRate = static_cast<int>(choice->m_dwData);
    if (m_pView) m_pView->SendRateCommand(args->iRow, m_nRate);
  }
  if (m_pView) m_pView->SetEditingRate(false);
}

// --- CNewMessageViewNmea ----------------------------------------------------------------------

CNewMessageViewNmea::CNewMessageViewNmea(CWnd* parent) : CMessageViewBase(IDD, parent) {
  OnMessage(WM_DOCKPANE_NOTIFY, [this](WPARAM w, LPARAM l) { return OnDockingPaneNotify(w, l); });
  OnCommand(ID_NMEA_CLEAR_ALL, [this] { OnClearAllSentences(); });
  OnCommand(ID_NMEA_ALL_1HZ, [this] { OnSetAllRatesTo1Hz(); });
  OnCommand(ID_NMEA_STOP_ALL, [this] { OnStopAllSentences(); });
  OnCommand(ID_NMEA_PAUSE_ALL, [this] { OnPauseAllSentences(); });
  OnCommand(ID_NMEA_UNPAUSE_ALL, [this] { OnUnpauseAllSentences(); });
  CreateView(VIEW_WINDOW_STYLE, QRect(0, 0, 100, 100), parent);
  AddMessage("ALL");
  CreatePanes();
}

CNewMessageViewNmea::~CNewMessageViewNmea() { DestroyWindow(); }

BOOL CNewMessageViewNmea::OnInitDialog() {
  CMessageViewBase::OnInitDialog();
  RunGuarded(
      this, "CNewMessageViewNmea::OnInitDialog",
      [this] {
        m_wndReport.Create(this, 0, QRect());
        m_wndReport.SetPaintManager(new CReportThemePaintManager(TRUE));
        m_wndReport.AddColumn(new CXTPReportColumn(COLUMN_ID, "Sentence ID", 60));
        CXTPReportColumn* rate = m_wndReport.AddColumn(new CXTPReportColumn(COLUMN_RATE, "Rate", 30));
        for (const RateChoice& choice : kRates) rate->GetEditOptions()->AddConstraint(choice.text, static_cast<std::uintptr_t>(choice.rate));
        rate->GetEditOptions()->m_bAllowEdit = TRUE;
        rate->GetEditOptions()->m_bConstraintEdit = TRUE;
        rate->GetEditOptions()->AddComboButton();
        m_wndReport.AddColumn(new CXTPReportColumn(COLUMN_PAUSED, "Paused", 30));
        m_wndReport.AddColumn(new CXTPReportColumn(COLUMN_CONTENTS, "Sentence Contents", 400));

        const IMainFrameServices* frame = GetMainFrameServices();
        const bool wizard = frame && frame->GetMode() == FRAME_MODE_RTK_WIZARD;
        for (const Sentence& sentence : kSentences) {
          if (sentence.wizardOnly && !wizard) continue;
          m_astrCommandNames.emplace_back(sentence.outputName);
          auto* record = new CXTPReportRecord;
          record->AddItem(new CXTPReportRecordItemText(sentence.id));
          auto* rateItem = new CTaskItemRate(RATE_OFF);
          rateItem->SetOwner(this);
          record->AddItem(rateItem);
          CXTPReportRecordItem* paused = record->AddItem(new CXTPReportRecordItemText(QString()));
          paused->HasCheckbox(TRUE);
          record->AddItem(new CXTPReportRecordItemText(QString()));
          m_wndReport.AddRecord(record);
        }
        m_bEditingRate = false;
        m_wndReport.Populate();
      },
      "NMEA Screen caused an exception during initialization\n");
  return TRUE;
}

void CNewMessageViewNmea::CreatePanes() {
  m_paneManager.InstallViewPanes(this);
  CDockingPane* pane = m_paneManager.CreatePane(IDP_SENTENCES, QRect(0, 0, 300, 600), DOCK_TOP);
  pane->SetOptions(PANE_OPTION_REFRESH_BUTTON | PANE_OPTION_MENU_BUTTON);
  m_paneManager.ApplyViewSettings();
}

LRESULT CNewMessageViewNmea::OnDockingPaneNotify(WPARAM code, LPARAM record) {
  switch (code) {
    case DOCKPANE_NOTIFY_SHOWWINDOW:
      CDockingPaneWnd::AttachContent(reinterpret_cast<CDockingPane*>(record), {{IDP_SENTENCES, &m_wndReport}});
      return TRUE;
    case DOCKPANE_NOTIFY_CONTEXTMENU: {
      const auto* click = reinterpret_cast<const DOCKPANE_CLICK_RECORD*>(record);
      if (click->pPane && click->pPane->GetID() == IDP_SENTENCES) TrackPopupMenu(IDR_NMEA_MENU, 0, click->pt, this);
      return FALSE;
    }
    case DOCKPANE_NOTIFY_REFRESH:
      OnClearAllSentences();
      for (int row = 0; row < GetRowCount(); ++row) SetRate(row, RATE_OFF);
      m_wndReport.Populate();
      AskReceiver(LISTING_REQUEST);
      return FALSE;
    default: return FALSE;
  }
}

void CNewMessageViewNmea::OnTabSelected() { AskReceiver(LISTING_REQUEST); }

CXTPReportRecordItem* CNewMessageViewNmea::Item(int row, int column) const {
  const CXTPReportRecord* record = m_wndReport.GetRecord(row);
  return record ? record->GetItem(column) : nullptr;
}

CTaskItemRate* CNewMessageViewNmea::RateItem(int row) const { return static_cast<CTaskItemRate*>(Item(row, COLUMN_RATE)); }

int CNewMessageViewNmea::GetRate(int row) const {
  const CTaskItemRate* item = RateItem(row);
  return item ? item->GetRate() : RATE_UNKNOWN;
}

void CNewMessageViewNmea::SetRate(int row, int rate) {
  if (CTaskItemRate* item = RateItem(row)) item->SetRate(rate);
}

bool CNewMessageViewNmea::IsPaused(int row) const {
  const CXTPReportRecordItem* item = Item(row, COLUMN_PAUSED);
  return item && item->IsChecked();
}

QString CNewMessageViewNmea::GetSentence(int row) const {
  const CXTPReportRecordItem* item = Item(row, COLUMN_CONTENTS);
  return item ? item->GetCaption(nullptr) : QString();
}

QString CNewMessageViewNmea::GetSentenceId(int row) const {
  const CXTPReportRecordItem* item = Item(row, COLUMN_ID);
  return item ? item->GetCaption(nullptr) : QString();
}

void CNewMessageViewNmea::SendRateCommand(int row, int rate) {
  if (row < 0 || row >= static_cast<int>(m_astrCommandNames.size())) return;
  for (const RateChoice& choice : kRates) {
    if (choice.rate == rate) SendCommand("[OUTPUT]" + m_astrCommandNames[static_cast<std::size_t>(row)] + choice.suffix);
  }
}

void CNewMessageViewNmea::ProcRxMessage(CTVXVeviROPacket* packet) {
  RunGuarded(
      this, "CNewMessageViewNmea::ProcRxMessage",
      [&] {
        if (packet->GetKind() == PACKET_KIND_NMEA) OnSentence(*packet);
        else if (packet->GetMessageName() == "[OUTPUT]") OnOutputListing(*packet);
      },
      "NMEA could not process an incoming message\n");
}

void CNewMessageViewNmea::OnSentence(const CTVXVeviROPacket& packet) {
  std::string sentence(packet.GetText(), packet.GetLength());
  for (int row = 0; row < GetRowCount(); ++row) {
    if (!SentenceMatches(sentence, GetSentenceId(row).toStdString())) continue;
    std::erase_if(sentence, [](char c) { return c == '\r' || c == '\n'; });
    if (!IsPaused(row) && !m_bEditingRate) {
      static_cast<CXTPReportRecordItemText*>(Item(row, COLUMN_CONTENTS))->SetValue(QString::fromLatin1(sentence.c_str()));
      m_astrShownNames.resize(static_cast<std::size_t>(GetRowCount()));
      m_astrShownNames[static_cast<std::size_t>(row)] = packet.GetMessageName();
      m_wndReport.Populate();
    }
    return;
  }
}

// A listing line "[OUTPUT]<name>,<mode>,<period>[,...]": empty fields are skipped, and the line's
// end and blanks are trimmed first, so that a line ending right after its mode or period still
// matches its rule.
void CNewMessageViewNmea::OnOutputListing(const CTVXVeviROPacket& packet) {
  const std::string text(packet.GetText(), packet.GetLength());
  std::vector<std::string> fields;
  std::size_t start = std::min<std::size_t>(8, text.size());
  const std::string body = Trimmed(text.substr(start));
  std::size_t from = 0;
  while (from <= body.size()) {
    const std::size_t comma = std::min(body.find(',', from), body.size());
    std::string field = Trimmed(body.substr(from, comma - from));
    if (!field.empty()) fields.push_back(std::move(field));
    from = comma + 1;
  }
  if (fields.empty()) return;
  if (std::exchange(m_bListingAwaited, false)) {
    for (int row = 0; row < GetRowCount(); ++row)
      if (GetRate(row) == RATE_UNKNOWN) SetRate(row, RATE_OFF);
  }
  const std::string mode = fields.size() > 1 ? fields[1] : std::string();
  const std::string period = fields.size() > 2 ? fields[2] : std::string();
  for (std::size_t row = 0; row < m_astrCommandNames.size(); ++row) {
    if (m_astrCommandNames[row] == fields[0]) SetRate(static_cast<int>(row), RateOfListing(mode, period));
  }
  m_wndReport.Populate();
}

void CNewMessageViewNmea::ClearSentence(int row) {
  if (IsPaused(row)) return;
  static_cast<CXTPReportRecordItemText*>(Item(row, COLUMN_CONTENTS))->SetValue(QString());
  if (static_cast<std::size_t>(row) < m_astrShownNames.size()) m_astrShownNames[static_cast<std::size_t>(row)].clear();
}

void CNewMessageViewNmea::OnClearAllSentences() {
  for (int row = 0; row < GetRowCount(); ++row) ClearSentence(row);
  m_wndReport.Populate();
}

void CNewMessageViewNmea::CheckStreams(const CLinkWatch& watch) {
  bool cleared = false;
  for (std::size_t row = 0; row < m_astrShownNames.size(); ++row) {
    const std::string& name = m_astrShownNames[row];
    if (name.empty() || watch.IsCurrent(name)) continue;
    ClearSentence(static_cast<int>(row));
    cleared = true;
  }
  if (cleared) m_wndReport.Populate();
}

// The sentences and the rates were the receiver's of that moment; a paused row is the user's
// snapshot and stays.
void CNewMessageViewNmea::OnNoLiveData(const QString&) {
  for (int row = 0; row < GetRowCount(); ++row) SetRate(row, RATE_UNKNOWN);
  m_bListingAwaited = true;
  OnClearAllSentences();
}

void CNewMessageViewNmea::OnSetAllRatesTo1Hz() {
  bool any = false;
  for (int row = 0; row < GetRowCount(); ++row) {
    if (IsPaused(row)) continue;
    const QString id = GetSentenceId(row);
    const int rate = id.contains("ALM") || id.contains("MLA") ? RATE_ONCE : RATE_1HZ;
    SetRate(row, rate);
    SendRateCommand(row, rate);
    any = true;
  }
  if (any) OnClearAllSentences();
}

void CNewMessageViewNmea::OnStopAllSentences() {
  bool any = false;
  for (int row = 0; row < GetRowCount(); ++row) {
    if (IsPaused(row)) continue;
    SetRate(row, RATE_OFF);
    SendRateCommand(row, RATE_OFF);
    any = true;
  }
  if (any) OnClearAllSentences();
}

void CNewMessageViewNmea::OnPauseAllSentences() {
  bool any = false;
  for (int row = 0; row < GetRowCount(); ++row) {
    if (IsPaused(row)) continue;
    Item(row, COLUMN_PAUSED)->SetChecked(TRUE);
    any = true;
  }
  if (any) OnClearAllSentences();
}

// Pausing is the display's alone, and so is un-pausing: the rows lose their marks and nothing is
// sent to the receiver.
void CNewMessageViewNmea::OnUnpauseAllSentences() {
  bool any = false;
  for (int row = 0; row < GetRowCount(); ++row) {
    if (!IsPaused(row)) continue;
    Item(row, COLUMN_PAUSED)->SetChecked(FALSE);
    any = true;
  }
  if (any) OnClearAllSentences();
}
