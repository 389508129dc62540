// Helpers of the server tests: a fresh network namespace per test (in a user
// namespace of its own for anyone but root), processes without the right to
// bind port 80, temporary folders, child processes with captured output, a
// raw TCP client, and the header of each kind of answer.
#pragma once

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

// Writes text into a file of /proc; false when it is refused.
inline bool writeProcFile(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd == -1)
        return false;
    const bool done = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return done;
}

// Moves the calling process into a network namespace of its own with the
// loopback up, so that ports 80 and 8080 are free and private to one test.
// Threads and children started afterwards share it. Anyone but root (and
// root of no user namespace yet) enters a user namespace of its own as well,
// as its root, which needs the process to be single-threaded.
inline void enterFreshNetwork() {
    if (::unshare(CLONE_NEWNET) != 0) {
        const std::string uid = std::to_string(::geteuid());
        const std::string gid = std::to_string(::getegid());
        ASSERT_EQ(::unshare(CLONE_NEWUSER | CLONE_NEWNET), 0) << "unshare: " << std::strerror(errno);
        ASSERT_TRUE(writeProcFile("/proc/self/uid_map", "0 " + uid + " 1\n")) << std::strerror(errno);
        ASSERT_TRUE(writeProcFile("/proc/self/setgroups", "deny")) << std::strerror(errno);
        ASSERT_TRUE(writeProcFile("/proc/self/gid_map", "0 " + gid + " 1\n")) << std::strerror(errno);
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(fd, -1);
    ifreq request;
    std::memset(&request, 0, sizeof(request));
    std::strcpy(request.ifr_name, "lo");
    ASSERT_EQ(::ioctl(fd, SIOCGIFFLAGS, &request), 0);
    request.ifr_flags |= IFF_UP;
    ASSERT_EQ(::ioctl(fd, SIOCSIFFLAGS, &request), 0);
    ::close(fd);
}

// True when this process is root of a user namespace that maps every id (the
// machine's own), so that it can become any other user. Inside the user
// namespace of a user who is not root, only root is mapped.
inline bool canBecomeAnyUser() {
    if (::geteuid() != 0)
        return false;
    std::ifstream map("/proc/self/uid_map");
    unsigned long long inside = 1, outside = 1, count = 0;
    return map >> inside >> outside >> count && inside == 0 && outside == 0 && count == 4294967295ull;
}

// Why no process can give up its rights over this network here; empty when
// one can. Where no other user can be had, a process gives them up by
// entering a user namespace nested in this one: its root there has no rights
// here, and its processes count alone against a process limit.
inline std::string whyRightsCannotBeGivenUp() {
    if (canBecomeAnyUser())
        return "";
    const pid_t child = ::fork();
    if (child == -1)
        return std::string("fork: ") + std::strerror(errno);
    if (child == 0)
        ::_exit(::unshare(CLONE_NEWUSER) == 0 ? 0 : errno);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return "the probe for a nested user namespace did not end";
    if (WEXITSTATUS(status) != 0)
        return std::string("no other user id is mapped here and no user namespace can be nested: ") +
               std::strerror(WEXITSTATUS(status));
    return "";
}

// In a child process about to bind: gives up the right to bind ports below
// 1024 in this network, as nobody where any user can be had, otherwise in a
// nested user namespace. False when that fails.
inline bool giveUpPortRights() {
    if (canBecomeAnyUser())
        return ::setgid(65534) == 0 && ::setuid(65534) == 0;
    return ::unshare(CLONE_NEWUSER) == 0;
}

// The argv prefix that starts a program without the right to bind ports
// below 1024 in this network and under the prlimit options limits, counted
// for the program alone: as user id uid (one with no other process) where any
// user can be had, otherwise in a nested user namespace.
inline std::vector<std::string> withoutPortRights(unsigned uid, const std::vector<std::string>& limits = {}) {
    std::vector<std::string> argv;
    if (canBecomeAnyUser()) {
        if (!limits.empty()) {
            argv.push_back("prlimit");
            argv.insert(argv.end(), limits.begin(), limits.end());
        }
        const std::string id = std::to_string(uid);
        argv.insert(argv.end(), {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"});
        return argv;
    }
    // The limit is set inside: a user namespace caps its parent's count at
    // what its creator's limit was.
    argv = {"unshare", "--user", "--map-root-user"};
    if (!limits.empty()) {
        argv.push_back("prlimit");
        argv.insert(argv.end(), limits.begin(), limits.end());
    }
    return argv;
}

// A folder of its own under the system's temporary folder, removed with all
// it holds; readable by all, as the server's files are.
class TempDir : public testsupport::TempFolder {
public:
    TempDir() : TempFolder("vrex-server") {
        if (path().empty())
            std::abort();
        ::chmod(path().c_str(), 0755);
    }
    std::string operator/(const std::string& name) const { return path() + "/" + name; }
};

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

using testsupport::readFileText;

// The header of each kind of answer, byte for byte: every line ends in CR LF.
inline std::string okHeader(long long length, const std::string& type) {
    return "HTTP/1.1 200 OK\r\nConnection: close\r\nAccept-Ranges: bytes\r\nContent-Length: " +
           std::to_string(length) + "\r\nContent-Type: " + type + "\r\n\r\n";
}

inline std::string partialHeader(long long start, long long end, long long size, const std::string& type) {
    return "HTTP/1.1 206 Partial Content\r\nConnection: close\r\nAccept-Ranges: bytes\r\nContent-Length: " +
           std::to_string(end - start) + "\r\nContent-Range: bytes " + std::to_string(start) + "-" +
           std::to_string(end - 1) + "/" + std::to_string(size) + "\r\nContent-Type: " + type + "\r\n\r\n";
}

inline const std::string notFound = "HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n";
inline const std::string badRequest = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n";
inline const std::string headersTooLarge =
    "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\n\r\n";

inline std::string unsatisfiable(long long size) {
    return "HTTP/1.1 416 Range Not Satisfiable\r\nConnection: close\r\nContent-Range: bytes */" +
           std::to_string(size) + "\r\n\r\n";
}

// Deterministic bytes that differ from offset to offset.
inline std::string pattern(std::size_t size, unsigned seed = 1) {
    std::string bytes(size, '\0');
    unsigned x = seed * 2654435761u + 12345u;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(x >> 16);
    }
    return bytes;
}

// Runs a shell command; returns its exit status (-1 when it did not exit).
inline int run(const std::string& command, std::string* output = nullptr) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0)
        text.append(chunk, n);
    const int status = ::pclose(pipe);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child process with its standard output readable line by line. A thread
// of its own keeps reading, so that the child never blocks on a full pipe.
class Process {
public:
    // argv[0] is the program; runs in folder dir.
    Process(const std::vector<std::string>& argv, const std::string& dir) {
        int out[2];
        if (::pipe(out) != 0)
            std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            ::close(out[0]);
            ::close(out[1]);
            if (::chdir(dir.c_str()) != 0)
                ::_exit(126);
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        ::close(out[1]);
        const int fd = out[0];
        reader_ = std::thread([this, fd] {
            char chunk[4096];
            for (;;) {
                const ssize_t n = ::read(fd, chunk, sizeof(chunk));
                std::lock_guard<std::mutex> lock(mutex_);
                if (n <= 0) {
                    ended_ = true;
                    changed_.notify_all();
                    break;
                }
                pending_.append(chunk, static_cast<std::size_t>(n));
                changed_.notify_all();
            }
            ::close(fd);
        });
    }
    ~Process() {
        stop();
        reader_.join();
    }

    // The next line of output without its line feed; false when none came
    // within the time or the output ended.
    bool readLine(std::string& line, int milliseconds = 5000) {
        std::unique_lock<std::mutex> lock(mutex_);
        const bool found = changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] {
            return ended_ || pending_.find('\n') != std::string::npos;
        });
        const std::string::size_type end = pending_.find('\n');
        if (!found || end == std::string::npos)
            return false;
        line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return true;
    }
    std::string nextLine(int milliseconds = 5000) {
        std::string line;
        return readLine(line, milliseconds) ? line : std::string("<no line>");
    }
    // Drops the lines that have come so far.
    void skipOutput() {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.clear();
    }
    pid_t pid() const { return pid_; }
    // True while the process runs.
    bool alive() {
        if (exited_)
            return false;
        int status;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            status_ = status;
            return false;
        }
        return true;
    }
    // Waits for the end; returns the exit code (-1 for a signal or time-out).
    int wait(int milliseconds = 5000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (alive()) {
            if (std::chrono::steady_clock::now() > until)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    void stop() {
        if (alive()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
            exited_ = true;
        }
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string pending_;
    bool ended_ = false;
};

// Waits until something in this namespace listens on port (the server
// prints its invitation before it listens).
inline bool waitListening(int port, int milliseconds = 5000) {
    char wanted[32];
    std::snprintf(wanted, sizeof(wanted), ":%04X 00000000:0000 0A", port);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < until) {
        if (readFileText("/proc/net/tcp").find(wanted) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// A raw TCP client on 127.0.0.1.
class RawClient {
public:
    explicit RawClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address;
        std::memset(&address, 0, sizeof(address));
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        if (!connected_)
            error_ = errno;
        const int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    }
    ~RawClient() { close(); }
    bool connected() const { return connected_; }
    int error() const { return error_; }
    int fd() const { return fd_; }
    bool send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    // Everything until the server closes (or the time runs out).
    std::string receiveAll(int milliseconds = 5000, bool* closed = nullptr) {
        std::string bytes;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd p = {fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                if (closed)
                    *closed = false;
                return bytes;
            }
            char chunk[65536];
            const ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
            if (n <= 0) {
                if (closed)
                    *closed = true;
                return bytes;
            }
            bytes.append(chunk, static_cast<std::size_t>(n));
        }
    }
    void close() {
        if (fd_ != -1)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    int error_ = 0;
};

}  // namespace nettest
