#pragma once
// A simulated receiver for tests: it plays the receiver on the master side of a pseudo-terminal,
// on a UDP port or on a TCP port of 127.0.0.1. It answers the receiver's commands the way the
// program expects, streams binary messages at a chosen rate and records every byte it received
// and sent. On a pseudo-terminal it understands the host only when the host's line runs at the
// receiver's baud rate; at any other rate it answers nothing and what it streams arrives as
// noise, as a real line would.
//
// Commands, one per line ending in CR LF (a lone LF is accepted too):
//   "[PING]"              -> "[PING]<port name>\r\n" (the port the ping arrived on: "1" on a
//                            serial line, "ETH1" on the network unless chosen otherwise)
//   "[PIOPING]"           -> "[PIOPING]<port name>\r\n"
//   "[VERSION]"           -> "[VERSION]ZELVIOR SIM RECEIVER,1.00\r\n"
//   "[ETHVCOM]"           -> "[ETHVCOM]<port name>,<target>\r\n", the virtual-COM target last set
//                            ("ON,0.0.0.0,0" at first)
//   "[ETHVCOM]<target>"   -> "[OK]\r\n", the target kept
//   "[OUTPUT]<name>,ONCE" -> the binary message <name> once
//   RTK commands          -> answered by Rtk() (SimRtk.h lists them)
//   set-up commands       -> answered by Setup() (SimSetupCommands.h lists them); an
//                            "[ALM1B]" frame from the host is read whole, as binary
//   anything else         -> "[??]<keyword>\r\n", the keyword being the bracketed name without
//                            its brackets, or the whole line when it has none
// A command handler set by the test is asked first and may answer any line itself.
//
// A mark line (Mark()) is the test's own, outside the receiver's protocol: taken at any line rate,
// never listed as a command nor given to a handler, and sent back as it came (ungarbled) once
// everything that arrived before it has been answered. A host that has its mark back knows that
// the receiver answered all the host sent before it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/simreceiver/SimRtk.h"
#include "tests/simreceiver/SimSetupCommands.h"

struct SSimReceiverOptions {
  // The rate the receiver's serial port runs at; it understands only a host at this rate.
  int nBaud = 115200;
  // The port name its "[PING]" answer carries; empty: "1" on a serial line, "ETH1" on the network.
  std::string strPortName;
};

class CSimReceiver {
 public:
  enum class Link { Pty, Udp, Tcp };

  // Creates the link and starts the receiver's thread. Throws std::runtime_error when the
  // pseudo-terminal or the socket cannot be made.
  static std::unique_ptr<CSimReceiver> Create(Link link, const SSimReceiverOptions& options = {});
  ~CSimReceiver();
  CSimReceiver(const CSimReceiver&) = delete;
  CSimReceiver& operator=(const CSimReceiver&) = delete;

  Link GetLink() const { return m_link; }
  // The slave side's path, to be opened by the program as its serial port (pseudo-terminal only).
  std::string DevicePath() const { return m_strSlavePath; }
  // The receiver's port on 127.0.0.1 (UDP and TCP only).
  std::uint16_t Port() const { return m_nPort; }
  // The host's port as seen by the receiver: the source of the last datagram, or the connected
  // TCP client's port; 0 before the host sent anything.
  std::uint16_t PeerPort() const;

  // The receiver's own baud rate, and the rate the host set the line to (0 when unknown).
  void SetBaud(int nBaud);
  int GetBaud() const;
  // Waits until the receiver's own rate is nBaud; false after timeoutMs. A receiver moves its rate
  // on its own thread once the answer before the move is out, so a host that read that answer may
  // still see the old rate for a while.
  bool WaitBaud(int nBaud, int nTimeoutMs) const;
  int LineBaud() const;
  // The rates the host's line ran at when bytes arrived, in order, each change once (serial only).
  std::vector<int> LineBauds() const;

  // Streams the named messages (one of each per epoch, in the given order) every intervalMs,
  // count epochs (-1: until stopped). Starting a stream replaces the previous one.
  void Stream(std::vector<std::string> names, int nIntervalMs, int nCount = -1);
  void StopStream();
  // Makes the next streamed epoch carry this GPS week and time of week; each epoch after it is one
  // second later, carrying into the next week past the week's end.
  void SetGpsTime(std::uint16_t nWeek, std::uint32_t nTowMs);
  // Epochs streamed since the last Stream call.
  int StreamedEpochs() const;

  // Sends bytes at once (as the receiver would: garbled on a line at the wrong rate).
  void Send(std::string_view bytes);
  // While held, the receiver reads nothing from its link, so what the host writes backs up in the
  // line's or the socket's buffer (a TCP receiver still takes a new connection).
  void HoldInput(bool bHold);
  // How long what the receiver sends waits for room on its link before the rest is dropped, as a
  // receiver's own output buffer overflows when the host does not read (100 ms times the build's
  // time scale unless set). A negative limit: nothing is dropped, and the receiver reads nothing
  // more until its answer is out, however long the host takes (or until it is stopped).
  void SetOutputStallLimit(int nMs);

  // Everything received and everything sent since creation.
  std::string Received() const;
  std::string Sent() const;
  std::size_t SentSize() const;
  // Lines (without their line end) received as commands at the right rate, in order.
  std::vector<std::string> Commands() const;
  // Wait until the received bytes contain text, until a count of sent bytes is reached, or until
  // the streamed epoch count reached n; false after timeoutMs.
  bool WaitReceived(std::string_view text, int nTimeoutMs) const;
  bool WaitSentSize(std::size_t nSize, int nTimeoutMs) const;
  bool WaitEpochs(int nEpochs, int nTimeoutMs) const;
  // Waits until the host is attached: a pseudo-terminal's slave is open, a TCP client connected,
  // or a UDP host sent a datagram.
  bool WaitPeer(int nTimeoutMs) const;
  // Bytes received and answered: every line and frame in them handled, its answer sent and what
  // follows it done (a boot loader's baud change). What a frame still arriving holds counts too.
  std::size_t AnsweredSize() const;
  // Waits until at least nBytes were received and answered; false after timeoutMs.
  bool WaitAnswered(std::size_t nBytes, int nTimeoutMs) const;

  // The mark line numbered n, line end included.
  static std::string Mark(int n);

  // Pulls the plug: closes the master side of the pseudo-terminal, or the socket (and the TCP
  // connection). The receiver answers nothing afterwards.
  void Unplug();

  // Sends bytes to the host's port from another local UDP port, as a stranger on the network
  // would. False when no host is known yet or the send failed.
  bool SendFromOtherPort(std::string_view bytes) const;

  // A handler asked first with every command line; an answer it gives is sent instead of the
  // built-in one (an empty answer: the receiver stays silent).
  using CommandHandler = std::function<std::optional<std::string>(const std::string& line)>;
  void SetCommandHandler(CommandHandler handler);
  // The handler set last (parts that install themselves can be chained by whoever owns them).
  CommandHandler GetCommandHandler() const;
  // Called by a command handler: runs the action once the answer it is giving has gone out (a
  // receiver that answers at one rate and then moves its port to another).
  void AfterAnswer(std::function<void()> action);

  // Binary frames of the loaders: received bytes that begin with one of the names are cut by the
  // frame's length field (name, u16 length L counting itself, L-2 body bytes, "*xxxx" CR LF)
  // instead of at a line end, and handed whole to the handler. Its answer is sent, then its
  // afterSent action runs (a boot loader changes its baud once its answer is out).
  struct FrameAnswer {
    std::string bytes;
    std::function<void()> afterSent;
  };
  using FrameHandler = std::function<FrameAnswer(const std::string& frame)>;
  void SetFrameHandler(std::vector<std::string> names, FrameHandler handler);
  // The frame names and handler set last.
  std::vector<std::string> GetFrameNames() const;
  FrameHandler GetFrameHandler() const;

  // Ends the receiver's thread: from then on it neither answers nor streams, and no handler is
  // called any more (its owner may then take the handlers' parts down). The destructor does it too.
  void Stop();

  // The binary message the receiver sends for a name ("PVT1B"), numbered by sequence (the time
  // of week advances by one second per sequence number).
  static std::string BuildMessage(const std::string& name, std::uint32_t nSequence);
  // The same message with the time of week nFirstTowMs + nSequence seconds of week nWeek.
  static std::string BuildMessageAt(const std::string& name, std::uint32_t nSequence, std::uint16_t nWeek,
                                    std::uint32_t nFirstTowMs);

  // The set-up commands' state: what the receiver reports and what the host set.
  CSimSetupCommands& Setup() { return *m_setup; }
  // The RTK commands' state: reference locations, survey, RTK mode, radio (SimRtk.h).
  CSimRtk& Rtk() { return *m_rtk; }

 private:
  struct State;
  CSimReceiver(Link link, const SSimReceiverOptions& options);
  void Run();
  void HandleInput(const char* bytes, std::size_t count);
  void HandleCommand(const std::string& line);
  void HandleFrame(const std::string& frame);
  // Sends bytes; garbled as the host's line would garble them unless asIs.
  void Output(std::string bytes, bool asIs = false);
  bool AtRightBaud() const;
  void Wake() const;
  // Closes the pseudo-terminal or the socket the receiver listens on.
  void CloseLink();

  Link m_link;
  std::string m_strSlavePath;
  std::uint16_t m_nPort = 0;
  std::unique_ptr<State> m_state;
  std::unique_ptr<CSimSetupCommands> m_setup = std::make_unique<CSimSetupCommands>();
  std::unique_ptr<CSimRtk> m_rtk = std::make_unique<CSimRtk>();
};
