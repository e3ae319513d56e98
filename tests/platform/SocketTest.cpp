#include "platform/Socket.h"

#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <string>

#include "platform/Thread.h"
#include "platform/Time.h"
#include "tests/common/EventWait.h"

namespace {

// Receives until count bytes arrived (TCP) or one datagram came (UDP), or nothing came for the
// tests' bound: a large transfer takes as long as a loaded machine needs for it.
std::string ReceiveSome(CSocket& socket, std::size_t count) {
  std::string result;
  while (result.size() < count) {
    int error = 0;
    // A timeout, a wake-up and an error all end the loop alike, so the caller sees a short string
    // and its own comparison fails.
    if (socket.WaitReadable(kEventWaitMs, error) != WaitResult::Ready) break;
    char buffer[8192];
    std::size_t got = 0;
    if (socket.Receive(buffer, sizeof buffer, got) != 0) break;
    // On TCP the result can grow past count, since a read takes whatever waits, up to 8192 bytes.
    result.append(buffer, got);
    // A datagram shorter than count would otherwise cost a second wait for the full bound.
    if (socket.Type() == SocketType::Udp) break;
  }
  return result;
}

// A TCP listener on an ephemeral port of 127.0.0.1.
void ListenOnLoopback(CSocket& listener) {
  // A failed ASSERT returns from this helper only; callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE so that the test stops as well.
  ASSERT_EQ(listener.Open(SocketType::Tcp), 0);
  ASSERT_EQ(listener.Bind("127.0.0.1", 0), 0);
  ASSERT_EQ(listener.Listen(), 0);
}

TEST(Socket, UdpRoundTripOnLoopback) {
  CSocket receiver, client;
  ASSERT_EQ(receiver.Open(SocketType::Udp), 0);
  ASSERT_EQ(receiver.Bind("127.0.0.1", 0), 0);
  ASSERT_NE(receiver.LocalPort(), 0);
  ASSERT_EQ(client.Open(SocketType::Udp), 0);
  ASSERT_EQ(client.Connect("127.0.0.1", receiver.LocalPort()), 0);
  // Connecting the client gave it a local port, so this has to come after it. The receiver needs a
  // peer of its own because Send takes no address.
  ASSERT_EQ(receiver.Connect("127.0.0.1", client.LocalPort()), 0);

  const std::string command = "[PING]\r\n";
  std::size_t sent = 0;
  ASSERT_EQ(client.Send(command.data(), command.size(), sent), 0);
  EXPECT_EQ(sent, command.size());
  EXPECT_EQ(ReceiveSome(receiver, command.size()), command);

  // The length is given because the text holds a zero byte: 6 characters, CR, LF, 0x00 and 0xff
  // make 10. Without it the string would end after 8.
  const std::string reply("[PING]\r\n\x00\xff", 10);
  ASSERT_EQ(receiver.Send(reply.data(), reply.size(), sent), 0);
  EXPECT_EQ(ReceiveSome(client, reply.size()), reply);

  char empty[16];
  // Starts at 99 so that the 0 expected below can only come from Receive.
  std::size_t got = 99;
  EXPECT_EQ(client.Receive(empty, sizeof empty, got), 0);
  EXPECT_EQ(got, 0u) << "nothing waits: no block, nothing read";
}

TEST(Socket, OversizedDatagramIsReportedNotMistakenForAWholeOne) {
  CSocket receiver, client;
  ASSERT_EQ(receiver.Open(SocketType::Udp), 0);
  ASSERT_EQ(receiver.Bind("127.0.0.1", 0), 0);
  ASSERT_EQ(client.Open(SocketType::Udp), 0);
  ASSERT_EQ(client.Connect("127.0.0.1", receiver.LocalPort()), 0);
  const std::string big(5000, 'x');
  std::size_t sent = 0;
  ASSERT_EQ(client.Send(big.data(), big.size(), sent), 0);
  int error = 0;
  ASSERT_EQ(receiver.WaitReadable(kEventWaitMs, error), WaitResult::Ready);
  char buffer[4096];
  std::size_t got = 0;
  // 5000 bytes meet a buffer of 4096: the buffer is filled and got is 4096, so only the EMSGSIZE
  // result tells that the rest is missing.
  EXPECT_EQ(receiver.Receive(buffer, sizeof buffer, got), EMSGSIZE);
  EXPECT_EQ(got, sizeof buffer);
}

TEST(Socket, TcpRoundTripWithNonBlockingConnect) {
  CSocket listener, client, server;
  ASSERT_NO_FATAL_FAILURE(ListenOnLoopback(listener));
  EXPECT_EQ(listener.Accept(server), EAGAIN) << "nobody waits yet";

  ASSERT_EQ(client.Open(SocketType::Tcp), 0);
  const int started = client.Connect("127.0.0.1", listener.LocalPort());
  // Over loopback the connect may complete at once or still be under way; both are good starts.
  ASSERT_TRUE(started == 0 || started == EINPROGRESS) << SystemErrorText(started);
  int error = 0;
  // Writable means only that the attempt has ended; FinishConnect then tells whether it succeeded.
  ASSERT_EQ(client.WaitWritable(kEventWaitMs, error), WaitResult::Ready);
  EXPECT_EQ(client.FinishConnect(), 0);
  // The system reports a completed connect once more with 0; from then on EISCONN.
  const int again = client.Connect("127.0.0.1", listener.LocalPort());
  EXPECT_TRUE(again == 0 || again == EISCONN) << SystemErrorText(again);
  EXPECT_EQ(client.Connect("127.0.0.1", listener.LocalPort()), EISCONN);
  ASSERT_EQ(listener.WaitReadable(kEventWaitMs, error), WaitResult::Ready);
  ASSERT_EQ(listener.Accept(server), 0);

  const std::string command = "[OUTPUT]PVT1B,ONCE\r\n";
  std::size_t sent = 0;
  ASSERT_EQ(client.Send(command.data(), command.size(), sent), 0);
  EXPECT_EQ(ReceiveSome(server, command.size()), command);
  const std::string reply(3000, '\x5a');
  ASSERT_EQ(server.Send(reply.data(), reply.size(), sent), 0);
  // A stream send may take fewer bytes than offered, so only the first sent bytes of the reply are
  // awaited and compared.
  EXPECT_EQ(ReceiveSome(client, sent), reply.substr(0, sent));
}

TEST(Socket, ClosedPeerIsAnErrorWithoutSigpipe) {
  CSocket listener, client, server;
  ASSERT_NO_FATAL_FAILURE(ListenOnLoopback(listener));
  ASSERT_EQ(client.Open(SocketType::Tcp), 0);
  ASSERT_EQ(client.ConnectAndWait("127.0.0.1", listener.LocalPort(), kEventWaitMs), 0);
  int error = 0;
  ASSERT_EQ(listener.WaitReadable(kEventWaitMs, error), WaitResult::Ready);
  ASSERT_EQ(listener.Accept(server), 0);
  server.Close();

  ASSERT_EQ(client.WaitReadable(kEventWaitMs, error), WaitResult::Ready);
  char buffer[16];
  std::size_t got = 0;
  // The peer's orderly close is reported as ECONNRESET. A result of 0 with nothing read already
  // means that no data waits, as the UDP round trip shows.
  EXPECT_EQ(client.Receive(buffer, sizeof buffer, got), ECONNRESET);
  // Writing on: the first send may still be accepted; a later one fails with EPIPE or ECONNRESET,
  // and the process lives on even though SIGPIPE was never ignored here.
  int result = 0;
  // Stops at the first failing send; 100 tries bound the loop should none fail.
  for (int i = 0; i < 100 && result == 0; ++i) {
    std::size_t sent = 0;
    result = client.Send("x", 1, sent);
    if (result == 0) client.WaitReadable(10, error);
  }
  EXPECT_TRUE(result == EPIPE || result == ECONNRESET) << SystemErrorText(result);
}

TEST(Socket, RefusedConnectIsReported) {
  std::uint16_t port = 0;
  {
    // The probe borrows a free port number and never listens on it, so the connect below has
    // nobody to answer it.
    CSocket probe;
    ASSERT_EQ(probe.Open(SocketType::Tcp), 0);
    ASSERT_EQ(probe.Bind("127.0.0.1", 0), 0);
    port = probe.LocalPort();
  }
  CSocket client;
  ASSERT_EQ(client.Open(SocketType::Tcp), 0);
  EXPECT_EQ(client.ConnectAndWait("127.0.0.1", port, kEventWaitMs), ECONNREFUSED);
  CSocket unresolved;
  ASSERT_EQ(unresolved.Open(SocketType::Udp), 0);
  // Any nonzero result will do here, as a failed name lookup has no single errno value. The empty
  // host below has a fixed one.
  EXPECT_NE(unresolved.Connect("no such host.invalid", 5042), 0);
  EXPECT_EQ(unresolved.Connect("", 5042), EDESTADDRREQ);
}

TEST(Socket, AStoppedReaderWakesAtOnce) {
  CSocket socket;
  ASSERT_EQ(socket.Open(SocketType::Udp), 0);
  ASSERT_EQ(socket.Bind("127.0.0.1", 0), 0);
  std::atomic<int> result{-1};
  std::atomic<bool> waiting{false};
  {
    // Nothing arrives on the socket: only the wake-up can end the wait before its time is out.
    CThread reader([&] {
      int error = 0;
      waiting = true;
      result = static_cast<int>(socket.WaitReadable(kEventWaitMs, error));
    });
    while (!waiting) std::this_thread::yield();
    // The flag is raised just before the wait, so this call may come before the reader blocks. The
    // test then passes only if the wake-up is kept for the wait that follows.
    socket.Wake();
    reader.Join();
  }
  EXPECT_EQ(result, static_cast<int>(WaitResult::Woken)) << "the wake-up did not end the reader's wait";
}

TEST(Socket, SendingAndAwaitingAConnectionLeaveTheReadersWakeUpAlone) {
  CSocket listener, client, server;
  ASSERT_NO_FATAL_FAILURE(ListenOnLoopback(listener));
  ASSERT_EQ(client.Open(SocketType::Tcp), 0);
  const int started = client.Connect("127.0.0.1", listener.LocalPort());
  ASSERT_TRUE(started == 0 || started == EINPROGRESS) << SystemErrorText(started);
  client.Wake();  // meant for a reading thread
  // If this wait took the pending wake-up, it would not reach the reader's wait at the end of the
  // transfer.
  EXPECT_EQ(client.WaitConnected(kEventWaitMs), 0);
  EXPECT_EQ(client.WaitConnected(0), 0) << "connected already";
  int error = 0;
  ASSERT_EQ(listener.WaitReadable(kEventWaitMs, error), WaitResult::Ready);
  ASSERT_EQ(listener.Accept(server), 0);

  // More than the socket buffers hold: SendAll waits for the reader to make room.
  const std::string big(8 << 20, 'b');
  std::atomic<int> result{-1};
  std::size_t sent = 0;
  std::string arrived;
  {
    // Sending needs its own thread: 8388608 bytes do not fit in the buffers, so SendAll can finish
    // only while this thread drains the server's end.
    CThread sender([&] { result = client.SendAll(big.data(), big.size(), sent, kEventWaitMs); });
    arrived = ReceiveSome(server, big.size());
    sender.Join();
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(sent, big.size());
  EXPECT_EQ(arrived.size(), big.size());
  EXPECT_EQ(client.WaitReadable(kEventWaitMs, error), WaitResult::Woken) << "the wake-up was still there for the reader";

  // Nobody reads: the send gives up when its time is out.
  result = client.SendAll(big.data(), big.size(), sent, 100);
  // sent stays below the full size on a timeout; part of the data may already be on its way to the
  // peer.
  EXPECT_EQ(result, ETIMEDOUT);
  EXPECT_LT(sent, big.size());
}

TEST(Socket, AWakeUpReachesAThreadWithoutASocket) {
  CSocket socket;
  // The socket is never opened in this test: Wake and WaitWake work without a descriptor, and the
  // wake-up is kept until somebody waits.
  EXPECT_EQ(socket.WaitWake(0), WaitResult::TimedOut);
  socket.Wake();
  EXPECT_EQ(socket.WaitWake(kEventWaitMs), WaitResult::Woken);
}

TEST(Socket, ClosedSocketAnswersBadDescriptor) {
  CSocket socket;
  char buffer[4];
  std::size_t n = 0;
  EXPECT_EQ(socket.Send("x", 1, n), EBADF);
  EXPECT_EQ(socket.Receive(buffer, sizeof buffer, n), EBADF);
  EXPECT_EQ(socket.Connect("127.0.0.1", 1), EBADF);
  // Port 0 stands for no port here, since LocalPort has no errno result to give.
  EXPECT_EQ(socket.LocalPort(), 0);
  ASSERT_EQ(socket.Open(SocketType::Tcp), 0);
  // A second Open is refused with EALREADY while the socket is open.
  EXPECT_EQ(socket.Open(SocketType::Tcp), EALREADY);
}

}  // namespace
