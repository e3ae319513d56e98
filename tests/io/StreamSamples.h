#pragma once
// Sample receiver streams for the framing tests, the fuzz targets and the framing benchmark:
// frame makers for the four framings, a generator of mixed streams that records where each
// framer's own frames lie, and the checker of the framing invariant (every byte leaves in exactly
// one packet, in order; frames leave whole).
//
// Header-only and free of the test framework, so the benchmark and the fuzz targets use it too.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "io/TVXVeviROByteStreamProc.h"
#include "io/TVXVeviROKF7316StreamProc.h"
#include "io/TVXVeviROKivoStreamProc.h"
#include "messages/ByteCodec.h"

namespace samples {

using Bytes = std::vector<std::uint8_t>;

enum class Framer { Kivo, Byte, KF7316 };

inline const char* FramerName(Framer framer) {
  switch (framer) {
    case Framer::Kivo: return "KIVO";
    case Framer::Byte: return "byte frames";
    case Framer::KF7316: return "KF7316";
  }
  return "";
}

inline void Append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }
inline void Append(Bytes& out, const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// "[NAME]", the length field L (counting itself and the body), the body, then "*" and four CRC
// digits unless withCrc is false, CR LF. lengthField overrides L when not negative.
inline Bytes MakeBinaryFrame(std::string_view name, const Bytes& body, bool withCrc = true, bool lowerHex = false,
                             long lengthField = -1) {
  Bytes frame;
  Append(frame, name);
  const std::size_t crcStart = frame.size();
  const unsigned length = lengthField >= 0 ? static_cast<unsigned>(lengthField) : static_cast<unsigned>(body.size() + 2);
  frame.push_back(static_cast<std::uint8_t>(length & 0xFF));
  frame.push_back(static_cast<std::uint8_t>((length >> 8) & 0xFF));
  Append(frame, body);
  if (withCrc) {
    const std::uint16_t crc = ComputeCrc16(frame.data() + crcStart, frame.size() - crcStart);
    char digits[8];
    std::snprintf(digits, sizeof digits, lowerHex ? "*%04x" : "*%04X", crc);
    Append(frame, digits);
  }
  Append(frame, "\r\n");
  return frame;
}

// "$" + sentence + "*" + checksum + CR LF.
inline Bytes MakeNmea(std::string_view sentence) {
  unsigned checksum = 0;
  for (char c : sentence) checksum ^= static_cast<std::uint8_t>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", checksum);
  Bytes out;
  Append(out, "$");
  Append(out, sentence);
  Append(out, tail);
  return out;
}

// STX 0x99 0x66, identifier, L = payload + 4 (little-endian), payload, XOR check, ETX.
inline Bytes MakeByteFrame(std::uint8_t identifier, const Bytes& payload, std::uint8_t etx = 0x03) {
  const unsigned length = static_cast<unsigned>(payload.size() + 4);
  Bytes frame{0x02, 0x99, 0x66, identifier, static_cast<std::uint8_t>(length & 0xFF),
              static_cast<std::uint8_t>(length >> 8)};
  Append(frame, payload);
  std::uint8_t check = 0;
  for (std::size_t i = 3; i < frame.size(); ++i) check ^= frame[i];
  frame.push_back(check);
  frame.push_back(etx);
  return frame;
}

// 0x66 0x99, identifier, N (big-endian), payload, CRC-16 big-endian (corrupted when badCrc).
inline Bytes MakeKF7316Frame(std::uint16_t identifier, const Bytes& payload, bool badCrc = false) {
  const unsigned n = static_cast<unsigned>(payload.size());
  Bytes frame{0x66, 0x99, static_cast<std::uint8_t>(identifier >> 8), static_cast<std::uint8_t>(identifier & 0xFF),
              static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n & 0xFF)};
  Append(frame, payload);
  std::uint16_t crc = ComputeCrc16(frame.data(), frame.size());
  if (badCrc) crc ^= 0x0101;
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  return frame;
}

// A frame the framer under test must deliver as one packet.
struct ExpectedFrame {
  std::size_t offset = 0;  // in the stream
  std::size_t length = 0;  // bytes of the packet (KF7316: without the CRC)
  int kind = PACKET_KIND_RAW;
  std::string name;
};

// Builds a stream of frames of every framing, ASCII replies, NMEA sentences, noise and broken
// frames. With a target framer, bytes that could start one of that framer's frames appear only
// where its own frames (good or deliberately broken) begin, and every broken frame is followed by
// bytes that return the framer to idle; so each good frame of the target is known to leave whole.
class MixedStream {
 public:
  explicit MixedStream(std::uint32_t seed, bool withTarget = false, Framer target = Framer::Kivo)
      : m_rng(seed), m_bTarget(withTarget), m_eTarget(target) {}

  Bytes data;
  std::vector<ExpectedFrame> frames;

  void Generate(std::size_t minBytes, bool withBroken = true) {
    while (data.size() < minBytes) AddItem(withBroken);
  }

  void AddItem(bool withBroken) {
    // With a target, a third of the items are its own good frames.
    if (m_bTarget && Pick(3) == 0) {
      switch (m_eTarget) {
        case Framer::Kivo: Pick(2) ? AddBinary() : AddNmea(); return;
        case Framer::Byte: AddByteFrame(); return;
        case Framer::KF7316: AddKF7316(); return;
      }
    }
    switch (Pick(withBroken ? 12 : 8)) {
      case 0: case 1: AddBinary(); break;
      case 2: AddAscii(); break;
      case 3: AddNmea(); break;
      case 4: AddByteFrame(); break;
      case 5: AddKF7316(); break;
      case 6: case 7: AddNoise(Pick(200) + 1); break;
      case 8: AddBrokenKivo(); break;
      case 9: AddBrokenByteFrame(); break;
      case 10: AddBrokenKF7316(); break;
      default: AddNoise(Pick(3000) + 1); break;
    }
  }

  void AddBinary() {
    static const char* const names[] = {"[PVT1B]", "[MEAS1B]", "[CHNLSTATUS1B]", "[EPHEM1B]", "[b]"};
    const std::string name = names[Pick(5)];
    // Mostly realistic sizes, sometimes up to the longest body that fits.
    const std::size_t maxBody = 2041 - name.size() - 2;
    const std::size_t bodySize = Pick(8) == 0 ? maxBody - Pick(20) : 6 + Pick(900);
    Bytes frame = MakeBinaryFrame(name, RandomBytes(bodySize, false), Pick(4) != 0, Pick(2) == 0);
    AddOwn(Framer::Kivo, frame, frame.size(), PACKET_KIND_KIVO, name);
  }

  void AddAscii() {
    static const char* const lines[] = {"[OK]\r\n", "[??]\r\n", "[VERSION]1.2.3,BOARD\tREV A\r\n",
                                        "[]empty name\r\n", "[RECEIVERINFO]SN 12345,FW 5.6\r\n"};
    const std::string line = lines[Pick(5)];
    AddOwn(Framer::Kivo, Bytes(line.begin(), line.end()), line.size(), PACKET_KIND_KIVO,
           line.substr(0, line.find(']') + 1));
  }

  void AddNmea() {
    static const char* const sentences[] = {
        "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", "GNRMC,081836,A,3751.65,S,14507.36,E,000.0,360.0,130998,011.3,E",
        "GLGSV,2,1,08,65,45,123,40", "PKIVO,1,2,3", "gpvtg,054.7,T,034.4,M,005.5,N,010.2,K"};
    const std::string sentence = sentences[Pick(5)];
    Bytes frame = MakeNmea(sentence);
    AddOwn(Framer::Kivo, frame, frame.size(), PACKET_KIND_NMEA, "$" + sentence.substr(0, sentence.find(',')));
  }

  void AddByteFrame() {
    const std::uint8_t id = static_cast<std::uint8_t>(Pick(256));
    Bytes frame = MakeByteFrame(id, RandomBytes(Pick(8) == 0 ? 2040 : Pick(300), true));
    char name[4];
    std::snprintf(name, sizeof name, "%02X", id);
    AddOwn(Framer::Byte, frame, frame.size(), PACKET_KIND_BYTE_FRAME, name);
  }

  void AddKF7316() {
    const std::uint16_t id = static_cast<std::uint16_t>(Pick(65536));
    // N beyond 1039 carries no payload; 0 neither.
    const std::size_t n = Pick(10) == 0 ? 0 : (Pick(8) == 0 ? 1039 : 1 + Pick(300));
    Bytes frame = MakeKF7316Frame(id, RandomBytes(n, true));
    AddOwn(Framer::KF7316, frame, frame.size() - 2, PACKET_KIND_KF7316, std::to_string(id));
  }

  // Noise: for a target framer it holds none of the target's start bytes.
  void AddNoise(std::size_t count) { Foreign(RandomBytes(count, true)); }

  void AddBrokenKivo() {
    if (m_bTarget && m_eTarget != Framer::Kivo) return;
    Bytes frame;
    switch (Pick(6)) {
      case 0: {  // wrong CRC
        frame = MakeBinaryFrame("[PVT1B]", RandomBytes(40, true));
        frame[frame.size() - 3] = frame[frame.size() - 3] == '0' ? '1' : '0';
        break;
      }
      case 1:  // over-long: the length field exceeds the buffer
        frame = MakeBinaryFrame("[MEAS1B]", RandomBytes(50, true), true, false, 4000);
        break;
      case 2:  // lone "[" (the filler below is longer than any name)
        Append(frame, "[");
        break;
      case 3:  // lone "$"
        Append(frame, "$");
        Append(frame, RandomBytes(5, true));
        break;
      case 4:  // NMEA with a wrong checksum
        frame = MakeNmea("GPGGA,1,2,3");
        frame[frame.size() - 3] = frame[frame.size() - 3] == '0' ? '1' : '0';
        break;
      default:  // an ASCII line with a control character
        Append(frame, "[OK]\x01\r\n");
        break;
    }
    Broken(frame);
  }

  void AddBrokenByteFrame() {
    if (m_bTarget && m_eTarget != Framer::Byte) return;
    Bytes frame;
    switch (Pick(3)) {
      case 0: frame = MakeByteFrame(0x47, RandomBytes(20, true), 0x04); break;  // no ETX
      case 1: frame = {0x02, 0x99, 0x66, 0x10, 0x01, 0x08}; break;              // L = 2049
      default: frame = {0x02, 0x99, 0x11}; break;                               // bad sync
    }
    Broken(frame);
  }

  void AddBrokenKF7316() {
    if (m_bTarget && m_eTarget != Framer::KF7316) return;
    Bytes frame = Pick(2) ? MakeKF7316Frame(300, RandomBytes(30, true), true) : Bytes{0x66, 0x11};
    Broken(frame);
  }

 private:
  std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_rng); }

  bool IsTargetStart(std::uint8_t b) const {
    if (!m_bTarget) return false;
    switch (m_eTarget) {
      case Framer::Kivo: return b == '[' || b == '$';
      case Framer::Byte: return b == 0x02;
      case Framer::KF7316: return b == 0x66;
    }
    return false;
  }

  // Random bytes; when clean, none that could start a frame of the target.
  Bytes RandomBytes(std::size_t count, bool clean) {
    Bytes out(count);
    for (auto& b : out) {
      do b = static_cast<std::uint8_t>(Pick(256));
      while (clean && IsTargetStart(b));
    }
    return out;
  }

  void AddOwn(Framer framer, const Bytes& frame, std::size_t packetLength, int kind, const std::string& name) {
    if (!m_bTarget || framer == m_eTarget) {
      if (m_bTarget) frames.push_back({data.size(), packetLength, kind, name});
      Append(data, frame);
    } else {
      Foreign(frame);
    }
  }

  // Another framing's frame seen by the target: its start bytes would be noise that could swallow
  // the target's next frame, so they are replaced.
  void Foreign(Bytes bytes) {
    for (auto& b : bytes)
      if (IsTargetStart(b)) b = 0x20;
    Append(data, bytes);
  }

  // A broken frame of the target, then filler that makes the framer give it up and stand idle
  // again before the next item: for the bracketed framer "*ZZ" ends an NMEA sentence or CRC with
  // bad digits, and the 40 control bytes overrun any bracketed name.
  void Broken(const Bytes& frame) {
    Append(data, frame);
    if (m_bTarget && m_eTarget == Framer::Kivo) {
      Append(data, "*ZZ");
      data.insert(data.end(), 40, 0x01);
    } else {
      Append(data, RandomBytes(m_bTarget && m_eTarget == Framer::KF7316 ? 1 : 40, true));
    }
  }

  std::mt19937 m_rng;
  bool m_bTarget;
  Framer m_eTarget;
};

inline CTVXVeviROStreamProc* NewStreamProc(Framer framer, int handle) {
  switch (framer) {
    case Framer::Kivo: return new CTVXVeviROKivoStreamProc(handle);
    case Framer::Byte: return new CTVXVeviROByteStreamProc(handle);
    case Framer::KF7316: return new CTVXVeviROKF7316StreamProc(handle);
  }
  return nullptr;
}

// Feeds bytes in pieces of the given sizes (cycled; each at most 2048) and hands every packet to
// onPacket the way a device thread does. Answers "" or how Feed's answer was wrong.
template <class OnPacket>
std::string FeedEach(CTVXVeviROStreamProc& proc, const std::uint8_t* bytes, std::size_t count,
                     const std::vector<std::size_t>& pieces, OnPacket&& onPacket) {
  std::string error;
  CTVXVeviROPacket packet;
  std::size_t offset = 0;
  std::size_t piece = 0;
  while (offset < count) {
    std::size_t n = pieces.empty() ? 2048 : pieces[piece++ % pieces.size()];
    if (n == 0 || n > 2048) n = 2048;
    if (n > count - offset) n = count - offset;
    const int result = proc.Feed(bytes + offset, n);
    bool any = false;
    while (proc.HasPacket()) {
      proc.PopPacket(packet);
      onPacket(packet);
      any = true;
    }
    if (error.empty() && (result == VEVIRO_PACKETS_READY) != any)
      error = "Feed answered " + std::to_string(result) + " at offset " + std::to_string(offset);
    offset += n;
  }
  return error;
}

inline std::vector<CTVXVeviROPacket> FeedAndCollect(CTVXVeviROStreamProc& proc, const std::uint8_t* bytes,
                                                    std::size_t count, const std::vector<std::size_t>& pieces,
                                                    std::string* error = nullptr) {
  std::vector<CTVXVeviROPacket> out;
  const std::string feedError = FeedEach(proc, bytes, count, pieces, [&](const CTVXVeviROPacket& p) { out.push_back(p); });
  if (error) *error = feedError;
  return out;
}

// The framing invariant, checked packet by packet: the packets' data, concatenated, is the input
// in order, less what the framer may still hold of an unfinished frame at the end, and (KF7316)
// less the two CRC bytes of each good frame; every packet is of a kind the framer makes and has
// the shape of that kind. Finish answers "" when it held, else what broke first.
class InvariantChecker {
 public:
  InvariantChecker(Framer framer, const std::uint8_t* input, std::size_t count, int handle)
      : m_framer(framer), m_input(input), m_count(count), m_handle(handle) {}

  void Add(const CTVXVeviROPacket& packet) {
    if (m_error.empty()) m_error = Check(packet);
    ++m_packets;
  }

  std::string Finish() const {
    if (!m_error.empty()) return m_error;
    // What is left is an unfinished frame, which can never be longer than the framer's buffer.
    const std::size_t held = m_count - m_pos;
    const std::size_t maxHeld =
        m_framer == Framer::KF7316 ? CTVXVeviROKF7316StreamProc::FRAME_BUFFER_SIZE : VEVIRO_PACKET_SIZE;
    if (held > maxHeld) return std::to_string(held) + " bytes never left the framer";
    return {};
  }

 private:
  std::string Check(const CTVXVeviROPacket& packet) {
    const std::uint8_t* data = packet.GetDataPtr();
    const std::size_t length = packet.GetLength();
    const std::string where = "packet " + std::to_string(m_packets) + " at input offset " + std::to_string(m_pos);
    if (length == 0 || length > VEVIRO_PACKET_SIZE) return where + ": length " + std::to_string(length);
    if (packet.GetSourceHandle() != m_handle) return where + ": source handle";
    if (data[VEVIRO_PACKET_SIZE] != 0) return where + ": no terminator after the data";
    if (m_pos + length > m_count) return where + ": more bytes out than in";
    for (std::size_t k = 0; k < length; ++k)
      if (data[k] != m_input[m_pos + k]) return where + ": byte " + std::to_string(k) + " differs from the input";
    m_pos += length;
    const int kind = packet.GetKind();
    auto endsWithCrLf = [&] { return length >= 2 && data[length - 2] == '\r' && data[length - 1] == '\n'; };
    switch (m_framer) {
      case Framer::Kivo:
        if (kind == PACKET_KIND_KIVO && !(data[0] == '[' && endsWithCrLf())) return where + ": bad bracketed frame";
        if (kind == PACKET_KIND_NMEA && !(data[0] == '$' && endsWithCrLf())) return where + ": bad NMEA sentence";
        if (kind != PACKET_KIND_RAW && kind != PACKET_KIND_KIVO && kind != PACKET_KIND_NMEA) return where + ": kind";
        break;
      case Framer::Byte:
        if (kind == PACKET_KIND_BYTE_FRAME &&
            !(length >= 8 && data[0] == 0x02 && data[1] == 0x99 && data[2] == 0x66 && data[length - 1] == 0x03 &&
              static_cast<std::size_t>(data[4] | (data[5] << 8)) + 4 == length))
          return where + ": bad byte frame";
        if (kind != PACKET_KIND_RAW && kind != PACKET_KIND_BYTE_FRAME) return where + ": kind";
        break;
      case Framer::KF7316:
        if (kind == PACKET_KIND_KF7316) {
          if (length < 6 || data[0] != 0x66 || data[1] != 0x99) return where + ": bad KF7316 frame";
          if (m_pos + 2 > m_count) return where + ": KF7316 frame without its CRC in the input";
          const std::uint16_t crc = ComputeCrc16(data, length);
          if (m_input[m_pos] != (crc >> 8) || m_input[m_pos + 1] != (crc & 0xFF)) return where + ": KF7316 CRC";
          m_pos += 2;
        } else if (kind != PACKET_KIND_RAW) {
          return where + ": kind";
        }
        break;
    }
    return {};
  }

  Framer m_framer;
  const std::uint8_t* m_input;
  std::size_t m_count;
  int m_handle;
  std::size_t m_pos = 0;
  std::size_t m_packets = 0;
  std::string m_error;
};

inline std::string CheckInvariant(Framer framer, const std::uint8_t* input, std::size_t count,
                                  const std::vector<CTVXVeviROPacket>& packets, int handle) {
  InvariantChecker checker(framer, input, count, handle);
  for (const auto& packet : packets) checker.Add(packet);
  return checker.Finish();
}

}  // namespace samples
