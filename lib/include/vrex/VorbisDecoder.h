// vrex::VorbisDecoder: the AudioFile of an Ogg Vorbis stream read from a
// vrex::File, decoded by libvorbisfile into signed 16-bit little-endian
// interleaved frames.
//
// The constructor opens the stream and throws when it cannot; the decoder
// holds its own reference to the file and close() closes it. Decoder codes
// become exceptions through throwVorbisError (vrex::DataException for data
// that cannot be decoded, vrex::FileException IOError for read failures and
// the rest). No exception passes through libvorbisfile: the callbacks answer
// -1 instead. One thread uses a decoder at a time.
#pragma once

#include <vrex/Audio.h>
#include <vrex/File.h>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

namespace vrex {

class VorbisDecoder : public AudioFile {
public:
    explicit VorbisDecoder(Pointer<File> source);
    ~VorbisDecoder() override;

    // Fills the request with whole frames unless the stream ends; a read
    // that delivers nothing sets AtEnd. Room for less than one frame takes
    // nothing and sets nothing. A hole in the stream throws DataCorrupt; a
    // failing file throws IOError rather than passing for the end.
    int readData(void* buffer, unsigned long size) override;
    int writeData(const void* data, unsigned long size) override;
    // Also closes the file; AtEnd keeps its value.
    void close() override;
    int getState() override;
    AudioFormat getFormat() override;
    // The decode position; libvorbisfile's negative codes pass unchanged.
    double getTime() override;
    // Seeks clear AtEnd; a failed seek throws and leaves it alone.
    void setRawPosition(long long position) override;
    long long getRawPosition() override;
    // Clamped to [0, duration]; the duration itself lands at the end of the
    // stream.
    void setTime(double seconds) override;
    double getDuration() override;

private:
    static size_t vorbisRead(void* ptr, size_t size, size_t count, void* decoder);
    static int vorbisSeek(void* decoder, ogg_int64_t offset, int whence);
    static int vorbisClose(void* decoder);
    static long vorbisTell(void* decoder);

    Pointer<File> source;
    OggVorbis_File vorbisFile;
    AudioFormat format;
    int flags;
    // A callback met an exception since the last read began.
    bool sourceFailed;
};

// Throws the exception of a negative libvorbisfile code; never returns.
[[noreturn]] void throwVorbisError(int code);

}  // namespace vrex
