// The wave-out device over the null sink, timed by a manual clock: buffers,
// ring order, position, underrun, flush, close, the event and the 32-bit
// byte counter wrap.
#include <vrex/Audio.h>

#include <mmsystem.h>

#include "waveout_device.h"

#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int64_t ms = 1000000;  // clock ticks are nanoseconds

// 16-bit stereo at 1000 frames a second: a frame is 4 bytes and lasts 1 ms.
const vrex::AudioFormat slowStereo = {vrex::PCM16, 2, 1000};
constexpr int bufferCount = 4;
constexpr int bufferFrames = 100;

// Bytes of `frames` frames that differ from frame to frame.
std::vector<char> pattern(int frames, int first = 0) {
    std::vector<char> bytes(static_cast<size_t>(frames) * 4);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((first * 4 + i) * 7 + (first * 4 + i) / 251);
    }
    return bytes;
}

class NullSinkDevice : public ::testing::Test {
protected:
    void SetUp() override { win32::setWaveOutSink(win32::WaveOutSink::Null, &clock, &played); }
    void TearDown() override { win32::setWaveOutSink(win32::WaveOutSink::Automatic); }

    vrex::Pointer<vrex::AudioDevice> open() {
        vrex::Pointer<vrex::AudioDevice> device =
            vrex::AudioDevice::open(slowStereo, bufferCount, bufferFrames);
        EXPECT_TRUE(device);
        return device;
    }

    win32::ManualWaveOutClock clock{1000 * ms};
    std::vector<char> played;
};

TEST_F(NullSinkDevice, OpensIdleWithEveryBufferFree) {
    vrex::Pointer<vrex::AudioDevice> device = open();
    EXPECT_EQ(device->getState(), vrex::IODevice::Open);
    EXPECT_EQ(device->getTime(), 0.0);
    EXPECT_EQ(device->getBufferFrames(), bufferFrames);
    EXPECT_EQ(device->getWritableFrames(), bufferCount * bufferFrames);
    vrex::AudioFormat format = device->getFormat();
    EXPECT_EQ(format.sampleType, vrex::PCM16);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.rate, 1000);
    char byte;
    EXPECT_EQ(device->readData(&byte, 1), 0);
    EXPECT_EQ(device->wait(), 0) << "opening signals the event";
    clock.advance(1000 * ms);
    EXPECT_EQ(device->getTime(), 0.0) << "nothing written, nothing played";
}

TEST_F(NullSinkDevice, WriteTakesWholeFramesOnly) {
    struct Case {
        unsigned long bytes;
        int taken;
    };
    const Case cases[] = {{0, 0}, {3, 0}, {4, 4}, {10, 8}, {399, 396}};
    std::vector<char> data = pattern(200);
    for (const Case& c : cases) {
        vrex::Pointer<vrex::AudioDevice> device = open();
        EXPECT_EQ(device->writeData(data.data(), c.bytes), c.taken) << c.bytes << " bytes";
        EXPECT_EQ(device->getWritableFrames(), bufferCount * bufferFrames - c.taken / 4)
            << c.bytes << " bytes";
        EXPECT_EQ(device->getState(), vrex::IODevice::Open) << "no buffer is full yet";
    }
}

TEST_F(NullSinkDevice, FullBufferIsSubmittedAndPlaysInRealTime) {
    vrex::Pointer<vrex::AudioDevice> device = open();
    std::vector<char> data = pattern(bufferFrames);
    ASSERT_EQ(device->writeData(data.data(), data.size()), 400);
    EXPECT_EQ(device->getState(), vrex::IODevice::Open | vrex::AudioDevice::Playing);
    EXPECT_EQ(device->getWritableFrames(), (bufferCount - 1) * bufferFrames);
    EXPECT_EQ(device->getTime(), 0.0);
    clock.advance(37 * ms + ms / 2);
    EXPECT_DOUBLE_EQ(device->getTime(), 0.037) << "whole frames only";
    clock.advance(62 * ms);
    EXPECT_DOUBLE_EQ(device->getTime(), 0.099);
    EXPECT_EQ(device->getState() & vrex::AudioDevice::Playing, vrex::AudioDevice::Playing);
    clock.advance(ms / 2);
    EXPECT_DOUBLE_EQ(device->getTime(), 0.1);
    EXPECT_EQ(device->getState(), vrex::IODevice::Open);
    EXPECT_EQ(played, data);
}

TEST_F(NullSinkDevice, BusyRingTakesNothingAndBuffersAreReusedOnlyWhenDone) {
    vrex::Pointer<vrex::AudioDevice> device = open();
    const int totalFrames = 1234;
    std::vector<char> data = pattern(totalFrames);
    // More than the ring holds: every buffer is filled and submitted in order.
    ASSERT_EQ(device->writeData(data.data(), data.size()), bufferCount * bufferFrames * 4);
    EXPECT_EQ(device->getWritableFrames(), 0);
    EXPECT_EQ(device->writeData(data.data(), 4), 0);
    clock.advance(99 * ms);
    EXPECT_EQ(device->getWritableFrames(), 0);
    clock.advance(1 * ms);
    EXPECT_EQ(device->getWritableFrames(), bufferFrames);
    EXPECT_EQ(device->getState(), vrex::IODevice::Open | vrex::AudioDevice::Playing)
        << "the last submitted buffer still plays";

    // Feed the rest in uneven pieces, as a frame loop would.
    size_t offset = bufferCount * bufferFrames * 4;
    int steps = 0;
    while (offset < data.size()) {
        size_t piece = std::min<size_t>(data.size() - offset, 4 * 77 + 2);
        int written = device->writeData(data.data() + offset, piece);
        EXPECT_EQ(written % 4, 0);
        EXPECT_LE(written / 4, bufferCount * bufferFrames);
        offset += static_cast<size_t>(written);
        clock.advance(13 * ms);
        ASSERT_LT(++steps, 1000);
    }
    device->flush();
    clock.advance(2000 * ms);
    EXPECT_EQ(device->getState(), vrex::IODevice::Open);
    // 1234 frames and the silence after them up to the 13th buffer's end.
    EXPECT_DOUBLE_EQ(device->getTime(), 1.3);
    ASSERT_EQ(played.size(), 1300u * 4);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), played.begin()));
    EXPECT_TRUE(std::all_of(played.begin() + data.size(), played.end(),
                            [](char c) { return c == 0; }));
}

TEST_F(NullSinkDevice, PositionStopsAtUnderrunAndTheNextBufferStartsWhenSubmitted) {
    vrex::Pointer<vrex::AudioDevice> device = open();
    std::vector<char> data = pattern(3 * bufferFrames);
    ASSERT_EQ(device->writeData(data.data(), 400), 400);
    clock.advance(300 * ms);
    EXPECT_DOUBLE_EQ(device->getTime(), 0.1);
    EXPECT_EQ(device->getState(), vrex::IODevice::Open);
    ASSERT_EQ(device->writeData(data.data() + 400, 800), 800);
    clock.advance(40 * ms);
    EXPECT_DOUBLE_EQ(device->getTime(), 0.14);
    clock.advance(100 * ms);
    EXPECT_DOUBLE_EQ(device->getTime(), 0.24) << "queued buffers play back to back";
    clock.advance(1000 * ms);
    EXPECT_DOUBLE_EQ(device->getTime(), 0.3);
    EXPECT_EQ(played, data);
}

TEST_F(NullSinkDevice, FlushPadsThePartlyFilledBufferWithSilence) {
    vrex::Pointer<vrex::AudioDevice> device = open();
    device->flush();
    EXPECT_EQ(device->getState(), vrex::IODevice::Open) << "nothing to flush";
    EXPECT_EQ(device->getWritableFrames(), bufferCount * bufferFrames);

    std::vector<char> frame = pattern(1, 5);
    ASSERT_EQ(device->writeData(frame.data(), 4), 4);
    EXPECT_EQ(device->getWritableFrames(), bufferCount * bufferFrames - 1);
    device->flush();
    EXPECT_EQ(device->getState(), vrex::IODevice::Open | vrex::AudioDevice::Playing);
    EXPECT_EQ(device->getWritableFrames(), (bufferCount - 1) * bufferFrames);
    clock.advance(100 * ms);
    EXPECT_DOUBLE_EQ(device->getTime(), 0.1) << "the silence counts once played";

    std::vector<char> data = pattern(bufferFrames);
    ASSERT_EQ(device->writeData(data.data(), data.size()), 400);
    clock.advance(50 * ms);
    EXPECT_DOUBLE_EQ(device->getTime(), 0.15);
    clock.advance(50 * ms);
    ASSERT_EQ(played.size(), 800u);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), played.begin()));
    EXPECT_TRUE(std::all_of(played.begin() + 4, played.begin() + 400, [](char c) { return c == 0; }));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), played.begin() + 400));
}

TEST_F(NullSinkDevice, EventIsSignalledWhenABufferHasPlayed) {
    vrex::Pointer<vrex::AudioDevice> device = open();
    ASSERT_EQ(device->wait(), 0);  // the open
    std::vector<char> data = pattern(bufferFrames);
    ASSERT_EQ(device->writeData(data.data(), data.size()), 400);
    clock.advance(99 * ms);
    clock.advance(1 * ms);
    EXPECT_EQ(device->wait(), 0);
    EXPECT_EQ(device->wait(), static_cast<int>(WAIT_TIMEOUT)) << "auto-reset: one wake per signal";
}

TEST_F(NullSinkDevice, CloseDropsQueuedSoundAndIsFinal) {
    vrex::Pointer<vrex::AudioDevice> device = open();
    std::vector<char> data = pattern(2 * bufferFrames);
    ASSERT_EQ(device->writeData(data.data(), data.size()), 800);
    clock.advance(50 * ms);
    device->close();
    EXPECT_EQ(device->getState(), 0);
    EXPECT_EQ(device->getTime(), -1.0);
    EXPECT_EQ(device->getBufferFrames(), bufferFrames);
    EXPECT_EQ(device->getFormat().rate, 1000);
    device->close();
    EXPECT_EQ(device->getState(), 0);
    EXPECT_EQ(device->writeData(data.data(), data.size()), 0);
    EXPECT_EQ(device->getWritableFrames(), 0);
    device->flush();
    clock.advance(1000 * ms);
    EXPECT_TRUE(played.empty()) << "queued buffers are dropped, not played out";
}

TEST_F(NullSinkDevice, ReleasingAnOpenDeviceClosesIt) {
    {
        vrex::Pointer<vrex::AudioDevice> device = open();
        std::vector<char> data = pattern(2 * bufferFrames);
        ASSERT_EQ(device->writeData(data.data(), data.size()), 800);
    }
    clock.advance(1000 * ms);
    EXPECT_TRUE(played.empty());
    // A device opened afterwards starts from zero.
    vrex::Pointer<vrex::AudioDevice> device = open();
    EXPECT_EQ(device->getTime(), 0.0);
}

TEST_F(NullSinkDevice, TimeStaysRightAcrossTheByteCounterWrap) {
    win32::setWaveOutSink(win32::WaveOutSink::Null, &clock);  // 4 GiB: no recording
    // 64 float channels: 256 bytes a frame, 4 MiB a buffer; the device's byte
    // counter wraps after 1024 buffers.
    const vrex::AudioFormat wide = {vrex::Float32, 64, 1000};
    const int frames = 16384;
    vrex::Pointer<vrex::AudioDevice> device = vrex::AudioDevice::open(wide, 2, frames);
    ASSERT_TRUE(device);
    std::vector<char> data(static_cast<size_t>(frames) * 256, 1);
    ASSERT_EQ(device->writeData(data.data(), data.size()), static_cast<int>(data.size()));
    ASSERT_EQ(device->writeData(data.data(), data.size()), static_cast<int>(data.size()));
    for (int64_t i = 1; i <= 1030; ++i) {
        clock.advance(5000 * ms);
        ASSERT_DOUBLE_EQ(device->getTime(), ((i - 1) * frames + 5000) / 1000.0) << "buffer " << i;
        clock.advance((frames - 5000) * ms);
        ASSERT_DOUBLE_EQ(device->getTime(), i * frames / 1000.0) << "buffer " << i;
        ASSERT_EQ(device->writeData(data.data(), data.size()), static_cast<int>(data.size()))
            << "buffer " << i;
    }
}

TEST(AudioDeviceOpen, RefusesUnknownSampleTypesAndAbsentDevices) {
    win32::ManualWaveOutClock clock;
    win32::setWaveOutSink(win32::WaveOutSink::Null, &clock);
    EXPECT_FALSE(vrex::AudioDevice::open({static_cast<vrex::SampleType>(3), 2, 44100}, 4, 4096));
    EXPECT_FALSE(vrex::AudioDevice::open({static_cast<vrex::SampleType>(-1), 2, 44100}, 4, 4096));
    EXPECT_FALSE(vrex::AudioDevice::open({vrex::PCM16, 0, 44100}, 4, 4096)) << "format refused";
    EXPECT_TRUE(vrex::AudioDevice::open({vrex::PCM8, 1, 8000}, 1, 1));
    EXPECT_TRUE(vrex::AudioDevice::open({vrex::Float32, 2, 48000}, 4, 4096));
    win32::setWaveOutSink(win32::WaveOutSink::None);
    EXPECT_FALSE(vrex::AudioDevice::open({vrex::PCM16, 2, 44100}, 4, 4096));
    win32::setWaveOutSink(win32::WaveOutSink::Automatic);
}

// The stand-in itself: header flags and the event as the device's callers see them.
TEST(WaveOutStandIn, HeaderFlagsFollowTheBuffer) {
    win32::ManualWaveOutClock clock;
    win32::setWaveOutSink(win32::WaveOutSink::Null, &clock);
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 1000, 2000, 2, 16, 0};
    HWAVEOUT waveOut = nullptr;
    ASSERT_EQ(waveOutOpen(&waveOut, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(event), 0,
                          CALLBACK_EVENT),
              static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_TRUE(win32::isNullWaveOut(waveOut));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    char samples[20] = {};
    WAVEHDR header = {};
    header.lpData = samples;
    header.dwBufferLength = sizeof samples;
    EXPECT_EQ(waveOutWrite(waveOut, &header, sizeof header), static_cast<MMRESULT>(WAVERR_UNPREPARED));
    EXPECT_EQ(waveOutPrepareHeader(waveOut, &header, sizeof header), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    header.dwFlags |= WHDR_DONE;
    EXPECT_EQ(waveOutWrite(waveOut, &header, sizeof header), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(header.dwFlags & WHDR_DONE, 0u) << "cleared before waveOutWrite returns";
    EXPECT_EQ(waveOutWrite(waveOut, &header, sizeof header), static_cast<MMRESULT>(WAVERR_STILLPLAYING));
    EXPECT_EQ(waveOutUnprepareHeader(waveOut, &header, sizeof header), static_cast<MMRESULT>(WAVERR_STILLPLAYING));
    EXPECT_EQ(waveOutClose(waveOut), static_cast<MMRESULT>(WAVERR_STILLPLAYING));

    MMTIME time = {};
    time.wType = TIME_BYTES;
    clock.advance(4 * ms);
    ASSERT_EQ(waveOutGetPosition(waveOut, &time, sizeof time), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(time.u.cb, 8u);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    clock.advance(6 * ms);
    EXPECT_EQ(header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    time.wType = TIME_SAMPLES;
    ASSERT_EQ(waveOutGetPosition(waveOut, &time, sizeof time), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(time.u.sample, 10u);

    // A reset returns queued buffers at once and starts the position again.
    EXPECT_EQ(waveOutWrite(waveOut, &header, sizeof header), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(waveOutReset(waveOut), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    time.wType = TIME_BYTES;
    ASSERT_EQ(waveOutGetPosition(waveOut, &time, sizeof time), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(time.u.cb, 0u);
    EXPECT_EQ(waveOutUnprepareHeader(waveOut, &header, sizeof header), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(header.dwFlags & WHDR_PREPARED, 0u);
    EXPECT_EQ(waveOutClose(waveOut), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(waveOutGetPosition(waveOut, &time, sizeof time), static_cast<MMRESULT>(MMSYSERR_INVALHANDLE));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "closing signals";
    EXPECT_TRUE(CloseHandle(event));
    win32::setWaveOutSink(win32::WaveOutSink::Automatic);
}

TEST(WaveOutStandIn, OpenRefusesBadFormatsAndFlags) {
    win32::setWaveOutSink(win32::WaveOutSink::Null, nullptr);
    HWAVEOUT waveOut = nullptr;
    struct Case {
        WAVEFORMATEX format;
        MMRESULT result;
    };
    const Case cases[] = {
        {{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0}, MMSYSERR_NOERROR},
        {{WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 352800, 8, 32, 0}, MMSYSERR_NOERROR},
        {{2, 2, 44100, 176400, 4, 16, 0}, WAVERR_BADFORMAT},
        {{WAVE_FORMAT_PCM, 2, 44100, 176400, 3, 16, 0}, WAVERR_BADFORMAT},
        {{WAVE_FORMAT_PCM, 2, 44100, 1, 4, 16, 0}, WAVERR_BADFORMAT},
        {{WAVE_FORMAT_PCM, 0, 44100, 0, 0, 16, 0}, WAVERR_BADFORMAT},
        {{WAVE_FORMAT_PCM, 2, 0, 0, 4, 16, 0}, WAVERR_BADFORMAT},
        {{WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 176400, 4, 16, 0}, WAVERR_BADFORMAT},
    };
    int index = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(waveOutOpen(&waveOut, WAVE_MAPPER, &c.format, 0, 0, CALLBACK_NULL), c.result)
            << "case " << index;
        if (c.result == MMSYSERR_NOERROR) {
            EXPECT_EQ(waveOutClose(waveOut), static_cast<MMRESULT>(MMSYSERR_NOERROR));
        }
        ++index;
    }
    EXPECT_EQ(waveOutOpen(&waveOut, WAVE_MAPPER, &cases[0].format, 0, 0, CALLBACK_EVENT),
              static_cast<MMRESULT>(MMSYSERR_INVALPARAM)) << "CALLBACK_EVENT without an event";
    EXPECT_EQ(waveOutOpen(&waveOut, 7, &cases[0].format, 0, 0, CALLBACK_NULL),
              static_cast<MMRESULT>(MMSYSERR_BADDEVICEID));
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    win32::setWaveOutSink(win32::WaveOutSink::Automatic);
}

}  // namespace

namespace {

// An event call on a handle that is no live event, closed or never made,
// fails with ERROR_INVALID_HANDLE and reads nothing through it.
TEST(WaveOutStandIn, EventCallsRefuseHandlesThatAreNotLiveEvents) {
    HANDLE closed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(closed, nullptr);
    ASSERT_TRUE(CloseHandle(closed));
    int word = 0;
    const struct {
        const char* what;
        HANDLE handle;
    } cases[] = {
        {"closed", closed},
        {"made up", reinterpret_cast<HANDLE>(&word)},
        {"INVALID_HANDLE_VALUE", INVALID_HANDLE_VALUE},
    };
    const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    win32::setWaveOutSink(win32::WaveOutSink::Null, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_FALSE(SetEvent(c.handle));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        SetLastError(0);
        EXPECT_FALSE(ResetEvent(c.handle));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        SetLastError(0);
        EXPECT_EQ(WaitForSingleObject(c.handle, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        HWAVEOUT waveOut = nullptr;
        EXPECT_EQ(waveOutOpen(&waveOut, WAVE_MAPPER, &format,
                              reinterpret_cast<DWORD_PTR>(c.handle), 0, CALLBACK_EVENT),
                  static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
    }
    win32::setWaveOutSink(win32::WaveOutSink::Automatic);
}

// An event closed on one thread while another waits on it: the close
// succeeds at once, the wait runs its course on the event it holds, and the
// handle is dead to every later call. Each of the waiters is either inside
// its wait when the close comes or finds the handle closed.
TEST(WaveOutStandIn, EventClosedDuringAWaitOutlivesTheWait) {
    // A loaded machine may start the waiter late, so that it finds the
    // handle closed already: tried again until one close lands in the wait.
    bool closedInsideTheWait = false;
    for (int attempt = 0; attempt < 10 && !closedInsideTheWait; ++attempt) {
        HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        ASSERT_NE(event, nullptr);
        std::atomic<bool> waiting{false};
        std::atomic<bool> waited{false};
        DWORD result = 0;
        DWORD error = 0;
        std::thread waiter([&] {
            waiting = true;
            result = WaitForSingleObject(event, 1000);
            error = GetLastError();
            waited = true;
        });
        while (!waiting) {
            std::this_thread::yield();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // inside the wait
        EXPECT_TRUE(CloseHandle(event));
        EXPECT_FALSE(waited) << "the close waited for the waiter to leave";
        SetLastError(0);
        EXPECT_FALSE(SetEvent(event));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        waiter.join();
        if (result == WAIT_FAILED) {
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_HANDLE)) << "found closed";
        } else {
            EXPECT_EQ(result, static_cast<DWORD>(WAIT_TIMEOUT));
            closedInsideTheWait = true;
        }
        EXPECT_FALSE(CloseHandle(event));
    }
    EXPECT_TRUE(closedInsideTheWait) << "no close came while a wait held the event";

    // Many threads setting an event while it is closed under them.
    for (int round = 0; round < 50; ++round) {
        HANDLE shared = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        std::atomic<bool> go{false};
        std::vector<std::thread> setters;
        for (int i = 0; i < 4; ++i) {
            setters.emplace_back([&] {
                while (!go) {
                    std::this_thread::yield();
                }
                for (int j = 0; j < 200; ++j) {
                    SetEvent(shared);
                    WaitForSingleObject(shared, 0);
                    ResetEvent(shared);
                }
            });
        }
        go = true;
        std::this_thread::sleep_for(std::chrono::microseconds(100 * (round % 5)));
        EXPECT_TRUE(CloseHandle(shared));
        for (std::thread& t : setters) {
            t.join();
        }
    }
}

// The ALSA back-end's position: the frames handed to ALSA less those its
// delay says it still holds, never below what was reported before.
TEST(AlsaWaveOut, PlayedFramesNeverStepBack) {
    struct Case {
        const char* what;
        uint64_t written;
        bool delayKnown;
        int64_t delay;
        uint64_t previous;
        uint64_t played;
    };
    const uint64_t big = uint64_t(1) << 40;
    const Case cases[] = {
        {"nothing written", 0, true, 0, 0, 0},
        {"ALSA holds its whole buffer", 8192, true, 4410, 0, 3782},
        {"ALSA has played everything", 8192, true, 0, 3782, 8192},
        {"an underrun: ALSA holds nothing", 8192, false, 0, 100, 8192},
        {"a negative delay counts as none", 8192, true, -5, 0, 8192},
        {"a delay beyond what was written", 4096, true, 9000, 0, 0},
        {"a delay that counts a piece not yet counted as written", 4096, true, 4096 + 1024, 1000,
         1000},
        {"device latency that grows", 10000, true, 2000, 9000, 9000},
        {"counts beyond 32 bits", big, true, 1024, big - 4096, big - 1024},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win32::alsaPlayedFrames(c.written, c.delayKnown, c.delay, c.previous), c.played)
            << c.what;
    }
}

// An ALSA PCM device that plays in step with a clock the test moves, made
// in-process through ALSA's I/O plug-in interface: it holds what is written,
// plays it at one frame per clock tick once started, and underruns when it
// runs dry, as a sound card does. Told to, it is suspended at the next write
// (as when the machine sleeps), plays nothing meanwhile, and on resume plays
// on from where it stopped, or refuses to resume, as a card without resume
// does, so that the caller must prepare it again.
class ClockedPcm {
public:
    ClockedPcm() {
        callbacks.start = [](snd_pcm_ioplug_t* io) { return self(io)->start(); };
        callbacks.stop = [](snd_pcm_ioplug_t* io) { return self(io)->stop(); };
        callbacks.prepare = [](snd_pcm_ioplug_t* io) { return self(io)->stop(); };
        callbacks.pointer = [](snd_pcm_ioplug_t* io) { return self(io)->pointer(); };
        callbacks.transfer = [](snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t*,
                                snd_pcm_uframes_t, snd_pcm_uframes_t size) {
            return self(io)->transfer(size);
        };
        callbacks.resume = [](snd_pcm_ioplug_t* io) { return self(io)->resume(); };
        if (pipe(fds) != 0) {
            fds[0] = fds[1] = -1;
        }
        io.version = SND_PCM_IOPLUG_VERSION;
        io.name = "clocked test device";
        io.flags = SND_PCM_IOPLUG_FLAG_BOUNDARY_WA;
        io.poll_fd = fds[0];
        io.poll_events = POLLIN;
        io.callback = &callbacks;
        io.private_data = this;
    }
    ~ClockedPcm() {
        close(fds[0]);
        close(fds[1]);
    }

    // The PCM, 16-bit stereo only; null when it cannot be made.
    snd_pcm_t* open() {
        if (snd_pcm_ioplug_create(&io, io.name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
            return nullptr;
        }
        const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
        const unsigned int formats[] = {SND_PCM_FORMAT_S16_LE};
        if (snd_pcm_ioplug_set_param_list(&io, SND_PCM_IOPLUG_HW_ACCESS, 1, access) < 0 ||
            snd_pcm_ioplug_set_param_list(&io, SND_PCM_IOPLUG_HW_FORMAT, 1, formats) < 0 ||
            snd_pcm_ioplug_set_param_minmax(&io, SND_PCM_IOPLUG_HW_CHANNELS, 2, 2) < 0 ||
            snd_pcm_ioplug_set_param_minmax(&io, SND_PCM_IOPLUG_HW_RATE, 1000, 1000) < 0 ||
            snd_pcm_ioplug_set_param_minmax(&io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 16, 1 << 16) < 0 ||
            snd_pcm_ioplug_set_param_minmax(&io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64) < 0) {
            snd_pcm_ioplug_delete(&io);
            return nullptr;
        }
        return io.pcm;
    }

    void advance(uint64_t frames) { clock += frames; }
    // Moves the clock on by up to `frames`, but while the device plays never
    // past what it holds: a writer that a loaded machine is slow to run then
    // never makes it run dry behind the test's back (advance can, on purpose).
    void advanceHeld(uint64_t frames) {
        if (running) {
            const uint64_t playedNow = clock - startedAt;
            const uint64_t written = io.appl_ptr;
            frames = std::min(frames, written > playedNow ? written - playedNow : 0);
        }
        clock += frames;
    }
    uint64_t now() const { return clock; }
    // The frames the device has played, whatever its state.
    uint64_t played() const { return running ? clock - startedAt : heldPlayed.load(); }
    void suspendAtNextWrite(bool canResume) {
        resumable = canResume;
        suspendRequested = true;
    }
    // Suspended the next time ALSA asks where it is, with or without a write
    // to come.
    void suspendAtNextPointer(bool canResume) {
        resumable = canResume;
        suspendAtPointer = true;
    }
    // The frames handed to the device since it was last prepared.
    uint64_t written() const { return io.appl_ptr; }
    bool suspended() const { return isSuspended; }
    int resumeCalls() const { return resumes; }

private:
    static ClockedPcm* self(snd_pcm_ioplug_t* io) {
        return static_cast<ClockedPcm*>(io->private_data);
    }
    int start() {
        startedAt = clock.load();
        heldPlayed = 0;
        running = true;
        return 0;
    }
    int stop() {
        running = false;
        isSuspended = false;
        heldPlayed = 0;
        return 0;
    }
    void suspend() {
        heldPlayed = played();
        running = false;
        isSuspended = true;
        snd_pcm_ioplug_set_state(&io, SND_PCM_STATE_SUSPENDED);
    }
    snd_pcm_sframes_t transfer(snd_pcm_uframes_t size) {
        if (suspendRequested.exchange(false)) {
            suspend();
            return -ESTRPIPE;
        }
        return static_cast<snd_pcm_sframes_t>(size);
    }
    int resume() {
        ++resumes;
        if (!resumable) {
            return -ENOSYS;
        }
        startedAt = clock - heldPlayed;
        running = true;
        isSuspended = false;
        snd_pcm_ioplug_set_state(&io, SND_PCM_STATE_RUNNING);
        return 0;
    }
    snd_pcm_sframes_t pointer() {
        if (running && suspendAtPointer.exchange(false)) {
            const snd_pcm_sframes_t at = pointer();
            suspend();
            return at;
        }
        if (!running) {
            return static_cast<snd_pcm_sframes_t>(io.hw_ptr);
        }
        uint64_t played = clock - startedAt;
        if (played > io.appl_ptr) {
            // Ran dry: the last frame is reported played before the underrun,
            // as a card's delay ends at 0 before it reports the underrun.
            return io.hw_ptr < io.appl_ptr ? static_cast<snd_pcm_sframes_t>(io.appl_ptr)
                                           : -EPIPE;
        }
        return static_cast<snd_pcm_sframes_t>(played);
    }

    snd_pcm_ioplug_t io = {};
    snd_pcm_ioplug_callback_t callbacks = {};
    int fds[2];
    std::atomic<uint64_t> clock{0};
    std::atomic<uint64_t> startedAt{0};
    std::atomic<bool> running{false};
    std::atomic<uint64_t> heldPlayed{0};
    std::atomic<bool> suspendRequested{false};
    std::atomic<bool> suspendAtPointer{false};
    std::atomic<bool> resumable{true};
    std::atomic<bool> isSuspended{false};
    std::atomic<int> resumes{0};
};

// The ALSA back-end over a ClockedPcm, 16-bit stereo at 1000 frames a second
// (ALSA's buffer holds 100 ms), with `count` buffers of kFrames frames ready
// to submit. `sink` is null when the device cannot be made.
struct ClockedSink {
    static constexpr int kFrames = 150;

    explicit ClockedSink(int count) : samples(size_t(count) * kFrames * 4, 1), headers(count) {
        const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 1000, 4000, 4, 16, 0};
        if (snd_pcm_t* pcm = device.open())
            sink = win32::openAlsaWaveOut(format, nullptr, pcm);
    }
    ~ClockedSink() { delete sink; }

    void submit(int i) {
        headers[i].lpData = samples.data() + i * kFrames * 4;
        headers[i].dwBufferLength = kFrames * 4;
        headers[i].dwFlags = WHDR_PREPARED | WHDR_INQUEUE;
        sink->write(&headers[i]);
    }

    ClockedPcm device;
    HWAVEOUT__* sink = nullptr;
    std::vector<char> samples;
    std::vector<WAVEHDR> headers;
};

// The ALSA back-end on a device that takes time to play: a buffer comes back
// only once it has played, the position never runs ahead of the device's
// clock and never back, and after an underrun the next buffer plays on.
TEST(AlsaWaveOut, BuffersComeBackOnlyOncePlayedOnAClockedDevice) {
    ClockedSink clocked(4);
    ASSERT_NE(clocked.sink, nullptr);
    ClockedPcm& device = clocked.device;
    HWAVEOUT__* sink = clocked.sink;
    std::vector<WAVEHDR>& headers = clocked.headers;
    constexpr int kFrames = ClockedSink::kFrames;
    auto submit = [&](int i) { clocked.submit(i); };
    uint64_t last = 0;
    // The position against the device's clock, and each submitted buffer's
    // flag against the frames played: done exactly when it has played.
    auto check = [&](int first, int count, uint64_t base) {
        uint64_t frames = sink->position() / 4;
        EXPECT_GE(frames, last) << "the position stepped back";
        EXPECT_LE(frames, device.now()) << "the position ran ahead of the device";
        last = frames;
        for (int i = first; i < first + count; ++i) {
            uint64_t end = base + uint64_t(i - first + 1) * kFrames;
            bool done = (win32::loadFlags(&headers[i]) & WHDR_DONE) != 0;
            EXPECT_EQ(done, frames >= end) << "buffer " << i << " at frame " << frames;
        }
    };
    auto playOut = [&](int first, int count, uint64_t base) {
        for (int step = 0; step < 5000 && sink->busy(); ++step) {
            device.advanceHeld(3);
            check(first, count, base);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        EXPECT_FALSE(sink->busy());
    };

    for (int i = 0; i < 3; ++i)
        submit(i);
    playOut(0, 3, 0);
    EXPECT_EQ(sink->position(), uint64_t(3 * kFrames * 4)) << "every frame has played";

    // The device ran dry: the next buffer starts it again and plays on from there.
    device.advance(500);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(sink->position(), uint64_t(3 * kFrames * 4)) << "no time passes without sound";
    submit(3);
    playOut(3, 1, 3 * kFrames);
    EXPECT_EQ(sink->position(), uint64_t(4 * kFrames * 4));
    EXPECT_EQ(headers[3].dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
}

// The ALSA back-end on a device suspended in the middle of playback, or
// once every buffer is in ALSA and no write is to come: the device is
// resumed (or prepared again when it cannot resume), nothing plays and no
// buffer comes back meanwhile, the position never steps back, and every
// frame plays in the end.
TEST(AlsaWaveOut, SuspendedDeviceResumesAndPlaysOn) {
    struct Case {
        const char* name;
        bool canResume;
        bool afterTheLastWrite;
    };
    const Case cases[] = {{"the device resumes", true, false},
                          {"the device cannot resume", false, false},
                          {"the device resumes, after the last write", true, true},
                          {"the device cannot resume, after the last write", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        constexpr int kBuffers = 3;
        constexpr int kFrames = ClockedSink::kFrames;
        ClockedSink clocked(kBuffers);
        ASSERT_NE(clocked.sink, nullptr);
        ClockedPcm& device = clocked.device;
        HWAVEOUT__* sink = clocked.sink;
        std::vector<WAVEHDR>& headers = clocked.headers;
        for (int i = 0; i < kBuffers; ++i)
            clocked.submit(i);
        uint64_t last = 0;
        auto check = [&] {
            uint64_t frames = sink->position() / 4;
            EXPECT_GE(frames, last) << "the position stepped back";
            last = frames;
            // Prepared again, the device drops what it held: only a device
            // that resumed plays every frame.
            for (int i = 0; i < kBuffers && c.canResume; ++i) {
                bool done = (win32::loadFlags(&headers[i]) & WHDR_DONE) != 0;
                if (done) {
                    EXPECT_GE(device.played(), uint64_t(i + 1) * kFrames)
                        << "buffer " << i << " came back before it played";
                }
            }
        };
        auto step = [&] {
            device.advanceHeld(3);
            check();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        };

        // Part of the first buffer plays, or all has been handed over, then
        // the machine sleeps.
        for (int i = 0; i < 20; ++i) {
            step();
        }
        if (c.afterTheLastWrite) {
            for (int i = 0; i < 5000 && device.written() < uint64_t(kBuffers * kFrames); ++i)
                step();
            ASSERT_EQ(device.written(), uint64_t(kBuffers * kFrames));
            device.suspendAtNextPointer(c.canResume);
        } else {
            device.suspendAtNextWrite(c.canResume);
        }
        // Until the device has been asked to resume and has left the
        // suspended state (resumed, or prepared again), which the worker
        // does after the resume call returns.
        for (int i = 0; i < 2000 && (device.resumeCalls() == 0 || device.suspended()); ++i) {
            step();
        }
        EXPECT_GE(device.resumeCalls(), 1) << "the suspended device was never resumed";
        EXPECT_FALSE(device.suspended());
        for (int i = 0; i < 5000 && sink->busy(); ++i) {
            step();
        }
        EXPECT_FALSE(sink->busy()) << "playback did not go on after the suspension";
        check();
        if (c.canResume) {
            EXPECT_EQ(sink->position(), uint64_t(kBuffers * kFrames * 4)) << "every frame played";
        }
        for (int i = 0; i < kBuffers; ++i) {
            EXPECT_EQ(headers[i].dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE) << i;
        }
    }
}

// The ALSA back-end on a device that takes sound at once (a file device,
// which ALSA does not report as null): every buffer comes back done, in
// order, and the time reaches the frames written.
TEST(AlsaWaveOut, BuffersComeBackDoneAndCloseStopsAtOnce) {
    setenv("VREX_ALSA_DEVICE", "file:/dev/null", 1);
    win32::setWaveOutSink(win32::WaveOutSink::Automatic);
    const vrex::AudioFormat format = {vrex::PCM16, 2, 44100};
    vrex::Pointer<vrex::AudioDevice> device = vrex::AudioDevice::open(format, 4, 4096);
    if (!device) {
        unsetenv("VREX_ALSA_DEVICE");
        GTEST_SKIP() << "ALSA's file device does not open here";
    }
    std::vector<char> data(4096 * 4 * 10, 3);
    size_t offset = 0;
    for (int i = 0; offset < data.size(); ++i) {
        offset += static_cast<size_t>(device->writeData(data.data() + offset, data.size() - offset));
        if (offset < data.size()) {
            ASSERT_EQ(device->wait(), 0) << "a buffer came back within a second";
        }
        ASSERT_LT(i, 100);
    }
    for (int i = 0; i < 100 && (device->getState() & vrex::AudioDevice::Playing); ++i) {
        device->wait();
    }
    EXPECT_EQ(device->getState(), vrex::IODevice::Open);
    EXPECT_EQ(device->getWritableFrames(), 4 * 4096);
    EXPECT_DOUBLE_EQ(device->getTime(), 10 * 4096 / 44100.0);
    // Closing with buffers queued returns them first (the null device may
    // have taken some already, freeing their buffers for this write).
    EXPECT_GE(device->writeData(data.data(), data.size()), 4 * 4096 * 4);
    device->close();
    EXPECT_EQ(device->getState(), 0);
    unsetenv("VREX_ALSA_DEVICE");
}

// ALSA's null device, chosen by name or as the default in ~/.asoundrc (as on
// many machines without sound), takes sound as fast as it comes; it counts as
// no device, so the clocked null sink plays and a second of sound lasts a
// second.
TEST(AlsaWaveOut, DeviceOfTypeNullCountsAsNoDevice) {
    testsupport::TempFolder home("waveout-home");
    ASSERT_FALSE(home.path().empty());
    FILE* config = std::fopen((home.path() + "/.asoundrc").c_str(), "w");
    ASSERT_NE(config, nullptr);
    std::fputs("pcm.!default { type null }\n", config);
    std::fclose(config);
    // Both put back as they were however the test ends, and ALSA made to
    // read its configuration afresh after them.
    struct FreshAlsaConfiguration {
        ~FreshAlsaConfiguration() { snd_config_update_free_global(); }
    } fresh;
    testsupport::ScopedVariable savedHome("HOME", std::getenv("HOME"));
    testsupport::ScopedVariable savedDevice("VREX_ALSA_DEVICE", std::getenv("VREX_ALSA_DEVICE"));

    struct Case {
        const char* name;
        const char* device;  // VREX_ALSA_DEVICE; null: "default" from the home's .asoundrc
    };
    const Case cases[] = {{"named", "null"}, {"the default in ~/.asoundrc", nullptr}};
    win32::setWaveOutSink(win32::WaveOutSink::Automatic);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.device != nullptr) {
            setenv("VREX_ALSA_DEVICE", c.device, 1);
        } else {
            unsetenv("VREX_ALSA_DEVICE");
            setenv("HOME", home.path().c_str(), 1);
        }
        snd_config_update_free_global();  // ALSA reads its configuration afresh

        const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
        HWAVEOUT waveOut = nullptr;
        ASSERT_EQ(waveOutOpen(&waveOut, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL),
                  static_cast<MMRESULT>(MMSYSERR_NOERROR));
        EXPECT_TRUE(win32::isNullWaveOut(waveOut));
        std::vector<char> second(44100 * 4, 5);
        WAVEHDR header = {};
        header.lpData = second.data();
        header.dwBufferLength = static_cast<DWORD>(second.size());
        ASSERT_EQ(waveOutPrepareHeader(waveOut, &header, sizeof header),
                  static_cast<MMRESULT>(MMSYSERR_NOERROR));
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(waveOutWrite(waveOut, &header, sizeof header),
                  static_cast<MMRESULT>(MMSYSERR_NOERROR));
        for (int i = 0; i < 5000 && !(win32::loadFlags(&header) & WHDR_DONE); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(win32::loadFlags(&header) & WHDR_DONE);
        EXPECT_GE(elapsed, 0.9) << "the second of sound was over too soon";
        waveOutReset(waveOut);
        waveOutUnprepareHeader(waveOut, &header, sizeof header);
        EXPECT_EQ(waveOutClose(waveOut), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    }
}

}  // namespace
