#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "rinex/RinexThread.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/TempDir.h"
#include "tests/rinex/RinexLogBuilder.h"

using namespace rinextest;

namespace {

std::string LongLog(int epochs) { return OneSecondGpsLog(epochs, kWeek, kT0); }

// The dialog's side: a window on the test thread that records the run's messages and may act on
// them while the worker waits.
class RunWindow {
 public:
  RunWindow()
      : m_hWnd(CreateWindowHandle([this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
          if (message == WM_RINEX_STATUS) statuses.push_back(reinterpret_cast<const char*>(lParam));
          if (message == WM_RINEX_PROGRESS) progress.push_back(static_cast<int>(lParam));
          if (message == WM_RINEX_DONE) done.push_back(static_cast<int>(wParam));
          if (message == WM_RINEX_STATUS && onStatus) onStatus();
          return 0;
        })) {}
  ~RunWindow() { DestroyWindowHandle(m_hWnd); }
  HWND Handle() const { return m_hWnd; }

  // Pumps until the run told of its end: a run takes as long as the machine makes it, so it is
  // waited for while its statuses and progress come.
  ::testing::AssertionResult Ended() {
    return PumpWhileMoving([this] { return !done.empty(); }, [this] { return statuses.size() + progress.size(); },
                           "the run's statuses and progress");
  }

  std::vector<std::string> statuses;
  std::vector<int> progress;
  std::vector<int> done;
  std::function<void()> onStatus;

 private:
  HWND m_hWnd;
};

class RinexThreadTest : public TempDirTest {
 protected:
  RinexOptions Options(HWND window, const std::string& log) {
    const auto path = tempDir.WriteFile("RUN.LOG", log);
    RinexOptions o;
    o.window = window;
    o.inputFile = std::fopen(path.c_str(), "rb");
    o.inputPath = path.string();
    o.outputStemDirectory = tempDir.Path().string() + "/";
    o.inputTitle = "RUN";
    return o;
  }

  // Starts a run of the given log that pauses, as a confirmation box would, while the worker
  // waits for its first status to be taken; answers once that status arrived.
  void StartPausedAtFirstStatus(RunWindow& window, CRinexThread& thread, RinexOptions& options, int epochs) {
    options = Options(window.Handle(), LongLog(epochs));
    thread.SetOptions(&options);
    window.onStatus = [&window, &thread] {
      if (window.statuses.size() == 1) thread.Pause();
    };
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(PumpUntil([&] { return !window.statuses.empty(); })) << "the run told no status";
  }
};

}  // namespace

TEST_F(RinexThreadTest, RunReportsStatusProgressAndOneEnd) {
  RunWindow window;
  RinexOptions options = Options(window.Handle(), LongLog(600));
  CRinexThread thread;
  thread.SetOptions(&options);
  ASSERT_TRUE(thread.Start());
  EXPECT_FALSE(thread.Start());  // one run at a time
  ASSERT_TRUE(window.Ended()) << "the run did not end";
  thread.Join();
  EXPECT_EQ(window.done, std::vector<int>{RINEX_RESULT_COMPLETED});
  EXPECT_EQ(thread.GetResult(), RINEX_RESULT_COMPLETED);
  EXPECT_EQ(window.statuses, (std::vector<std::string>{"1/3. scanning for header data", "2/3. scanning for Ephemeris ID data",
                                                       "3/3. scanning for Measurement data"}));
  ASSERT_FALSE(window.progress.empty());
  for (int p : window.progress) {
    EXPECT_GE(p, 1);
    EXPECT_LE(p, 100);
  }
  EXPECT_EQ(window.progress.back(), 100);
  EXPECT_EQ(options.inputFile, nullptr);  // the run closed it
  EXPECT_TRUE(std::filesystem::exists(tempDir.File("RUN_0390.24O")));
}

TEST_F(RinexThreadTest, PausedRunWaitsThenCancelEndsItOnce) {
  RunWindow window;
  RinexOptions options;
  CRinexThread thread;
  StartPausedAtFirstStatus(window, thread, options, 300);
  // Paused: nothing more arrives while the test looks for a moment (on a slower machine the look
  // proves less, it never fails).
  PumpUntil([] { return false; }, 200);
  EXPECT_EQ(window.statuses.size(), 1u);
  EXPECT_TRUE(window.done.empty());
  EXPECT_TRUE(thread.IsRunning());
  thread.Cancel();
  thread.Resume();
  ASSERT_TRUE(window.Ended()) << "the run did not end";
  thread.Join();
  ASSERT_TRUE(PumpPosted());  // whatever the run posted before it ended
  EXPECT_EQ(window.done, std::vector<int>{RINEX_RESULT_CANCELLED});
  EXPECT_EQ(window.statuses.size(), 1u);
}

TEST_F(RinexThreadTest, ARunCancelledWhileWritingLeavesNothingBehind) {
  RunWindow window;
  RinexOptions options = Options(window.Handle(), LongLog(300));
  CRinexThread thread;
  thread.SetOptions(&options);
  // Paused as the writing passes begin: the files exist, under their temporary names.
  window.onStatus = [&window, &thread] {
    if (window.statuses.size() == 2) thread.Pause();
  };
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(PumpUntil([&] { return window.statuses.size() == 2; })) << window.statuses.size() << " statuses";
  EXPECT_GT(std::distance(std::filesystem::directory_iterator(tempDir.Path()), std::filesystem::directory_iterator()), 1);
  thread.Cancel();
  thread.Resume();
  ASSERT_TRUE(window.Ended()) << "the run did not end";
  thread.Join();
  EXPECT_EQ(window.done, std::vector<int>{RINEX_RESULT_CANCELLED});
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(tempDir.Path())) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"RUN.LOG"});
}

TEST_F(RinexThreadTest, ResumedRunCompletes) {
  RunWindow window;
  RinexOptions options;
  CRinexThread thread;
  StartPausedAtFirstStatus(window, thread, options, 50);
  thread.Resume();
  ASSERT_TRUE(window.Ended()) << "the run did not end";
  thread.Join();
  EXPECT_EQ(window.done, std::vector<int>{RINEX_RESULT_COMPLETED});
}

TEST_F(RinexThreadTest, DestroyingTheWorkerDuringARunCancelsAndJoins) {
  RunWindow window;
  RinexOptions options = Options(window.Handle(), LongLog(300));
  auto thread = std::make_unique<CRinexThread>();
  thread->SetOptions(&options);
  std::atomic<bool> paused{false};
  window.onStatus = [&] {
    thread->Pause();
    paused = true;
  };
  ASSERT_TRUE(thread->Start());
  ASSERT_TRUE(PumpUntil([&] { return paused.load(); })) << "the run was never paused";
  thread.reset();  // as when the program closes during a run: no hang, the files are closed
  ASSERT_TRUE(PumpPosted());  // whatever the run posted before it ended
  EXPECT_LE(window.done.size(), 1u);
  if (!window.done.empty()) {
    EXPECT_EQ(window.done[0], RINEX_RESULT_CANCELLED);
  }
}

TEST_F(RinexThreadTest, FailureTextOfAFailedRun) {
  RunWindow window;
  RinexOptions options = Options(window.Handle(), "no frames at all");
  CRinexThread thread;
  thread.SetOptions(&options);
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(window.Ended()) << "the run did not end";
  thread.Join();
  EXPECT_EQ(window.done, std::vector<int>{RINEX_RESULT_FAILED});
  EXPECT_EQ(thread.GetReport().failure, "No GPS measurements were found in " + options.inputPath + ".");
}
