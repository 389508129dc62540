// The webserver program against real clients: curl, wget, Node, raw sockets,
// wrk.
// Each test runs its own server in a network namespace of its own.
#include "ServerFixture.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/syscall.h>

namespace {

using nettest::RawClient;
using nettest::Server;
using nettest::badRequest;
using nettest::headersTooLarge;
using nettest::notFound;
using nettest::okHeader;
using nettest::partialHeader;
using nettest::unsatisfiable;

// Each embedded ' becomes '\'' (close, escaped quote, reopen), so the shell sees one word with no
// expansion. For example, it's becomes 'it'\''s'.
std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// True while process pid sleeps in an open of the file it names path, as
// its current system call in /proc shows: openat or open, with the name
// read from the process's memory.
bool sleepsInOpenOf(pid_t pid, const std::string& path, std::string& seen) {
    // The first field of /proc/<pid>/syscall is the call number, followed by its arguments in hex.
    // While the process is running rather than in a call, the parse fails and the function returns
    // false. seen keeps the raw text for the caller's failure message.
    const std::string proc = "/proc/" + std::to_string(pid);
    seen = nettest::readFileText(proc + "/syscall");
    std::istringstream fields(seen);
    long number = -1;
    unsigned long long args[2] = {0, 0};
    if (!(fields >> number >> std::hex >> args[0] >> args[1]))
        return false;
    unsigned long long name = 0;
    // openat takes the directory descriptor first, so its path is the second argument. open takes
    // the path as its first argument.
    if (number == SYS_openat)
        name = args[1];
#ifdef SYS_open
    else if (number == SYS_open)
        name = args[0];
#endif
    else
        return false;
    const int memory = ::open((proc + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (memory == -1)
        return false;
    // Reading one byte more than the path and comparing against path plus NUL rejects a longer
    // name that merely starts with path. A short read also counts as no match.
    std::string bytes(path.size() + 1, '\xff');
    const ssize_t got = ::pread(memory, &bytes[0], bytes.size(), static_cast<off_t>(name));
    ::close(memory);
    return got == static_cast<ssize_t>(bytes.size()) && bytes == path + '\0';
}

// status holds curl's printed HTTP code. It stays 0 when the output is not a number.
struct Response {
    int status = 0;
    std::string headers;
    std::string body;
};

class WebServerTest : public nettest::ServerSuite {
protected:
    // Starts the server as root: port 80.
    void start() {
        // The server must print exactly this one line. The fallback tests below show the longer
        // start-up text when port 80 cannot be used.
        server.reset(new Server(fixture->path()));
        const std::vector<std::string> lines = server->startLines();
        ASSERT_EQ(lines, std::vector<std::string>{"now open a browser and go to http://localhost/"});
    }

    Response curl(const std::string& target, const std::vector<std::string>& headers = {},
                  int port = 80) {
        // --path-as-is sends "..", "//" and similar targets unchanged, so the server sees them
        // raw. -D saves the header block, -o saves the body, and -w prints the status code. Both
        // files are unlinked afterwards so that the next call cannot read stale content.
        std::string command = "curl -s --path-as-is -o " + client / "body" + " -D " + client / "headers" +
                              " -w '%{http_code}'";
        for (const std::string& h : headers)
            command += " -H " + shellQuote(h);
        command += " " + shellQuote("http://127.0.0.1:" + std::to_string(port) + target);
        std::string output;
        nettest::run(command, &output);
        Response response;
        response.status = std::atoi(output.c_str());
        response.headers = nettest::readFileText(client / "headers");
        response.body = nettest::readFileText(client / "body");
        ::unlink((client / "body").c_str());
        ::unlink((client / "headers").c_str());
        return response;
    }

    // EXPECT rather than ASSERT lets the test continue after a failed connect. In that case
    // whatever receiveAll returns is compared by the caller.
    std::string raw(const std::string& request, int port = 80) {
        RawClient c(port);
        EXPECT_TRUE(c.connected()) << std::strerror(c.error());
        c.send(request);
        return c.receiveAll();
    }

};

// The type comes from the extension and the match is case-sensitive: .PNG gives
// application/octet-stream, while .htm gives text/html. The query after ? is ignored. The sizes
// 4095, 4096 and 4097 lie on each side of 4096.
TEST_F(WebServerTest, WholeFiles) {
    start();
    const struct {
        const char* target;
        const char* file;
        const char* type;
        const char* console;
    } cases[] = {
        {"/", "index.html", "text/html", "\"index.html\""},
        {"/index.html?autoplay=1", "index.html", "text/html", "\"index.html\""},
        {"/empty.bin", "empty.bin", "application/octet-stream", "\"empty.bin\""},
        {"/one.js", "one.js", "text/javascript", "\"one.js\""},
        {"/f4095.jpg", "f4095.jpg", "image/jpeg", "\"f4095.jpg\""},
        {"/f4096.png", "f4096.png", "image/png", "\"f4096.png\""},
        {"/f4097.mp3", "f4097.mp3", "audio/mpeg", "\"f4097.mp3\""},
        {"/movie.ogv", "movie.ogv", "video/ogg", "\"movie.ogv\""},
        {"/with%20space.png", "with space.png", "image/png", "\"with space.png\""},
        {"/a%22b%26c.txt", "a\"b&c.txt", "application/octet-stream", "\"a&\"b&&c.txt\""},
        {"/x%E2%80%AEtxt.exe", "x\xe2\x80\xaetxt.exe", "application/octet-stream", "\"x?txt.exe\""},
        {"/alm%D8%9Cx.txt", "alm\xd8\x9cx.txt", "application/octet-stream", "\"alm?x.txt\""},
        {"/PHOTO.PNG", "PHOTO.PNG", "application/octet-stream", "\"PHOTO.PNG\""},
        {"/sub/page.htm", "sub/page.htm", "text/html", "\"sub/page.htm\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string bytes = fixture->bytes(c.file);
        const Response r = curl(c.target);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.headers, okHeader(static_cast<long long>(bytes.size()), c.type));
        EXPECT_TRUE(r.body == bytes) << "body differs, " << r.body.size() << " bytes";
        // On the console, names are quoted; a " or & inside is preceded by &, so a"b&c prints as
        // a&"b&&c. Each of the multi-byte sequences in the two names above prints as a single ?.
        EXPECT_EQ(server->consoleLine(),
                  std::string(c.console) + " (" + std::to_string(bytes.size()) + ") " + c.type);
    }
}

TEST_F(WebServerTest, Ranges) {
    start();
    const std::string movie = fixture->bytes("movie.ogv");
    const long long size = static_cast<long long>(movie.size());
    const struct {
        const char* range;
        long long start, end;
    } cases[] = {
        {"bytes=0-", 0, size},
        {"bytes=500-599", 500, 600},
        {"bytes=-100", size - 100, size},
        {"bytes=0-4999999", 0, size},
        {"bytes=1048575-", size - 1, size},
        {"bytes=4095-8192", 4095, 8193},
        {"bytes=0-0", 0, 1},
    };
    // end is exclusive in this table, while the console shows end-1. An end beyond the file is cut
    // to its size: 0-4999999 gives the whole 1048576 bytes. bytes=-100 gives the last 100 bytes,
    // and 4095-8192 gives 4098 bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        const Response r = curl("/movie.ogv", {std::string("Range: ") + c.range});
        EXPECT_EQ(r.status, 206);
        EXPECT_EQ(r.headers, partialHeader(c.start, c.end, size, "video/ogg"));
        EXPECT_TRUE(r.body == movie.substr(static_cast<std::size_t>(c.start),
                                           static_cast<std::size_t>(c.end - c.start)))
            << r.body.size() << " bytes";
        EXPECT_EQ(server->consoleLine(), "\"movie.ogv\" (" + std::to_string(c.start) + "-" +
                                             std::to_string(c.end - 1) + "/" + std::to_string(size) +
                                             ") video/ogg");
    }

    // Lower case is not the Range line.
    const Response lower = curl("/one.js", {"range: bytes=0-0"});
    // The header name is matched case-sensitively, so "range" is ignored and the whole file is
    // sent.
    EXPECT_EQ(lower.status, 200);
    EXPECT_EQ(server->consoleLine(), "\"one.js\" (1) text/javascript");

    // The far end of a file beyond 4 GiB.
    const Response tail = curl("/sparse.bin", {"Range: bytes=5368709110-"});
    // sparse.bin holds 5368709120 bytes, so the offsets exceed 32 bits. A start of 5368709110
    // gives the last 10 bytes, 5368709110-5368709119.
    EXPECT_EQ(tail.status, 206);
    EXPECT_EQ(tail.headers,
              partialHeader(nettest::sparseSize - 10, nettest::sparseSize, nettest::sparseSize,
                            "application/octet-stream"));
    EXPECT_EQ(tail.body, "tail-bytes");
    EXPECT_EQ(server->consoleLine(), "\"sparse.bin\" (5368709110-5368709119/5368709120) application/octet-stream");
}

TEST_F(WebServerTest, UnsatisfiableAndMalformedRanges) {
    start();
    const char* ranges[] = {"bytes=1048576-", "bytes=5-3",     "bytes=-0",
                            "bytes=abc",      "bytes=99999999999999999999-", "bytes=0-99999999999999999999",
                            "17"};
    // The unsatisfiable values are a start equal to the size (1048576), a reversed range, a suffix
    // of 0, non-numeric text, numbers that overflow, and a value without "bytes=". Each gets 416
    // with the full size in the header.
    for (const char* range : ranges) {
        SCOPED_TRACE(range);
        const Response r = curl("/movie.ogv", {std::string("Range: ") + range});
        EXPECT_EQ(r.status, 416);
        EXPECT_EQ(r.headers, unsatisfiable(1 << 20));
        EXPECT_EQ(r.body, "");
        EXPECT_EQ(server->consoleLine(), "error: range not satisfiable for \"movie.ogv\"");
    }
    // An empty file satisfies no range, not even bytes=0-.
    const Response empty = curl("/empty.bin", {"Range: bytes=0-"});
    EXPECT_EQ(empty.status, 416);
    EXPECT_EQ(empty.headers, unsatisfiable(0));
    // The console line is read but not compared.
    server->consoleLine();
}

TEST_F(WebServerTest, MissingFoldersFifosAndEscapes) {
    start();
    const struct {
        const char* target;
        const char* console;
    } cases[] = {
        {"/missing.txt", "error: file not found for \"missing.txt\""},
        {"/sub", "error: file not found for \"sub\""},
        {"/sub/", "error: file not found for \"sub/\""},
        {"/pipe.ogg", "error: file not found for \"pipe.ogg\""},
        {"/../etc/passwd", "error: file not found for \"../etc/passwd\""},
        {"/sub/../index.html", "error: file not found for \"sub/../index.html\""},
        {"/%2e%2e/etc/passwd", "error: file not found for \"../etc/passwd\""},
        {"/..%2f..%2fetc%2fpasswd", "error: file not found for \"../../etc/passwd\""},
        {"/sub%2f%2e%2e%2f%2e%2e%2fx", "error: file not found for \"sub/../../x\""},
        {"//etc/passwd", "error: file not found for \"/etc/passwd\""},
        {"/%2Fetc%2Fpasswd", "error: file not found for \"/etc/passwd\""},
        {"/index.html%00.png", "error: file not found for \"index.html?.png\""},
        {"/a%1b%5b2J", "error: file not found for \"a?[2J\""},
        {"/a%9b2J", "error: file not found for \"a?2J\""},
        {"/a%c2%9b2J", "error: file not found for \"a?2J\""},
        {"/%c3%a9t%c4%80", "error: file not found for \"\xc3\xa9t\xc4\x80\""},
        {"/%e2%81%a6gone%e2%80%a8", "error: file not found for \"?gone?\""},
        {"/alm%d8%9cgone.txt", "error: file not found for \"alm?gone.txt\""},
        {"/..%2fx%e2%80%aetxt.exe", "error: file not found for \"../x?txt.exe\""},
    };
    // The console shows the percent-decoded name. Control bytes and the multi-byte sequences
    // listed above print as ?, while ordinary letters such as the two-byte ones in the
    // "/%c3%a9t%c4%80" case stay. The 3-second bound requires each 404 to come quickly, including
    // for the FIFO pipe.ogg, which has no writer here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const auto started = std::chrono::steady_clock::now();
        const Response r = curl(c.target);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(r.headers, notFound);
        EXPECT_EQ(r.body, "");
        EXPECT_EQ(server->consoleLine(), c.console);
    }
    // An escape whose two characters are not hex digits makes the request malformed, so the answer
    // is 400 rather than 404.
    const Response bad = curl("/100%zz");
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.headers, badRequest);
    EXPECT_EQ(server->consoleLine(), "error: bad request for \"100%zz\"");
}

TEST_F(WebServerTest, FifosAndDevicesAreNeverOpened) {
    start();
    // A writer that waits for a reader of the FIFO says so once it is let go.
    // It waits inside its open before the first request, so that no open by
    // the server can come before it and go unseen.
    nettest::Process writer({"sh", "-c", "exec 3>pipe.ogg; echo released"}, fixture->path());
    std::string seen;
    bool waiting = false;
    // The loop polls every 2 ms, for up to 5000 rounds, about 10 s, until the writer is seen
    // blocked in its open of the FIFO. Until then, a server open of the FIFO could not be told
    // apart.
    for (int i = 0; i < 5000 && !(waiting = sleepsInOpenOf(writer.pid(), "pipe.ogg", seen)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(waiting) << "the writer never waited in its open of the FIFO; system call: " << seen;
    // A terminal of this test's own stands for a device that nobody else opens.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_NE(master, -1);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string device = ::ptsname(master);
    // IN_OPEN records any open of the device, so any open by the server would leave an event to
    // read.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_NE(watch, -1);
    ASSERT_NE(::inotify_add_watch(watch, device.c_str(), IN_OPEN), -1);
    // Symbolic links to devices (the pty and /dev/zero) must also be refused with 404.
    ASSERT_EQ(::symlink(device.c_str(), (fixture->dir / "tty.bin").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", (fixture->dir / "zero.bin").c_str()), 0);

    for (const char* name : {"pipe.ogg", "link.ogg", "tty.bin", "zero.bin"}) {
        SCOPED_TRACE(name);
        const Response r = curl(std::string("/") + name);
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(r.headers, notFound);
        EXPECT_EQ(server->consoleLine(), std::string("error: file not found for \"") + name + "\"");
    }
    std::string line;
    // No "released" line within 300 ms means no reader opened the FIFO, so the server never opened
    // it.
    EXPECT_FALSE(writer.readLine(line, 300)) << line;
    EXPECT_TRUE(writer.alive());
    char event[4096];
    // With IN_NONBLOCK set and no event queued, read returns -1.
    EXPECT_EQ(::read(watch, event, sizeof(event)), -1) << "the terminal was opened";

    // Let the writer go.
    const int reader = ::open((fixture->dir / "pipe.ogg").c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_NE(reader, -1);
    // Opening a reader releases the writer blocked in its open, so it prints and exits with 0.
    EXPECT_EQ(writer.nextLine(), "released");
    EXPECT_EQ(writer.wait(), 0);
    ::close(reader);
    ::close(watch);
    ::close(master);
    ::unlink((fixture->dir / "tty.bin").c_str());
    ::unlink((fixture->dir / "zero.bin").c_str());
}

TEST_F(WebServerTest, ExactBytesOnTheWire) {
    start();
    const std::string four = fixture->bytes("f4097.mp3");
    // Bare LF line ends and HTTP/1.0 are accepted. The answer's exact bytes are the header
    // followed by the body. In the request with two Range lines below, 0-499 sets the end at 500,
    // so -100 gives 400 to 499.
    EXPECT_EQ(raw("GET /one.js HTTP/1.1\r\nHost: x\r\n\r\n"), okHeader(1, "text/javascript") + "x");
    EXPECT_EQ(raw("GET /f4097.mp3 HTTP/1.0\n\n"), okHeader(4097, "audio/mpeg") + four);
    EXPECT_EQ(raw("GET /f4097.mp3 HTTP/1.1\nRange: bytes=4000-\n\n"),
              partialHeader(4000, 4097, 4097, "audio/mpeg") + four.substr(4000));
    // Successive Range lines: the second counts back from the end of the first.
    EXPECT_EQ(raw("GET /f4097.mp3 HTTP/1.1\nRange: bytes=0-499\nRange: bytes=-100\n\n"),
              partialHeader(400, 500, 4097, "audio/mpeg") + four.substr(400, 100));
    EXPECT_EQ(raw("GET /nothing HTTP/1.1\r\n\r\n"), notFound);
    EXPECT_EQ(raw("GET /one.js HTTP/1.1\nRange: bytes=1-\n\n"), unsatisfiable(1));
    // The loop drains the six console lines of the six requests above.
    for (int i = 0; i < 6; ++i)
        server->consoleLine();

    // Not a GET request: closed with nothing sent and nothing printed.
    for (const char* line : {"POST / HTTP/1.1", "get / HTTP/1.1", "GET x HTTP/1.1", "GET /index.html",
                             "HEAD / HTTP/1.1"}) {
        // The method is case-sensitive and only GET is served. The target must start with /, and a
        // version is required.
        SCOPED_TRACE(line);
        bool closed = false;
        RawClient c(80);
        c.send(std::string(line) + "\r\n\r\n");
        EXPECT_EQ(c.receiveAll(5000, &closed), "");
        EXPECT_TRUE(closed);
    }
    // The next console line being this one shows that the five refused requests printed nothing.
    raw("GET /one.js HTTP/1.1\n\n");
    EXPECT_EQ(server->consoleLine(), "\"one.js\" (1) text/javascript");
}

TEST_F(WebServerTest, RequestsInPiecesAndLongRequests) {
    start();
    // One byte at a time.
    {
        RawClient c(80);
        const std::string request = "GET /one.js HTTP/1.1\r\nRange: bytes=0-0\r\nUser-Agent: slow\r\n\r\n";
        // The 1 ms pauses spread the request over many reads, which the server must join into one
        // request.
        for (char b : request) {
            c.send(std::string(1, b));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(c.receiveAll(), partialHeader(0, 1, 1, "text/javascript") + "x");
        EXPECT_EQ(server->consoleLine(), "\"one.js\" (0-0/1) text/javascript");
    }
    // Headers far longer than the reader's 1024-byte buffer, the Range line last.
    {
        std::string request = "GET /f4096.png HTTP/1.1\r\n";
        // The 20 filler lines of about 315 bytes each, roughly 6.3 kB in total, are accepted.
        for (int i = 0; i < 20; ++i)
            request += "X-Filler-" + std::to_string(i) + ": " + std::string(300, 'a' + i % 26) + "\r\n";
        request += "Range: bytes=10-19\r\n\r\n";
        EXPECT_EQ(raw(request), partialHeader(10, 20, 4096, "image/png") + fixture->bytes("f4096.png").substr(10, 10));
        EXPECT_EQ(server->consoleLine(), "\"f4096.png\" (10-19/4096) image/png");
    }
    // Over-long request line, header line and header count.
    EXPECT_EQ(raw("GET /" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n"), badRequest);
    EXPECT_EQ(server->consoleLine(), "error: request line too long");
    // A single 9000-byte field, or the 101 fields below, gets 431 rather than 400.
    EXPECT_EQ(raw("GET / HTTP/1.1\r\nCookie: " + std::string(9000, 'c') + "\r\n\r\n"), headersTooLarge);
    EXPECT_EQ(server->consoleLine(), "error: header fields too large");
    std::string many = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < 101; ++i)
        many += "X-" + std::to_string(i) + ": y\r\n";
    EXPECT_EQ(raw(many + "\r\n"), headersTooLarge);
    EXPECT_EQ(server->consoleLine(), "error: header fields too large");
    // A line that never ends: the answer still arrives whole while the
    // client keeps sending.
    {
        RawClient c(80);
        c.send("GET /" + std::string(9000, 'b'));
        // The request line is never ended. The server answers 400 once the line is too long,
        // without waiting for its end.
        std::string answer = c.receiveAll(3000);
        EXPECT_EQ(answer, badRequest);
        EXPECT_EQ(server->consoleLine(), "error: request line too long");
    }
}

TEST_F(WebServerTest, ClientsThatLeaveEarly) {
    start();
    {
        RawClient c(80);
        // A request cut off in its headers, and a connection closed with nothing sent, both log
        // the same error.
        c.send("GET /index.html HTTP/1.1\r\nHost:");
    }
    EXPECT_EQ(server->consoleLine(), "error: unexpected end of file");
    {
        RawClient c(80);
    }
    EXPECT_EQ(server->consoleLine(), "error: unexpected end of file");
    {
        // Reads the header of a 5 GiB answer and goes.
        RawClient c(80);
        // The first console line is the ordinary success line. The failed write of the rest of the
        // 5 GiB body then logs an error with one of the two reasons the kernel's report maps to.
        c.send("GET /sparse.bin HTTP/1.1\r\n\r\n");
        const std::string header = okHeader(nettest::sparseSize, "application/octet-stream");
        std::string head;
        char chunk[1];
        // The header is read one byte at a time so that no byte of the body is consumed.
        while (head.size() < header.size() && ::recv(c.fd(), chunk, 1, 0) == 1)
            head += chunk[0];
        EXPECT_EQ(head, header);
    }
    EXPECT_EQ(server->consoleLine(), "\"sparse.bin\" (5368709120) application/octet-stream");
    const std::string gone = server->consoleLine();
    EXPECT_TRUE(gone == "error: connection closed by peer" || gone == "error: connection aborted") << gone;
    // The server survives the broken write and serves the next client.
    EXPECT_TRUE(server->process->alive());
    EXPECT_EQ(curl("/one.js").status, 200);
}

TEST_F(WebServerTest, ConnectionsAreServedInParallel) {
    start();
    RawClient idle(80);  // holds its thread waiting for a request
    // The request is left without its final blank line, so its connection stays waiting. curl is
    // answered meanwhile on another connection.
    idle.send("GET /one.js HTTP/1.1\r\n");
    const Response r = curl("/f4096.png");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(server->consoleLine(), "\"f4096.png\" (4096) image/png");
    idle.send("\r\n");
    EXPECT_EQ(idle.receiveAll(), okHeader(1, "text/javascript") + "x");
}

TEST_F(WebServerTest, ResumedDownloadsGiveTheWholeFile) {
    start();
    const std::string movie = fixture->bytes("movie.ogv");
    const std::string wgetFile = client / "wget.ogv";
    const std::string curlFile = client / "curl.ogv";
    nettest::writeFile(wgetFile, movie.substr(0, 300000));
    nettest::writeFile(curlFile, movie.substr(0, 123457));

    // wget -c and curl -C - ask for the rest starting at the size of the partial file: 300000
    // gives "300000-1048575".
    EXPECT_EQ(nettest::run("wget -q -c -O " + wgetFile + " http://127.0.0.1/movie.ogv"), 0);
    EXPECT_TRUE(nettest::readFileText(wgetFile) == movie);
    EXPECT_EQ(server->consoleLine(), "\"movie.ogv\" (300000-1048575/1048576) video/ogg");
    EXPECT_EQ(nettest::run("curl -s -f -C - -o " + curlFile + " http://127.0.0.1/movie.ogv"), 0);
    EXPECT_TRUE(nettest::readFileText(curlFile) == movie);
    EXPECT_EQ(server->consoleLine(), "\"movie.ogv\" (123457-1048575/1048576) video/ogg");

    // Complete already: nothing more, and success.
    EXPECT_EQ(nettest::run("wget -q -c -O " + wgetFile + " http://127.0.0.1/movie.ogv"), 0);
    // When the file is complete, the range would start at 1048576, the size, which gives 416 as in
    // UnsatisfiableAndMalformedRanges. Both clients take that as complete and exit with 0.
    EXPECT_TRUE(nettest::readFileText(wgetFile) == movie);
    EXPECT_EQ(nettest::run("curl -s -C - -o " + curlFile + " http://127.0.0.1/movie.ogv"), 0);
    EXPECT_TRUE(nettest::readFileText(curlFile) == movie);
}

// Node's http.get and its global fetch refuse an answer whose lines lack
// their CR; each reads every kind of answer in full.
TEST_F(WebServerTest, StrictClientsReadEveryKindOfAnswer) {
    start();
    const std::string movie = fixture->bytes("movie.ogv");
    const struct {
        const char* target;
        const char* range;  // "" for none
        const char* fields;
        std::string body;
        const char* console;
    } cases[] = {
        {"/movie.ogv", "",
         "status 200\naccept-ranges: bytes\nconnection: close\ncontent-length: 1048576\n"
         "content-type: video/ogg\n",
         movie, "\"movie.ogv\" (1048576) video/ogg"},
        {"/movie.ogv", "bytes=500-599",
         "status 206\naccept-ranges: bytes\nconnection: close\ncontent-length: 100\n"
         "content-range: bytes 500-599/1048576\ncontent-type: video/ogg\n",
         movie.substr(500, 100), "\"movie.ogv\" (500-599/1048576) video/ogg"},
        {"/missing.ogv", "", "status 404\nconnection: close\n", "", "error: file not found for \"missing.ogv\""},
        {"/one.js", "bytes=1-", "status 416\nconnection: close\ncontent-range: bytes */1\n", "",
         "error: range not satisfiable for \"one.js\""},
    };
    const std::string body = client / "node-body";
    for (const char* api : {"http", "fetch"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(api) + " " + c.target + " " + c.range);
            std::string output;
            // The Node script takes the API, URL, body file and range, and prints the status and
            // the header fields in lower case. Each case runs once for each API, eight runs in
            // all.
            const int status = nettest::run("node --no-warnings " + shellQuote(NODE_CLIENT_PATH) + " " + api + " " +
                                                shellQuote(std::string("http://127.0.0.1") + c.target) + " " +
                                                shellQuote(body) + " " + shellQuote(c.range),
                                            &output);
            EXPECT_EQ(status, 0) << output;
            EXPECT_EQ(output, c.fields);
            const std::string got = nettest::readFileText(body);
            EXPECT_TRUE(got == c.body) << got.size() << " bytes";
            EXPECT_EQ(server->consoleLine(), c.console);
            ::unlink(body.c_str());
        }
    }
}

TEST_F(WebServerTest, BoundedLoad) {
    start();
    std::string output;
    // wrk runs 2 threads and 64 connections for 2 seconds. Each request carries Connection: close,
    // so every request is a new connection.
    const int status = nettest::run(
        "wrk -t2 -c64 -d2s -H 'Connection: close' http://127.0.0.1/10k.png 2>&1", &output);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("Non-2xx"), std::string::npos) << output;
    const std::string::size_type count = output.find(" requests in ");
    ASSERT_NE(count, std::string::npos) << output;
    // The count is the word before " requests in ". In "  1234 requests in 2.00s", rfind finds the
    // space before 1234, so atol reads 1234.
    const std::string::size_type begin = output.rfind(' ', count - 1);
    EXPECT_GT(std::atol(output.c_str() + begin + 1), 100) << output;
    // wrk prints this line only when something failed.
    EXPECT_EQ(output.find("Socket errors"), std::string::npos) << output;
    EXPECT_TRUE(server->process->alive());
    const Response after = curl("/movie.ogv");
    EXPECT_EQ(after.status, 200);
    EXPECT_TRUE(after.body == fixture->bytes("movie.ogv"));
}

// Start-up without port 80.
class WebServerStartTest : public WebServerTest {};

TEST_F(WebServerStartTest, UnprivilegedFallsBackTo8080) {
    if (const std::string why = nettest::whyRightsCannotBeGivenUp(); !why.empty())
        GTEST_SKIP() << "no way to start the server without the right to port 80: " << why;
    // The server gets no right to port 80 and falls back to 8080. Its first line carries the
    // exception's text.
    server.reset(new Server(fixture->path(), nettest::withoutPortRights(65534)));
    EXPECT_EQ(server->startLines(), (std::vector<std::string>{
                                         "not able to act as a server on port 80: access denied",
                                         "trying port 8080",
                                         "now open a browser and go to http://localhost:8080/"}));
    const Response r = curl("/one.js", {}, 8080);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "x");
}

TEST_F(WebServerStartTest, PortTakenFallsBackTo8080) {
    RawClient dummy(1);  // nothing
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address;
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_port = htons(80);
    // The bound socket is never put into the listening state, but the bind alone holds the port,
    // so the server's bind gets "address in use".
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    server.reset(new Server(fixture->path()));
    EXPECT_EQ(server->startLines(), (std::vector<std::string>{
                                         "not able to act as a server on port 80: address in use",
                                         "trying port 8080",
                                         "now open a browser and go to http://localhost:8080/"}));
    EXPECT_EQ(curl("/one.js", {}, 8080).status, 200);

    // Both ports taken: the server ends with 0.
    Server second(fixture->path());
    // The first server now holds 8080 and the holder holds 80, so the second server fails on both.
    // It still ends with status 0.
    EXPECT_EQ(second.startLines(), (std::vector<std::string>{
                                        "not able to act as a server on port 80: address in use",
                                        "trying port 8080", "error in main: address in use"}));
    EXPECT_EQ(second.process->wait(), 0);
    ::close(holder);
}

// Runs out of descriptors or threads: the extra clients are dropped, the
// server goes on.
void exhaust(WebServerTest* test, Server& server, int port, int clients) {
    (void)test;
    // Each client sends an incomplete request that ties up one server thread and one descriptor.
    // The 20 ms between clients lets the server accept or drop each one.
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < clients; ++i) {
        held.emplace_back(new RawClient(port));
        held.back()->send("GET /one.js HTTP/1.1\r\n");  // incomplete: holds its thread
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Some were dropped at once, without an answer.
    int dropped = 0;
    for (auto& c : held) {
        // A dropped client's socket is readable at once (poll with timeout 0), and reading shows
        // the close with no bytes. Still-waiting clients are not readable.
        pollfd p = {c->fd(), POLLIN, 0};
        if (::poll(&p, 1, 0) == 1) {
            bool closed = false;
            EXPECT_EQ(c->receiveAll(1000, &closed), "");
            dropped += closed ? 1 : 0;
        }
    }
    // Some clients, but not all, must have been dropped.
    EXPECT_GT(dropped, 0);
    EXPECT_LT(dropped, clients);
    EXPECT_TRUE(server.process->alive());
    held.clear();  // the waiting ones end; their threads and descriptors free up
    // The 300 ms pause gives the server time to end the closed connections' threads before the
    // three fresh requests.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 3; ++i) {
        RawClient c(port);
        c.send("GET /one.js HTTP/1.1\r\n\r\n");
        EXPECT_EQ(c.receiveAll(), okHeader(1, "text/javascript") + "x");
    }
}

TEST_F(WebServerStartTest, DescriptorShortageDropsClients) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' run-time needs descriptors of its own to check a
    // throw; with none left it reports the exception as a bad object.
    GTEST_SKIP() << "needs descriptors the sanitizers take";
#endif
    // prlimit allows the server only 16 descriptors, so 20 held clients are more than it can keep.
    server.reset(new Server(fixture->path(), {"prlimit", "--nofile=16:16"}));
    ASSERT_EQ(server->startLines().back(), "now open a browser and go to http://localhost/");
    exhaust(this, *server, 80, 20);
}

TEST_F(WebServerStartTest, ThreadShortageDropsClients) {
    // Each user id gets its own thread limit, so a separate user keeps the test's own threads out
    // of the count.
    if (const std::string why = nettest::whyRightsCannotBeGivenUp(); !why.empty())
        GTEST_SKIP() << "no way to count the server's threads apart from the test's: " << why;
    // A user (or user namespace) of its own, so that no other process counts
    // against its limit.
    server.reset(
        new Server(fixture->path(), nettest::withoutPortRights(40000 + ::getpid() % 20000, {"--nproc=6:6"})));
    // The user id is 40000 + pid % 20000, giving a value from 40000 to 59999, so parallel runs
    // differ. Without port rights the server is on 8080. It may have at most 6 threads, so 12 held
    // clients exceed that.
    ASSERT_EQ(server->startLines().back(), "now open a browser and go to http://localhost:8080/");
    exhaust(this, *server, 8080, 12);
}

}  // namespace
