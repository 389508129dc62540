// The ALSA back-end of wave-out: a thread hands queued buffers to the default
// PCM device in period-sized pieces; a buffer is done once ALSA holds all of it.
#include "waveout_device.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <thread>

namespace {

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

bool alsaFormat(const WAVEFORMATEX& f, snd_pcm_format_t& result) {
    if (f.wFormatTag == WAVE_FORMAT_PCM) {
        switch (f.wBitsPerSample) {
        case 8: result = SND_PCM_FORMAT_U8; return true;
        case 16: result = SND_PCM_FORMAT_S16_LE; return true;
        case 24: result = SND_PCM_FORMAT_S24_3LE; return true;
        case 32: result = SND_PCM_FORMAT_S32_LE; return true;
        default: return false;
        }
    }
    if (f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) {
        switch (f.wBitsPerSample) {
        case 32: result = SND_PCM_FORMAT_FLOAT_LE; return true;
        case 64: result = SND_PCM_FORMAT_FLOAT64_LE; return true;
        default: return false;
        }
    }
    return false;
}

const snd_pcm_uframes_t pieceFrames = 1024;

class AlsaSink : public HWAVEOUT__ {
public:
    AlsaSink(const WAVEFORMATEX& format, HANDLE event, snd_pcm_t* pcm)
        : HWAVEOUT__(format, event), pcm(pcm) {
        worker = std::thread([this] { run(); });
    }

    ~AlsaSink() override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        worker.join();
        snd_pcm_drop(pcm);
        snd_pcm_close(pcm);
    }

    void write(WAVEHDR* header) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(header);
        }
        wake.notify_all();
    }

    uint64_t position() override {
        std::lock_guard<std::mutex> lock(mutex);
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(pcm, &delay) < 0 || delay < 0) {
            delay = 0;
        }
        uint64_t frames = writtenFrames - std::min<uint64_t>(writtenFrames, delay);
        return frames * format.nBlockAlign;
    }

    void reset() override {
        std::unique_lock<std::mutex> lock(mutex);
        // The worker may be reading a buffer the caller frees after this call;
        // it starts no further piece while a reset waits.
        resetting = true;
        idle.wait(lock, [this] { return !writing; });
        resetting = false;
        bool returned = !queue.empty();
        for (WAVEHDR* header : queue) {
            win32::clearFlags(header, WHDR_INQUEUE);
            win32::setFlags(header, WHDR_DONE);
        }
        queue.clear();
        progress = 0;
        writtenFrames = 0;
        snd_pcm_drop(pcm);
        snd_pcm_prepare(pcm);
        if (returned) {
            signal();
        }
        lock.unlock();
        wake.notify_all();
    }

    bool busy() override {
        std::lock_guard<std::mutex> lock(mutex);
        return !queue.empty();
    }

    bool isNull() const override { return false; }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            if (queue.empty() || resetting) {
                wake.wait(lock);
                continue;
            }
            WAVEHDR* header = queue.front();
            snd_pcm_uframes_t frames = header->dwBufferLength / format.nBlockAlign;
            snd_pcm_uframes_t n = std::min(pieceFrames, frames - progress);
            const char* data = header->lpData + progress * format.nBlockAlign;
            writing = true;
            lock.unlock();
            snd_pcm_sframes_t written = n > 0 ? snd_pcm_writei(pcm, data, n) : 0;
            if (written < 0) {
                written = snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0
                              ? static_cast<snd_pcm_sframes_t>(n)  // drop what cannot play
                              : 0;
            }
            lock.lock();
            writing = false;
            idle.notify_all();
            if (queue.empty() || queue.front() != header) {
                continue;  // returned by a reset meanwhile
            }
            progress += written;
            writtenFrames += written;
            if (progress >= frames) {
                queue.pop_front();
                progress = 0;
                win32::clearFlags(header, WHDR_INQUEUE);
                win32::setFlags(header, WHDR_DONE);
                signal();
            }
        }
    }

    snd_pcm_t* const pcm;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::thread worker;
    bool stopping = false;
    bool writing = false;
    bool resetting = false;
    std::deque<WAVEHDR*> queue;
    snd_pcm_uframes_t progress = 0;
    uint64_t writtenFrames = 0;
};

}  // namespace

namespace win32 {

HWAVEOUT__* openAlsaWaveOut(const WAVEFORMATEX& format, HANDLE event) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(ignoreAlsaError); });
    snd_pcm_format_t pcmFormat;
    if (!alsaFormat(format, pcmFormat)) {
        return nullptr;
    }
    // VREX_ALSA_DEVICE names another PCM device ("null" discards the sound).
    const char* name = std::getenv("VREX_ALSA_DEVICE");
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, name != nullptr && *name != '\0' ? name : "default",
                     SND_PCM_STREAM_PLAYBACK, 0) < 0) {
        return nullptr;
    }
    if (snd_pcm_set_params(pcm, pcmFormat, SND_PCM_ACCESS_RW_INTERLEAVED, format.nChannels,
                           format.nSamplesPerSec, 1, 100000) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return new AlsaSink(format, event, pcm);
}

}  // namespace win32
