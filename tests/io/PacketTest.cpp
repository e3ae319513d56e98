// Packets, locks and failure counters.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "io/TVXErrorCounters.h"
#include "io/TVXLock.h"
#include "io/TVXVeviROPacket.h"

namespace {

CTVXVeviROPacket MakePacket(const std::vector<std::uint8_t>& bytes, int kind) {
  CTVXVeviROPacket packet;
  packet.SetData(bytes.data(), bytes.size(), kind);
  return packet;
}

std::vector<std::uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

TEST(PacketTest, MessageNameByKind) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    int kind;
    const char* name;
  };
  // The bracket and NMEA kinds need their closing "]" or "," to give a name. A byte frame takes
  // the byte at index 3 as two hex digits, whatever the three bytes before it are. The KF7316 kind
  // does check its first two bytes, then reads the next two high byte first: 0x01 0x2C is 1 * 256
  // + 44 = 300.
  const Case cases[] = {
      {Text("[PVT1B]\x08\x00\x01\x02"), PACKET_KIND_KIVO, "[PVT1B]"},
      {Text("PVT1B]\r\n"), PACKET_KIND_KIVO, ""},
      {Text("[PVT1B\r\n"), PACKET_KIND_KIVO, ""},
      {Text("[]text\r\n"), PACKET_KIND_KIVO, "[]"},
      {Text("$GPGGA,123519,4807.038*47\r\n"), PACKET_KIND_NMEA, "$GPGGA"},
      {Text("$GPGGA*47\r\n"), PACKET_KIND_NMEA, ""},
      {{0x02, 0x99, 0x66, 0x8c, 0x04, 0x00, 0x8c, 0x03}, PACKET_KIND_BYTE_FRAME, "8C"},
      {{0xFF, 0xFF, 0xFF, 0x06}, PACKET_KIND_BYTE_FRAME, "06"},
      {{0x66, 0x99, 0x01, 0x2C, 0x00, 0x00}, PACKET_KIND_KF7316, "300"},
      {{0x66, 0x98, 0x01, 0x2C, 0x00, 0x00}, PACKET_KIND_KF7316, ""},
      {Text("[PVT1B]"), PACKET_KIND_RAW, "00"},
      {Text("anything"), PACKET_KIND_RAW, "00"},
      {Text("[OK]"), PACKET_KIND_ENCODED, ""},
      {Text("[OK]"), 2, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakePacket(c.bytes, c.kind).GetMessageName(), c.name) << "kind " << c.kind;
  }
}

TEST(PacketTest, NameIsReadWithinTheLength) {
  // "]" and "," beyond the length do not count, however the bytes got there.
  CTVXVeviROPacket packet = MakePacket(Text("[PVT1B]"), PACKET_KIND_KIVO);
  packet.SetLength(4);
  EXPECT_EQ(packet.GetMessageName(), "");
  EXPECT_EQ(packet.GetLength(), 4);
  packet.SetLength(7);  // the cut bytes were cleared
  EXPECT_EQ(packet.GetMessageName(), "");
  CTVXVeviROPacket nmea = MakePacket(Text("$GPGGA,1"), PACKET_KIND_NMEA);
  // Six bytes hold "$GPGGA" exactly; the comma at index 6 is now outside.
  nmea.SetLength(6);
  EXPECT_EQ(nmea.GetMessageName(), "");
  // The number needs the bytes at index 2 and 3, and three bytes end before the second of them.
  CTVXVeviROPacket kf = MakePacket({0x66, 0x99, 0x00}, PACKET_KIND_KF7316);
  EXPECT_EQ(kf.GetMessageName(), "");
}

TEST(PacketTest, DefaultAndDataLimits) {
  CTVXVeviROPacket packet;
  EXPECT_EQ(packet.GetLength(), 0);
  EXPECT_EQ(packet.GetKind(), PACKET_KIND_RAW);
  EXPECT_EQ(packet.GetRefCount(), 1);

  std::vector<std::uint8_t> big(3000);
  // The values run from 1 to 255 and skip zero, so strlen below can stop only at the terminator
  // after byte 2048.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i % 255 + 1);
  packet.SetData(big.data(), big.size(), PACKET_KIND_KIVO);
  EXPECT_EQ(packet.GetLength(), 2048);
  EXPECT_EQ(packet.GetKind(), PACKET_KIND_KIVO);
  EXPECT_EQ(std::memcmp(packet.GetDataPtr(), big.data(), 2048), 0);
  EXPECT_EQ(packet.GetDataPtr()[2048], 0) << "the spare byte always terminates the data";
  EXPECT_EQ(std::strlen(packet.GetText()), 2048u);

  packet.SetLength(5000);
  EXPECT_EQ(packet.GetLength(), 2048);

  // Shorter data clears what the longer data left behind.
  packet.SetData("abc", 3, PACKET_KIND_RAW);
  EXPECT_STREQ(packet.GetText(), "abc");

  std::uint8_t buffer[8] = {};
  std::uint16_t length = 0;
  // Starts at a value the packet does not hold, so the check below proves that GetData wrote it.
  int kind = 99;
  EXPECT_EQ(packet.GetData(buffer, sizeof buffer, &length, &kind), 3);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(kind, PACKET_KIND_RAW);
  EXPECT_EQ(std::memcmp(buffer, "abc", 3), 0);
  EXPECT_EQ(packet.GetData(buffer, 2, &length), 2) << "never more than the caller's buffer";
}

TEST(PacketTest, CopyClearsTheTailAndKeepsItsOwnCount) {
  CTVXVeviROPacket full;
  std::vector<std::uint8_t> ones(2048, 0xAB);
  full.SetData(ones.data(), ones.size(), PACKET_KIND_RAW);

  CTVXVeviROPacket ten = MakePacket(Text("0123456789"), PACKET_KIND_KIVO);
  ten.SetSourceHandle(7);
  CTVXVeviROPacket copy(ten);
  EXPECT_EQ(copy.GetLength(), 10);
  EXPECT_EQ(copy.GetKind(), PACKET_KIND_KIVO);
  EXPECT_EQ(copy.GetSourceHandle(), 7);
  EXPECT_EQ(copy.GetRefCount(), 1);
  // The bound includes index 2048, the spare byte past the longest data.
  for (std::size_t i = 10; i <= 2048; ++i) ASSERT_EQ(copy.GetDataPtr()[i], 0) << i;

  // Assignment over a full packet clears the old bytes as well.
  full = ten;
  EXPECT_EQ(full.GetLength(), 10);
  EXPECT_EQ(std::memcmp(full.GetDataPtr(), "0123456789", 10), 0);
  for (std::size_t i = 10; i <= 2048; ++i) ASSERT_EQ(full.GetDataPtr()[i], 0) << i;
}

TEST(PacketTest, ReleaseDeletesAtZero) {
  // Must come from new, since Release deletes the object when the count falls from 1 to 0. The
  // pointer is dead after that call.
  auto* packet = new CTVXVeviROPacket;
  EXPECT_EQ(packet->Release(), 0);  // deleted; the sanitizer build sees a leak or a double free
}

TEST(PacketTest, BuildByteFrame) {
  CTVXVeviROPacket packet;
  const std::uint8_t payload[] = {1, 2, 3};
  packet.BuildByteFrame(0x47, payload, 3, PACKET_KIND_BYTE_FRAME);
  // The length field, low byte first, counts the payload plus 4: 3 + 4 = 7. The check byte is the
  // XOR from the identifier through the payload: 0x47 ^ 0x07 ^ 0x00 ^ 1 ^ 2 ^ 3 = 0x40. With the
  // closing 0x03, a frame is its payload plus 8 bytes.
  const std::uint8_t expected[] = {0x02, 0x99, 0x66, 0x47, 0x07, 0x00, 0x01, 0x02, 0x03, 0x40, 0x03};
  ASSERT_EQ(packet.GetLength(), sizeof expected);
  EXPECT_EQ(std::memcmp(packet.GetDataPtr(), expected, sizeof expected), 0);
  EXPECT_EQ(packet.GetKind(), PACKET_KIND_BYTE_FRAME);
  EXPECT_EQ(packet.GetMessageName(), "47");

  // A payload too long for the data is cut to 2040, and the length field counts what was written.
  std::vector<std::uint8_t> big(3000, 0x55);
  // The 8 bytes around the payload leave 2048 - 8 = 2040 for it, so the length field holds 2040 +
  // 4 = 2044.
  packet.BuildByteFrame(0x10, big.data(), big.size(), PACKET_KIND_ENCODED);
  EXPECT_EQ(packet.GetLength(), 2048);
  const std::uint8_t* d = packet.GetDataPtr();
  EXPECT_EQ(d[4] | (d[5] << 8), 2044);
  EXPECT_EQ(d[2047], 0x03);
  std::uint8_t check = 0;
  // Covers index 3 to 2045, the identifier through the last payload byte; the check byte sits at
  // 2046 and the end byte at 2047.
  for (int i = 3; i < 2046; ++i) check ^= d[i];
  EXPECT_EQ(d[2046], check);
}

TEST(PacketTest, ByteFrameIdentifiers) {
  EXPECT_EQ(g_astrByteFrameIds.size(), 61u);
  EXPECT_STREQ(g_astrByteFrameIds.front(), "06");
  EXPECT_STREQ(g_astrByteFrameIds.back(), "9C");
}

class FailingLock : public CTVXLockableObject {
 public:
  void Lock() override { throw std::runtime_error("no"); }
  void Unlock() override { ++unlocks; }
  int unlocks = 0;
};

// Keeps a depth rather than a flag, so a second lock shows as 2 and a surplus unlock as -1.
class CountingLock : public CTVXLockableObject {
 public:
  void Lock() override { ++depth; }
  void Unlock() override { --depth; }
  int depth = 0;
};

TEST(LockTest, FailureThrowsTheLibraryText) {
  FailingLock failing;
  try {
    // The guard locks on construction, so the exception leaves the constructor and the guard's
    // destructor does not run. The text expected below replaces the "no" thrown by the lockable.
    CTVXLock lock(&failing);
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Critical Section Allocation or Lock Failure (CTVXLock)");
  }
  EXPECT_EQ(failing.unlocks, 0) << "a lock never taken is never released";
  // Passing false puts off locking, so construction succeeds and the failure surfaces in Lock().
  CTVXLock later(&failing, false);
  EXPECT_THROW(later.Lock(), CTVXLockException);
}

TEST(LockTest, GuardBalancesLockAndUnlock) {
  CountingLock counting;
  {
    CTVXLock lock(&counting);
    EXPECT_EQ(counting.depth, 1);
    lock.Lock();  // already held: not taken twice
    EXPECT_EQ(counting.depth, 1);
    lock.Unlock();
    // The second call must do nothing, or depth would fall to -1.
    lock.Unlock();
    EXPECT_EQ(counting.depth, 0);
    // Taken again so that the guard's destructor has a lock to release at the end of the block.
    lock.Lock();
  }
  EXPECT_EQ(counting.depth, 0);
  {
    CTVXLock deferred(&counting, false);
    EXPECT_EQ(counting.depth, 0);
    EXPECT_FALSE(deferred.IsHeld());
  }
  CTVXLock none(nullptr);  // a guard over nothing does nothing
  none.Lock();
  none.Unlock();
  // An exception leaves no lock held.
  try {
    CTVXLock lock(&counting);
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(counting.depth, 0);
}

TEST(LockTest, CriticalSectionIsRecursiveAndExcludesOtherThreads) {
  for (int which = 0; which < 2; ++which) {
    CTVXCriticalSection cs;
    CTVXMutex mtx;
    // The two classes are unrelated except through their base, so one branch needs the cast to
    // give the conditional a common type.
    CTVXLockableObject& lockable = which == 0 ? static_cast<CTVXLockableObject&>(cs) : mtx;
    auto tryLock = [&] { return which == 0 ? cs.TryLock() : mtx.TryLock(); };
    auto unlock = [&] { lockable.Unlock(); };
    CTVXLock outer(&lockable);
    {
      CTVXLock inner(&lockable);  // the owning thread may lock again
    }
    // Starts as true so that only a refused TryLock can turn it false. The attempt runs in another
    // thread because the owner would succeed through recursion, and join() makes the result
    // readable here without a race.
    bool otherGotIt = true;
    std::thread([&] {
      otherGotIt = tryLock();
      if (otherGotIt) unlock();
    }).join();
    EXPECT_FALSE(otherGotIt) << which;
    // The inner guard gave back its own level, so this release must free the lock completely for
    // the next thread.
    outer.Unlock();
    std::thread([&] {
      otherGotIt = tryLock();
      if (otherGotIt) unlock();
    }).join();
    EXPECT_TRUE(otherGotIt) << which;
  }
}

TEST(ErrorCounterTest, CountsOnlyValidNumbers) {
  // The counters are global and outlive a test, so they are cleared before and after use.
  ResetErrorCounters();
  CountError(0);
  CountError(199);
  CountError(199);
  CountError(200);
  CountError(-1);
  EXPECT_EQ(GetErrorCount(0), 1);
  EXPECT_EQ(GetErrorCount(199), 2);
  // Summing the whole array also catches a rejected number that landed in some other slot: 1 for
  // number 0 plus 2 for number 199 makes 3.
  int total = 0;
  for (auto& c : g_anErrorCounts) total += c.load();
  EXPECT_EQ(total, 3) << "200 and -1 change nothing";
  ResetErrorCounters();
  EXPECT_EQ(GetErrorCount(199), 0);
}

TEST(ErrorCounterTest, ReportFormatsTheSystemText) {
  ResetErrorCounters();
  CTVXErrorText reporter;
  reporter.ReportError(42, ENOENT);
  EXPECT_EQ(reporter.GetText(), "(42) : No such file or directory\r\n");
  EXPECT_EQ(GetErrorCount(42), 1);
  // Without a second argument the report takes errno, so it is set directly before the call, where
  // nothing else can change it. The exact match below also shows that the new text replaces the
  // old one.
  errno = EACCES;
  reporter.ReportError(7);
  EXPECT_EQ(reporter.GetText(), "(7) : Permission denied\r\n");
  // A number beyond the counters still leaves its text.
  reporter.ReportError(500, EIO);
  // rfind with position 0 can match only at the start, which makes this a prefix test; the
  // system's wording is left open.
  EXPECT_EQ(reporter.GetText().rfind("(500) : ", 0), 0u);
  EXPECT_LE(reporter.GetText().size(), CTVXErrorText::MAX_CHARACTERS);
  ResetErrorCounters();
}

}  // namespace
