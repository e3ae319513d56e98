/*
 * Lets the user choose a height map file and upload it. Each change of the file name opens and
 * checks the file at once; a good one is kept in m_pGridFile and enables Start, a bad one shows
 * its error and disables it. Start then hands the kept map's content to the same progress dialog
 * that the built-in table uses.
 */
#include "loaders/ConfigureLoadGeoid99.h"

#include "loaders/ConfigureLoadGGM02Dlg.h"
#include "loaders/ConfigureLoadGGM02ProgressDlg.h"
#include "loaders/LoaderGuards.h"
#include "messages/ByteCodec.h"

CConfigureLoadGeoid99::CConfigureLoadGeoid99(CWnd* parent) : CConfigureBaseDlg(IDD, parent) {
  OnControl(EN_CHANGE, IDC_EDIT_FILE_NAME, [this] { OnChangeFileName(); });
  OnCommand(IDC_BTN_START_LOADING, [this] { OnBtnStartLoading(); });
  OnCommand(IDC_BTN_CLOSE_DIALOG, [this] { OnBtnClose(); });
  CreateModeless(IDD, parent);
}

CConfigureLoadGeoid99::~CConfigureLoadGeoid99() { DestroyWindow(); }

BOOL CConfigureLoadGeoid99::OnInitDialog() {
  CConfigureBaseDlg::OnInitDialog();
  CheckDlgButton(IDC_CHECK_RESTART, BST_CHECKED);
  if (auto* file = GetDlgItemAs<CBrowseEdit>(IDC_EDIT_FILE_NAME)) file->SetFilter("Bin Files (*.bin);;All Files (*)");
  if (CWnd* start = GetDlgItem(IDC_BTN_START_LOADING)) start->EnableWindow(FALSE);
  return TRUE;
}

// The text decides both states: an empty one means a good file and enables Start, while an error
// enables the status box and disables Start.
void CConfigureLoadGeoid99::ShowStatus(const QString& text) {
  SetDlgItemText(IDC_EDIT_STATUS, text);
  if (CWnd* status = GetDlgItem(IDC_EDIT_STATUS)) status->EnableWindow(text.isEmpty() ? FALSE : TRUE);
  if (CWnd* start = GetDlgItem(IDC_BTN_START_LOADING)) start->EnableWindow(text.isEmpty() ? TRUE : FALSE);
}

void CConfigureLoadGeoid99::OnChangeFileName() {
  // Dropped before anything is checked, so a new name can never leave the previous file ready for
  // upload.
  m_pGridFile.reset();
  const QString name = GetDlgItemText(IDC_EDIT_FILE_NAME);
  if (name.isEmpty()) return;
  auto map = std::make_unique<CHeightMap>();
  const bool good = map->Open(name.toStdString());
  // A name that names nothing (yet: the user may still be typing it) changes nothing shown.
  if (!good && map->Missing()) return;
  // The header values are shown even for a refused file, as long as the header itself could be
  // read, so the user can compare them with the error.
  if (map->HeaderRead()) {
    const auto number = [](double value) { return QString::fromStdString(FormatString("%3.8f", value)); };
    SetDlgItemText(IDC_EDIT_SOUTH_LATITUDE, number(map->SouthLatitude()));
    SetDlgItemText(IDC_EDIT_WEST_LONGITUDE, number(map->WestLongitude()));
    SetDlgItemText(IDC_EDIT_LATITUDE_SPACING, number(map->LatitudeSpacing()));
    SetDlgItemText(IDC_EDIT_LONGITUDE_SPACING, number(map->LongitudeSpacing()));
    SetDlgItemText(IDC_EDIT_ROWS, QString::number(map->Rows()));
    SetDlgItemText(IDC_EDIT_COLUMNS, QString::number(map->Columns()));
    SetDlgItemText(IDC_EDIT_TOTAL_POINTS, QString::number(map->TotalPoints()));
  }
  if (!good) {
    ShowStatus(QString::fromStdString(map->Error()));
    return;
  }
  ShowStatus(QString());
  m_pGridFile = std::move(map);
}

void CConfigureLoadGeoid99::OnBtnStartLoading() {
  // Start can be enabled with no map held: after a good file, changing the name to one that does
  // not exist drops the map but leaves the button as it was.
  if (!m_pGridFile || RefuseLoadWhilePlayingBack(*this)) return;
  CConfigureLoadGGM02ProgressDlg progress(m_pGridFile->Content(), this);
  progress.m_bRestartReceiver = IsDlgButtonChecked(IDC_CHECK_RESTART) != 0;
  if (RunGeoidProgress(progress) == IDOK) ShowWindow(SW_HIDE);
}
