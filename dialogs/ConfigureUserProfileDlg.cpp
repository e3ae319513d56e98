#include "dialogs/ConfigureUserProfileDlg.h"

#include <filesystem>

CConfigureUserProfileDlg::CConfigureUserProfileDlg(CWnd* parent) : CConfigureBaseDlg(IDD, parent) {
  CreateModeless(IDD, parent);
}

int CConfigureUserProfileDlg::LoadProfileFromFile(const std::string& path) {
  ShowWindow(SW_SHOW);
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return 0;
  m_strProfileFile = path;
  return 1;
}
