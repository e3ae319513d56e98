#include "SimReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/SerialLineSettings.h"
#include "platform/Wakeup.h"
#include "tests/common/EventWait.h"
#include "tests/common/FrameBuilder.h"
#include "tests/common/Pty.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kNoPeerRetryMs = 10;       // how often a pseudo-terminal without a host is looked at
// How long output waits for room before it is dropped, unless set: a host slowed by a sanitizer
// reads as many times more slowly as the build's scale says.
constexpr int kWriteStallMs = 100 * kBuildTimeScale;
constexpr int kStopLookMs = 100;  // how often output that waits for room without limit looks for a stop
constexpr std::uint16_t kGpsWeek = 2200;
constexpr std::uint32_t kFirstTowMs = 345600000;
constexpr char kMarkName[] = "[MARK]";

std::runtime_error SystemFailure(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

std::uint16_t LocalPortOf(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  return ntohs(addr.sin_port);
}

// Writes everything it can, waiting at most stallMs for room each time (a negative stallMs: as
// long as room comes, until stopping() says the receiver is being stopped); answers how many bytes
// went out.
std::size_t WriteSome(int fd, const char* bytes, std::size_t count, int stallMs, const std::function<bool()>& stopping) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      const int ready = ::poll(&p, 1, stallMs < 0 ? kStopLookMs : stallMs);
      if (ready > 0 && (p.revents & POLLOUT)) continue;
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0 && stallMs < 0 && !stopping()) continue;
    }
    break;
  }
  return done;
}

enum class FrameCut { None, Frame, Waiting };

// Takes a whole binary frame off the front of buffer when it begins with one of the names;
// Waiting while such a frame (or a name's beginning) is still arriving.
constexpr char kAlmanacName[] = "[ALM1B]";

FrameCut CutFrame(std::string& buffer, const std::vector<std::string>& names, std::string& frame) {
  for (const std::string& name : names) {
    if (buffer.size() < name.size()) {
      if (!buffer.empty() && name.compare(0, buffer.size(), buffer) == 0) return FrameCut::Waiting;
      continue;
    }
    if (buffer.compare(0, name.size(), name) != 0) continue;
    if (buffer.size() < name.size() + 2) return FrameCut::Waiting;
    const std::size_t length = static_cast<unsigned char>(buffer[name.size()]) |
                               static_cast<std::size_t>(static_cast<unsigned char>(buffer[name.size() + 1])) << 8;
    const std::size_t total = name.size() + std::max<std::size_t>(length, 2) + 7;
    if (buffer.size() < total) return FrameCut::Waiting;
    frame = buffer.substr(0, total);
    buffer.erase(0, total);
    return FrameCut::Frame;
  }
  return FrameCut::None;
}

}  // namespace

struct CSimReceiver::State {
  SSimReceiverOptions options;
  std::string portName;
  std::unique_ptr<Pty> pty;  // the pseudo-terminal, its slave side left to the host
  int linkFd = -1;           // pseudo-terminal master, UDP socket or TCP listener
  int connFd = -1;  // the accepted TCP connection
  CWakeup wake;
  std::thread thread;

  mutable std::mutex mtx;
  mutable std::condition_variable cv;
  // Held while a handler runs, and what follows its answer: a handler replaced or taken away is
  // called no more once the setter returns, so its owner may go.
  std::mutex handlerCall;
  bool stop = false;
  bool unplugRequested = false;
  bool unplugged = false;
  bool ptyNoHost = false;  // the slave side has been closed by the host
  bool holdInput = false;  // the serial line is not read
  std::atomic<int> outputStallMs{kWriteStallMs};  // how long output waits for room before it is dropped (< 0: no limit)
  bool inputHeld = false;  // the thread has seen the hold and reads nothing more until it ends
  bool haveUdpPeer = false;
  sockaddr_in udpPeer{};
  std::uint16_t peerPort = 0;
  std::string received;
  std::size_t answered = 0;     // bytes of received answered
  std::size_t markScanned = 0;  // bytes of received looked through for marks
  std::string sent;
  std::string lineBuffer;
  std::vector<std::string> commands;
  std::vector<int> lineBauds;  // the host's line rate at each arrival, repeats folded
  std::string ethVcom = "ON,0.0.0.0,0";  // the virtual-COM target "[ETHVCOM]" last set
  std::vector<std::string> pendingOutput;
  CommandHandler handler;
  std::vector<std::function<void()>> afterAnswer;  // what the handler asked to follow its answer
  std::vector<std::string> frameNames;
  FrameHandler frameHandler;
  std::uint32_t onceSequence = 0;

  std::vector<std::string> streamNames;
  int streamIntervalMs = 0;
  int streamCount = -1;
  int streamedEpochs = 0;
  std::uint32_t streamSequence = 0;
  // The GPS time of streamed sequence 0.
  std::uint16_t gpsWeek = kGpsWeek;
  std::uint32_t gpsTowMs = kFirstTowMs;
  bool streaming = false;
  Clock::time_point nextEpoch;
};

std::unique_ptr<CSimReceiver> CSimReceiver::Create(Link link, const SSimReceiverOptions& options) {
  std::unique_ptr<CSimReceiver> sim(new CSimReceiver(link, options));
  State& s = *sim->m_state;
  s.thread = std::thread([raw = sim.get()] { raw->Run(); });
  return sim;
}

CSimReceiver::CSimReceiver(Link link, const SSimReceiverOptions& options)
    : m_link(link), m_state(std::make_unique<State>()) {
  State& s = *m_state;
  s.options = options;
  s.portName = !options.strPortName.empty() ? options.strPortName : link == Link::Pty ? "1" : "ETH1";
  if (s.wake.Fd() < 0) throw SystemFailure("eventfd");
  try {
    switch (link) {
      case Link::Pty: {
        // Both sides raw, so bytes written before the host configures the line are neither echoed
        // back nor cooked. The receiver keeps no slave descriptor: the host's open and close
        // are what it sees.
        s.pty = std::make_unique<Pty>();
        if (s.pty->Master() < 0) throw std::runtime_error("pseudo-terminal: none could be made");
        s.pty->CloseSlave();
        s.linkFd = s.pty->Master();
        m_strSlavePath = s.pty->SlavePath();
        break;
      }
      case Link::Udp:
      case Link::Tcp: {
        s.linkFd = ::socket(AF_INET, (link == Link::Udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s.linkFd < 0) throw SystemFailure("socket");
        const sockaddr_in addr = Loopback(0);
        if (::bind(s.linkFd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) throw SystemFailure("bind");
        if (link == Link::Tcp && ::listen(s.linkFd, 4) != 0) throw SystemFailure("listen");
        m_nPort = LocalPortOf(s.linkFd);
        break;
      }
    }
  } catch (...) {
    CloseLink();
    throw;
  }
}

CSimReceiver::~CSimReceiver() {
  Stop();
  CloseFd(m_state->connFd);
  CloseLink();
}

void CSimReceiver::Stop() {
  {
    std::lock_guard lock(m_state->mtx);
    m_state->stop = true;
  }
  Wake();
  if (m_state->thread.joinable()) m_state->thread.join();
}

void CSimReceiver::CloseLink() {
  State& s = *m_state;
  if (s.pty) {
    s.pty.reset();  // closes the master
    s.linkFd = -1;
  }
  CloseFd(s.linkFd);
}

void CSimReceiver::Wake() const { m_state->wake.Signal(); }

std::uint16_t CSimReceiver::PeerPort() const {
  std::lock_guard lock(m_state->mtx);
  return m_state->peerPort;
}

void CSimReceiver::SetBaud(int nBaud) {
  std::lock_guard lock(m_state->mtx);
  m_state->options.nBaud = nBaud;
  m_state->cv.notify_all();
}

int CSimReceiver::GetBaud() const {
  std::lock_guard lock(m_state->mtx);
  return m_state->options.nBaud;
}

bool CSimReceiver::WaitBaud(int nBaud, int nTimeoutMs) const {
  std::unique_lock lock(m_state->mtx);
  return m_state->cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                              [&] { return m_state->options.nBaud == nBaud; });
}

std::vector<int> CSimReceiver::LineBauds() const {
  std::lock_guard lock(m_state->mtx);
  return m_state->lineBauds;
}

int CSimReceiver::LineBaud() const {
  std::lock_guard lock(m_state->mtx);
  if (m_link != Link::Pty || m_state->linkFd < 0) return 0;
  // Line settings asked of the master are the slave's: the rate the host set.
  int rate = 0;
  return serial_settings::ReadBaudRate(m_state->linkFd, rate) == 0 ? rate : 0;
}

bool CSimReceiver::AtRightBaud() const {
  return m_link != Link::Pty || LineBaud() == GetBaud();
}

void CSimReceiver::Stream(std::vector<std::string> names, int nIntervalMs, int nCount) {
  {
    std::lock_guard lock(m_state->mtx);
    State& s = *m_state;
    s.streamNames = std::move(names);
    s.streamIntervalMs = std::max(nIntervalMs, 1);
    s.streamCount = nCount;
    s.streamedEpochs = 0;
    s.streaming = !s.streamNames.empty() && nCount != 0;
    s.nextEpoch = Clock::now();
  }
  Wake();
}

void CSimReceiver::StopStream() {
  std::lock_guard lock(m_state->mtx);
  m_state->streaming = false;
}

int CSimReceiver::StreamedEpochs() const {
  std::lock_guard lock(m_state->mtx);
  return m_state->streamedEpochs;
}

void CSimReceiver::Send(std::string_view bytes) {
  {
    std::lock_guard lock(m_state->mtx);
    m_state->pendingOutput.emplace_back(bytes);
  }
  Wake();
}

std::string CSimReceiver::Received() const {
  std::lock_guard lock(m_state->mtx);
  return m_state->received;
}

std::string CSimReceiver::Sent() const {
  std::lock_guard lock(m_state->mtx);
  return m_state->sent;
}

std::size_t CSimReceiver::SentSize() const {
  std::lock_guard lock(m_state->mtx);
  return m_state->sent.size();
}

std::vector<std::string> CSimReceiver::Commands() const {
  std::lock_guard lock(m_state->mtx);
  return m_state->commands;
}

bool CSimReceiver::WaitReceived(std::string_view text, int nTimeoutMs) const {
  std::unique_lock lock(m_state->mtx);
  return m_state->cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                              [&] { return m_state->received.find(text) != std::string::npos; });
}

bool CSimReceiver::WaitSentSize(std::size_t nSize, int nTimeoutMs) const {
  std::unique_lock lock(m_state->mtx);
  return m_state->cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                              [&] { return m_state->sent.size() >= nSize; });
}

bool CSimReceiver::WaitEpochs(int nEpochs, int nTimeoutMs) const {
  std::unique_lock lock(m_state->mtx);
  return m_state->cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                              [&] { return m_state->streamedEpochs >= nEpochs; });
}

bool CSimReceiver::WaitPeer(int nTimeoutMs) const {
  std::unique_lock lock(m_state->mtx);
  return m_state->cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] {
    switch (m_link) {
      case Link::Pty: return !m_state->ptyNoHost && !m_state->unplugged;
      case Link::Udp: return m_state->haveUdpPeer;
      case Link::Tcp: return m_state->connFd >= 0;
    }
    return false;
  });
}

std::size_t CSimReceiver::AnsweredSize() const {
  std::lock_guard lock(m_state->mtx);
  return m_state->answered;
}

bool CSimReceiver::WaitAnswered(std::size_t nBytes, int nTimeoutMs) const {
  std::unique_lock lock(m_state->mtx);
  return m_state->cv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs),
                              [&] { return m_state->answered >= nBytes; });
}

std::string CSimReceiver::Mark(int n) { return kMarkName + std::to_string(n) + "\r\n"; }

void CSimReceiver::Unplug() {
  {
    std::lock_guard lock(m_state->mtx);
    m_state->unplugRequested = true;
  }
  Wake();
  std::unique_lock lock(m_state->mtx);
  m_state->cv.wait(lock, [&] { return m_state->unplugged; });
}

bool CSimReceiver::SendFromOtherPort(std::string_view bytes) const {
  const std::uint16_t peer = PeerPort();
  if (peer == 0) return false;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const sockaddr_in to = Loopback(peer);
  const ssize_t n = ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  ::close(fd);
  return n == static_cast<ssize_t>(bytes.size());
}

void CSimReceiver::SetCommandHandler(CommandHandler handler) {
  std::scoped_lock lock(m_state->handlerCall, m_state->mtx);
  m_state->handler = std::move(handler);
}

CSimReceiver::CommandHandler CSimReceiver::GetCommandHandler() const {
  std::lock_guard lock(m_state->mtx);
  return m_state->handler;
}

void CSimReceiver::AfterAnswer(std::function<void()> action) {
  std::lock_guard lock(m_state->mtx);
  m_state->afterAnswer.push_back(std::move(action));
}

std::string CSimReceiver::BuildMessage(const std::string& name, std::uint32_t nSequence) {
  return BuildMessageAt(name, nSequence, kGpsWeek, kFirstTowMs);
}

void CSimReceiver::SetGpsTime(std::uint16_t nWeek, std::uint32_t nTowMs) {
  std::lock_guard lock(m_state->mtx);
  m_state->gpsWeek = nWeek;
  m_state->gpsTowMs = nTowMs;
  m_state->streamSequence = 0;
}

std::string CSimReceiver::BuildMessageAt(const std::string& name, std::uint32_t nSequence, std::uint16_t nWeek,
                                         std::uint32_t nFirstTowMs) {
  constexpr std::uint64_t kMsPerWeek = 604800000;
  const std::uint64_t towMs = nFirstTowMs + std::uint64_t{nSequence} * 1000;
  FrameBuilder frame("[" + name + "]");
  frame.Week(static_cast<std::uint16_t>(nWeek + towMs / kMsPerWeek))
      .TowMs(static_cast<std::uint32_t>(towMs % kMsPerWeek))
      .TimeQuality(3);
  if (name == "PVT1B") {
    // Compact layout: a valid 3-D fix with GPS masks.
    frame.Version(1)
        .U8(0x05)                        // navigation valid, 3-D
        .I32(335462400 + static_cast<std::int32_t>(nSequence))  // latitude, 1/2048 arcsecond
        .I32(-905011200)                 // longitude
        .U8(0)                           // fraction
        .I32(100000)                     // height, mm
        .I24(-20480)                     // geoid separation, 1/1024 m
        .U16(1024).U16(1024).U16(2048)   // sigmas, 1/1024 m
        .U8(10).U8(10).U8(15)            // DOPs, 0.1
        .I24(0).I24(0).I24(0)            // velocities
        .U8(10)                          // satellites tracked
        .U8(0x10)                        // mode byte
        .U16(0).U16(0)                   // correction age, base site
        .U8(1).U8(1)                     // figure of merit, status
        .I16(0).I16(0).I16(0)            // set corrections
        .U8(0x01)                        // GPS masks follow
        .U32(0x0000FFFF).U32(0x0000FFFF);
  } else {
    frame.Version(0).U32(nSequence).Zeros(12);
  }
  return frame.BuildString();
}

void CSimReceiver::HoldInput(bool bHold) {
  {
    std::lock_guard lock(m_state->mtx);
    m_state->holdInput = bHold;
  }
  Wake();
  if (!bHold) return;
  // The thread may be past its look at the flag, about to read: once it has seen the hold, what
  // the host writes from now on stays in the link until the hold ends.
  std::unique_lock lock(m_state->mtx);
  m_state->cv.wait(lock, [&] { return m_state->inputHeld || m_state->stop || !m_state->holdInput; });
}

void CSimReceiver::SetOutputStallLimit(int nMs) { m_state->outputStallMs = nMs; }

void CSimReceiver::Output(std::string bytes, bool asIs) {
  State& s = *m_state;
  if (!asIs && !AtRightBaud()) {
    // The host's UART samples at the wrong rate: what arrives is noise that never forms a frame.
    for (char& c : bytes) c = static_cast<char>(static_cast<unsigned char>(c) | 0x80);
  }
  std::size_t written = 0;
  const auto stopping = [&s] {
    std::lock_guard lock(s.mtx);
    return s.stop;
  };
  switch (m_link) {
    case Link::Pty:
      if (s.linkFd >= 0 && !s.ptyNoHost) written = WriteSome(s.linkFd, bytes.data(), bytes.size(), s.outputStallMs, stopping);
      break;
    case Link::Udp: {
      sockaddr_in to{};
      {
        std::lock_guard lock(s.mtx);
        if (!s.haveUdpPeer) break;
        to = s.udpPeer;
      }
      if (s.linkFd >= 0 && ::sendto(s.linkFd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                                    sizeof to) == static_cast<ssize_t>(bytes.size()))
        written = bytes.size();
      break;
    }
    case Link::Tcp:
      if (s.connFd >= 0) written = WriteSome(s.connFd, bytes.data(), bytes.size(), s.outputStallMs, stopping);
      break;
  }
  std::lock_guard lock(s.mtx);
  s.sent.append(bytes, 0, written);
  s.cv.notify_all();
}

void CSimReceiver::HandleInput(const char* bytes, std::size_t count) {
  State& s = *m_state;
  const int lineBaud = m_link == Link::Pty ? LineBaud() : 0;
  const bool understood = AtRightBaud();
  std::vector<std::pair<bool, std::string>> items;  // (is a binary frame, the line or frame)
  std::vector<std::string> marks;
  {
    std::lock_guard lock(s.mtx);
    s.received.append(bytes, count);
    // Marks are looked for in the bytes as they came, so that they are seen at any line rate.
    for (;;) {
      const std::size_t at = s.received.find(kMarkName, s.markScanned);
      if (at == std::string::npos) {
        // The name of a mark may be cut by the end of what came: its start is looked at again.
        const std::size_t cut = std::min(s.received.size(), sizeof kMarkName - 2);
        s.markScanned = std::max(s.markScanned, s.received.size() - cut);
        break;
      }
      const std::size_t end = s.received.find("\r\n", at);
      if (end == std::string::npos) {
        s.markScanned = at;
        break;
      }
      marks.push_back(s.received.substr(at, end + 2 - at));
      s.markScanned = end + 2;
    }
    if (m_link == Link::Pty && (s.lineBauds.empty() || s.lineBauds.back() != lineBaud)) s.lineBauds.push_back(lineBaud);
    if (!understood) {
      s.lineBuffer.clear();
    } else {
      s.lineBuffer.append(bytes, count);
      std::string frame;
      for (;;) {
        const FrameCut cut = CutFrame(s.lineBuffer, s.frameNames, frame);
        // An almanac frame is binary too: its length field, not a line end, says where it stops.
        const FrameCut almanac = cut == FrameCut::None ? CutFrame(s.lineBuffer, {kAlmanacName}, frame) : cut;
        if (almanac != FrameCut::None) {
          if (almanac == FrameCut::Waiting) break;
          items.emplace_back(true, std::move(frame));
          continue;
        }
        const std::size_t end = s.lineBuffer.find('\n');
        if (end == std::string::npos) break;
        std::string line = s.lineBuffer.substr(0, end);
        s.lineBuffer.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.rfind(kMarkName, 0) == 0) continue;
        // Listed with the bytes that carried it, so a test that saw the bytes arrive sees the
        // command too.
        s.commands.push_back(line);
        items.emplace_back(false, std::move(line));
      }
    }
    s.cv.notify_all();
  }
  for (const auto& [isFrame, item] : items) {
    if (isFrame) {
      HandleFrame(item);
    } else {
      HandleCommand(item);
    }
  }
  for (std::string& mark : marks) Output(std::move(mark), true);
  std::lock_guard lock(s.mtx);
  s.answered += count;
  s.cv.notify_all();
}

void CSimReceiver::SetFrameHandler(std::vector<std::string> names, FrameHandler handler) {
  std::scoped_lock lock(m_state->handlerCall, m_state->mtx);
  m_state->frameNames = std::move(names);
  m_state->frameHandler = std::move(handler);
}

std::vector<std::string> CSimReceiver::GetFrameNames() const {
  std::lock_guard lock(m_state->mtx);
  return m_state->frameNames;
}

CSimReceiver::FrameHandler CSimReceiver::GetFrameHandler() const {
  std::lock_guard lock(m_state->mtx);
  return m_state->frameHandler;
}

void CSimReceiver::HandleFrame(const std::string& frame) {
  std::lock_guard call(m_state->handlerCall);
  FrameHandler handler;
  bool asked;
  {
    std::lock_guard lock(m_state->mtx);
    const auto& names = m_state->frameNames;
    asked = std::any_of(names.begin(), names.end(), [&](const std::string& name) { return frame.rfind(name, 0) == 0; });
    handler = m_state->frameHandler;
  }
  if (!asked) {
    // Not one the test asked for: an injected almanac.
    Output(m_setup->AnswerAlmanac(frame));
    return;
  }
  if (!handler) return;
  FrameAnswer answer = handler(frame);
  if (!answer.bytes.empty()) Output(std::move(answer.bytes));
  if (answer.afterSent) answer.afterSent();
}

void CSimReceiver::HandleCommand(const std::string& line) {
  State& s = *m_state;
  std::lock_guard call(s.handlerCall);
  CommandHandler handler;
  {
    std::lock_guard lock(s.mtx);
    handler = s.handler;
  }
  if (handler) {
    std::optional<std::string> answer = handler(line);
    std::vector<std::function<void()>> after;
    {
      std::lock_guard lock(s.mtx);
      after.swap(s.afterAnswer);
    }
    if (answer) {
      // An empty answer is silence (no empty datagram either).
      if (!answer->empty()) Output(std::move(*answer));
      for (const auto& action : after) action();
      return;
    }
  }
  if (auto answer = m_setup->Answer(line)) {
    Output(std::move(*answer));
    return;
  }
  if (auto answer = m_rtk->Answer(line)) {
    if (!answer->empty()) Output(std::move(*answer));
    return;
  }
  std::string keyword = line;
  std::string args;
  if (line.front() == '[') {
    const auto close = line.find(']');
    if (close != std::string::npos) {
      keyword = line.substr(1, close - 1);
      args = line.substr(close + 1);
    }
  }
  if (keyword == "PING" || keyword == "PIOPING") {
    Output("[" + keyword + "]" + s.portName + "\r\n");
    return;
  }
  if (keyword == "VERSION") {
    Output("[VERSION]ZELVIOR SIM RECEIVER,1.00\r\n");
    return;
  }
  if (keyword == "ETHVCOM") {
    std::string answer;
    {
      std::lock_guard lock(s.mtx);
      if (args.empty()) {
        answer = "[ETHVCOM]" + s.portName + "," + s.ethVcom + "\r\n";
      } else {
        s.ethVcom = args;
        answer = "[OK]\r\n";
      }
    }
    Output(std::move(answer));
    return;
  }
  if (keyword == "OUTPUT") {
    const auto comma = args.find(',');
    if (comma != std::string::npos && comma > 0 && args.substr(comma + 1) == "ONCE") {
      std::uint32_t sequence;
      {
        std::lock_guard lock(s.mtx);
        sequence = s.onceSequence++;
      }
      Output(BuildMessage(args.substr(0, comma), sequence));
      return;
    }
  }
  Output("[??]" + keyword + "\r\n");
}

void CSimReceiver::Run() {
  State& s = *m_state;
  char buffer[4096];
  for (;;) {
    int timeoutMs = -1;
    bool pollLink = s.linkFd >= 0;
    bool pollConnection = true;
    {
      std::lock_guard lock(s.mtx);
      if (s.stop) return;
      if (s.holdInput) {
        // A TCP receiver's listening socket only takes connections; its input is the connection.
        if (m_link == Link::Tcp) pollConnection = false;
        else pollLink = false;
      }
      if (s.inputHeld != s.holdInput) {
        s.inputHeld = s.holdInput;
        s.cv.notify_all();
      }
      if (s.streaming) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(s.nextEpoch - Clock::now()).count();
        timeoutMs = static_cast<int>(std::max<long long>(wait, 0));
      }
    }
    if (m_link == Link::Pty && s.ptyNoHost) {
      // No host has the slave open: the master reports a hang-up at once, so look again later.
      pollLink = false;
      timeoutMs = timeoutMs < 0 ? kNoPeerRetryMs : std::min(timeoutMs, kNoPeerRetryMs);
    }

    pollfd fds[3];
    nfds_t nfds = 0;
    fds[nfds++] = {s.wake.Fd(), POLLIN, 0};
    const nfds_t linkIndex = nfds;
    if (pollLink) fds[nfds++] = {s.linkFd, POLLIN, 0};
    const nfds_t connIndex = nfds;
    if (s.connFd >= 0 && pollConnection) fds[nfds++] = {s.connFd, POLLIN, 0};
    if (::poll(fds, nfds, timeoutMs) < 0 && errno != EINTR) return;

    s.wake.Consume();

    std::vector<std::string> pending;
    bool unplug;
    {
      std::lock_guard lock(s.mtx);
      pending.swap(s.pendingOutput);
      unplug = s.unplugRequested && !s.unplugged;
    }
    if (unplug) {
      std::lock_guard lock(s.mtx);
      CloseFd(s.connFd);
      CloseLink();
      s.streaming = false;
      s.unplugged = true;
      s.cv.notify_all();
      continue;
    }
    if (s.linkFd < 0) continue;  // unplugged: deaf and dumb until destroyed

    if (m_link == Link::Pty && s.ptyNoHost) {
      pollfd probe{s.linkFd, POLLIN, 0};
      if (::poll(&probe, 1, 0) >= 0 && !(probe.revents & POLLHUP)) {
        std::lock_guard lock(s.mtx);
        s.ptyNoHost = false;
        s.cv.notify_all();
      }
    }

    if (pollLink && fds[linkIndex].revents) {
      switch (m_link) {
        case Link::Pty: {
          const ssize_t n = ::read(s.linkFd, buffer, sizeof buffer);
          if (n > 0) {
            HandleInput(buffer, static_cast<std::size_t>(n));
          } else if (n < 0 && errno == EIO) {
            std::lock_guard lock(s.mtx);
            s.ptyNoHost = true;
            s.lineBuffer.clear();
          }
          break;
        }
        case Link::Udp: {
          sockaddr_in from{};
          socklen_t len = sizeof from;
          const ssize_t n =
              ::recvfrom(s.linkFd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
          if (n > 0) {
            {
              std::lock_guard lock(s.mtx);
              s.udpPeer = from;
              s.haveUdpPeer = true;
              s.peerPort = ntohs(from.sin_port);
              s.lineBuffer.clear();  // a datagram carries whole lines
            }
            HandleInput(buffer, static_cast<std::size_t>(n));
          }
          break;
        }
        case Link::Tcp: {
          sockaddr_in from{};
          socklen_t len = sizeof from;
          const int fd = ::accept4(s.linkFd, reinterpret_cast<sockaddr*>(&from), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
          if (fd >= 0) {
            std::lock_guard lock(s.mtx);
            CloseFd(s.connFd);
            s.connFd = fd;
            s.peerPort = ntohs(from.sin_port);
            s.lineBuffer.clear();
            s.cv.notify_all();
          }
          break;
        }
      }
    }
    if (m_link == Link::Tcp && connIndex < nfds && fds[connIndex].revents && s.connFd == fds[connIndex].fd) {
      const ssize_t n = ::read(s.connFd, buffer, sizeof buffer);
      if (n > 0) {
        HandleInput(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        std::lock_guard lock(s.mtx);
        CloseFd(s.connFd);
        s.cv.notify_all();
      }
    }

    for (std::string& bytes : pending) Output(std::move(bytes));

    std::vector<std::string> epoch;
    {
      std::lock_guard lock(s.mtx);
      if (s.streaming && Clock::now() >= s.nextEpoch) {
        for (const std::string& name : s.streamNames) {
          epoch.push_back(BuildMessageAt(name, s.streamSequence, s.gpsWeek, s.gpsTowMs));
        }
        ++s.streamSequence;
        s.nextEpoch += std::chrono::milliseconds(s.streamIntervalMs);
        if (s.nextEpoch < Clock::now()) s.nextEpoch = Clock::now() + std::chrono::milliseconds(s.streamIntervalMs);
      }
    }
    if (!epoch.empty()) {
      std::string bytes;
      for (const std::string& message : epoch) bytes += message;
      Output(std::move(bytes));
      std::lock_guard lock(s.mtx);
      ++s.streamedEpochs;
      if (s.streamCount >= 0 && s.streamedEpochs >= s.streamCount) s.streaming = false;
      s.cv.notify_all();
    }
  }
}
