#pragma once
// Bulk loads of a geoid grid into the receiver: "[LOADBULKB]" Setup, Data and Data_End frames
// checked by a CRC-32/JAMCRC, one frame in flight, each answered by an acknowledgement or a
// rejection, an 8-second wait for each answer and up to three resends of an unanswered Data frame.
//
// CBulkUpload runs the exchange. It holds no window and no timer: its host sends the frames,
// runs one repeating reply timer and shows the log, the status line and the progress; the host
// hands it the "[LOADBULKB]" and "[??]" replies and the timer's ticks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// CRC-32/JAMCRC step: reflected polynomial 0xEDB88320; start the running value at 0xFFFFFFFF and
// send the final one as it is (no final inversion).
std::uint32_t UpdateCrc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count);

inline constexpr std::string_view kLoadBulkName = "[LOADBULKB]";

enum EBulkSubId : std::uint8_t { BULK_SETUP = 1, BULK_DATA = 2, BULK_DATA_END = 3 };
enum EBulkDataId : std::uint8_t { BULK_BUILT_IN_GEOID = 0, BULK_USER_HEIGHT_MAP = 1 };
enum EBulkReplyCode : std::uint8_t { BULK_ACK = 16, BULK_NAK = 32 };

constexpr int kBulkFrameContent = 1000;  // content bytes of a full Data frame
constexpr int kBulkReplyWaitMs = 8000;
constexpr int kBulkMaxResends = 3;
constexpr int kBulkHeaderBytes = 40;  // a height map's grid header as sent

// The built-in table's version text, as the receiver expects it in the Setup frame.
std::string GetBuiltInVersion();
// What the built-in table is, for the user (two lines): its heights are EGM96's, announced to the
// receiver under the version text above.
std::string GetBuiltInDescription();
// Name and version of a data set in the Setup frame.
std::string BulkDataSetName(std::uint8_t dataId);
std::string BulkDataSetVersion(std::uint8_t dataId);

std::vector<std::uint8_t> BuildBulkSetupFrame(std::uint8_t dataId, std::uint16_t frameCount, std::uint32_t totalBytes);
std::vector<std::uint8_t> BuildBulkDataFrame(std::uint8_t dataId, std::uint16_t frameNumber,
                                             const std::vector<std::uint8_t>& content);
std::vector<std::uint8_t> BuildBulkEndFrame(std::uint8_t dataId, std::uint32_t crc32);

struct SBulkReply {
  std::uint8_t nCode = 0;
  std::uint8_t nSubId = 0;
  std::uint8_t nDataId = 0;
  bool bHasFrameNumber = false;  // ACK of a Data frame
  std::uint32_t nFrameNumber = 0;
  bool bHasErrorType = false;  // NAK
  std::uint8_t nErrorType = 0;
  bool bHasLastValid = false;  // NAK of Data or Data_End with error type 1
  std::uint32_t nLastValidFrame = 0;
};
// Reads a reply from the bytes after its name, never past size. False when it is too short for
// the fields its code and sub_id announce.
bool DecodeBulkReply(const std::uint8_t* bytes, std::size_t size, SBulkReply& reply);
// "NAK: CRC failed" and the others, by error type.
std::string BulkNakText(int errorType);

// What a bulk upload sends: a grid of heights in centimetres, row by row, and for a user height
// map the header values sent before them.
struct SBulkContent {
  std::uint8_t nDataId = BULK_BUILT_IN_GEOID;
  std::int32_t nRows = 0;
  std::int32_t nColumns = 0;
  std::vector<std::int16_t> heights;  // rows x columns
  // User height map only.
  double adHeader[4] = {};  // southmost latitude, westmost longitude, latitude and longitude spacing
  // The built-in table's CRC constant (the user map's CRC is computed as its frames are built).
  std::uint32_t nBuiltInCrc32 = 0;

  std::uint32_t TotalBytes() const;
  std::uint32_t FrameCount() const;
};
// The built-in geoid table as content.
SBulkContent BuiltInGeoidContent();

class IBulkUploadHost {
 public:
  virtual ~IBulkUploadHost() = default;
  virtual void SendBinary(const std::vector<std::uint8_t>& frame) = 0;
  // One repeating timer: every ms milliseconds until stopped, the host calls OnReplyTimer.
  virtual void StartReplyTimer(int ms) = 0;
  virtual void StopReplyTimer() = 0;
  virtual void AppendLog(const std::string& text) = 0;
  virtual void SetStatus(const std::string& text) = 0;
  virtual void SetProgress(int percent) = 0;
  // The receiver acknowledged the Data_End frame.
  virtual void UploadComplete() = 0;
};

class CBulkUpload {
 public:
  enum class EState { Idle, WaitSetup, WaitData, WaitDataEnd, Complete, Failed };

  CBulkUpload(IBulkUploadHost& host, SBulkContent content);

  // Sends the Setup frame.
  void Start();
  // A reply packet: its name ("[LOADBULKB]" or "[??]") and its bytes from the first.
  void OnReply(std::string_view name, const std::uint8_t* bytes, std::size_t size);
  void OnReplyTimer();
  // Stops the timer and forgets the position: nothing more goes out.
  void ResetBulkUpload();
  // Ends the upload as failed, the text in the log (the receiver port was lost, say).
  void Fail(const std::string& text);

  EState State() const { return m_eState; }
  int FrameNumber() const { return m_nFrameNumber; }
  std::uint32_t BytesSent() const { return m_nBytesSent; }
  const SBulkContent& Content() const { return m_content; }

 private:
  // Builds the frame of the sub_id from the upload's state, sends it and keeps it for resends;
  // answers its length.
  int SendLoadBulkFrame(std::uint8_t subId);
  // SendLoadBulkFrame, then the wait for its answer: the wait state, the log line, the reply timer.
  void SendBulkStep(std::uint8_t subId);
  void OnAck(const SBulkReply& reply);

  IBulkUploadHost& m_host;
  SBulkContent m_content;
  EState m_eState = EState::Idle;
  std::uint32_t m_nTotalBytes;
  std::uint32_t m_nFrameCount;
  std::size_t m_nNextHeight = 0;
  std::uint32_t m_nBytesSent = 0;
  int m_nFrameNumber = 0;
  std::uint32_t m_dwCrc32 = 0xFFFFFFFF;
  int m_nResends = 0;
  std::vector<std::uint8_t> m_lastFrame;
  // The number in the last Data acknowledgement taken, once there is one.
  bool m_bHaveDataAck = false;
  std::uint32_t m_nLastAckedFrame = 0;
  // The receiver's "[??]" answer while the frame in flight waits, without its line end.
  std::string m_strRefusal;
};
