#pragma once
// Root passes every file permission check through two capabilities. While this lives, the calling
// thread has them lowered and meets file permissions as any user does (a file of mode 000 does not
// open, whoever owns it); they stay permitted, so they are raised again at the end. Tests that run
// as root (as CI does) use it to see what an ordinary user sees.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class FilePermissionsEnforced {
 public:
  FilePermissionsEnforced() {
    if (syscall(SYS_capget, &m_header, m_saved) != 0) return;
    __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
      lowered[cap / 32].effective &= ~(1u << (cap % 32));
    m_active = syscall(SYS_capset, &m_header, lowered) == 0;
  }
  ~FilePermissionsEnforced() {
    if (m_active) syscall(SYS_capset, &m_header, m_saved);
  }
  FilePermissionsEnforced(const FilePermissionsEnforced&) = delete;
  FilePermissionsEnforced& operator=(const FilePermissionsEnforced&) = delete;
  bool Active() const { return m_active; }

 private:
  __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct m_saved[2]{};
  bool m_active = false;
};
