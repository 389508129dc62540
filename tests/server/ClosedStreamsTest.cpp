// The webserver started with standard input, output and error closed: its
// socket and the files it opens never take those numbers (they hold
// /dev/null), and it answers a request with nothing but the reply.
#include "NetSupport.h"

#include <unistd.h>

#include <string>

namespace {

std::string descriptorTarget(pid_t pid, int fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/%d/fd/%d", int(pid), fd);
    const ssize_t n = ::readlink(link, target, sizeof target);
    return n > 0 ? std::string(target, std::size_t(n)) : "<closed>";
}

TEST(ServerWithClosedStreams, ServesAndKeepsTheStandardNumbersOnDevNull) {
    nettest::enterFreshNetwork();
    nettest::TempDir dir;
    const std::string body = nettest::pattern(5000, 9);
    nettest::writeFile(dir / "page.bin", body);

    testsupport::SpawnOptions options;
    options.closed = {0, 1, 2};
    const pid_t pid = testsupport::spawnIn(WEBSERVER_PATH, {}, dir.path(), options);
    ASSERT_GT(pid, 0);
    int port = 0;
    for (int i = 0; i < 100 && port == 0; ++i) {
        if (nettest::waitListening(80, 25))
            port = 80;
        else if (nettest::waitListening(8080, 25))
            port = 8080;
    }
    ASSERT_NE(port, 0) << "the server does not listen";

    for (int fd = 0; fd <= 2; ++fd)
        EXPECT_EQ(descriptorTarget(pid, fd), "/dev/null") << "descriptor " << fd;

    {
        nettest::RawClient client(port);
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(client.send("GET /page.bin HTTP/1.1\r\nHost: localhost\r\n\r\n"));
        bool closed = false;
        const std::string reply = client.receiveAll(5000, &closed);
        EXPECT_TRUE(closed);
        EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply.substr(0, 200);
        // The reply's lines end in CR LF.
        const std::string::size_type end = reply.find("\r\n\r\n");
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(reply.substr(end + 4), body);
    }
    for (int fd = 0; fd <= 2; ++fd)
        EXPECT_EQ(descriptorTarget(pid, fd), "/dev/null") << "descriptor " << fd
                                                          << " after a request";

    ::kill(pid, SIGKILL);
    EXPECT_EQ(testsupport::waitForExit(pid, std::chrono::seconds(10)), 128 + SIGKILL);
}

}  // namespace
