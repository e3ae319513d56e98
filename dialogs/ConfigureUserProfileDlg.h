#pragma once
// The user-profile dialog: saves, loads and applies the receiver's user profiles.

#include <string>

#include "dialogs/ConfigureBaseDlg.h"

class CConfigureUserProfileDlg : public CConfigureBaseDlg {
 public:
  static constexpr UINT IDD = 166;
  explicit CConfigureUserProfileDlg(CWnd* parent);

  // Shows the dialog with that profile file chosen; 0 when the file does not exist, else 1.
  int LoadProfileFromFile(const std::string& path);

 private:
  std::string m_strProfileFile;
};
