/*
 * Keeps the handles of the open ports, log streams, playback file and Ethernet link in slots, and
 * turns each operation on a slot into a call on the I/O core. Opening or closing updates the slot
 * first and then posts a notice to the listener windows; a refused notice waits in a queue that a
 * timer empties in order. A playback file is opened held, and its start is posted behind those
 * notices. Writes go to the log stream first, then to the device, and are echoed to the listeners
 * once the core accepts them. When the core could not be created the object still exists, and its
 * operations report failure or a neutral value.
 */
#include "io/TVXVeviROConfigurator.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "io/VeviROStatus.h"
#include "platform/MessageBox.h"

namespace {

// Not locked: creation, lookup and deletion count on being called from one thread.
CTVXVeviROConfigurator* g_pConfigurator = nullptr;

// The handle as listeners receive it: an unsigned 32-bit value (a closed slot's -1 arrives as
// 4294967295).
WPARAM HandleParam(int nHandle) { return static_cast<WPARAM>(static_cast<std::uint32_t>(nHandle)); }

// A serial settings text up to its first comma; empty when it has none.
std::string PortName(const std::string& strSettings) {
  // "COM3,9600" gives "COM3"; a text without a comma gives an empty name, which then stands for no
  // current port.
  const std::size_t nComma = strSettings.find(',');
  return nComma == std::string::npos ? std::string() : strSettings.substr(0, nComma);
}

}  // namespace

CTVXVeviROConfigurator* CTVXVeviROConfigurator::GetInstance() {
  if (g_pConfigurator == nullptr) {
    // The constructor handles a failed core itself, so callers get an object here even then and
    // learn of the failure from the results of its operations.
    g_pConfigurator = new CTVXVeviROConfigurator();
  }
  return g_pConfigurator;
}

CTVXVeviROConfigurator* CTVXVeviROConfigurator::GetExistingInstance() { return g_pConfigurator; }

void CTVXVeviROConfigurator::DestroyInstance() {
  // The pointer is cleared after the delete, so GetExistingInstance still returns the object while
  // its destructor runs.
  delete g_pConfigurator;
  g_pConfigurator = nullptr;
}

CTVXVeviROConfigurator::CTVXVeviROConfigurator() {
  // The handle arrays have no initializer in the class, and 0 would read as an open slot, so both
  // are filled with -1 before anything can look at them.
  m_nPortHandle.fill(-1);
  m_nStreamHandle.fill(-1);
  // This window takes the retry timer and the delayed playback start. The start message carries
  // the handle it was posted for; if the file was closed or replaced while the message was queued,
  // the handles differ and the message is ignored.
  m_hNoticeWnd = CreateWindowHandle([this](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
    if (message == WM_TIMER) {
      RetryNotices();
    } else if (message == WM_START_PLAYBACK && m_pVeviRO && static_cast<int>(wParam) == m_nFileHandle) {
      m_pVeviRO->StartDevice(m_nFileHandle);
    }
    return 0;
  });
  try {
    m_pVeviRO = std::make_unique<CTVXVeviRO>();
  } catch (const std::bad_alloc&) {
    MessageBox(NULL_HWND, "Error, system is out of memory. Could not create TVXVeviRO Module.", "", MB_OK);
    // Leaves m_pVeviRO null, the state that the operations test for before they use the core.
    return;
  }
  // Set before the thread starts, so the dispatch thread does not run without its watch.
  m_pVeviRO->SetLinkWatch(&m_linkWatch);
  if (!m_pVeviRO->StartThread(ThreadPriority::Normal)) {
    // Without its dispatch thread the core could queue packets but never deliver them.
    MessageBox(NULL_HWND, "Internal Error - VeviRO Constructor Failed!", "", MB_OK);
    // Dropping the core puts the object in the same state as a failed allocation, so the other
    // methods have one failure case to test.
    m_pVeviRO.reset();
  }
}

CTVXVeviROConfigurator::~CTVXVeviROConfigurator() {
  // The window goes first, because its callback uses the core and the notice queue. The core
  // follows while m_linkWatch is still alive, since the dispatch thread reports packets to it.
  DestroyWindowHandle(m_hNoticeWnd);
  m_pVeviRO.reset();
}

void CTVXVeviROConfigurator::PostToListeners(int nHandle, LPARAM nCode) {
  const WPARAM wParam = HandleParam(nHandle);
  for (const HWND hWnd : m_arrListeners) {
    // A listener with notices still waiting gets this one behind them, never before.
    const bool bWaiting = std::any_of(m_lstPendingNotices.begin(), m_lstPendingNotices.end(),
                                      [hWnd](const SPendingNotice& notice) { return notice.hWnd == hWnd; });
    // The test for waiting notices comes first and skips the post. Otherwise a listener whose
    // queue has just drained could receive "opened" ahead of the "closed" still waiting for it.
    if (bWaiting || !PostMessage(hWnd, WM_TVX_CONNECTION_CHANGED, wParam, nCode)) {
      // A refused post to a window that no longer exists is dropped, as it could not succeed later
      // either.
      if (IsWindow(hWnd)) {
        m_lstPendingNotices.push_back({hWnd, wParam, nCode});
      }
    }
  }
  // Also true when the queue held notices before this call, so the timer is set whenever something
  // waits.
  if (!m_lstPendingNotices.empty()) {
    SetTimer(m_hNoticeWnd, NOTICE_RETRY_TIMER, NOTICE_RETRY_MS);
  }
}

// Goes through the queue once in order and builds a new one from what is still refused. With A1,
// A2 and B1 waiting and A's queue full, A1 is refused, A2 is kept without a try, and B1 is still
// posted, so one full listener does not delay the others.
void CTVXVeviROConfigurator::RetryNotices() {
  std::deque<SPendingNotice> waiting;
  std::vector<HWND> stillFull;
  for (const SPendingNotice& notice : m_lstPendingNotices) {
    if (!IsWindow(notice.hWnd)) {
      continue;  // the listener is gone: nobody is left to tell
    }
    // Behind a notice refused again, the listener's later ones keep their places.
    const bool bBehind = std::find(stillFull.begin(), stillFull.end(), notice.hWnd) != stillFull.end();
    if (bBehind || !PostMessage(notice.hWnd, WM_TVX_CONNECTION_CHANGED, notice.wParam, notice.nCode)) {
      stillFull.push_back(notice.hWnd);
      waiting.push_back(notice);
    }
  }
  // The swap must come before StartHeldPlayback, which looks at m_lstPendingNotices to decide
  // whether the playback may start.
  m_lstPendingNotices.swap(waiting);
  StartHeldPlayback();
  // The timer also serves a held playback whose start message was refused, so it stops once
  // neither kind of work is left.
  if (m_lstPendingNotices.empty() && m_nHeldFileHandle == -1) {
    KillTimer(m_hNoticeWnd, NOTICE_RETRY_TIMER);
  }
}

// Called right after a held opening and again on each retry pass; calling it with nothing held
// does nothing. While any notice waits the start is put off, since a listener that has not heard
// of the file could not have subscribed to it.
void CTVXVeviROConfigurator::StartHeldPlayback() {
  if (m_nHeldFileHandle == -1 || !m_lstPendingNotices.empty()) {
    return;
  }
  // A held handle that no longer matches the slot belongs to a playback closed or replaced
  // meanwhile. The hold is then dropped and, as the first test already decides, nothing is posted.
  if (m_nHeldFileHandle != m_nFileHandle ||
      PostMessage(m_hNoticeWnd, WM_START_PLAYBACK, static_cast<WPARAM>(m_nHeldFileHandle), 0)) {
    m_nHeldFileHandle = -1;
  } else {
    // The manager's own queue refused the message. The hold stays, and RetryNotices comes back
    // here on the next tick.
    SetTimer(m_hNoticeWnd, NOTICE_RETRY_TIMER, NOTICE_RETRY_MS);
  }
}

void CTVXVeviROConfigurator::EchoToListeners(int nCount, const std::string& strText) {
  // A listener may add or remove listeners while it handles the echo.
  const std::vector<HWND> listeners = m_arrListeners;
  // Walking the copy means that a window removed by another listener during this echo still
  // receives this one.
  for (const HWND hWnd : listeners) {
    SendMessage(hWnd, WM_TVX_TX_ECHO, static_cast<WPARAM>(nCount), reinterpret_cast<LPARAM>(strText.c_str()));
  }
}

// The caller must have checked that the core exists. nSlot refers to the member itself, so the
// handle is copied first: the notice has to name the closed device after the slot is already -1.
// An empty slot is not filtered out; its closing notice goes out with handle -1.
void CTVXVeviROConfigurator::CloseSlot(int& nSlot, LPARAM nCode) {
  const int nHandle = nSlot;
  m_pVeviRO->CloseDevice(nHandle);
  nSlot = -1;
  // Runs after the slot is cleared, so the watch no longer holds the closed handle when the
  // listeners are told.
  WatchReceiverLinks();
  PostToListeners(nHandle, nCode);
}

void CTVXVeviROConfigurator::WatchReceiverLinks() {
  // Passes both current handles each time, -1 for a closed one, so it can be called after a change
  // to any slot, including those the watch does not follow.
  m_linkWatch.SetLinks(m_nPortHandle[RECEIVER_PORT_INDEX], m_nEthernetHandle);
}

// The old device is closed before the new one is tried. When the opening fails, the slot is left
// empty and the earlier connection is not restored; the listeners have then had the closing notice
// alone.
bool CTVXVeviROConfigurator::OpenSlot(int& nSlot, int nType, const std::string& strSettings, LPARAM nClosedCode,
                                      LPARAM nOpenedCode, bool bHeld) {
  if (!m_pVeviRO) {
    return false;
  }
  if (nSlot != -1) {
    CloseSlot(nSlot, nClosedCode);
  }
  int nHandle = -1;
  // The handle goes into a local first, so the slot changes only once the core reports success.
  if (m_pVeviRO->OpenDevice(nType, strSettings.c_str(), &nHandle, bHeld)) {
    nSlot = nHandle;
    WatchReceiverLinks();
    // Must precede the held start below: messages are taken in the order posted, so the start
    // reaches the manager's window after the notices.
    PostToListeners(nHandle, nOpenedCode);
    if (bHeld) {
      // If a notice was refused just now, StartHeldPlayback returns at once and the retry timer
      // starts the playback later.
      m_nHeldFileHandle = nHandle;
      StartHeldPlayback();
    }
  } else {
    nSlot = -1;
  }
  return nSlot != -1;
}

// The result is true only if the device accepted the settings. False has two meanings, which the
// caller can tell apart by the slot: -1 when the device was gone, or still holding its handle when
// the settings were refused.
bool CTVXVeviROConfigurator::ReconfigureSlot(int& nSlot, const std::string& strSettings, LPARAM nClosedCode) {
  if (!m_pVeviRO || nSlot == -1) {
    return false;
  }
  const int nStatus = m_pVeviRO->ConfigureDevice(nSlot, strSettings.c_str());
  if (nStatus == VEVIRO_NO_DEVICE) {
    CloseSlot(nSlot, nClosedCode);
    return false;
  }
  // A refused settings text leaves the device running with its old settings: not a success.
  return nStatus >= VEVIRO_CONFIGURED && nSlot != -1;
}

bool CTVXVeviROConfigurator::OpenPort(const std::string& strSettings, bool bOverlapped, int nPortIndex) {
  if (!m_pVeviRO || !IsSlotIndex(nPortIndex)) {
    return false;
  }
  if (m_nPortHandle[nPortIndex] != -1) {
    // Closed through ClosePort rather than left to OpenSlot, because ClosePort also clears the
    // port name. If the new port then fails to open, the old name does not linger.
    ClosePort(nPortIndex);
  }
  const bool bOpen = OpenSlot(m_nPortHandle[nPortIndex], bOverlapped ? DEVICE_TYPE_COM : DEVICE_TYPE_POLLING,
                              strSettings, CONNECTION_PORT_CLOSED, CONNECTION_PORT_OPENED);
  // Only a port that opened becomes the current port: IsCurrentPort must never name a port that
  // is not open.
  if (bOpen) {
    m_strPortName = PortName(strSettings);
  }
  return bOpen;
}

// True means the index was valid, not that a port was open: an empty slot gives true as well, and
// with a core its listeners still get a closing notice. One name serves all four slots, so closing
// any of them clears it.
bool CTVXVeviROConfigurator::ClosePort(int nPortIndex) {
  if (!IsSlotIndex(nPortIndex)) {
    return false;
  }
  if (m_pVeviRO) {
    CloseSlot(m_nPortHandle[nPortIndex], CONNECTION_PORT_CLOSED);
  }
  m_strPortName.clear();
  return true;
}

bool CTVXVeviROConfigurator::ReconfigurePort(const std::string& strSettings, int nPortIndex) {
  if (!IsSlotIndex(nPortIndex)) {
    return false;
  }
  if (!m_pVeviRO || m_nPortHandle[nPortIndex] == -1) {
    return false;
  }
  // Configures the device directly instead of through ReconfigureSlot, since the port name has to
  // follow the outcome: cleared by ClosePort when the device is gone, kept on a refusal, replaced
  // on success.
  const int nStatus = m_pVeviRO->ConfigureDevice(m_nPortHandle[nPortIndex], strSettings.c_str());
  if (nStatus == VEVIRO_NO_DEVICE) {
    ClosePort(nPortIndex);
    return false;
  }
  if (nStatus < VEVIRO_CONFIGURED) {
    return false;
  }
  m_strPortName = PortName(strSettings);
  return true;
}

bool CTVXVeviROConfigurator::IsPortOpen(int nPortIndex) const {
  return IsSlotIndex(nPortIndex) && m_nPortHandle[nPortIndex] != -1;
}

// An exact, case-sensitive comparison. An empty name matches while no port is current.
bool CTVXVeviROConfigurator::IsCurrentPort(const std::string& strName) const { return strName == m_strPortName; }

bool CTVXVeviROConfigurator::CloseAllPorts() {
  // Visits all four slots whether open or not, so with a core the listeners get four closing
  // notices.
  for (int i = 0; i < VEVIRO_PORT_SLOTS; ++i) {
    ClosePort(i);
  }
  m_strPortName.clear();
  return std::all_of(m_nPortHandle.begin(), m_nPortHandle.end(), [](int h) { return h == -1; });
}

int CTVXVeviROConfigurator::GetPortHandle(int nPortIndex) const {
  return IsSlotIndex(nPortIndex) ? m_nPortHandle[nPortIndex] : -1;
}

bool CTVXVeviROConfigurator::OpenEthernet(const std::string& strSettings) {
  return OpenSlot(m_nEthernetHandle, DEVICE_TYPE_ETHERNET, strSettings, CONNECTION_ETHERNET_CLOSED,
                  CONNECTION_ETHERNET_OPENED);
}

bool CTVXVeviROConfigurator::CloseEthernet() {
  if (!m_pVeviRO) {
    return false;
  }
  // Posts the closing notice even when no link was open.
  CloseSlot(m_nEthernetHandle, CONNECTION_ETHERNET_CLOSED);
  return true;
}

bool CTVXVeviROConfigurator::IsEthernetOpen() const { return m_nEthernetHandle != -1; }

bool CTVXVeviROConfigurator::OpenFileDevice(const std::string& strSettings) {
  // An opening plays: the device resumes as it opens its file.
  m_bFilePaused = false;
  // Held until the listeners have had their notice, so the views and dialogs that subscribe on it
  // hear the file from its first byte, however fast it plays.
  return OpenSlot(m_nFileHandle, DEVICE_TYPE_FILE, strSettings, CONNECTION_FILE_CLOSED, CONNECTION_FILE_OPENED, true);
}

bool CTVXVeviROConfigurator::CloseFileDevice() {
  if (!m_pVeviRO) {
    return false;
  }
  CloseSlot(m_nFileHandle, CONNECTION_FILE_CLOSED);
  return true;
}

bool CTVXVeviROConfigurator::IsFileDeviceOpen() const { return m_nFileHandle != -1; }

int CTVXVeviROConfigurator::GetPlaybackState() const {
  // The slot is tested before the flag, so a paused flag left over from a closed file does not
  // show.
  if (!IsFileDeviceOpen()) {
    return PLAYBACK_STOPPED;
  }
  return m_bFilePaused ? PLAYBACK_PAUSED : PLAYBACK_PLAYING;
}

bool CTVXVeviROConfigurator::ControlFileDevice(const std::string& strCommand, char* pBuffer, std::size_t nBufferSize) {
  if (!m_pVeviRO || m_nFileHandle == -1) {
    return false;
  }
  // The buffer carries data both ways: GETPOS fills it and SETPOS reads it.
  if (m_pVeviRO->ControlDevice(m_nFileHandle, strCommand.c_str(), pBuffer, nBufferSize) != VEVIRO_OK) {
    return false;
  }
  // The flag changes after the core has accepted the command, so a refused PAUSE still reports
  // playing. Other commands, such as REWIND, leave it as it was.
  if (strCommand == "PAUSE" || strCommand == "RESUME") {
    m_bFilePaused = strCommand == "PAUSE";
  }
  return true;
}

bool CTVXVeviROConfigurator::ReconfigureFileDevice(const std::string& strSettings) {
  // The device opens its file anew, and an opening plays.
  const bool bReconfigured = ReconfigureSlot(m_nFileHandle, strSettings, CONNECTION_FILE_CLOSED);
  // After a refusal the device keeps its old settings, so a paused file must go on being reported
  // as paused.
  if (bReconfigured) {
    m_bFilePaused = false;
  }
  return bReconfigured;
}

bool CTVXVeviROConfigurator::OpenStream(const std::string& strSettings, int nPortIndex) {
  if (!m_pVeviRO || !IsSlotIndex(nPortIndex)) {
    return false;
  }
  // A reference to the member: CloseStream below changes what nSlot reads.
  int& nSlot = m_nStreamHandle[nPortIndex];
  if (nSlot != -1) {
    CloseStream(nPortIndex);
    if (nSlot != -1) {
      return false;
    }
  }
  // Slots 0 to 2 take their route from their own port and fail while that port is closed. The
  // receiver slot, 3, starts from -1 and is not refused here, so its log can be opened before its
  // port.
  int nRoute = -1;
  if (nPortIndex != RECEIVER_PORT_INDEX) {
    nRoute = m_nPortHandle[nPortIndex];
    if (nRoute == -1) {
      return false;
    }
  }
  // While Ethernet is open the log records the Ethernet link alone.
  if (m_nEthernetHandle != -1) {
    // Replaces the route of any slot, but comes after the test above: slots 0 to 2 still need
    // their own port open.
    nRoute = m_nEthernetHandle;
  }
  int nHandle = -1;
  // Log streams have their own open call in the core and are not receiver links, so neither
  // OpenSlot nor the link watch is involved.
  if (m_pVeviRO->OpenStream(DEVICE_TYPE_FILE, strSettings.c_str(), nRoute, &nHandle, false)) {
    nSlot = nHandle;
    PostToListeners(nHandle, CONNECTION_STREAM_OPENED);
  } else {
    nSlot = -1;
  }
  return nSlot != -1;
}

// Like ClosePort, returns true and posts a notice for a valid index even when the slot is empty.
bool CTVXVeviROConfigurator::CloseStream(int nStreamIndex) {
  if (!m_pVeviRO || !IsSlotIndex(nStreamIndex)) {
    return false;
  }
  int& nSlot = m_nStreamHandle[nStreamIndex];
  // Kept for the notice, which is posted after the slot is set to -1.
  const int nHandle = nSlot;
  const bool bEthernet = m_nEthernetHandle != -1;
  m_pVeviRO->CloseStream(nHandle, bEthernet, bEthernet ? m_nEthernetHandle : -1);
  nSlot = -1;
  PostToListeners(nHandle, CONNECTION_STREAM_CLOSED);
  return true;
}

// Returns false both when the stream is gone, after closing the slot, and when the new settings
// were not taken, with the slot left open.
bool CTVXVeviROConfigurator::ReconfigureStream(const std::string& strSettings, int nStreamIndex) {
  if (!m_pVeviRO || !IsSlotIndex(nStreamIndex) || m_nStreamHandle[nStreamIndex] == -1) {
    return false;
  }
  const int nStatus = m_pVeviRO->ConfigureStream(m_nStreamHandle[nStreamIndex], strSettings.c_str());
  if (nStatus == VEVIRO_NO_DEVICE) {
    CloseStream(nStreamIndex);
    return false;
  }
  // Stricter than for devices: they also count codes above VEVIRO_CONFIGURED as success, while a
  // stream needs exactly that code.
  return nStatus == VEVIRO_CONFIGURED;
}

bool CTVXVeviROConfigurator::IsStreamOpen(int nStreamIndex) const {
  return IsSlotIndex(nStreamIndex) && m_nStreamHandle[nStreamIndex] != -1;
}

bool CTVXVeviROConfigurator::CloseAllStreams() {
  bool bClosed = true;
  for (int i = 0; i < VEVIRO_PORT_SLOTS; ++i) {
    // CloseStream stands left of the && so that it runs for every slot; the other way round, one
    // failure would skip the remaining streams.
    bClosed = CloseStream(i) && bClosed;
  }
  return bClosed;
}

int CTVXVeviROConfigurator::GetStreamStatus(int nStreamIndex) const {
  if (!m_pVeviRO || !IsSlotIndex(nStreamIndex)) {
    return VEVIRO_NO_DEVICE;
  }
  // A closed slot is not caught here: its -1 goes to the core, which supplies the answer.
  return m_pVeviRO->GetStreamStatus(m_nStreamHandle[nStreamIndex]);
}

int CTVXVeviROConfigurator::GetStreamWriteError(int nStreamIndex) const {
  if (!m_pVeviRO || !IsSlotIndex(nStreamIndex)) {
    return 0;
  }
  return m_pVeviRO->GetStreamWriteError(m_nStreamHandle[nStreamIndex]);
}

int CTVXVeviROConfigurator::GetPortStatus(int nPortIndex) const {
  if (!m_pVeviRO || !IsSlotIndex(nPortIndex) || m_nPortHandle[nPortIndex] == -1) {
    return VEVIRO_NO_DEVICE;
  }
  CTVXVeviRODevice* pDevice = m_pVeviRO->FindDevice(m_nPortHandle[nPortIndex]);
  // The slot can hold a handle the core no longer finds, so the pointer is tested as well as the
  // slot.
  return pDevice ? pDevice->GetStatus() : VEVIRO_NO_DEVICE;
}

SVeviROWriteBacklog CTVXVeviROConfigurator::GetPortWriteBacklog(int nPortIndex) const {
  // The empty braces give a value-initialized backlog, the same answer as for a device that is not
  // found.
  if (!m_pVeviRO || !IsSlotIndex(nPortIndex) || m_nPortHandle[nPortIndex] == -1) return {};
  CTVXVeviRODevice* pDevice = m_pVeviRO->FindDevice(m_nPortHandle[nPortIndex]);
  return pDevice ? pDevice->GetWriteBacklog() : SVeviROWriteBacklog{};
}

// Zero can mean a closed slot, a device not found, or an open link that has brought nothing yet.
// Callers that must tell these apart need the open state too.
std::uint64_t CTVXVeviROConfigurator::GetReceivedBytes(int nHandle) const {
  if (!m_pVeviRO || nHandle == -1) {
    return 0;
  }
  const CTVXVeviRODevice* pDevice = m_pVeviRO->FindDevice(nHandle);
  return pDevice ? pDevice->GetReceivedBytes() : 0;
}

std::uint64_t CTVXVeviROConfigurator::GetPortReceivedBytes(int nPortIndex) const {
  return IsSlotIndex(nPortIndex) ? GetReceivedBytes(m_nPortHandle[nPortIndex]) : 0;
}

std::uint64_t CTVXVeviROConfigurator::GetEthernetReceivedBytes() const { return GetReceivedBytes(m_nEthernetHandle); }

// The slot-based window subscriptions below end here. They read the slot's handle at the moment of
// the call, so unsubscribing after the slot was reopened may pass a different handle from the one
// subscribed with. Note that the core takes the mode before the window.
bool CTVXVeviROConfigurator::SubscribeWindow(int nDevice, const std::string& strKey, HWND hWnd, int nMode) {
  return m_pVeviRO && m_pVeviRO->SubscribeWindow(nDevice, strKey, nMode, hWnd) == VEVIRO_OK;
}

// The thread counterpart of SubscribeWindow, with the same reading of slots and the same order of
// arguments.
bool CTVXVeviROConfigurator::SubscribeThread(int nDevice, const std::string& strKey, DWORD nThreadId, int nMode) {
  return m_pVeviRO && m_pVeviRO->SubscribeThread(nDevice, strKey, nMode, nThreadId) == VEVIRO_OK;
}

void CTVXVeviROConfigurator::UnsubscribeWindow(int nDevice, const std::string& strKey, HWND hWnd) {
  if (m_pVeviRO) {
    m_pVeviRO->UnsubscribeWindow(nDevice, strKey, hWnd);
  }
}

void CTVXVeviROConfigurator::UnsubscribeThread(int nDevice, const std::string& strKey, DWORD nThreadId) {
  if (m_pVeviRO) {
    m_pVeviRO->UnsubscribeThread(nDevice, strKey, nThreadId);
  }
}

bool CTVXVeviROConfigurator::SubscribePort(const std::string& strKey, HWND hWnd, int nPortIndex) {
  // The index is tested first because it goes straight into the handle array, which does no
  // checking of its own.
  return IsSlotIndex(nPortIndex) && SubscribeWindow(m_nPortHandle[nPortIndex], strKey, hWnd, DELIVERY_POST_PACKET);
}

void CTVXVeviROConfigurator::UnsubscribePort(const std::string& strKey, HWND hWnd, int nPortIndex) {
  if (IsSlotIndex(nPortIndex)) {
    UnsubscribeWindow(m_nPortHandle[nPortIndex], strKey, hWnd);
  }
}

bool CTVXVeviROConfigurator::SubscribeFileDevice(const std::string& strKey, HWND hWnd) {
  return SubscribeWindow(m_nFileHandle, strKey, hWnd, DELIVERY_POST_PACKET);
}

void CTVXVeviROConfigurator::UnsubscribeFileDevice(const std::string& strKey, HWND hWnd) {
  UnsubscribeWindow(m_nFileHandle, strKey, hWnd);
}

bool CTVXVeviROConfigurator::SubscribeEthernet(const std::string& strKey, HWND hWnd) {
  return SubscribeWindow(m_nEthernetHandle, strKey, hWnd, DELIVERY_POST_PACKET);
}

void CTVXVeviROConfigurator::UnsubscribeEthernet(const std::string& strKey, HWND hWnd) {
  UnsubscribeWindow(m_nEthernetHandle, strKey, hWnd);
}

bool CTVXVeviROConfigurator::SubscribeDevice(const std::string& strKey, HWND hWnd, int nDevice) {
  return SubscribeWindow(nDevice, strKey, hWnd, DELIVERY_POST_PACKET);
}

void CTVXVeviROConfigurator::UnsubscribeDevice(const std::string& strKey, HWND hWnd, int nDevice) {
  UnsubscribeWindow(nDevice, strKey, hWnd);
}

// Differs from SubscribePort in the delivery mode alone: this one asks for decoded packets, and
// SubscribePortMode5 for the alternative decoded form.
bool CTVXVeviROConfigurator::SubscribePortMode4(const std::string& strKey, HWND hWnd, int nPortIndex) {
  return IsSlotIndex(nPortIndex) && SubscribeWindow(m_nPortHandle[nPortIndex], strKey, hWnd, DELIVERY_POST_DECODED);
}

bool CTVXVeviROConfigurator::SubscribePortMode5(const std::string& strKey, HWND hWnd, int nPortIndex) {
  return IsSlotIndex(nPortIndex) && SubscribeWindow(m_nPortHandle[nPortIndex], strKey, hWnd, DELIVERY_POST_DECODED_ALT);
}

bool CTVXVeviROConfigurator::SubscribeFileDeviceMode4(const std::string& strKey, HWND hWnd) {
  return SubscribeWindow(m_nFileHandle, strKey, hWnd, DELIVERY_POST_DECODED);
}

bool CTVXVeviROConfigurator::SubscribeFileDeviceMode5(const std::string& strKey, HWND hWnd) {
  return SubscribeWindow(m_nFileHandle, strKey, hWnd, DELIVERY_POST_DECODED_ALT);
}

bool CTVXVeviROConfigurator::SubscribePortThread(const std::string& strKey, DWORD nThreadId, int nPortIndex) {
  return IsSlotIndex(nPortIndex) &&
         SubscribeThread(m_nPortHandle[nPortIndex], strKey, nThreadId, DELIVERY_POST_PACKET);
}

// Takes a device handle, not a slot index, so there is no range to test.
bool CTVXVeviROConfigurator::SubscribeDeviceThread(const std::string& strKey, DWORD nThreadId, int nDevice) {
  return SubscribeThread(nDevice, strKey, nThreadId, DELIVERY_POST_PACKET);
}

bool CTVXVeviROConfigurator::SubscribeFileDeviceThread(const std::string& strKey, DWORD nThreadId) {
  return SubscribeThread(m_nFileHandle, strKey, nThreadId, DELIVERY_POST_PACKET);
}

bool CTVXVeviROConfigurator::SubscribePortThreadMode4(const std::string& strKey, DWORD nThreadId, int nPortIndex) {
  return IsSlotIndex(nPortIndex) &&
         SubscribeThread(m_nPortHandle[nPortIndex], strKey, nThreadId, DELIVERY_POST_DECODED);
}

bool CTVXVeviROConfigurator::SubscribePortThreadMode5(const std::string& strKey, DWORD nThreadId, int nPortIndex) {
  return IsSlotIndex(nPortIndex) &&
         SubscribeThread(m_nPortHandle[nPortIndex], strKey, nThreadId, DELIVERY_POST_DECODED_ALT);
}

bool CTVXVeviROConfigurator::SubscribeFileDeviceThreadMode4(const std::string& strKey, DWORD nThreadId) {
  return SubscribeThread(m_nFileHandle, strKey, nThreadId, DELIVERY_POST_DECODED);
}

bool CTVXVeviROConfigurator::SubscribeFileDeviceThreadMode5(const std::string& strKey, DWORD nThreadId) {
  return SubscribeThread(m_nFileHandle, strKey, nThreadId, DELIVERY_POST_DECODED_ALT);
}

void CTVXVeviROConfigurator::UnsubscribePortThread(const std::string& strKey, DWORD nThreadId, int nPortIndex) {
  if (IsSlotIndex(nPortIndex)) {
    UnsubscribeThread(m_nPortHandle[nPortIndex], strKey, nThreadId);
  }
}

void CTVXVeviROConfigurator::UnsubscribeDeviceThread(const std::string& strKey, DWORD nThreadId, int nDevice) {
  UnsubscribeThread(nDevice, strKey, nThreadId);
}

void CTVXVeviROConfigurator::UnsubscribeFileDeviceThread(const std::string& strKey, DWORD nThreadId) {
  UnsubscribeThread(m_nFileHandle, strKey, nThreadId);
}

// Adding a window twice keeps one entry, so it gets each notice and echo once; the result is true
// either way.
bool CTVXVeviROConfigurator::AddListener(HWND hWnd) {
  if (std::find(m_arrListeners.begin(), m_arrListeners.end(), hWnd) == m_arrListeners.end()) {
    m_arrListeners.push_back(hWnd);
  }
  return true;
}

// Notices already waiting for the window stay queued and are still posted while it exists.
void CTVXVeviROConfigurator::RemoveListener(HWND hWnd) { std::erase(m_arrListeners, hWnd); }

// False also covers a write the core did not accept. WriteCommand and WriteData ignore this
// result, so a failed log write does not stop the sending.
bool CTVXVeviROConfigurator::WriteStreamData(const char* pBytes, int nLength, int nStreamIndex) {
  if (!m_pVeviRO || !IsSlotIndex(nStreamIndex)) {
    return false;
  }
  return m_pVeviRO->WriteStream(m_nStreamHandle[nStreamIndex], pBytes, nLength) == VEVIRO_OK;
}

bool CTVXVeviROConfigurator::WriteCommand(const std::string& strText, int nHandle, int nStreamIndex) {
  if (!m_pVeviRO) {
    return false;
  }
  const int nLength = static_cast<int>(strText.size());
  // A log opened by the logging dialog refuses raw bytes, so sent commands stay out of it.
  WriteStreamData(strText.data(), nLength, nStreamIndex);
  // Whoever sends it (a view, a pane, the terminal, a script, a dialog), what a request to the
  // receiver's link brings back is an answer, not the receiver's own pace. It is noted before it
  // goes: a quick receiver's answer may be on the receive road before the write returns.
  if (nHandle == m_nPortHandle[RECEIVER_PORT_INDEX] || nHandle == m_nEthernetHandle) {
    m_linkWatch.NoteRequests(strText);
  }
  // The echo depends on this result, so listeners see text the core accepted, while the log stream
  // was offered it beforehand.
  if (m_pVeviRO->WriteCommand(nHandle, strText.data(), nLength) != VEVIRO_OK) {
    return false;
  }
  EchoToListeners(nLength, strText);
  return true;
}

// The raw counterpart of WriteCommand. It refuses null or empty data before touching the log, and
// does not report to the link watch. For the bytes 41 42 00 43 the echo carries the count 4 and
// the text "AB".
bool CTVXVeviROConfigurator::WriteData(const std::uint8_t* pBytes, int nLength, int nHandle, int nStreamIndex) {
  if (!m_pVeviRO || pBytes == nullptr || nLength <= 0) {
    return false;
  }
  const auto* pText = reinterpret_cast<const char*>(pBytes);
  WriteStreamData(pText, nLength, nStreamIndex);
  if (m_pVeviRO->WriteCommand(nHandle, pText, nLength) != VEVIRO_OK) {
    return false;
  }
  // The echo's text stops at the first zero byte; its count is the whole length.
  EchoToListeners(nLength, std::string(pText, strnlen(pText, static_cast<std::size_t>(nLength))));
  return true;
}

bool CTVXVeviROConfigurator::SendCommand(const std::string& strCommand, HWND, int nPortIndex) {
  // One index picks both the port and its log stream, which keeps the two arrays in step.
  return IsSlotIndex(nPortIndex) && WriteCommand(strCommand, m_nPortHandle[nPortIndex], nPortIndex);
}

bool CTVXVeviROConfigurator::SendEthernetCommand(const std::string& strCommand, HWND) {
  // Ethernet has no stream slot of its own, so its traffic is offered to the receiver's, slot 3.
  return WriteCommand(strCommand, m_nEthernetHandle, RECEIVER_PORT_INDEX);
}

bool CTVXVeviROConfigurator::SendData(const std::uint8_t* pBytes, int nLength, HWND, int nPortIndex) {
  return IsSlotIndex(nPortIndex) && WriteData(pBytes, nLength, m_nPortHandle[nPortIndex], nPortIndex);
}

bool CTVXVeviROConfigurator::SendEthernetData(const std::uint8_t* pBytes, int nLength, HWND) {
  return WriteData(pBytes, nLength, m_nEthernetHandle, RECEIVER_PORT_INDEX);
}

void CTVXVeviROConfigurator::SetThrottleLimit(int nLimit) {
  if (m_pVeviRO) {
    m_pVeviRO->SetThrottleLimit(nLimit);
  }
}

// Gives 0 when there is no core, in which case SetThrottleLimit has stored nothing either.
int CTVXVeviROConfigurator::GetThrottleLimit() const { return m_pVeviRO ? m_pVeviRO->GetThrottleLimit() : 0; }
