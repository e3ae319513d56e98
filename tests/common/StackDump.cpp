#include "tests/common/StackDump.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unwind.h>

// The handler runs in whatever a thread was doing, a lock held or memory half given back: it calls
// nothing that allocates or locks, and reaches the system by raw system calls, which neither the
// sanitizers' interceptors nor the C library's buffers stand between. ThreadSanitizer holds a
// signal for a handler it knows back until the thread reaches a point it deems safe, which a thread
// waiting for a lock or opening a pipe never reaches: the handler is set through the C library
// itself, unseen by it, so that it runs at once, and its code is left uninstrumented
// (SIGNAL_SAFE), so that it touches nothing ThreadSanitizer keeps.

#define SIGNAL_SAFE __attribute__((no_sanitize("thread")))

namespace {

constexpr std::size_t kMaxFrames = 200;

// A temporary folder's path: short, so that the handler's buffers take little of a thread's stack.
char g_folder[1024];

SIGNAL_SAFE long Call(long number, long a = 0, long b = 0, long c = 0, long d = 0) { return ::syscall(number, a, b, c, d); }

// Text built in a fixed buffer; what does not fit is cut off.
template <std::size_t kSize>
class CText {
 public:
  SIGNAL_SAFE void Add(const char* text) {
    while (*text && m_length + 1 < sizeof m_text) m_text[m_length++] = *text++;
    m_text[m_length] = '\0';
  }
  SIGNAL_SAFE void AddNumber(std::uint64_t value, unsigned base) {
    char digits[24];
    std::size_t count = 0;
    do {
      digits[count++] = "0123456789abcdef"[value % base];
      value /= base;
    } while (value > 0);
    char reversed[24];
    for (std::size_t i = 0; i < count; ++i) reversed[i] = digits[count - 1 - i];
    reversed[count] = '\0';
    Add(reversed);
  }
  SIGNAL_SAFE const char* Text() const { return m_text; }
  SIGNAL_SAFE std::size_t Length() const { return m_length; }

 private:
  char m_text[kSize] = {};
  std::size_t m_length = 0;
};

SIGNAL_SAFE void Answer(int number, siginfo_t* info, void* context);

struct SFrames {
  std::uintptr_t address[kMaxFrames];
  std::size_t count = 0;
  bool interrupted = false;
};

SIGNAL_SAFE _Unwind_Reason_Code AddFrame(_Unwind_Context* context, void* data) {
  SFrames& frames = *static_cast<SFrames*>(data);
  int exact = 0;
  const std::uintptr_t address = _Unwind_GetIPInfo(context, &exact);
  if (address == 0) return _URC_END_OF_STACK;
  // The frames inside the handler are not the thread's: drop them, down to the handler's own and,
  // when the signal came straight in, to the interrupted code (the one frame whose address is the
  // next instruction's rather than a return address). A sanitizer that holds a signal back until
  // a safe point calls the handler from there, with no signal frame between.
  if (!frames.interrupted) {
    if (_Unwind_GetRegionStart(context) == reinterpret_cast<std::uintptr_t>(&Answer)) {
      frames.count = 0;
      return _URC_NO_REASON;
    }
    if (exact) {
      frames.count = 0;
      frames.interrupted = true;
    }
  }
  if (frames.count == kMaxFrames) return _URC_END_OF_STACK;
  frames.address[frames.count++] = exact ? address : address - 1;
  return _URC_NO_REASON;
}

// Passes the signal to every other thread of the process.
SIGNAL_SAFE void AskTheOtherThreads(int number, long process, long self) {
  const long folder = Call(SYS_openat, AT_FDCWD, reinterpret_cast<long>("/proc/self/task"), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  alignas(8) char entries[4096];
  for (long got; (got = Call(SYS_getdents64, folder, reinterpret_cast<long>(entries), sizeof entries)) > 0;) {
    for (long at = 0; at < got;) {
      // struct linux_dirent64: inode (8 bytes), offset (8), record length (2), type (1), name.
      unsigned short length = 0;
      std::memcpy(&length, entries + at + 16, sizeof length);
      const char* name = entries + at + 19;
      long thread = 0;
      for (const char* digit = name; *digit >= '0' && *digit <= '9'; ++digit) thread = thread * 10 + (*digit - '0');
      if (thread > 0 && thread != self) Call(SYS_tgkill, process, thread, number);
      at += length;
    }
  }
  Call(SYS_close, folder);
}

SIGNAL_SAFE void WriteStack(long process, long self) {
  SFrames frames;
  _Unwind_Backtrace(AddFrame, &frames);
  CText<sizeof g_folder + 64> name;
  name.Add(g_folder);
  name.Add("/");
  name.AddNumber(static_cast<std::uint64_t>(process), 10);
  name.Add(".");
  name.AddNumber(static_cast<std::uint64_t>(self), 10);
  CText<sizeof g_folder + 64> part;
  part.Add(name.Text());
  part.Add(".part");
  const long file = Call(SYS_openat, AT_FDCWD, reinterpret_cast<long>(part.Text()), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) return;
  for (std::size_t i = 0; i < frames.count; ++i) {
    CText<24> line;
    line.Add("0x");
    line.AddNumber(frames.address[i], 16);
    line.Add("\n");
    Call(SYS_write, file, reinterpret_cast<long>(line.Text()), static_cast<long>(line.Length()));
  }
  Call(SYS_close, file);
  Call(SYS_renameat, AT_FDCWD, reinterpret_cast<long>(part.Text()), AT_FDCWD, reinterpret_cast<long>(name.Text()));
}

SIGNAL_SAFE void Answer(int number, siginfo_t* info, void*) {
  const int savedErrno = errno;
  const long process = Call(SYS_getpid);
  const long self = Call(SYS_gettid);
  // Sent by a thread of ours to this one: another thread was asked, and asked the rest.
  const bool passedOn = info->si_code == SI_TKILL && info->si_pid == process;
  if (!passedOn) AskTheOtherThreads(number, process, self);
  WriteStack(process, self);
  errno = savedErrno;
}

// Installs the handler as the program starts, when the folder is named.
struct SStackDumpInstaller {
  SStackDumpInstaller() {
    const char* folder = std::getenv(kStackDumpFolderVariable);
    if (!folder || !*folder || std::strlen(folder) >= sizeof g_folder) return;
    std::strcpy(g_folder, folder);
    // The unwinder finds the program's unwinding tables on its first walk: take that walk now, not
    // in the middle of whatever the handler interrupts.
    SFrames frames;
    _Unwind_Backtrace(AddFrame, &frames);
    struct sigaction action {};
    action.sa_sigaction = Answer;
    // Calls the signal interrupts start again where the system can (a read, a wait for a lock).
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    using SetAction = int (*)(int, const struct sigaction*, struct sigaction*);
    void* library = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
    const auto own = library ? reinterpret_cast<SetAction>(dlsym(library, "sigaction")) : nullptr;
    (own ? own : &sigaction)(StackDumpSignal(), &action, nullptr);
    if (library) dlclose(library);
  }
} g_installer;

}  // namespace
