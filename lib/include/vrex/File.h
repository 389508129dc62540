// Random-access files. vrex::File::open returns the platform's back-end:
// vrex::Win32File in the Windows flavour, vrex::POSIXFile in the POSIX one.
// Every failure throws vrex::FileException; an operation that reaches the
// platform after close() throws reason Closed. Dropping the last Pointer
// closes a file that is still open; destructors never throw.
#pragma once

#include <vrex/IODevice.h>

#include <boost/filesystem/path.hpp>

namespace vrex {

class File : public IODevice {
public:
    // Bits of open()'s mode.
    enum OpenMode {
        Read = 0x08,     // open for reading
        Write = 0x10,    // open for writing; a missing file is created
        Truncate = 0x20  // cut the file to length 0 on opening
    };

    ~File() override;

    // Returns the new position counted from the start of the file.
    virtual long long setPosition(long long offset, IODevice::PositionMode mode) = 0;
    // Cuts or extends the file.
    virtual void setSize(long long size) = 0;
    virtual long long getSize() = 0;
    // Writes buffered data through; does nothing by default.
    virtual void flush();

    // Opens the file; the result holds the only reference. Throws
    // vrex::FileException.
    static Pointer<File> open(const boost::filesystem::path& path, int mode);
    // POSIX flavour only: a file over fd, a descriptor the caller has
    // opened. The file owns fd from the call on: it closes it, and fd is
    // closed already when this throws (std::bad_alloc only).
    static Pointer<File> fromDescriptor(int fd);
    // Throws the vrex::FileException for the platform's last error
    // (GetLastError or errno). POSIX: errno 0 returns. Windows: a last
    // error of 0 still throws IOError, since callers only come here after
    // a failed call.
    static void throwException();
};

}  // namespace vrex
