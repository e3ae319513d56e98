#pragma once
// The RTK view's four panes:
//   - CRTKPaneConfig ("Radio Config"): sets the RTK operating mode, the radio channel and the
//     network id ("Apply"), and reads them back from the receiver ("Retrieve");
//   - CRTKPaneConfigBase ("RTK Absolute Base Config"): the receiver's table of reference
//     locations (list, pick, delete, add and edit through the reference location editor) and the
//     24-hour self survey;
//   - CRTKPaneBaseInfo ("Base Status") and CRTKPaneInfo ("Radio Data"): markup panes whose texts
//     the view writes from the receiver's radio status.
// The two dialogs send their commands themselves, to the receiver port and the Ethernet link,
// whichever are open; the view fills their controls from the receiver's replies.

#include <QString>

#include <optional>
#include <string>

#include "views/MarkupPane.h"
#include "toolkit/Dialog.h"

class CRTKPaneConfig : public CDialog {
 public:
  static constexpr UINT IDD = 4022;
  static constexpr UINT IDC_COMBO_MODE = 4052;
  static constexpr UINT IDC_EDIT_CHANNEL = 4053;
  static constexpr UINT IDC_EDIT_NETWORK_ID = 4054;
  static constexpr UINT IDC_BTN_RETRIEVE = 1484;

  CRTKPaneConfig();

  BOOL OnInitDialog() override;
  // Enter is Apply; Escape does nothing.
  void OnOK() override { OnApply(); }
  void OnCancel() override {}

  void OnApply();
  void OnRetrieve();

  // Set by Retrieve; the view fills the controls from the next radio status and clears it.
  bool m_bRetrievePending = false;

 private:
  void Send(const std::string& text);
};

class CRTKPaneConfigBase : public CDialog {
 public:
  static constexpr UINT IDD = 4023;
  static constexpr UINT IDC_LIST_BASE_TABLE = 4057;
  static constexpr UINT IDC_BTN_PICK = 4058;
  static constexpr UINT IDC_BTN_DELETE = 4059;
  static constexpr UINT IDC_BTN_ADD = 4060;
  static constexpr UINT IDC_BTN_RETRIEVE_LIST = 1484;
  static constexpr UINT IDC_EDIT_SURVEY_LOCATION = 4062;
  static constexpr UINT IDC_BTN_START_SURVEY = 4063;
  static constexpr UINT IDC_BTN_CANCEL_SURVEY = 4064;
  static constexpr UINT IDC_STATIC_SURVEY_TIME = 4065;

  CRTKPaneConfigBase();

  void DoDataExchange(CDataExchange* pDX) override;
  // Enter and Escape do nothing in this pane.
  void OnOK() override {}
  void OnCancel() override {}

  void OnPickToUse();
  void OnRetrieveList();
  void OnDelete();
  void OnAdd();
  void OnDblclkBaseTable();
  void OnStartSurvey();
  void OnCancelSurvey();

  CListBox* BaseTable() const { return GetDlgItemAs<CListBox>(IDC_LIST_BASE_TABLE); }

  QString m_strSurveyTimeLeft;
  QString m_strSurveyLocation;
  int m_nMinLocation = 1;
  int m_nMaxLocation = 200;

 private:
  // The storage location of the selected entry: its text up to the first colon, as a number
  // 1 to 200. Nothing without a selection; a message box for an entry that names no such number.
  std::optional<int> SelectedLocation();
  // Runs the reference location editor with these texts; re-reads the table after its OK.
  void RunEditor(const QString& location, const QString& latitude, const QString& longitude, const QString& altitude);
  void Send(const std::string& text);
};

class CRTKPaneBaseInfo : public CMarkupPane {
 public:
  CRTKPaneBaseInfo();
  QString FormatMarkup() override;

  QString m_strBaseStatus;
  QString m_strSatCorrections;
  QString m_strLocationNumber;
  QString m_strDistance;
  QString m_strDirection;
};

class CRTKPaneInfo : public CMarkupPane {
 public:
  CRTKPaneInfo();
  QString FormatMarkup() override;

  QString m_strDataReceived;
  QString m_strRadioConnection;
};
