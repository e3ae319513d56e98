#pragma once
// Choosing the correction satellite the receiver uses, and defining one of the user's own.
//
// CCorvantaPaneLocation (template 225, the "Satellite Locations" pane) lists the receiver's
// correction satellites from each "[CVSATLIST1B]", one row per satellite with its id, look angle,
// longitude, an In-Use icon and a Select check box, then an "Auto" row. A click on a satellite's
// Select cell sends "[CORVANTAALTSAT]ON,<id>", on the Auto row's "[CORVANTAALTSAT]OFF".
// CCorvantaPaneDefineSatellite (template 220, the "Define Satellite" pane) saves, deletes and
// retrieves the receiver's user-defined satellite with "[DEFINECVSAT]".

#include <QString>

#include <array>
#include <functional>
#include <string>

#include "toolkit/Dialog.h"
#include "toolkit/ReportControl.h"

class CKivoCVSATLIST1B;

// Satellite rows the list keeps even while the receiver lists fewer satellites.
inline constexpr int CORVANTA_SAT_ROW_COUNT = 7;
// The ids a user-defined satellite may have.
inline constexpr int CORVANTA_SAT_ID_MIN = 320;
inline constexpr int CORVANTA_SAT_ID_MAX = 680;

// What the view and its two satellite panes share.
struct CCorvantaSatIds {
  // The id of each of the first seven satellite rows: the defaults until the receiver lists its
  // own; a shorter list leaves the entries past it as they were.
  std::array<int, CORVANTA_SAT_ROW_COUNT> m_anCorvantaSatIds{402, 609, 525, 358, 643, 484, 0};
  // The receiver's user-defined satellite as last reported (0: none). Only "[DEFINECVSAT]"
  // replies and a Delete change it; a satellite list never does.
  int m_nDefinedSatId = 0;
};

// Sends a command text (its lines ending "\r\n") to the receiver.
using CorvantaSender = std::function<void(const std::string& command)>;

// One row of the satellite list. A listed satellite keeps its id; a row the list left empty
// ("User") stands for the table's entry of its row, the last one for the user-defined satellite.
class CCorvantaSatRecord : public CXTPReportRecord {
 public:
  enum class Kind { Listed, Spare, Auto };
  CCorvantaSatRecord(Kind kind, int satId) : m_kind(kind), m_nSatId(satId) {}
  Kind GetKind() const { return m_kind; }
  // The listed satellite's id (Listed rows only).
  int GetSatId() const { return m_nSatId; }

 private:
  Kind m_kind;
  int m_nSatId;
};

class CCorvantaPaneLocation : public CDialog {
 public:
  static constexpr UINT IDD = 225;
  static constexpr UINT IDC_REPORT = 1479;
  // The report's columns.
  enum { COLUMN_ID, COLUMN_ANGLE, COLUMN_LONGITUDE, COLUMN_IN_USE, COLUMN_SELECT };
  // In-Use icons.
  enum { ICON_NOT_IN_USE, ICON_TRACKED, ICON_SELECTED };

  CCorvantaPaneLocation(CCorvantaSatIds& ids, CorvantaSender send);
  ~CCorvantaPaneLocation() override;

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  // Rebuilds the rows from a decoded list, the satellite of the last "[CVSTATUS1B]" being
  // statusChannel; answers the current satellite: the one the user selected, else the one the
  // receiver tracks, else 0.
  int RebuildList(const CKivoCVSATLIST1B& list, unsigned statusChannel);
  // No list the receiver gave is current: no satellite row (rows standing for the table's
  // entries would read as listed satellites), only the automatic choice.
  void ShowNoList();
  // The click on a cell (NM_CLICK of the report).
  LRESULT OnReportItemClick(NMHDR* notify);

  CXTPReportControl& GetReport() { return m_wndReport; }
  const CImageList& GetIcons() const { return m_icons; }

 private:
  CCorvantaSatRecord* AddRow(CCorvantaSatRecord* record, const QString& id, const QString& angle, const QString& longitude,
                             int icon, bool checked);
  void AddAutoRow();
  // The rows from the given one on to the last of the seven stand for the table's entries, then
  // the automatic row; the report is populated.
  void AddSpareRows(int from);
  // The id a satellite row's Select cell asks for (0: none).
  int RowSatId(const CCorvantaSatRecord& record) const;

  CCorvantaSatIds& m_ids;
  CorvantaSender m_send;
  CXTPReportControl m_wndReport;
  CImageList m_icons;
};

class CCorvantaPaneDefineSatellite : public CDialog {
 public:
  static constexpr UINT IDD = 220;
  static constexpr UINT IDC_FREQUENCY = 1453;
  static constexpr UINT IDC_SAT_ID = 1454;
  static constexpr UINT IDC_RETRIEVE = 1484;

  CCorvantaPaneDefineSatellite(CCorvantaSatIds& ids, CorvantaSender send);

  void DoDataExchange(CDataExchange* pDX) override;
  // Enter saves; the pane never closes.
  void OnOK() override {}
  // Escape does nothing: only the Delete button deletes.
  void OnCancel() override {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void OnBnClickedOk();        // Save
  void OnBnClickedDelete();    // Delete
  void OnBnClickedRetrieve();  // Retrieve
  // A "[DEFINECVSAT]" reply: the defined satellite and its frequency, or none.
  void OnDefineReply(const std::string& text);

  // A frequency the receiver can be given: a positive decimal number, digits with at most one
  // point ("1545.5350").
  static bool IsValidFrequency(const QString& text);

  QString m_strFrequency;
  QString m_strSatId;

 private:
  void Refuse(const std::string& text);
  // The id typed into its box (its leading number); 0 after refusing one outside 320..680.
  int TypedSatId();

  CCorvantaSatIds& m_ids;
  CorvantaSender m_send;
  CEdit m_editSatId;
  CEdit m_editFrequency;
};
