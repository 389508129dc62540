#include <windows.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace {
thread_local DWORD lastError = 0;

struct Registry {
    std::mutex mutex;
    std::unordered_set<const win32::HandleObject*> handles;  // live: not yet closed
    // Objects that calls hold, live or closed, with the number of holds.
    std::unordered_map<const win32::HandleObject*, int> uses;
    // Closed while held: destroyed when the last hold goes.
    std::unordered_set<const win32::HandleObject*> closedInUse;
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

HandleUse::HandleUse(HANDLE handle) : object(nullptr) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.handles.count(handle) != 0) {
        object = handle;
        ++r.uses[handle];
    }
}

HandleUse::~HandleUse() {
    if (object == nullptr)
        return;
    Registry& r = registry();
    bool destroy = false;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        auto use = r.uses.find(object);
        if (--use->second == 0) {
            r.uses.erase(use);
            destroy = r.closedInUse.erase(object) != 0;
        }
    }
    if (destroy)
        delete object;
}
}  // namespace win32

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD code) { lastError = code; }

BOOL CloseHandle(HANDLE handle) {
    // Taken out first, so that of two threads closing one handle only one
    // destroys it; a held object is left to its last HandleUse.
    Registry& r = registry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.handles.erase(handle) == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (r.uses.count(handle) != 0) {
            r.closedInUse.insert(handle);
            return TRUE;
        }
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
