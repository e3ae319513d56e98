#pragma once
// The RTK set-up wizard's steps, each a child dialog in its own pane of the wizard view: the
// operation mode, the radio network, the reference station's coordinates, the overview with
// Apply, and the radio choice. Each stores the user's choices in the view and moves the wizard on
// by showing another step's pane and closing its own.

#include <QString>

#include "toolkit/Dialog.h"

class CNewMessageViewWizard;

// The base of the steps: the owning view, set once right after the view made the dialog.
class CWizardPane : public CDialog {
 public:
  void SetView(CNewMessageViewWizard* view) { m_pView = view; }

 protected:
  // Shows the step of pane id show and closes the step of pane id close.
  void MoveTo(UINT show, UINT close);
  CNewMessageViewWizard* m_pView = nullptr;
};

class CWizardPaneWizard1 : public CWizardPane {
 public:
  static constexpr UINT IDD = 4018;
  static constexpr UINT IDC_STATIC_CURRENT_MODE = 4027;
  static constexpr UINT IDC_RADIO_LINEAR = 4028;
  static constexpr UINT IDC_RADIO_REPEATER = 4029;
  static constexpr UINT IDC_RADIO_REFERENCE = 4030;

  CWizardPaneWizard1();
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override { OnNext(); }
  void OnCancel() override {}
  void OnNext();

  int m_nMode = 0;
};

class CWizardPaneWizard2 : public CWizardPane {
 public:
  static constexpr UINT IDD = 4024;
  static constexpr UINT IDC_STATIC_CURRENT_CHANNEL = 4071;
  static constexpr UINT IDC_STATIC_CURRENT_NETWORK = 4072;
  static constexpr UINT IDC_COMBO_CHANNEL = 4073;
  static constexpr UINT IDC_EDIT_NETWORK_ID = 4074;

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override { OnNext(); }
  void OnCancel() override { OnPrev(); }
  void OnNext();
  void OnPrev();

  QString m_strNetworkId = "1";
  int m_nChannelIndex = 0;
};

class CWizardPaneWizard3 : public CWizardPane {
 public:
  static constexpr UINT IDD = 4020;
  static constexpr UINT IDC_EDIT_LATITUDE = 4035;
  static constexpr UINT IDC_EDIT_LONGITUDE = 4036;
  static constexpr UINT IDC_EDIT_ALTITUDE = 4037;
  static constexpr UINT IDC_PROGRESS_QUALITY = 4038;
  static constexpr UINT IDC_BTN_USE_CURRENT = 4039;
  static constexpr UINT IDC_STATIC_QUALITY = 4051;
  static constexpr UINT IDC_STATIC_LATITUDE = 4055;
  static constexpr UINT IDC_STATIC_LONGITUDE = 4056;
  static constexpr UINT IDC_STATIC_ALTITUDE = 4061;

  CWizardPaneWizard3();
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override { OnNext(); }
  void OnCancel() override { OnPrev(); }
  void OnNext();
  void OnPrev();
  void OnUseCurrentPosition();
  // The view's current position: texts of a valid solution, or nothing (placeholders shown, and
  // "Use Current Position" disabled until a valid solution comes).
  void ShowCurrentPosition(const QString& latitude, const QString& longitude, const QString& altitude, int quality,
                           bool valid);

  QString m_strReferenceLatitude;
  QString m_strReferenceLongitude;
  QString m_strReferenceAltitude;
  QString m_strCurrentLatitude = "41.5";
  QString m_strCurrentLongitude = "81.5";
  QString m_strCurrentAltitude = "100";
};

class CWizardPaneWizard4 : public CWizardPane {
 public:
  static constexpr UINT IDD = 4021;
  static constexpr UINT IDC_STATIC_MODE = 4048;
  static constexpr UINT IDC_STATIC_CHANNEL = 4049;
  static constexpr UINT IDC_STATIC_NETWORK = 4050;
  static constexpr UINT IDC_GROUP_REFERENCE = 4041;
  static constexpr UINT IDC_STATIC_LATITUDE = 4045;
  static constexpr UINT IDC_STATIC_LONGITUDE = 4046;
  static constexpr UINT IDC_STATIC_ALTITUDE = 4047;

  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override { OnApply(); }
  void OnCancel() override { OnPrev(); }
  void OnApply();
  void OnPrev();
  void UpdateSummary();

  QString m_strMode;
  QString m_strChannel;
  QString m_strNetworkId;
  QString m_strLatitude;
  QString m_strLongitude;
  QString m_strAltitude;
};

class CWizardPaneSelectRadio : public CWizardPane {
 public:
  static constexpr UINT IDD = 4019;
  static constexpr UINT IDC_RADIO_FREEWAVE = 4032;
  static constexpr UINT IDC_RADIO_SATEL = 4033;

  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override { OnNext(); }
  void OnCancel() override { OnPrev(); }
  void OnNext();
  void OnPrev();

  int m_nRadio = 0;
};
