#pragma once
// The built-in geoid model's upload: says what the table is (EGM96 heights, announced to the
// receiver under the version text it expects) and starts its upload in the progress dialog,
// optionally resetting the receiver afterwards. Modeless, owned by the receiver options view;
// Close hides it, and so does a completed upload.

#include <functional>

#include "dialogs/base/ConfigureBaseDlg.h"

class CConfigureLoadGGM02ProgressDlg;

class CConfigureLoadGGM02Dlg : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 188;
  static constexpr UINT IDC_BTN_START_LOADING = 1185;
  static constexpr UINT IDC_STATIC_VERSION = 1207;
  static constexpr UINT IDC_CHECK_RESTART = 1171;

  explicit CConfigureLoadGGM02Dlg(CWnd* parent);
  ~CConfigureLoadGGM02Dlg() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnBtnStartLoading();

  QString m_strVersion;
};

// How the geoid dialogs run their progress dialog (a test looks inside it); null: modally.
using GeoidProgressRunner = std::function<int(CConfigureLoadGGM02ProgressDlg&)>;
void SetGeoidProgressRunner(GeoidProgressRunner runner);
int RunGeoidProgress(CConfigureLoadGGM02ProgressDlg& progress);
