#pragma once
// When the logging dialog switches to a new file: at a chosen local time of day, or at GPS
// midnight as the receiver's own PVT times tell it. Plain C++: the clock is passed in.

#include <ctime>
#include <string>
#include <vector>

// The local-time switch. The dialog ticks it about once a second; a tick switches when the
// rollover time of day lies after the previous tick and not after this one, so a late or skipped
// tick still switches once, and never twice for one day.
class CLocalRollover {
 public:
  // Arms the switch for a time of day (seconds after local midnight) from the moment now.
  void Start(std::time_t now, int rolloverSec);
  // True when the rollover time was passed since the previous tick. A clock that went back only
  // moves the reference.
  bool Tick(std::time_t now);
  // The first local time after t whose time of day is the rollover time.
  std::time_t NextRolloverAfter(std::time_t t) const;

 private:
  std::time_t m_tLastTick = 0;
  int m_nRolloverSec = 0;
};

// The GPS switch, fed with the time of every PVT that has a navigation solution.
class CGpsRollover {
 public:
  enum class Action {
    None,             // go on logging
    Skipped,          // the sample is not used (time ran back, or jumped a day or a week)
    OpenFirst,        // the first usable PVT while waiting: open the first file in its day folder
    SwitchPredicted,  // the next PVT falls on or after midnight: switch into that day's folder
    SwitchDay,        // this PVT is on a new day: switch into its day's folder
  };

  // What the whole process remembers between logging runs: the day of week of the last used PVT
  // and whether a GPS day folder was entered since.
  struct SDayMemory {
    int nLastGpsDay = -1;
    bool bGpsFolderChanged = false;
  };

  explicit CGpsRollover(SDayMemory& memory) : m_memory(memory) {}

  // A new logging run.
  void Reset();
  // One PVT sample (week, time of week in ms) of the message called name; waiting is true while
  // the first file is not open yet. Lines for the dialog's log go to log.
  Action Sample(int week, int towMs, bool waiting, const std::string& name, std::vector<std::string>& log);
  // The time of week of the day folder to enter for an action (the predicted next PVT for
  // SwitchPredicted), counting past the week's end into the following week. Entering a GPS folder
  // keeps the next day change from switching a second time.
  long long FolderTowMs(Action action, int towMs) const;
  void NoteGpsFolderChanged() { m_memory.bGpsFolderChanged = true; }

  int GetPvtIntervalMs() const { return m_nPvtIntervalMs; }

 private:
  SDayMemory& m_memory;
  int m_nLastWeek = -1;
  int m_nLastTowMs = -1;
  int m_nPrevTowMs = -1;
  int m_nPvtIntervalMs = 0;
};
