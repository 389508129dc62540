/*
 * Feeds decoded Ogg Vorbis sound to the audio device across calls: pump copies through one buffer,
 * where filled and consumed mark the bytes the device has not yet taken.
 */
#include "MusicPlayer.h"

#include <vrex/File.h>
#include <vrex/VorbisDecoder.h>

#include <boost/filesystem/path.hpp>

MusicPlayer::MusicPlayer() : filled(0), consumed(0) {}

MusicPlayer::~MusicPlayer() { close(); }

bool MusicPlayer::open(const std::string& path) {
    // Drops any earlier stream and device and resets the buffer counters before opening.
    close();
    vrex::Pointer<vrex::File> file = vrex::File::open(boost::filesystem::path(path), vrex::File::Read);
    source = new vrex::VorbisDecoder(file);
    vrex::AudioFormat format = source->getFormat();
    output = vrex::AudioDevice::open(format, 4, 4096);
    // Without a device the stream stays open and pump leaves it untouched.
    return output != nullptr;
}

bool MusicPlayer::isPlaying() const { return source != nullptr; }

void MusicPlayer::pump() {
    // With no device there is nowhere to put the sound: nothing is read.
    if (!source || !output) {
        return;
    }
    for (;;) {
        if (consumed == filled) {
            filled = source->readData(buffer, bufferSize);
            consumed = 0;
            if (source->getState() & vrex::IODevice::AtEnd) {
                break;
            }
        }
        int written = output->writeData(buffer + consumed, static_cast<unsigned long>(filled - consumed));
        // The device has no free buffer; the unwritten rest stays in buffer for the next pump.
        if (written == 0) {
            return;
        }
        // With 8192 filled and 3000 written, the next write offers the other 5192.
        consumed += written;
    }
    output->flush();
    source->close();
    // A null source makes isPlaying false and later pumps return at once.
    source = nullptr;
}

void MusicPlayer::close() {
    if (source) {
        source->close();
        source = nullptr;
    }
    if (output) {
        output->close();
        output = nullptr;
    }
    filled = 0;
    consumed = 0;
}
