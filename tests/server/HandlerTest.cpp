// handleRequest in this process, with shortened time limits: idle, trickling
// and stalled clients.
#include "NetSupport.h"
#include "Server.h"

#include <vrex/Socket.h>

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Each test gets a fresh network namespace, a temporary folder as its working folder, a listener
// on port 80 and captured standard output; TearDown restores the limits, joins any handler and
// ends a capture that finish did not end.
class HandlerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::signal(SIGPIPE, SIG_IGN);
        enterMimeTypes();
    }
    void SetUp() override {
        nettest::enterFreshNetwork();
        // Tests shorten serverLimits freely; TearDown puts these values back so the next test
        // starts from the defaults.
        saved = serverLimits;
        // 8 << 20 is 8388608 bytes of seed 9, which the range and stalled-reader tests compare
        // against.
        nettest::writeFile(dir / "big.bin", nettest::pattern(8 << 20, 9));
        // handleRequest finds the requested files relative to the working folder, as the console
        // lines with a bare "big.bin" show.
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
        // A backlog of 5 lets each test connect its RawClient before serve accepts; the connection
        // waits in the queue.
        listener = vrex::Socket::create(vrex::Socket::TCP, 0);
        listener->bind(80);
        listener->listen(5);
        // handleRequest prints to standard output; capturing records whether TearDown still has to
        // end the capture when a test fails before finish.
        testing::internal::CaptureStdout();
        capturing = true;
    }
    void TearDown() override {
        serverLimits = saved;
        // Joined here as well, so a test that stops early on a failed assertion does not destroy a
        // joinable thread.
        if (handler.joinable())
            handler.join();
        if (capturing)
            testing::internal::GetCapturedStdout();
        // Leaves the folder before the TempDir member removes it after TearDown.
        ASSERT_EQ(::chdir("/"), 0);
    }

    // Accepts the client's connection and serves it on a thread of its own.
    void serve() {
        // Blocks until a client is queued, so tests create their RawClient before calling serve.
        vrex::Pointer<vrex::IODevice> client = listener->accept();
        handler = std::thread([client] {
            handleRequest(client);
        });
    }
    // Waits for the handler and returns its console output.
    std::string finish() {
        // Call once after serve; it blocks until handleRequest returns.
        handler.join();
        capturing = false;
        return testing::internal::GetCapturedStdout();
    }

    nettest::TempDir dir;
    ServerLimits saved;
    vrex::Pointer<vrex::Socket> listener;
    std::thread handler;
    bool capturing = false;
};

TEST_F(HandlerTest, IdleClientIsDropped) {
    // The client sends nothing: after 200 ms the server closes without a reply and reports the end
    // of data.
    serverLimits.receiveTimeout = 200;
    nettest::RawClient c(80);
    const auto start = Clock::now();
    serve();
    bool closed = false;
    EXPECT_EQ(c.receiveAll(5000, &closed), "");
    EXPECT_TRUE(closed);
    EXPECT_EQ(finish(), "error: unexpected end of file\n");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
}

TEST_F(HandlerTest, TricklingClientRunsOutOfTime) {
    serverLimits.receiveTimeout = 1000;
    // Each byte comes well inside the 1000 ms receive time-out, so only the 300 ms total for the
    // request can end it; the loop allows up to 100 × 50 ms = 5 s.
    serverLimits.requestTime = 300;
    nettest::RawClient c(80);
    const auto start = Clock::now();
    serve();
    // A byte every 50 ms never trips the receive time-out, only the request's.
    bool closed = false;
    for (int i = 0; i < 100 && !closed; ++i) {
        if (!c.send("X"))
            break;
        c.receiveAll(50, &closed);
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(finish(), "error: request timed out\n");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
}

TEST_F(HandlerTest, ClientThatStopsReadingIsDropped) {
    serverLimits.sendTimeout = 200;
    nettest::RawClient c(80);
    const int small = 4096;
    ::setsockopt(c.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    c.send("GET /big.bin HTTP/1.1\r\n\r\n");
    const auto start = Clock::now();
    serve();
    const std::string console = finish();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(console,
              "\"big.bin\" (8388608) application/octet-stream\nerror: network error\n");
}

TEST_F(HandlerTest, SlowReaderStillGetsEveryByte) {
    // Sends that the time-out cuts short are completed by the next ones.
    serverLimits.sendTimeout = 20;
    nettest::RawClient c(80);
    const int small = 16384;
    ::setsockopt(c.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    // bytes=-300000 asks for the last 300000 bytes: 8388608 − 300000 = 8088608, so the range is
    // 8088608 to 8388607.
    c.send("GET /big.bin HTTP/1.1\r\nRange: bytes=-300000\r\n\r\n");
    serve();
    std::string received;
    char chunk[8192];
    for (;;) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        // Blocking recv returning 0 or less means the server closed, which ends the loop.
        const ssize_t n = ::recv(c.fd(), chunk, sizeof(chunk), 0);
        if (n <= 0)
            break;
        received.append(chunk, static_cast<std::size_t>(n));
    }
    const std::string header =
        nettest::partialHeader(8088608, 8388608, 8388608, "application/octet-stream");
    ASSERT_EQ(received.size(), header.size() + 300000);
    EXPECT_EQ(received.substr(0, header.size()), header);
    EXPECT_TRUE(received.substr(header.size()) == nettest::pattern(8 << 20, 9).substr(8088608));
    EXPECT_EQ(finish(), "\"big.bin\" (8088608-8388607/8388608) application/octet-stream\n");
}

TEST_F(HandlerTest, TricklingClientCannotStretchTheDrain) {
    // A byte just inside each wait would keep a drain going whose every
    // read may wait the whole drain time again.
    serverLimits.drainTime = 1000;
    // A one-byte file keeps the reply short, so the timing measures only the drain after the
    // reply.
    nettest::writeFile(dir / "one.js", "x");
    nettest::RawClient c(80);
    c.send("GET /one.js HTTP/1.1\r\n\r\n");
    serve();
    bool closed = false;
    EXPECT_EQ(c.receiveAll(5000, &closed).substr(0, 17), "HTTP/1.1 200 OK\r\n");
    ASSERT_TRUE(closed);
    const auto shut = Clock::now();
    std::atomic<bool> done(false);
    std::thread trickle([&] {
        // Up to six bytes 900 ms apart would keep the drain busy for 5.4 s if each read restarted
        // the 1000 ms wait; done stops the thread early.
        for (int i = 0; i < 6 && !done; ++i) {
            ::send(c.fd(), "x", 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(900));
        }
    });
    finish();
    const auto drained = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - shut);
    done = true;
    trickle.join();
    // Under 1500 ms shows the drain time bounds the whole drain, not each read.
    EXPECT_LT(drained.count(), 1500);
}

// Serves one connection on a thread whose stack of connectionStackSize bytes
// is painted first, and returns how many bytes of it were touched: the
// deepest frame plus what the thread library keeps at the top.
struct PaintedStackRun {
    vrex::Pointer<vrex::IODevice> client;
};

// Takes the client over, so the socket closes when handleRequest is done.
void* serveOnPaintedStack(void* argument) {
    vrex::Pointer<vrex::IODevice> client = static_cast<PaintedStackRun*>(argument)->client;
    // run lives in the test's frame until after receiveAll, which waits for the close, so its
    // reference is dropped here.
    static_cast<PaintedStackRun*>(argument)->client = nullptr;
    handleRequest(client);
    return nullptr;
}

TEST_F(HandlerTest, EveryAnswerFitsTheConnectionStack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the server keeps the default stack under the address sanitizer";
#endif
    // Short time-outs let the silent client and the unanswered POST end quickly.
    serverLimits.receiveTimeout = 200;
    serverLimits.drainTime = 200;
    nettest::writeFile(dir / "index.html", nettest::pattern(10000, 3));
    const struct {
        const char* request;  // nullptr: the client closes without a word
        const char* status;   // how the answer begins; "" for none
    } cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK\r\n"},
        {"GET /index.html HTTP/1.1\r\nRange: bytes=10-\r\nRange: bytes=-100\r\n\r\n",
         "HTTP/1.1 206 Partial Content\r\n"},
        {"GET /missing.png HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found\r\n"},
        {"GET /index.html HTTP/1.1\r\nRange: bytes=5-1\r\n\r\n", "HTTP/1.1 416 Range Not Satisfiable\r\n"},
        {"GET /%zz HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n"},
        {"GET /x HTTP/1.1\r\nX: 1\r\nX: 1\r\nX: 1\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large\r\n"},
        {"POST / HTTP/1.1\r\n\r\n", ""},
        {nullptr, ""},
    };
    // With two header lines allowed, the two Range lines pass and the three X lines give 431.
    serverLimits.headerLines = 2;
    std::size_t deepest = 0;
    std::vector<unsigned char> stack(connectionStackSize);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request ? c.request : "(closed)");
        nettest::RawClient client(80);
        if (c.request)
            client.send(c.request);
        else
            ::shutdown(client.fd(), SHUT_WR);
        PaintedStackRun run{listener->accept()};
        // Painted anew for each case, so every measurement starts from an untouched buffer.
        std::fill(stack.begin(), stack.end(), 0xa5);
        pthread_attr_t attributes;
        ASSERT_EQ(::pthread_attr_init(&attributes), 0);
        ASSERT_EQ(::pthread_attr_setstack(&attributes, stack.data(), stack.size()), 0);
        pthread_t thread;
        ASSERT_EQ(::pthread_create(&thread, &attributes, serveOnPaintedStack, &run), 0);
        ::pthread_attr_destroy(&attributes);
        const std::string answer = client.receiveAll();
        ASSERT_EQ(::pthread_join(thread, nullptr), 0);
        EXPECT_EQ(answer.substr(0, std::strlen(c.status)), c.status);
        std::size_t untouched = 0;
        // The stack grows toward lower addresses here, so the painted bytes at the start of the
        // buffer are the ones never reached; for example 60000 of 65536 untouched gives 5536 used.
        while (untouched < stack.size() && stack[untouched] == 0xa5)
            ++untouched;
        deepest = std::max(deepest, stack.size() - untouched);
    }
    std::fprintf(stderr, "deepest stack use: %zu of %zu bytes\n", deepest, connectionStackSize);
    // Half the stack must stay free as headroom for paths these cases do not take.
    EXPECT_LT(deepest, connectionStackSize / 2);
}

TEST(HandlerReadLine, TrimsAndBounds) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    vrex::Pointer<vrex::IODevice> device(new vrex::POSIXSocket(fds[0]));
    const std::string input = "  GET / HTTP/1.1\r\n\r\nlast\n" + std::string(9000, 'z') + "\n";
    // The writer runs on its own thread so a send larger than the socket buffer cannot block
    // before the reader starts, and its close gives the end of data.
    std::thread writer([&] {
        ASSERT_EQ(::send(fds[1], input.data(), input.size(), 0), static_cast<ssize_t>(input.size()));
        ::close(fds[1]);
    });
    vrex::DataReader reader(device, 1024);
    // Leading spaces and the CR LF are removed; the empty line comes back as "" and the 9000-byte
    // line is longer than readLine allows.
    EXPECT_EQ(readLine(reader), "GET / HTTP/1.1");
    EXPECT_EQ(readLine(reader), "");
    EXPECT_EQ(readLine(reader), "last");
    EXPECT_THROW(readLine(reader), LineTooLong);
    writer.join();
}

}  // namespace
