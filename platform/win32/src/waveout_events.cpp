// Event objects over a mutex and a condition variable.
#include "waveout_device.h"

#include <chrono>

namespace win32 {

void Event::set() {
    std::lock_guard<std::mutex> lock(mutex);
    signalled = true;
    if (manualReset) {
        changed.notify_all();
    } else {
        changed.notify_one();
    }
}

void Event::reset() {
    std::lock_guard<std::mutex> lock(mutex);
    signalled = false;
}

bool Event::wait(DWORD milliseconds) {
    std::unique_lock<std::mutex> lock(mutex);
    auto ready = [this] { return signalled; };
    if (milliseconds == INFINITE) {
        changed.wait(lock, ready);
    } else if (!changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ready)) {
        return false;
    }
    if (!manualReset) {
        signalled = false;
    }
    return true;
}

}  // namespace win32

HANDLE CreateEventA(struct _SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCSTR) {
    auto* event = new win32::Event;
    event->manualReset = manualReset != FALSE;
    event->signalled = initialState != FALSE;
    return event;
}

namespace win32 {
Event* toEvent(HANDLE handle) {
    // Only a handle the registry holds is followed: a closed or made-up one
    // may point at anything.
    if (!isLiveHandle(handle)) {
        return nullptr;
    }
    return dynamic_cast<Event*>(handle);
}
}  // namespace win32

// Each call holds the event to its end, so that a CloseHandle on another
// thread meanwhile does not destroy it under the call.
BOOL SetEvent(HANDLE handle) {
    win32::HandleUse use(handle);
    win32::Event* event = use.as<win32::Event>();
    if (event == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->set();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
    win32::HandleUse use(handle);
    win32::Event* event = use.as<win32::Event>();
    if (event == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    event->reset();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    win32::HandleUse use(handle);
    win32::Event* event = use.as<win32::Event>();
    if (event == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return event->wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}
