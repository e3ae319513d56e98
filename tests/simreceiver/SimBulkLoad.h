#pragma once
// The simulated receiver's bulk-load side: it takes "[LOADBULKB]" Setup, Data and Data_End frames,
// checks each frame's CRC-16, the Setup's version text, the order of the Data frames, the total
// size and the CRC-32/JAMCRC of the content, keeps what it was sent, and answers each frame with
// an acknowledgement (code 16) or a rejection (code 32) naming an error type. A Data frame that
// repeats the last one accepted (a resend after a lost acknowledgement) is acknowledged again and
// not kept twice.
//
// It installs itself as the receiver's frame handler (in place of a boot loader's).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/simreceiver/SimReceiver.h"

class CSimBulkLoad {
 public:
  explicit CSimBulkLoad(CSimReceiver& receiver);
  ~CSimBulkLoad();
  CSimBulkLoad(const CSimBulkLoad&) = delete;
  CSimBulkLoad& operator=(const CSimBulkLoad&) = delete;

  // Answers nothing while set.
  void SetSilent(bool silent);
  // The acknowledgement of Data frame n is not sent the next count times it arrives.
  void DropAck(int frameNumber, int count = 1);
  // Data frame n is acknowledged twice (a late duplicate).
  void DuplicateAck(int frameNumber);
  // The next frame of the sub_id is rejected with the error type (and, for type 1, the last
  // valid frame).
  void RejectNext(std::uint8_t subId, std::uint8_t errorType);
  // Data_End gets no answer.
  void IgnoreDataEnd(bool ignore);
  // The acknowledgement of Data frame n carries n - 1 (a receiver that counts from 0).
  void NumberAcksFromZero(bool fromZero);

  // What arrived: the Setup's data ID, frame count, total, name and version; the content bytes of
  // the Data frames kept, in order; the Data_End's CRC; and the number of frames received.
  int DataId() const;
  int AnnouncedFrames() const;
  std::uint32_t AnnouncedBytes() const;
  std::string SetupName() const;
  std::string SetupVersion() const;
  std::string Content() const;
  bool Complete() const;  // Data_End arrived and was acknowledged
  int FramesReceived() const;

  // CRC-32/JAMCRC of content as the receiver checks it: each value most significant byte first
  // (a user map: four float64 and two int32 header values, then int16 heights).
  static std::uint32_t ContentCrc(int dataId, const std::string& content);

 private:
  struct State;
  CSimReceiver::FrameAnswer OnFrame(const std::string& frame);

  CSimReceiver& m_receiver;
  std::unique_ptr<State> m_state;
};
