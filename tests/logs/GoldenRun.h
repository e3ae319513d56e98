#pragma once
// The golden logs' names and the run that writes every table kind of one log beside it: every
// row of the Data Parsing list, the ASCII row with the mnemonic VERSION, no options.

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "parsing/DataParsingRun.h"
#include "tests/common/EventWait.h"

namespace golden {

inline const std::vector<std::string> kLogNames = {"mixed", "rollover", "empty"};

// Keeps a run's notices and lets a thread wait for the run's end.
class WaitingObserver : public DataParsingObserver {
 public:
  void OnStatus(const std::string&) override { Moved(); }
  void OnProgress(int) override { Moved(); }
  void OnScanCells(int, const std::string&, const std::string&, const std::string&) override {}
  void OnNotice(const std::string& text) override {
    std::lock_guard lock(m_mutex);
    m_notices.push_back(text);
  }
  void OnFinished() override {
    std::lock_guard lock(m_mutex);
    m_bFinished = true;
  }
  // The run's notices once it ended; one notice of the wait's own when it did not end. A run takes
  // as long as the machine makes it: it is waited for while it tells of its way.
  std::vector<std::string> Wait() {
    const ::testing::AssertionResult ended = WaitWhileMoving(
        [this] {
          std::lock_guard lock(m_mutex);
          return m_bFinished;
        },
        [this] {
          std::lock_guard lock(m_mutex);
          return m_nMoves;
        },
        "the run's statuses and progress");
    if (!ended) return {"the run did not end: " + std::string(ended.message())};
    std::lock_guard lock(m_mutex);
    m_bFinished = false;
    return std::exchange(m_notices, {});
  }

 private:
  void Moved() {
    std::lock_guard lock(m_mutex);
    ++m_nMoves;
  }

  std::mutex m_mutex;
  bool m_bFinished = false;
  std::uint64_t m_nMoves = 0;
  std::vector<std::string> m_notices;
};

// The notices a run of every kind over the golden log gives: none, but for the log that holds no
// receiver message, which makes no table.
inline std::vector<std::string> ExpectedNotices(const std::string& name, const std::string& logPath) {
  if (name != "empty") return {};
  return {"No receiver message was found in " + logPath + "."};
}

// Writes every table of the log beside it; answers the notices of the run.
inline std::vector<std::string> RunEveryKind(const std::string& logPath) {
  DumperRegistry registry;
  WaitingObserver observer;
  DataParsingRun run(registry, observer);
  DataParsingOptions options;
  options.inputFile = logPath;
  options.checkedRows.fill(true);
  options.asciiMnemonic = "VERSION";
  const std::string refusal = run.StartDump(options);
  if (!refusal.empty()) return {refusal};
  std::vector<std::string> notices = observer.Wait();
  run.Stop();  // one that ended is not touched by it
  run.Join();
  return notices;
}

}  // namespace golden
