#pragma once
// A pseudo-terminal pair for serial tests: the code under test opens SlavePath() as its serial
// line; the test plays the far end through the master side.

#include <cstddef>
#include <string>
#include <string_view>

#include "tests/common/EventWait.h"

class Pty {
 public:
  // Opens the pair with both sides in raw mode (no echo, no line editing, no CR/LF mapping).
  // Fails the running test when the system has no pseudo-terminals left.
  Pty();
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int Master() const { return m_master; }
  const std::string& SlavePath() const { return m_slavePath; }
  // The test's own descriptor of the slave side (-1 once closed). Keeping it open keeps the master
  // readable while the code under test has not opened the line yet.
  int Slave() const { return m_slave; }
  void CloseSlave();

  // Writes all of bytes to the master side; answers false on an error, or when the line had no room
  // for kEventWaitMs.
  bool WriteMaster(std::string_view bytes);
  // Reads from the master side until count bytes arrived or timeoutMs passed; answers what came.
  std::string ReadMaster(std::size_t count, int timeoutMs = kEventWaitMs);
  // Reads whatever arrives within timeoutMs of quiet.
  std::string DrainMaster(int quietMs = 20);

 private:
  int m_master = -1;
  int m_slave = -1;
  std::string m_slavePath;
};
