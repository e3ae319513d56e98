#include "views/NewMessageViewNmea.h"

#include <QStringList>

#include <algorithm>
#include <cctype>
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

// The rate a period of that many milliseconds is, RATE_NONE for a period no choice has.
int RateOfPeriodMs(long long periodMs) {
  switch (periodMs) {
    case 100: return RATE_10HZ;
    case 200: return RATE_5HZ;
    case 1000: return RATE_1HZ;
    default: return RATE_NONE;
  }
}

// A period as the receiver writes one ("1", "0.20", ".2", "1.0") in whole milliseconds; -1 for
// anything else, and for a period that is no whole number of milliseconds.
long long PeriodMs(const std::string& text) {
  long long micros = 0;
  int digits = 0, decimals = -1;
  for (const char c : text) {
    if (c == '.' && decimals < 0) {
      decimals = 0;
    } else if (c >= '0' && c <= '9') {
      if (++digits > 12) return -1;
      if (decimals >= 0 && ++decimals > 6) {
        if (c != '0') return -1;
        continue;
      }
      micros = micros * 10 + (c - '0');
    } else {
      return -1;
    }
  }
  if (digits == 0) return -1;
  for (int d = std::max(decimals, 0); d < 6; ++d) micros *= 10;
  return micros % 1000 == 0 ? micros / 1000 : -1;
}

// The rate a listing line's mode and period give.
int RateOfListing(const std::string& mode, const std::string& period) {
  if (mode == "OFF") return RATE_OFF;
  if (mode == "ONCE") return RATE_ONCE;
  if (mode == "ONTIME") {
    const int rate = RateOfPeriodMs(PeriodMs(period));
    return rate == RATE_NONE ? RATE_UNKNOWN : rate;
  }
  return RATE_UNKNOWN;
}

// A line without the "*hh" check a receiver may end it with.
std::string WithoutLineCheck(const std::string& text) {
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  const std::size_t n = text.size();
  if (n >= 3 && text[n - 3] == '*' && hex(text[n - 2]) && hex(text[n - 1])) return text.substr(0, n - 3);
  return text;
}

// The sentences that carry the UTC time of their fix, by type, and the field that holds it.
struct TimedSentence {
  const char* type;
  int field;
};
constexpr TimedSentence kTimedSentences[] = {{"GGA", 1}, {"RMC", 1}, {"GLL", 5}, {"ZDA", 1},
                                             {"GST", 1}, {"GBS", 1}, {"GRS", 1}};

// The UTC time of day a sentence carries ("hhmmss" or "hhmmss.ss"), in hundredths of a second;
// -1 when it carries none or its time is not one.
int SentenceTimeCs(const std::string& sentence) {
  if (sentence.size() < 6 || sentence[0] != '$' || sentence[1] == 'P') return -1;
  const std::string type = sentence.substr(3, 3);
  const auto timed = std::find_if(std::begin(kTimedSentences), std::end(kTimedSentences),
                                  [&](const TimedSentence& t) { return type == t.type; });
  if (timed == std::end(kTimedSentences)) return -1;
  std::size_t start = 0;
  for (int field = 0; field < timed->field; ++field) {
    start = sentence.find(',', start);
    if (start == std::string::npos) return -1;
    ++start;
  }
  const std::size_t end = sentence.find_first_of(",*\r\n", start);
  const std::string time = sentence.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const auto digit = [&](std::size_t i) { return i < time.size() && time[i] >= '0' && time[i] <= '9' ? time[i] - '0' : -1; };
  int value[6];
  for (std::size_t i = 0; i < 6; ++i)
    if ((value[i] = digit(i)) < 0) return -1;
  const int hours = value[0] * 10 + value[1], minutes = value[2] * 10 + value[3], seconds = value[4] * 10 + value[5];
  if (hours > 23 || minutes > 59 || seconds > 60) return -1;
  int hundredths = 0;
  if (time.size() > 6) {
    if (time[6] != '.') return -1;
    for (std::size_t i = 7; i < time.size(); ++i)
      if (digit(i) < 0) return -1;
    hundredths = std::max(digit(7), 0) * 10 + std::max(digit(8), 0);
  }
  return ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths;
}

}  // namespace

// --- CTaskItemRate ----------------------------------------------------------------------------

QString CTaskItemRate::GetCaption(CXTPReportColumn* column) const { return GetRateText(column); }

QString CTaskItemRate::GetRateText(CXTPReportColumn* column) const {
  if (m_nRate == RATE_NONE) return QString();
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
        // What a playback brings is a log of another time: its listings and answers are no rates
        // of now, and its sentences show their own.
        const bool playback = IsPlaybackPacket(*packet);
        if (playback && !m_bPlaybackRates) StartPlaybackRates();
        if (packet->GetKind() == PACKET_KIND_NMEA) {
          OnSentence(*packet, playback);
        } else if (!playback && packet->GetKind() == PACKET_KIND_KIVO) {
          const std::string name = packet->GetMessageName();
          if (name == "[OUTPUT]") OnOutputListing(*packet);
          else OnReply(name, *packet);
        }
      },
      "NMEA could not process an incoming message\n");
}

void CNewMessageViewNmea::OnSentence(const CTVXVeviROPacket& packet, bool playback) {
  std::string sentence(packet.GetText(), packet.GetLength());
  if (playback) {
    if (const int timeCs = SentenceTimeCs(sentence); timeCs >= 0) m_nPlaybackClockCs = timeCs;
  }
  for (int row = 0; row < GetRowCount(); ++row) {
    if (!SentenceMatches(sentence, GetSentenceId(row).toStdString())) continue;
    if (playback) OnPlaybackArrival(row, sentence);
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

void CNewMessageViewNmea::StartPlaybackRates() {
  m_bPlaybackRates = true;
  m_bListingAwaited = false;
  m_nPlaybackClockCs = -1;
  m_anArrivalCs.assign(static_cast<std::size_t>(GetRowCount()), -1);
  for (int row = 0; row < GetRowCount(); ++row) SetRate(row, RATE_NONE);
  m_wndReport.Populate();
}

// The sentence's own time, else the latest any sentence carried: sentences of one fix come
// together, so the time of the fix stamps those that carry none. Parts of one fix (the satellites
// in view over several sentences) arrive at one time and measure nothing; a time before the last
// (a rewind, midnight) starts the measure again and leaves the rate as the log last showed it.
void CNewMessageViewNmea::OnPlaybackArrival(int row, const std::string& sentence) {
  const int ownCs = SentenceTimeCs(sentence);
  const int arrivalCs = ownCs >= 0 ? ownCs : m_nPlaybackClockCs;
  if (arrivalCs < 0 || m_bEditingRate) return;
  int& lastCs = m_anArrivalCs[static_cast<std::size_t>(row)];
  if (lastCs >= 0 && arrivalCs == lastCs) return;
  if (lastCs >= 0 && arrivalCs > lastCs) SetRate(row, RateOfPeriodMs(10LL * (arrivalCs - lastCs)));
  lastCs = arrivalCs;
}

// The receiver answers in the order it was asked: while the listing asked for has not begun, the
// command just acknowledged came before the request, and the listing will show what it set.
void CNewMessageViewNmea::AskForWholeListing() {
  m_bListingAwaited = true;
  if (std::exchange(m_bListingAsked, true)) return;
  AskReceiver(LISTING_REQUEST);
}

void CNewMessageViewNmea::OnReply(const std::string& name, const CTVXVeviROPacket& packet) {
  if (name == "[PROFILE_BEGIN]") m_bInProfileListing = true;
  else if (name == "[PROFILE_END]") m_bInProfileListing = false;
  // A refusal may be the listing request's own answer: the next change asks again.
  if (name == "[??]") m_bListingAsked = false;
  // The receiver put a profile in use ("[USEPROFILE]"), stored one ("[PROFILE]SAVEAS", as a Load
  // ends) or set an output, whoever sent the command (the Input Terminal, a script, a dialog, this
  // view): its settings, the rates among them, may be others now.
  const std::string keyword = AcknowledgedKeyword(packet);
  if (keyword == "PROFILE" || keyword == "USEPROFILE" || keyword == "OUTPUT") AskForWholeListing();
}

// A listing line "[OUTPUT]<name>,<mode>,<period>[,...]": empty fields are skipped, and the line's
// end, its "*hh" check and blanks are trimmed first, so that a line ending right after its mode or
// period still matches its rule.
void CNewMessageViewNmea::OnOutputListing(const CTVXVeviROPacket& packet) {
  // A profile's listing names what the profile sets, which may be no rate of now.
  if (m_bInProfileListing) return;
  const std::string text(packet.GetText(), packet.GetLength());
  std::vector<std::string> fields;
  std::size_t start = std::min<std::size_t>(8, text.size());
  const std::string body = Trimmed(WithoutLineCheck(Trimmed(text.substr(start))));
  std::size_t from = 0;
  while (from <= body.size()) {
    const std::size_t comma = std::min(body.find(',', from), body.size());
    std::string field = Trimmed(body.substr(from, comma - from));
    if (!field.empty()) fields.push_back(std::move(field));
    from = comma + 1;
  }
  if (fields.empty()) return;
  m_bPlaybackRates = false;
  m_bListingAsked = false;
  if (std::exchange(m_bListingAwaited, false)) {
    for (int row = 0; row < GetRowCount(); ++row) SetRate(row, RATE_OFF);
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
  m_bListingAsked = false;
  m_bInProfileListing = false;
  m_bPlaybackRates = false;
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
