#pragma once
// A disk that fills up, for the life of the object: the process may not make any file longer than
// the limit, so a write past it fails (EFBIG) as it would on a full disk. The signal the kernel
// sends for such a write is ignored meanwhile; both are put back afterwards.

#include <sys/resource.h>

#include <csignal>
#include <cstddef>

class CFileSizeLimit {
 public:
  explicit CFileSizeLimit(std::size_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &m_previous);
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_previous;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    m_bSet = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~CFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousHandler);
  }
  CFileSizeLimit(const CFileSizeLimit&) = delete;
  CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

  bool IsSet() const { return m_bSet; }

 private:
  rlimit m_previous{};
  void (*m_previousHandler)(int) = nullptr;
  bool m_bSet = false;
};
