// bench-links: parsing zelvior_test_support
// The Data Parsing tool's runs beside `cat` over the same log: the ASCII dump and the [PVT1B],
// [CHNLSTATUS1B] and [MEAS1B] tables. The log (about 96 MB of one receiver's output: PVT at 5 Hz,
// channel status of 10 satellites and 12 measurements at 1 Hz, NMEA and ASCII replies, values that
// vary as real ones do) is generated in a temporary folder and read from the page cache; so is a
// second log of PVT alone at 10 Hz, for the [PVT1B] table where it is all a run does. Both sides
// are timed the same way, from outside: cat and a run (this program started again to do one) are
// each a process started without a shell, its elapsed time from start to exit and its CPU time
// (user + system) as the system counts it, start-up included. Each figure is the best of several
// runs and is printed beside cat's.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "parsing/DataParsingRun.h"
#include "tests/logs/GoldenRun.h"
#include "tests/logs/LogFrames.h"

namespace {

using logframes::Bytes;

constexpr int kRuns = 5;

class BenchLog {
 public:
  // pvtOnly: the PVT messages alone (10 Hz), where the table is all the run does.
  explicit BenchLog(bool pvtOnly) {
    m_folder = std::filesystem::temp_directory_path() /
               ("zelvior_bench_tables_" + std::to_string(::getpid()) + (pvtOnly ? "_pvt" : "_mixed"));
    std::filesystem::create_directories(m_folder);
    m_path = (m_folder / "day.dat").string();
    std::FILE* f = std::fopen(m_path.c_str(), "wb");
    std::mt19937 random(7);
    auto uniform = [&random](int lo, int hi) { return lo + static_cast<int>(random() % static_cast<unsigned>(hi - lo + 1)); };
    const std::size_t target = 96u << 20;
    for (std::uint32_t second = 0; m_size < target; ++second) {
      const std::uint32_t ms = 345600000u + second * 1000u;
      Bytes epoch;
      for (std::uint32_t tenth = 0; tenth < 10; tenth += pvtOnly ? 1 : 2) {
        logframes::PvtCompact pvt;
        pvt.latDev = static_cast<std::uint16_t>(uniform(50, 900));
        pvt.lonDev = static_cast<std::uint16_t>(uniform(50, 900));
        pvt.nVel = static_cast<std::int32_t>(uniform(-3000, 3000));
        logframes::Append(epoch, logframes::PvtCompactFrame(2300, ms + tenth * 100, pvt));
      }
      if (pvtOnly) {
        std::fwrite(epoch.data(), 1, epoch.size(), f);
        m_size += epoch.size();
        continue;
      }
      logframes::ChnlStatus chnl;
      for (int s = 0; s < 10; ++s) {
        logframes::ChnlSat sat;
        sat.prn = static_cast<std::uint8_t>(s * 3 + 1);
        sat.azimuth = static_cast<std::uint16_t>(uniform(0, 359));
        sat.elevation = static_cast<std::uint8_t>(uniform(5, 89));
        logframes::ChnlChannel channel;
        channel.number = static_cast<std::uint8_t>(s + 1);
        channel.cn0 = static_cast<std::uint8_t>(uniform(120, 210));
        channel.costas = static_cast<std::int8_t>(uniform(-100, 100));
        sat.channels.push_back(channel);
        chnl.sats.push_back(sat);
      }
      logframes::Append(epoch, logframes::ChnlStatusFullFrame(2300, ms, chnl));
      std::vector<logframes::MeasFullBlock> blocks;
      for (int b = 0; b < 12; ++b) {
        logframes::MeasFullBlock block;
        block.channel = static_cast<std::uint8_t>(b + 1);
        block.prn = static_cast<std::uint8_t>(b * 3 + 1);
        block.costas = static_cast<std::uint8_t>(uniform(60, 100));
        block.cn0 = static_cast<std::uint8_t>(uniform(30, 52));
        block.pseudorange = static_cast<std::uint32_t>(uniform(2000000000, 2147483000));
        block.phase = uniform(-2000000000, 2000000000);
        blocks.push_back(block);
      }
      logframes::Append(epoch, logframes::MeasFullFrame(2300, ms, blocks));
      logframes::Append(epoch, std::string("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"));
      if (second % 10 == 0) logframes::Append(epoch, std::string("[VERSION]FW 3.14,BOOT 2.0\r\n[OK]\r\n"));
      std::fwrite(epoch.data(), 1, epoch.size(), f);
      m_size += epoch.size();
    }
    std::fclose(f);
  }
  ~BenchLog() { std::filesystem::remove_all(m_folder); }
  const std::string& Path() const { return m_path; }
  const std::filesystem::path& Folder() const { return m_folder; }
  std::size_t Size() const { return m_size; }

 private:
  std::filesystem::path m_folder;
  std::string m_path;
  std::size_t m_size = 0;
};

double WallSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

// The best CPU and elapsed times of several runs.
struct Times {
  double cpu = 1e30;
  double wall = 1e30;
};

// The best times of kRuns runs of a program (a path, or a name found on PATH) with its output to
// /dev/null, each after prepare().
template <typename Prepare>
Times ProcessTimes(const std::vector<std::string>& arguments, Prepare prepare) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  Times best;
  for (int i = 0; i < kRuns; ++i) {
    prepare();
    const double wall = WallSeconds();
    pid_t pid = -1;
    int status = 0;
    rusage usage{};
    if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0 ||
        ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "%s failed\n", argv[0]);
    }
    best.wall = std::min(best.wall, WallSeconds() - wall);
    best.cpu = std::min(best.cpu, static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
  }
  ::posix_spawn_file_actions_destroy(&actions);
  return best;
}

// cat copying the log to /dev/null.
Times CatTimes(const BenchLog& log) {
  return ProcessTimes({"cat", log.Path()}, [] {});
}

// A Data Parsing run of one row (the ASCII row with VERSION), in this process: what a process
// started with kRunArgument does.
bool RunOnce(const std::string& path, int row) {
  DumperRegistry registry;
  golden::WaitingObserver observer;
  DataParsingRun run(registry, observer);
  DataParsingOptions options;
  options.inputFile = path;
  options.checkedRows[static_cast<std::size_t>(row)] = true;
  options.asciiMnemonic = "VERSION";
  options.truth = "480600:1133600:520";
  const bool ok = run.StartDump(options).empty() && observer.Wait().empty();
  run.Join();
  return ok;
}

constexpr const char* kRunArgument = "--run";

// The same run, each time in a process of its own.
Times RunTimes(const BenchLog& log, int row) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  return ProcessTimes({self, kRunArgument, log.Path(), std::to_string(row)}, [&log] {
    // Each run writes a new table, as a first conversion of a log does, not over the last one.
    for (const auto& entry : std::filesystem::directory_iterator(log.Folder())) {
      if (entry.path().extension() == ".txt") std::filesystem::remove(entry.path());
    }
  });
}

void Report(const char* title, const BenchLog& log, std::initializer_list<std::pair<const char*, int>> runs) {
  const double mb = static_cast<double>(log.Size()) / 1e6;
  const Times cat = CatTimes(log);
  std::printf("%s: %.1f MB; best of %d runs, warm cache\n", title, mb, kRuns);
  std::printf("%-14s %9s %9s %9s %11s %11s\n", "run", "CPU s", "wall s", "MB/s", "CPU vs cat", "wall vs cat");
  std::printf("%-14s %9.3f %9.3f %9.0f\n", "cat", cat.cpu, cat.wall, mb / cat.wall);
  for (const auto& [name, row] : runs) {
    const Times t = RunTimes(log, row);
    std::printf("%-14s %9.3f %9.3f %9.0f %8s1/%.1f %8s1/%.1f\n", name, t.cpu, t.wall, mb / t.wall, "", t.cpu / cat.cpu, "",
                t.wall / cat.wall);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], kRunArgument) == 0) return RunOnce(argv[2], std::atoi(argv[3])) ? 0 : 1;
  Report("mixed log", BenchLog(false),
         {{"ASCII VERSION", DumperRegistry::ASCII_ROW}, {"PVT1B", 0}, {"CHNLSTATUS1B", 1}, {"MEAS1B", 5}});
  Report("PVT log", BenchLog(true), {{"PVT1B", 0}});
  return 0;
}
