/*
 * Builds and decodes the bulk-load messages and runs an upload as a state machine. Start sends
 * Setup; its acknowledgement starts the Data frames, each sent only after the one before is
 * acknowledged, and the last of them leads to Data_End. Replies arrive through OnReply and silence
 * through OnReplyTimer, and both act on the state that SendBulkStep set. The read position, frame
 * number and running CRC advance as a Data frame is built, so a resend repeats the stored bytes
 * and does not build the frame again.
 */
#include "loaders/protocol/BulkLoad.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "loaders/protocol/BracketedFrame.h"
#include "loaders/protocol/GeoidTable.h"
#include "messages/ByteCodec.h"

namespace {

constexpr std::size_t kSetupNameBytes = 16;
constexpr std::size_t kSetupVersionBytes = 64;

// Each entry is the CRC of one byte value, shifted out lowest bit first. For 128, seven steps only
// shift it down to 1 and the eighth gives 0xEDB88320.
std::array<std::uint32_t, 256> MakeCrc32Table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

const std::array<std::uint32_t, 256> kCrc32Table = MakeCrc32Table();

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Always appends exactly width bytes: "GGM02B" in 16 bytes is followed by ten zeros, and text that
// fills the width or exceeds it is cut there with no terminating zero.
void PutPaddedText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

// Appends a value's bytes least significant first to the frame and feeds them to the CRC most
// significant first.
template <std::size_t N>
void PutChecked(std::vector<std::uint8_t>& out, const std::uint8_t (&littleEndian)[N], std::uint32_t& crc) {
  // The two byte orders differ on purpose: a height of 0x0102 is sent as 02 01 but enters the CRC
  // as 01 02. Feeding the frame's own bytes to the CRC would give another result.
  out.insert(out.end(), littleEndian, littleEndian + N);
  std::uint8_t bigEndian[N];
  for (std::size_t i = 0; i < N; ++i) bigEndian[i] = littleEndian[N - 1 - i];
  crc = UpdateCrc32(crc, bigEndian, N);
}

}  // namespace

std::uint32_t UpdateCrc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) crc = (crc >> 8) ^ kCrc32Table[(crc ^ bytes[i]) & 0xFF];
  return crc;
}

std::string GetBuiltInVersion() { return "VERSION 1 GGM02C 2008/2/19"; }

std::string GetBuiltInDescription() {
  return "EGM96 geoid heights on a 0.5 degree grid,\nsent to the receiver as " + GetBuiltInVersion();
}

std::string BulkDataSetName(std::uint8_t dataId) { return dataId == BULK_BUILT_IN_GEOID ? "GGM02B" : "GEOID99"; }

std::string BulkDataSetVersion(std::uint8_t dataId) {
  return dataId == BULK_BUILT_IN_GEOID ? GetBuiltInVersion() : "User-Defined";
}

// The body is always 88 bytes (2 + 2 + 4 + 16 + 64), whatever the lengths of the name and version.
std::vector<std::uint8_t> BuildBulkSetupFrame(std::uint8_t dataId, std::uint16_t frameCount, std::uint32_t totalBytes) {
  std::vector<std::uint8_t> body{BULK_SETUP, dataId};
  PutU16(body, frameCount);
  PutU32(body, totalBytes);
  PutPaddedText(body, BulkDataSetName(dataId), kSetupNameBytes);
  PutPaddedText(body, BulkDataSetVersion(dataId), kSetupVersionBytes);
  return BuildBracketedFrame(kLoadBulkName, body);
}

std::vector<std::uint8_t> BuildBulkDataFrame(std::uint8_t dataId, std::uint16_t frameNumber,
                                             const std::vector<std::uint8_t>& content) {
  // The first 4 bytes are the sub_id, the data ID and the 16-bit frame number; the content
  // follows.
  std::vector<std::uint8_t> body(4 + content.size());
  body[0] = BULK_DATA;
  body[1] = dataId;
  WriteU16(body.data() + 2, frameNumber);
  std::copy(content.begin(), content.end(), body.begin() + 4);
  return BuildBracketedFrame(kLoadBulkName, body);
}

std::vector<std::uint8_t> BuildBulkEndFrame(std::uint8_t dataId, std::uint32_t crc32) {
  std::vector<std::uint8_t> body{BULK_DATA_END, dataId};
  PutU32(body, crc32);
  return BuildBracketedFrame(kLoadBulkName, body);
}

bool DecodeBulkReply(const std::uint8_t* bytes, std::size_t size, SBulkReply& reply) {
  CBoundedReader in(bytes, size);
  SBulkReply r;
  std::uint16_t length;
  if (!in.U16(length) || !in.U8(r.nCode) || !in.U8(r.nSubId) || !in.U8(r.nDataId)) return false;
  // Which fields follow depends on the code and sub_id: a Data acknowledgement carries a 32-bit
  // frame number, a rejection an error byte. The flags tell the caller which optional fields were
  // really read.
  if (r.nCode == BULK_ACK && r.nSubId == BULK_DATA) {
    if (!in.U32(r.nFrameNumber)) return false;
    r.bHasFrameNumber = true;
  } else if (r.nCode == BULK_NAK) {
    if (!in.U8(r.nErrorType)) return false;
    r.bHasErrorType = true;
    if ((r.nSubId == BULK_DATA || r.nSubId == BULK_DATA_END) && r.nErrorType == 1) {
      if (!in.U32(r.nLastValidFrame)) return false;
      r.bHasLastValid = true;
    }
  }
  reply = r;
  return true;
}

std::string BulkNakText(int errorType) {
  static constexpr const char* kTexts[] = {
      "NAK: Invalid data ID",           "NAK: Data size mismatch",  "NAK: Version string mismatch",
      "NAK: Data message out of sequence", "NAK: Frame number error", "NAK: CRC failed",
      "NAK: Invalid sub ID",            "NAK: Flash erase error",   "NAK: Flash write error",
      "NAK: NVRAM queue busy",          "NAK: State transition error",
  };
  // Error types count from 1, so type 6 is entry 5, "NAK: CRC failed"; 0 and anything above 11 get
  // the numbered text.
  if (errorType >= 1 && errorType <= static_cast<int>(std::size(kTexts))) return kTexts[errorType - 1];
  return FormatString("NAK: Unknown error_type %d", errorType);
}

// Must equal what SendLoadBulkFrame puts into the Data frames, because Setup announces this total:
// 1000 heights make 2000 bytes, or 2040 with a user map's header.
std::uint32_t SBulkContent::TotalBytes() const {
  const std::uint32_t heightBytes = 2u * static_cast<std::uint32_t>(heights.size());
  return nDataId == BULK_USER_HEIGHT_MAP ? kBulkHeaderBytes + heightBytes : heightBytes;
}

std::uint32_t SBulkContent::FrameCount() const {
  const std::uint32_t total = TotalBytes();
  // Rounds up: 2040 bytes need 3 frames, 2000 need exactly 2.
  return total / kBulkFrameContent + (total % kBulkFrameContent ? 1 : 0);
}

SBulkContent BuiltInGeoidContent() {
  SBulkContent content;
  content.nDataId = BULK_BUILT_IN_GEOID;
  content.nRows = kGeoidTableRows;
  content.nColumns = kGeoidTableColumns;
  content.heights.assign(ggm02_cm, ggm02_cm + kGeoidTableRows * kGeoidTableColumns);
  // Data_End sends this constant for the built-in table and no CRC is computed from the heights,
  // so a change to the table needs a matching constant.
  content.nBuiltInCrc32 = kGeoidTableCrc32;
  return content;
}

// The total and frame count are taken from m_content because the parameter has been moved from;
// this relies on m_content being declared before them. The host is held by reference and must
// outlive the upload.
CBulkUpload::CBulkUpload(IBulkUploadHost& host, SBulkContent content)
    : m_host(host),
      m_content(std::move(content)),
      m_nTotalBytes(m_content.TotalBytes()),
      m_nFrameCount(m_content.FrameCount()) {}

void CBulkUpload::Start() {
  m_nNextHeight = 0;
  m_nBytesSent = 0;
  m_nFrameNumber = 0;
  // The CRC is restarted only here, so a second Start does not continue the value of the first
  // run.
  m_dwCrc32 = 0xFFFFFFFF;
  SendBulkStep(BULK_SETUP);
}

int CBulkUpload::SendLoadBulkFrame(std::uint8_t subId) {
  const std::uint8_t dataId = m_content.nDataId;
  switch (subId) {
    case BULK_SETUP:
      m_lastFrame = BuildBulkSetupFrame(dataId, static_cast<std::uint16_t>(m_nFrameCount), m_nTotalBytes);
      break;
    case BULK_DATA: {
      // Numbers start at 1, since the count was 0 after Setup.
      ++m_nFrameNumber;
      std::vector<std::uint8_t> content;
      // Only the first frame of a user map carries the header: four doubles and two 32-bit
      // integers, 40 bytes. They count towards the frame's content and are part of the CRC.
      if (dataId == BULK_USER_HEIGHT_MAP && m_nFrameNumber == 1) {
        for (const double value : m_content.adHeader) {
          std::uint8_t bytes[8];
          WriteDouble(bytes, value);
          PutChecked(content, bytes, m_dwCrc32);
        }
        for (const std::int32_t value : {m_content.nRows, m_content.nColumns}) {
          std::uint8_t bytes[4];
          WriteI32(bytes, value);
          PutChecked(content, bytes, m_dwCrc32);
        }
      }
      // Another height is added only while its 2 bytes still fit in 1000. For a user map of 1000
      // heights the frames hold 480, 500 and 20 heights.
      while (content.size() <= kBulkFrameContent - 2 && m_nNextHeight < m_content.heights.size()) {
        std::uint8_t bytes[2];
        WriteI16(bytes, m_content.heights[m_nNextHeight++]);
        if (dataId == BULK_USER_HEIGHT_MAP) {
          PutChecked(content, bytes, m_dwCrc32);
        } else {
          content.insert(content.end(), bytes, bytes + 2);
        }
      }
      m_nBytesSent += static_cast<std::uint32_t>(content.size());
      m_host.SetStatus(FormatString("Downloading data %u of %u bytes...", m_nBytesSent, m_nTotalBytes));
      m_lastFrame = BuildBulkDataFrame(dataId, static_cast<std::uint16_t>(m_nFrameNumber), content);
      break;
    }
    default:
      m_lastFrame = BuildBulkEndFrame(dataId, dataId == BULK_BUILT_IN_GEOID ? m_content.nBuiltInCrc32 : m_dwCrc32);
      break;
  }
  m_host.SendBinary(m_lastFrame);
  return static_cast<int>(m_lastFrame.size());
}

// The wait state and resend count are set after the frame is sent, so the host must not deliver
// the answer from inside SendBinary.
void CBulkUpload::SendBulkStep(std::uint8_t subId) {
  SendLoadBulkFrame(subId);
  m_nResends = 0;
  m_strRefusal.clear();
  switch (subId) {
    case BULK_SETUP:
      m_eState = EState::WaitSetup;
      m_host.AppendLog("Send [LOADBULKB]Setup");
      break;
    case BULK_DATA:
      m_eState = EState::WaitData;
      m_host.AppendLog("Send [LOADBULKB]Data");
      break;
    default:
      m_eState = EState::WaitDataEnd;
      m_host.AppendLog("Send [LOADBULKB]Data_End");
      break;
  }
  m_host.StartReplyTimer(kBulkReplyWaitMs);
}

// Leaves m_eState alone, so code that ends the upload sets the state itself afterwards.
void CBulkUpload::ResetBulkUpload() {
  m_host.SetProgress(0);
  m_host.SetStatus("");
  m_host.StopReplyTimer();
  m_nNextHeight = 0;
  m_nBytesSent = 0;
  m_nFrameNumber = 0;
}

void CBulkUpload::Fail(const std::string& text) {
  m_host.AppendLog(text);
  ResetBulkUpload();
  m_eState = EState::Failed;
}

void CBulkUpload::OnReply(std::string_view name, const std::uint8_t* bytes, std::size_t size) {
  if (name == "[??]") {
    // Logged as it came, but for its line end (the log ends the line); kept for the message
    // should the wait end without an acknowledgement.
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    m_strRefusal = text.substr(0, text.find_first_of("\r\n"));
    m_host.AppendLog(m_strRefusal);
    return;
  }
  // The size check also keeps the subtraction below from wrapping around.
  if (name != kLoadBulkName || size < kLoadBulkName.size()) return;
  if (m_eState != EState::WaitSetup && m_eState != EState::WaitData && m_eState != EState::WaitDataEnd) return;
  SBulkReply reply;
  if (!DecodeBulkReply(bytes + kLoadBulkName.size(), size - kLoadBulkName.size(), reply)) {
    m_host.AppendLog("Error: Short [LOADBULKB] reply ignored");
    return;
  }
  // A reply about the other data set does not belong to this upload and is dropped without a log
  // line.
  if (reply.nDataId != m_content.nDataId) return;
  switch (reply.nCode) {
    case BULK_ACK:
      OnAck(reply);
      break;
    case BULK_NAK:
      // A rejected frame is not sent again: the receiver's reason ends the upload.
      m_host.AppendLog(BulkNakText(reply.nErrorType));
      if (reply.bHasLastValid) {
        Fail(FormatString("Last valid frame = %u", reply.nLastValidFrame));
      } else {
        ResetBulkUpload();
        m_eState = EState::Failed;
      }
      break;
    default:
      Fail(FormatString("Error: Unknown sub ID %d", reply.nCode));
      break;
  }
}

void CBulkUpload::OnAck(const SBulkReply& reply) {
  switch (reply.nSubId) {
    case BULK_SETUP:
      // After a repeated Setup acknowledgement, going on would reset the position in the middle of
      // the data.
      if (m_eState != EState::WaitSetup) {
        m_host.AppendLog("ACK: Setup (late, ignored)");
        return;
      }
      m_host.StopReplyTimer();
      m_nNextHeight = 0;
      m_nBytesSent = 0;
      m_nFrameNumber = 0;
      // Frame numbers of a previous run must not make the first Data acknowledgement of this one
      // look like a repeat.
      m_bHaveDataAck = false;
      m_host.AppendLog("ACK: Setup");
      SendBulkStep(BULK_DATA);
      return;
    case BULK_DATA:
      m_host.AppendLog(FormatString("ACK: Data @ frame=%u", reply.nFrameNumber));
      if (m_eState != EState::WaitData) {
        m_host.AppendLog("(no Data frame waits for it, ignored)");
        return;
      }
      // The number is the receiver's to choose (it may count from 0); the next frame follows from
      // the upload's own count. Only a repeat of the acknowledgement just taken is ignored: a late
      // duplicate, after a resend, must not move the next frame on.
      if (m_bHaveDataAck && reply.nFrameNumber == m_nLastAckedFrame) {
        m_host.AppendLog("(a repeat of the last acknowledgement, ignored)");
        return;
      }
      m_bHaveDataAck = true;
      m_nLastAckedFrame = reply.nFrameNumber;
      m_host.StopReplyTimer();
      // m_nFrameNumber is the frame just acknowledged. With 3 frames, progress shows 33 and then
      // 66; the third acknowledgement sends Data_End, and 100 waits for the answer to that.
      if (static_cast<std::uint32_t>(m_nFrameNumber) < m_nFrameCount) {
        m_host.SetProgress(static_cast<int>(static_cast<std::uint32_t>(m_nFrameNumber) * 100 / m_nFrameCount));
        SendBulkStep(BULK_DATA);
      } else {
        SendBulkStep(BULK_DATA_END);
      }
      return;
    case BULK_DATA_END:
      if (m_eState != EState::WaitDataEnd) {
        m_host.AppendLog("ACK: Data_End (late, ignored)");
        return;
      }
      m_host.StopReplyTimer();
      // The state is final before the host is told, so State() already gives Complete inside
      // UploadComplete.
      m_eState = EState::Complete;
      m_host.SetProgress(100);
      m_host.UploadComplete();
      return;
    default:
      Fail(FormatString("Error: Unknown sub_id_acked %d", reply.nSubId));
      return;
  }
}

void CBulkUpload::OnReplyTimer() {
  // A receiver that answered "[??]" did answer: the message gives what it said.
  const auto failure = [&](const char* command, const std::string& silent) {
    return m_strRefusal.empty() ? silent : FormatString("Error: The receiver refused the %s: %s", command, m_strRefusal.c_str());
  };
  switch (m_eState) {
    case EState::WaitData:
      // The timer repeats by itself, so a resend does not start it again. An unanswered Data frame
      // goes out again at 8, 16 and 24 seconds and fails at 32; Setup and Data_End fail at their
      // first tick.
      if (m_nResends < kBulkMaxResends) {
        ++m_nResends;
        m_host.AppendLog("Send [LOADBULKB]Data - retry");
        m_host.SendBinary(m_lastFrame);
        return;
      }
      Fail(failure("Data frame", "Undefined Error from receiver"));
      return;
    case EState::WaitSetup:
      Fail(failure("setup command", "Error: No response from receiver to setup command"));
      return;
    case EState::WaitDataEnd:
      Fail(failure("Data_End command", "Error: No response from receiver to Data_End command"));
      return;
    default:
      // A tick that arrives when nothing is awaited only stops the timer.
      m_host.StopReplyTimer();
      return;
  }
}
