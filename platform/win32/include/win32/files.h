// Win32 file functions over POSIX descriptors.
//
// A file HANDLE is a live win32 file object; any other value (null,
// INVALID_HANDLE_VALUE, a closed or foreign handle) fails with
// ERROR_INVALID_HANDLE. Wide paths are code points, converted to UTF-8.
// Failing calls set the thread's last error from errno (see
// win32::errorFromErrno); SetFilePointer and GetFileSize set it to 0 on
// success, since callers tell their failure by the last error. Share modes
// and security attributes are accepted and ignored; only synchronous calls.
#pragma once

#include "win32/base.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_NORMAL 0x00000080u

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

#ifndef ERROR_LOCK_VIOLATION
#define ERROR_LOCK_VIOLATION 33
#endif
#ifndef ERROR_INVALID_NAME
#define ERROR_INVALID_NAME 123
#endif

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// Asynchronous I/O is not supported: an OVERLAPPED argument must be null.
typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;

// Opens regular files and /dev/null (the NUL device) only: a folder, a FIFO,
// a socket or any other device fails with ERROR_ACCESS_DENIED, without
// blocking and, when it is there before the call, without being opened.
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
              LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                     DWORD dwMoveMethod);
BOOL SetEndOfFile(HANDLE hFile);
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
BOOL FlushFileBuffers(HANDLE hFile);

namespace win32 {
// Requests ReadFile and WriteFile received on the calling thread (tests use
// it to see how a large transfer was split).
struct FileCallCounts {
    unsigned long reads;
    unsigned long writes;
    DWORD largestRead;
    DWORD largestWrite;
};
FileCallCounts& fileCallCounts();
}  // namespace win32
