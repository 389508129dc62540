// vrex::Win32WaveOut: the AudioDevice over the Windows wave-out device, made
// only by vrex::AudioDevice::open.
//
// All buffers sit in one block allocated when the device opens; their
// prepared headers are reused for the device's whole life. A buffer is free
// while its header carries WHDR_DONE; the device's own thread sets that flag,
// so it is read atomically, and a buffer is written only while it is free.
#pragma once

#include <vrex/Audio.h>

#include <mmsystem.h>

#include <cstdint>

namespace vrex {

class Win32WaveOut : public AudioDevice {
public:
    Win32WaveOut(HWAVEOUT waveOut, HANDLE event, AudioFormat format, int bufferCount,
                 int framesPerBuffer, int bytesPerFrame);
    ~Win32WaveOut() override;

    int readData(void* buffer, unsigned long size) override;
    int writeData(const void* data, unsigned long size) override;
    void close() override;
    int getState() override;
    AudioFormat getFormat() override;
    double getTime() override;
    int getBufferFrames() override;
    int getWritableFrames() override;
    void flush() override;
    int wait() override;

    // False when the buffer memory could not be allocated.
    bool allocated() const { return samples != nullptr && headers != nullptr; }

private:
    bool isFree(int index) const;
    void submit();

    HWAVEOUT waveOut;
    HANDLE event;
    AudioFormat format;
    int bufferCount;
    int framesPerBuffer;
    int bytesPerFrame;
    char* samples;
    WAVEHDR* headers;
    int current;
    int currentFrames;
    uint32_t byteTotal;
    int64_t frameTotal;
};

}  // namespace vrex
