// The ALSA back-end of wave-out: a thread hands queued buffers to the default
// PCM device in pieces; a buffer is done once ALSA has played all of it, and
// the position is the frames handed over less those ALSA still holds.
#include "waveout_device.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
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

// How long the worker sleeps while ALSA has no room or plays what it holds.
const auto pollInterval = std::chrono::milliseconds(5);

// Every ALSA call is made under the sink's mutex and never blocks (the PCM is
// opened non-blocking), so the frames handed to ALSA are counted in the same
// step that hands them over, and ALSA's delay is always read against a count
// that includes everything it holds.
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
        settleLocked();
        return playedFrames * format.nBlockAlign;
    }

    void reset() override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            bool returned = !queue.empty() || !held.empty();
            for (const Held& h : held) {
                finish(h.header);
            }
            for (WAVEHDR* header : queue) {
                finish(header);
            }
            held.clear();
            queue.clear();
            progress = 0;
            writtenFrames = 0;
            playedFrames = 0;
            snd_pcm_drop(pcm);
            snd_pcm_prepare(pcm);
            if (returned) {
                signal();
            }
        }
        wake.notify_all();
    }

    bool busy() override {
        std::lock_guard<std::mutex> lock(mutex);
        settleLocked();
        return !queue.empty() || !held.empty();
    }

    bool isNull() const override { return false; }

private:
    // A buffer ALSA holds whole; it has played once the played count
    // reaches `end`.
    struct Held {
        WAVEHDR* header;
        uint64_t end;
    };

    static void finish(WAVEHDR* header) {
        win32::clearFlags(header, WHDR_INQUEUE);
        win32::setFlags(header, WHDR_DONE);
    }

    // Brings the played count up to ALSA's and returns the buffers that
    // have played.
    void settleLocked() {
        snd_pcm_sframes_t delay = 0;
        int answer = snd_pcm_delay(pcm, &delay);
        if (answer == -ESTRPIPE) {
            return;  // suspended: it still holds what it held, and plays none of it
        }
        bool known = answer == 0;
        playedFrames = win32::alsaPlayedFrames(writtenFrames, known, delay, playedFrames);
        while (!held.empty() && held.front().end <= playedFrames) {
            finish(held.front().header);
            held.pop_front();
            signal();
        }
    }

    // Makes the PCM ready for the next piece after `error`; false when it
    // cannot be. A suspended device is asked to resume once per call:
    // snd_pcm_recover would sleep until it has, with the lock held, and stall
    // every caller of position() and busy() meanwhile. One that answers the
    // resume yet stays suspended (plug-in devices without resume do) is
    // prepared again, or it would never play another frame.
    bool recoverLocked(int error) {
        if (error == -ESTRPIPE) {
            int resumed = snd_pcm_resume(pcm);
            if (resumed == -EAGAIN ||
                (resumed == 0 && snd_pcm_state(pcm) != SND_PCM_STATE_SUSPENDED)) {
                return true;  // still resuming, or resumed: try again shortly
            }
            return snd_pcm_prepare(pcm) == 0;
        }
        return snd_pcm_recover(pcm, error, 1) == 0;
    }

    // Hands ALSA the next piece of the first queued buffer; false when ALSA
    // has no room for it now.
    bool writePieceLocked() {
        WAVEHDR* header = queue.front();
        snd_pcm_uframes_t frames = header->dwBufferLength / format.nBlockAlign;
        snd_pcm_uframes_t n = std::min(pieceFrames, frames - progress);
        const char* data = header->lpData + progress * format.nBlockAlign;
        snd_pcm_sframes_t written = n > 0 ? snd_pcm_writei(pcm, data, n) : 0;
        if (written == -EAGAIN) {
            return false;
        }
        if (written < 0) {
            if (recoverLocked(static_cast<int>(written))) {
                return false;  // prepared again: retry the piece shortly
            }
            written = static_cast<snd_pcm_sframes_t>(n);  // drop what cannot play
        }
        progress += written;
        writtenFrames += written;
        if (progress >= frames) {
            queue.pop_front();
            progress = 0;
            held.push_back({header, writtenFrames});
        }
        return true;
    }

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            settleLocked();
            if (!queue.empty() && writePieceLocked()) {
                continue;
            }
            // Suspended with every buffer already in ALSA: no write comes to
            // find it so, and the held buffers would never play out.
            if (queue.empty() && !held.empty() &&
                snd_pcm_state(pcm) == SND_PCM_STATE_SUSPENDED) {
                recoverLocked(-ESTRPIPE);
            }
            if (queue.empty() && held.empty()) {
                wake.wait(lock);
            } else {
                wake.wait_for(lock, pollInterval);
            }
        }
    }

    snd_pcm_t* const pcm;
    std::mutex mutex;
    std::condition_variable wake;
    std::thread worker;
    bool stopping = false;
    std::deque<WAVEHDR*> queue;  // not yet wholly in ALSA; the first may be partly
    std::deque<Held> held;       // wholly in ALSA, not yet played
    snd_pcm_uframes_t progress = 0;  // frames of queue.front() already in ALSA
    uint64_t writtenFrames = 0;      // handed to ALSA since open or reset
    uint64_t playedFrames = 0;       // never decreases until a reset
};

// Playback starts with the first frame handed over, as a wave-out device
// starts with its first buffer, so a short last stretch is never left
// waiting for ALSA's buffer to fill.
bool startAtOnce(snd_pcm_t* pcm) {
    snd_pcm_sw_params_t* params = nullptr;
    if (snd_pcm_sw_params_malloc(&params) < 0) {
        return false;
    }
    bool ok = snd_pcm_sw_params_current(pcm, params) == 0 &&
              snd_pcm_sw_params_set_start_threshold(pcm, params, 1) == 0 &&
              snd_pcm_sw_params(pcm, params) == 0;
    snd_pcm_sw_params_free(params);
    return ok;
}

// ALSA's null device takes sound as fast as it comes, so music written to
// it would be over in moments: it counts as no device. Chains that end in it
// (a plug or file device over null) are not told apart from real ones.
bool keepsTime(snd_pcm_t* pcm) { return snd_pcm_type(pcm) != SND_PCM_TYPE_NULL; }

}  // namespace

namespace win32 {

uint64_t alsaPlayedFrames(uint64_t written, bool delayKnown, int64_t delay, uint64_t previous) {
    // An error (an underrun above all) means ALSA holds nothing to play.
    uint64_t pending = delayKnown && delay > 0 ? static_cast<uint64_t>(delay) : 0;
    uint64_t played = written - std::min(written, pending);
    return std::max(played, previous);
}

HWAVEOUT__* openAlsaWaveOut(const WAVEFORMATEX& format, HANDLE event) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(ignoreAlsaError); });
    snd_pcm_format_t pcmFormat;
    if (!alsaFormat(format, pcmFormat)) {
        return nullptr;
    }
    // VREX_ALSA_DEVICE names another PCM device.
    const char* name = std::getenv("VREX_ALSA_DEVICE");
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, name != nullptr && *name != '\0' ? name : "default",
                     SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        return nullptr;
    }
    return openAlsaWaveOut(format, event, pcm);
}

HWAVEOUT__* openAlsaWaveOut(const WAVEFORMATEX& format, HANDLE event, snd_pcm_t* pcm) {
    snd_pcm_format_t pcmFormat;
    if (!keepsTime(pcm) || !alsaFormat(format, pcmFormat) ||
        snd_pcm_set_params(pcm, pcmFormat, SND_PCM_ACCESS_RW_INTERLEAVED, format.nChannels,
                           format.nSamplesPerSec, 1, 100000) < 0 ||
        !startAtOnce(pcm)) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return new AlsaSink(format, event, pcm);
}

}  // namespace win32
