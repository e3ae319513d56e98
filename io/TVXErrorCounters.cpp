/*
 * Turns a system error code into a numbered report, keeps it as a reporter's latest text and
 * counts that number. Each reporter's lock guards its own text. The counters are relaxed atomics
 * outside those locks, so a text and a count read together may come from different reports.
 */
#include "io/TVXErrorCounters.h"

#include <cerrno>
#include <cstdio>

#include "platform/Time.h"

std::array<std::atomic<int>, VEVIRO_ERROR_COUNTERS> g_anErrorCounts{};

CTVXErrorText g_errVeviRO;
CTVXErrorText g_errCOMPort;
CTVXErrorText g_errPollingPort;
CTVXErrorText g_errEthernet;
CTVXErrorText g_errDatagramSocket;

namespace {

// The first maxCharacters characters of UTF-8 text (a character is cut never in its middle).
std::string CutCharacters(const std::string& text, std::size_t maxCharacters) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Skipping these makes the cut fall on a lead byte: with a limit of 1, C3 A9 61 is cut at
    // index 2, keeping both bytes of the first character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continuation byte
    if (characters == maxCharacters) return text.substr(0, i);
    ++characters;
  }
  return text;
}

}  // namespace

void ResetErrorCounters() {
  for (auto& count : g_anErrorCounts) count.store(0, std::memory_order_relaxed);
}

void CountError(int number) {
  // As unsigned, -1 becomes a huge value, so one comparison rejects negatives too.
  if (static_cast<unsigned>(number) < static_cast<unsigned>(VEVIRO_ERROR_COUNTERS))
    g_anErrorCounts[static_cast<std::size_t>(number)].fetch_add(1, std::memory_order_relaxed);
}

int GetErrorCount(int number) {
  if (static_cast<unsigned>(number) >= static_cast<unsigned>(VEVIRO_ERROR_COUNTERS)) return 0;
  return g_anErrorCounts[static_cast<std::size_t>(number)].load(std::memory_order_relaxed);
}

std::string FormatErrorReport(int number, int systemError) {
  const std::string systemText = CutCharacters(SystemErrorText(systemError), 400);
  char head[32];
  std::snprintf(head, sizeof head, "(%d) : ", number);
  return head + systemText + "\r\n";
}

// errno is read here, before formatting or locking can change it.
void CTVXErrorText::ReportError(int number) { ReportError(number, errno); }

void CTVXErrorText::ReportError(int number, int systemError) {
  try {
    // Built before locking, so the lock covers only the move.
    std::string text = CutCharacters(FormatErrorReport(number, systemError), MAX_CHARACTERS);
    CTVXLock lock(&m_lock);
    m_strText = std::move(text);
  } catch (...) {
    // A report that cannot be written is lost; the count below still happens.
  }
  CountError(number);
}

std::string CTVXErrorText::GetText() const {
  CTVXLock lock(&m_lock);
  return m_strText;
}
