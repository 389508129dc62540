// Sockets on the loopback of a network namespace of each test's own.
#include "NetSupport.h"

#include <vrex/Socket.h>
#include <vrex/VersionInfo.h>

#include <gtest/gtest.h>

#include <dirent.h>

namespace {

using vrex::NetworkException;
using vrex::Pointer;
using vrex::Socket;

// Wraps a C string as a StringRef of strlen bytes, so the terminating NUL is never part of the
// reference. Tests that need a reference without a terminator build a StringRef directly instead.
vrex::StringRef ref(const char* text) { return vrex::StringRef(text, std::strlen(text)); }

// Runs body and returns the reason of the NetworkException it throws, -1 when
// it throws none.
template <typename Body>
int reasonOf(Body body) {
    // Only NetworkException is caught here; any other exception propagates out and gtest reports
    // it as a failure of the test. Tests compare the result with the reason constants, so -1
    // stands apart from the reasons 0 to ReasonCount-1 that ReasonTexts walks.
    try {
        body();
    } catch (const NetworkException& e) {
        return e.reason;
    }
    return -1;
}

// The count includes ".", "..", and the descriptor that opendir itself holds. These extras are the
// same on every call, so only the difference between two counts is meaningful, as
// DestructorClosesTheDescriptor uses it. When /proc cannot be opened, the result is 0.
int openDescriptors() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++count;
        ::closedir(dir);
    }
    return count;
}

// The descriptor of the connected TCP socket whose own port is port; -1
// when there is none.
int connectedDescriptor(int port) {
    // getsockname fails on unused numbers and on non-sockets, so only sockets get past the first
    // test. getpeername succeeds only on a connected socket, which excludes a listener on the same
    // port. After connectPair the client's own port is ephemeral, so the match is the accepted
    // socket, and the lowest matching number wins.
    for (int fd = 0; fd < 1024; ++fd) {
        sockaddr_in own, peer;
        socklen_t ownSize = sizeof(own), peerSize = sizeof(peer);
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &ownSize) == 0 && own.sin_family == AF_INET &&
            ntohs(own.sin_port) == port &&
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0)
            return fd;
    }
    return -1;
}

// TCP_CORK as the system has it for fd.
int corkOf(int fd) {
    // Returns -1 when getsockopt fails, for example when fd is not a TCP socket. Otherwise it
    // returns the flag value the kernel reports, 0 when off and 1 in the test below.
    int on = -1;
    socklen_t size = sizeof(on);
    if (::getsockopt(fd, IPPROTO_TCP, TCP_CORK, &on, &size) != 0)
        return -1;
    return on;
}

class SocketTest : public ::testing::Test {
protected:
    // Ignoring SIGPIPE makes a write to a peer that has gone fail with EPIPE instead of killing
    // the test process. Socket then turns that failure into a NetworkException, which
    // ThrowExceptionMapsErrno shows maps to ConnectionAborted.
    static void SetUpTestSuite() { ::signal(SIGPIPE, SIG_IGN); }
    // Each test gets its own namespace, so fixed port numbers such as 8000 or 9000 cannot collide
    // with other tests or with the host. Within one test, each socket still needs a distinct port.
    void SetUp() override { nettest::enterFreshNetwork(); }

    // A listening socket on port and a connected pair over it.
    void connectPair(int port, Pointer<Socket>& client, Pointer<Socket>& served) {
        // The steps must run in this order: bind, then listen, then connect, then accept. connect
        // completes into the listen backlog before accept is called, so one thread can set up both
        // ends without blocking. The listener lives only in this local, and the accepted socket
        // keeps its port.
        Pointer<Socket> server = Socket::create(Socket::TCP, 0);
        server->bind(port);
        server->listen(5);
        client = Socket::create(Socket::TCP, 0);
        client->connect(ref("127.0.0.1"), port);
        served = server->accept();
    }
};

// texts is indexed by reason, so its order must follow the reason numbering from 0 to
// ReasonCount-1. The copy checks that a copied exception keeps its text. Reasons outside the
// range, such as 42 and -1, fall back to the same text as reason 0.
TEST(NetworkException, ReasonTexts) {
    const char* texts[] = {"network error",      "unknown host",       "access denied",
                           "address in use",     "unreachable",        "connection refused",
                           "connection aborted", "connection closed by peer", "shutdown",
                           "closed"};
    for (int reason = 0; reason < NetworkException::ReasonCount; ++reason)
        EXPECT_STREQ(NetworkException(reason).what(), texts[reason]) << reason;
    const NetworkException original(NetworkException::AddressInUse);
    const NetworkException copy(original);
    EXPECT_STREQ(copy.what(), "address in use");
    EXPECT_STREQ(NetworkException(42).what(), "network error");
    EXPECT_STREQ(NetworkException(-1).what(), "network error");
}

// Both EPIPE and ECONNABORTED map to ConnectionAborted. errno values without a mapping, such as
// EMFILE and EINVAL, give the generic NetworkError.
TEST(NetworkException, ThrowExceptionMapsErrno) {
    const struct {
        int error;
        int reason;
    } cases[] = {
        {EACCES, NetworkException::AccessDenied},       {EPIPE, NetworkException::ConnectionAborted},
        {ECONNABORTED, NetworkException::ConnectionAborted},
        {EADDRINUSE, NetworkException::AddressInUse},   {ENETUNREACH, NetworkException::Unreachable},
        {ECONNRESET, NetworkException::ConnectionClosedByPeer},
        {ESHUTDOWN, NetworkException::Shutdown},        {ECONNREFUSED, NetworkException::ConnectionRefused},
        {EMFILE, NetworkException::NetworkError},       {EINVAL, NetworkException::NetworkError},
    };
    for (const auto& c : cases) {
        // errno is set just before the call because any library call in between could overwrite
        // it.
        errno = c.error;
        EXPECT_EQ(reasonOf([] { Socket::throwException(); }), c.reason) << std::strerror(c.error);
    }
    // With errno at 0, throwException returns without throwing, so reasonOf reports -1.
    errno = 0;
    EXPECT_EQ(reasonOf([] { Socket::throwException(); }), -1);
}

TEST(NetworkModule, RegistersItsRecord) {
    // Only the presence of this substring in VersionInfo's text after vrexNetworkInit is checked;
    // its position and the rest of the text are not.
    vrexNetworkInit();
    EXPECT_NE(vrex::VersionInfo::get().find("vrexNetwork:779M"), std::string::npos);
}

TEST_F(SocketTest, CreateGivesAnOpenBlockingSocket) {
    Pointer<Socket> tcp = Socket::create(Socket::TCP, 0);
    EXPECT_EQ(tcp->getState(), vrex::IODevice::Open);
    Pointer<Socket> udp = Socket::create(Socket::UDP, 0);
    EXPECT_EQ(udp->getState(), vrex::IODevice::Open);
    // A protocol value outside the enumerators is rejected with the generic reason rather than
    // creating a socket.
    EXPECT_EQ(reasonOf([] { Socket::create(static_cast<Socket::Protocol>(2), 0); }),
              NetworkException::NetworkError);
}

TEST_F(SocketTest, NonBlockingReadWithNothingWaiting) {
    // Extra flag bits beside NonBlocking do not stop creation. Port 9999 has no sender, so the
    // read below finds nothing queued.
    Pointer<Socket> udp = Socket::create(Socket::UDP, Socket::NonBlocking | 0x100);
    udp->bind(9999);
    char buffer[16];
    // A non-blocking read with nothing queued returns 0 rather than throwing, and leaves AtEnd
    // unset. The state is what tells this case apart from the end of a stream.
    EXPECT_EQ(udp->readData(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(udp->getState(), vrex::IODevice::Open);
}

TEST_F(SocketTest, ExchangeAndPeerClose) {
    Pointer<Socket> client, served;
    connectPair(8000, client, served);
    ASSERT_EQ(client->writeData("hello", 5), 5);
    char buffer[1024];
    ASSERT_EQ(served->readData(buffer, sizeof(buffer)), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");

    client->close();
    EXPECT_EQ(client->getState(), 0);
    // Because a 0-byte read also returns 0, a return of 0 alone cannot signal the end; only
    // getState tells.
    EXPECT_EQ(served->readData(buffer, 0), 0);
    EXPECT_EQ(served->getState(), vrex::IODevice::Open);  // a read of 0 bytes sets nothing
    EXPECT_EQ(served->readData(buffer, sizeof(buffer)), 0);
    // Together with the literal 3 checked below, this pins Open|AtEnd to 3. The first real read
    // after the peer's close is the one that sets AtEnd.
    EXPECT_EQ(served->getState(), vrex::IODevice::Open | vrex::IODevice::AtEnd);
    EXPECT_EQ(served->readData(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(served->getState(), 3);  // AtEnd stays

    // Writing to the gone peer fails once the reset has come back.
    int reason = -1;
    // The local kernel usually accepts the first write to a closed peer. The peer answers that
    // write with a reset, and only a later write fails, with EPIPE or ECONNRESET. Up to 100
    // attempts of 1024 bytes each allow time for the reset to arrive.
    for (int i = 0; i < 100 && reason == -1; ++i)
        reason = reasonOf([&] { served->writeData(buffer, sizeof(buffer)); });
    EXPECT_TRUE(reason == NetworkException::ConnectionAborted ||
                reason == NetworkException::ConnectionClosedByPeer)
        << reason;
    EXPECT_EQ(served->getState(), 3);  // a failure leaves the socket as it was
}

TEST_F(SocketTest, AcceptGivesThePeer) {
    Pointer<Socket> server = Socket::create(Socket::TCP, 0);
    server->bind(8001);
    server->listen(5);
    nettest::RawClient raw(8001);
    ASSERT_TRUE(raw.connected());
    sockaddr_in local;
    socklen_t length = sizeof(local);
    ASSERT_EQ(::getsockname(raw.fd(), reinterpret_cast<sockaddr*>(&local), &length), 0);

    std::string address;
    int port = 0;
    // The port comes back in host byte order, which is why local.sin_port is converted with ntohs
    // before the two are compared.
    Pointer<Socket> served = server->accept(address, port);
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(port, ntohs(local.sin_port));
    EXPECT_EQ(served->getState(), vrex::IODevice::Open);
}

TEST_F(SocketTest, ShutdownEndsOnlyTheSendingSide) {
    Pointer<Socket> client, served;
    connectPair(8002, client, served);
    // shutdown ends only served's sending direction. The client sees an orderly end (a 0 read with
    // AtEnd set) while both directions from client to served keep working.
    served->shutdown();
    char buffer[16];
    EXPECT_EQ(client->readData(buffer, sizeof(buffer)), 0);
    EXPECT_NE(client->getState() & vrex::IODevice::AtEnd, 0);
    ASSERT_EQ(client->writeData("ok", 2), 2);
    ASSERT_EQ(served->readData(buffer, sizeof(buffer)), 2);
    // Per the errno table above, a write after the own shutdown reports ConnectionAborted, the
    // reason mapped from EPIPE and ECONNABORTED.
    EXPECT_EQ(reasonOf([&] { served->writeData("x", 1); }), NetworkException::ConnectionAborted);
}

TEST_F(SocketTest, BindConflict) {
    Pointer<Socket> first = Socket::create(Socket::TCP, 0);
    first->bind(8080);
    Pointer<Socket> second = Socket::create(Socket::TCP, 0);
    try {
        second->bind(8080);
        FAIL() << "the second bind must fail";
    } catch (const NetworkException& e) {
        EXPECT_EQ(e.reason, NetworkException::AddressInUse);
        EXPECT_STREQ(e.what(), "address in use");
    }
    // A failed bind changes nothing: the socket stays Open and can bind to another port.
    EXPECT_EQ(second->getState(), vrex::IODevice::Open);
    second->bind(8081);  // the same socket can still bind elsewhere
}

TEST_F(SocketTest, PrivilegedPortWithoutTheRight) {
    if (const std::string why = nettest::whyRightsCannotBeGivenUp(); !why.empty())
        GTEST_SKIP() << "no way to give up the right to port 80: " << why;
    // A child that has given up its rights tries port 80 and reports the reason.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        if (!nettest::giveUpPortRights())
            ::_exit(100);
        int reason = -1;
        try {
            Socket::create(Socket::TCP, 0)->bind(80);
        } catch (const NetworkException& e) {
            reason = std::strcmp(e.what(), "access denied") == 0 ? e.reason : 101;
        }
        ::_exit(reason == -1 ? 102 : reason);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), NetworkException::AccessDenied);
}

TEST_F(SocketTest, ConnectFailures) {
    EXPECT_EQ(reasonOf([] { Socket::create(Socket::TCP, 0)->connect(ref("127.0.0.1"), 8999); }),
              NetworkException::ConnectionRefused);
    EXPECT_EQ(reasonOf([] { Socket::create(Socket::TCP, 0)->connect(ref("10.254.1.1"), 80); }),
              NetworkException::Unreachable);
    EXPECT_EQ(reasonOf([] { Socket::create(Socket::TCP, 0)->connect(ref("no-such-host.invalid"), 80); }),
              NetworkException::UnknownHost);
    // The host is exactly the bytes of the reference: no terminator is read.
    Pointer<Socket> server = Socket::create(Socket::TCP, 0);
    server->bind(8003);
    server->listen(1);
    Socket::create(Socket::TCP, 0)->connect(vrex::StringRef("127.0.0.1garbage", 9), 8003);
    // A name that resolves.
    Socket::create(Socket::TCP, 0)->connect(ref("localhost"), 8003);
}

TEST_F(SocketTest, ClosedSocketRefusesEverything) {
    Pointer<Socket> socket = Socket::create(Socket::TCP, 0);
    socket->close();
    EXPECT_EQ(socket->getState(), 0);
    char buffer[4];
    // Every operation on a closed socket throws Closed, including a second close.
    EXPECT_EQ(reasonOf([&] { socket->close(); }), NetworkException::Closed);
    EXPECT_EQ(reasonOf([&] { socket->readData(buffer, 4); }), NetworkException::Closed);
    EXPECT_EQ(reasonOf([&] { socket->writeData(buffer, 4); }), NetworkException::Closed);
    EXPECT_EQ(reasonOf([&] { socket->listen(1); }), NetworkException::Closed);
    EXPECT_EQ(reasonOf([&] { socket->bind(8004); }), NetworkException::Closed);
    EXPECT_EQ(reasonOf([&] { socket->accept(); }), NetworkException::Closed);
    EXPECT_STREQ(NetworkException(NetworkException::Closed).what(), "closed");
}

TEST_F(SocketTest, DestructorClosesTheDescriptor) {
    const int before = openDescriptors();
    {
        Pointer<Socket> server = Socket::create(Socket::TCP, 0);
        server->bind(8005);
        server->listen(1);
        // The listener adds exactly one descriptor, and the count returns to the earlier value
        // once its Pointer leaves the scope.
        EXPECT_EQ(openDescriptors(), before + 1);
    }
    EXPECT_EQ(openDescriptors(), before);
    // The port is free again: nothing listens there.
    EXPECT_EQ(reasonOf([] { Socket::create(Socket::TCP, 0)->connect(ref("127.0.0.1"), 8005); }),
              NetworkException::ConnectionRefused);
}

TEST_F(SocketTest, ReceiveTimeoutAnswersNothing) {
    Pointer<Socket> client, served;
    connectPair(8006, client, served);
    Pointer<vrex::POSIXSocket> posix = Pointer<vrex::POSIXSocket>::cast(served);
    posix->setTimeouts(50, 50);
    char buffer[16];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(served->readData(buffer, sizeof(buffer)), 0);
    // The check uses 40 rather than 50 ms to allow for clock and scheduler granularity.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
    // A timed-out read returns 0 like an end of stream, but leaves AtEnd unset.
    EXPECT_EQ(served->getState(), vrex::IODevice::Open);
}

TEST_F(SocketTest, TimeoutsCanBeSetOneAtATime) {
    Pointer<Socket> client, served;
    connectPair(8009, client, served);
    Pointer<vrex::POSIXSocket> posix = Pointer<vrex::POSIXSocket>::cast(served);
    posix->setTimeouts(1500, 2500);
    // -1 leaves the send timeout at the 2500 set before, so only the receive timeout becomes 300.
    posix->setTimeouts(300, -1);
    // The accepted descriptor: the one whose own port is 8009 (the
    // listener is gone).
    int newest = -1;
    // This scan keeps the last match and, unlike connectedDescriptor, skips the getpeername check.
    // It relies on the client's own port being ephemeral.
    for (int d = 0; d < 1024; ++d) {
        sockaddr_in address;
        socklen_t size = sizeof(address);
        if (::getsockname(d, reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
            address.sin_family == AF_INET && ntohs(address.sin_port) == 8009)
            newest = d;
    }
    ASSERT_NE(newest, -1);
    timeval receive = {}, send = {};
    socklen_t length = sizeof(timeval);
    ASSERT_EQ(::getsockopt(newest, SOL_SOCKET, SO_RCVTIMEO, &receive, &length), 0);
    ASSERT_EQ(::getsockopt(newest, SOL_SOCKET, SO_SNDTIMEO, &send, &length), 0);
    // The timeval is converted to milliseconds. 300 ms reads back as 0 s and 300000 us, giving
    // 0*1000+300 = 300. 2500 ms is 2 s and 500000 us, giving 2500.
    EXPECT_EQ(receive.tv_sec * 1000 + receive.tv_usec / 1000, 300);
    EXPECT_EQ(send.tv_sec * 1000 + send.tv_usec / 1000, 2500);
}

TEST_F(SocketTest, CorkedWritesLeaveWithTheShutdown) {
    Pointer<Socket> client, served;
    connectPair(8010, client, served);
    Pointer<vrex::POSIXSocket> posix = Pointer<vrex::POSIXSocket>::cast(served);
    const int fd = connectedDescriptor(8010);
    ASSERT_NE(fd, -1);
    EXPECT_EQ(corkOf(fd), 0);
    posix->setCorked(true);
    EXPECT_EQ(corkOf(fd), 1);
    for (const char* line : {"one\n", "two\n", "three\n"})
        EXPECT_EQ(served->writeData(line, std::strlen(line)), static_cast<int>(std::strlen(line)));
    // The three corked writes are all delivered by the time shutdown has ended the sending side.
    // The loop below stops at the first 0 read, which here is the end of the stream.
    served->shutdown();
    std::string received;
    char buffer[64];
    for (int got; (got = client->readData(buffer, sizeof(buffer))) > 0;)
        received.append(buffer, static_cast<std::size_t>(got));
    EXPECT_EQ(received, "one\ntwo\nthree\n");
    EXPECT_EQ(client->getState(), vrex::IODevice::Open | vrex::IODevice::AtEnd);
    posix->setCorked(false);
    EXPECT_EQ(corkOf(fd), 0);
    served->close();
    // setCorked on a closed socket throws Closed like the other operations.
    EXPECT_EQ(reasonOf([&] { posix->setCorked(true); }), NetworkException::Closed);
}

TEST_F(SocketTest, DropPendingTakesOneWaitingClient) {
    Pointer<Socket> server = Socket::create(Socket::TCP, 0);
    server->bind(8007);
    server->listen(5);
    Pointer<vrex::POSIXSocket> posix = Pointer<vrex::POSIXSocket>::cast(server);
    // With no client queued, dropPending returns false at once instead of waiting in accept.
    EXPECT_FALSE(posix->dropPending());  // none waits; does not block
    nettest::RawClient raw(8007);
    ASSERT_TRUE(raw.connected());
    // true means one queued connection was taken and closed. The raw client then sees the close
    // with no bytes.
    EXPECT_TRUE(posix->dropPending());
    bool closed = false;
    EXPECT_EQ(raw.receiveAll(2000, &closed), "");
    EXPECT_TRUE(closed);
    // The listening socket is still blocking and usable.
    nettest::RawClient next(8007);
    Pointer<Socket> served = server->accept();
    EXPECT_EQ(served->getState(), vrex::IODevice::Open);
}

TEST_F(SocketTest, Datagrams) {
    Pointer<Socket> receiver = Socket::create(Socket::UDP, 0);
    receiver->bind(9000);
    Pointer<Socket> sender = Socket::create(Socket::UDP, 0);
    // connect on a UDP socket only fixes the default destination. Each writeData sends one
    // datagram, and readData returns it whole.
    sender->connect(ref("127.0.0.1"), 9000);
    ASSERT_EQ(sender->writeData("datagram", 8), 8);
    char buffer[32];
    ASSERT_EQ(receiver->readData(buffer, sizeof(buffer)), 8);
    EXPECT_EQ(std::string(buffer, 8), "datagram");

    // Only the loopback is up: there is no route to the broadcast address.
    Pointer<Socket> broadcaster = Socket::create(Socket::UDP, 0);
    // setBroadcast reports no route as Unreachable, with the same reason as a TCP connect without
    // a route.
    EXPECT_EQ(reasonOf([&] { broadcaster->setBroadcast(9000); }), NetworkException::Unreachable);
}

}  // namespace
