// IPv4 sockets as vrex::IODevice: the abstract vrex::Socket with its factory,
// the BSD-socket back-end vrex::POSIXSocket and vrex::NetworkException.
//
// A socket is used by one thread at a time. Every failure throws
// vrex::NetworkException with a reason translated from errno; an operation on
// a closed socket throws Closed. Writing to a connection whose peer has gone
// fails with ConnectionAborted or ConnectionClosedByPeer; the process must
// ignore SIGPIPE (vrexSystemInit does). Destructors close what is still open
// and never throw.
#pragma once

#include <vrex/IODevice.h>
#include <vrex/Object.h>

#include <exception>
#include <string>

namespace vrex {

class NetworkException : public std::exception {
public:
    enum Reason {
        NetworkError = 0,  // every errno no other reason covers
        UnknownHost = 1,
        AccessDenied = 2,
        AddressInUse = 3,
        Unreachable = 4,
        ConnectionRefused = 5,
        ConnectionAborted = 6,
        ConnectionClosedByPeer = 7,
        Shutdown = 8,
        Closed = 9,  // an operation on a socket that is already closed
        ReasonCount = 10
    };

    explicit NetworkException(int reason) noexcept : reason(reason) {}
    const char* what() const noexcept override;

    int reason;
};

class Socket : public IODevice {
public:
    enum Protocol {
        TCP = 0,  // an AF_INET stream socket
        UDP = 1   // an AF_INET datagram socket
    };
    // Bits of create()'s flags; the other bits are ignored.
    enum Flags { NonBlocking = 0x1 };

    ~Socket() override;

    // host is a dotted IPv4 address or a name to look up (UnknownHost when
    // it does not resolve).
    virtual void connect(StringRef host, int port) = 0;
    // Later writes go to 255.255.255.255 and port.
    virtual void setBroadcast(int port) = 0;
    // Binds every local address; no option such as SO_REUSEADDR is set.
    virtual void bind(int port) = 0;
    virtual void listen(int backlog) = 0;
    // A new connected socket, Open.
    virtual Pointer<Socket> accept() = 0;
    // The same, also giving the peer's dotted address and its port.
    virtual Pointer<Socket> accept(std::string& address, int& port) = 0;
    // Ends the sending direction; reading goes on.
    virtual void shutdown() = 0;

    // A new socket, Open; blocking unless flags has NonBlocking. A protocol
    // other than TCP or UDP throws NetworkError.
    static Pointer<Socket> create(Protocol protocol, int flags);
    // Throws the reason of errno; errno 0 returns.
    static void throwException();
};

class POSIXSocket : public Socket {
public:
    // Takes the descriptor; the socket is Open.
    explicit POSIXSocket(int fd) noexcept : fd(fd), state(Open) {}
    ~POSIXSocket() override;

    // One recv: the bytes received; 0 when the peer has closed (AtEnd set
    // when size > 0, and it stays set) or when nothing is waiting on a
    // non-blocking socket or within the receive time-out (AtEnd not set).
    int readData(void* buffer, unsigned long size) override;
    // One send: the bytes sent, which may be fewer than size; 0 when the
    // socket takes nothing now (non-blocking, or the send time-out ran out).
    int writeData(const void* data, unsigned long size) override;
    void close() override;
    int getState() override;

    void connect(StringRef host, int port) override;
    void setBroadcast(int port) override;
    void bind(int port) override;
    void listen(int backlog) override;
    Pointer<Socket> accept() override;
    Pointer<Socket> accept(std::string& address, int& port) override;
    void shutdown() override;

    // Bounds how long one read or write may wait, in milliseconds (0: no
    // bound, negative: left as it is); a read or write that runs out
    // answers 0.
    void setTimeouts(int receiveMilliseconds, int sendMilliseconds);
    // While corked, a TCP connection sends only full segments, so many small
    // writes leave as few segments; shutdown, close or uncorking send what
    // is held back at once.
    void setCorked(bool corked);
    // Accepts one waiting connection without blocking and closes it at once;
    // false when none was waiting or it could not be taken. A listening
    // server uses it to drop a client it has no room for.
    bool dropPending();

private:
    [[noreturn]] void fail();

    int fd;     // -1 after close
    int state;  // Open, AtEnd; 0 after close
};

}  // namespace vrex
