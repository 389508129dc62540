// MusicPlayer: streams the music file to the sound output from the frame
// loop, without a thread of its own.
//
// open() wraps the file in the Ogg Vorbis decoder and opens the wave-out
// device with the decoder's format (4 buffers of 4096 frames); pump(), called
// once a frame, moves decoded sound into the device until it has no free
// buffer, and at the end of the stream flushes the device and closes the
// decoder. The output device's played time is the show's clock. When no
// device opens the stream stays open and the output null; pump then does
// nothing, and the caller decides what to do without a clock. Single-threaded;
// pump never blocks and never allocates. Decoding errors propagate out of pump.
#pragma once

#include <vrex/Audio.h>

#include <string>

class MusicPlayer {
public:
    MusicPlayer();
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // True when an output device was opened; false with the stream kept and
    // no output when none opened. Throws what vrex::File::open and the decoder
    // throw, leaving the player empty.
    bool open(const std::string& path);
    // True while the stream has not met its end.
    bool isPlaying() const;
    void pump();
    // Stops the sound at once and drops stream and device.
    void close();

    // The device whose played time is the show's clock; null when none is open.
    const vrex::Pointer<vrex::AudioDevice>& getOutput() const { return output; }

private:
    static constexpr int bufferSize = 8192;

    vrex::Pointer<vrex::AudioFile> source;
    char buffer[bufferSize];
    int filled;
    int consumed;
    vrex::Pointer<vrex::AudioDevice> output;
};
