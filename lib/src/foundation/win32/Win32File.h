// The Windows back-end of vrex::File over a Win32 file handle.
#pragma once

#include <vrex/File.h>

#include <windows.h>

namespace vrex {

class Win32File : public File {
public:
    explicit Win32File(HANDLE handle) noexcept;
    // Closes the handle when it is still open, ignoring the result.
    ~Win32File() override;

    // Reads in pieces of at most 1 GiB until size bytes came or the end of
    // the file; sets AtEnd when nothing came for a size above 0.
    int readData(void* buffer, unsigned long size) override;
    // Writes in pieces of at most 1 GiB; size 0 returns 0 at once.
    int writeData(const void* data, unsigned long size) override;
    void close() override;
    int getState() override;
    long long setPosition(long long offset, IODevice::PositionMode mode) override;
    // Keeps the position, even when it now lies beyond the end.
    void setSize(long long size) override;
    long long getSize() override;
    void flush() override;

    // The reason of a Win32 error code; 0, ERROR_PATH_NOT_FOUND and every
    // code without a reason of its own are IOError.
    static int reasonOf(DWORD error) noexcept;

private:
    // Closed when the handle is closed, else the reason of the last error.
    [[noreturn]] void fail() const;

    HANDLE handle;
    int state;
};

}  // namespace vrex
