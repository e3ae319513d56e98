/*
 * Builds S-record text and drives a loader against the simulated receiver. Data records come from
 * the srec_cat program, which must be on the path, while information records and odd record types
 * are put together by hand. CLoaderLine counts the bytes it writes and reads, and ReadSettled
 * holds these counts against the receiver's own to tell silence from slowness. RunOnTestClock
 * rests on that: it hands packets to the loader while there are some, and moves the clock only
 * once the line has settled, so a run doesn't depend on the machine's speed.
 */
#include "LoaderTestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "platform/SerialLineSettings.h"
#include "tests/simreceiver/SimReceiver.h"

namespace {

// mkstemp creates the file and writes the chosen name over the X's in pattern, so the name is
// taken from then on. Only the path is kept: the caller opens the file again and has to remove it.
std::string TempPath(const char* stem) {
  std::string pattern = std::string(::testing::TempDir()) + stem + "XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd >= 0) ::close(fd);
  return pattern;
}

std::string RunSrecCat(const std::vector<std::uint8_t>& bytes, std::uint32_t address, int recordBytes, bool crlf,
                       bool withS7) {
  // The inner block closes the stream, so all bytes are on disk before srec_cat opens the file.
  const std::string input = TempPath("srec_in");
  {
    std::ofstream out(input, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  char command[512];
  std::snprintf(command, sizeof command,
                "srec_cat '%s' -binary -offset 0x%X -o - -Motorola -address-length=4 -obs=%d -line-termination=%s "
                "-disable=header -disable=data-count",
                input.c_str(), address, recordBytes, crlf ? "crlf" : "nl");
  std::string full = command;
  if (withS7) full += " -execution-start-address=" + std::to_string(address);
  std::string text;
  if (std::FILE* pipe = ::popen(full.c_str(), "r")) {
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) text.append(buffer.data(), n);
    ::pclose(pipe);
  }
  std::remove(input.c_str());
  // A missing srec_cat shows up here as empty output and fails the test, but the empty text is
  // still returned.
  EXPECT_FALSE(text.empty()) << "srec_cat made nothing: " << full;
  return text;
}

}  // namespace

std::vector<std::uint8_t> PatternBytes(std::size_t count, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(count);
  // With seed 0, byte 250 is 250, byte 251 is 0 again and byte 256 is 5, so data misplaced by 256
  // bytes doesn't match.
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>((i + seed) % 251);
  return bytes;
}

std::string SRecordsOf(const std::vector<std::uint8_t>& bytes, std::uint32_t address, int recordBytes, bool crlf) {
  return RunSrecCat(bytes, address, recordBytes, crlf, true);
}

std::string S3RecordsOf(const std::vector<std::uint8_t>& bytes, std::uint32_t address, int recordBytes, bool crlf) {
  return RunSrecCat(bytes, address, recordBytes, crlf, false);
}

std::string LfRecordsInRuns(const std::vector<std::uint8_t>& bytes, std::uint32_t address,
                            const std::vector<std::pair<std::size_t, int>>& runs) {
  std::string text;
  std::size_t at = 0;
  for (const auto& [count, recordBytes] : runs) {
    // The counts of all runs together must not exceed bytes.size(), as the iterators aren't
    // checked; bytes beyond the last run are left out.
    const std::vector<std::uint8_t> run(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + count));
    text += S3RecordsOf(run, address + static_cast<std::uint32_t>(at), recordBytes, false);
    at += count;
  }
  std::string s7 = SRecordLine(7, address, {});
  // SRecordLine ends its line in CR LF, so exactly the last two characters give way to LF.
  return text + s7.replace(s7.size() - 2, 2, "\n");
}

std::string SRecordLine(int type, std::uint32_t address, const std::vector<std::uint8_t>& data) {
  // Types 4, 5 and 6 get no address bytes, so their address argument is ignored and the data
  // follows the count directly.
  const int addressBytes = type == 0 || type == 1 || type == 9 ? 2 : type == 2 || type == 8 ? 3 : type == 3 || type == 7 ? 4 : 0;
  std::vector<std::uint8_t> bytes;
  // The count covers address, data and checksum. Type 7 at 0x2000 without data has count 5;
  // 05+00+00+20+00 is 25 hex, its complement DA, and the line reads S70500002000DA.
  bytes.push_back(static_cast<std::uint8_t>(addressBytes + data.size() + 1));
  for (int i = addressBytes - 1; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
  bytes.insert(bytes.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (const std::uint8_t b : bytes) sum += b;
  bytes.push_back(static_cast<std::uint8_t>(~sum));
  // The buffer holds 148 bytes in hex after the type, so with four address bytes the data may be
  // at most 142 bytes long.
  char line[300];
  int n = std::snprintf(line, sizeof line, "S%X", type);
  for (const std::uint8_t b : bytes) n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02X", b);
  return std::string(line) + "\r\n";
}

std::vector<std::uint8_t> SwInfoBlock(const SSwInfoFields& f) {
  std::vector<std::uint8_t> block(64, 0);
  // The pointer goes in high byte first: 0xFFF7FFFC becomes FF F7 FF FC.
  for (int i = 0; i < 4; ++i) block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(f.crcPointer >> (24 - 8 * i));
  block[4] = f.version[0];
  block[5] = f.version[1];
  block[6] = f.version[2];
  block[7] = f.softwareType;
  // The texts are cut to 11, 11 and 27 bytes, so the bytes at 19, 31 and 63 stay zero and end
  // them. The fourth version number sits apart from the other three, at 33.
  std::copy(f.date.begin(), f.date.begin() + static_cast<long>(std::min<std::size_t>(f.date.size(), 11)), block.begin() + 8);
  std::copy(f.time.begin(), f.time.begin() + static_cast<long>(std::min<std::size_t>(f.time.size(), 11)), block.begin() + 20);
  block[32] = f.productType;
  block[33] = f.version[3];
  block[35] = f.printSelector;
  std::copy(f.product.begin(), f.product.begin() + static_cast<long>(std::min<std::size_t>(f.product.size(), 27)),
            block.begin() + 36);
  return block;
}

std::string SwInfoRecords(const SSwInfoFields& fields) {
  const std::string marker = "TVX SWINFO VER 001";
  std::vector<std::uint8_t> markerData(marker.begin(), marker.end());
  markerData.push_back(0);
  std::string text = SRecordLine(0, 0, markerData);
  const std::vector<std::uint8_t> block = SwInfoBlock(fields);
  // The 64 bytes split into 22, 22 and 20, so with the marker an image starts with four S0
  // records. Tests that look up the nth S0 count on this.
  for (std::size_t at = 0; at < block.size(); at += 22) {
    const std::size_t n = std::min<std::size_t>(22, block.size() - at);
    text += SRecordLine(0, 0, std::vector<std::uint8_t>(block.begin() + static_cast<long>(at),
                                                        block.begin() + static_cast<long>(at + n)));
  }
  return text;
}

CTempSRecordFile::CTempSRecordFile(const std::string& text) : m_path(TempPath("srec")) {
  {
    // The stream must be closed before the file is opened for reading, or the reader could miss
    // buffered text. Binary mode keeps the line ends as given.
    std::ofstream out(m_path, std::ios::binary);
    out << text;
  }
  m_file = std::fopen(m_path.c_str(), "rb");
}

CTempSRecordFile::~CTempSRecordFile() {
  if (m_file) std::fclose(m_file);
  std::remove(m_path.c_str());
}

CLoaderLine::CLoaderLine(const std::string& path, int baud) {
  m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(m_fd, 0) << path;
  SetBaud(baud);
}

CLoaderLine::CLoaderLine(std::uint16_t tcpPort) : m_bSerial(false) {
  // The socket is still blocking while it connects, so connect returns with the outcome; only then
  // is it made non-blocking like the serial line.
  m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(tcpPort);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
}

CLoaderLine::~CLoaderLine() {
  if (m_fd >= 0) ::close(m_fd);
}

void CLoaderLine::SetBaud(int baud) {
  if (m_bSerial && baud > 0) {
    EXPECT_EQ(serial_settings::Apply(m_fd, baud, 0), 0);
  }
}

void CLoaderLine::Write(const std::string& bytes) {
  // Counted in full before the first byte goes out, so ReadSettled can't take the line for settled
  // until the receiver has answered the whole message.
  m_nWritten += bytes.size();
  std::size_t done = 0;
  // The far end reads at the machine's pace: the write waits while the line takes bytes.
  CProgressWatch watch([&] { return done; }, "the bytes the line took", kEventWaitMs);
  while (done < bytes.size()) {
    const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (watch.Stalled()) {
      // The far end reads nothing: what a test reads next would never come.
      m_bStuck = true;
      ADD_FAILURE() << watch.Stall().message() << ", of " << bytes.size() << " bytes to write";
      return;
    } else {
      pollfd p{m_fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
    }
  }
}

bool CLoaderLine::Take(int timeoutMs) {
  pollfd p{m_fd, POLLIN, 0};
  int ready = 0;
  // A signal restarts the wait with the full timeout, so Take may last longer than timeoutMs.
  while ((ready = ::poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
  }
  if (ready <= 0) return false;
  char chunk[4096];
  const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
  if (n <= 0) return false;
  m_buffer.append(chunk, static_cast<std::size_t>(n));
  m_nRead += static_cast<std::size_t>(n);
  return true;
}

std::string CLoaderLine::Read(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::string packet;
    // The buffer comes first: one read may bring several packets, and those already complete are
    // still handed out after the line got stuck.
    if (Cut(packet)) return packet;
    if (m_bStuck) return {};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      m_bStuck = true;
      ADD_FAILURE() << "no whole packet came within " << timeoutMs << " ms; the host read " << m_nRead
                    << " bytes, of which " << m_buffer.size() << " wait uncut";
      return {};
    }
    Take(static_cast<int>(left));
  }
}

std::string CLoaderLine::ReadSettled(const CSimReceiver& receiver) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventWaitMs);
  for (;;) {
    std::string packet;
    if (Cut(packet)) return packet;
    if (m_bStuck) return {};
    // Answered first: once all that was written is answered, what the receiver sent is all it
    // will send.
    if (receiver.AnsweredSize() >= m_nWritten && m_nRead >= receiver.SentSize()) return {};
    if (std::chrono::steady_clock::now() > deadline) {
      m_bStuck = true;
      ADD_FAILURE() << "the receiver answered " << receiver.AnsweredSize() << " of " << m_nWritten
                    << " bytes written and the host read " << m_nRead << " of " << receiver.SentSize() << " bytes sent";
      return {};
    }
    // The wait is short because the receiver's counts can change without a byte arriving, and they
    // must be looked at again.
    Take(5);
  }
}

void RunOnTestClock(CLoaderLine& line, const CSimReceiver& receiver, CTestClock& clock, const SLoaderRun& run,
                    int limitSeconds) {
  // The test clock doesn't start at zero, so the limit is measured from here.
  const std::int64_t start = clock.Seconds();
  while (!run.done()) {
    if (clock.Seconds() - start > limitSeconds) {
      ADD_FAILURE() << "the loader did not finish within " << limitSeconds << " s of its clock";
      return;
    }
    if (const std::string packet = line.ReadSettled(receiver); !packet.empty()) {
      run.reply(packet);
      // No time passes between packets: done() is asked again and further replies are taken before
      // the timer may tick.
      continue;
    }
    // The read that got stuck has already failed the test, so the run just ends.
    if (line.Stuck()) return;
    const int step = run.stepMs();
    if (step <= 0) {
      ADD_FAILURE() << "the loader waits for nothing: its timer is stopped and the receiver has answered all";
      return;
    }
    clock.Advance(step);
    run.tick();
  }
}

bool CLoaderLine::Cut(std::string& packet) {
  for (const std::string name : {"[BOOTLOADB]", "[BOOTLOADPIOB]", "[LOADBULKB]"}) {
    if (m_buffer.compare(0, name.size(), name) != 0) continue;
    // An incomplete frame waits for more bytes instead of falling through to the CR LF search,
    // since its binary content may hold CR LF itself.
    if (m_buffer.size() < name.size() + 2) return false;
    const std::size_t length = static_cast<unsigned char>(m_buffer[name.size()]) |
                               static_cast<std::size_t>(static_cast<unsigned char>(m_buffer[name.size() + 1])) << 8;
    // The length is low byte first, and 7 covers its two bytes and five more. "[LOADBULKB]" has 11
    // characters, so with length bytes 10 00 hex the frame takes 11 + 16 + 7 = 34 bytes.
    const std::size_t total = name.size() + length + 7;
    if (m_buffer.size() < total) return false;
    packet = m_buffer.substr(0, total);
    m_buffer.erase(0, total);
    return true;
  }
  const std::size_t end = m_buffer.find("\r\n");
  if (end == std::string::npos) return false;
  packet = m_buffer.substr(0, end + 2);
  m_buffer.erase(0, end + 2);
  return true;
}

// Without a "]" find gives npos, which plus 1 is 0, so the result is "".
std::string PacketName(const std::string& packet) { return packet.substr(0, packet.find(']') + 1); }

std::map<std::uint32_t, std::uint8_t> AsMemory(const std::vector<std::uint8_t>& bytes, std::uint32_t at) {
  std::map<std::uint32_t, std::uint8_t> memory;
  for (std::size_t i = 0; i < bytes.size(); ++i) memory[at + static_cast<std::uint32_t>(i)] = bytes[i];
  return memory;
}
