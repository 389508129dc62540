// The POSIX back-end of vrex::File over a file descriptor. Every operation
// is one system call; short reads and writes are normal results.
#pragma once

#include <vrex/File.h>

namespace vrex {

class POSIXFile : public File {
public:
    explicit POSIXFile(int fd) noexcept;
    // Closes the descriptor when it is still open, ignoring the result.
    ~POSIXFile() override;

    int readData(void* buffer, unsigned long size) override;
    int writeData(const void* data, unsigned long size) override;
    void close() override;
    int getState() override;
    long long setPosition(long long offset, IODevice::PositionMode mode) override;
    // Does not move the position.
    void setSize(long long size) override;
    long long getSize() override;
    // fsync; its result is ignored.
    void flush() override;

    // The reason of an errno value; 0 and every value without a reason of
    // its own are IOError.
    static int reasonOf(int error) noexcept;

private:
    // Closed when the descriptor is closed, else the reason of errno.
    [[noreturn]] void fail() const;

    int fd;
    int state;
};

}  // namespace vrex
