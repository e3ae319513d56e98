// The three stream processors: the cases each framing must get right, and the framing invariant
// on long mixed streams fed in every kind of piece.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "io/TVXVeviROCodec.h"
#include "tests/common/FrameBuilder.h"
#include "tests/io/StreamSamples.h"

namespace {

using samples::Bytes;
using samples::Framer;

struct Out {
  int kind;
  std::string data;
};

std::vector<Out> Summary(const std::vector<CTVXVeviROPacket>& packets) {
  std::vector<Out> out;
  for (const auto& p : packets) out.push_back({p.GetKind(), std::string(p.GetText(), p.GetLength())});
  return out;
}

// Feeds each piece in its own call; packets are collected after every call.
std::vector<CTVXVeviROPacket> FeedPieces(CTVXVeviROStreamProc& proc, const std::vector<Bytes>& pieces,
                                         std::vector<int>* results = nullptr) {
  std::vector<CTVXVeviROPacket> out;
  for (const Bytes& piece : pieces) {
    const int result = proc.Feed(piece.data(), piece.size());
    if (results) results->push_back(result);
    while (proc.HasPacket()) {
      out.emplace_back();
      proc.PopPacket(out.back());
    }
  }
  return out;
}

Bytes B(const std::string& s) { return {s.begin(), s.end()}; }
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::string S(const Bytes& b) { return {b.begin(), b.end()}; }

// The bracketed frame of the reference case: "[PVT1B]", L = 8, six body bytes, CRC, CR LF.
Bytes Pvt1b(bool lowerHex = false) {
  return samples::MakeBinaryFrame("[PVT1B]", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, true, lowerHex);
}

TEST(KivoFramingTest, ReferenceCases) {
  const Bytes pvt = Pvt1b();
  ASSERT_EQ(pvt.size(), 22u);
  Bytes wrongDigit = pvt;
  wrongDigit[17] = wrongDigit[17] == 'F' ? 'E' : 'F';
  Bytes lowerHex = Pvt1b(true);
  const Bytes noCrc = samples::MakeBinaryFrame("[PVT1B]", Bytes(6, 0x2A), false);
  const Bytes name33 = B("[" + std::string(33, 'N') + "]ok\r\n");
  const Bytes name34 = B("[" + std::string(34, 'N') + "]ok\r\n");
  const Bytes gga = samples::MakeNmea("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  Bytes ggaBad = gga;
  ggaBad[ggaBad.size() - 3] = ggaBad[ggaBad.size() - 3] == '0' ? '1' : '0';
  const Bytes talkerGA = samples::MakeNmea("GAGGA,1");
  const Bytes proprietary = samples::MakeNmea("PKIVO,1,2");

  struct Case {
    const char* what;
    Bytes input;
    std::vector<Out> out;
  };
  const std::vector<Case> cases = {
      {"binary frame with CRC", pvt, {{PACKET_KIND_KIVO, S(pvt)}}},
      {"lower-case CRC digits", lowerHex, {{PACKET_KIND_KIVO, S(lowerHex)}}},
      {"one wrong CRC digit", wrongDigit, {{PACKET_KIND_RAW, S(wrongDigit)}}},
      {"binary frame without CRC", noCrc, {{PACKET_KIND_KIVO, S(noCrc)}}},
      {"length field 7", samples::MakeBinaryFrame("[PVT1B]", Bytes(6, 0x2A), true, false, 7),
       {{PACKET_KIND_RAW, S(samples::MakeBinaryFrame("[PVT1B]", Bytes(6, 0x2A), true, false, 7))}}},
      {"name of 33", name33, {{PACKET_KIND_KIVO, S(name33)}}},
      {"name of 34", name34, {{PACKET_KIND_RAW, S(name34)}}},
      {"empty name", B("[]text\r\n"), {{PACKET_KIND_KIVO, "[]text\r\n"}}},
      {"raw before a frame", B("abc[OK]\r\n"), {{PACKET_KIND_RAW, "abc"}, {PACKET_KIND_KIVO, "[OK]\r\n"}}},
      {"raw alone", B("abc"), {{PACKET_KIND_RAW, "abc"}}},
      {"NMEA", gga, {{PACKET_KIND_NMEA, S(gga)}}},
      {"NMEA wrong checksum", ggaBad, {{PACKET_KIND_RAW, S(ggaBad)}}},
      {"NMEA talker GA", talkerGA, {{PACKET_KIND_RAW, S(talkerGA)}}},
      {"proprietary NMEA", proprietary, {{PACKET_KIND_NMEA, S(proprietary)}}},
      {"$ inside a sentence", Cat(B("$GPGGA,1$GPGGA,2"), B("xyz")), {{PACKET_KIND_RAW, "$GPGGA,1$GPGGA,2xyz"}}},
      {"[ inside a name", B("[O[OK]\r\n"), {{PACKET_KIND_RAW, "[O[OK]\r\n"}}},
      {"CR then X", B("[OK]\rX"), {{PACKET_KIND_RAW, "[OK]\rX"}}},
      {"a lone LF in a line", B("[OK]a\nb\r\n"), {{PACKET_KIND_RAW, "[OK]a\nb\r\n"}}},
      {"TAB in a line", B("[V]a\tb\r\n"), {{PACKET_KIND_KIVO, "[V]a\tb\r\n"}}},
      {"text after the CRC", Cat(Bytes(pvt.begin(), pvt.end() - 2), B(" tail\r\n")),
       {{PACKET_KIND_KIVO, S(Cat(Bytes(pvt.begin(), pvt.end() - 2), B(" tail\r\n")))}}},
  };
  for (const Case& c : cases) {
    CTVXVeviROKivoStreamProc proc(5);
    const auto packets = FeedPieces(proc, {c.input});
    const auto out = Summary(packets);
    ASSERT_EQ(out.size(), c.out.size()) << c.what;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].kind, c.out[i].kind) << c.what << " #" << i;
      EXPECT_EQ(out[i].data, c.out[i].data) << c.what << " #" << i;
      EXPECT_EQ(packets[i].GetSourceHandle(), 5) << c.what;
    }
  }
}

TEST(KivoFramingTest, LengthLimits) {
  // L = 65535 is abandoned at its second byte: everything leaves raw.
  const Bytes huge = samples::MakeBinaryFrame("[PVT1B]", Bytes(6, 1), true, false, 65535);
  CTVXVeviROKivoStreamProc proc;
  auto packets = FeedPieces(proc, {huge});
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].GetKind(), PACKET_KIND_RAW);

  // The longest binary frame fills the buffer exactly; one more body byte does not fit.
  const std::string name = "[PVT1B]";
  const Bytes longest = samples::MakeBinaryFrame(name, Bytes(2041 - name.size() - 2, 0x41));
  ASSERT_EQ(longest.size(), 2048u);
  packets = FeedPieces(proc, {longest});
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].GetKind(), PACKET_KIND_KIVO);
  EXPECT_EQ(packets[0].GetLength(), 2048);
  const Bytes tooLong = samples::MakeBinaryFrame(name, Bytes(2041 - name.size() - 1, 0x41));
  packets = FeedPieces(proc, {tooLong});
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].GetKind(), PACKET_KIND_RAW);
  EXPECT_EQ(packets[0].GetLength() + packets[1].GetLength(), tooLong.size());

  // An ASCII line may reach 2047 bytes with its CR LF, no more.
  const Bytes line = B("[L]" + std::string(2042, 'x') + "\r\n");
  ASSERT_EQ(line.size(), 2047u);
  packets = FeedPieces(proc, {line});
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].GetKind(), PACKET_KIND_KIVO);
  const Bytes longer = B("[L]" + std::string(2043, 'x') + "\r\n");
  packets = FeedPieces(proc, {longer});
  for (const auto& p : packets) EXPECT_EQ(p.GetKind(), PACKET_KIND_RAW);
}

TEST(KivoFramingTest, PiecesAndRawRuns) {
  CTVXVeviROKivoStreamProc proc;
  std::vector<int> results;
  auto packets = FeedPieces(proc, {B("[O"), B("K]\r\n")}, &results);
  EXPECT_EQ(results, (std::vector<int>{0, VEVIRO_PACKETS_READY}));
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(S(Bytes(packets[0].GetDataPtr(), packets[0].GetDataPtr() + packets[0].GetLength())), "[OK]\r\n");

  packets = FeedPieces(proc, {Bytes(5000, 'z')});
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(packets[0].GetLength(), 2048);
  EXPECT_EQ(packets[1].GetLength(), 2048);
  EXPECT_EQ(packets[2].GetLength(), 904);

  results.clear();
  FeedPieces(proc, {Bytes()}, &results);
  EXPECT_EQ(results, std::vector<int>{0});
  EXPECT_FALSE(proc.HasPacket());

  CTVXVeviROPacket command;
  EXPECT_EQ(CTVXVeviROKivoStreamProc::MakeCommandPacket("[PING]\r\n", 8, command), VEVIRO_PACKETS_READY);
  EXPECT_EQ(command.GetKind(), PACKET_KIND_KIVO);
  EXPECT_STREQ(command.GetText(), "[PING]\r\n");
  CTVXVeviROPacket untouched;
  EXPECT_EQ(CTVXVeviROKivoStreamProc::MakeCommandPacket("x", 0, untouched), 0);
  EXPECT_EQ(untouched.GetLength(), 0);
  EXPECT_EQ(CTVXVeviROKivoStreamProc::HexDigitValue('f'), 15);
  EXPECT_EQ(CTVXVeviROKivoStreamProc::HexDigitValue('G'), -1);
}

TEST(ByteFramingTest, Cases) {
  const Bytes frame = samples::MakeByteFrame(0x10, {0xAA});
  ASSERT_EQ(frame, (Bytes{0x02, 0x99, 0x66, 0x10, 0x05, 0x00, 0xAA, 0xBF, 0x03}));
  Bytes noEtx = frame;
  noEtx.back() = 0x04;
  const Bytes tooLong = {0x02, 0x99, 0x66, 0x10, 0x01, 0x08};
  struct Case {
    const char* what;
    std::vector<Bytes> pieces;
    std::vector<Out> out;
  };
  const std::vector<Case> cases = {
      {"frame", {frame}, {{PACKET_KIND_BYTE_FRAME, S(frame)}}},
      {"no ETX", {noEtx}, {{PACKET_KIND_RAW, S(noEtx)}}},
      {"L = 2049", {tooLong}, {{PACKET_KIND_RAW, S(tooLong)}}},
      {"L = 3", {{0x02, 0x99, 0x66, 0x10, 0x03, 0x00, 0x41}}, {{PACKET_KIND_RAW, S({0x02, 0x99, 0x66, 0x10, 0x03, 0x00, 0x41})}}},
      {"bytes before the STX", {Cat(B("xy"), frame)}, {{PACKET_KIND_RAW, "xy"}, {PACKET_KIND_BYTE_FRAME, S(frame)}}},
      {"split over two reads", {Bytes(frame.begin(), frame.begin() + 4), Bytes(frame.begin() + 4, frame.end())},
       {{PACKET_KIND_BYTE_FRAME, S(frame)}}},
      {"split with raw around it", {Cat(B("ab"), Bytes(frame.begin(), frame.begin() + 7)), Cat(Bytes(frame.begin() + 7, frame.end()), B("cd"))},
       {{PACKET_KIND_RAW, "ab"}, {PACKET_KIND_BYTE_FRAME, S(frame)}, {PACKET_KIND_RAW, "cd"}}},
  };
  for (const Case& c : cases) {
    CTVXVeviROByteStreamProc proc(9);
    const auto packets = FeedPieces(proc, c.pieces);
    const auto out = Summary(packets);
    ASSERT_EQ(out.size(), c.out.size()) << c.what;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].kind, c.out[i].kind) << c.what << " #" << i;
      EXPECT_EQ(out[i].data, c.out[i].data) << c.what << " #" << i;
      EXPECT_EQ(packets[i].GetSourceHandle(), 9);
    }
  }
  CTVXVeviROPacket packet;
  packet.SetData(frame.data(), frame.size(), PACKET_KIND_BYTE_FRAME);
  EXPECT_EQ(packet.GetMessageName(), "10");
}

TEST(KF7316FramingTest, Cases) {
  const Bytes frame = samples::MakeKF7316Frame(1, {0xAB, 0xCD});
  const Bytes body(frame.begin(), frame.end() - 2);
  const Bytes bad = samples::MakeKF7316Frame(1, {0xAB, 0xCD}, true);
  const Bytes empty = samples::MakeKF7316Frame(300, {});
  struct Case {
    const char* what;
    std::vector<Bytes> pieces;
    std::vector<Out> out;
  };
  const std::vector<Case> cases = {
      {"frame", {frame}, {{PACKET_KIND_KF7316, S(body)}}},
      {"no payload", {empty}, {{PACKET_KIND_KF7316, S(Bytes(empty.begin(), empty.end() - 2))}}},
      // A frame that fails leaves in raw data instead of vanishing.
      {"wrong CRC", {bad}, {{PACKET_KIND_RAW, S(bad)}}},
      {"split over two reads", {Bytes(frame.begin(), frame.begin() + 3), Bytes(frame.begin() + 3, frame.end())},
       {{PACKET_KIND_KF7316, S(body)}}},
      {"raw around a frame", {Cat(Cat(B("ab"), frame), B("cd"))},
       {{PACKET_KIND_RAW, "ab"}, {PACKET_KIND_KF7316, S(body)}, {PACKET_KIND_RAW, "cd"}}},
      {"a sync byte that starts nothing", {B("\x66x")}, {{PACKET_KIND_RAW, "\x66x"}}},
  };
  for (const Case& c : cases) {
    CTVXVeviROKF7316StreamProc proc(4);
    const auto out = Summary(FeedPieces(proc, c.pieces));
    ASSERT_EQ(out.size(), c.out.size()) << c.what;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].kind, c.out[i].kind) << c.what << " #" << i;
      EXPECT_EQ(out[i].data, c.out[i].data) << c.what << " #" << i;
    }
  }
  CTVXVeviROPacket packet;
  packet.SetData(body.data(), body.size(), PACKET_KIND_KF7316);
  EXPECT_EQ(packet.GetMessageName(), "1");

  // More than a read's worth of bytes outside frames in one call still leaves whole.
  CTVXVeviROKF7316StreamProc proc;
  const auto packets = FeedPieces(proc, {Bytes(5000, 0x11)});
  std::size_t total = 0;
  for (const auto& p : packets) total += p.GetLength();
  EXPECT_EQ(total, 5000u);
}

// The end of a stream (Flush) lets an unfinished frame leave as raw data, whatever state the
// framer is in, and the framer starts afresh: the next whole frame leaves as a frame.
TEST(FramingFlushTest, AnUnfinishedFrameLeavesRawAndTheNextFrameIsWhole) {
  const Bytes kivo = Pvt1b();
  const Bytes nmea = samples::MakeNmea("GPGGA,1,2");
  const Bytes byteFrame = samples::MakeByteFrame(0x10, {0xAA, 0xBB});
  const Bytes kf7316 = samples::MakeKF7316Frame(7, {0x01, 0x02, 0x03});
  struct Case {
    const char* what;
    Framer framer;
    Bytes frame;
    std::size_t held;  // bytes of the frame fed before the stream ends
    int kind;
  };
  const Case cases[] = {
      {"bracketed frame in its body", Framer::Kivo, kivo, 10, PACKET_KIND_KIVO},
      {"bracketed frame before its CR LF", Framer::Kivo, kivo, kivo.size() - 2, PACKET_KIND_KIVO},
      {"NMEA sentence in its checksum", Framer::Kivo, nmea, nmea.size() - 3, PACKET_KIND_NMEA},
      {"byte frame in its length", Framer::Byte, byteFrame, 5, PACKET_KIND_BYTE_FRAME},
      {"KF7316 frame in its identifier", Framer::KF7316, kf7316, 3, PACKET_KIND_KF7316},
      {"KF7316 frame between its CRC bytes", Framer::KF7316, kf7316, kf7316.size() - 1, PACKET_KIND_KF7316},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CTVXVeviROStreamProc> proc(samples::NewStreamProc(c.framer, 3));
    const Bytes held(c.frame.begin(), c.frame.begin() + static_cast<std::ptrdiff_t>(c.held));
    std::vector<int> results;
    EXPECT_TRUE(FeedPieces(*proc, {Cat(B("ab"), held)}, &results).size() == 1u) << "the leading raw run alone";
    EXPECT_EQ(proc->Flush(), VEVIRO_PACKETS_READY);
    CTVXVeviROPacket packet;
    ASSERT_TRUE(proc->HasPacket());
    proc->PopPacket(packet);
    EXPECT_EQ(packet.GetKind(), PACKET_KIND_RAW);
    EXPECT_EQ(std::string(packet.GetText(), packet.GetLength()), S(held));
    EXPECT_EQ(packet.GetSourceHandle(), 3);
    EXPECT_FALSE(proc->HasPacket());
    EXPECT_EQ(proc->Flush(), 0) << "nothing is left to flush";

    const auto next = Summary(FeedPieces(*proc, {c.frame}));
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].kind, c.kind);
  }
}

// A stream that ends anywhere, in whatever state each framer is, leaves whole once it is flushed:
// every byte in exactly one packet, in order (KF7316 keeping back only its good frames' CRCs).
TEST(FramingFlushTest, AStreamCutAnywhereLeavesWholeOnceFlushed) {
  samples::MixedStream stream(78);
  stream.Generate(20000);
  std::mt19937 rng(5);
  for (Framer framer : {Framer::Kivo, Framer::Byte, Framer::KF7316}) {
    for (int cut = 0; cut < 40; ++cut) {
      const std::size_t length = std::uniform_int_distribution<std::size_t>(1, stream.data.size())(rng);
      const std::string trace = std::string(samples::FramerName(framer)) + " cut at " + std::to_string(length);
      std::unique_ptr<CTVXVeviROStreamProc> proc(samples::NewStreamProc(framer, 6));
      auto packets = samples::FeedAndCollect(*proc, stream.data.data(), length, {700, 2048, 5});
      proc->Flush();
      while (proc->HasPacket()) {
        packets.emplace_back();
        proc->PopPacket(packets.back());
      }
      ASSERT_EQ(samples::CheckInvariant(framer, stream.data.data(), length, packets, 6), "") << trace;
      std::size_t out = 0;
      for (const auto& p : packets) out += p.GetLength() + (p.GetKind() == PACKET_KIND_KF7316 ? 2 : 0);
      ASSERT_EQ(out, length) << trace << ": bytes held back";
    }
  }
}

// Every frame kind, split at every byte boundary between two calls, with bytes around it: the
// frame leaves as the same single packet as when it arrives whole, and no byte is lost.
TEST(FramingInvariantTest, FrameSplitAtEveryBoundary) {
  struct Case {
    Framer framer;
    Bytes frame;
    int kind;
    std::size_t packetLength;
  };
  const Bytes binary = FrameBuilder("[MEAS1B]").Week(2200).U32(12345).Zeros(40).Build();
  const Bytes ascii = B("[VERSION]1.2.3\r\n");
  const Bytes nmea = samples::MakeNmea("GNRMC,081836,A,3751.65,S");
  const Bytes byteFrame = samples::MakeByteFrame(0x8C, Bytes(30, 0x55));
  const Bytes kf = samples::MakeKF7316Frame(4660, Bytes(25, 0x33));
  const Case cases[] = {
      {Framer::Kivo, binary, PACKET_KIND_KIVO, binary.size()},
      {Framer::Kivo, ascii, PACKET_KIND_KIVO, ascii.size()},
      {Framer::Kivo, nmea, PACKET_KIND_NMEA, nmea.size()},
      {Framer::Byte, byteFrame, PACKET_KIND_BYTE_FRAME, byteFrame.size()},
      {Framer::KF7316, kf, PACKET_KIND_KF7316, kf.size() - 2},
  };
  for (const Case& c : cases) {
    const Bytes input = Cat(Cat(B("ab"), c.frame), B("cd"));
    for (std::size_t split = 1; split < input.size(); ++split) {
      std::unique_ptr<CTVXVeviROStreamProc> proc(samples::NewStreamProc(c.framer, 3));
      const auto packets = FeedPieces(*proc, {Bytes(input.begin(), input.begin() + split), Bytes(input.begin() + split, input.end())});
      const std::string trace = std::string(samples::FramerName(c.framer)) + " split at " + std::to_string(split);
      EXPECT_EQ(samples::CheckInvariant(c.framer, input.data(), input.size(), packets, 3), "") << trace;
      int frames = 0;
      for (const auto& p : packets) {
        if (p.GetKind() == PACKET_KIND_RAW) continue;
        ++frames;
        EXPECT_EQ(p.GetKind(), c.kind) << trace;
        EXPECT_EQ(p.GetLength(), c.packetLength) << trace;
      }
      EXPECT_EQ(frames, 1) << trace;
    }
  }
}

// Long mixed streams (binary frames, ASCII replies, NMEA, byte frames, KF7316 frames, noise, broken
// frames of every kind) fed in pieces of many sizes, one byte at a time among them: the
// concatenated packets are the input, every good frame of the framer leaves whole at its place with
// its kind and name, and nothing else leaves as a frame. Each packet is judged as it leaves, as a
// device's reader takes it: fed a byte at a time, a stream leaves in tens of thousands of packets.
TEST(FramingInvariantTest, MixedStreams) {
  const std::vector<std::vector<std::size_t>> chunkings = {{2048}, {1}, {7, 300, 2048, 1, 13}, {512}, {2047, 3}};
  for (Framer framer : {Framer::Kivo, Framer::Byte, Framer::KF7316}) {
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
      samples::MixedStream stream(seed, true, framer);
      stream.Generate(60000);
      ASSERT_GE(stream.frames.size(), 20u);
      for (const auto& chunking : chunkings) {
        if (chunking.size() == 1 && chunking[0] == 1 && seed > 1) continue;  // byte by byte: once is enough
        const std::string trace = std::string(samples::FramerName(framer)) + " seed " + std::to_string(seed) +
                                  " pieces " + std::to_string(chunking.front());
        std::unique_ptr<CTVXVeviROStreamProc> proc(samples::NewStreamProc(framer, 11));
        samples::InvariantChecker invariant(framer, stream.data.data(), stream.data.size(), 11);
        // The frames in stream order, with their offsets: the first packet out of place, if any.
        std::string misplaced;
        std::size_t pos = 0;
        std::size_t next = 0;
        const auto place = [&](const CTVXVeviROPacket& p) -> std::string {
          if (p.GetKind() == PACKET_KIND_RAW) {
            if (next < stream.frames.size() && pos + p.GetLength() > stream.frames[next].offset)
              return "frame at " + std::to_string(stream.frames[next].offset) + " left as raw data";
            return {};
          }
          if (next >= stream.frames.size()) return "a frame that was not sent, at " + std::to_string(pos);
          const auto& expected = stream.frames[next++];
          if (pos != expected.offset || p.GetLength() != expected.length || p.GetKind() != expected.kind ||
              p.GetMessageName() != expected.name)
            return "frame " + std::to_string(next - 1) + " (" + expected.name + ", " + std::to_string(expected.length) + " bytes at " +
                   std::to_string(expected.offset) + ") left as " + p.GetMessageName() + " of kind " + std::to_string(p.GetKind()) +
                   ", " + std::to_string(p.GetLength()) + " bytes at " + std::to_string(pos);
          return {};
        };
        const std::string feedError =
            samples::FeedEach(*proc, stream.data.data(), stream.data.size(), chunking, [&](const CTVXVeviROPacket& p) {
              invariant.Add(p);
              if (misplaced.empty()) misplaced = place(p);
              pos += p.GetLength() + (p.GetKind() == PACKET_KIND_KF7316 ? 2 : 0);
            });
        EXPECT_EQ(feedError, "") << trace;
        ASSERT_EQ(invariant.Finish(), "") << trace;
        EXPECT_EQ(misplaced, "") << trace;
        EXPECT_EQ(next, stream.frames.size()) << trace;
      }
    }
  }
}

// With no framer favoured, arbitrary noise may start false frames; the invariant still holds.
TEST(FramingInvariantTest, UnfavouredMixedStream) {
  samples::MixedStream stream(77);
  stream.Generate(300000);
  for (Framer framer : {Framer::Kivo, Framer::Byte, Framer::KF7316}) {
    for (const auto& chunking : std::vector<std::vector<std::size_t>>{{2048}, {3, 1000, 17}}) {
      std::unique_ptr<CTVXVeviROStreamProc> proc(samples::NewStreamProc(framer, 2));
      const auto packets = samples::FeedAndCollect(*proc, stream.data.data(), stream.data.size(), chunking);
      EXPECT_EQ(samples::CheckInvariant(framer, stream.data.data(), stream.data.size(), packets, 2), "")
          << samples::FramerName(framer);
    }
  }
}

TEST(FramingInvariantTest, QueueDrainedByAnotherThreadWhileFeeding) {
  samples::MixedStream stream(5, true, Framer::Kivo);
  stream.Generate(300000);
  CTVXVeviROKivoStreamProc proc(1);
  std::vector<CTVXVeviROPacket> packets;
  std::atomic<bool> done{false};
  std::thread drainer([&] {
    for (;;) {
      const bool finished = done.load();
      while (proc.HasPacket()) {
        packets.emplace_back();
        proc.PopPacket(packets.back());
      }
      if (finished) break;
      std::this_thread::yield();
    }
  });
  for (std::size_t off = 0; off < stream.data.size(); off += 1000)
    proc.Feed(stream.data.data() + off, std::min<std::size_t>(1000, stream.data.size() - off));
  done = true;
  drainer.join();
  EXPECT_EQ(samples::CheckInvariant(Framer::Kivo, stream.data.data(), stream.data.size(), packets, 1), "");
}

class EchoHandler : public CTVXVeviROCodecHandler {
 public:
  int Decode(const std::uint8_t* payload, std::uint16_t length, void* output, std::uint16_t) override {
    std::memcpy(output, payload, length);
    return 0;
  }
  int Encode(const char* command, std::uint16_t& length, std::uint8_t* payload, std::uint16_t size) override {
    if (length - 2u > size) return 5;
    std::memcpy(payload, command + 2, length - 2u);
    length = static_cast<std::uint16_t>(length - 2);
    return 0;
  }
};

TEST(CodecTest, EmptyRegistryAndHandlers) {
  CTVXVeviROCodec codec;
  CTVXVeviROPacket packet;
  EXPECT_EQ(codec.EncodeToPacket("[PING]\r\n", 8, packet), 1);
  EXPECT_EQ(packet.GetLength(), 0);
  const Bytes frame = samples::MakeByteFrame(0x47, {1, 2, 3});
  std::uint8_t output[2056] = {};
  EXPECT_EQ(codec.Decode(frame.data(), frame.size(), output, 0), 1);
  Bytes wrongCheck = frame;
  wrongCheck[wrongCheck.size() - 2] ^= 0xFF;
  EXPECT_EQ(codec.Decode(wrongCheck.data(), wrongCheck.size(), output, 0), 2);
  EXPECT_EQ(codec.Decode(frame.data(), 3, output, 0), 2);

  codec.RegisterHandler("47", std::make_unique<EchoHandler>());
  EXPECT_EQ(codec.Decode(frame.data(), frame.size(), output, 0), 0);
  EXPECT_EQ(output[0], 1);
  EXPECT_EQ(output[2], 3);
  EXPECT_EQ(codec.EncodeToPacket("47\x01\x02\x03", 5, packet), 0);
  EXPECT_EQ(packet.GetKind(), PACKET_KIND_ENCODED);
  EXPECT_EQ(Bytes(packet.GetDataPtr(), packet.GetDataPtr() + packet.GetLength()), frame);
  EXPECT_EQ(codec.DecodePacket(packet, output, 0), 0);

  EXPECT_EQ(CTVXVeviROCodec::HexCharValue('0'), 0);
  EXPECT_EQ(CTVXVeviROCodec::HexCharValue('9'), 9);
  EXPECT_EQ(CTVXVeviROCodec::HexCharValue('c'), 12);
  EXPECT_EQ(CTVXVeviROCodec::ComputeXor(nullptr, 3), 0);
  EXPECT_FALSE(CTVXVeviROCodec::CheckXor(nullptr, 0, 0));
}

// ---- a frame that lies whole in one read, and taking packets in batches ------------------------

// Framed packets as they left, with the raw runs between them joined: how a stream frames, whatever
// pieces it came in.
std::vector<Out> Normalized(const std::vector<CTVXVeviROPacket>& packets) {
  std::vector<Out> out;
  for (const auto& p : packets) {
    const std::string data(p.GetText(), p.GetLength());
    if (p.GetKind() == PACKET_KIND_RAW && !out.empty() && out.back().kind == PACKET_KIND_RAW)
      out.back().data += data;
    else
      out.push_back({p.GetKind(), data});
  }
  return out;
}

std::string Describe(const std::vector<Out>& out) {
  std::string text;
  for (const auto& o : out) text += std::to_string(o.kind) + ":" + std::to_string(o.data.size()) + " ";
  return text;
}

// The places a stream of that length may be cut in two that can frame differently from their
// neighbours: every one within 40 bytes of the stream's ends or of a multiple of the buffer's 2048
// bytes (about which the limits of a name, a line, a frame and the buffer lie, counted from the
// stream's start or its frame's), and every 37th of the long runs between, where a cut frames as
// the next one does.
std::vector<std::size_t> CutsThatMatter(std::size_t length) {
  std::vector<std::size_t> cuts;
  for (std::size_t cut = 0; cut <= length; ++cut) {
    const std::size_t intoBuffer = cut % VEVIRO_PACKET_SIZE;
    const std::size_t fromLimit = std::min(intoBuffer, VEVIRO_PACKET_SIZE - intoBuffer);
    if (cut <= 40 || length - cut <= 40 || fromLimit <= 40 || cut % 37 == 0) cuts.push_back(cut);
  }
  return cuts;
}

// Fed whole, a frame leaves straight from the read; cut, it goes through the state machine. Both
// must frame alike, wherever the cut falls that matters, also at every limit the state machine
// keeps and for every way a frame breaks. A one-byte feed never holds a whole frame, so it is the
// state machine's answer.
TEST(KivoFastPathTest, FrameSplitAtEveryPositionFramesAsWhole) {
  const Bytes body6{0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  const Bytes longestBody(2041 - 8 - 2, 0x5A);  // "[LONG1B]" and L bring the frame end to 2041
  const Bytes crLfInBody{'[', '$', '\r', '\n', '*', 0x00, 0xFF, 0x0D};
  const std::vector<Bytes> cases = {
      Pvt1b(),
      Pvt1b(true),
      samples::MakeBinaryFrame("[PVT1B]", body6, false),
      samples::MakeBinaryFrame("[b]", crLfInBody),
      samples::MakeBinaryFrame("[LONG1B]", longestBody),
      samples::MakeBinaryFrame("[LONG1B]", Bytes(longestBody.size() + 1, 0x5A)),  // one byte too long
      samples::MakeBinaryFrame("[PVT1B]", body6, true, false, 7),                  // L below 8
      Cat(samples::MakeBinaryFrame("[PVT1B]", body6, false), B("trailing text\r\n")),
      [&] { Bytes f = Pvt1b(); f[f.size() - 3] ^= 0x01; return f; }(),                // wrong CRC digit
      [&] { Bytes f = Pvt1b(); f[f.size() - 7] = '#'; return f; }(),                  // neither "*" nor CR
      B("[OK]\r\n"),
      B("[]\ttab\r\n"),
      B("[VERSION]1.2 build 7\r\n"),
      B("[OK]\rX"),
      B("[OK]\n"),
      B("[O[K]\r\n"),
      B("[" + std::string(33, 'N') + "]\r\n"),
      B("[" + std::string(34, 'N') + "]\r\n"),
      B("[T]" + std::string(2045 - 3, 'x') + "\r\n"),  // the longest line
      B("[T]" + std::string(2046 - 3, 'x') + "\r\n"),  // one byte too long
      samples::MakeNmea("GPGGA,120000,4807.038,N"),
      samples::MakeNmea("gnrmc,1"),
      samples::MakeNmea("PXYZ,1,2"),
      Cat(samples::MakeNmea("GLGSV,1"), B("tail")),
      B("$GPGGA,1*00\r\n"),
      B("$GAGGA,1*00\r\n"),
      B("$GPG$GA,1*00\r\n"),
      B("$GP" + std::string(2100, 'x') + "*00\r\n"),
      B("$X,1*00\r\n"),
      B("$$GPGGA"),
      B("[" + std::string(40, 'N') + std::string(3000, 'x')),  // the broken frame starts a long raw run
      B(std::string(4100, 'x')),
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const Bytes stream = Cat(Cat(B("ab"), cases[c]), B("[OK]\r\n"));
    CTVXVeviROKivoStreamProc byByte(1);
    std::vector<Bytes> single;
    for (std::uint8_t b : stream) single.push_back({b});
    const auto expected = Normalized(FeedPieces(byByte, single));
    for (const std::size_t cut : CutsThatMatter(stream.size())) {
      CTVXVeviROKivoStreamProc proc(1);
      const Bytes first(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
      const Bytes second(stream.begin() + static_cast<std::ptrdiff_t>(cut), stream.end());
      const auto got = Normalized(FeedPieces(proc, {first, second}));
      ASSERT_EQ(Describe(got), Describe(expected)) << "case " << c << " cut at " << cut;
      for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i].data, expected[i].data) << "case " << c;
    }
  }
}

// Takes of every size, into empty and non-empty batches, mixed with single pops, leave every packet
// once and in order, also when the whole queue changes hands (the swap) and the framer goes on
// with the batch's old buffers.
TEST(StreamProcTakeTest, BatchesTakeEveryPacketOnceInOrder) {
  samples::MixedStream stream(11, true, Framer::Kivo);
  stream.Generate(200000);
  CTVXVeviROKivoStreamProc reference(3);
  const auto expected = Summary(samples::FeedAndCollect(reference, stream.data.data(), stream.data.size(), {1500}));

  CTVXVeviROKivoStreamProc proc(3);
  std::vector<Out> got;
  CTVXVeviROPacketBatch batch;
  CTVXVeviROPacket packet;
  const auto takeOut = [&] {
    for (std::size_t i = 0; i < batch.Size(); ++i) {
      EXPECT_EQ(batch[i].source, 3);
      got.push_back({batch[i].kind, std::string(reinterpret_cast<const char*>(batch.Bytes(i)), batch[i].length)});
    }
    batch.Clear();
  };
  std::size_t round = 0;
  for (std::size_t off = 0; off < stream.data.size(); off += 1500, ++round) {
    const int result = proc.Feed(stream.data.data() + off, std::min<std::size_t>(1500, stream.data.size() - off));
    switch (round % 4) {
      case 0:  // the whole queue (with what the last round left) into an empty batch
        EXPECT_TRUE(proc.TakePackets(batch) > 0 || result != VEVIRO_PACKETS_READY);
        EXPECT_FALSE(proc.HasPacket());
        takeOut();
        break;
      case 1:  // one packet at a time, then the rest into a batch that already holds packets
        if (proc.HasPacket()) {
          EXPECT_EQ(proc.TakePackets(batch, 1), 1u);
          proc.TakePackets(batch);
        }
        takeOut();
        break;
      case 2:  // a pop, then takes of three
        if (proc.HasPacket()) {
          proc.PopPacket(packet);
          got.push_back({packet.GetKind(), std::string(packet.GetText(), packet.GetLength())});
        }
        while (proc.TakePackets(batch, 3) == 3) {
        }
        takeOut();
        break;
      default:  // left queued for the next round
        break;
    }
  }
  proc.TakePackets(batch);
  takeOut();
  EXPECT_EQ(proc.TakePackets(batch), 0u);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].kind, expected[i].kind) << i;
    ASSERT_EQ(got[i].data, expected[i].data) << i;
  }
}

}  // namespace
