/*
 * Opens and operates files through POSIX descriptors, mapping each errno to a FileException
 * reason. File::open turns the mode into open flags and hands the descriptor to fromDescriptor,
 * which owns it from then on.
 */
#include "POSIXFile.h"

#include <vrex/Exception.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vrex {

// Write creates a missing file with permissions 0666 less the umask; Read alone never creates one.
Pointer<File> File::open(const boost::filesystem::path& path, int mode) {
    int flags;
    if ((mode & Read) && (mode & Write))
        flags = O_RDWR | O_CREAT;
    else if (mode & Write)
        flags = O_WRONLY | O_CREAT;
    else
        flags = O_RDONLY;
    // Only a file opened for writing is cut: O_TRUNC on a read-only
    // descriptor would destroy its content all the same.
    if ((mode & Truncate) && (mode & Write))
        flags |= O_TRUNC;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd == -1)
        throw FileException(POSIXFile::reasonOf(errno));
    return fromDescriptor(fd);
}

// If allocation throws, the descriptor is closed before the exception is rethrown, so the caller
// never keeps it.
Pointer<File> File::fromDescriptor(int fd) {
    try {
        return Pointer<File>(new POSIXFile(fd));
    } catch (...) {
        ::close(fd);
        throw;
    }
}

// With errno 0 it returns without throwing.
void File::throwException() {
    const int error = errno;
    if (error == 0)
        return;
    throw FileException(POSIXFile::reasonOf(error));
}

int POSIXFile::reasonOf(int error) noexcept {
    switch (error) {
    case ENOENT: return FileException::FileNotFound;
    case EACCES:
    case EROFS:
    case ENOLCK: return FileException::AccessDenied;
    case EBADF: return FileException::InvalidHandle;
    case ENOSPC: return FileException::DiskFull;
    case ESPIPE: return FileException::SeekError;
    default: return FileException::IOError;
    }
}

POSIXFile::POSIXFile(int fd) noexcept : fd(fd), state(Open) {}

POSIXFile::~POSIXFile() {
    if (fd != -1)
        ::close(fd);
}

void POSIXFile::fail() const {
    if (fd == -1)
        throw FileException(FileException::Closed);
    throw FileException(reasonOf(errno));
}

int POSIXFile::readData(void* buffer, unsigned long size) {
    const ssize_t count = ::read(fd, buffer, size);
    if (count < 0)
        fail();
    // AtEnd is cleared on every successful read and set only when nothing came for a non-zero
    // request.
    state &= ~AtEnd;
    if (count == 0 && size != 0)
        state |= AtEnd;
    return static_cast<int>(count);
}

int POSIXFile::writeData(const void* data, unsigned long size) {
    const ssize_t count = ::write(fd, data, size);
    if (count < 0)
        fail();
    return static_cast<int>(count);
}

// Closing an already closed file hits EBADF and throws Closed.
void POSIXFile::close() {
    if (::close(fd) != 0) {
        const int error = errno;
        // Anything but EBADF still releases the descriptor on Linux; keeping
        // the number would close a stranger's file in the destructor.
        if (error != EBADF && fd != -1) {
            fd = -1;
            state = 0;
            throw FileException(reasonOf(error));
        }
        fail();
    }
    fd = -1;
    state = 0;
}

int POSIXFile::getState() { return state; }

long long POSIXFile::setPosition(long long offset, IODevice::PositionMode mode) {
    // The mode is passed unchanged as lseek's whence, and the new position from the start is
    // returned.
    const off_t position = ::lseek(fd, static_cast<off_t>(offset), static_cast<int>(mode));
    if (position < 0)
        fail();
    return position;
}

void POSIXFile::setSize(long long size) {
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0)
        fail();
}

// Reads the size with fstat, which leaves the position unchanged.
long long POSIXFile::getSize() {
    struct stat info;
    if (::fstat(fd, &info) != 0)
        fail();
    return info.st_size;
}

void POSIXFile::flush() { ::fsync(fd); }

}  // namespace vrex
