/*
 * Loads one S-record image into a receiver's flash by stepping through a state machine. Start
 * scans the file for its address range, then EnterState sends each step's command and restarts the
 * clock. From there OnReply and OnTimer drive it: an expected answer enters the next state,
 * silence leads to a resend, a fallback or an error. The usual path is version, pings, optional
 * baud change, setup, data, CRC check, erase, write and reset. Data frames stay in resend slots
 * until answered, and chunks come from the process-wide S-record reader, so two loads must not run
 * at once.
 */
#include "loaders/protocol/SingleImageLoader.h"

#include <algorithm>

#include "loaders/protocol/LoaderReplies.h"
#include "messages/ByteCodec.h"
#include "platform/RegularFile.h"

namespace {

// Indexed by m_nBootLoader, which ReadImageFile sets to 0 or 1. The same index travels as the
// address of the ping frame and must come back in the reply, so the order of the names matters.
constexpr const char* kBootLoaderNames[] = {"BOOT1", "BOOT2", "NAV_PROG"};
// Compared with "greater than" before the count goes up: counts 0 to 5 each allow another try, so
// six silences are tolerated and the seventh ends the load.
constexpr int kMaxLoadRetries = 5;
// The reply texts are scanned this far at most.
constexpr std::size_t kSingleImageVersionScan = 1450;

// Matches the exact start address only: an image that begins at 0xFFF00010 counts as a navigation
// program.
int SoftwareTypeOf(std::uint32_t address) {
  if (address == 0xFFF00000) return ST_Bootblock1;
  if (address == 0xFFF40000) return ST_Bootblock2;
  return ST_NavProgram;
}

// Gives an empty string when the text has no fields; that equals none of the words the callers
// compare with, so such a reply is simply not recognised.
std::string FirstWord(std::string_view text) {
  const std::vector<std::string> words = SplitFields(text, 1);
  return words.empty() ? std::string() : words.front();
}

}  // namespace

// Turns the numeric port kind and the target name into the port type, load target and window size.
// The port type matters later: only SPT_COM has its baud rate changed and restored. A kind or
// target not listed here keeps the member's initial value.
CSingleImageLoader::CSingleImageLoader(ISingleLoaderHost& host, SSingleLoadOptions options)
    : m_host(host), m_options(std::move(options)) {
  // Read from m_options, not from the parameter, which has already been moved from.
  const std::uint8_t kind = m_options.nPortKind;
  if (kind >= 1 && kind <= 6) {
    // Only kinds 2 and 4 count here; kind 6 is treated like 1, 3 and 5. The two targets use
    // opposite halves: kind 2 is fixed-baud for GNSS but adjustable for PIO.
    const bool evenPort = kind == 2 || kind == 4;
    if (m_options.strTarget == "GNSS") {
      m_nPortType = evenPort ? SPT_COM_FIXEDBAUD : SPT_COM;
    } else if (m_options.strTarget == "PIO") {
      m_nPortType = evenPort ? SPT_COM : SPT_COM_FIXEDBAUD;
    }
  } else if (kind == 7) {
    m_nPortType = SPT_USB;
  } else if (kind == 8) {
    m_nPortType = SPT_BLUETOOTH;
  } else if (kind == 9 || kind == 10) {
    m_nPortType = SPT_ETHERNET;
  }
  if (m_options.strTarget == "PIO" || m_options.strTarget == "GNSS") {
    m_nLoadTarget = m_options.strTarget == "PIO" ? LOAD_TARGET_PIO : LOAD_TARGET_GNSS;
    // The window is the number of data frames that may be unanswered at once.
    m_nWindowSize = std::clamp(m_options.nWindowSize, 1, 3);
  }
}

CSingleImageLoader::~CSingleImageLoader() { StopLoad(); }

// Returns false when the image is refused, before anything is sent to the receiver. The baud rate
// is noted first because StopLoad puts it back on every ending that goes through it.
bool CSingleImageLoader::Start() {
  m_nRestoreBaud = m_host.PortBaud();
  m_nPingRefusals = 0;
  m_aResendSlots.FreeAll();
  if (!ReadImageFile()) return false;
  m_nBytesSent = 0;
  // Choices 1 and 2 fix the buffer size and skip the version question; otherwise the reply to that
  // question, or its time-out, decides.
  switch (m_options.nBufferChoice) {
    case 1:
      m_bLongBuffer = true;
      EnterState(SingleWaitPingBootloadA);
      break;
    case 2:
      m_bLongBuffer = false;
      EnterState(SingleWaitPingBootloadA);
      break;
    default:
      EnterState(SingleWaitVersion);
      break;
  }
  return true;
}

// Reads the whole file once to check every line and find the address range, then leaves it open
// and rewound for SendKivoDownload. Refusals through LoadError close the file again, as StopLoad
// drops it.
bool CSingleImageLoader::ReadImageFile() {
  if (m_pImageFile) return true;
  m_host.LogText("Process input hex file: " + m_options.strImagePath);
  // Only a regular file: a pipe would hold the window in the open, a device such as /dev/zero in
  // the search for records.
  const OpenedFile opened = OpenRegularFile(m_options.strImagePath);
  m_pImageFile.reset(opened.file);
  std::FILE* file = m_pImageFile.get();
  if (!file) {
    LoadError("Could not open file.\n" + CannotOpenText(m_options.strImagePath, opened));
    return false;
  }
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  std::rewind(file);
  if (size < 0) {
    LoadError("Could not get file size.");
    return false;
  }
  if (size == 0) {
    LoadError("File has no data.");
    return false;
  }
  SRecord record;
  SRecordResult result;
  bool haveData = false;
  while ((result = ReadSRecordLine(file, record)) == RS_OK) {
    // Skipping empty records also keeps the "length - 1" below from going under zero.
    if (record.type != 3 || record.length == 0) continue;
    haveData = true;
    m_nLowAddress = std::min(m_nLowAddress, record.address);
    // The high address is that of the last byte: 16 bytes at 0x1000 give 0x100F. A record that
    // ends at the top of memory still works, as unsigned arithmetic wraps: 0xFFFFFFF0 + 16 - 1 is
    // 0xFFFFFFFF.
    m_nHighAddress = std::max(m_nHighAddress, record.address + static_cast<std::uint32_t>(record.length) - 1);
  }
  if (result == RS_ERR) {
    // A damaged line would otherwise pass for the end of the image.
    LoadError(GetSRecordErrorReport(m_options.strImagePath));
    return false;
  }
  if (!haveData) {
    // Only S3 records are loaded: a file without them would have the flash erased for nothing.
    LoadError(kNothingToLoad);
    return false;
  }
  std::rewind(file);
  // At most one of the two checks runs, since the target has one value, so the single rewind
  // before them is enough.
  if ((m_nLoadTarget == LOAD_TARGET_PIO && !IsPioImage(file)) ||
      (m_nLoadTarget == LOAD_TARGET_GNSS && !IsGnssImage(file))) {
    // Closed by hand, because this refusal does not pass through LoadError; it also sets no error
    // text.
    m_pImageFile.reset();
    return false;
  }
  if (m_options.nBootLoaderChoice == 1) {
    m_nBootLoader = 0;
  } else if (m_options.nBootLoaderChoice == 2) {
    m_nBootLoader = 1;
  } else {
    // With no explicit choice, an image starting at 0xFFF00000 goes through BOOT2 and any other
    // through BOOT1. The version question in EnterState picks its name by the same test.
    m_nBootLoader = SoftwareTypeOf(m_nLowAddress) == ST_Bootblock1 ? 1 : 0;
  }
  m_host.LogText(FormatString("Input covers 0x%08lX to 0x%08lX", static_cast<unsigned long>(m_nLowAddress),
                              static_cast<unsigned long>(m_nHighAddress)));
  // The product check has moved the file position; the download must start from the first record.
  std::rewind(file);
  return true;
}

// Called on entering a state and again whenever the receiver shows it is still busy, so time-outs
// measure silence, not the total length of a step.
void CSingleImageLoader::ResetStateStartTime() {
  m_tStateStart = m_host.Now();
  m_nEraseWaits = 0;
  m_nWriteWaits = 0;
}

// Sets the state, runs its entry action and starts the timer. The state is stored first because
// the action may read it, or replace it through a nested EnterState or LoadError. Entering the
// current state again is allowed: the data step does so after each accepted frame.
void CSingleImageLoader::EnterState(ESingleState state) {
  m_nState = state;
  ResetStateStartTime();
  // Stops the ticks during the entry action; the period is set again at the end only if the load
  // is still active.
  m_host.SetTimerPeriod(0);
  switch (state) {
    case SingleIdle:
    case SinglePingPort:
      break;
    case SingleWaitVersion:
      m_host.SendCommand(SoftwareTypeOf(m_nLowAddress) == ST_Bootblock1 ? "[VERSION]BOOT2\r\n" : "[VERSION]BOOT1\r\n");
      m_host.LogText("Sent VERSION");
      m_host.SetStatus("Asking the boot loader's version...");
      break;
    case SingleWaitPingBootloadA:
      SetChunkSize(m_bLongBuffer ? kSingleLongChunk : kShortBufferChunk);
      m_host.SetStatus("Asking the receiver to start its boot loader...");
      // A PIO load skips the text ping. The nested call has already set the timer for the new
      // state, hence the return.
      if (m_nLoadTarget == LOAD_TARGET_PIO) {
        EnterState(SingleWaitPingBootloadB);
        return;
      }
      // Without the force option the first text ping goes out on the first timer tick instead.
      if (m_options.bForceLoad) SendBootloadAPing();
      break;
    case SingleWaitPingBootloadB:
    case SingleWaitPingBaud:
      m_host.SetStatus(std::string("Waiting for the boot loader ") + kBootLoaderNames[m_nBootLoader] + " to answer...");
      SendKivoPing();
      break;
    case SingleWaitBaud:
      SendBOOTLOADB(KB_BaudCmd, 0, 0, static_cast<std::uint32_t>(m_options.nLoadBaud), nullptr, 0);
      m_host.LogText("Sent KIVO baud");
      break;
    // The frame holds both ends of the image: the low address in its address field, the high
    // address as four data bytes.
    case SingleWaitSetup: {
      std::uint8_t high[4];
      WriteU32(high, m_nHighAddress);
      SendBOOTLOADB(KB_SetupCmd, 0, 4, m_nLowAddress, high, 0);
      m_host.LogText("Sent KIVO setup");
      break;
    }
    case SingleWaitLoadData:
      SendKivoDownload();
      break;
    case SingleWaitChkCrc:
      SendBOOTLOADB(KB_ChkCrcCmd, 0, 0, 0, nullptr, 0);
      m_host.LogText("Sent KIVO check CRC");
      break;
    case SingleWaitErase:
      m_nLoadRetries = 0;
      SendBOOTLOADB(KB_ProgCmd, 0, 0, 0, nullptr, 0);
      m_host.LogText("Sent KIVO Program Flash");
      m_host.SetStatus("Erasing Flash...");
      // For PIO the wait for the erase reply is skipped. Assigning the state directly avoids the
      // entry action of SingleWaitWrite, so the status keeps saying "Erasing Flash...".
      if (m_nLoadTarget == LOAD_TARGET_PIO) m_nState = SingleWaitWrite;
      break;
    case SingleWaitWrite:
      m_nLoadRetries = 0;
      m_host.SetStatus("Writing to Flash...");
      break;
    case SingleWaitReset:
      // PIO sends nothing here; its reset frame goes out in SingleResetAgain, once OnTimer has let
      // this state run out.
      if (m_nLoadTarget != LOAD_TARGET_PIO) {
        SendBOOTLOADB(KB_ResetCmd, 0, 0, 0, nullptr, 0);
        m_host.LogText("Sent KIVO Reset");
      }
      break;
    // Start of the PIO-over-USB ending: close the port, wait, reopen it, then ping until the unit
    // answers, which DecodePING takes as success.
    case SingleWaitUSBPortClose:
      if (m_host.ClosePort()) {
        m_host.LogText("We must close and re-open the USB port to be able to maintain the connection");
        m_host.LogText("Closing the USB COM port now, ...Please Stand By");
      } else {
        LoadError("Close USB COM port failed");
      }
      break;
    case SingleWaitUSBPortOpen:
      if (m_host.ReopenPort()) {
        m_host.LogText("Open USB COM port");
      } else {
        LoadError("Open USB COM port failed");
      }
      break;
    case SingleWaitPingUSBPort:
      m_host.LogText("Ping USB COM port");
      break;
    case SingleResetAgain:
      SendBOOTLOADB(KB_ResetCmd, 0, 0, 0, nullptr, 0);
      m_host.LogText("Sent KIVO Reset");
      break;
    case SingleResetReceiver:
      SendResetReceiver();
      break;
  }
  // The entry action may have ended the load (an error enters the idle state).
  if (m_nState == SingleIdle) return;
  // Each tick in SingleWaitPingBootloadB sends another ping, so the shorter period there means
  // pinging ten times as often.
  m_host.SetTimerPeriod(m_nState == SingleWaitPingBootloadB ? 100 : 1000);
}

// Common clean-up for errors, cancelling and the destructor; calling it again does no harm. The
// old baud rate is put back only on an SPT_COM port that still exists and runs at a different
// rate.
void CSingleImageLoader::StopLoad() {
  m_host.SetStatus(" ");
  m_host.SetProgress(0);
  m_nState = SingleIdle;
  m_host.SetTimerPeriod(0);
  m_pImageFile.reset();
  if (!m_bPortLost && m_nPortType == SPT_COM && IsKnownBaud(m_nRestoreBaud) && m_nRestoreBaud != m_host.PortBaud())
    SetBaudRate(m_nRestoreBaud);
}

void CSingleImageLoader::LoadError(const std::string& text) {
  // An image refused before the load started is the dialog's to report, and a load the user
  // stopped needs no box to say that it ended.
  const bool told = m_nState == SingleIdle || m_nState == SingleResetReceiver;
  StopLoad();
  m_strError = text;
  m_host.LogText("Error: " + text);
  if (told) return;
  m_host.SetStatus("Error: " + text);
  m_host.ShowLoadFailed(text);
}

void CSingleImageLoader::SuccessEnding() {
  // The load is over once the box shows: nothing may time out under it. Then what Cancel does in
  // this state (after a reset frame that went unanswered the receiver is reset by command as
  // well), then the end.
  const bool resetAgain = m_nState == SingleResetAgain;
  // Idle is set before the message box, so a tick or reply that arrives while it is open finds
  // nothing to act on. The earlier state was saved above for the reset decision.
  m_nState = SingleIdle;
  m_bSucceeded = true;
  m_host.SetTimerPeriod(0);
  m_host.ShowLoadSucceeded();
  if (resetAgain) SendResetReceiver();
  m_bEnded = true;
  m_host.EndWithOk();
}

void CSingleImageLoader::SendResetReceiver() {
  m_host.SendCommand("[RESET]\r\n");
  m_host.LogText("Reset Receiver");
}

// Before the boot loader has answered, cancelling ends at once. Later the receiver is reset first,
// and DecodeOK ends the dialog when the reset is confirmed. A repeated call during that wait does
// nothing.
void CSingleImageLoader::Cancel() {
  if (m_bEnded) return;
  if ((m_nState == SingleWaitErase || m_nState == SingleWaitWrite) && !m_host.ConfirmStopWhileFlashing()) return;
  // The load may have moved on, or ended, while the question was open.
  if (m_bEnded) return;
  // Relies on the order in which ESingleState is declared: a new state must be placed on the
  // correct side of SingleWaitPingBootloadB.
  if (m_nState <= SingleWaitPingBootloadB) {
    StopLoad();
    m_bEnded = true;
    m_host.EndWithCancel();
    return;
  }
  if (m_nState != SingleResetReceiver) EnterState(SingleResetReceiver);
}

void CSingleImageLoader::PortLost(const std::string& reason) {
  if (m_bEnded || m_nState == SingleIdle) return;
  // Set before LoadError, so that StopLoad does not try to change the baud rate of a port that is
  // gone.
  m_bPortLost = true;
  LoadError(reason);
}

void CSingleImageLoader::SetBaudRate(int baud) {
  m_host.LogText(FormatString("Set Baudrate to %d", baud));
  m_host.SetPortBaud(baud);
}

// Builds a frame, sends it and keeps a copy in the given slot for resending; commands other than
// data use slot 0. A frame that cannot be built ends the load, so a caller that carries on
// afterwards must check for SingleIdle.
void CSingleImageLoader::SendBOOTLOADB(std::uint8_t function, std::uint8_t pass, std::uint32_t count,
                                       std::uint32_t address, const std::uint8_t* data, int slot) {
  std::vector<std::uint8_t> frame;
  switch (BuildBootLoaderFrame(m_nLoadTarget == LOAD_TARGET_PIO, function, pass, count, address, data,
                               kSingleMaxDataCount, frame)) {
    case EBootFrameError::CountTooLarge:
      LoadError(FormatString("Error, count too big = %u", count));
      return;
    case EBootFrameError::NoData:
      LoadError("Error copy data from NULL buffer");
      return;
    case EBootFrameError::None:
      break;
  }
  m_host.SendBinary(frame);
  m_aResendSlots.Keep(slot, frame, address, pass);
}

void CSingleImageLoader::SendKivoPing() {
  SendBOOTLOADB(KB_PingCmd, 0, 0, static_cast<std::uint32_t>(m_nBootLoader), nullptr, 0);
  if (m_nState == SingleWaitPingBootloadB) {
    m_host.LogText(std::string("Sent KIVO ping ") + kBootLoaderNames[m_nBootLoader]);
  } else if (m_nState == SingleWaitPingBaud) {
    m_host.LogText("Sent KIVO ping Baud");
  }
}

void CSingleImageLoader::SendBootloadAPing() {
  const std::string text = FormatString("[BOOTLOADA]PING,%s\r\n", kBootLoaderNames[m_nBootLoader]);
  m_host.SendBinary(std::vector<std::uint8_t>(text.begin(), text.end()));
  m_host.LogText(std::string("Sent KIVO ping ASCII to ") + kBootLoaderNames[m_nBootLoader]);
}

void CSingleImageLoader::SendPingPort() {
  const std::string text = m_nLoadTarget == LOAD_TARGET_PIO ? "[PIOPING]\r\n" : "[PING]\r\n";
  m_host.SendBinary(std::vector<std::uint8_t>(text.begin(), text.end()));
  m_host.LogText("Sent Ping Port");
}

// Fills every free slot of the window with the next chunk. With a window of 3 the first call sends
// three frames; after that, each reply that frees one slot lets one more go out.
void CSingleImageLoader::SendKivoDownload() {
  bool sent = false;
  for (int slot = 0; slot < m_nWindowSize && !m_bDataEnded; ++slot) {
    if (!m_aResendSlots[slot].bFree) continue;
    SRecordChunk chunk;
    const SRecordResult result = ReadNextChunk(m_pImageFile.get(), chunk);
    if (result == RS_ERR) {
      LoadError(GetSRecordErrorReport(m_options.strImagePath));
      return;
    }
    if (result == RS_EOF) {
      m_bDataEnded = true;
      break;
    }
    // The sequence number advances only after a successful send, and the kept frame retains its
    // own number, so a resend repeats it unchanged.
    SendBOOTLOADB(KB_LoadDataCmd, m_nSequence, chunk.length, chunk.startAddress, chunk.data, slot);
    if (m_nState == SingleIdle) return;  // the frame was refused
    m_nSequence = NextPass(m_nSequence);
    m_nBytesSent += chunk.length;
    sent = true;
  }
  // The check waits for every frame still in flight (resent on time-outs).
  if (m_bDataEnded && !m_aResendSlots.AnyWaiting(m_nWindowSize)) {
    EnterState(SingleWaitChkCrc);
    return;
  }
  // Nothing new went out, so the retry count and the progress stay as they are.
  if (!sent) return;
  m_nLoadRetries = 0;
  // The range is one less than the number of addresses covered. For 0x0000 to 0x0FFF it is 4095:
  // 2048 bytes sent show 50 percent, and all 4096 show 100. Gaps in the image count towards the
  // range but not the bytes sent. The 64-bit product avoids overflow above about 42.9 million
  // bytes.
  const std::uint32_t range = m_nHighAddress - m_nLowAddress;
  // A one-byte image has no range to divide by: it is all sent once its byte is.
  m_host.SetProgress(range == 0 ? 100 : static_cast<int>(std::min<std::uint64_t>(100, std::uint64_t{m_nBytesSent} * 100 / range)));
  m_host.SetStatus(FormatString("Downloading data %u of %u bytes...", m_nBytesSent, range + 1));
}

// Sends the stored frames again as they were; neither the byte count nor the slots change.
void CSingleImageLoader::ResendWaitingFrames() {
  for (int slot = 0; slot < m_nWindowSize; ++slot) {
    const ResendSlot& s = m_aResendSlots[slot];
    if (s.bFree) continue;
    m_host.LogText("Sent KIVO data: retry");
    m_host.SendBinary(s.abFrame);
  }
}

void CSingleImageLoader::OnReply(std::string_view name, const std::uint8_t* bytes, std::size_t size) {
  // The buffer begins with the reply's name, which is skipped here; the minimum keeps a buffer
  // shorter than the name from giving a negative remainder.
  const std::size_t skip = std::min(size, name.size());
  const std::string_view text(reinterpret_cast<const char*>(bytes) + skip, size - skip);
  if (name == "[BOOTLOADA]") {
    DecodeBOOTLOADA(text);
  } else if (IsBootLoaderFrameName(name)) {
    DecodeBOOTLOADB(bytes + skip, size - skip);
  } else if (name == "[VERSION]") {
    DecodeVERSION(text);
  } else if (name == "[PING]" || name == "[PIOPING]") {
    DecodePING(text);
  } else if (name == "[OK]") {
    DecodeOK(text);
  } else if (name == "[??]") {
    // The receiver refused a command: it is shown, never read as a boot-loader frame.
    m_host.LogRaw(">[??]" + std::string(text));
    OnRefusal(text);
  }
}

// Counts refusals only while pings are being sent. Start and a good text-ping answer set the count
// back to zero.
void CSingleImageLoader::OnRefusal(std::string_view text) {
  if (m_nState != SingleWaitPingBootloadA && m_nState != SingleWaitPingBootloadB && m_nState != SingleWaitPingBaud)
    return;
  // A receiver that keeps refusing the pings has no boot loader to hand over to: waiting out the
  // ping's minutes would change nothing.
  if (++m_nPingRefusals < kMaxPingRefusals) return;
  const std::string answer(text.substr(0, text.find_first_of("\r\n")));
  LoadError(FormatString("The receiver refused the boot loader's ping %d times; it answered: [??]%s", m_nPingRefusals,
                         answer.c_str()));
}

void CSingleImageLoader::DecodeVERSION(std::string_view text) {
  if (m_nState != SingleWaitVersion) return;
  m_host.LogRaw(">[VERSION]" + std::string(text));
  m_bLongBuffer = IsLongBufferVersion(DecodeBootVersion(text, kSingleImageVersionScan));
  EnterState(SingleWaitPingBootloadA);
}

// This answer only shortens the wait: OnTimer makes the same switch to 57600 and the same state
// change when none comes.
void CSingleImageLoader::DecodeBOOTLOADA(std::string_view text) {
  if (m_nState != SingleWaitPingBootloadA || !IsBootloadAPingNavProg(text)) return;
  m_nPingRefusals = 0;
  if (m_nPortType == SPT_COM && m_options.nLoadBaud != 57600) SetBaudRate(57600);
  EnterState(SingleWaitPingBootloadB);
}

// Handles binary replies. Each state accepts only the function code it waits for; others are
// ignored and the time-out keeps running.
void CSingleImageLoader::DecodeBOOTLOADB(const std::uint8_t* bytes, std::size_t size) {
  SBootLoaderReply reply;
  if (!DecodeBootLoaderReply(bytes, size, reply)) {
    m_host.LogText("Short boot-loader reply ignored");
    return;
  }
  // Done before the state is looked at, so the answered frame's slot is free when SendKivoDownload
  // runs again below.
  m_aResendSlots.FreeOnReply(m_nWindowSize, reply, m_nState == SingleWaitLoadData);
  const auto expect = [&](std::uint8_t function) { return reply.nFunction == function; };
  // Status 0 means failure, with the error code in the address field. A code without a name does
  // not end the load: the reply is dropped and the state goes on waiting.
  const auto failed = [&] {
    if (reply.nStatus != 0) return false;
    const std::string name = BootLoaderErrorName(reply.nAddress);
    if (!name.empty()) LoadError(name);
    return true;
  };
  switch (m_nState) {
    case SingleWaitPingBootloadB:
      if (!expect(KB_PingRep) || failed() || reply.nAddress != static_cast<std::uint32_t>(m_nBootLoader)) return;
      // The rate is negotiated only on an adjustable port, and only if a rate was chosen that
      // differs from the present one.
      if (m_nPortType == SPT_COM && m_options.nLoadBaud != 0 && m_options.nLoadBaud != m_host.PortBaud()) {
        EnterState(SingleWaitBaud);
      } else {
        EnterState(SingleWaitSetup);
      }
      return;
    case SingleWaitBaud:
      if (!expect(KB_BaudRep) || failed()) return;
      if (m_nPortType == SPT_COM) {
        // The local port changes only after the receiver has accepted the new rate; changing
        // earlier would lose its reply. The ping that follows proves that both sides now match.
        SetBaudRate(m_options.nLoadBaud);
        m_host.Pause(200);
        EnterState(SingleWaitPingBaud);
      } else {
        EnterState(SingleWaitSetup);
      }
      return;
    case SingleWaitPingBaud:
      if (expect(KB_PingRep) && !failed() && reply.nAddress == static_cast<std::uint32_t>(m_nBootLoader))
        EnterState(SingleWaitSetup);
      return;
    case SingleWaitSetup:
      if (!expect(KB_SetupRep) || failed()) return;
      // The accumulator is shared by the whole process and may still hold data from an earlier
      // load.
      ResetChunkReader();
      m_bDataEnded = false;
      m_host.SetStatus("Downloading data...");
      m_host.LogText("Now loading...");
      EnterState(SingleWaitLoadData);
      return;
    case SingleWaitLoadData:
      // Entering the same state again restarts the clock and sends the next chunks, or moves on to
      // the CRC check when all frames are answered.
      if (expect(KB_LoadDataRep) && !failed()) EnterState(SingleWaitLoadData);
      return;
    case SingleWaitChkCrc:
      if (expect(KB_ChkCrcRep) && !failed()) EnterState(SingleWaitErase);
      return;
    case SingleWaitErase:
      if (expect(KB_EraseRep)) {
        EnterState(SingleWaitWrite);
      } else if (expect(KB_Working)) {
        m_host.LogText("Received Kivo working msg (wait erase)");
        // A working message restarts the clock, so a long erase goes on as long as such messages
        // keep coming.
        ResetStateStartTime();
      }
      return;
    case SingleWaitWrite:
      if (expect(KB_WriteFRep)) {
        if (failed()) return;
        EnterState(m_nLoadTarget == LOAD_TARGET_PIO && m_nPortType == SPT_USB ? SingleWaitUSBPortClose
                                                                              : SingleWaitReset);
      } else if (expect(KB_Working)) {
        m_host.LogText("Received Kivo working msg (wait write)");
        ResetStateStartTime();
      }
      return;
    case SingleWaitReset:
      if (!expect(KB_ResetRep)) return;
      // StopLoad makes the state idle first, so SuccessEnding sees no unanswered reset and sends
      // no second one.
      StopLoad();
      SuccessEnding();
      return;
    default:
      return;
  }
}

// The answer names the port the unit sees, which overrides the type guessed from the port kind.
// Ethernet also gets the long chunk size, and Bluetooth ends the load.
void CSingleImageLoader::DecodePING(std::string_view text) {
  const std::string word = FirstWord(text);
  if (word == "ETH1") m_nPortType = SPT_ETHERNET;
  if (word == "USB1") m_nPortType = SPT_USB;
  if (m_nPortType == SPT_ETHERNET) SetChunkSize(kSingleLongChunk);
  if (word == "BT") {
    m_nPortType = SPT_BLUETOOTH;
    LoadError("Can't load through Bluetooth Virtual COM port!");
    return;
  }
  if (m_nPortType == SPT_USB && m_nState == SingleWaitPingUSBPort) {
    EnterState(SingleIdle);
    SuccessEnding();
  } else if (m_nLoadTarget == LOAD_TARGET_PIO && m_nState != SingleIdle) {
    EnterState(SingleWaitSetup);
  }
}

// Matters only after Cancel has sent the reset command; the word is compared without regard to
// case.
void CSingleImageLoader::DecodeOK(std::string_view text) {
  if (m_nState != SingleResetReceiver) return;
  std::string word = FirstWord(text);
  ToUpperInPlace(word);
  if (word == "RESET") {
    StopLoad();
    m_bEnded = true;
    m_host.EndWithCancel();
  }
}

// Checks how long the current state has lasted. The comparisons are strict, so a limit of 5 passes
// only once more than 5 has elapsed.
void CSingleImageLoader::OnTimer() {
  const std::int64_t e = m_host.Now() - m_tStateStart;
  const auto noReply = [&] { LoadError(FormatString("No reply from Unit at state %d", static_cast<int>(m_nState))); };
  switch (m_nState) {
    case SingleIdle:
      m_host.SetTimerPeriod(0);
      return;
    case SingleWaitVersion:
      if (e > 5) {
        // A receiver that does not tell its version is given the short buffer.
        m_bLongBuffer = false;
        EnterState(SingleWaitPingBootloadA);
      }
      return;
    case SingleWaitPingBootloadA:
      if (e > 3) {
        if (m_nPortType == SPT_COM && m_options.nLoadBaud != 57600) SetBaudRate(57600);
        EnterState(SingleWaitPingBootloadB);
      } else {
        SendBootloadAPing();
      }
      return;
    case SingleWaitPingBootloadB:
      if (e > 180) {
        LoadError("Did not receive ping from bootloader");
      } else {
        SendKivoPing();
      }
      return;
    case SingleWaitPingBaud:
      if (e > 5) {
        LoadError("Cann't ping at new baud rate");
      } else {
        SendKivoPing();
      }
      return;
    case SingleWaitSetup:
      if (e > 10) LoadError("No reply when waiting for setup");
      return;
    case SingleWaitLoadData:
      if (e <= 2) return;
      if (m_nLoadRetries > kMaxLoadRetries) {
        LoadError("No reply when downloading data");
        return;
      }
      ++m_nLoadRetries;
      // The clock restarts with each resend, so every try gets the full waiting time.
      ResetStateStartTime();
      ResendWaitingFrames();
      return;
    case SingleWaitErase:
    case SingleWaitWrite: {
      const bool erase = m_nState == SingleWaitErase;
      int& waits = erase ? m_nEraseWaits : m_nWriteWaits;
      if (e <= 5 * (waits + 1)) return;
      ++waits;
      if (m_nLoadRetries > kMaxLoadRetries) {
        LoadError(erase ? "No reply when erasing" : "No reply when writing");
        return;
      }
      // Working messages do not clear this count, so missed intervals add up over the step. For
      // PIO, which enters the write state directly, one count covers both erasing and writing.
      ++m_nLoadRetries;
      m_host.LogText(erase ? "WARNING: Missed Kivo working msg (wait erase)" : "WARNING: Missed Kivo working msg (wait write)");
      ResetStateStartTime();
      return;
    }
    case SingleWaitReset:
      // On a port other than USB, ticks one unit apart reach the second branch at 3, before the
      // limit of 5, so an unanswered reset leads to SingleResetAgain. A GNSS load over USB has no
      // such fallback and fails after 5.
      if (m_nLoadTarget != LOAD_TARGET_PIO && e > 5) {
        noReply();
      } else if (e > 2 && m_nPortType != SPT_USB) {
        EnterState(SingleResetAgain);
      }
      return;
    case SingleWaitUSBPortClose:
      if (e > 20) EnterState(SingleWaitUSBPortOpen);
      return;
    case SingleWaitUSBPortOpen:
      if (e > 2) {
        SendPingPort();
        EnterState(SingleWaitPingUSBPort);
      }
      return;
    case SingleWaitPingUSBPort:
      m_host.LogText("Waiting for Ping Response from USB Port");
      if (e > 30) {
        LoadError("Timeout waiting for ping response from USB Port");
      } else {
        m_host.LogText("Sending Ping to from USB Port");
        SendPingPort();
      }
      return;
    // Replies are not looked at in this state: when the time is up the load counts as successful,
    // and SuccessEnding adds the text reset command.
    case SingleResetAgain:
      if (e > 5) {
        m_host.SetTimerPeriod(0);
        SuccessEnding();
      }
      return;
    // Steps without a resend: silence ends the load. In SingleResetReceiver LoadError shows no
    // box, since the user asked for the stop.
    case SingleWaitBaud:
    case SingleWaitChkCrc:
    case SinglePingPort:
    case SingleResetReceiver:
      if (e > 5) noReply();
      return;
  }
}
