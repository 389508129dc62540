// A folder of fixture files and a running webserver in a fresh network
// namespace.
#pragma once

#include "NetSupport.h"

#include <signal.h>
#include <sys/stat.h>

#include <memory>

namespace nettest {

const long long sparseSize = 5368709120LL;  // 5 GiB, beyond any 32-bit count

// The files every server test serves.
class Fixture {
public:
    Fixture() {
        writeFile(dir / "index.html", "<!DOCTYPE html>\n<html><body><video src=\"movie.ogv\"></video></body></html>\n");
        writeFile(dir / "empty.bin", "");
        writeFile(dir / "one.js", "x");
        writeFile(dir / "f4095.jpg", pattern(4095, 2));
        writeFile(dir / "f4096.png", pattern(4096, 3));
        writeFile(dir / "f4097.mp3", pattern(4097, 4));
        writeFile(dir / "movie.ogv", pattern(1 << 20, 5));
        writeFile(dir / "with space.png", pattern(10, 6));
        writeFile(dir / "a\"b&c.txt", "quoted");
        writeFile(dir / "x\xe2\x80\xaetxt.exe", "reversed");  // U+202E inside
        writeFile(dir / "alm\xd8\x9cx.txt", "marked");       // U+061C inside
        writeFile(dir / "PHOTO.PNG", pattern(20, 7));
        writeFile(dir / "10k.png", pattern(10240, 8));
        ::mkdir((dir / "sub").c_str(), 0755);
        writeFile(dir / "sub/page.htm", "<p>sub</p>");
        ::mkfifo((dir / "pipe.ogg").c_str(), 0644);
        if (::symlink("pipe.ogg", (dir / "link.ogg").c_str()) != 0)
            std::abort();
        // Sparse: holes with a marked tail.
        {
            std::ofstream out(dir / "sparse.bin", std::ios::binary);
            out.seekp(sparseSize - 10);
            out.write("tail-bytes", 10);
        }
    }
    std::string bytes(const std::string& name) const { return readFileText(dir / name); }
    const std::string& path() const { return dir.path(); }

    TempDir dir;
};

// The webserver in dir, started by argv prefix (setpriv, prlimit, unshare) or
// directly; waits for its invitation.
class Server {
public:
    Server(const std::string& dir, const std::vector<std::string>& prefix = {}) {
        std::vector<std::string> argv = prefix;
        argv.push_back(WEBSERVER_PATH);
        process.reset(new Process(argv, dir));
    }
    // Reads start-up lines until the invitation; returns them all.
    std::vector<std::string> startLines() {
        std::vector<std::string> lines;
        std::string line;
        while (process->readLine(line, 10000)) {
            lines.push_back(line);
            if (line.find("now open a browser") == 0) {
                EXPECT_TRUE(waitListening(line.find(":8080/") != std::string::npos ? 8080 : 80));
                break;
            }
            if (line.find("error in main") == 0)
                break;
        }
        return lines;
    }
    std::string consoleLine(int milliseconds = 5000) { return process->nextLine(milliseconds); }

    std::unique_ptr<Process> process;
};

// A suite of tests against the running webserver: one folder of files for the
// whole suite, a fresh network for each test, and a folder for the client.
class ServerSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::signal(SIGPIPE, SIG_IGN);
        fixture = new Fixture();
    }
    static void TearDownTestSuite() {
        delete fixture;
        fixture = nullptr;
    }
    void SetUp() override { enterFreshNetwork(); }

    static inline Fixture* fixture = nullptr;
    TempDir client;
    std::unique_ptr<Server> server;
};

}  // namespace nettest
