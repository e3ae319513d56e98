#include "rinex/RinexThread.h"

#include "platform/Window.h"
#include "rinex/RinexEngine.h"

CRinexThread::CRinexThread() { m_control.Reset(); }

CRinexThread::~CRinexThread() {
  m_control.Cancel();
  // The run may be waiting for this thread to take its progress or status; serve this thread's
  // queue until it has ended, so joining cannot deadlock.
  while (IsRunning()) {
    PumpMessages();
    WaitMessage(20);
  }
  m_thread.Join();
}

bool CRinexThread::Start() {
  if (m_thread.Joinable() || !m_pOptions) return false;
  m_control.Reset();
  m_bRunning.store(true, std::memory_order_release);
  if (!m_thread.Start([this] { Execute(); })) {
    m_bRunning.store(false, std::memory_order_release);
    return false;
  }
  return true;
}

RinexResult CRinexThread::Execute() {
  RinexOptions options = *m_pOptions;
  options.control = &m_control;
  options.progress = this;
  m_hWindow = options.window;
  m_result = ConvertToRinex(options, &m_report);
  m_pOptions->inputFile = nullptr;  // closed by the conversion
  m_bRunning.store(false, std::memory_order_release);
  if (options.window) PostMessage(options.window, WM_RINEX_DONE, static_cast<WPARAM>(m_result), 0);
  return m_result;
}

void CRinexThread::OnStatus(const std::string& text) {
  if (m_hWindow) SendMessage(m_hWindow, WM_RINEX_STATUS, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void CRinexThread::OnProgress(int percent) {
  if (m_hWindow && percent >= 1) SendMessage(m_hWindow, WM_RINEX_PROGRESS, 0, percent);
}
