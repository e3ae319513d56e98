#include "dialogs/ConfigureAlm1BDlg.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "shell/ShellIds.h"
#include "dialogs/AlmanacBlock.h"
#include "dialogs/ReplyText.h"
#include "io/TVXVeviROPacket.h"
#include "messages/ByteCodec.h"
#include "platform/MessageBox.h"
#include "platform/RegularFile.h"
#include "platform/ReplacingFile.h"

namespace {

constexpr const char* kFilter = "Data Files (*.dat);;Text Files (*.txt);;All Files (*)";
// The file is read this much at a time, up to its first almanac.
constexpr std::size_t kReadChunk = 4096;
// An almanac file is a few kB; of a longer file (a large log, a disk image picked by mistake) no
// more than this is searched for one, so the window never waits on the rest.
constexpr std::size_t kMaxAlmanacScan = std::size_t{1} << 20;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

CConfigureAlm1BDlg::CConfigureAlm1BDlg(CWnd* parent) : CConfigureBaseDlg(IDD, parent) {
  OnCommand(IDC_BTN_INJECT, [this] { OnBtnInject(); });
  OnCommand(IDC_BTN_SAVE, [this] { OnBtnSave(); });
  OnCommand(IDC_RADIO_SAVE, [this] { EnableButtons(); });
  OnCommand(IDC_RADIO_INJECT, [this] { EnableButtons(); });
  AddResponseTag("[ALM1B]");
  AddResponseTag("[OK]");
  AddResponseTag("[??]");
  CreateModeless(IDD, parent);
}

BOOL CConfigureAlm1BDlg::OnInitDialog() {
  CConfigureBaseDlg::OnInitDialog();
  if (auto* file = GetDlgItemAs<CBrowseEdit>(IDC_FILENAME)) {
    file->SetFilter(kFilter);
    file->SetDefaultSuffix("txt");
  }
  m_nState = ALM_IDLE;
  CheckRadioButton(IDC_RADIO_SAVE, IDC_RADIO_INJECT, IDC_RADIO_SAVE);
  EnableButtons();
  CheckDlgButton(IDC_CLOSE_WHEN_COMPLETED, BST_CHECKED);
  return TRUE;
}

void CConfigureAlm1BDlg::EnableButtons() {
  const bool save = IsDlgButtonChecked(IDC_RADIO_SAVE) == BST_CHECKED;
  const bool inject = IsDlgButtonChecked(IDC_RADIO_INJECT) == BST_CHECKED;
  if (CWnd* button = GetDlgItem(IDC_BTN_SAVE)) button->EnableWindow(save ? TRUE : FALSE);
  if (CWnd* button = GetDlgItem(IDC_BTN_INJECT)) button->EnableWindow(inject ? TRUE : FALSE);
  // Saving names a file that may not exist yet; injecting reads one that does.
  if (auto* file = GetDlgItemAs<CBrowseEdit>(IDC_FILENAME))
    file->SetPickerKind(inject ? PickerRequest::Kind::OpenFile : PickerRequest::Kind::SaveFile);
}

void CConfigureAlm1BDlg::OnBtnSave() {
  m_strFile = GetDlgItemText(IDC_FILENAME);
  if (m_strFile.isEmpty()) {
    MessageBox(GetSafeHwnd(), "Please choose file name.", MESSAGE_BOX_CAPTION, MB_OK);
    return;
  }
  // Looked at, not opened: a pipe under the name would hold the window. What cannot be replaced
  // (a pipe, a device, a folder) is refused now, before the user is asked to overwrite it. A link
  // is not followed: the file takes its place, as it would a file's.
  const std::string path = m_strFile.toStdString();
  std::error_code ignored;
  const std::filesystem::file_status target = std::filesystem::symlink_status(path, ignored);
  if (std::filesystem::exists(target) && !std::filesystem::is_regular_file(target) && !std::filesystem::is_symlink(target)) {
    MessageBox(GetSafeHwnd(), "Saving GPS Almanac data failed: " + NotRegularFileText(path) + ".", MESSAGE_BOX_CAPTION,
               MB_OK | MB_ICONERROR);
    return;
  }
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ignored)) &&
      MessageBox(GetSafeHwnd(), "File already exists. Do you want to overwrite it?", MESSAGE_BOX_CAPTION,
                 MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return;
  }
  if (!SendCommand("[OUTPUT]ALM1B,ONCE\r\n")) {
    MessageBox(GetSafeHwnd(), "Please check connection.", MESSAGE_BOX_CAPTION, MB_OK | MB_ICONINFORMATION);
    return;
  }
  m_nState = ALM_SAVING;
  m_strRefusal.clear();
  StartResponseTimer(m_nSaveTimeoutMs);
}

void CConfigureAlm1BDlg::FailSave(const std::string& text) {
  StopResponseTimer();
  m_nState = ALM_IDLE;
  MessageBox(GetSafeHwnd(), text, MESSAGE_BOX_CAPTION, MB_OK | MB_ICONERROR);
}

LRESULT CConfigureAlm1BDlg::OnResponseTimeout(WPARAM, LPARAM) {
  if (m_nState == ALM_SAVING) {
    const std::string reason =
        m_strRefusal.empty() ? "the receiver did not send its almanac in time." : m_strRefusal;
    FailSave("Saving GPS Almanac data failed: " + reason + "\r\nThe file " + m_strFile.toStdString() + " was not written.");
  }
  return 0;
}

void CConfigureAlm1BDlg::OnBtnInject() {
  m_strFile = GetDlgItemText(IDC_FILENAME);
  if (m_strFile.isEmpty()) {
    MessageBox(GetSafeHwnd(), "Please choose file name.", MESSAGE_BOX_CAPTION, MB_OK);
    return;
  }
  const std::string path = m_strFile.toStdString();
  // Only a regular file: a device such as /dev/zero would be read for ever in search of an almanac.
  const OpenedFile opened = OpenRegularFile(path);
  std::unique_ptr<std::FILE, FileCloser> file(opened.file);
  if (!file) {
    MessageBox(GetSafeHwnd(), "Could not open the almanac file.\n" + CannotOpenText(path, opened), MESSAGE_BOX_CAPTION,
               MB_OK | MB_ICONERROR);
    return;
  }
  CAlmanacScanner scanner;
  std::uint8_t chunk[kReadChunk];
  bool decided = false;
  for (std::size_t scanned = 0; !decided && scanned < kMaxAlmanacScan; scanned += sizeof chunk) {
    const std::size_t count = std::fread(chunk, 1, sizeof chunk, file.get());
    decided = scanner.Feed(chunk, count);
    if (count < sizeof chunk) break;
  }
  if (!decided && std::ferror(file.get())) {
    MessageBox(GetSafeHwnd(), "Could not read " + path + ".", MESSAGE_BOX_CAPTION, MB_OK | MB_ICONERROR);
    return;
  }
  if (!decided && std::fgetc(file.get()) != EOF) {
    MessageBox(GetSafeHwnd(),
               FormatString("Could not find valid GPS Almanac data in the first %zu bytes of %s.\nAn almanac file is a "
                            "few kB: the rest of a longer file is not searched.",
                            kMaxAlmanacScan, path.c_str()),
               MESSAGE_BOX_CAPTION, MB_OK);
    return;
  }
  const AlmanacBlock found = scanner.Finish();
  if (found.result != AlmanacBlockResult::Found) {
    MessageBox(GetSafeHwnd(), AlmanacBlockProblem(found.result), MESSAGE_BOX_CAPTION, MB_OK);
    return;
  }
  m_nState = ALM_INJECTING;
  if (!SendBinary(found.block.data(), static_cast<int>(found.block.size())))
    MessageBox(GetSafeHwnd(), "Please check connection.", MESSAGE_BOX_CAPTION, MB_OK | MB_ICONINFORMATION);
}

void CConfigureAlm1BDlg::ProcRxMessage(CTVXVeviROPacket* packet) {
  if (!packet) return;
  const std::string received(packet->GetText(), packet->GetLength());
  if (m_nState == ALM_INJECTING) {
    const std::string text = CompactReplyText(received);
    if (text.starts_with("[OK]ALM1B")) {
      m_nState = ALM_IDLE;
      MessageBox(GetSafeHwnd(), "Injecting GPS Almanac data completed!", MESSAGE_BOX_CAPTION, MB_OK | MB_ICONINFORMATION);
      CloseWhenCompleted();
    } else if (text.starts_with("[??]")) {
      m_nState = ALM_IDLE;
      MessageBox(GetSafeHwnd(), "Injecting GPS Alamanac data failed: " + ReplyWithoutLineEnd(received), MESSAGE_BOX_CAPTION, MB_OK);
    }
    return;
  }
  if (m_nState != ALM_SAVING) return;
  // A refusal of an "[OUTPUT]" request may answer another window's: it is told at the time-out,
  // unless the almanac comes first. Refusals of other commands are none of the Save's.
  if (CompactReplyText(received).starts_with("[??]OUTPUT")) {
    m_strRefusal = ReplyWithoutLineEnd(received);
    return;
  }
  if (packet->GetMessageName() != "[ALM1B]") return;
  StopResponseTimer();
  m_nState = ALM_IDLE;
  std::string error;
  if (!WriteAlmanacFile(received.data(), received.size(), error)) {
    MessageBox(GetSafeHwnd(), "Saving GPS Almanac data failed: " + error, MESSAGE_BOX_CAPTION, MB_OK | MB_ICONERROR);
    return;
  }
  MessageBox(GetSafeHwnd(), "Saving GPS Almanac data completed!", MESSAGE_BOX_CAPTION, MB_OK | MB_ICONINFORMATION);
  CloseWhenCompleted();
}

bool CConfigureAlm1BDlg::WriteAlmanacFile(const char* bytes, std::size_t count, std::string& error) const {
  const std::string path = m_strFile.toStdString();
  CReplacingFile file;
  if (!file.Open(path)) {
    error = "could not open " + path + " (" + file.ErrorText() + ")";
    return false;
  }
  if (!file.Write(bytes, count) || !file.Commit()) {
    error = "could not write " + path + " (" + file.ErrorText() + ")";
    return false;
  }
  return true;
}

void CConfigureAlm1BDlg::CloseWhenCompleted() {
  if (IsDlgButtonChecked(IDC_CLOSE_WHEN_COMPLETED) == BST_CHECKED) ShowWindow(SW_HIDE);
}
