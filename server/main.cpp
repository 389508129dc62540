// The companion web server: serves the files of the folder it is started in
// on port 80, or 8080 when port 80 cannot be had.
#include "Server.h"

#include <vrex/Socket.h>
#include <vrex/VersionInfo.h>

#include <boost/bind/bind.hpp>
#include <boost/thread/thread.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <thread>

namespace {

// A descriptor held in reserve: when the process has none left, letting this
// one go makes room to accept the waiting client and drop it, instead of
// failing on that same client for ever.
class SpareDescriptor {
public:
    SpareDescriptor() : fd(::open("/dev/null", O_RDONLY)) {}
    ~SpareDescriptor() { release(); }
    void release() {
        if (fd != -1)
            ::close(fd);
        fd = -1;
    }
    void reserve() {
        if (fd == -1)
            fd = ::open("/dev/null", O_RDONLY);
    }

private:
    int fd;
};

void acceptFailed(vrex::Socket& server, const vrex::NetworkException& e, SpareDescriptor& spare) {
    if (e.reason == vrex::NetworkException::Closed)
        throw e;
    if (e.reason == vrex::NetworkException::ConnectionAborted)
        return;  // that client has gone already
    // Out of descriptors or memory: drop the client that waits, then pause so
    // that a lasting shortage does not spin.
    spare.release();
    if (auto* posix = dynamic_cast<vrex::POSIXSocket*>(&server))
        posix->dropPending();
    spare.reserve();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

int main() {
    vrexUtilityInit();
    vrexSystemInit();
    vrexNetworkInit();

    enterMimeTypes();

    try {
        vrex::Pointer<vrex::Socket> server = vrex::Socket::create(vrex::Socket::TCP, 0);
        try {
            server->bind(80);
            std::cout << "now open a browser and go to http://localhost/" << std::endl;
        } catch (const vrex::NetworkException& e) {
            std::cout << "not able to act as a server on port 80: " << e.what() << std::endl;
            std::cout << "trying port 8080" << std::endl;
            server->bind(8080);
            std::cout << "now open a browser and go to http://localhost:8080/" << std::endl;
        }
        server->listen(5);

        // A connection's thread needs under 20 KiB of stack; the default of
        // several MiB costs more to map than the whole request takes. The
        // address sanitizer's larger frames keep the default.
        boost::thread::attributes threadAttributes;
#if !defined(__SANITIZE_ADDRESS__)
        threadAttributes.set_stack_size(connectionStackSize);
#endif
        SpareDescriptor spare;
        for (;;) {
            vrex::Pointer<vrex::Socket> client;
            try {
                client = server->accept();
            } catch (const vrex::NetworkException& e) {
                acceptFailed(*server, e, spare);
                continue;
            }
            try {
                boost::thread(threadAttributes,
                              boost::bind(handleRequest, vrex::Pointer<vrex::IODevice>(client)))
                    .detach();
            } catch (const boost::thread_resource_error&) {
                // No thread to serve it: the client is dropped with its Pointer.
            }
        }
    } catch (const vrex::NetworkException& e) {
        std::cout << "error in main: " << e.what() << std::endl;
    }
    return 0;
}
