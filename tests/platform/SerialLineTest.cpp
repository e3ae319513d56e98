#include "platform/SerialLine.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <string>

#include "platform/Thread.h"
#include "platform/Time.h"
#include "tests/common/Pty.h"
#include "tests/common/TempDir.h"

namespace {

std::string ReadLine(CSerialLine& line, std::size_t count, int timeoutMs = kEventWaitMs) {
  std::string result;
  const auto deadline = GetTickCount64() + static_cast<std::uint64_t>(timeoutMs);
  while (result.size() < count && GetTickCount64() < deadline) {
    int error = 0;
    const auto waited = line.WaitReadable(static_cast<int>(deadline - GetTickCount64()), error);
    if (waited != WaitResult::Ready) break;
    char buffer[256];
    std::size_t got = 0;
    EXPECT_EQ(line.Read(buffer, sizeof buffer, got), 0);
    result.append(buffer, got);
  }
  return result;
}

TEST(SerialLine, RoundTripOverAPseudoTerminalAtANonStandardRate) {
  Pty pty;
  CSerialLine line;
  ASSERT_EQ(line.Open(pty.SlavePath()), 0);
  EXPECT_TRUE(line.IsOpen());
  ASSERT_EQ(line.SetLine(250000, SerialParity::None), 0) << SystemErrorText(line.SetLine(250000));
  int rate = 0;
  ASSERT_EQ(line.GetBaudRate(rate), 0);
  EXPECT_EQ(rate, 250000) << "the rate went through termios2 untouched";

  const std::string command = "[OUTPUT]PVT1B,ONCE\r\n";
  std::size_t written = 0;
  ASSERT_EQ(line.WriteAll(command.data(), command.size(), written, kEventWaitMs), 0);
  EXPECT_EQ(written, command.size());
  EXPECT_EQ(pty.ReadMaster(command.size()), command) << "raw mode: CR LF arrive as sent";

  std::string reply = "[PVT1B]";
  reply += std::string("\x00\x99\x66\r\n\x11\x13\xff", 9);  // binary, flow-control and line-end bytes
  ASSERT_TRUE(pty.WriteMaster(reply));
  EXPECT_EQ(ReadLine(line, reply.size()), reply);
}

TEST(SerialLine, ParityAndStandardRatesAreAccepted) {
  Pty pty;
  CSerialLine line;
  ASSERT_EQ(line.Open(pty.SlavePath()), 0);
  for (const auto parity : {SerialParity::Even, SerialParity::Odd, SerialParity::None}) {
    for (const int baud : {4800, 9600, 115200, 460800, 921600}) {
      EXPECT_EQ(line.SetLine(baud, parity), 0) << baud;
      int rate = 0;
      line.GetBaudRate(rate);
      EXPECT_EQ(rate, baud);
    }
  }
  EXPECT_EQ(line.SetLine(0), EINVAL);
  EXPECT_EQ(line.SetLine(-9600), EINVAL);
}

TEST(SerialLine, OpenIsExclusiveAndRefusesWhatIsNoTerminal) {
  Pty pty;
  CSerialLine first, second;
  ASSERT_EQ(first.Open(pty.SlavePath()), 0);
  EXPECT_EQ(first.Open(pty.SlavePath()), EALREADY);
  EXPECT_EQ(second.Open(pty.SlavePath()), EBUSY);
  first.Close();
  EXPECT_EQ(second.Open(pty.SlavePath()), 0) << "free again once closed";

  TempDir dir;
  CSerialLine other;
  EXPECT_EQ(other.Open(dir.WriteFile("log.dat", "x").string()), ENOTTY);
  EXPECT_EQ(other.Open((dir.Path() / "missing").string()), ENOENT);
  EXPECT_FALSE(other.IsOpen());
}

TEST(SerialLine, ModemLinesAndBreakOnAPseudoTerminalAreReportedNotCrashed) {
  Pty pty;
  CSerialLine line;
  ASSERT_EQ(line.Open(pty.SlavePath()), 0);
  ModemLines lines;
  const int status = line.GetModemLines(lines);
  EXPECT_TRUE(status == 0 || status == ENOTSUP) << SystemErrorText(status);
  for (const int result : {line.SetDtr(true), line.SetDtr(false), line.SetRts(true), line.SetRts(false),
                           line.SetBreak(true), line.SetBreak(false), line.SendBreak()}) {
    EXPECT_TRUE(result == 0 || result == ENOTSUP) << SystemErrorText(result);
  }
  EXPECT_EQ(line.SetLine(115200), 0) << "the line still works";
}

TEST(SerialLine, PurgeDiscardsWhatWaits) {
  Pty pty;
  CSerialLine line;
  ASSERT_EQ(line.Open(pty.SlavePath()), 0);
  ASSERT_EQ(line.SetLine(115200), 0);
  ASSERT_TRUE(pty.WriteMaster("stale bytes"));
  int error = 0;
  ASSERT_EQ(line.WaitReadable(kEventWaitMs, error), WaitResult::Ready);
  EXPECT_EQ(line.Purge(), 0);
  char buffer[64];
  std::size_t got = 99;
  EXPECT_EQ(line.Read(buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(line.WaitReadable(0, error), WaitResult::TimedOut);
}

TEST(SerialLine, AStoppedReaderWakesAtOnce) {
  Pty pty;
  CSerialLine line;
  ASSERT_EQ(line.Open(pty.SlavePath()), 0);
  std::atomic<int> result{-1};
  std::atomic<bool> waiting{false};
  {
    // Nothing arrives on the line: only the wake-up can end the wait before its time is out.
    CThread reader([&] {
      int error = 0;
      waiting = true;
      result = static_cast<int>(line.WaitReadable(kEventWaitMs, error));
    });
    while (!waiting) std::this_thread::yield();
    line.Wake();
    reader.Join();
  }
  EXPECT_EQ(result, static_cast<int>(WaitResult::Woken)) << "the wake-up did not end the reader's wait";
  int error = 0;
  EXPECT_EQ(line.WaitReadable(0, error), WaitResult::TimedOut) << "the wake-up was used up";
  line.Wake();
  EXPECT_EQ(line.WaitWritable(kEventWaitMs, error), WaitResult::Woken) << "a wake-up before the wait counts too";
  std::size_t written = 0;
  line.Wake();
  EXPECT_EQ(line.WriteAll("x", 1, written, 1000), 0) << "room at once: no wait to cut short";
  EXPECT_EQ(line.WaitWritable(kEventWaitMs, error), WaitResult::Woken);
}

TEST(SerialLine, AWriteWaitingForRoomEndsOnlyWhenTheWakeUpAsksToStop) {
  Pty pty;
  CSerialLine line;
  ASSERT_EQ(line.Open(pty.SlavePath()), 0);
  ASSERT_EQ(line.SetLine(115200), 0);

  // More than the driver holds, so the write has to wait for room. A wake-up that means "more
  // work queued" lets the write go on; it finishes once room comes.
  std::atomic<bool> stop{false};
  std::atomic<int> asked{0};
  std::atomic<int> result{-1};
  const std::string payload(256 << 10, 'p');
  std::size_t written = 0;
  {
    CThread writer([&] {
      result = line.WriteAll(payload.data(), payload.size(), written, kEventWaitMs, [&] {
        ++asked;
        return stop.load();
      });
    });
    line.Wake();
    const auto deadline = GetTickCount64() + kEventWaitMs;
    while (asked == 0 && GetTickCount64() < deadline) std::this_thread::yield();
    EXPECT_EQ(asked, 1) << "the wake-up was put to the caller";
    // The write goes on for as long as the line takes its bytes, however slowly.
    std::string drained;
    CProgressWatch watch([&] { return drained.size(); }, "the bytes drained from the line", kEventWaitMs);
    while (result == -1 && !watch.Stalled()) drained += pty.DrainMaster(5);
    EXPECT_NE(result, -1) << watch.Stall().message();
    writer.Join();
    // The writer is done once the driver took the last bytes; they reach the far end after.
    if (drained.size() < payload.size()) drained += pty.ReadMaster(payload.size() - drained.size());
    EXPECT_EQ(drained, payload);
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(written, payload.size());

  // A wake-up that asks to stop ends the wait at once with what went out so far.
  stop = true;
  line.Wake();
  EXPECT_EQ(line.WriteAll(payload.data(), payload.size(), written, 10000, [&] { return stop.load(); }), ECANCELED);
  EXPECT_LT(written, payload.size());
  // Without a question every wake-up stops it, as before.
  line.Wake();
  EXPECT_EQ(line.WriteAll(payload.data(), payload.size(), written, 10000), ECANCELED);
  EXPECT_EQ(line.WriteAll(payload.data(), payload.size(), written, 50), ETIMEDOUT);
}

// A line that drains slowly takes longer than the write's allowance in all, yet takes bytes well
// within it each time: the write goes on, since only a line that takes nothing for the whole
// allowance has failed. (The far end pauses between its reads, so the write lasts at least that.)
// The allowance is what the far end's reader may be held up for: it scales with the build, and so
// do the pauses.
TEST(SerialLine, AWriteKeepsItsAllowanceWhileTheLineDrainsSlowly) {
  Pty pty;
  CSerialLine line;
  ASSERT_EQ(line.Open(pty.SlavePath()), 0);
  ASSERT_EQ(line.SetLine(115200), 0);
  constexpr int kAllowanceMs = 2000 * kBuildTimeScale;
  const std::string payload(512 << 10, 'd');
  std::atomic<int> result{-1};
  std::size_t written = 0;
  std::string drained;
  const auto start = std::chrono::steady_clock::now();
  {
    CThread writer([&] { result = line.WriteAll(payload.data(), payload.size(), written, kAllowanceMs); });
    while (drained.size() < payload.size()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kAllowanceMs / 40));
      const std::string chunk = pty.ReadMaster(std::min<std::size_t>(8 << 10, payload.size() - drained.size()));
      if (chunk.empty()) break;
      drained += chunk;
    }
    writer.Join();
  }
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result, 0) << "the write gave up while the line still took bytes";
  EXPECT_EQ(written, payload.size());
  EXPECT_EQ(drained, payload);
  EXPECT_GT(took, std::chrono::milliseconds(kAllowanceMs)) << "the line drained faster than the case needs";
}

TEST(SerialLine, AWakeUpReachesAThreadWithoutAnOpenLine) {
  CSerialLine line;
  EXPECT_EQ(line.WaitWake(0), WaitResult::TimedOut);
  line.Wake();
  EXPECT_EQ(line.WaitWake(kEventWaitMs), WaitResult::Woken);
  Pty pty;
  ASSERT_EQ(line.Open(pty.SlavePath()), 0);
  ASSERT_TRUE(pty.WriteMaster("data"));
  int error = 0;
  ASSERT_EQ(line.WaitReadable(kEventWaitMs, error), WaitResult::Ready);
  EXPECT_EQ(line.WaitWake(10), WaitResult::TimedOut) << "input is not a wake-up";
  EXPECT_EQ(line.Close(), 0);
  EXPECT_EQ(line.Close(), 0) << "closing twice is harmless";
}

TEST(SerialLine, ClosedLineAnswersBadDescriptor) {
  CSerialLine line;
  char buffer[4];
  std::size_t n = 0;
  int error = 0;
  ModemLines lines;
  int rate = 0;
  EXPECT_EQ(line.SetLine(9600), EBADF);
  EXPECT_EQ(line.Read(buffer, sizeof buffer, n), EBADF);
  EXPECT_EQ(line.Write("x", 1, n), EBADF);
  EXPECT_EQ(line.Purge(), EBADF);
  EXPECT_EQ(line.GetModemLines(lines), EBADF);
  EXPECT_EQ(line.GetBaudRate(rate), EBADF);
  EXPECT_EQ(line.WaitReadable(0, error), WaitResult::Error);
  EXPECT_EQ(error, EBADF);
}

TEST(SerialLine, FarEndGoneIsAnErrorNotASpin) {
  auto pty = std::make_unique<Pty>();
  CSerialLine line;
  ASSERT_EQ(line.Open(pty->SlavePath()), 0);
  pty.reset();
  // The hang-up shows either in the wait or in the read it lets through; it never looks like
  // "readable, but nothing there" forever.
  int error = 0;
  const WaitResult waited = line.WaitReadable(kEventWaitMs, error);
  if (waited == WaitResult::Ready) {
    char buffer[16];
    std::size_t got = 0;
    error = line.Read(buffer, sizeof buffer, got);
  } else {
    EXPECT_EQ(waited, WaitResult::Error);
  }
  EXPECT_EQ(error, EIO);
}

}  // namespace
