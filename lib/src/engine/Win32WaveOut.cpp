/*
 * Plays PCM through the Windows wave-out device using a ring of bufferCount equal buffers cut from
 * one block. writeData copies whole frames into the buffer at current and hands it to the device
 * once full; the device marks finished buffers with WHDR_DONE and signals event, which wait blocks
 * on. currentFrames counts the frames already in the current buffer, while byteTotal and
 * frameTotal count submitted data so getTime can extend the device's 32-bit byte position.
 * AudioDevice::open builds the device and releases everything on any failure.
 */
#include "Win32WaveOut.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vrex {

namespace {

// Unsupported sample types give false. Example: PCM16, 2 channels, 44100 Hz give nBlockAlign 4 and
// nAvgBytesPerSec 176400.
bool fillWaveFormat(const AudioFormat& format, WAVEFORMATEX& wave) {
    WORD tag;
    WORD bits;
    switch (format.sampleType) {
    case PCM8: tag = WAVE_FORMAT_PCM; bits = 8; break;
    case PCM16: tag = WAVE_FORMAT_PCM; bits = 16; break;
    case Float32: tag = WAVE_FORMAT_IEEE_FLOAT; bits = 32; break;
    default: return false;
    }
    wave.wFormatTag = tag;
    wave.wBitsPerSample = bits;
    wave.nChannels = static_cast<WORD>(format.channels);
    wave.nSamplesPerSec = static_cast<DWORD>(format.rate);
    wave.nBlockAlign = static_cast<WORD>(format.channels * bits / 8);
    wave.nAvgBytesPerSec = static_cast<DWORD>(format.rate) * wave.nBlockAlign;
    wave.cbSize = 0;
    return true;
}

}  // namespace

Pointer<AudioDevice> AudioDevice::open(AudioFormat format, int bufferCount, int framesPerBuffer) {
    WAVEFORMATEX wave;
    if (!fillWaveFormat(format, wave)) {
        return Pointer<AudioDevice>();
    }
    // Auto-reset and unsignalled; the device signals it each time it finishes a buffer.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (event == nullptr) {
        return Pointer<AudioDevice>();
    }
    HWAVEOUT waveOut = nullptr;
    if (waveOutOpen(&waveOut, WAVE_MAPPER, &wave, reinterpret_cast<DWORD_PTR>(event), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        CloseHandle(event);
        return Pointer<AudioDevice>();
    }
    // nothrow, so a failed allocation releases the device and event instead of throwing.
    Win32WaveOut* made = new (std::nothrow)
        Win32WaveOut(waveOut, event, format, bufferCount, framesPerBuffer, wave.nBlockAlign);
    if (made == nullptr) {
        waveOutClose(waveOut);
        CloseHandle(event);
        return Pointer<AudioDevice>();
    }
    // From here the Pointer owns the object; on a failed buffer allocation close releases the
    // device, event and memory.
    Pointer<Win32WaveOut> device(made);
    if (!device->allocated()) {
        device->close();
        return Pointer<AudioDevice>();
    }
    return device;
}

Win32WaveOut::Win32WaveOut(HWAVEOUT waveOut, HANDLE event, AudioFormat format, int bufferCount,
                           int framesPerBuffer, int bytesPerFrame)
    : waveOut(waveOut),
      event(event),
      format(format),
      bufferCount(bufferCount),
      framesPerBuffer(framesPerBuffer),
      bytesPerFrame(bytesPerFrame),
      samples(nullptr),
      headers(nullptr),
      current(0),
      currentFrames(0),
      byteTotal(0),
      frameTotal(0) {
    // Example: 512 frames of 4 bytes give 2048 bytes per buffer.
    size_t bufferBytes = static_cast<size_t>(framesPerBuffer) * bytesPerFrame;
    samples = new (std::nothrow) char[static_cast<size_t>(bufferCount) * bufferBytes];
    // Zeroed, so that closing after a failed allocation meets no stray header.
    headers = new (std::nothrow) WAVEHDR[bufferCount]();
    if (!allocated()) {
        return;
    }
    for (int i = 0; i < bufferCount; ++i) {
        WAVEHDR& header = headers[i];
        std::memset(&header, 0, sizeof header);
        header.lpData = samples + i * bufferBytes;
        header.dwBufferLength = static_cast<DWORD>(bufferBytes);
        waveOutPrepareHeader(waveOut, &header, sizeof(WAVEHDR));
        // Every buffer starts marked done, that is free; the release store pairs with the acquire
        // load in isFree.
        __atomic_fetch_or(&header.dwFlags, WHDR_DONE, __ATOMIC_RELEASE);
    }
}

Win32WaveOut::~Win32WaveOut() {
    if (waveOut != nullptr) {
        close();
    }
}

int Win32WaveOut::readData(void*, unsigned long) { return 0; }

// The device's thread sets WHDR_DONE, so the flag is loaded with acquire ordering before the
// buffer's memory is reused.
bool Win32WaveOut::isFree(int index) const {
    return (__atomic_load_n(&headers[index].dwFlags, __ATOMIC_ACQUIRE) & WHDR_DONE) != 0;
}

// waveOutWrite takes the buffer off the free list until the device finishes it; the ring then
// moves to the next buffer, empty.
void Win32WaveOut::submit() {
    waveOutWrite(waveOut, &headers[current], sizeof(WAVEHDR));
    current = (current + 1) % bufferCount;
    currentFrames = 0;
}

// Accepts only whole frames and stops at the first buffer that is not free, returning the bytes
// taken. Example: 4-byte frames, 512-frame buffers, 500 filled, 100 bytes: 12 frames fill and
// submit the buffer, then 13 go into the next if it is free, returning 100; otherwise 48.
int Win32WaveOut::writeData(const void* data, unsigned long size) {
    if (waveOut == nullptr) {
        return 0;
    }
    long long frames = static_cast<long long>(size / static_cast<unsigned long>(bytesPerFrame));
    if (frames <= 0) {
        return 0;
    }
    const char* from = static_cast<const char*>(data);
    long long remaining = frames;
    while (isFree(current)) {
        int n = static_cast<int>(std::min<long long>(remaining, framesPerBuffer - currentFrames));
        std::memcpy(headers[current].lpData + static_cast<size_t>(currentFrames) * bytesPerFrame,
                    from, static_cast<size_t>(n) * bytesPerFrame);
        currentFrames += n;
        remaining -= n;
        from += static_cast<size_t>(n) * bytesPerFrame;
        if (currentFrames < framesPerBuffer) {
            break;
        }
        submit();
        // Wraps modulo 2^32 like the device's own byte counter.
        byteTotal += static_cast<uint32_t>(framesPerBuffer) * static_cast<uint32_t>(bytesPerFrame);
        frameTotal += framesPerBuffer;
        if (remaining == 0) {
            break;
        }
    }
    return static_cast<int>((frames - remaining) * bytesPerFrame);
}

void Win32WaveOut::close() {
    if (waveOut == nullptr) {
        return;
    }
    // Returns every queued buffer, so each header can be unprepared below.
    waveOutReset(waveOut);
    if (headers != nullptr) {
        for (int i = 0; i < bufferCount; ++i) {
            waveOutUnprepareHeader(waveOut, &headers[i], sizeof(WAVEHDR));
        }
    }
    waveOutClose(waveOut);
    CloseHandle(event);
    delete[] samples;
    delete[] headers;
    waveOut = nullptr;
    event = nullptr;
    samples = nullptr;
    headers = nullptr;
}

// Playing while the most recently submitted buffer, the one before current, is not done.
int Win32WaveOut::getState() {
    if (waveOut == nullptr) {
        return 0;
    }
    int state = Open;
    if (!isFree((current + bufferCount - 1) % bufferCount)) {
        state |= Playing;
    }
    return state;
}

AudioFormat Win32WaveOut::getFormat() { return format; }

double Win32WaveOut::getTime() {
    if (waveOut == nullptr) {
        return -1.0;
    }
    MMTIME position;
    position.wType = TIME_BYTES;
    if (waveOutGetPosition(waveOut, &position, sizeof position) != MMSYSERR_NOERROR ||
        position.wType != TIME_BYTES) {
        return -1.0;
    }
    // Anchors the device's 32-bit byte counter to the 64-bit frame count.
    int32_t d = static_cast<int32_t>(position.u.cb - byteTotal);
    int64_t frames = frameTotal + static_cast<int64_t>(d) / bytesPerFrame;
    return static_cast<double>(frames) / format.rate;
}

int Win32WaveOut::getBufferFrames() { return framesPerBuffer; }

// Counts free buffers from current onward up to the first busy one. Example: 3 free buffers of 512
// frames with 100 already written give 1436.
int Win32WaveOut::getWritableFrames() {
    if (waveOut == nullptr) {
        return 0;
    }
    int count = 0;
    while (count < bufferCount && isFree((current + count) % bufferCount)) {
        ++count;
    }
    return count * framesPerBuffer - currentFrames;
}

// Pads the unfilled rest of the current buffer with zero bytes so the whole buffer is submitted.
void Win32WaveOut::flush() {
    if (waveOut == nullptr || currentFrames == 0) {
        return;
    }
    size_t filled = static_cast<size_t>(currentFrames) * bytesPerFrame;
    std::memset(headers[current].lpData + filled, 0, headers[current].dwBufferLength - filled);
    submit();
}

// Waits at most one second and returns the WaitForSingleObject code, WAIT_OBJECT_0 when signalled.
int Win32WaveOut::wait() { return static_cast<int>(WaitForSingleObject(event, 1000)); }

}  // namespace vrex
