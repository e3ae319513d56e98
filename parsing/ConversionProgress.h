#pragma once
// How a conversion of a log (the Data Parsing tables, RINEX) tells the one who started it what it
// is doing. The conversion calls it on its own worker thread; a window forwards each call to its
// own thread.

#include <string>

class ConversionProgress {
 public:
  virtual ~ConversionProgress() = default;
  // What the run is doing now, as the status line shows it.
  virtual void OnStatus(const std::string& text) = 0;
  // Progress of the current step, 0 to 100; called when it changes.
  virtual void OnProgress(int percent) = 0;
};
