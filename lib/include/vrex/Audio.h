// Audio streams: interleaved PCM frames over vrex::IODevice.
//
//   AudioStream  a byte stream of frames that knows its format and a time
//   AudioDevice  a stream that plays what is written to it through a fixed
//                ring of equal buffers; AudioDevice::open makes the wave-out
//                device of the default output
//   AudioFile    a decoded, seekable source of frames (vrex::VorbisDecoder)
//
// All are reference-counted and held through vrex::Pointer; one thread uses
// a stream at a time. A device never waits in writeData, flush,
// getWritableFrames or getTime: when no buffer is free, writeData takes
// nothing and the caller offers the rest later.
#pragma once

#include <vrex/IODevice.h>

namespace vrex {

enum SampleType : int {
    PCM8 = 0,     // unsigned 8-bit
    PCM16 = 1,    // signed 16-bit little-endian
    Float32 = 2,  // 32-bit IEEE float
};

struct AudioFormat {
    SampleType sampleType;
    int channels;  // interleaved in every frame
    int rate;      // frames per second
};

class AudioStream : public IODevice {
public:
    ~AudioStream() override;

    virtual AudioFormat getFormat() = 0;
    // Seconds: played for a device, decoded for a file.
    virtual double getTime() = 0;
};

class AudioDevice : public AudioStream {
public:
    // getState() bit, besides Open: the buffer submitted last has not
    // finished playing.
    enum { Playing = 4 };

    ~AudioDevice() override;

    virtual int getBufferFrames() = 0;
    // Frames writeData would take now.
    virtual int getWritableFrames() = 0;
    // Pads the partly filled buffer with silence and submits it.
    virtual void flush() = 0;
    // Waits up to 1000 ms for the device's event: 0 when it was signalled,
    // 258 when the time ran out.
    virtual int wait() = 0;

    // The default wave-out device with bufferCount buffers of
    // framesPerBuffer frames (both at least 1), or a null Pointer when the
    // sample type is none of the three or the device does not open.
    static Pointer<AudioDevice> open(AudioFormat format, int bufferCount, int framesPerBuffer);
};

class AudioFile : public AudioStream {
public:
    ~AudioFile() override;

    virtual void setRawPosition(long long position) = 0;
    virtual long long getRawPosition() = 0;
    virtual void setTime(double seconds) = 0;
    virtual double getDuration() = 0;
};

}  // namespace vrex
