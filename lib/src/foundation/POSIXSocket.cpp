/*
 * Implements Socket over an IPv4 BSD socket descriptor and turns every failed system call into a
 * NetworkException. Socket::create makes the descriptor and wraps it in a POSIXSocket. The caller
 * then connects, sets broadcast, or binds, listens and accepts further POSIXSockets. Blocking
 * calls are retried after EINTR. In non-blocking mode readData and writeData return 0 instead of
 * throwing when the call would block. The state field carries AtEnd once the peer has closed;
 * close clears it and marks the descriptor -1, and later calls throw Closed.
 */
#include <vrex/Socket.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace vrex {

namespace {

// Maps an errno value to a NetworkException reason. EPIPE and ECONNABORTED share one reason, and
// every value not listed, including 0, becomes NetworkError.
int reasonOf(int error) {
    switch (error) {
    case EACCES:
        return NetworkException::AccessDenied;
    case EPIPE:
    case ECONNABORTED:
        return NetworkException::ConnectionAborted;
    case EADDRINUSE:
        return NetworkException::AddressInUse;
    case ENETUNREACH:
        return NetworkException::Unreachable;
    case ECONNRESET:
        return NetworkException::ConnectionClosedByPeer;
    case ESHUTDOWN:
        return NetworkException::Shutdown;
    case ECONNREFUSED:
        return NetworkException::ConnectionRefused;
    default:
        return NetworkException::NetworkError;
    }
}

// An IPv4 address record with every unset byte zero.
sockaddr_in addressRecord(in_addr_t address, int port) {
    sockaddr_in record;
    std::memset(&record, 0, sizeof(record));
    record.sin_family = AF_INET;
    // The port is cut to 16 bits and put in network order, so 70000 becomes 4464; the address must
    // already be in network order.
    record.sin_port = htons(static_cast<uint16_t>(port & 0xFFFF));
    record.sin_addr.s_addr = address;
    return record;
}

static_assert(sizeof(sockaddr_in) == 16, "an IPv4 address record is 16 bytes");

// No system call here asks for more than an int can count.
unsigned long clampSize(unsigned long size) { return size > INT_MAX ? INT_MAX : size; }

}  // namespace

// Turns the current errno into a NetworkException; with errno 0 it returns without throwing.
void Socket::throwException() {
    const int error = errno;
    if (error == 0)
        return;
    throw NetworkException(reasonOf(error));
}

Pointer<Socket> Socket::create(Protocol protocol, int flags) {
    int fd;
    if (protocol == TCP)
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
    else if (protocol == UDP)
        fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    else
        throw NetworkException(NetworkException::NetworkError);
    if (fd == -1)
        throw NetworkException(reasonOf(errno));

    // FIONBIO is set from the flag either way, so a socket created without NonBlocking is
    // explicitly blocking.
    int nonBlocking = flags & NonBlocking;
    // On failure errno is saved before close can change it, and the descriptor is closed so it
    // does not leak.
    if (::ioctl(fd, FIONBIO, &nonBlocking) == -1) {
        const int error = errno;
        ::close(fd);
        throw NetworkException(reasonOf(error));
    }
    return Pointer<Socket>(new POSIXSocket(fd));
}

POSIXSocket::~POSIXSocket() {
    if (fd != -1)
        ::close(fd);
}

void POSIXSocket::fail() {
    const int error = errno;
    if (fd == -1)
        throw NetworkException(NetworkException::Closed);
    throw NetworkException(reasonOf(error));
}

// Returns the bytes received, or 0 when a non-blocking socket has nothing yet. The size is clamped
// to INT_MAX so the count fits the int result.
int POSIXSocket::readData(void* buffer, unsigned long size) {
    ssize_t got;
    do
        got = ::recv(fd, buffer, clampSize(size), 0);
    while (got == -1 && errno == EINTR);
    if (got == -1) {
        // The would-block case leaves AtEnd unset, which is how a caller tells it apart from a
        // closed peer.
        if (fd != -1 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        fail();
    }
    // A zero result for a non-zero request means the peer closed its side; a zero request returns
    // 0 and sets nothing.
    if (got == 0 && size > 0)
        state |= AtEnd;
    return static_cast<int>(got);
}

// Returns the bytes sent, which may be fewer than size, or 0 when a non-blocking socket's buffer
// is full.
int POSIXSocket::writeData(const void* data, unsigned long size) {
    ssize_t sent;
    do
        sent = ::send(fd, data, clampSize(size), 0);
    while (sent == -1 && errno == EINTR);
    if (sent == -1) {
        if (fd != -1 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        fail();
    }
    return static_cast<int>(sent);
}

// Closing twice throws Closed.
void POSIXSocket::close() {
    if (fd == -1)
        throw NetworkException(NetworkException::Closed);
    // The descriptor is gone after close() even when it reports an error.
    const int result = ::close(fd);
    const int error = errno;
    fd = -1;
    state = 0;
    // EINTR is not reported because the descriptor is already released.
    if (result == -1 && error != EINTR)
        throw NetworkException(reasonOf(error));
}

int POSIXSocket::getState() { return state; }

void POSIXSocket::connect(StringRef host, int port) {
    const std::string name(host.data, host.length);
    // Dotted numerals are used directly. Any other text is looked up with getaddrinfo, and the
    // first IPv4 answer is taken.
    in_addr_t address = ::inet_addr(name.c_str());
    if (address == INADDR_NONE) {
        addrinfo hints;
        std::memset(&hints, 0, sizeof(hints));
        hints.ai_family = AF_INET;
        addrinfo* found = nullptr;
        if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
            throw NetworkException(NetworkException::UnknownHost);
        // The address is copied out before freeaddrinfo releases the list.
        address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
        ::freeaddrinfo(found);
    }
    const sockaddr_in record = addressRecord(address, port);
    int result;
    do
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&record), sizeof(record));
    while (result == -1 && errno == EINTR);
    if (result == -1)
        fail();
}

// Connects a UDP socket to the limited broadcast address on port, so plain writes reach every host
// on the local network.
void POSIXSocket::setBroadcast(int port) {
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    const sockaddr_in record = addressRecord(htonl(INADDR_BROADCAST), port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&record), sizeof(record)) == -1)
        fail();
}

// Binds to every local interface on port.
void POSIXSocket::bind(int port) {
    const sockaddr_in record = addressRecord(htonl(INADDR_ANY), port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&record), sizeof(record)) == -1)
        fail();
}

void POSIXSocket::listen(int backlog) {
    if (::listen(fd, backlog) == -1)
        fail();
}

Pointer<Socket> POSIXSocket::accept() {
    int client;
    do
        client = ::accept(fd, nullptr, nullptr);
    while (client == -1 && errno == EINTR);
    if (client == -1)
        fail();
    return Pointer<Socket>(new POSIXSocket(client));
}

// Also reports the peer's dotted address and its port in host order.
Pointer<Socket> POSIXSocket::accept(std::string& address, int& port) {
    sockaddr_in record;
    std::memset(&record, 0, sizeof(record));
    int client;
    do {
        // The length is reset on each retry because accept overwrites it.
        socklen_t length = sizeof(record);
        client = ::accept(fd, reinterpret_cast<sockaddr*>(&record), &length);
    } while (client == -1 && errno == EINTR);
    if (client == -1)
        fail();
    // The client is wrapped before the address text is built, so its descriptor is owned if
    // anything after this throws.
    Pointer<Socket> socket(new POSIXSocket(client));
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &record.sin_addr, text, sizeof(text));
    address = text;
    port = ntohs(record.sin_port);
    return socket;
}

void POSIXSocket::shutdown() {
    // Only the sending side is shut: the peer reads end of stream, while this side can still
    // receive.
    if (::shutdown(fd, SHUT_WR) == -1)
        fail();
}

void POSIXSocket::setTimeouts(int receiveMilliseconds, int sendMilliseconds) {
    const int options[2] = {SO_RCVTIMEO, SO_SNDTIMEO};
    const int milliseconds[2] = {receiveMilliseconds, sendMilliseconds};
    for (int i = 0; i < 2; ++i) {
        // A negative value leaves that direction's timeout unchanged.
        if (milliseconds[i] < 0)
            continue;
        // For example, 1500 ms becomes 1 second and 500000 microseconds.
        const timeval limit = {milliseconds[i] / 1000, (milliseconds[i] % 1000) * 1000};
        if (::setsockopt(fd, SOL_SOCKET, options[i], &limit, sizeof(limit)) == -1)
            fail();
    }
}

// While TCP_CORK is on, the kernel holds back partial segments until it is turned off.
void POSIXSocket::setCorked(bool corked) {
    const int on = corked ? 1 : 0;
    if (::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &on, sizeof(on)) == -1)
        fail();
}

// Drops one pending connection without blocking. The listening descriptor is made non-blocking for
// a single accept, its flags are restored, and any accepted client is closed at once. Returns
// whether a connection was dropped.
bool POSIXSocket::dropPending() {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == -1)
        return false;
    const int client = ::accept(fd, nullptr, nullptr);
    ::fcntl(fd, F_SETFL, flags);
    if (client == -1)
        return false;
    ::close(client);
    return true;
}

}  // namespace vrex
