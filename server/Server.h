// The companion web server: serves the files of its working folder over
// HTTP/1.1, one request per connection, one detached thread per connection.
//
// main() fills the MIME table before the first connection is accepted;
// afterwards the table is only read. Every console line of the connection
// threads is written whole while `mutex` is held. handleRequest reports each
// failure on the console and never lets an exception out.
#pragma once

#include <vrex/DataReader.h>
#include <vrex/IODevice.h>
#include <vrex/Object.h>

#include <boost/thread/mutex.hpp>

#include <cstddef>
#include <exception>
#include <map>
#include <string>

// File extension, dot included and compared byte for byte, to MIME type.
extern std::map<std::string, std::string> mimeTypes;
// The type of every extension mimeTypes lacks.
extern std::string octetStream;
// Held while a connection thread writes a console line.
extern boost::mutex mutex;

// Enters the nine extensions of the table and sets octetStream.
void enterMimeTypes();

// Bounds that keep one client from holding a thread or memory for ever.
// Tests shorten the times.
struct ServerLimits {
    unsigned long lineLength = 8192;   // bytes of one request or header line
    int headerLines = 100;             // header lines of one request
    int receiveTimeout = 10000;        // ms one read of the request may wait
    int sendTimeout = 30000;           // ms one send of the answer may wait
    int requestTime = 30000;           // ms the whole request may take to arrive
    int drainTime = 2000;              // ms the rest of a request is read after the answer
    unsigned long drainBytes = 1 << 20;  // bytes read then at most
};
extern ServerLimits serverLimits;

// The stack of a connection's thread.
const std::size_t connectionStackSize = 64 * 1024;

// Serves one request on the connection and closes it.
void handleRequest(vrex::Pointer<vrex::IODevice> client);

// Thrown by readLine when a line grows past serverLimits.lineLength.
class LineTooLong : public std::exception {
public:
    const char* what() const noexcept override;
};

// The bytes up to the next line feed, trimmed (a CR before the line feed
// goes with the trim). Throws LineTooLong, and vrex::DataException
// UnexpectedEndOfFile when the client closes or stops sending.
std::string readLine(vrex::DataReader& reader);

// Sends every byte of text. Throws vrex::NetworkException when the peer has
// gone, and NetworkError when the socket takes nothing within its send
// time-out.
void write(vrex::Pointer<vrex::IODevice>& device, vrex::StringRef text);
