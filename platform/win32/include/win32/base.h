// Win32 base types, handles and the thread-local last error.
//
// Types keep their Win32 widths. A HANDLE points at a HandleObject; every
// HandleObject is held in one process-wide registry from its construction
// until it is closed or destroyed. CloseHandle takes a handle the registry
// holds out of it, whatever it is (file, event), and destroys the object, and
// refuses any other value (closed, made up) with ERROR_INVALID_HANDLE.
//
// Threads: the registry is locked, so of two threads closing one handle only
// one succeeds and destroys the object. A call that holds the object with
// win32::HandleUse (the event and file calls do) keeps it alive to the
// call's end: a CloseHandle on another thread meanwhile succeeds at once and
// the object is destroyed when the call lets go. isLiveHandle alone answers for the moment
// it looks: what a handle points at may be destroyed right after.
//
// The last error belongs to the calling thread; every failing call sets a
// non-zero code.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int BOOL;
typedef char CHAR;
typedef wchar_t WCHAR;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int INT;
typedef float FLOAT;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef const wchar_t* LPCWSTR;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef ULONG_PTR DWORD_PTR;

static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(WORD) == 2, "Win32 widths");

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define WINAPI
#define CALLBACK
#ifndef APIENTRY
#define APIENTRY
#endif

namespace win32 {
// Base of every object a HANDLE points at: joins the registry when made and
// leaves it when destroyed.
struct HandleObject {
    HandleObject();
    virtual ~HandleObject();
    HandleObject(const HandleObject&) = delete;
    HandleObject& operator=(const HandleObject&) = delete;
};
}  // namespace win32

typedef win32::HandleObject* HANDLE;
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

// Error codes used by the library.
#define ERROR_SUCCESS 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_SEEK 25
#define ERROR_WRITE_FAULT 29
#define ERROR_READ_FAULT 30
#define ERROR_SHARING_VIOLATION 32
#define ERROR_HANDLE_EOF 38
#define ERROR_HANDLE_DISK_FULL 39
#define ERROR_FILE_EXISTS 80
#define ERROR_INVALID_PARAMETER 87
#define ERROR_DISK_FULL 112
#define ERROR_NEGATIVE_SEEK 131
#define ERROR_ALREADY_EXISTS 183
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_INVALID_WINDOW_HANDLE 1400
#define ERROR_CLASS_ALREADY_EXISTS 1410
#define ERROR_CLASS_DOES_NOT_EXIST 1411

DWORD GetLastError();
void SetLastError(DWORD code);
BOOL CloseHandle(HANDLE handle);

namespace win32 {
// True while the registry holds handle (made and not yet closed).
bool isLiveHandle(HANDLE handle);

// Holds the object of a handle the registry holds, for as long as it lives;
// empty for any other value. A CloseHandle meanwhile succeeds, and the
// object is destroyed when the last HandleUse of it goes.
class HandleUse {
public:
    explicit HandleUse(HANDLE handle);
    ~HandleUse();
    HandleUse(const HandleUse&) = delete;
    HandleUse& operator=(const HandleUse&) = delete;

    // The object as a T, or null (empty, or of another kind).
    template <class T>
    T* as() const {
        return dynamic_cast<T*>(object);
    }

private:
    HandleObject* object;
};

// Maps an errno value to the Win32 code the library expects.
DWORD errorFromErrno(int err);
}  // namespace win32
