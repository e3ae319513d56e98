/*
 * Loads the checked images of a multi-image firmware file into a receiver, one after another. A
 * state can have an entry action in RunStateMachine, a tick in OnTimer and a reply handler reached
 * from OnReply; Enter sets the state, runs its action and starts the matching timer. An image goes
 * from InitializeStateMachine through pings, setup, data, CRC check, erase, write and reset to
 * CloseImage, and an intermission then leads back to InitializeStateMachine. A refusal or time-out
 * usually ends in RecoverFromError, which loads the same image again while retries remain. Start
 * must come first, since it registers the listeners and enters the first state.
 */
#include "loaders/protocol/UnifiedLoader.h"

#include <algorithm>
#include <cstdio>

#include "loaders/protocol/LoaderReplies.h"
#include "messages/ByteCodec.h"

namespace {

// A variable-speed COM port is put at this rate before the boot loader is pinged, whatever rate
// the navigation program answered at.
constexpr int kBootLoaderBaud = 57600;
// Counts time-outs in a row, since SendKivoDownload zeroes the counter whenever a new chunk goes
// out. Ten time-outs resend the frames in flight and the eleventh starts the recovery.
constexpr int kMaxLoadDataRetries = 10;
constexpr std::size_t kUnifiedVersionScan = 2000;

// One row of log texts for a state: for a state change, for an entry action and for a timer tick.
struct StateNames {
  const char* moveTo;
  const char* trace;
  const char* tick;
};

// Indexed directly by the EUnifiedState value with no bounds check, so a state added to the enum
// needs its row at the same position here.
constexpr StateNames kStateNames[] = {
    {"move to: NormalPing       ", "NormalPing", "OnTimer PingReceiver     "},
    {"move to: KivoNormalPing2  ", "NormalPing2", "OnTimer PingReceiver2    "},
    {"move to: KivoInterMissionCOM", "InterMissionCOM", "OnTimer InterMissionCOM  "},
    {"move to: KivoNormalPingAfterChangeBaud", "NormalPingAfterChangeBaud", "OnTimer PingAfterChangeBaud"},
    {"move to: Intermission     ", "Intermission", "OnTimer Intermission     "},
    {"move to: InitStateMachine ", "InitStateMachine", "OnTimer InitStateMachine "},
    {"move to: StateNone        ", "StateNone", "OnTimer StateNone        "},
    {"move to: WaitVersion      ", "WaitVersion", "OnTimer WaitVersion      "},
    {"move to: WaitPingBootloadA", "WaitPingBootloadA", "OnTimer WaitPingBootloadA"},
    {"move to: WaitPingBootloadB", "WaitPingBootloadB", "OnTimer WaitPingBootloadB"},
    {"move to: WaitBaud         ", "WaitBaud", "OnTimer WaitBaud         "},
    {"move to: WaitPingBaud     ", "WaitPingBaud", "OnTimer WaitPingBaud     "},
    {"move to: WaitSetup        ", "WaitSetup", "OnTimer WaitSetup        "},
    {"move to: WaitLoadData     ", "WaitLoadData", "OnTimer WaitLoadData     "},
    {"move to: WaitChkCrc       ", "WaitChkCrc", "OnTimer WaitChkCrc       "},
    {"move to: WaitErase        ", "WaitErase", "OnTimer WaitErase        "},
    {"move to: WaitWrite        ", "WaitWrite", "OnTimer WaitWrite        "},
    {"move to: WaitReset        ", "WaitReset", "OnTimer WaitReset        "},
    {"move to: WaitUSBPortClose ", "WaitUSBPortClose", "OnTimer WaitUSBPortClose "},
    {"move to: WaitUSBPortOpen  ", "WaitUSBPortOpen", "OnTimer WaitUSBPortOpen  "},
    {"move to: WaitPingUSBPort  ", "WaitPingUSBPort", "OnTimer WaitPingUSBPort  "},
    {"move to: WaitPIOReset     ", "WaitPIOReset", "OnTimer WaitPIOReset     "},
    {"move to: SendFinalPioReset", "KivoSendFinalPioReset", "OnTimer SendFinalPioReset"},
    {"move to: RetryThisImage   ", "KivoRetryThisImage", "OnTimer KivoRetryThisImage"},
    {"move to: RetryResetWait   ", "KivoRetryResetWait", "OnTimer KivoRetryResetWait"},
    {"move to: RetryPIOResetWait", "KivoRetryPIOResetWait", "OnTimer KivoRetryPIOResetWait"},
};

// Indexed by the EUnifiedEvent value. The names go into the trace only; no event decides what the
// state machine does.
constexpr const char* kEventNames[] = {
    "KivoEventAuto",     "KivoEventShort",    "KivoEventLong",     "KivoGotBootLoadA", "Unknown",
    "KivoGotPingReply",  "KivoGotBaudReply",  "KivoGotSetupReply", "KivoLoadDataReply", "KivoCheckCrcReply",
    "KivoEraseReply",    "KivoWriteReply",    "KivoGotVersion",    "KivoGotEOF",
};

bool TextContains(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

}  // namespace

// The load rate and the current PC rate start out equal. From then on m_nBaudRate follows each
// SetPcBaud call, while m_nLoadBaudRate stays the rate the data is meant to be sent at.
CUnifiedLoader::CUnifiedLoader(IUnifiedLoaderHost& host, CLoaderLog& log, CMultiImageFile& file,
                               SUnifiedLoadOptions options)
    : m_host(host), m_log(log), m_file(file), m_options(options) {
  // For a COM port this is only a first value: InitializeStateMachine decides between PPT_COM and
  // PPT_COM_FIXEDBAUD again for each image, because that depends on the image's target.
  switch (options.nRxPort) {
    case 7: m_nlpPortType = PPT_USB; break;
    case 8: m_nlpPortType = PPT_BLUETOOTH; break;
    case 9: m_nlpPortType = PPT_ETHERNET; break;
    case 10: m_nlpPortType = PPT_ETHERNET_TCP; break;
    default: m_nlpPortType = PPT_COM; break;
  }
  m_nLoadBaudRate = m_nBaudRate = options.nBaudRate;
  m_nPackets = m_nNextPackets = std::clamp(options.nPackets, 1, 7);
}

// Can be called while data is being sent. m_nNextPackets holds the window wanted and m_nPackets
// the window in force; the two differ while a smaller window waits for its surplus slots to empty.
void CUnifiedLoader::SetPackets(int packets) {
  m_nNextPackets = std::clamp(packets, 1, 7);
  TakeNextPackets();
}

// Going from 5 packets to 2 needs slots 2, 3 and 4 free; if one still holds a frame, m_nPackets
// stays 5 so that the frame is still resent and waited for. Going from 2 to 5 skips the loop and
// takes effect at once. SendKivoDownload calls this again before each fill, which completes a
// postponed change.
void CUnifiedLoader::TakeNextPackets() {
  // More slots can be used at once; fewer only once the slots given up hold no frame in flight.
  for (int slot = m_nNextPackets; slot < m_nPackets; ++slot)
    if (!m_aResendSlots[slot].bFree) return;
  m_nPackets = m_nNextPackets;
}

// The counters and error flags are cleared before Enter, because entering KivoNormalPing sends the
// first ping straight away and a reply to it already relies on them.
void CUnifiedLoader::Start() {
  m_log.LogEntryExit("OnBtnStarting");
  m_tStart = m_host.Now();
  BeginLoad();
  SetImageCount(0);
  SetRetryCount(kRetries);
  ClearProtocolError();
  m_bRetryInProgress = false;
  // An unknown baud (no port opened before) starts the search at the top of the cycle.
  m_nPingBaudRate = IsKnownBaud(m_nLoadBaudRate) ? m_nLoadBaudRate : NextBaudRate(0);
  m_log.LogStateMachine("OnBtnStarting going to KivoNormalPing");
  Enter(KivoNormalPing, KivoEventAuto);
}

// LoadError and the finishing branch of InitializeStateMachine undo both calls, so an ended load
// leaves neither the active flag nor the listeners behind.
void CUnifiedLoader::BeginLoad() {
  m_host.SetFirmwareLoadActive(true);
  m_host.AddStandardMessageListeners();
}

// Changes and logs the state, nothing more: the action is not run, the state's clock is not
// restarted and the timer keeps its old period. Callers that need those use Enter or do the steps
// themselves.
void CUnifiedLoader::SetState(EUnifiedState state) {
  if (state == m_eState) return;
  m_log.LogStateMachine(std::string("state change: ") + kStateNames[state].moveTo);
  m_eState = state;
}

// The action may itself move on, through a nested Enter or through LoadError.
// FireUpStateMachineTimer therefore reads m_eState after the action instead of taking the state
// passed in. When the data ends, for instance, Enter(KivoWaitLoadData) comes back with
// KivoWaitChkCrc current, and the timer started is the one for that state.
void CUnifiedLoader::Enter(EUnifiedState state, EUnifiedEvent event) {
  SetState(state);
  StopStateMachineTimer();
  RunStateMachine(event);
  FireUpStateMachineTimer();
}

// The period sets how often a state pings or reports, not how long it waits: the limits in OnTimer
// are compared with whole seconds of the host's clock. At 200 ms a limit of 30 seconds gives
// roughly 150 boot pings.
void CUnifiedLoader::FireUpStateMachineTimer() {
  switch (m_eState) {
    // An action that ended the load leaves this state, and the Enter around it must not start the
    // timer again.
    case KivoStateNone:
      return;
    case KivoNormalPing:
    case KivoNormalPing2:
    case KivoInterMissionCOM:
    case KivoNormalPingAfterChangeBaud:
      m_log.LogStateMachine(FormatString("FireUpStateMachineTimer() : Start Timer: %u", 500u));
      m_host.SetTimerPeriod(500);
      return;
    case KivoWaitPingBootloadB:
      m_log.LogStateMachine(FormatString("FireUpStateMachineTimer() KivoWaitPingBootloadB: Start Timer: %u", 200u));
      m_host.SetTimerPeriod(200);
      return;
    default:
      m_host.SetTimerPeriod(1000);
      return;
  }
}

// The flag has to outlive the closing and reopening of the port: when the receiver answers again,
// it tells DecodePING that the image was refused and must not be counted as loaded.
void CUnifiedLoader::SetProtocolError() {
  m_log.LogError("Protocol Error Occurred SET == TRUE");
  m_bProtocolError = true;
}

void CUnifiedLoader::ClearProtocolError() {
  m_log.LogError("Protocol Error Un-Occurred SET != TRUE");
  m_bProtocolError = false;
}

bool CUnifiedLoader::IsProtocolError() {
  m_log.LogError(FormatString("Protocol Error Occurred == %d", m_bProtocolError ? 1 : 0));
  return m_bProtocolError;
}

// m_nImageCount is used as a row position as well as a count: the search for the next image starts
// at this row, and once an image has been counted its own row is the one before.
void CUnifiedLoader::SetImageCount(int count) {
  m_log.LogStateMachine(FormatString("Setting Image Count to %d", count));
  m_nImageCount = count;
}

// A short buffer overrides the link type; with a long one, Ethernet gets a different chunk size
// from the other links. It has to run before the first data chunk is read, so it is called on
// entering KivoWaitPingBootloadA and again on each ping reply.
void CUnifiedLoader::SetChunkSizeForBuffer() {
  SetChunkSize(!m_bLargeBuffer ? kShortBufferChunk : IsEthernet() ? kSingleLongChunk : kUnifiedLongChunk);
}

// Changes the PC's side only. The receiver must already have been told of the new rate or be known
// to use it, otherwise the next command goes out at a rate it is not listening at.
void CUnifiedLoader::SetPcBaud(int baud) {
  m_host.SetBaudRate(baud);
  m_nBaudRate = baud;
}

void CUnifiedLoader::SendText(const std::string& text) {
  m_host.SendBinary(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The reply to either form ends up in DecodePING, so the states that wait for a ping need not care
// which one was sent.
void CUnifiedLoader::SendPing() {
  if (m_nTarget == TARGET_PIO) {
    m_log.LogStateMachine("SendPioPingPort(), sending [PIOPING]");
    SendText("[PIOPING]\r\n");
  } else {
    m_log.LogStateMachine("SendPingPort, sending [PING]");
    SendText("[PING]\r\n");
  }
}

// Runs the entry action of the current state and restarts the clock its time-outs count from. It
// does not touch the timer, so a caller outside Enter must stop and start that itself.
void CUnifiedLoader::RunStateMachine(EUnifiedEvent event) {
  // Entering the same state again restarts its limit as well: each accepted Load Data reply gives
  // the frames still in flight a fresh waiting time.
  m_tlpStateStartTime = m_host.Now();
  m_log.LogStateMachine("RunStateMachine resetting m_tlpStateStartTime");
  m_log.LogStateMachine(FormatString("run fsm -- state: %s, action: %s", kStateNames[m_eState].trace,
                                     kEventNames[event]));
  switch (m_eState) {
    case KivoNormalPing:
      // m_nResetBaudRate is the rate at which the receiver last answered a normal ping. If it
      // answered at 38400 and the load ran at 115200, a search after the reset begins at 38400
      // again, not at the load rate.
      if (IsKnownBaud(m_nResetBaudRate) && m_nResetBaudRate != m_nBaudRate) {
        m_log.LogUser(FormatString("Change to reset baud rate %d. Waiting for reset...", m_nResetBaudRate));
        SetPcBaud(m_nResetBaudRate);
      }
      // With no usable current rate, the search begins at the one Start picked.
      if (!IsKnownBaud(m_nBaudRate)) SetPcBaud(m_nPingBaudRate);
      // The starting rate is remembered so that TickSearch can tell when the cycle of rates has
      // come round.
      m_nPingStartBaudRate = m_nPingBaudRate = m_nBaudRate;
      SendPing();
      break;
    case KivoNormalPing2:
      SendPing();
      break;
    case KivoNormalPingAfterChangeBaud:
      SendText("[PING]\r\n");
      break;
    case KivoInitStateMachine:
      InitializeStateMachine();
      break;
    case KivoWaitVersion:
      // An image for boot block 1 asks for the version of BOOT2 and other images for that of
      // BOOT1. The boot loader asked is thus not the one the image is for, the same pairing
      // InitializeStateMachine uses for m_ePingSwType.
      if (GetSoftwareType(m_nMinAddr, m_log) == ST_Bootblock1) {
        m_host.SendCommand("[VERSION]BOOT2\r\n");
        m_log.LogUser("Send G5 VERSION BOOT2");
      } else {
        m_host.SendCommand("[VERSION]BOOT1\r\n");
        m_log.LogUser("Send G5 VERSION BOOT1");
      }
      break;
    case KivoWaitPingBootloadA:
      SetChunkSizeForBuffer();
      // A PIO image skips the text ping to the navigation program. SetState sends nothing, so the
      // first boot ping goes out with the first tick of the 200 ms timer that the caller starts
      // afterwards.
      if (m_nTarget == TARGET_PIO) {
        SetState(KivoWaitPingBootloadB);
      } else {
        SendBootloadAPing();
      }
      break;
    case KivoWaitPingBootloadB:
    case KivoWaitPingBaud:
      SendKivoPing();
      break;
    case KivoWaitBaud:
      // The requested rate travels in the frame's address field; the frame carries no data.
      SendBOOTLOADB(KB_BaudCmd, 0, 0, static_cast<std::uint32_t>(m_nLoadBaudRate), nullptr, 0);
      m_log.LogUser("Sent Baud Rate Request");
      break;
    case KivoWaitSetup: {
      // The frame has a single address field, which takes the lowest address, so the highest one
      // follows as four data bytes.
      std::uint8_t high[4];
      WriteU32(high, m_nMaxAddr);
      SendBOOTLOADB(KB_SetupCmd, 0, 4, m_nMinAddr, high, 0);
      m_log.LogUser("Sent Setup Request");
      break;
    }
    case KivoWaitLoadData:
      SendKivoDownload();
      break;
    case KivoWaitChkCrc:
      SendBOOTLOADB(KB_ChkCrcCmd, 0, 0, 0, nullptr, 0);
      m_log.LogUser("Sent Check CRC request");
      break;
    case KivoWaitErase:
      SendBOOTLOADB(KB_ProgCmd, 0, 0, 0, nullptr, 0);
      m_log.LogUser("Sent Program Flash Request");
      m_host.SetStatus("Erasing Flash...");
      // The wait for the write starts with this same action, so for a PIO image its 30 seconds
      // cover the erase too, until a working message restarts them.
      if (m_nTarget == TARGET_PIO) m_eState = KivoWaitWrite;  // the PIO board sends no erase reply
      break;
    case KivoWaitWrite:
      m_log.LogUser("Writing to Flash");
      m_host.SetStatus("Writing to Flash...");
      break;
    case KivoWaitReset:
      // For a PIO image nothing is sent here; its reset command goes out when the wait reaches 20
      // seconds and OnTimer enters KivoWaitPIOReset.
      if (m_nTarget != TARGET_PIO) {
        SendBOOTLOADB(KB_ResetCmd, 0, 0, 0, nullptr, 0);
        m_log.LogUser("Sent Reset Request");
      }
      break;
    case KivoWaitUSBPortClose:
      // The USB port is closed right here, and a failure to close it is only logged. An Ethernet
      // link stays open for now, because TickUsbOrEthernet first has to send the receiver a notice
      // over it.
      if (m_nlpPortType == PPT_USB) {
        m_log.LogUser("We must close and re-open the USB port to be able to maintain the connection");
        m_log.LogUser("Closing the USB COM port now, ...Please Stand By");
        m_log.LogEntryExit("Disconnect from the USB Com Port");
        if (!m_host.DisconnectUsbComPort()) m_log.LogError("Disconnect USB Com Port returned failure status");
      } else if (IsEthernet()) {
        m_log.LogUser("We must close and re-open the Ethernet port to be able to maintain the connection");
        m_bEthernetClosed = false;
      } else {
        // A link that cannot be closed and reopened cannot go on.
        LoadError(FormatString("During Close, we were considering this a USB (%d) or Ethernet port (%d,%d), but found %d",
                               PPT_USB, PPT_ETHERNET, PPT_ETHERNET_TCP, m_nlpPortType));
      }
      break;
    case KivoWaitUSBPortOpen: {
      const bool usb = m_nlpPortType == PPT_USB;
      if (!usb && !IsEthernet()) {
        LoadError(FormatString("During Re-Open, we were considering this a USB (%d) or Ethernet port (%d,%d), but found %d",
                               PPT_USB, PPT_ETHERNET, PPT_ETHERNET_TCP, m_nlpPortType));
        break;
      }
      if (usb) m_log.LogUser("connect to the USB Com Port");
      // The listeners are added again once the new connection is up, so that the replies to the
      // coming pings arrive.
      if (usb ? m_host.ConnectUsbComPort() : m_host.ConnectEthernetPort()) {
        m_log.LogUser(usb ? "Connected to USB Port Successful" : "Connected to Ethernet Port Successful");
        m_host.AddStandardMessageListeners();
      } else {
        m_log.LogUser(usb ? "Waiting for the USB Port to Re-Open." : "Waiting for the Ethernet Port to Re-Open.");
        // Going on would choose an image over a dead link: the load stops here.
        LoadError("The port could not be re-opened; please reconnect the receiver and start again");
      }
      break;
    }
    case KivoWaitPIOReset:
      SendBOOTLOADB(KB_ResetCmd, 0, 0, 0, nullptr, 0);
      m_log.LogUser("Sent Reset Request");
      break;
    case KivoSendFinalPioReset:
      m_host.SendCommand("[PIORESET]\r\n");
      m_log.LogUser("PIO Board Not Loaded, Sending [PIORESET]");
      // Tells CloseImage that the wait about to end belongs to a reset and not to an image.
      m_bFinalPioReset = true;
      // On USB and Ethernet the port is closed and reopened as after a PIO image. On other links
      // the state remains and its tick ends it after 20 seconds.
      if (m_nlpPortType == PPT_USB || IsEthernet()) Enter(KivoWaitUSBPortClose, KivoWriteReply);
      break;
    // A passing state: it sends [RESET] and moves on to KivoRetryResetWait within the same call.
    // RecoverFromError gets here without Enter, so the timer is restarted here.
    case KivoRetryThisImage:
      m_log.LogUser(FormatString("Arrived Here to retry the last image, remaining retries: %d", GetRetryCount()));
      m_host.SetStatus(FormatString("Retrying Image #%d.", m_nImageCount + 1));
      m_host.SendCommand("[RESET]\r\n");
      m_log.LogUser("During Error Retry -- Sending [RESET]");
      ResetStateStartTime();
      SetState(KivoRetryResetWait);
      StopStateMachineTimer();
      FireUpStateMachineTimer();
      break;
    // These states do nothing on entry; their ticks and the replies that arrive move them on.
    case KivoInterMissionCOM:
    case KivoIntermission:
    case KivoStateNone:
    case KivoWaitPingUSBPort:
    case KivoRetryResetWait:
    case KivoRetryPIOResetWait:
      break;
  }
}

// Spends one retry on loading the current image again from its start, or ends the load if none is
// left or the port is not 1, 2, 7, 9 or 10. The way back is [RESET], a wait of 20 seconds,
// [PIORESET], then the port's reopening or another wait, and an intermission. m_nImageCount has
// not moved, so InitializeStateMachine finds the same row. Callers must return afterwards, because
// the state has changed.
void CUnifiedLoader::RecoverFromError() {
  const std::uint8_t port = m_options.nRxPort;
  if (GetRetryCount() > 0 && (port == 1 || port == 2 || port == 7 || port == 9 || port == 10)) {
    DecrementRetryCount();
    // The image is loaded again whatever the reply after the reopened link says.
    m_bRetryInProgress = true;
    ResetStateStartTime();
    SetState(KivoRetryThisImage);
    RunStateMachine(KivoEventAuto);
    return;
  }
  LoadError("There is no recovery from this error; you must start again; Please verify the receiver is operating properly...");
}

// Ends the whole load, including images not yet started. A caller must stop what it was doing,
// because the image file is closed and the timer stopped. Replies that come later meet
// KivoStateNone, which starts no further step.
void CUnifiedLoader::LoadError(const std::string& text) {
  m_log.LogUser("Error : " + text);
  ResetStateStartTime();
  m_host.SetFirmwareLoadActive(false);
  m_host.RemoveStandardMessageListeners();
  m_log.LogStateMachine("LoadError going to KivoStateNone");
  SetState(KivoStateNone);
  StopStateMachineTimer();
  m_log.LogUser("Did Not Finish All Downloads -- You may now push the Close button");
  // The status line says why the load stopped, not the wait or step that was under way.
  m_host.SetStatus("Error : " + text);
  m_host.SetCaption("Did not Finish All Downline Loads");
  m_file.CloseFile();
  m_bFailed = true;
}

// Picks the next checked image and starts it, or sends the final PIO reset, or finishes the load.
// Each finished image and each retry comes back here, so everything that belongs to one attempt is
// set afresh. It runs as the action of KivoInitStateMachine and has always left that state when it
// returns.
void CUnifiedLoader::InitializeStateMachine() {
  int chosen = -1;
  // Rows that map to no table entry are passed over, and the host is asked about a row's check
  // mark only when the search reaches it. A table with more images than the dialog has rows is
  // read only as far as the rows go.
  for (int i = m_nImageCount; i < static_cast<int>(g_ImageTable.nImageCount) && i < CMultiImageFile::kDiskRows; ++i) {
    if (g_anDiskRowImage[static_cast<std::size_t>(i)] >= 0 && m_host.IsRowChecked(i)) {
      chosen = i;
      break;
    }
  }
  if (chosen >= 0) {
    // Moves the count past the rows skipped. If row 0 is done and rows 1 and 2 are unchecked, the
    // count goes from 1 to 3, and CloseImage later marks row 3.
    SetImageCount(chosen);
    const SImageEntry& entry = g_ImageTable.aEntries[static_cast<std::size_t>(g_anDiskRowImage[static_cast<std::size_t>(chosen)])];
    // Needed for a retry as much as for a new image, because the failed attempt left the file
    // position somewhere inside the data.
    std::fseek(m_file.File(), static_cast<long>(entry.nFileOffset), SEEK_SET);
    m_log.LogStateMachine(FormatString("InitializeStateMachine found seek offset 0x%X", entry.nFileOffset));
    m_log.LogStateMachine(FormatString("InitializeStateMachine %u images found in the file", g_ImageTable.nImageCount));
    const std::string description = entry.LoadDescription();
    const std::string row = m_host.RowText(chosen);
    // The row's own text shows whether this image has been tried before: a second attempt finds
    // the working mark already there and adds the retry mark instead.
    m_host.SetRowText(chosen, row + (TextContains(row, " - working... ") ? " -retry. " : " - working... "));
    m_log.LogUser("Starting Download for image " + description);
    m_host.SetCaption("Downline Loading image " + description);
    // The order of the tests counts: a description that contains "PIO" is a PIO image whatever
    // else it says, and one that matches nothing is treated as TARGET_GEN5. The flag for the final
    // reset follows the image started last, so it survives to the end only if that image is for
    // TARGET_KIVO.
    if (TextContains(description, "PIO")) {
      m_nTarget = TARGET_PIO;
      m_bSendFinalPioReset = false;
    } else if (TextContains(description, "VERILON") || TextContains(description, "CALDERIX")) {
      m_nTarget = TARGET_KIVO;
      m_bSendFinalPioReset = true;
    } else {
      m_nTarget = TARGET_GEN5;
      m_bSendFinalPioReset = false;
    }
    if (IsComPort()) {
      const std::uint8_t port = m_options.nRxPort;
      // The rate can be changed in step with the boot loader only if port and target belong
      // together: ports 2 and 4 with PIO, the others with the remaining targets. A PIO image on
      // port 2 gives PPT_COM, while the same image on port 1, or a GEN5 image on port 2, gives
      // PPT_COM_FIXEDBAUD.
      const bool pioPort = port == 2 || port == 4;
      m_nlpPortType = (m_nTarget == TARGET_PIO) == pioPort ? PPT_COM : PPT_COM_FIXEDBAUD;
    }
    m_nMinAddr = entry.nLowestAddress;
    m_nMaxAddr = entry.nHighestAddress;
    // The boot pings address the boot block that the image is not for. A ping reply counts only if
    // it names this same type.
    m_ePingSwType = GetSoftwareType(m_nMinAddr, m_log) == ST_Bootblock1 ? ST_Bootblock2 : ST_Bootblock1;
    m_nPass = 0;
    m_eState = KivoStateNone;
    // Starting from zero keeps a retried image from being counted twice; CloseImage adds the bytes
    // to the total only after a successful load.
    m_nImageBytes = 0;
    m_tlpStateStartTime = 0;
    m_nLoadDataRetries = 0;
    // Only a TARGET_GEN5 image asks for the boot version, which may turn this off again. The other
    // targets keep the long buffer.
    m_bLargeBuffer = true;
    m_bDataEnded = false;
    m_bRetryInProgress = false;
    m_bFinalPioReset = false;
    // Frames left over from a failed attempt would otherwise keep slots occupied and be sent again
    // into the new load.
    m_aResendSlots.FreeAll();
    if (m_nTarget == TARGET_GEN5) {
      SetState(KivoWaitVersion);
    } else if (m_nlpPortType == PPT_COM_FIXEDBAUD && m_nBaudRate != m_nLoadBaudRate && IsKnownBaud(m_nLoadBaudRate)) {
      m_log.LogUser(FormatString("Set receiver baud rate to %d", m_nLoadBaudRate));
      m_log.LogStateMachine("SendPortCommand(), sending [PORT]");
      // The command has to go out at the old rate, so the PC follows only after the pause, which
      // leaves time for the bytes to leave and the receiver to switch. The ping state that follows
      // then confirms that both sides agree.
      SendText(FormatString("[PORT],%d\r\n", m_nLoadBaudRate));
      m_host.Pause(200);
      SetPcBaud(m_nLoadBaudRate);
      SetState(KivoNormalPingAfterChangeBaud);
    } else {
      SetState(KivoWaitPingBootloadA);
    }
    // This already runs inside RunStateMachine, so the first action of the chosen state is nested
    // in the action of KivoInitStateMachine.
    StopStateMachineTimer();
    RunStateMachine(KivoEventShort);
    FireUpStateMachineTimer();
    return;
  }
  if (m_bSendFinalPioReset) {
    m_log.LogStateMachine("InitializeStateMachine preparing to send PIO Reset - going to KivoSendFinalPioReset");
    // Cleared before the reset starts: once the reset is over this method runs again, and it must
    // then fall through to the finish instead of sending another reset.
    m_bSendFinalPioReset = false;
    Enter(KivoSendFinalPioReset, KivoEventShort);
    return;
  }
  m_host.SetFirmwareLoadActive(false);
  m_host.RemoveStandardMessageListeners();
  m_log.LogStateMachine("InitializeStateMachine not sending PIO Reset - going to KivoStateNone");
  SetState(KivoStateNone);
  StopStateMachineTimer();
  // Counted from Start, so resets, waits and retries are included in the time and lower the rate
  // shown. 3725 seconds are logged as 01:02:05.
  const std::int64_t elapsed = std::max<std::int64_t>(0, m_host.Now() - m_tStart);
  m_log.LogUser(FormatString("Total Bytes Downloaded: %u", m_nTotalBytes));
  m_log.LogUser(FormatString("Total Time Elapsed: %02d:%02d:%02d", static_cast<int>(elapsed / 3600),
                             static_cast<int>(elapsed / 60 % 60), static_cast<int>(elapsed % 60)));
  // A load done within the same second has no rate to show but its bytes.
  m_log.LogUser(FormatString("Performance: %.2f Bytes Per Second",
                             static_cast<double>(m_nTotalBytes) / static_cast<double>(std::max<std::int64_t>(elapsed, 1))));
  m_log.LogUser("Finished All Downloads -- You may now push the Close button");
  m_host.SetStatus("");
  m_host.SetCaption("Finished with All Downline Loads");
  m_file.CloseFile();
  m_bFinished = true;
}

// Reads a new chunk into every free slot of the window and sends it. It runs after the setup reply
// and after each accepted Load Data reply, so the replies set the pace of the data.
void CUnifiedLoader::SendKivoDownload() {
  TakeNextPackets();
  bool sent = false;
  // Slots being given up are not refilled; their frames in flight are still waited for.
  const int fill = std::min(m_nPackets, m_nNextPackets);
  for (int slot = 0; slot < fill && !m_bDataEnded; ++slot) {
    if (!m_aResendSlots[slot].bFree) continue;
    SRecordChunk chunk;
    const SRecordResult result = ReadNextChunk(m_file.File(), chunk);
    if (result == RS_ERR) {
      // Going on would check, erase and write incomplete data.
      LoadError(GetSRecordErrorReport());
      return;
    }
    if (result == RS_EOF) {
      m_log.LogLoadData("SendKivoDownload result == RS_EOF");
      // Stays set until the next setup reply, so the replies still to come for the last frames do
      // not read beyond the image's data.
      m_bDataEnded = true;
      break;
    }
    // On false the load has already been ended by LoadError, so there is nothing left to do here
    // but leave.
    if (!SendBOOTLOADB(KB_LoadDataCmd, m_nPass, chunk.length, chunk.startAddress, chunk.data, slot)) return;
    // The pass number moves on for new chunks only. A resend uses the stored frame and so repeats
    // its old number.
    m_nPass = NextPass(m_nPass);
    m_nImageBytes += chunk.length;
    sent = true;
  }
  // The check waits for every frame of the batch still in flight (resent on time-outs).
  if (m_bDataEnded && !m_aResendSlots.AnyWaiting(m_nPackets)) {
    m_log.LogStateMachine("SendKivoDownload result == RS_EOF - going to KivoWaitChkCrc");
    Enter(KivoWaitChkCrc, KivoGotEOF);
    return;
  }
  // Nothing new went out, for example while the last frames are awaited, so the retry counter and
  // the progress stay as they are.
  if (!sent) return;
  m_nLoadDataRetries = 0;
  // Both addresses are inclusive, hence the + 1 in the status text. For 0x1000 to 0x1FFF the range
  // is 4095: after 2048 bytes the bar shows 204800 / 4095 = 50 percent and the text says 2048 of
  // 4096. The product is formed in 64 bits because a large image would overflow 32, the cap covers
  // 4096 bytes against 4095, and a one-byte image skips the division by zero.
  const std::uint32_t range = m_nMaxAddr - m_nMinAddr;
  m_host.SetProgress(range == 0 ? 100
                                : static_cast<int>(std::min<std::uint64_t>(100, std::uint64_t{m_nImageBytes} * 100 / range)));
  m_host.SetStatus(FormatString("Downloading data %u of %u bytes...", m_nImageBytes, range + 1));
}

// Expects the image to be counted already, hence the row before m_nImageCount. The bounds keep a
// count of zero, or one beyond the dialog's rows, from naming a row that is not there.
void CUnifiedLoader::MarkImageFinished() {
  if (m_nImageCount >= 1 && m_nImageCount <= CMultiImageFile::kDiskRows)
    m_host.SetRowText(m_nImageCount - 1, m_host.RowText(m_nImageCount - 1) + "  finished  ");
}

// Reached only after a success, so the retries are refilled for the next image; a recovery goes to
// the intermission states directly and keeps its reduced count. A COM port gets its own state
// because it can fall back to a baud search if the receiver stays silent.
void CUnifiedLoader::EndIntermission() {
  SetRetryCount(kRetries);
  ResetStateStartTime();
  if (IsComPort()) {
    m_log.LogStateMachine("COM Port - going to KivoInterMissionCOM");
    Enter(KivoInterMissionCOM, KivoEventAuto);
  } else {
    m_log.LogStateMachine("Not a COM Port - going to KivoIntermission");
    Enter(KivoIntermission, KivoEventAuto);
  }
}

// The successful end of an image or of the final PIO reset. The image must be counted before its
// row is marked, and EndIntermission comes last because it enters the next state.
void CUnifiedLoader::CloseImage() {
  if (m_bFinalPioReset) {
    // The final reset is not an image: nothing is counted and no row is marked.
    m_bFinalPioReset = false;
    EndIntermission();
    return;
  }
  const std::string text = FormatString("Finished loading %u bytes.", m_nImageBytes);
  m_host.SetStatus(text);
  m_log.LogUser(text);
  m_nTotalBytes += m_nImageBytes;
  IncrementImageCount();
  MarkImageFinished();
  EndIntermission();
}

// Builds a frame for the current target, sends it and keeps a copy in the slot. False means that
// no frame went out and that LoadError has already ended the load. Control frames use slot 0,
// which is free by the time of the CRC check, because SendKivoDownload waits until no slot is in
// flight.
bool CUnifiedLoader::SendBOOTLOADB(std::uint8_t function, std::uint8_t pass, std::uint32_t count,
                                   std::uint32_t address, const std::uint8_t* data, int slot) {
  const bool pio = m_nTarget == TARGET_PIO;
  m_log.LogStateMachine(pio ? "Sending [BOOTLOADPIOB] m_nTarget == PIO" : "Sending [BOOTLOADB] m_nTarget != PIO");
  std::vector<std::uint8_t> frame;
  // A frame that cannot go out ends the load: going on would check, erase and write the flash
  // without its data.
  switch (BuildBootLoaderFrame(pio, function, pass, count, address, data, kUnifiedMaxDataCount, frame)) {
    case EBootFrameError::CountTooLarge:
      m_log.LogError(FormatString("Data Transfer Count Too Large at : %d bytes, skipping transmit...", static_cast<int>(count)));
      LoadError(FormatString("A frame of %u data bytes is more than the boot loader takes (%u); nothing was written",
                             count, kUnifiedMaxDataCount));
      return false;
    case EBootFrameError::NoData:
      m_log.LogError("SendBOOTLOADB detected a NULL data pointer, skipping transmit...");
      LoadError("A frame had no data to send; nothing was written");
      return false;
    case EBootFrameError::None:
      break;
  }
  m_host.SendBinary(frame);
  const std::string trace =
      FormatString(pio ? "-->> [BOOTLOADPIOB] address %X func %u pass %u count %u index %u - "
                       : "-->> [BOOTLOADB] address %X func %u pass %u count %u index %u - ",
                   address, function, pass, count, static_cast<unsigned>(slot)) +
      BootFunctionSendTrace(function);
  if (function == KB_LoadDataCmd || function == KB_LoadDataRep) {
    m_log.LogLoadData(trace);
  } else {
    m_log.LogStateMachine(trace);
  }
  // The Load Data time-out sends this copy again, so a resend needs neither the file nor a new
  // pass number.
  m_aResendSlots.Keep(slot, frame, address, pass);
  return true;
}

// The address field carries the boot block type asked for, and the reply must return the same
// value. The state only selects the log text.
void CUnifiedLoader::SendKivoPing() {
  SendBOOTLOADB(KB_PingCmd, 0, 0, static_cast<std::uint32_t>(m_ePingSwType), nullptr, 0);
  switch (m_eState) {
    case KivoWaitPingBootloadA: m_log.LogUser("Sent PING"); break;
    case KivoWaitPingBootloadB: m_log.LogUser("Sent PING BOOT"); break;
    case KivoWaitPingBaud: m_log.LogUser("Sent PING BAUD"); break;
    default: m_log.LogUser("Sent PING (possibly invalid)"); break;
  }
}

// The text form of the ping, meant for the navigation program; once that has answered, the boot
// loader itself is pinged with binary frames by SendKivoPing.
void CUnifiedLoader::SendBootloadAPing() {
  const bool boot1 = m_ePingSwType == ST_Bootblock1;
  SendText(boot1 ? "[BOOTLOADA]PING,BOOT1\r\n" : "[BOOTLOADA]PING,BOOT2\r\n");
  m_log.LogStateMachine(boot1 ? "Sent [BOOTLOADA]PING BOOT1" : "Sent [BOOTLOADA]PING BOOT2");
}

// The packet begins with its own name, so the decoders get only what follows it. The skip is
// limited to the size, so a packet shorter than its name gives an empty text and no read past the
// end.
void CUnifiedLoader::OnReply(std::string_view name, const std::uint8_t* bytes, std::size_t size) {
  const std::size_t skip = std::min(size, name.size());
  const std::string_view text(reinterpret_cast<const char*>(bytes) + skip, size - skip);
  if (name == "[BOOTLOADA]") {
    DecodeBOOTLOADA(text);
  } else if (IsBootLoaderFrameName(name)) {
    DecodeBOOTLOADB(name, bytes + skip, size - skip);
  } else if (name == "[VERSION]") {
    DecodeVERSION(text);
  } else if (name == "[PING]" || name == "[PIOPING]") {
    DecodePING();
  } else {
    // "[??]" and every other name: a text reply, never read as a boot-loader frame.
    m_log.LogEntryExit("ProcRxMessage " + std::string(name));
  }
}

// Accepts only "PING" followed by "NAV_PROG", in upper or lower case. Any other answer is logged
// and dropped, and the state keeps pinging until its time-out.
void CUnifiedLoader::DecodeBOOTLOADA(std::string_view text) {
  if (m_eState != KivoWaitPingBootloadA) {
    m_log.LogError(FormatString("Received BOOTLOADA in undefined state %d", m_eState));
    return;
  }
  std::vector<std::string> fields = SplitFields(text);
  if (fields.size() < 2) {
    m_log.LogError("Received BOOTLOADA with no arguments...skipping this message");
    return;
  }
  ToUpperInPlace(fields[0]);
  if (fields[0] != "PING") {
    m_log.LogError("Received BOOTLOADA PING NAV_PROG missing PING...skipping this message");
    return;
  }
  ToUpperInPlace(fields[1]);
  if (fields[1] != "NAV_PROG") {
    m_log.LogError("Received BOOTLOADA PING NAV_PROG missing NAV_PROG...skipping this message");
    return;
  }
  m_log.LogUser("Received BOOTLOADA PING NAV_PROG");
  // The rate has to be changed before Enter, because entering the next state sends the first boot
  // ping at once. On the other link types the rate is left alone.
  if (m_nlpPortType == PPT_COM) {
    m_log.LogUser("Using a variable speed COM Port");
    if (m_nBaudRate != kBootLoaderBaud) {
      m_log.LogUser("Changing Baud Rate to match the Boot Loader");
      SetPcBaud(kBootLoaderBaud);
    }
  }
  m_log.LogStateMachine("Received BOOTLOADA PING NAV_PROG - going to KivoWaitPingBootloadB");
  Enter(KivoWaitPingBootloadB, KivoGotBootLoadA);
}

// A late version reply is ignored, since the time-out has by then settled on the short buffer and
// moved on. The answer must be stored before Enter, whose action derives the chunk size from it.
void CUnifiedLoader::DecodeVERSION(std::string_view text) {
  if (m_eState != KivoWaitVersion) return;
  m_log.LogStateMachine("Decode VERSION KivoWaitVersion:");
  m_bLargeBuffer = IsLongBufferVersion(DecodeBootVersion(text, kUnifiedVersionScan));
  m_log.LogStateMachine("Decode VERSION going to KivoWaitPingBootloadA");
  Enter(KivoWaitPingBootloadA, KivoGotVersion);
}

// Matches a binary reply with the state that waits for it. In the waiting states an unexpected
// function code is logged and changes nothing, so a stray reply neither advances nor fails the
// load.
void CUnifiedLoader::DecodeBOOTLOADB(std::string_view name, const std::uint8_t* bytes, std::size_t size) {
  SBootLoaderReply reply;
  if (!DecodeBootLoaderReply(bytes, size, reply)) {
    m_log.LogError("Short boot-loader reply ignored");
    return;
  }
  const std::string trace =
      FormatString("<<-- %s len %u func %u pass %u count %03u address %08X - ", std::string(name).c_str(), reply.nLength,
                   reply.nFunction, reply.nStatus, reply.nCount, reply.nAddress) +
      BootFunctionReplyTrace(reply.nFunction);
  if (reply.nFunction == KB_LoadDataCmd || reply.nFunction == KB_LoadDataRep) {
    m_log.LogLoadData(trace);
  } else {
    m_log.LogStateMachine(trace);
  }
  if (!IsValidBootFunction(reply.nFunction)) {
    m_log.LogError(FormatString("Unknown or invalid return function code %u :(\n", reply.nFunction));
    return;
  }
  // This comes before the switch so that the slot a Load Data reply acknowledges is already free
  // when SendKivoDownload looks for room.
  m_aResendSlots.FreeOnReply(m_nPackets, reply, m_eState == KivoWaitLoadData);
  // Status 0 is a refusal, and the address field then holds the error code. True means that the
  // recovery or the end of the load has already changed the state, so the caller must return. It
  // is asked only after the function code has matched, so the status of an unrelated reply starts
  // no recovery.
  const auto refused = [&] {
    if (reply.nStatus != 0) return false;
    m_log.ReportBootLoaderError(static_cast<std::int32_t>(reply.nAddress));
    SetProtocolError();
    RecoverFromError();
    return true;
  };
  const auto other = [&](const char* what, int expected) {
    m_log.LogError(FormatString("Decode BOOTLOADB expecting %s %d, got %d :", what, expected, reply.nFunction));
  };
  switch (m_eState) {
    case KivoWaitPingBootloadB:
      if (reply.nFunction != KB_PingRep) return other("Ping Reply", KB_PingRep);
      // A reply from the other boot block is not an error; it is ignored and the pings go on until
      // the right one answers or the time runs out.
      if (refused() || reply.nAddress != static_cast<std::uint32_t>(m_ePingSwType)) return;
      m_log.LogUser("Received Ping Boot Reply.");
      if (m_nlpPortType == PPT_COM) {
        m_log.LogUser("Using a variable speed COM Port");
        // The port is normally at 57600 here, so a load rate of 57600 needs no change and goes
        // straight on to the setup, as do the links without a variable rate.
        if (IsKnownBaud(m_nBaudRate) && m_nBaudRate != m_nLoadBaudRate && IsKnownBaud(m_nLoadBaudRate)) {
          Enter(KivoWaitBaud, KivoGotPingReply);
          return;
        }
      } else if (m_nlpPortType == PPT_COM_FIXEDBAUD) {
        m_log.LogUser("Using a fixed speed COM Port");
      }
      Enter(KivoWaitSetup, KivoGotPingReply);
      return;
    case KivoWaitBaud:
      if (reply.nFunction != KB_BaudRep) return other("Baud Reply", KB_BaudRep);
      if (refused()) return;
      if (m_nlpPortType == PPT_COM) {
        m_log.LogUser(FormatString("Pass == 1 Set PC Baud Rate to %d", m_nLoadBaudRate));
        // The reply arrived at the old rate, so only now may the PC switch. After the pause the
        // ping at the new rate shows whether the receiver followed, before any data depends on it.
        SetPcBaud(m_nLoadBaudRate);
        m_host.Pause(200);
        Enter(KivoWaitPingBaud, KivoGotBaudReply);
      } else {
        Enter(KivoWaitSetup, KivoGotBaudReply);
      }
      return;
    case KivoWaitPingBaud:
      if (reply.nFunction != KB_PingRep) return other("Baud Reply", KB_PingRep);
      if (refused()) return;
      if (reply.nAddress == static_cast<std::uint32_t>(m_ePingSwType)) Enter(KivoWaitSetup, KivoGotPingReply);
      return;
    case KivoWaitSetup:
      if (reply.nFunction != KB_SetupRep) return other("Setup Reply", KB_SetupRep);
      if (refused()) return;
      // Drops what the chunk reader still holds from an earlier image or attempt. This must
      // precede Enter, whose action reads the first chunks.
      ResetChunkReader();
      m_bDataEnded = false;
      m_host.SetStatus("Downloading data...");
      m_log.LogUser("Received Setup Reply. Now Loading...");
      Enter(KivoWaitLoadData, KivoGotSetupReply);
      return;
    case KivoWaitLoadData:
      if (reply.nFunction != KB_LoadDataRep) return other("Load Reply", KB_LoadDataRep);
      if (refused()) return;
      // Entering the same state again restarts its clock and refills the slot that the reply has
      // freed.
      Enter(KivoWaitLoadData, KivoLoadDataReply);
      return;
    case KivoWaitChkCrc:
      if (reply.nFunction != KB_ChkCrcRep) return other("Check CRC Reply", KB_ChkCrcRep);
      if (refused()) return;
      m_log.LogUser("Received CRC OK Reply");
      Enter(KivoWaitErase, KivoCheckCrcReply);
      return;
    case KivoWaitErase:
      // A working message does not restart the clock here, so the whole erase must fit into the 30
      // seconds. During the write it does, and the limit there is 30 seconds of silence.
      if (reply.nFunction == KB_Working) {
        m_log.LogUser("Received working msg (wait erase)");
        return;
      }
      if (reply.nFunction == KB_WriteFRep) {
        m_log.LogError("Decode BOOTLOADB expecting Erase Reply, got Write Reply");
        return;
      }
      if (reply.nFunction != KB_EraseRep) return other("Program Erase Flash Reply", KB_EraseRep);
      if (refused()) return;
      Enter(KivoWaitWrite, KivoEventAuto);
      return;
    case KivoWaitWrite:
      if (reply.nFunction == KB_Working) {
        m_log.LogUser("Received working msg (wait write)");
        ResetStateStartTime();
        return;
      }
      if (reply.nFunction != KB_WriteFRep) return other("Program Write Flash Reply", KB_WriteFRep);
      if (reply.nStatus == 0) {
        // The state's time-out starts the recovery.
        m_log.ReportBootLoaderError(static_cast<std::int32_t>(reply.nAddress));
        SetProtocolError();
        return;
      }
      // A PIO image over USB or Ethernet has its port closed and reopened, and the ping afterwards
      // completes it. In the other cases the reset wait follows.
      Enter(m_nTarget == TARGET_PIO && (m_nlpPortType == PPT_USB || IsEthernet()) ? KivoWaitUSBPortClose : KivoWaitReset,
            KivoWriteReply);
      return;
    case KivoWaitReset:
      if (reply.nFunction != KB_ResetRep) return other("Program Reset Reply", KB_ResetRep);
      CloseImage();
      return;
    default:
      return;
  }
}

// What a ping reply means depends on the state: the receiver is found, has come back from a reset,
// follows a new rate, or can be heard over the reopened port.
void CUnifiedLoader::DecodePING() {
  SetChunkSizeForBuffer();
  switch (m_eState) {
    case KivoStateNone:
      m_log.LogStateMachine("DecodePING in Kivo StateNone mode - tossing it into the bit bucket");
      return;
    case KivoIntermission:
      m_log.LogUser("Received PING response - finished waiting for Reset.");
      Enter(KivoInitStateMachine, KivoEventAuto);
      return;
    case KivoNormalPing:
    case KivoNormalPing2:
    case KivoInterMissionCOM:
      m_log.LogUser("Received PING response.");
      // Kept for later searches: after a reset, KivoNormalPing goes back to this rate first.
      m_nResetBaudRate = m_nBaudRate;
      Enter(KivoInitStateMachine, KivoEventAuto);
      return;
    case KivoNormalPingAfterChangeBaud:
      m_log.LogUser("Received PING response.");
      Enter(KivoWaitPingBootloadA, KivoEventAuto);
      return;
    case KivoWaitPingUSBPort:
      if (m_nlpPortType == PPT_USB || IsEthernet()) {
        m_log.LogUser(m_nlpPortType == PPT_USB ? "...Received return PING; the USB Port is Open."
                                               : "...Received return PING; the Ethernet TCP Port is Open.");
        const bool protocolError = IsProtocolError();
        // m_bRetryInProgress covers a recovery begun by a time-out, for which no protocol error is
        // set. Without it the failed image would reach CloseImage here and be counted as finished.
        if (protocolError || m_bRetryInProgress) {
          // A retry, after a refusal or a time-out alike, loads the image again.
          if (protocolError) {
            ClearProtocolError();
            m_log.LogUser("Protocol Error Occurred; attempting retry\n");
          }
          ResetStateStartTime();
          Enter(KivoIntermission, KivoEventAuto);
        } else {
          CloseImage();
        }
        return;
      }
      [[fallthrough]];
    default:
      if (m_nTarget == TARGET_PIO) Enter(KivoWaitSetup, KivoGotPioPingReply);
      return;
  }
}

// Pings at each tick and moves to the next rate after about three seconds, which at 500 ms a tick
// is some six pings per rate. Back at the starting rate, the first search goes round once more as
// KivoNormalPing2; if that finds nothing either, the recovery takes over.
void CUnifiedLoader::TickSearch() {
  const std::int64_t t = m_host.Now() - m_tlpStateStartTime;
  if (t > 2) {
    m_nPingBaudRate = NextBaudRate(m_nPingBaudRate);
    if (m_nPingBaudRate == m_nPingStartBaudRate) {
      SetPcBaud(m_nPingBaudRate);
      if (m_eState == KivoNormalPing) {
        m_log.LogStateMachine(FormatString("KivoNormalPing baud rate %d okay - going to KivoNormalPing2", m_nPingBaudRate));
        Enter(KivoNormalPing2, KivoEventAuto);
      } else {
        m_log.LogError("AutoBaud failed, trying something else...");
        RecoverFromError();
      }
      return;
    }
    if (m_nBaudRate != m_nPingBaudRate) SetPcBaud(m_nPingBaudRate);
    // Only the clock is restarted. Running the state's action instead would make the present rate
    // the new starting point, and the search would never come round.
    ResetStateStartTime();
  }
  m_log.LogUser(FormatString("Ping receiver at %d...", m_nPingBaudRate));
  SendText("[PING]\r\n");
}

// Takes the port through closing, reopening and pinging, where t is the whole seconds since the
// state's clock was last restarted. USB and Ethernet share the limits; they differ in the close,
// which on Ethernet happens here and not on entry.
void CUnifiedLoader::TickUsbOrEthernet(int t) {
  const bool usb = m_nlpPortType == PPT_USB;
  if (!usb && !IsEthernet()) {
    LoadError(FormatString("Timed Out waiting for a USB (%d) or Ethernet port (%d,%d), but found %d", PPT_USB,
                           PPT_ETHERNET, PPT_ETHERNET_TCP, m_nlpPortType));
    return;
  }
  switch (m_eState) {
    case KivoWaitUSBPortClose:
      if (t > 25) {
        m_log.LogUser(usb ? "...Finished waiting. Now re-open the USB Port. Please Stand By..."
                          : "...Finished waiting. Now re-open the Ethernet Port. Please Stand By...");
        m_host.SetStatus("");
        Enter(KivoWaitUSBPortOpen, KivoEventAuto);
      } else if (usb) {
        if (t <= 1) {
          m_log.LogUser("Waiting for the USB Port to Close, Please Stand By...");
        } else {
          m_host.SetStatus(FormatString("Waiting for the USB Port to Close, %u of %u seconds so far, Please Stand By...",
                                        static_cast<unsigned>(t), 25u));
        }
      } else if (t <= 4) {
        m_log.LogUser("Notifying the Ethernet Link of Pending Close, Please Stand By...");
        if (!m_host.SendEthernetCommand("[ETHVCOM]ON,0.0.0.0,0\r\n")) m_log.LogError("send ETHVCOM message returned FALSE\n");
      } else if (!m_bEthernetClosed) {
        // Once, at the first tick after the notice: a late tick must not skip it, nor a second
        // tick in the same second repeat it.
        m_bEthernetClosed = true;
        m_host.UnsubscribeEthernetAll();
        m_log.LogUser("Closing the Ethernet port. ...Please Stand By");
        if (!m_host.DisconnectEthernetPort()) m_log.LogError("Disconnect Ethernet Port returned failure status");
      } else {
        m_host.SetStatus(FormatString("Waiting for the Ethernet Port to Close, %u of %u seconds so far, Please Stand By...",
                                      static_cast<unsigned>(t), 25u));
      }
      return;
    case KivoWaitUSBPortOpen:
      // The port was opened on entry; this wait gives the receiver time before the first ping.
      if (t > 10) {
        m_log.LogUser(usb ? "...send a PING to see if the USB re-open worked."
                          : "...send a PING to see if the Ethernet re-open worked.");
        SendText("[PING]\r\n");
        // SetState leaves the clock running, so the 30 seconds of the ping state count from the
        // reopening and about 20 of them remain for an answer.
        SetState(KivoWaitPingUSBPort);
      } else if (t <= 1) {
        m_log.LogUser(usb ? "Waiting for the USB Port to Re-Open, Please Stand By..."
                          : "Waiting for the Ethernet Port to Re-Open, Please Stand By...");
      } else {
        m_host.SetStatus(FormatString(usb ? "Waiting for the USB Port to Re-Open, %u of %u seconds so far, Please Stand By..."
                                          : "...no reply from receiver waiting for the Ethernet Port to Re-Open, %u of %u "
                                            "seconds so far, Please Stand By...",
                                      static_cast<unsigned>(t), 10u));
      }
      return;
    default:  // KivoWaitPingUSBPort
      if (t > 30) {
        // The error is cleared before the recovery starts, so that it is not taken for a new
        // refusal after the next reopening.
        if (IsProtocolError()) {
          ClearProtocolError();
          m_log.LogUser(usb ? "Protocol Error Occurred before USB Close/Reopen; attempting retry\n"
                            : "Protocol Error Occurred before Ethernet Close/Reopen; attempting retry\n");
        } else {
          m_log.LogUser(FormatString(usb ? "Timeout expired after %u seconds waiting for the USB Port to respond to PING"
                                         : "Timeout expired after %u seconds waiting for the Ethernet Port to respond to PING",
                                     static_cast<unsigned>(t)));
        }
        RecoverFromError();
      } else {
        if (t <= 1) {
          m_log.LogUser(usb ? "Waiting for the USB Port to reply to PING; sending another"
                            : "Waiting for the Ethernet Port to reply to PING; sending another");
        } else {
          m_host.SetStatus(FormatString(usb ? "Waiting %u seconds (of %u) for the USB Port to reply to PING; sending another"
                                            : "Waiting %u seconds (of %u) for the Ethernet Port to reply to PING; sending another",
                                        static_cast<unsigned>(t), 30u));
        }
        SendText("[PING]\r\n");
      }
      return;
  }
}

// Does the periodic work of the current state: pings again, reports the wait or acts on its limit.
// The seconds are whole, so a test such as t > 30 first holds at 31.
void CUnifiedLoader::OnTimer() {
  m_log.LogStateMachine(kStateNames[m_eState].tick);
  const auto t = static_cast<int>(m_host.Now() - m_tlpStateStartTime);
  m_log.LogStateMachine(FormatString("TimePassed == %d", t));
  // Writes to the log during the first second or so and to the status line afterwards, which keeps
  // a long wait from filling the log. The counting text needs two %u, the elapsed seconds first
  // and the limit second.
  const auto waiting = [&](int limit, const char* first, const char* counting) {
    if (t <= 1) {
      m_log.LogUser(first);
    } else {
      m_host.SetStatus(FormatString(counting, static_cast<unsigned>(t), static_cast<unsigned>(limit)));
    }
  };
  // The text needs one %u for the elapsed seconds. The state has changed when this returns, so the
  // callers leave at once.
  const auto timeout = [&](const char* text) {
    m_log.LogUser(FormatString(text, static_cast<unsigned>(t)));
    RecoverFromError();
  };
  switch (m_eState) {
    case KivoNormalPing:
    case KivoNormalPing2:
      TickSearch();
      return;
    case KivoInterMissionCOM:
      if (t > 15) {
        m_log.LogUser("Waiting for receiver to return from reset timeout. Trying autobaud...");
        // The receiver may have come back at another rate, so silence leads to a full search and
        // not to a failure.
        Enter(KivoNormalPing, KivoEventAuto);
        return;
      }
      waiting(15, "Waiting for receiver to return from reset",
              "Waiting for the receiver to respond after Reset, elapsed: %u seconds (of %u), Sending PING, Please Stand By...");
      SendPing();
      return;
    case KivoNormalPingAfterChangeBaud:
      if (t > 3) {
        m_log.LogUser("Can't ping after change baudrate");
        RecoverFromError();
        return;
      }
      m_log.LogUser("Pinging the receiver after a baudrate change");
      SendText("[PING]\r\n");
      return;
    case KivoIntermission:
      // Silence does not fail the load here: an image already counted stays counted and the next
      // one is tried.
      if (t > 30) {
        m_log.LogUser("Exceeded retry count - continuing...");
        m_log.LogUser("The downline load succeeded, but the connection may have been lost...");
        m_log.LogUser("...you might have to reconnect the port to use the new firmware...");
        Enter(KivoInitStateMachine, KivoEventAuto);
        return;
      }
      waiting(30, "Waiting for Reset, Sending PING, Please Stand By...",
              "Waiting for Reset, elapsed: %u seconds (of %u), Sending PING, Please Stand By...");
      SendPing();
      return;
    case KivoStateNone:
      StopStateMachineTimer();
      return;
    case KivoWaitVersion:
      // The version is asked for once, on entry, and not repeated. Without an answer the short
      // buffer is assumed, which costs speed but does not stop the load.
      if (t > 20) {
        m_log.LogUser(FormatString("Timeout expired after %u seconds waiting for reply to G5 VERSION BOOTx, use short buffer",
                                   static_cast<unsigned>(t)));
        m_bLargeBuffer = false;
        Enter(KivoWaitPingBootloadA, KivoEventAuto);
        return;
      }
      if (t <= 1) {
        m_log.LogUser(FormatString("Waiting up to %u seconds for reply to G5 VERSION BOOTx", 20u));
      } else {
        m_host.SetStatus(FormatString("Waiting %u seconds (of %u) for reply to G5 VERSION BOOTx", static_cast<unsigned>(t), 20u));
      }
      return;
    case KivoWaitPingBootloadA:
      if (t > 30) {
        m_log.LogUser(FormatString("Timeout expired after %u seconds waiting for reply to PING NAV", static_cast<unsigned>(t)));
        // The limit can pass twice here. A variable-speed port that is not yet at 57600 first gets
        // another 30 seconds of pings at that rate; after that, or at once on the other links, the
        // boot loader is pinged without waiting for the navigation program.
        if (m_nlpPortType == PPT_COM && m_nBaudRate != kBootLoaderBaud) {
          m_log.LogUser(FormatString("Switching baud rate from %d to %d", m_nBaudRate, kBootLoaderBaud));
          SetPcBaud(kBootLoaderBaud);
          ResetStateStartTime();
        } else {
          m_log.LogUser("Sending PING Boot");
          ResetStateStartTime();
          // No action is run and the timer is not restarted, so the boot pings start with the next
          // tick and keep the one-second period.
          SetState(KivoWaitPingBootloadB);
        }
        return;
      }
      waiting(30, "Waiting for reply to PING NAV, Sending Another",
              "Waiting %u seconds (of %u) for reply to PING NAV, Sending Another");
      SendBootloadAPing();
      return;
    case KivoWaitPingBootloadB:
      if (t > 30) return timeout("Timeout expired after %u seconds waiting for reply to PING BOOT");
      SendKivoPing();
      return;
    case KivoWaitBaud:
      // A lost baud reply must not leave the load waiting for ever.
      if (t > 30) timeout("Timeout expired after %u seconds waiting for reply to BAUD");
      return;
    case KivoWaitPingBaud:
      if (t > 30) {
        m_log.LogUser(FormatString("Timeout expired after %u seconds waiting for reply to PING BAUD", static_cast<unsigned>(t)));
        m_log.LogUser("Can't PING at the new baud rate");
        RecoverFromError();
        return;
      }
      waiting(30, "Waiting for reply to PING BAUD, Sending Another",
              "Waiting %u seconds (of %u) for reply to PING BAUD, Sending Another");
      SendKivoPing();
      return;
    case KivoWaitSetup:
      if (t > 30) return timeout("Timeout expired after %u seconds waiting for reply to SETUP");
      waiting(30, "Waiting for reply to Setup Packet", "Waiting %u seconds (of %u) for reply to Setup Packet");
      return;
    case KivoWaitLoadData:
      if (t <= 3) {
        if (t <= 1) {
          m_log.LogUser(FormatString("Waiting %d seconds for reply to Load Data Packet", 3));
        } else {
          m_host.SetStatus(FormatString("Waiting %u seconds (of %u) for reply to Load Data Packet, retry %u of %u",
                                        static_cast<unsigned>(t), 3u, static_cast<unsigned>(m_nLoadDataRetries),
                                        static_cast<unsigned>(kMaxLoadDataRetries)));
        }
        return;
      }
      // Tested before the counter goes up, so the tenth resend still gets its full waiting time
      // before the recovery starts.
      if (m_nLoadDataRetries >= kMaxLoadDataRetries)
        return timeout("Timeout expired after %u seconds waiting for reply to DATA LOAD, retries exhausted");
      ++m_nLoadDataRetries;
      ResetStateStartTime();
      // Sends the stored frames again unchanged, with their old addresses and pass numbers, and
      // reads nothing from the file. With a window of 3 and one frame acknowledged, the other two
      // are sent.
      for (int i = 0; i < m_nPackets; ++i) {
        const ResendSlot& slot = m_aResendSlots[i];
        if (slot.bFree) continue;
        m_log.LogLoadData(FormatString("Re-Sending idx %d address 0x%X len %d", i, slot.nAddress, static_cast<int>(slot.nLength)));
        m_host.SendBinary(slot.abFrame);
      }
      return;
    case KivoWaitChkCrc:
      // The check is asked again each second; its limit counts from the first ask.
      if (t > 3) return timeout("Timeout expired after %u seconds waiting for reply to Check CRC");
      waiting(3, "Waiting for reply to Check CRC, Sending Another",
              "Waiting %u seconds (of %u) for reply to Check CRC, Sending Another");
      // Sent directly and not through RunStateMachine, which would restart the clock on each tick
      // so that the limit would never be reached.
      SendBOOTLOADB(KB_ChkCrcCmd, 0, 0, 0, nullptr, 0);
      return;
    // Nothing is sent again here or during the write; both states only wait for the boot loader to
    // report.
    case KivoWaitErase:
      if (t > 30) return timeout("Timeout expired after %u seconds waiting to erase the flash, retries exhausted");
      return;
    case KivoWaitWrite:
      if (t > 30) return timeout("Timeout expired after %u seconds waiting to write the flash, retries exhausted");
      return;
    case KivoWaitReset:
      if (t > 30) {
        if (m_nTarget != TARGET_PIO) {
          m_log.LogUser(FormatString("Timeout expired after %u seconds (of %u) waiting for reply to Reset", static_cast<unsigned>(t), 30u));
          RecoverFromError();
        }
      } else if (t >= 20) {
        m_log.LogUser(FormatString("Timeout expired after %u seconds (of %u) waiting for GNSSS Board to reply to Reset, sending PIO Reset",
                                   static_cast<unsigned>(t), 20u));
        Enter(KivoWaitPIOReset, KivoEventAuto);
      }
      return;
    case KivoWaitUSBPortClose:
    case KivoWaitUSBPortOpen:
    case KivoWaitPingUSBPort:
      TickUsbOrEthernet(t);
      return;
    case KivoWaitPIOReset:
      // The end of this wait completes the image; no reset reply is needed to get there.
      if (t > 20) {
        CloseImage();
        return;
      }
      waiting(20, "Waiting for reply to reset from the PIO board",
              "Waiting for the PIO board to reply to reset, %u of %u seconds so far, Please Stand By...");
      return;
    case KivoSendFinalPioReset:
      if (t > 20) {
        m_log.LogUser(FormatString("Timeout expired after waiting %d seconds for PIORESET to finish", 20));
        CloseImage();
        return;
      }
      waiting(20, "Waiting for reply to reset from the PIO board",
              "Waiting for the PIO board to reply to the final reset, %u of %u seconds so far, Please Stand By...");
      return;
    // The second step of a recovery: after the time allowed for [RESET], the PIO board is reset
    // too. USB and Ethernet then go through the closing and reopening of the port, while the other
    // links simply wait once more.
    case KivoRetryResetWait:
      if (t > 20) {
        m_host.SendCommand("[PIORESET]\r\n");
        m_log.LogUser("Completing Retry -- Sending [PIORESET]");
        if (m_nlpPortType == PPT_USB || IsEthernet()) {
          Enter(KivoWaitUSBPortClose, KivoWriteReply);
        } else {
          SetState(KivoRetryPIOResetWait);
          ResetStateStartTime();
          StopStateMachineTimer();
          RunStateMachine(KivoEventAuto);
          FireUpStateMachineTimer();
        }
        return;
      }
      waiting(20, "During Retry, delaying for reset to complete on the GNSS board",
              "During Retry, delaying %u seconds (of %u) for reset to complete on the GNSS board");
      return;
    case KivoRetryPIOResetWait:
      if (t > 20) {
        // Goes to the same intermission states as EndIntermission but does not refill the retries,
        // otherwise an image that keeps failing would be tried without end.
        if (IsComPort()) {
          m_log.LogStateMachine("COM Port - going to KivoInterMissionCOM");
          SetState(KivoInterMissionCOM);
        } else {
          m_log.LogUser("Not a COM Port - going to KivoIntermission");
          SetState(KivoIntermission);
        }
        ResetStateStartTime();
        StopStateMachineTimer();
        RunStateMachine(KivoEventAuto);
        FireUpStateMachineTimer();
        return;
      }
      waiting(20, "During Retry, waiting for reply to reset from the PIO board",
              "During Retry, waiting %u seconds (of %u) for reply to reset from the PIO board");
      return;
    // Both states are left within the call that enters them, so a tick has nothing to do for them.
    case KivoInitStateMachine:
    case KivoRetryThisImage:
      return;
  }
}
