#pragma once
// A user-defined height map's upload: the user picks the grid file; its header is shown and the
// whole file checked (size, dimensions, spacings, every height) as soon as its name changes, and
// Start Loading uploads it in the progress dialog, optionally resetting the receiver afterwards.
// Modeless, owned by the receiver options view; Close hides it, and so does a completed upload.

#include <memory>

#include "dialogs/base/ConfigureBaseDlg.h"
#include "loaders/protocol/HeightMap.h"

class CConfigureLoadGeoid99 : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 189;
  static constexpr UINT IDC_EDIT_FILE_NAME = 1404;
  static constexpr UINT IDC_BTN_START_LOADING = 1405;
  static constexpr UINT IDC_BTN_CLOSE_DIALOG = 1406;
  static constexpr UINT IDC_CHECK_RESTART = 1407;
  static constexpr UINT IDC_EDIT_SOUTH_LATITUDE = 1408;
  static constexpr UINT IDC_EDIT_WEST_LONGITUDE = 1409;
  static constexpr UINT IDC_EDIT_LATITUDE_SPACING = 1410;
  static constexpr UINT IDC_EDIT_ROWS = 1411;
  static constexpr UINT IDC_EDIT_LONGITUDE_SPACING = 1412;
  static constexpr UINT IDC_EDIT_COLUMNS = 1413;
  static constexpr UINT IDC_EDIT_TOTAL_POINTS = 1414;
  static constexpr UINT IDC_EDIT_STATUS = 1415;

  explicit CConfigureLoadGeoid99(CWnd* parent);
  ~CConfigureLoadGeoid99() override;

  BOOL OnInitDialog() override;
  void OnChangeFileName();
  void OnBtnStartLoading();

  // The checked map ready for upload, null when none.
  const CHeightMap* GetHeightMap() const { return m_pGridFile.get(); }

 private:
  void ShowStatus(const QString& text);

  std::unique_ptr<CHeightMap> m_pGridFile;
};
