/*
 * Pins the text rules of the communication log with plain calls, no window: how a log line is laid
 * out, and which short name stands for sent text or for a received packet.
 */
#include "app/CommunicationWnd.h"

#include <gtest/gtest.h>

#include <string>

#include "io/TVXVeviROPacket.h"

namespace {

TEST(CommunicationLogicTest, LineFormat) {
  EXPECT_EQ(CommunicationLogLine("[OUTPUT]", 20, 9, 5, 7), "[OUTPUT], 20 bytes - 09:05:07");
  // The byte count is padded to two places, so 6 leaves two spaces after the comma, while 2048 is
  // not cut.
  EXPECT_EQ(CommunicationLogLine("[OK]", 6, 23, 59, 0), "[OK],  6 bytes - 23:59:00");
  EXPECT_EQ(CommunicationLogLine("DATA", 2048, 0, 0, 0), "DATA, 2048 bytes - 00:00:00");
  // A size of -1 drops the comma and the byte count, leaving only name and time.
  EXPECT_EQ(CommunicationLogLine("[PING]", -1, 12, 1, 2), "[PING] - 12:01:02");
}

TEST(CommunicationLogicTest, EchoNames) {
  // Only a bracketed name is upper-cased: "[a]" gives "[A]", but "hello" keeps its case.
  const std::pair<const char*, const char*> cases[] = {
      {"[OUTPUT]PVT1B,ONCE\r\n", "[OUTPUT]"},
      {"[output]pvt1b,once\r\n", "[OUTPUT]"},
      {"PING\r\n", "PING"},            // no brackets: the whole text without its line end
      {"hello\n", "hello"},
      {"[]x\r\n", "[]x"},              // two characters: the whole text
      {"[a]\r\n", "[A]"},              // three characters stay the name
      {"]x[\r\n", "]x["},
      {"a\r\nb\r\n", "a\r\nb"},        // only the line end goes
  };
  for (const auto& [text, name] : cases) EXPECT_EQ(CommunicationEchoName(text), QString(name)) << text;
}

TEST(CommunicationLogicTest, PacketNames) {
  const std::string kivo = "[OK]\r\n";
  EXPECT_EQ(CommunicationPacketName(CTVXVeviROPacket(kivo.data(), kivo.size(), PACKET_KIND_KIVO, 1)), QString("[OK]"));
  const std::string gga = "$GPGGA,123519,4807.038,N*47\r\n";
  EXPECT_EQ(CommunicationPacketName(CTVXVeviROPacket(gga.data(), gga.size(), PACKET_KIND_NMEA, 1)), QString("$GPGGA"));
  // An NMEA name is the text before the first comma, so with no comma, or nothing before it, the
  // result tests false.
  const std::string noComma = "$GPGGA\r\n";
  EXPECT_FALSE(CommunicationPacketName(CTVXVeviROPacket(noComma.data(), noComma.size(), PACKET_KIND_NMEA, 1)));
  const std::string leadingComma = ",x\r\n";
  EXPECT_FALSE(CommunicationPacketName(CTVXVeviROPacket(leadingComma.data(), leadingComma.size(), PACKET_KIND_NMEA, 1)));
  const std::string raw = "\x01\x02";
  // These kinds share one fixed name, whatever their bytes.
  for (int kind : {PACKET_KIND_RAW, PACKET_KIND_BYTE_FRAME, PACKET_KIND_KF7316}) {
    EXPECT_EQ(CommunicationPacketName(CTVXVeviROPacket(raw.data(), raw.size(), kind, 1)), QString("DATA"));
  }
}

}  // namespace
