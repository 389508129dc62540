#include "Win32File.h"

#include <vrex/Exception.h>

#include <algorithm>
#include <climits>

namespace vrex {

namespace {
// ReadFile and WriteFile get at most this much per call.
const unsigned long pieceSize = 0x40000000;
// A count above INT_MAX cannot be returned; a larger request moves only
// this much and says so in its count.
const unsigned long largestTransfer = INT_MAX;
}  // namespace

// Implements File over a Win32 handle and maps Win32 error codes to FileException reasons. Reads
// and writes loop over pieces that fit a DWORD count and stop at a zero transfer, so the caller
// still gets a single int count. Positions and sizes are split into two 32-bit halves and joined
// back from them.
Pointer<File> File::open(const boost::filesystem::path& path, int mode) {
    DWORD access = 0;
    if (mode & Read)
        access |= GENERIC_READ;
    if (mode & Write)
        access |= GENERIC_WRITE;
    // Write with Truncate creates or empties the file, and Write alone opens or creates it.
    // Truncate alone empties an existing file, and with neither flag an existing file is opened.
    DWORD disposition;
    if ((mode & Write) && (mode & Truncate))
        disposition = CREATE_ALWAYS;
    else if (mode & Write)
        disposition = OPEN_ALWAYS;
    else if (mode & Truncate)
        disposition = TRUNCATE_EXISTING;
    else
        disposition = OPEN_EXISTING;
    // Other handles may read and write the same file while it is open.
    HANDLE handle = CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throwException();
    // If allocation throws, the handle is closed before the exception is rethrown.
    try {
        return Pointer<File>(new Win32File(handle));
    } catch (...) {
        CloseHandle(handle);
        throw;
    }
}

void File::throwException() {
    // Only called after a failed call: a last error of 0 is still a failure.
    throw FileException(Win32File::reasonOf(GetLastError()));
}

int Win32File::reasonOf(DWORD error) noexcept {
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return FileException::FileNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return FileException::AccessDenied;
    case ERROR_INVALID_HANDLE: return FileException::InvalidHandle;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return FileException::DiskFull;
    case ERROR_SEEK: return FileException::SeekError;
    default: return FileException::IOError;
    }
}

Win32File::Win32File(HANDLE handle) noexcept : handle(handle), state(Open) {}

Win32File::~Win32File() {
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
}

void Win32File::fail() const {
    if (handle == INVALID_HANDLE_VALUE)
        throw FileException(FileException::Closed);
    File::throwException();
    throw FileException(FileException::IOError);  // not reached
}

int Win32File::readData(void* buffer, unsigned long size) {
    // Requests are capped at INT_MAX, and that many bytes are read in two pieces: 1073741824, then
    // 1073741823.
    size = std::min(size, largestTransfer);
    unsigned long total = 0;
    while (total < size) {
        const DWORD piece = static_cast<DWORD>(std::min(size - total, pieceSize));
        DWORD count = 0;
        if (!ReadFile(handle, static_cast<char*>(buffer) + total, piece, &count, nullptr))
            fail();
        // A zero count means the end of the file and ends the loop early.
        if (count == 0)
            break;
        total += count;
    }
    state &= ~AtEnd;
    if (total == 0 && size != 0)
        state |= AtEnd;
    return static_cast<int>(total);
}

int Win32File::writeData(const void* data, unsigned long size) {
    if (size == 0)
        return 0;
    size = std::min(size, largestTransfer);
    unsigned long total = 0;
    while (total < size) {
        const DWORD piece = static_cast<DWORD>(std::min(size - total, pieceSize));
        DWORD count = 0;
        if (!WriteFile(handle, static_cast<const char*>(data) + total, piece, &count, nullptr))
            fail();
        // A zero count ends the loop so that it cannot spin without progress.
        if (count == 0)
            break;
        total += count;
    }
    return static_cast<int>(total);
}

void Win32File::close() {
    if (!CloseHandle(handle))
        fail();
    handle = INVALID_HANDLE_VALUE;
    state = 0;
}

int Win32File::getState() { return state; }

long long Win32File::setPosition(long long offset, IODevice::PositionMode mode) {
    // The offset's bits are split in two: the high half goes in and comes back through the
    // pointer, while the low half is passed and returned.
    const unsigned long long bits = static_cast<unsigned long long>(offset);
    LONG high = static_cast<LONG>(static_cast<DWORD>(bits >> 32));
    const DWORD low = SetFilePointer(handle, static_cast<LONG>(static_cast<DWORD>(bits)), &high,
                                     static_cast<DWORD>(mode));
    // A valid position may have 0xFFFFFFFF as its low half.
    if (low == INVALID_SET_FILE_POINTER && (handle == INVALID_HANDLE_VALUE || GetLastError() != 0))
        fail();
    // The new position is rebuilt from both halves.
    return static_cast<long long>((static_cast<unsigned long long>(static_cast<DWORD>(high)) << 32) |
                                  low);
}

// Moves to size, sets the end of file there and moves back. If SetEndOfFile fails, it throws and
// leaves the position at size.
void Win32File::setSize(long long size) {
    const long long position = setPosition(0, Current);
    setPosition(size, Begin);
    if (!SetEndOfFile(handle))
        fail();
    setPosition(position, Begin);
}

long long Win32File::getSize() {
    DWORD high = 0;
    const DWORD low = GetFileSize(handle, &high);
    if (low == INVALID_FILE_SIZE && (handle == INVALID_HANDLE_VALUE || GetLastError() != 0))
        fail();
    // Both halves are joined; high is 0 for files under 4 GiB.
    return static_cast<long long>((static_cast<unsigned long long>(high) << 32) | low);
}

void Win32File::flush() {
    // Writes buffered data to disk, and a failure throws.
    if (!FlushFileBuffers(handle))
        fail();
}

}  // namespace vrex
