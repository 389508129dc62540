// The library's exception classes. Each holds a reason number and answers a
// fixed text from one table per class. Thrown by value, caught by reference.
#pragma once

#include <exception>

namespace vrex {

// Failures of files and devices; platform errors are translated into these
// reasons by the file back-ends.
class FileException : public std::exception {
public:
    enum Reason {
        IOError = 0,        // every platform error no other reason covers
        FileNotFound = 1,
        AccessDenied = 2,
        InvalidHandle = 3,
        DiskFull = 4,
        SeekError = 5,
        Closed = 6,         // an operation on a file that is already closed
        ReasonCount = 7
    };

    explicit FileException(int reason) noexcept : reason(reason) {}
    const char* what() const noexcept override;

    int reason;
};

// Content that cannot be read.
class DataException : public std::exception {
public:
    enum Reason {
        UnknownFormat = 0,
        FormatNotSupported = 1,
        UnknownVersion = 2,
        DataCorrupt = 3,
        UnexpectedEndOfFile = 4,
        ReasonCount = 5
    };

    explicit DataException(int reason) noexcept : reason(reason) {}
    const char* what() const noexcept override;

    int reason;
};

}  // namespace vrex
