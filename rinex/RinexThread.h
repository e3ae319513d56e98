#pragma once
// The worker that runs one RINEX conversion off the GUI thread. It reports through the options'
// window: WM_RINEX_PROGRESS and WM_RINEX_STATUS are sent while it runs, WM_RINEX_DONE (wParam the
// RinexResult) is posted once when it ends. The window's owner keeps the worker until it has
// handled WM_RINEX_DONE, then joins it (the destructor cancels and joins a worker still running,
// so closing the program during a run ends cleanly).
//
// A confirmation shown while the run goes pauses it cooperatively: Pause before the question,
// Resume after; the run waits at its next progress step meanwhile. Cancel ends the run at its
// next step with RINEX_RESULT_CANCELLED.

#include <atomic>
#include <string>

#include "platform/Thread.h"
#include "rinex/RinexOptions.h"
#include "rinex/RinexRunControl.h"

class CRinexThread : private ConversionProgress {
 public:
  CRinexThread();
  ~CRinexThread();
  CRinexThread(const CRinexThread&) = delete;
  CRinexThread& operator=(const CRinexThread&) = delete;

  // The options the run reads; they must stay unchanged until WM_RINEX_DONE.
  void SetOptions(RinexOptions* options) { m_pOptions = options; }
  // Starts the run; false when one is already held (Join it first) or the thread cannot start.
  bool Start();
  void Cancel() { m_control.Cancel(); }
  void Pause() { m_control.Pause(); }
  void Resume() { m_control.Resume(); }
  // Waits for the run's thread to end.
  void Join() { m_thread.Join(); }
  bool IsRunning() const { return m_bRunning.load(std::memory_order_acquire); }

  // After WM_RINEX_DONE: the run's result and its report (what it skipped; why it failed).
  RinexResult GetResult() const { return m_result; }
  const RinexRunReport& GetReport() const { return m_report; }

  // The body of the thread: runs the conversion and posts WM_RINEX_DONE; answers the result.
  RinexResult Execute();

 private:
  RinexOptions* m_pOptions = nullptr;
  CRinexRunControl m_control;
  CThread m_thread;
  std::atomic<bool> m_bRunning{false};
  RinexResult m_result = RINEX_RESULT_FAILED;
  RinexRunReport m_report;
  HWND m_hWindow;

  // The run's status and progress, sent to the window.
  void OnStatus(const std::string& text) override;
  void OnProgress(int percent) override;
};
