#pragma once
// The base of every live data view: a child page of the message tab that the frame creates once,
// hidden, and activates with WM_TVX_VIEW_ACTIVATE (lParam 1 or 0).
//
// What every view gets from here:
//   - its keywords (AddMessage), subscribed at the connection manager on the receiver port, the
//     playback file and the Ethernet link while the view is active, re-subscribed or dropped as
//     those devices open and close (also while inactive with VIEW_FLAG_KEEP_SUBSCRIBED);
//   - a once-per-second throttle by receiver time on "[PVT1B]", "[PVT2B]", "[MEAS1B]" and
//     "[CHNLSTATUS1B]" that still shows the newest message once the stream stops or pauses;
//   - each passed packet handed to ProcRxMessage, and every delivered packet deleted; an
//     exception in ProcRxMessage is shown in a warning box captioned "Class::ProcRxMessage";
//   - a white background, its texts in an ink that reads on it (not the desktop's, which may be
//     light), and scroll bars when its template is larger than its window;
//   - SendCommand, the one way a view sends request lines to the receiver, and AskReceiver for the
//     requests whose answers it shows, which it asks again when they are gone (see there);
//   - the texts and edits of its template that ProcRxMessage changes cleared when their message
//     stops or the receiver's data ends (see ShowNoLiveData and CheckStreams);
//   - reopened (after Window > Close All), no value of before: what it showed is gone until its
//     next packets, and it asks again for what it asked for.
//
// A view's constructor calls the base constructor with its template id and owner (the message
// tab), then CreateView(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, QRect(0, 0, 100, 100), owner),
// then AddMessage for each keyword, then builds its panes.

#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "toolkit/Dialog.h"

class CLinkWatch;
class CTVXVeviROPacket;

// A text packet's bytes, as long as its length says.
std::string PacketText(const CTVXVeviROPacket& packet);
// Whether the packet came from the log file that plays back (no answer of the receiver of now).
bool IsPlaybackPacket(const CTVXVeviROPacket& packet);
// Sends a command to the receiver over each link that is open, the receiver port and the
// Ethernet link, for the window.
void SendToReceiver(const std::string& command, HWND window);
// The keyword an acknowledgement names ("PROFILE" of "[OK]PROFILE*hh\r\n", blanks and check
// dropped); empty for any other packet.
std::string AcknowledgedKeyword(const CTVXVeviROPacket& packet);

// The keywords subscribed for the window (or dropped) on each of the receiver port, the playback
// file and the Ethernet link that is open.
void SubscribeOnOpenLinks(const std::vector<std::string>& keywords, HWND window, bool subscribe);
// The devices whose closing notices a window has heard: a packet of one of them that comes after
// its notice was on its way before the link closed, and is no longer the receiver's word.
class CClosedLinks {
 public:
  // Notes a closing notice (WM_TVX_CONNECTION_CHANGED).
  void Note(WPARAM wParam, LPARAM code);
  bool IsClosed(int device) const { return m_setDevices.count(device) != 0; }

 private:
  std::set<int> m_setDevices;
};

// One connection notice (WM_TVX_CONNECTION_CHANGED) followed: the keywords subscribed on a link
// that opened, dropped from the device whose handle a closing notice carries (by the time it
// arrives its slot is closed, and dropping "by slot" would take the keyword's first subscription
// on any device, such as a playback file still open).
void FollowConnectionChange(const std::vector<std::string>& keywords, HWND window, WPARAM wParam, LPARAM code);

// Window styles a view is created with (kept for the view's own use; the window is a child page).
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD VIEW_WINDOW_STYLE = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// The throttle's memory of one keyword: the GPS week and receiver time of week (ms) of the last
// message it passed. Week -1: nothing seen yet.
struct ThrottleStamp {
  std::int32_t nWeek = -1;
  std::int32_t nTowMs = -1;
};

// The receiver time the throttle lets pass between two shown messages of one keyword, and the
// quiet after which it shows the newest message it held back.
inline constexpr std::int32_t THROTTLE_INTERVAL_MS = 1000;

// What the throttle makes of one message: show it now; it starts its stream afresh (the first, or
// one of another week or from before the stamp); hold it back as the stream's newest; or drop it.
enum class ThrottleVerdict { Pass, Fresh, Hold, Drop };
// The throttle's one rule, for the views and for any other window that follows a stream by
// receiver time: judges a message of that week and time of week against its stream's stamp, and
// moves the stamp on when it passes or starts afresh. Each caller decides what a fresh start shows.
ThrottleVerdict JudgeThrottleTime(ThrottleStamp& stamp, std::int32_t week, std::int32_t towMs);

class CMessageViewBase : public CDialog {
 public:
  // Does not create the window: the view's constructor calls CreateView.
  CMessageViewBase(UINT templateId, CWnd* owner);
  ~CMessageViewBase() override;

  // What the frame and the message tab read and set.
  void SetTitle(const QString& title) { m_strTitle = title; }
  const QString& GetTitle() const { return m_strTitle; }
  void SetViewId(int viewId) { m_nViewId = viewId; }
  // The id given by the frame; 61230 (the "not defined" string) while none was given.
  int GetViewId() const;
  int GetImage() const { return m_nImage; }
  int GetFlags() const { return static_cast<int>(m_dwFlags); }
  bool IsActive() const { return m_bActive; }
  // Its keywords are subscribed: it is active, or stays subscribed while inactive (the dashboard).
  bool IsSubscribed() const;
  const std::vector<std::string>& GetMessages() const { return m_astrMessages; }

  // Appends a keyword ("[PVT1B]", "$GPGGA", "ALL") and makes the view a connection listener.
  // Subscribes nothing: activation does. Answers the listener registration's result.
  bool AddMessage(const std::string& keyword);
  // Every keyword on each of the receiver port, playback file and Ethernet link that is open.
  void SubscribeAll();
  void UnsubscribeAll();
  // True when the packet is to be delivered now (see the throttle in the source).
  bool PassThrottle(const CTVXVeviROPacket* packet);
  // Sends the text unchanged (callers end each line "\r\n") to the receiver port and to the
  // Ethernet link, each when it is open; nothing when neither is.
  void SendCommand(const std::string& command);
  using CWnd::SendCommand;
  // Sends request lines whose answers the view shows (a Refresh's, the NMEA listing's) and keeps
  // them: answers are no stream that comes back by itself, so the view asks again (AskAgain) when
  // the receiver is heard again after it was not, and when the view opens again.
  void AskReceiver(const std::string& requests);
  // Sends each kept request again.
  void AskAgain();

  // Creates the page from the template inside the parent, not visible; style bits are kept.
  virtual BOOL CreateView(DWORD style, const QRect& rect, CWnd* parent);
  // One delivered packet; the base deletes it afterwards. Empty here.
  virtual void ProcRxMessage(CTVXVeviROPacket* packet);
  // The message tab calls these as the view's tab becomes or stops being the selected one.
  virtual void OnTabSelected();
  virtual void OnTabDeselected();
  // The receiver's data is no longer live (its link was lost or closed, a playback ended, or it
  // has sent nothing for a while): a message held back is dropped, each text of the template that
  // a packet changed shows again what it showed before, and a view that shows the receiver's
  // present state otherwise shows the reason in place of old values (OnNoLiveData); its next
  // packet brings them back.
  void ShowNoLiveData(const QString& reason);
  // The frame's clock ticked while a live receiver link is watched, and the watch is up to date:
  // each stream the view showed that the watch no longer counts current goes stale until it comes
  // again: the template's texts its packets changed show what they showed before, and the view
  // drops what else it showed of it (OnStreamStale). The NMEA view, which streams by sentence,
  // judges its rows itself.
  virtual void CheckStreams(const CLinkWatch& watch);

  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Enter and Escape never close a view.
  void OnOK() override;
  void OnCancel() override;

  // Scroll offsets of the content, in pixels.
  int GetScrollX() const { return m_nScrollX; }
  int GetScrollY() const { return m_nScrollY; }
  // The template's size in pixels, as created.
  QRect GetTemplateRect() const { return m_rcTemplate; }

 protected:
  // What ShowNoLiveData shows beyond the template's texts (see below): what the view shows
  // otherwise (list rows, panes, drawings) goes; nothing in a view of no present state.
  virtual void OnNoLiveData(const QString& reason);
  // What a stream's stopping leaves beyond the template's texts: the values the view shows of it
  // otherwise go (the text says which message stopped); the base does nothing. A stream is a
  // message the receiver sends at a rate of its own (CLinkWatch::StreamPace), not a reply.
  virtual void OnStreamStale(const std::string& keyword, const QString& reason);
  LRESULT OnViewActivate(WPARAM wParam, LPARAM lParam);
  LRESULT OnConnectionChanged(WPARAM wParam, LPARAM lParam);
  LRESULT OnRxTVXMessage(WPARAM wParam, LPARAM lParam);
  void OnSize(int cx, int cy);
  void OnShowWindow(bool show);
  void OnVScroll(UINT code, int position);
  void OnHScroll(UINT code, int position);

  std::vector<std::string> m_astrMessages;
  QString m_strTitle;
  UINT m_nTemplateId;
  int m_nViewId = 0;
  CWnd* m_pOwner;
  bool m_bActive = false;
  int m_nImage = 1;
  DWORD m_dwFlags;
  DWORD m_dwStyle = 0;
  // The client room at the last resize, less what the window's own shown scroll bars take.
  int m_nClientCy = 0, m_nClientCx = 0;
  int m_nScrollY = 0, m_nScrollX = 0;
  QRect m_rcTemplate;
  ThrottleStamp m_tsPvt1b, m_tsMeas1b, m_tsChnlStatus1b, m_tsPvt2b;

 private:
  struct HeldMessage {
    std::unique_ptr<CTVXVeviROPacket> packet;
    std::int32_t nWeek = 0, nTowMs = 0;
  };
  // A text or edit of the template; once a packet changed it, the message that changed it last
  // and what it showed before.
  struct ShownText {
    UINT nId = 0;
    std::optional<std::string> strKeyword;
    QString strBefore;
  };
  static constexpr std::size_t THROTTLED_KEYWORDS = 4;
  // What the throttle makes of one packet of the keyword of that index (-1: not throttled).
  ThrottleVerdict JudgeThrottle(const CTVXVeviROPacket& packet, int& index, std::int32_t& week, std::int32_t& towMs);
  ThrottleStamp& StampOf(int index);
  void Deliver(CTVXVeviROPacket* packet);
  // Shows the message held back for the keyword of that index, when there is one.
  void ShowHeldMessage(int index);
  void DropHeldMessages();
  void CollectTexts();
  // The texts that a packet of the keyword changed (of any keyword: null) show what they showed
  // before.
  void RestoreTexts(const std::string* keyword);

  std::array<HeldMessage, THROTTLED_KEYWORDS> m_aHeld;
  // The requests asked with AskReceiver, each once, in order.
  std::vector<std::string> m_astrAsked;
  // The view was active before; it is opening again, and has just asked again for its requests.
  bool m_bOpenedBefore = false;
  bool m_bReopening = false;
  // The streams the view showed since they last went stale.
  std::set<std::string> m_setShownStreams;
  // The template's texts and edits that the view addresses by id.
  std::vector<ShownText> m_aTexts;
  CClosedLinks m_closedLinks;

  // One scroll step on a bar: the new offset for the code, or the old one when nothing moves.
  static int ScrollStep(UINT code, int position, int offset, int excess);
};
