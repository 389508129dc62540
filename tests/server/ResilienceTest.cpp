// The webserver under clients that send more than it reads, under a
// descriptor limit, and under many long headers at once. Each test runs its
// own server in a network namespace of its own.
#include "ServerFixture.h"

#include <gtest/gtest.h>

namespace {

using nettest::RawClient;
using nettest::Server;
using nettest::notFound;
using nettest::okHeader;
using nettest::partialHeader;
using nettest::unsatisfiable;

// What arrives until the server closes; reset tells whether the connection
// ended in a reset instead of an orderly close.
std::string receiveToEnd(int fd, bool& reset, int milliseconds = 10000) {
    std::string bytes;
    reset = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd p = {fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return bytes + "<time-out>";
        char chunk[65536];
        const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
        if (n < 0) {
            reset = errno == ECONNRESET;
            return bytes;
        }
        if (n == 0)
            return bytes;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

// VmRSS of a process in KiB.
long residentKiB(pid_t pid) {
    const std::string status = nettest::readFileText("/proc/" + std::to_string(pid) + "/status");
    const std::string::size_type at = status.find("VmRSS:");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
}

class ResilienceTest : public nettest::ServerSuite {
protected:
    void start(const std::vector<std::string>& prefix = {}) {
        server.reset(new Server(fixture->path(), prefix));
        ASSERT_EQ(server->startLines().back(), "now open a browser and go to http://localhost/");
    }

};

TEST_F(ResilienceTest, UnreadRequestBytesNeverCutTheAnswer) {
    start();
    const std::string movie = fixture->bytes("movie.ogv");
    const std::string body = nettest::pattern(2000, 11);
    std::string pipelined, pipelinedMissing;
    for (int i = 0; i < 40; ++i) {
        pipelined += "GET /movie.ogv HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: pipeline\r\n\r\n";
        pipelinedMissing += "GET /missing.ogv HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: pipeline\r\n\r\n";
    }
    const std::string withBody = "Content-Length: 2000\r\n\r\n" + body;
    const struct {
        const char* name;
        std::string request;
        std::string answer;
        std::string console;
    } cases[] = {
        {"200 with a body", "GET /movie.ogv HTTP/1.1\r\n" + withBody, okHeader(1 << 20, "video/ogg") + movie,
         "\"movie.ogv\" (1048576) video/ogg"},
        {"200 pipelined", pipelined, okHeader(1 << 20, "video/ogg") + movie, "\"movie.ogv\" (1048576) video/ogg"},
        {"206 with a body", "GET /movie.ogv HTTP/1.1\r\nRange: bytes=1-\r\n" + withBody,
         partialHeader(1, 1 << 20, 1 << 20, "video/ogg") +
             movie.substr(1),
         "\"movie.ogv\" (1-1048575/1048576) video/ogg"},
        {"404 with a body", "GET /missing.ogv HTTP/1.1\r\n" + withBody, notFound,
         "error: file not found for \"missing.ogv\""},
        {"404 pipelined", pipelinedMissing, notFound, "error: file not found for \"missing.ogv\""},
        {"416 with a body", "GET /one.js HTTP/1.1\r\nRange: bytes=5-\r\n" + withBody,
         unsatisfiable(1),
         "error: range not satisfiable for \"one.js\""},
    };
    for (const auto& c : cases) {
        // The client reads late, so that the server is done writing (and,
        // without a drain, closing) while most of the answer is still queued.
        for (int delay : {0, 200}) {
            SCOPED_TRACE(std::string(c.name) + ", reading after " + std::to_string(delay) + " ms");
            RawClient raw(80);
            ASSERT_TRUE(raw.send(c.request));
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            bool reset = false;
            const std::string answer = receiveToEnd(raw.fd(), reset);
            EXPECT_FALSE(reset);
            EXPECT_EQ(answer.size(), c.answer.size());
            EXPECT_TRUE(answer == c.answer) << answer.substr(0, 200);
            EXPECT_EQ(server->consoleLine(), c.console);
        }
    }

    // curl sending a body with its GET.
    nettest::writeFile(client / "body", body);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("curl run " + std::to_string(i));
        const std::string out = client / "out";
        EXPECT_EQ(nettest::run("curl -s -S -X GET --data-binary @" + client / "body" + " -o " + out +
                               " http://127.0.0.1/movie.ogv"),
                  0);
        EXPECT_TRUE(nettest::readFileText(out) == movie);
        EXPECT_EQ(server->consoleLine(), "\"movie.ogv\" (1048576) video/ogg");
        ::unlink(out.c_str());
    }
}

TEST_F(ResilienceTest, DescriptorShortageDropsInsteadOf404) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' run-time needs descriptors of its own to check a
    // throw; with none left it reports the exception as a bad object.
    GTEST_SKIP() << "needs descriptors the sanitizers take";
#endif
    start({"prlimit", "--nofile=64:64"});
    // Idle clients take every descriptor; those beyond the limit are dropped.
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 100; ++i) {
        idle.emplace_back(new RawClient(80));
        idle.back()->send("GET /one.js HTTP/1.1\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    // Let the server drop the clients still queued beyond the limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // One of the first, which holds a descriptor, goes: that one descriptor
    // is free, enough to accept a client but not to open its file as well.
    idle.front()->close();
    EXPECT_EQ(server->consoleLine(), "error: unexpected end of file");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const std::string whole = okHeader(10240, "image/png") + fixture->bytes("10k.png");
    int served = 0, dropped = 0;
    for (int i = 0; i < 400; ++i) {
        RawClient c(80);
        c.send("GET /10k.png HTTP/1.1\r\n\r\n");
        bool closed = false;
        const std::string answer = c.receiveAll(5000, &closed);
        EXPECT_TRUE(closed);
        if (answer == whole)
            ++served;
        else if (answer.empty())
            ++dropped;
        else
            ADD_FAILURE() << "request " << i << ": " << answer.substr(0, 60);
    }
    EXPECT_GT(dropped, 0);
    EXPECT_EQ(served + dropped, 400);
    int shortageLines = 0;
    std::string line;
    while (server->process->readLine(line, 300)) {
        EXPECT_EQ(line.find("error: file not found"), std::string::npos) << line;
        EXPECT_EQ(line.find("input/output error"), std::string::npos) << line;
        shortageLines += line == "error: too many open files for \"10k.png\"" ? 1 : 0;
    }
    EXPECT_GT(shortageLines, 0);

    idle.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 20; ++i) {
        RawClient c(80);
        c.send("GET /10k.png HTTP/1.1\r\n\r\n");
        EXPECT_TRUE(c.receiveAll() == whole) << "request " << i << " after the idle clients left";
    }
    EXPECT_TRUE(server->process->alive());
}

TEST_F(ResilienceTest, LongRangeHeadersKeepMemoryBounded) {
#if defined(__SANITIZE_ADDRESS__)
    const int connections = 100;  // the sanitized build is far slower
    // Freed blocks would wait in the sanitizer's quarantine and count as
    // resident: measure what the server holds, not what it has let go.
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string saved = options ? options : "";
    ::setenv("ASAN_OPTIONS", (saved + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0").c_str(), 1);
    start();
    ::setenv("ASAN_OPTIONS", saved.c_str(), 1);
#else
    const int connections = 500;
    start();
#endif
    // 99 Range lines of 8 KB each, just below the line bound; every one asks
    // for bytes 10 to 19.
    const std::string rangeLine = "Range: bytes=" + std::string(8100, '0') + "10-19\r\n";

    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < connections; ++i) {
        clients.emplace_back(new RawClient(80));
        ASSERT_TRUE(clients.back()->connected()) << "connection " << i;
        ASSERT_TRUE(clients.back()->send("GET /10k.png HTTP/1.1\r\n")) << "connection " << i;
        // Paced, so that the listen queue of 5 never overflows into
        // retried connects.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Every connection is held by its thread, with its request line only.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long idle = residentKiB(server->process->pid());
    ASSERT_GT(idle, 0);

    // A line to every connection in turn, so that none waits long for its next.
    for (int line = 0; line < 99; ++line) {
        for (int i = 0; i < connections; ++i)
            ASSERT_TRUE(clients[i]->send(rangeLine)) << "connection " << i << ", line " << line;
    }
    // Every connection has sent its header lines and waits for the end of
    // its header: the server holds all of them at once now.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long loaded = residentKiB(server->process->pid());
    const long perConnection = (loaded - idle) / connections;
    std::printf("resident memory with %d connections: %ld KiB with their request lines, %ld KiB"
                " after 99 Range lines each (%zu KiB of header each): %ld KiB more per connection\n",
                connections, idle, loaded, 99 * rangeLine.size() / 1024, perConnection);
    // Keeping the lines would take 800 KiB more per connection; one line
    // being read and the numbers of the others take a few. The sanitizer's
    // allocator keeps blocks of every size a thread used in caches of its
    // own.
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(perConnection, 400);
#else
    EXPECT_LT(perConnection, 48);
#endif

    const std::string answer =
        partialHeader(10, 20, 10240, "image/png") +
        fixture->bytes("10k.png").substr(10, 10);
    for (auto& c : clients)
        c->send("\r\n");
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const std::string got = clients[i]->receiveAll();
        EXPECT_TRUE(got == answer) << "connection " << i << ": " << got.substr(0, 80);
    }
}

}  // namespace
