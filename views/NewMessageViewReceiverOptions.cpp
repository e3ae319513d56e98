/*
 * Turns the receiver's version lines into the texts of a firmware pane. The constructor registers
 * the keyword and builds the dock panes, OnInitDialog creates the windows they will hold, and the
 * first show notice attaches each window to its pane. An incoming line passes through
 * ParseVersionLine into one of six strings owned by the firmware pane, and a repaint makes it
 * visible. Refresh and the loss of the receiver both empty these strings.
 */
#include "views/NewMessageViewReceiverOptions.h"

#include <array>

#include "io/TVXVeviROConfigurator.h"
#include "io/TVXVeviROPacket.h"
#include "views/base/ViewGuard.h"

namespace {

constexpr std::string_view kVersionName = "[VERSION]";

// Commas and blanks both end an item, so "BOOT1 , 2.0" and "BOOT1,2.0" give the same two fields.
bool IsSeparator(char c) { return c == ',' || c == ' '; }

}  // namespace

// Walks one index through the text. From "[VERSION]NAV, 5.1\r\n" the prefix and line end are cut
// to "NAV, 5.1"; the item is characters 0 to 2, the comma at 3 and the blank at 4 are skipped, and
// the value starts at 5 as "5.1".
std::optional<SVersionLine> ParseVersionLine(const std::string& text) {
  // A text shorter than the keyword, even an empty one, compares unequal here, so the substr below
  // always has a valid start.
  if (text.compare(0, kVersionName.size(), kVersionName) != 0) return std::nullopt;
  std::string rest = text.substr(kVersionName.size());
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r' || rest.back() == '\0')) rest.pop_back();
  std::size_t at = 0;
  while (at < rest.size() && IsSeparator(rest[at])) ++at;
  const std::size_t itemStart = at;
  while (at < rest.size() && !IsSeparator(rest[at])) ++at;
  // A bare keyword, or one followed just by commas and blanks, ends here. An item without a value
  // is accepted and gets an empty value.
  if (at == itemStart) return std::nullopt;
  SVersionLine line;
  line.strItem = rest.substr(itemStart, at - itemStart);
  // The comma after the name and the blanks around it belong to neither field.
  while (at < rest.size() && rest[at] == ' ') ++at;
  if (at < rest.size() && rest[at] == ',') ++at;
  while (at < rest.size() && rest[at] == ' ') ++at;
  // A boot block's version ends with a comma (the loaders read it so): it is no part of the text.
  std::size_t end = rest.size();
  while (end > at && IsSeparator(rest[end - 1])) --end;
  // The trimming loop stops at the start index, so this length cannot wrap below zero.
  line.strValue = rest.substr(at, end - at);
  return line;
}

CNewMessageViewReceiverOptions::CNewMessageViewReceiverOptions(CWnd* parent) : CMessageViewBase(IDD, parent) {
  OnMessage(WM_DOCKPANE_NOTIFY, [this](WPARAM w, LPARAM l) { return OnDockingPaneNotify(w, l); });
  RunGuarded(this, "CNewMessageViewReceiverOptions::CNewMessageViewReceiverOptions", [&] {
    CreateView(VIEW_WINDOW_STYLE, QRect(0, 0, 100, 100), parent);
    AddMessage("[VERSION]");
    CreatePanes();
  });
}

// The pane windows die before the manager that shows them, and both before the view's window.
CNewMessageViewReceiverOptions::~CNewMessageViewReceiverOptions() { DestroyWindow(); }

BOOL CNewMessageViewReceiverOptions::OnInitDialog() {
  CMessageViewBase::OnInitDialog();
  m_wndFileUpload.CreatePane(this);
  m_wndFileUpload.SetOwnerView(this);
  m_wndFirmwareInfo.CreatePaneWindow(this);
  return TRUE;
}

void CNewMessageViewReceiverOptions::CreatePanes() {
  m_paneManager.InstallDockingPanes(this);
  auto* leftOver = new QWidget;
  // With a central widget of no size, the docked panes get the whole area.
  leftOver->setMaximumSize(0, 0);
  m_paneManager.Host()->setCentralWidget(leftOver);
  m_paneManager.CreatePane(IDP_FILE_UPLOAD, QRect(0, 0, 600, 300), DOCK_TOP);
  CDockingPane* info = m_paneManager.CreatePane(IDP_FIRMWARE_INFO, QRect(0, 0, 400, 160), DOCK_BOTTOM);
  info->SetOptions(PANE_OPTION_REFRESH_BUTTON);
  m_paneManager.AllowDragTabbing(false);
  m_paneManager.SetCustomTheme(new CDockingPaneWndTheme(TRUE));
  m_paneManager.SetDefaultPaneOptions(PANE_OPTION_NO_CLOSE | PANE_OPTION_NO_AUTOHIDE | PANE_OPTION_NO_FLOAT);
}

// The meaning of record depends on the code: a show notice passes the pane itself, a refresh
// notice passes a record that points to the pane. The casts must not be swapped.
LRESULT CNewMessageViewReceiverOptions::OnDockingPaneNotify(WPARAM code, LPARAM record) {
  switch (code) {
    case DOCKPANE_NOTIFY_SHOWWINDOW: {
      auto* pane = reinterpret_cast<CDockingPane*>(record);
      // A pane that already has its child was served by an earlier notice.
      if (!pane || pane->GetChild()) return TRUE;
      if (pane->GetID() == IDP_FILE_UPLOAD) pane->Attach(&m_wndFileUpload);
      if (pane->GetID() == IDP_FIRMWARE_INFO) pane->Attach(&m_wndFirmwareInfo);
      return TRUE;
    }
    case DOCKPANE_NOTIFY_REFRESH: {
      const auto* notice = reinterpret_cast<const DOCKPANE_NOTIFY_RECORD*>(record);
      const CDockingPane* pane = notice ? notice->pPane : nullptr;
      if (!pane || !pane->GetChild() || pane->GetID() != IDP_FIRMWARE_INFO) return FALSE;
      // Clearing before asking leaves an item blank if the receiver does not report it again,
      // instead of showing its former version.
      ClearPaneTexts();
      AskReceiver("[VERSION]\r\n");
      return FALSE;
    }
    case DOCKPANE_NOTIFY_ACTION: return TRUE;
    default: return FALSE;
  }
}

void CNewMessageViewReceiverOptions::ClearPaneTexts() {
  for (QString* text : {&m_wndFirmwareInfo.m_strNavigation, &m_wndFirmwareInfo.m_strBoot1, &m_wndFirmwareInfo.m_strBoot2,
                        &m_wndFirmwareInfo.m_strPioBoot, &m_wndFirmwareInfo.m_strPioApp, &m_wndFirmwareInfo.m_strBluetooth})
    text->clear();
}

// The versions were the receiver's that answered; the next one heard may run other firmware (a
// load may just have changed it): Refresh asks again.
void CNewMessageViewReceiverOptions::OnNoLiveData(const QString&) {
  ClearPaneTexts();
  // ClearPaneTexts changes the strings but requests no paint, so the pane is invalidated here.
  m_wndFirmwareInfo.Invalidate(FALSE);
}

void CNewMessageViewReceiverOptions::ProcRxMessage(CTVXVeviROPacket* packet) {
  if (!packet || packet->GetMessageName() != kVersionName) return;
  const std::optional<SVersionLine> line = ParseVersionLine(std::string(packet->GetText(), packet->GetLength()));
  if (line) {
    // Each line carries one item, so it changes at most one string and the others keep their text.
    // The match is exact, including case; an item outside this table changes nothing.
    const std::array<std::pair<const char*, QString*>, 6> rows{{{"BOOT1", &m_wndFirmwareInfo.m_strBoot1},
                                                                {"BOOT2", &m_wndFirmwareInfo.m_strBoot2},
                                                                {"NAV", &m_wndFirmwareInfo.m_strNavigation},
                                                                {"PIOBOOT", &m_wndFirmwareInfo.m_strPioBoot},
                                                                {"PIOAPP", &m_wndFirmwareInfo.m_strPioApp},
                                                                {"BLUETOOTH", &m_wndFirmwareInfo.m_strBluetooth}}};
    for (const auto& [item, text] : rows)
      if (line->strItem == item) *text = QString::fromLatin1(line->strValue.data(), static_cast<qsizetype>(line->strValue.size()));
  }
  m_wndFirmwareInfo.Invalidate(FALSE);
}
