#include <windows.h>

#include <cerrno>
#include <mutex>
#include <unordered_set>

namespace {
thread_local DWORD lastError = 0;

struct Registry {
    std::mutex mutex;
    std::unordered_set<const win32::HandleObject*> handles;
};

Registry& registry() {
    static Registry* instance = new Registry();  // outlives every handle
    return *instance;
}

// Removes handle from the registry; false when it was not there.
bool takeHandle(HANDLE handle) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.handles.erase(handle) != 0;
}
}  // namespace

namespace win32 {
HandleObject::HandleObject() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.handles.insert(this);
}

HandleObject::~HandleObject() { takeHandle(this); }

bool isLiveHandle(HANDLE handle) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.handles.count(handle) != 0;
}
}  // namespace win32

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD code) { lastError = code; }

BOOL CloseHandle(HANDLE handle) {
    // Taken out first, so that of two threads closing one handle only one
    // destroys it.
    if (!takeHandle(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete handle;
    return TRUE;
}

namespace win32 {
DWORD errorFromErrno(int err) {
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOSPC: return ERROR_DISK_FULL;
    case ESPIPE: return ERROR_SEEK;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    default: return ERROR_INVALID_FUNCTION;
    }
}
}  // namespace win32
