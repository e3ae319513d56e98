#include "platform/UniqueFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

namespace {

constexpr int kAttempts = 100;

// Six characters that make a temporary name unlikely to be taken.
std::string UniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  static const unsigned seed = std::random_device{}();
  std::minstd_rand random(seed ^ (static_cast<unsigned>(::getpid()) << 16) ^ counter.fetch_add(1));
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix(6, ' ');
  for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
  return suffix;
}

}  // namespace

std::FILE* CreateUniqueFile(const std::string& prefix, std::string* path) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string name = prefix + UniqueSuffix();
    // 0666: the file gets the permissions of any file the user creates (the umask applies).
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "w");
    if (!file) {
      const int error = errno;
      ::close(fd);
      ::unlink(name.c_str());
      errno = error;
      return nullptr;
    }
    if (path) *path = name;
    return file;
  }
  errno = EEXIST;
  return nullptr;
}
