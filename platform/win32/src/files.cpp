// Win32 file functions over POSIX descriptors.
#include <windows.h>

#include "utf8.h"

#include <cerrno>
#include <cstdint>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

struct FileHandle final : win32::HandleObject {
    FileHandle(int fd, DWORD access);
    ~FileHandle() override;

    int fd;
    DWORD access;  // GENERIC_READ and/or GENERIC_WRITE
};

FileHandle::FileHandle(int fd, DWORD access) : fd(fd), access(access) {}

// The descriptor is released whatever close() answers.
FileHandle::~FileHandle() { ::close(fd); }


template <class R>
R fail(DWORD code, R result) {
    SetLastError(code);
    return result;
}

template <class R>
R failFromErrno(int err, R result) {
    DWORD code = win32::errorFromErrno(err);
    return fail(code != ERROR_SUCCESS ? code : static_cast<DWORD>(ERROR_INVALID_FUNCTION), result);
}

// Code points to UTF-8; false for a surrogate or a value beyond U+10FFFF.
bool toUtf8(const wchar_t* text, std::string& out) {
    for (; *text != L'\0'; ++text) {
        uint32_t c = static_cast<uint32_t>(*text);
        if (!win32::isUnicodeScalar(c))
            return false;
        win32::appendUtf8(out, c);
    }
    return true;
}

// Linux answers ENOENT both for a missing file and for a missing folder on
// the way; Windows tells them apart.
DWORD missingFileError(const std::string& path) {
    std::string::size_type slash = path.find_last_of('/');
    std::string parent;
    if (slash == std::string::npos)
        parent = ".";
    else if (slash == 0)
        parent = "/";
    else
        parent = path.substr(0, slash);
    struct stat info;
    if (::stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

// What CreateFile opens: regular files, and /dev/null as the NUL device.
// Windows refuses a folder without backup semantics; a FIFO or another device
// would block in open or in every read, so those are refused alike.
bool openable(const struct stat& info) {
    return S_ISREG(info.st_mode) ||
           (S_ISCHR(info.st_mode) && major(info.st_rdev) == 1 && minor(info.st_rdev) == 3);
}

// Repeats a system call that a signal interrupted; returns its last result.
template <class Call>
auto retryInterrupted(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

thread_local win32::FileCallCounts callCounts = {0, 0, 0, 0};

}  // namespace

namespace win32 {
FileCallCounts& fileCallCounts() { return callCounts; }
}  // namespace win32

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD /*dwShareMode*/,
                   LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, DWORD dwCreationDisposition,
                   DWORD /*dwFlagsAndAttributes*/, HANDLE /*hTemplateFile*/) {
    if (lpFileName == nullptr)
        return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    std::string path;
    if (!toUtf8(lpFileName, path))
        return fail(ERROR_INVALID_NAME, INVALID_HANDLE_VALUE);
    if (path.empty())
        return fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);

    const bool read = (dwDesiredAccess & GENERIC_READ) != 0;
    const bool write = (dwDesiredAccess & GENERIC_WRITE) != 0;
    int flags = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    bool reportExisting = false;
    switch (dwCreationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; reportExisting = true; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; reportExisting = true; break;
    case TRUNCATE_EXISTING:
        // Windows requires write access to truncate.
        if (!write)
            return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
        flags |= O_TRUNC;
        break;
    default: return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    }
    flags |= O_CLOEXEC;

    // What is already there is looked at before it is opened; the check after
    // opening (without blocking) covers a name replaced in between.
    struct stat info;
    const bool existed = ::stat(path.c_str(), &info) == 0;
    if (existed && !openable(info))
        return fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    const int fd =
        retryInterrupted([&] { return ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY, 0666); });
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT)
            return fail(missingFileError(path), INVALID_HANDLE_VALUE);
        // A FIFO without a reader, opened for writing only.
        if (err == ENXIO)
            return fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
        return failFromErrno(err, INVALID_HANDLE_VALUE);
    }
    if (::fstat(fd, &info) != 0 || !openable(info)) {
        ::close(fd);
        return fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    HANDLE handle = new FileHandle(fd, dwDesiredAccess & (GENERIC_READ | GENERIC_WRITE));
    SetLastError(reportExisting && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

namespace {

// What ReadFile and WriteFile share: the handle and argument checks, the
// per-thread counts and one transfer of up to `bytes`.
template <class Transfer>
BOOL transfer(HANDLE hFile, bool bufferMissing, DWORD bytes, LPDWORD done,
              LPOVERLAPPED overlapped, DWORD access, unsigned long& calls, DWORD& largest,
              Transfer io) {
    if (done != nullptr)
        *done = 0;
    // Held to the call's end: a CloseHandle on another thread meanwhile does
    // not destroy the file under it. Null for a handle of another kind, a
    // closed one or a made-up value, which fail with ERROR_INVALID_HANDLE.
    win32::HandleUse use(hFile);
    FileHandle* file = use.as<FileHandle>();
    if (file == nullptr)
        return fail(ERROR_INVALID_HANDLE, FALSE);
    if (overlapped != nullptr || done == nullptr || (bufferMissing && bytes != 0))
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    if ((file->access & access) == 0)
        return fail(ERROR_ACCESS_DENIED, FALSE);
    ++calls;
    if (bytes > largest)
        largest = bytes;
    if (bytes == 0)
        return TRUE;
    const ssize_t count = retryInterrupted([&] { return io(file->fd); });
    if (count < 0)
        return failFromErrno(errno, FALSE);
    *done = static_cast<DWORD>(count);
    return TRUE;
}

}  // namespace

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
              LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
    return transfer(hFile, lpBuffer == nullptr, nNumberOfBytesToRead, lpNumberOfBytesRead,
                    lpOverlapped, GENERIC_READ, callCounts.reads, callCounts.largestRead,
                    [&](int fd) { return ::read(fd, lpBuffer, nNumberOfBytesToRead); });
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    return transfer(hFile, lpBuffer == nullptr, nNumberOfBytesToWrite, lpNumberOfBytesWritten,
                    lpOverlapped, GENERIC_WRITE, callCounts.writes, callCounts.largestWrite,
                    [&](int fd) { return ::write(fd, lpBuffer, nNumberOfBytesToWrite); });
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                     DWORD dwMoveMethod) {
    win32::HandleUse use(hFile);
    FileHandle* file = use.as<FileHandle>();
    if (file == nullptr)
        return fail(ERROR_INVALID_HANDLE, INVALID_SET_FILE_POINTER);
    if (dwMoveMethod > FILE_END)
        return fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
    int64_t distance = lDistanceToMove;
    if (lpDistanceToMoveHigh != nullptr) {
        const uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                              static_cast<uint32_t>(lDistanceToMove);
        distance = static_cast<int64_t>(bits);
    }
    if (dwMoveMethod == FILE_BEGIN && distance < 0)
        return fail(ERROR_NEGATIVE_SEEK, INVALID_SET_FILE_POINTER);
    const off_t previous = lpDistanceToMoveHigh == nullptr ? ::lseek(file->fd, 0, SEEK_CUR) : 0;
    const off_t position = ::lseek(file->fd, distance, static_cast<int>(dwMoveMethod));
    if (position < 0) {
        const int err = errno;
        // The method is valid, so EINVAL means a position before the start.
        if (err == EINVAL)
            return fail(ERROR_NEGATIVE_SEEK, INVALID_SET_FILE_POINTER);
        return failFromErrno(err, INVALID_SET_FILE_POINTER);
    }
    if (lpDistanceToMoveHigh == nullptr) {
        // Without the high part the new position must fit 32 bits.
        if (static_cast<uint64_t>(position) >= INVALID_SET_FILE_POINTER) {
            ::lseek(file->fd, previous, SEEK_SET);
            return fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
        }
    } else {
        *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(position) >> 32);
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(static_cast<uint64_t>(position));
}

BOOL SetEndOfFile(HANDLE hFile) {
    win32::HandleUse use(hFile);
    FileHandle* file = use.as<FileHandle>();
    if (file == nullptr)
        return fail(ERROR_INVALID_HANDLE, FALSE);
    if ((file->access & GENERIC_WRITE) == 0)
        return fail(ERROR_ACCESS_DENIED, FALSE);
    const off_t position = ::lseek(file->fd, 0, SEEK_CUR);
    if (position < 0)
        return failFromErrno(errno, FALSE);
    const int result = retryInterrupted([&] { return ::ftruncate(file->fd, position); });
    if (result != 0)
        return failFromErrno(errno, FALSE);
    return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    win32::HandleUse use(hFile);
    FileHandle* file = use.as<FileHandle>();
    if (file == nullptr)
        return fail(ERROR_INVALID_HANDLE, INVALID_FILE_SIZE);
    struct stat info;
    if (::fstat(file->fd, &info) != 0)
        return failFromErrno(errno, INVALID_FILE_SIZE);
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (lpFileSizeHigh != nullptr)
        *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL FlushFileBuffers(HANDLE hFile) {
    win32::HandleUse use(hFile);
    FileHandle* file = use.as<FileHandle>();
    if (file == nullptr)
        return fail(ERROR_INVALID_HANDLE, FALSE);
    if ((file->access & GENERIC_WRITE) == 0)
        return fail(ERROR_ACCESS_DENIED, FALSE);
    if (::fsync(file->fd) != 0) {
        const int err = errno;
        // Devices and pipes have nothing to write through.
        if (err == EINVAL || err == EROFS)
            return TRUE;
        return failFromErrno(err, FALSE);
    }
    return TRUE;
}
