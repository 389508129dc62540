// Reads a device through a buffer of fixed size: byte by byte, in blocks and,
// over a vrex::File, with position queries and moves that count the buffered
// bytes.
//
// A reader holds its own reference to the device and never closes it. It is
// used by one thread; nothing is locked. readBuffer (and readByte through it)
// throw vrex::DataException UnexpectedEndOfFile at the end of the data;
// getPosition and the moves that need the file throw vrex::BadCast over a
// device that is no vrex::File; the device's own exceptions pass through.
#pragma once

#include <vrex/Exception.h>
#include <vrex/File.h>
#include <vrex/IODevice.h>
#include <vrex/Object.h>

#include <boost/filesystem/path.hpp>

#include <vector>

namespace vrex {

class DataReader {
public:
    // Opens path for reading (vrex::FileException passes to the caller).
    DataReader(const boost::filesystem::path& path, bool option, int bufferSize);
    // Reads an existing device. bufferSize must be at least 1.
    DataReader(const Pointer<IODevice>& device, int bufferSize)
        : device(device), option(false), buffer(static_cast<std::size_t>(bufferSize), 0),
          position(0), limit(0) {}

    // Moves the unread bytes to the start of the buffer and appends what one
    // device read delivers after them. Throws UnexpectedEndOfFile when the
    // device reports AtEnd afterwards.
    void readBuffer();

    // The next byte. Refills when the buffer is used up; a device that
    // delivers nothing without reporting its end (a socket whose receive
    // time-out ran out) throws UnexpectedEndOfFile too, rather than hand out
    // a byte the buffer does not hold.
    char readByte() {
        if (position + 1 > limit) {
            readBuffer();
            if (position >= limit)
                throw DataException(DataException::UnexpectedEndOfFile);
        }
        return buffer[static_cast<std::size_t>(position++)];
    }

    // The bytes still unread in the buffer: readByte calls the device only
    // when this is 0.
    int buffered() const { return limit - position; }

    // Up to size bytes: the buffered ones, then at most one device read.
    // Returns fewer when the device delivers fewer (0 included); never
    // throws on its own account.
    unsigned long readData(void* destination, unsigned long size);

    // The file's position minus the unread buffered bytes.
    long long getPosition();

    // Moves within the buffer when the target lies in it, refills for a short
    // move forward, and seeks the file otherwise.
    void setPosition(long long offset, IODevice::PositionMode mode);

private:
    Pointer<IODevice> device;
    bool option;  // given to the constructors; no operation reads it
    std::vector<char> buffer;
    int position;  // index of the next unread byte
    int limit;     // count of the valid bytes
};

}  // namespace vrex
