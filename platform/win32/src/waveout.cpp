// Wave-out functions and the clocked null sink.
#include "waveout_device.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <thread>
#include <time.h>

namespace {

using win32::WaveOutClock;

// The clock a null sink uses when no clock was chosen: it reads CLOCK_MONOTONIC, which never steps
// back, and returns nanoseconds from an unspecified starting point.
class MonotonicClock : public WaveOutClock {
public:
    int64_t now() override {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // Seconds and nanoseconds folded into one count; for example 2 s and 5 ns give 2000000005.
        return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
};

MonotonicClock monotonicClock;

class NullSink;

// Every open device, so that handles can be checked and manual clocks can
// reach the sinks they time. Lock order: registry, then a device.
std::mutex registryMutex;
// Membership here makes a handle valid; lookUp and ManualWaveOutClock::set read this set only
// under registryMutex.
std::set<HWAVEOUT__*> devices;
// The choices made through setWaveOutSink are read once, in waveOutOpen, so they apply only to
// devices opened afterwards.
win32::WaveOutSink chosenSink = win32::WaveOutSink::Automatic;
WaveOutClock* chosenClock = nullptr;
std::vector<char>* chosenTap = nullptr;

// Plays queued buffers in order at the nominal rate: a buffer starts at the
// later of its submission and the previous buffer's end; the position is the
// bytes of finished buffers plus the whole frames played of the current one.
class NullSink : public HWAVEOUT__ {
public:
    // lastEnd starts at the open time, so the first buffer cannot start before the device exists.
    // A manual clock gets no worker thread: its buffers finish only when the clock moves or when
    // write, position or busy settle them.
    NullSink(const WAVEFORMATEX& format, HANDLE event, WaveOutClock* clock, bool manual,
             std::vector<char>* tap)
        : HWAVEOUT__(format, event), clock(clock), tap(tap) {
        lastEnd = clock->now();
        if (!manual) {
            worker = std::thread([this] { run(); });
        }
    }

    // stopping is set under the mutex and the worker is woken, so run leaves its wait and exits
    // before the members it uses are destroyed.
    ~NullSink() override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (worker.joinable()) {
            worker.join();
        }
    }

    void write(WAVEHDR* header) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            int64_t now = clock->now();
            // Settling first brings lastEnd up to date, so a buffer written after the queue
            // drained starts now rather than at a stale end.
            settleLocked(now);
            Entry entry;
            entry.header = header;
            // A trailing partial frame is ignored: 4410 bytes with nBlockAlign 4 give 1102 frames.
            entry.frames = header->dwBufferLength / format.nBlockAlign;
            entry.start = std::max(now, queue.empty() ? lastEnd : queue.back().end);
            // Rounded up, so that every frame has played at the end.
            __int128 length = (static_cast<__int128>(entry.frames) * 1000000000 +
                               format.nSamplesPerSec - 1) /
                              format.nSamplesPerSec;
            // The 128-bit product avoids overflow. At 44100 Hz, 1102 frames take 24988662.13 ns,
            // rounded up to 24988663. Zero frames give end equal to start, so such a buffer
            // finishes when the one before it ends.
            entry.end = entry.start + static_cast<int64_t>(length);
            queue.push_back(entry);
            // A buffer too short to hold one frame is done at once.
            settleLocked(now);
        }
        wake.notify_all();
    }

    // At 44100 Hz with nBlockAlign 4, 10 ms into the current buffer adds 441 frames, or 1764
    // bytes. The count is capped at the buffer's own frames, so it cannot run ahead of what is
    // queued.
    uint64_t position() override {
        std::lock_guard<std::mutex> lock(mutex);
        int64_t now = clock->now();
        settleLocked(now);
        uint64_t bytes = finishedBytes;
        // Before its start time, the front buffer has played nothing.
        if (!queue.empty() && now > queue.front().start) {
            const Entry& current = queue.front();
            __int128 frames =
                static_cast<__int128>(now - current.start) * format.nSamplesPerSec / 1000000000;
            frames = std::min<__int128>(frames, current.frames);
            bytes += static_cast<uint64_t>(frames) * format.nBlockAlign;
        }
        return bytes;
    }

    // Queued buffers are returned as done without reaching the tap, the position restarts at zero
    // and the next buffer starts no earlier than now. The event is set only when at least one
    // buffer was returned.
    void reset() override {
        std::lock_guard<std::mutex> lock(mutex);
        bool returned = !queue.empty();
        for (Entry& entry : queue) {
            finish(entry.header);
        }
        queue.clear();
        finishedBytes = 0;
        lastEnd = clock->now();
        if (returned) {
            signal();
        }
    }

    // Settling first keeps a buffer that has already played out from counting as busy.
    bool busy() override {
        std::lock_guard<std::mutex> lock(mutex);
        settleLocked(clock->now());
        return !queue.empty();
    }

    bool isNull() const override { return true; }

    // Finishes what has played by now; called by a manual clock when it moves.
    void settle(const WaveOutClock* movedClock) {
        // Moves of any other manual clock are ignored, since this sink's buffers follow only its
        // own clock.
        if (movedClock != clock) {
            return;
        }
        std::lock_guard<std::mutex> lock(mutex);
        settleLocked(clock->now());
    }

private:
    struct Entry {
        WAVEHDR* header;
        uint64_t frames;
        int64_t start;
        int64_t end;
    };

    static void finish(WAVEHDR* header) {
        win32::clearFlags(header, WHDR_INQUEUE);
        win32::setFlags(header, WHDR_DONE);
    }

    // Entries finish in queue order, each once its end has passed. lastEnd takes the entry's end,
    // not now, so the next buffer continues without a gap. The tap gets only the whole frames, and
    // the event is set once for each buffer.
    void settleLocked(int64_t now) {
        while (!queue.empty() && queue.front().end <= now) {
            const Entry& entry = queue.front();
            finishedBytes += entry.frames * format.nBlockAlign;
            lastEnd = entry.end;
            if (tap != nullptr) {
                tap->insert(tap->end(), entry.header->lpData,
                            entry.header->lpData + entry.frames * format.nBlockAlign);
            }
            finish(entry.header);
            queue.pop_front();
            signal();
        }
    }

    // The worker sleeps until the front buffer's end or until write or the destructor wakes it. An
    // early wake only settles again.
    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            int64_t now = clock->now();
            settleLocked(now);
            if (queue.empty()) {
                wake.wait(lock);
            } else {
                // The wait is positive, because settleLocked has just removed every entry whose
                // end is not after now.
                wake.wait_for(lock, std::chrono::nanoseconds(queue.front().end - now));
            }
        }
    }

    // Not owned: the chosen clock must outlive the device.
    WaveOutClock* const clock;
    std::vector<char>* const tap;
    std::mutex mutex;
    std::condition_variable wake;
    std::thread worker;
    bool stopping = false;
    // Entries start no earlier than the end of the one before, so their ends never decrease.
    std::deque<Entry> queue;
    uint64_t finishedBytes = 0;
    int64_t lastEnd = 0;
};

// The sizes must agree with one another: 2 channels of 16 bits need nBlockAlign 4, and at 44100 Hz
// nAvgBytesPerSec must be 176400.
bool validFormat(const WAVEFORMATEX& f) {
    if (f.nChannels == 0 || f.nSamplesPerSec == 0) {
        return false;
    }
    if (f.wFormatTag == WAVE_FORMAT_PCM) {
        if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16 && f.wBitsPerSample != 24 &&
            f.wBitsPerSample != 32) {
            return false;
        }
    } else if (f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) {
        if (f.wBitsPerSample != 32 && f.wBitsPerSample != 64) {
            return false;
        }
    } else {
        return false;
    }
    return f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 &&
           f.nAvgBytesPerSec == f.nSamplesPerSec * f.nBlockAlign;
}

// VREX_WAVEOUT: "null" or "none" override the automatic choice.
const char* sinkOverride() {
    const char* value = std::getenv("VREX_WAVEOUT");
    // An unset variable reads as empty, so strcmp always gets a string.
    return value != nullptr ? value : "";
}

// The pointer is only compared with the open set, never dereferenced, so a made-up value is
// answered with null.
HWAVEOUT__* lookUp(HWAVEOUT hwo) {
    std::lock_guard<std::mutex> lock(registryMutex);
    return devices.count(hwo) != 0 ? hwo : nullptr;
}

bool validHeader(const WAVEHDR* header, UINT size) {
    return header != nullptr && size >= sizeof(WAVEHDR) && header->lpData != nullptr;
}

// Sets or clears WHDR_PREPARED; a queued header is refused either way.
MMRESULT markPrepared(HWAVEOUT hwo, LPWAVEHDR header, UINT size, bool prepared) {
    if (lookUp(hwo) == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    if (!validHeader(header, size)) {
        return MMSYSERR_INVALPARAM;
    }
    if (win32::loadFlags(header) & WHDR_INQUEUE) {
        return WAVERR_STILLPLAYING;
    }
    if (prepared) {
        win32::setFlags(header, WHDR_PREPARED);
    } else {
        win32::clearFlags(header, WHDR_PREPARED);
    }
    return MMSYSERR_NOERROR;
}

}  // namespace

namespace win32 {

ManualWaveOutClock::ManualWaveOutClock(int64_t start) : time(start) {}

// Acquire pairs with the release in set, so a sink that reads the new time also sees what was
// stored before it.
int64_t ManualWaveOutClock::now() { return __atomic_load_n(&time, __ATOMIC_ACQUIRE); }

void ManualWaveOutClock::advance(int64_t nanoseconds) {
    set(now() + nanoseconds);
}

// The time is stored before the registry is locked, so each sink settled below reads the new
// value. Taking registryMutex before any sink's mutex keeps the stated lock order.
void ManualWaveOutClock::set(int64_t nanoseconds) {
    __atomic_store_n(&time, nanoseconds, __ATOMIC_RELEASE);
    std::lock_guard<std::mutex> lock(registryMutex);
    for (HWAVEOUT__* device : devices) {
        if (device->isNull()) {
            // The cast holds because only NullSink answers true to isNull.
            static_cast<NullSink*>(device)->settle(this);
        }
    }
}

// Affects later opens only. The clock and the vector stay the caller's, and each null sink appends
// the bytes it plays to the vector.
void setWaveOutSink(WaveOutSink sink, WaveOutClock* clock, std::vector<char>* played) {
    std::lock_guard<std::mutex> lock(registryMutex);
    chosenSink = sink;
    chosenClock = clock;
    chosenTap = played;
}

bool isNullWaveOut(HWAVEOUT hwo) {
    HWAVEOUT__* device = lookUp(hwo);
    return device != nullptr && device->isNull();
}

}  // namespace win32

MMRESULT waveOutOpen(LPHWAVEOUT phwo, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR, DWORD flags) {
    if (phwo == nullptr || format == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    // Only device 0 or WAVE_MAPPER exists, and only no callback or an event callback is accepted.
    if (deviceId != WAVE_MAPPER && deviceId != 0) {
        return MMSYSERR_BADDEVICEID;
    }
    DWORD callbackType = flags & CALLBACK_TYPEMASK;
    if (callbackType != CALLBACK_NULL && callbackType != CALLBACK_EVENT) {
        return MMSYSERR_INVALFLAG;
    }
    if (!validFormat(*format)) {
        return WAVERR_BADFORMAT;
    }
    HANDLE event = nullptr;
    if (callbackType == CALLBACK_EVENT) {
        event = reinterpret_cast<HANDLE>(callback);
        if (win32::toEvent(event) == nullptr) {
            return MMSYSERR_INVALPARAM;
        }
    }

    win32::WaveOutSink sink;
    WaveOutClock* clock;
    std::vector<char>* tap;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        sink = chosenSink;
        clock = chosenClock;
        tap = chosenTap;
    }
    // The environment is consulted only when no sink was chosen in code.
    if (sink == win32::WaveOutSink::Automatic) {
        if (std::strcmp(sinkOverride(), "null") == 0) {
            sink = win32::WaveOutSink::Null;
        } else if (std::strcmp(sinkOverride(), "none") == 0) {
            sink = win32::WaveOutSink::None;
        }
    }
    if (sink == win32::WaveOutSink::None) {
        return MMSYSERR_NODRIVER;
    }
    HWAVEOUT__* device = nullptr;
    // ALSA is tried only in the automatic case with no chosen clock; when it returns null, a null
    // sink timed by the monotonic clock takes its place.
    if (sink == win32::WaveOutSink::Automatic && clock == nullptr) {
        device = win32::openAlsaWaveOut(*format, event);
    }
    if (device == nullptr) {
        // A manual clock means no worker thread, as the constructor shows.
        bool manual = dynamic_cast<win32::ManualWaveOutClock*>(clock) != nullptr;
        device = new NullSink(*format, event, clock != nullptr ? clock : &monotonicClock, manual,
                              tap);
    }
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        // The device is registered before the handle is given out, so every call made with it
        // finds it.
        devices.insert(device);
    }
    *phwo = device;
    // The event is set on open, once for each finished buffer, on a reset that returns buffers,
    // and on close.
    device->signal();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR header, UINT size) {
    return markPrepared(hwo, header, size, true);
}

MMRESULT waveOutWrite(HWAVEOUT hwo, LPWAVEHDR header, UINT size) {
    HWAVEOUT__* device = lookUp(hwo);
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    if (!validHeader(header, size)) {
        return MMSYSERR_INVALPARAM;
    }
    DWORD flags = win32::loadFlags(header);
    if (!(flags & WHDR_PREPARED)) {
        return WAVERR_UNPREPARED;
    }
    if (flags & WHDR_INQUEUE) {
        return WAVERR_STILLPLAYING;
    }
    // WHDR_INQUEUE is set before the sink sees the header, so finishing it later clears that flag
    // and sets WHDR_DONE.
    win32::clearFlags(header, WHDR_DONE);
    win32::setFlags(header, WHDR_INQUEUE);
    device->write(header);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT hwo, LPMMTIME time, UINT size) {
    HWAVEOUT__* device = lookUp(hwo);
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    if (time == nullptr || size < sizeof(MMTIME)) {
        return MMSYSERR_INVALPARAM;
    }
    uint64_t bytes = device->position();
    switch (time->wType) {
    case TIME_SAMPLES:
        // Frames are truncated to a DWORD, so the count wraps on long playback.
        time->u.sample = static_cast<DWORD>(bytes / device->format.nBlockAlign);
        break;
    case TIME_MS:
        // Whole frames come first: 176400 bytes with nBlockAlign 4 are 44100 frames, which at
        // 44100 Hz give 1000 ms.
        time->u.ms = static_cast<DWORD>(bytes / device->format.nBlockAlign * 1000 /
                                        device->format.nSamplesPerSec);
        break;
    default:
        // Other units are answered in bytes, as the caller can see from wType.
        time->wType = TIME_BYTES;
        time->u.cb = static_cast<DWORD>(bytes);
        break;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT hwo) {
    HWAVEOUT__* device = lookUp(hwo);
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    device->reset();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR header, UINT size) {
    return markPrepared(hwo, header, size, false);
}

MMRESULT waveOutClose(HWAVEOUT hwo) {
    HWAVEOUT__* device = lookUp(hwo);
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    // A device still holding buffers is not closed; the caller must wait or reset first.
    if (device->busy()) {
        return WAVERR_STILLPLAYING;
    }
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        // The device leaves the registry before it is deleted. ManualWaveOutClock::set walks the
        // registry under the same mutex, so it cannot reach a deleted sink.
        devices.erase(device);
    }
    device->signal();
    delete device;
    return MMSYSERR_NOERROR;
}
