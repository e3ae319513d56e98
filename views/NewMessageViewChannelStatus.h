#pragma once
// The channel status view: every tracking channel of the receiver's "[CHNLSTATUS1B]", one row per
// satellite in a GPS, a GLONASS and an SBAS list, seven columns per signal group (channel, state,
// C/No, Costas ratio, multipath, allocation, time-out). Rows are kept from message to message and
// written in place; a satellite that vanishes leaves its row blank for the next newcomer. The
// panes' menu opens the display options, which choose the columns and signal groups shown. A
// receiver no longer heard, or a channel status that stopped coming, empties the lists.

#include <array>
#include <vector>

#include "controls/DockingPaneWnd.h"
#include "controls/ListCtrlEx.h"
#include "views/base/MessageViewBase.h"

class CKivoCHNLSTATUS1B;
class ChnlStatusChnlBlock;

// The row bookkeeping of one list row.
struct ChnlRowSlot {
  int nPrn = -1;  // the satellite the row shows; -1: free
  bool bInUse = false;
  bool bSeen = false;  // the satellite appeared in the message being processed
};

class CNewMessageViewChannelStatus : public CMessageViewBase {
 public:
  static constexpr UINT IDD = 158;
  static constexpr UINT IDC_GPS_LIST = 1186;
  static constexpr UINT IDC_GLONASS_LIST = 1189;
  static constexpr UINT IDC_SBAS_LIST = 1190;
  // Pane ids; each is also the string of the pane's caption.
  static constexpr UINT IDP_GPS = 7760;
  static constexpr UINT IDP_GLONASS = 7761;
  static constexpr UINT IDP_SBAS = 7762;
  // The panes' menu, and its one command.
  static constexpr UINT IDR_CHANNEL_STATUS_MENU = 170;
  static constexpr UINT ID_CHANNEL_STATUS_OPTIONS = 32819;
  static constexpr const char* REFRESH_REQUEST = "[OUTPUT]CHNLSTATUS1B,ONCE\r\n";

  static constexpr int LIST_GPS = 0;
  static constexpr int LIST_GLONASS = 1;
  static constexpr int LIST_SBAS = 2;
  static constexpr int MAX_ROWS = 33;
  static constexpr int DISPLAY_OPTION_COUNT = 35;

  explicit CNewMessageViewChannelStatus(CWnd* parent);
  ~CNewMessageViewChannelStatus() override;

  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void ProcRxMessage(CTVXVeviROPacket* packet) override;

  int FindOrAddGpsRow(int prn) { return FindOrAddRow(LIST_GPS, prn); }
  int FindOrAddGlonassRow(int prn) { return FindOrAddRow(LIST_GLONASS, prn); }
  int FindOrAddSbasRow(int prn) { return FindOrAddRow(LIST_SBAS, prn); }
  void ReleaseUnseenRows();
  void ResetRows();
  void ApplyColumnVisibility();
  void ApplyColumnColours();
  // Runs the display-option dialog and applies its result when the user chose OK.
  void OnDisplayOptions();

  // The display options: 0-6, 7-13, 14-20 the sub-columns of the GPS, GLONASS and SBAS lists;
  // 21-25, 26-29, 30-34 their signal groups.
  int GetDisplayOption(int index) const { return m_anDisplay.at(static_cast<std::size_t>(index)); }
  void SetDisplayOption(int index, int value) { m_anDisplay.at(static_cast<std::size_t>(index)) = value; }

  CListCtrlEx& GetList(int list);
  const ChnlRowSlot& GetRowSlot(int list, int row) const {
    return m_aRowSlots.at(static_cast<std::size_t>(list)).at(static_cast<std::size_t>(row));
  }
  CDockingPaneWnd& GetPaneManager() { return m_paneManager; }

  // The group (0-4) a signal code is shown in, in the GPS and SBAS lists or in the GLONASS list;
  // -1 when that list does not show it.
  static int GpsSignalGroup(std::uint8_t code);
  static int GlonassSignalGroup(std::uint8_t code);
  // The name of a channel state, null for a state without one (27 and above).
  static const char* StateName(int state);

 private:
  using RowSlots = std::array<ChnlRowSlot, MAX_ROWS>;

  void OnNoLiveData(const QString& reason) override;
  void OnStreamStale(const std::string& keyword, const QString& reason) override;
  // Its three lists, each with its pane.
  std::vector<CDockingPaneWnd::ListPane> ListPanes();
  void CreatePanes();
  LRESULT OnDockingPaneNotify(WPARAM code, LPARAM record);
  int FindOrAddRow(int list, int prn);
  void ShowMessage(const CKivoCHNLSTATUS1B& message);
  void WriteChannel(int list, int row, int group, const ChnlStatusChnlBlock& channel);
  void FreeRows(int list);
  static int GroupCount(int list) { return list == LIST_GLONASS ? 4 : 5; }
  // Entries of m_anDisplay where the list's sub-columns and signal groups start.
  static int SubColumnEntry(int list) { return 7 * list; }
  static int GroupEntry(int list) { return list == LIST_GPS ? 21 : list == LIST_GLONASS ? 26 : 30; }

  CListCtrlEx m_wndGpsList;
  CListCtrlEx m_wndGlonassList;
  CListCtrlEx m_wndSbasList;
  CDockingPaneWnd m_paneManager;
  std::array<int, DISPLAY_OPTION_COUNT> m_anDisplay{};
  std::array<RowSlots, 3> m_aRowSlots{};
};
