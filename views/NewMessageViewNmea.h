#pragma once
// The NMEA view: one report row per sentence type the receiver can output, with its output rate
// (chosen in place from a drop-down list, sent to the receiver at once), a pause mark and the most
// recent sentence of that type. The receiver's "[OUTPUT]" listing, asked for whenever the view's
// tab is selected and on Refresh, fills in the rates it has set; so does a listing asked for by
// anyone else, and the view asks again once the receiver has put a profile in use, stored one or
// set an output, whoever asked it to.
// The "[OUTPUT]" lines of a profile listing ("[PROFILE_BEGIN]" to "[PROFILE_END]") are settings of
// a profile, not the receiver's rates of now, and set nothing. Pausing is the display's alone.
// A sentence that stops coming leaves its row empty; a receiver no longer heard leaves every row
// that is not paused empty and every rate unknown ("??") until the next listing.
//
// A playback has no receiver to ask: its rates are what the log shows, the period between a
// sentence's arrivals on the receiver's own clock (the UTC time the sentences carry) as the rate
// it matches, and nothing until the log has shown one.

#include <QString>

#include <string>
#include <vector>

#include "controls/DockingPaneWnd.h"
#include "toolkit/ReportControl.h"
#include "views/base/MessageViewBase.h"

class CNewMessageViewNmea;

// Output rates: the value a rate cell holds. RATE_UNKNOWN is shown "??" and never sent; RATE_NONE
// is shown empty and never sent (a playback that has not shown how often the sentence comes).
inline constexpr int RATE_NONE = -1;
inline constexpr int RATE_UNKNOWN = 0;
inline constexpr int RATE_ONCE = 1;
inline constexpr int RATE_OFF = 2;
inline constexpr int RATE_1HZ = 3;
inline constexpr int RATE_5HZ = 4;
inline constexpr int RATE_10HZ = 5;

// The report cell that holds and edits a row's output rate.
class CTaskItemRate : public CXTPReportRecordItem {
 public:
  explicit CTaskItemRate(int rate) : m_nRate(rate) {}

  void SetRate(int rate) { m_nRate = rate; }
  int GetRate() const { return m_nRate; }
  void SetOwner(CNewMessageViewNmea* view) { m_pView = view; }

  // The caption follows the rate: the text of its choice, "??" for no known rate, nothing for
  // RATE_NONE.
  QString GetCaption(CXTPReportColumn* column) const override;
  QString GetRateText(CXTPReportColumn* column) const;
  BOOL OnEditRequested(XTP_REPORTRECORDITEM_ARGS* args) override;
  void OnEditEnded(XTP_REPORTRECORDITEM_ARGS* args) override;
  // A rate was chosen: kept and sent at once.
  void OnEditChanged(XTP_REPORTRECORDITEM_ARGS* args, const QString& text) override;
  void OnRateEdited(XTP_REPORTRECORDITEM_ARGS* args, const QString& text);

 private:
  int m_nRate;
  CNewMessageViewNmea* m_pView = nullptr;
};

class CNewMessageViewNmea : public CMessageViewBase {
 public:
  static constexpr UINT IDD = 102;
  static constexpr UINT IDP_SENTENCES = 7782;
  static constexpr UINT IDR_NMEA_MENU = 169;
  static constexpr UINT ID_NMEA_CLEAR_ALL = 32814;
  static constexpr UINT ID_NMEA_ALL_1HZ = 32815;
  static constexpr UINT ID_NMEA_STOP_ALL = 32816;
  static constexpr UINT ID_NMEA_PAUSE_ALL = 32817;
  static constexpr UINT ID_NMEA_UNPAUSE_ALL = 32818;
  // Report columns.
  static constexpr int COLUMN_ID = 0;
  static constexpr int COLUMN_RATE = 1;
  static constexpr int COLUMN_PAUSED = 2;
  static constexpr int COLUMN_CONTENTS = 3;
  static constexpr const char* LISTING_REQUEST = "[OUTPUT]\r\n";

  explicit CNewMessageViewNmea(CWnd* parent);
  ~CNewMessageViewNmea() override;

  BOOL OnInitDialog() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;
  void OnTabSelected() override;
  // Each row judges the sentence it shows by that sentence's own name ("$GNGGA" in the "$GPGGA" row).
  void CheckStreams(const CLinkWatch& watch) override;

  // Sends "[OUTPUT]" + the row's output name + the rate's suffix; nothing for a rate without one.
  void SendRateCommand(int row, int rate);
  void OnClearAllSentences();
  void OnSetAllRatesTo1Hz();
  void OnStopAllSentences();
  void OnPauseAllSentences();
  void OnUnpauseAllSentences();

  // Set while a rate cell is edited in place: arriving sentences then leave the report alone.
  void SetEditingRate(bool editing) { m_bEditingRate = editing; }
  bool IsEditingRate() const { return m_bEditingRate; }

  CXTPReportControl& GetReport() { return m_wndReport; }
  CDockingPaneWnd& GetPaneManager() { return m_paneManager; }
  const std::vector<std::string>& GetCommandNames() const { return m_astrCommandNames; }
  int GetRowCount() const { return m_wndReport.GetRecordCount(); }
  int GetRate(int row) const;
  bool IsPaused(int row) const;
  QString GetSentence(int row) const;
  QString GetSentenceId(int row) const;

 private:
  void OnNoLiveData(const QString& reason) override;
  // Empties a row's sentence unless the row is paused.
  void ClearSentence(int row);
  void CreatePanes();
  LRESULT OnDockingPaneNotify(WPARAM code, LPARAM record);
  void OnSentence(const CTVXVeviROPacket& packet, bool playback);
  void OnOutputListing(const CTVXVeviROPacket& packet);
  // A reply of the live receiver that is no rate: a profile listing's ends, and the answers that
  // say the receiver took a profile's settings or an output's rate.
  void OnReply(const std::string& name, const CTVXVeviROPacket& packet);
  // A sentence of a playback arrived in that row: its rate follows the log.
  void OnPlaybackArrival(int row, const std::string& sentence);
  // The rates of a playback start afresh: none shown, no arrival known.
  void StartPlaybackRates();
  // The receiver's settings may have changed: its listing is asked for, and taken as the whole.
  void AskForWholeListing();
  CTaskItemRate* RateItem(int row) const;
  CXTPReportRecordItem* Item(int row, int column) const;
  void SetRate(int row, int rate);

  bool m_bEditingRate = false;
  std::vector<std::string> m_astrCommandNames;
  // The name of the sentence each row shows, empty while it shows none.
  std::vector<std::string> m_astrShownNames;
  // The next listing (the view asked for it) is the whole of those on, and a sentence it leaves
  // out is off.
  bool m_bListingAwaited = false;
  // A listing the view asked for after a change has not begun to arrive.
  bool m_bListingAsked = false;
  // Between a profile listing's "[PROFILE_BEGIN]" and its "[PROFILE_END]".
  bool m_bInProfileListing = false;
  // The rates are a playback's (set at its first packet, until the data is no longer live).
  bool m_bPlaybackRates = false;
  // A playback's clock: the latest UTC time of day a sentence carried, in hundredths of a second
  // (-1: none yet); and when each row's sentence last arrived on it (-1: not yet).
  int m_nPlaybackClockCs = -1;
  std::vector<int> m_anArrivalCs;
  CDockingPaneWnd m_paneManager;
  CXTPReportControl m_wndReport;
};
