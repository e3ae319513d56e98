/*
 * Plays the receiving end of a bulk load for tests. Each frame goes to OnFrame, which checks it,
 * updates the one State and builds the answer with Reply. A transfer runs from Setup through Data
 * frames numbered from 1 to Data_End, which tests the gathered content against the announced
 * totals and its own CRC. The setters arm faults in that State and the getters read it, all under
 * one non-recursive mutex, so OnFrame uses the fields directly and not the getters.
 */
#include "tests/simreceiver/SimBulkLoad.h"

#include <map>
#include <mutex>

#include "tests/simreceiver/SimFrameBytes.h"

namespace {

using namespace sim_frames;

const std::string kName = "[LOADBULKB]";
constexpr std::uint8_t kAck = 16;
constexpr std::uint8_t kNak = 32;
// The host's framer takes a binary frame only when its length field (which counts itself) is 8
// or more: shorter replies are padded with zero bytes, which no reader looks at.
constexpr std::size_t kMinReplyBody = 6;
// The version texts the receiver takes in a Setup frame, by data ID; any other is refused with
// error type 3.
const std::string kVersions[] = {"VERSION 1 GGM02C 2008/2/19", "User-Defined"};

// With an empty tail the body is 3 bytes and grows to 6, so the length field reads 2 + 6 = 8, the
// least the host takes. A tail of 3 bytes or more goes out unpadded.
std::string Reply(std::uint8_t code, std::uint8_t subId, std::uint8_t dataId, const std::string& tail) {
  std::string body;
  body += static_cast<char>(code);
  body += static_cast<char>(subId);
  body += static_cast<char>(dataId);
  body += tail;
  if (body.size() < kMinReplyBody) body.resize(kMinReplyBody, '\0');
  return Frame(kName, body);
}

std::string U32Bytes(std::uint32_t v) {
  std::string s;
  PutLe32(s, v);
  return s;
}

// A field without a zero byte is taken at its full width, since find then gives npos. The field
// must start inside the frame or substr throws.
std::string TextField(const std::string& frame, std::size_t at, std::size_t width) {
  std::string text = frame.substr(at, width);
  return text.substr(0, text.find('\0'));
}

}  // namespace

struct CSimBulkLoad::State {
  mutable std::mutex mtx;
  bool silent = false;
  std::map<int, int> dropAcks;
  int duplicateAck = -1;
  std::map<std::uint8_t, std::uint8_t> rejections;
  bool ignoreDataEnd = false;
  int ackOffset = 0;
  // Stays -1 until a Setup is accepted; until then OnFrame has no transfer to match a frame's data
  // ID with.
  int dataId = -1;
  int announcedFrames = 0;
  std::uint32_t announcedBytes = 0;
  std::string name, version;
  std::string content;
  int lastFrame = 0;
  bool complete = false;
  int framesReceived = 0;
};

CSimBulkLoad::CSimBulkLoad(CSimReceiver& receiver) : m_receiver(receiver), m_state(std::make_unique<State>()) {
  m_receiver.SetFrameHandler({kName}, [this](const std::string& frame) { return OnFrame(frame); });
}

// The handler captures this, so it must leave the receiver before the State is destroyed.
CSimBulkLoad::~CSimBulkLoad() { m_receiver.SetFrameHandler({}, {}); }

void CSimBulkLoad::SetSilent(bool silent) {
  std::lock_guard lock(m_state->mtx);
  m_state->silent = silent;
}

void CSimBulkLoad::DropAck(int frameNumber, int count) {
  std::lock_guard lock(m_state->mtx);
  m_state->dropAcks[frameNumber] = count;
}

void CSimBulkLoad::DuplicateAck(int frameNumber) {
  std::lock_guard lock(m_state->mtx);
  m_state->duplicateAck = frameNumber;
}

void CSimBulkLoad::RejectNext(std::uint8_t subId, std::uint8_t errorType) {
  std::lock_guard lock(m_state->mtx);
  m_state->rejections[subId] = errorType;
}

void CSimBulkLoad::NumberAcksFromZero(bool fromZero) {
  std::lock_guard lock(m_state->mtx);
  m_state->ackOffset = fromZero ? -1 : 0;
}

void CSimBulkLoad::IgnoreDataEnd(bool ignore) {
  std::lock_guard lock(m_state->mtx);
  m_state->ignoreDataEnd = ignore;
}

int CSimBulkLoad::DataId() const {
  std::lock_guard lock(m_state->mtx);
  return m_state->dataId;
}

int CSimBulkLoad::AnnouncedFrames() const {
  std::lock_guard lock(m_state->mtx);
  return m_state->announcedFrames;
}

std::uint32_t CSimBulkLoad::AnnouncedBytes() const {
  std::lock_guard lock(m_state->mtx);
  return m_state->announcedBytes;
}

std::string CSimBulkLoad::SetupName() const {
  std::lock_guard lock(m_state->mtx);
  return m_state->name;
}

std::string CSimBulkLoad::SetupVersion() const {
  std::lock_guard lock(m_state->mtx);
  return m_state->version;
}

std::string CSimBulkLoad::Content() const {
  std::lock_guard lock(m_state->mtx);
  return m_state->content;
}

bool CSimBulkLoad::Complete() const {
  std::lock_guard lock(m_state->mtx);
  return m_state->complete;
}

int CSimBulkLoad::FramesReceived() const {
  std::lock_guard lock(m_state->mtx);
  return m_state->framesReceived;
}

// Reverses the bytes of each value, then runs the CRC over the result. Data ID 1 starts with 4 * 8
// + 2 * 4 = 40 header bytes; what follows, or the whole content for another ID, is 2-byte values.
// With data ID 0 the bytes 01 02 03 are read as 02 01 03, the odd last byte standing alone.
std::uint32_t CSimBulkLoad::ContentCrc(int dataId, const std::string& content) {
  std::string ordered;
  std::size_t at = 0;
  const auto take = [&](std::size_t width) {
    for (std::size_t i = width; i > 0 && at + i - 1 < content.size(); --i) ordered += content[at + i - 1];
    at += width;
  };
  if (dataId == 1) {
    for (int i = 0; i < 4; ++i) take(8);
    take(4);
    take(4);
  }
  while (at < content.size()) take(2);
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char c : ordered) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  // JAMCRC leaves out the final inversion of the usual CRC-32, so empty content gives 0xFFFFFFFF.
  return crc;
}

CSimReceiver::FrameAnswer CSimBulkLoad::OnFrame(const std::string& frame) {
  std::lock_guard lock(m_state->mtx);
  State& s = *m_state;
  // Counted ahead of the checks, so damaged and silenced frames count too.
  ++s.framesReceived;
  const std::size_t h = kName.size();
  // A length of at least 4 puts both ID bytes read below inside the body, not in the trailer.
  if (!FrameIsSound(frame, h) || Le16(frame, h) < 4 || s.silent) return {};
  const std::uint16_t length = Le16(frame, h);
  const auto subId = static_cast<std::uint8_t>(frame[h + 2]);
  const auto dataId = static_cast<std::uint8_t>(frame[h + 3]);
  const auto nak = [&](std::uint8_t type) {
    std::string tail(1, static_cast<char>(type));
    // After frame 7 the tail is 01 07 00 00 00, telling the host where to resume; a Setup has no
    // earlier frame to name.
    if (type == 1 && subId != 1) tail += U32Bytes(static_cast<std::uint32_t>(s.lastFrame));
    return CSimReceiver::FrameAnswer{Reply(kNak, subId, dataId, tail), {}};
  };
  // Used up by one frame before the transfer changes, so a resend meets the ordinary checks.
  if (auto rejection = s.rejections.find(subId); rejection != s.rejections.end()) {
    const std::uint8_t type = rejection->second;
    s.rejections.erase(rejection);
    return nak(type);
  }
  // Also keeps the kVersions index below within its two entries. Setup need not match the current
  // data ID, as it may start another transfer.
  if (dataId > 1 || (s.dataId >= 0 && subId != 1 && dataId != s.dataId)) return nak(1);
  switch (subId) {
    case 1:
      // The 88 bytes are two IDs, 2 for the frame count, 4 for the total, 16 for the name and 64
      // for the version. Every check comes before the first assignment, so a refused Setup leaves
      // the earlier transfer as it was.
      if (length != 2 + 88) return nak(2);
      if (TextField(frame, h + 26, 64) != kVersions[dataId]) return nak(3);
      s.dataId = dataId;
      s.announcedFrames = Le16(frame, h + 4);
      s.announcedBytes = Le32(frame, h + 6);
      s.name = TextField(frame, h + 10, 16);
      s.version = TextField(frame, h + 26, 64);
      s.content.clear();
      s.lastFrame = 0;
      s.complete = false;
      return {Reply(kAck, 1, dataId, ""), {}};
    case 2: {
      const int number = Le16(frame, h + 4);
      if (number == s.lastFrame + 1) {
        // Six bytes precede the content: length, two IDs and frame number. A length of 106
        // therefore brings 100 content bytes.
        s.content += frame.substr(h + 6, length - 6u);
        s.lastFrame = number;
      } else if (number != s.lastFrame) {
        return nak(4);
      }
      // Comes after the content is kept, so the host's resend carries the last accepted number and
      // is acknowledged without being appended again.
      if (auto drop = s.dropAcks.find(number); drop != s.dropAcks.end() && drop->second > 0) {
        --drop->second;
        return {};
      }
      std::string ack = Reply(kAck, 2, dataId, U32Bytes(static_cast<std::uint32_t>(number + s.ackOffset)));
      if (number == s.duplicateAck) {
        s.duplicateAck = -1;
        ack += ack;
      }
      return {ack, {}};
    }
    case 3:
      if (s.ignoreDataEnd) return {};
      if (s.content.size() != s.announcedBytes || s.lastFrame != s.announcedFrames) return nak(2);
      if (Le32(frame, h + 4) != ContentCrc(s.dataId, s.content)) return nak(6);
      s.complete = true;
      return {Reply(kAck, 3, dataId, ""), {}};
    default:
      return nak(7);
  }
}
