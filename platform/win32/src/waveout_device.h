// Internals of the wave-out stand-in: events and the device back-ends.
#pragma once

#include <mmsystem.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace win32 {

struct Event : HandleObject {
    std::mutex mutex;
    std::condition_variable changed;
    bool manualReset = false;
    bool signalled = false;

    void set();
    void reset();
    // False when the time ran out first.
    bool wait(DWORD milliseconds);
};

// The live event a handle names, or null for a closed handle, a made-up value
// or a handle of another kind.
Event* toEvent(HANDLE handle);

// Header flags are shared with the caller's thread.
inline DWORD loadFlags(const WAVEHDR* header) {
    return __atomic_load_n(&header->dwFlags, __ATOMIC_ACQUIRE);
}
inline void setFlags(WAVEHDR* header, DWORD bits) {
    __atomic_fetch_or(&header->dwFlags, bits, __ATOMIC_RELEASE);
}
inline void clearFlags(WAVEHDR* header, DWORD bits) {
    __atomic_fetch_and(&header->dwFlags, ~bits, __ATOMIC_RELEASE);
}

}  // namespace win32

// What a HWAVEOUT points at: one open device of either back-end.
struct HWAVEOUT__ {
    HWAVEOUT__(const WAVEFORMATEX& format, HANDLE event) : format(format), event(event) {}
    virtual ~HWAVEOUT__() = default;

    // Queues a prepared header whose WHDR_DONE is already cleared.
    virtual void write(WAVEHDR* header) = 0;
    // Bytes played since open or the last reset.
    virtual uint64_t position() = 0;
    // Stops at once and marks every queued buffer done.
    virtual void reset() = 0;
    // True while buffers are queued.
    virtual bool busy() = 0;
    virtual bool isNull() const = 0;

    void signal() {
        if (event != nullptr) {
            SetEvent(event);
        }
    }

    const WAVEFORMATEX format;
    const HANDLE event;
};

typedef struct _snd_pcm snd_pcm_t;

namespace win32 {
// Null when no ALSA PCM device opens, it refuses the format or it keeps no
// time (ALSA's null device).
HWAVEOUT__* openAlsaWaveOut(const WAVEFORMATEX& format, HANDLE event);
// The same over a PCM opened non-blocking for playback, which the device then
// owns (closed here when it is refused).
HWAVEOUT__* openAlsaWaveOut(const WAVEFORMATEX& format, HANDLE event, snd_pcm_t* pcm);

// The frames played of `written` handed to ALSA, given ALSA's delay (the
// frames it still holds; `delayKnown` false when it answered an error, which
// counts as holding none). Never less than `previous`, the count reported
// before: the position never steps back, whatever the device reports.
uint64_t alsaPlayedFrames(uint64_t written, bool delayKnown, int64_t delay, uint64_t previous);
}  // namespace win32
