#include "Request.h"
#include "Server.h"

#include <vrex/Exception.h>
#include <vrex/File.h>
#include <vrex/Socket.h>
#include <vrex/String.h>

#include <boost/thread/lock_guard.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <iostream>
#include <vector>

std::map<std::string, std::string> mimeTypes;
std::string octetStream;
boost::mutex mutex;
ServerLimits serverLimits;

void enterMimeTypes() {
    mimeTypes[".htm"] = "text/html";
    mimeTypes[".html"] = "text/html";
    mimeTypes[".js"] = "text/javascript";
    mimeTypes[".png"] = "image/png";
    mimeTypes[".jpg"] = "image/jpeg";
    mimeTypes[".ogg"] = "audio/ogg";
    mimeTypes[".oga"] = "audio/ogg";
    mimeTypes[".mp3"] = "audio/mpeg";
    mimeTypes[".ogv"] = "video/ogg";
    octetStream = "application/octet-stream";
}

const char* LineTooLong::what() const noexcept { return "line too long"; }

namespace {

using Clock = std::chrono::steady_clock;

// The request must have arrived by then.
class RequestTimeout : public std::exception {
public:
    const char* what() const noexcept override { return "request timed out"; }
};

thread_local Clock::time_point requestDeadline = Clock::time_point::max();

vrex::StringRef ref(const char* text) { return vrex::StringRef(text, std::char_traits<char>::length(text)); }

void report(const std::string& line) {
    boost::lock_guard<boost::mutex> lock(mutex);
    std::cout << line << std::endl;
}

// Thrown when the process has no descriptor left to open the file with: the
// file may well be there, so the client is dropped rather than told 404.
class DescriptorShortage : public std::exception {
public:
    const char* what() const noexcept override { return "too many open files"; }
};

// Opens path for reading when it names a regular file, and only then: the
// type is looked at before the open, since opening a FIFO releases a writer
// that waits on it and opening a device can act on the device. A file
// swapped in between the look and the open is caught on the descriptor
// itself; O_NONBLOCK keeps that open from waiting on a FIFO swapped in.
vrex::Pointer<vrex::File> openRegularFile(const std::string& path) {
    struct stat named;
    if (::stat(path.c_str(), &named) != 0)
        vrex::File::throwException();
    if (!S_ISREG(named.st_mode))
        throw vrex::FileException(vrex::FileException::FileNotFound);

    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd == -1) {
        if (errno == EMFILE || errno == ENFILE)
            throw DescriptorShortage();
        vrex::File::throwException();
    }
    struct stat opened;
    const bool same = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                      opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    if (!same) {
        ::close(fd);
        throw vrex::FileException(vrex::FileException::FileNotFound);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        const int error = errno;
        ::close(fd);
        errno = error;
        vrex::File::throwException();
    }
    return vrex::File::fromDescriptor(fd);
}

// One error answer: the status line, "Connection: close", the extra line if
// any and the end of the header; no body. Every line ends in CR LF, as
// strict clients demand.
void sendError(vrex::Pointer<vrex::IODevice>& client, const char* status, const std::string& extra) {
    write(client, ref(status));
    write(client, ref("Connection: close\r\n"));
    if (!extra.empty())
        write(client, extra);
    write(client, ref("\r\n"));
}

// Ends every answer: shuts the sending side, then reads and drops what the
// client still sends (a body, pipelined requests) until it closes, for a
// bounded time and amount. Closing with unread bytes would make the system
// reset the connection and throw away the part of the answer not yet sent.
void endAnswer(vrex::Pointer<vrex::IODevice>& client) {
    if (auto* socket = dynamic_cast<vrex::POSIXSocket*>(client.get())) {
        try {
            socket->shutdown();
            char scrap[4096];
            const Clock::time_point until = Clock::now() + std::chrono::milliseconds(serverLimits.drainTime);
            for (unsigned long total = 0; total < serverLimits.drainBytes;) {
                // Each read waits only for what is left of the drain time.
                const long long left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
                if (left <= 0)
                    break;
                socket->setTimeouts(static_cast<int>(left), -1);
                const int got = socket->readData(scrap, sizeof(scrap));
                if (got <= 0)
                    break;
                total += static_cast<unsigned long>(got);
            }
        } catch (const vrex::NetworkException&) {
        }
    }
    client->close();
}

void serve(vrex::Pointer<vrex::IODevice>& client, std::string& path) {
    vrex::DataReader reader(client, 1024);

    std::string line;
    try {
        line = readLine(reader);
    } catch (const LineTooLong&) {
        report("error: request line too long");
        sendError(client, "HTTP/1.1 400 Bad Request\r\n", std::string());
        endAnswer(client);
        return;
    }
    std::string name;
    if (!request::parseRequestLine(line, name)) {
        client->close();
        return;
    }

    // Every header line is read before any answer goes out: a close with
    // unread bytes would reset the connection and lose the answer.
    // A Range line is kept as its form and numbers, not as text.
    std::vector<request::RangeSpec> ranges;
    bool tooLarge = false;
    try {
        for (int count = 0;; ++count) {
            line = readLine(reader);
            if (line.empty())
                break;
            if (count >= serverLimits.headerLines) {
                tooLarge = true;
                break;
            }
            request::RangeSpec spec;
            if (request::parseRangeLine(line, spec))
                ranges.push_back(spec);
        }
    } catch (const LineTooLong&) {
        tooLarge = true;
    }
    if (tooLarge) {
        report("error: header fields too large");
        sendError(client, "HTTP/1.1 431 Request Header Fields Too Large\r\n", std::string());
        endAnswer(client);
        return;
    }
    requestDeadline = Clock::time_point::max();

    const request::PathStatus status = request::resolvePath(name, path);
    if (status == request::PathStatus::BadEscape) {
        report("error: bad request for " + request::quote(path));
        sendError(client, "HTTP/1.1 400 Bad Request\r\n", std::string());
        endAnswer(client);
        return;
    }
    if (status == request::PathStatus::Refused)
        throw vrex::FileException(vrex::FileException::FileNotFound);

    vrex::Pointer<vrex::File> file = openRegularFile(path);
    const long long size = file->getSize();

    request::ByteRange range;
    range.end = size;
    for (const request::RangeSpec& spec : ranges)
        request::applyRange(spec, range);
    if (range.unsatisfiable()) {
        // Closed before the answer: a failing close must not add a 404 to it.
        file->close();
        report("error: range not satisfiable for " + request::quote(path));
        sendError(client, "HTTP/1.1 416 Range Not Satisfiable\r\n",
                  vrex::arg(ref("Content-Range: bytes */%0\r\n"), size));
        endAnswer(client);
        return;
    }

    long long length = range.end - range.start;
    const std::string extension = request::extensionOf(path);
    const auto type = mimeTypes.find(extension);
    const std::string& mimeType =
        extension.empty() || type == mimeTypes.end() ? octetStream : type->second;

    std::string console = request::quote(path) + " (";
    if (range.ranged)
        console += vrex::toString(range.start) + "-" + vrex::toString(range.end - 1) + "/";
    console += vrex::toString(size) + ") " + mimeType;
    report(console);

    write(client, ref(range.ranged ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n"));
    write(client, ref("Connection: close\r\n"));
    write(client, ref("Accept-Ranges: bytes\r\n"));
    write(client, vrex::arg(ref("Content-Length: %0\r\n"), length));
    if (range.ranged)
        write(client, vrex::arg(vrex::arg(vrex::arg(ref("Content-Range: bytes %0-%1/%2\r\n"), range.start),
                                          range.end - 1),
                                size));
    write(client, vrex::arg(ref("Content-Type: %0\r\n"), mimeType));
    write(client, ref("\r\n"));

    // Past this point a failing file cannot become a 404 any more: the
    // header is out, so the connection is only closed.
    try {
        file->setPosition(range.start, vrex::IODevice::Begin);
        char piece[4096];
        while (length > 0) {
            if (file->getState() & vrex::IODevice::AtEnd)
                break;
            const unsigned long want = length < 4096 ? static_cast<unsigned long>(length) : 4096;
            const int n = file->readData(piece, want);
            write(client, vrex::StringRef(piece, static_cast<unsigned long>(n)));
            length -= n;
        }
        file->close();
    } catch (const vrex::FileException& e) {
        report(std::string("error: ") + e.what() + " for " + request::quote(path));
        client->close();
        return;
    }
    endAnswer(client);
}

}  // namespace

std::string readLine(vrex::DataReader& reader) {
    std::string line;
    for (;;) {
        // Looked at before each read from the client, so a client that
        // trickles its request cannot keep the thread beyond the deadline.
        if (reader.buffered() == 0 && Clock::now() > requestDeadline)
            throw RequestTimeout();
        const char c = reader.readByte();
        if (c == '\n')
            break;
        if (line.size() >= serverLimits.lineLength)
            throw LineTooLong();
        line += c;
    }
    return vrex::trim(line);
}

void write(vrex::Pointer<vrex::IODevice>& device, vrex::StringRef text) {
    const char* data = text.data;
    unsigned long left = text.length;
    while (left > 0) {
        const int sent = device->writeData(data, left);
        if (sent <= 0)
            throw vrex::NetworkException(vrex::NetworkException::NetworkError);
        data += sent;
        left -= static_cast<unsigned long>(sent);
    }
}

void handleRequest(vrex::Pointer<vrex::IODevice> client) {
    std::string path;
    try {
        if (auto* socket = dynamic_cast<vrex::POSIXSocket*>(client.get())) {
            socket->setTimeouts(serverLimits.receiveTimeout, serverLimits.sendTimeout);
            // The header lines and the pieces of the body leave in full
            // segments, not one small segment per write; the shut-down at
            // the end of the answer sends the rest.
            socket->setCorked(true);
        }
        requestDeadline = Clock::now() + std::chrono::milliseconds(serverLimits.requestTime);
        serve(client, path);
    } catch (const vrex::FileException& e) {
        try {
            report(std::string("error: ") + e.what() + " for " + request::quote(path));
            sendError(client, "HTTP/1.1 404 Not Found\r\n", std::string());
            endAnswer(client);
        } catch (const std::exception& e) {
            report(std::string("error: ") + e.what());
        }
    } catch (const DescriptorShortage& e) {
        // No answer: the file may exist. The client sees the connection end.
        try {
            report(std::string("error: ") + e.what() + " for " + request::quote(path));
            client->close();
        } catch (const std::exception&) {
        }
    } catch (const std::exception& e) {
        try {
            report(std::string("error: ") + e.what());
        } catch (const std::exception&) {
        }
    }
}
