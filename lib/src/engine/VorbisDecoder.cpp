/*
 * Decodes an Ogg Vorbis stream read from a File into 16-bit PCM through libvorbisfile. The
 * constructor gives libvorbisfile four static callbacks that route its reads, seeks and position
 * queries to the File, with this as the opaque pointer. A callback that catches an exception sets
 * sourceFailed, so readData can turn libvorbisfile's quiet end of stream into an I/O exception.
 * Negative libvorbisfile results become exceptions through throwVorbisError; flags holds Open and
 * AtEnd, and ov_clear runs only while Open is set.
 */
#include <vrex/VorbisDecoder.h>

#include <vrex/Exception.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace vrex {

// Never returns: each listed code throws its own exception and any other code throws an I/O error.
void throwVorbisError(int code) {
    switch (code) {
    case OV_ENOTAUDIO: throw DataException(DataException::FormatNotSupported);
    case OV_EVERSION: throw DataException(DataException::UnknownVersion);
    case OV_EBADHEADER: throw DataException(DataException::DataCorrupt);
    case OV_ENOTVORBIS: throw DataException(DataException::UnknownFormat);
    case OV_EFAULT:
        throw std::logic_error(
            "logic fault in vorbis decoder: indicates a bug or heap/stack corruption");
    case OV_EREAD: throw FileException(FileException::IOError);
    case OV_HOLE: throw DataException(DataException::DataCorrupt);
    default: throw FileException(FileException::IOError);
    }
}

// Asks the source for size*count bytes; an exception becomes (size_t)-1 plus the sourceFailed mark
// instead of leaving the C library.
size_t VorbisDecoder::vorbisRead(void* ptr, size_t size, size_t count, void* decoder) {
    try {
        int n = static_cast<VorbisDecoder*>(decoder)->source->readData(
            ptr, static_cast<unsigned long>(size * count));
        // libvorbisfile takes a short read with errno set for a failure.
        errno = 0;
        return static_cast<size_t>(n);
    } catch (...) {
        static_cast<VorbisDecoder*>(decoder)->sourceFailed = true;
        return static_cast<size_t>(-1);
    }
}

// The cast relies on PositionMode's values meaning the same as the whence values libvorbisfile
// passes.
int VorbisDecoder::vorbisSeek(void* decoder, ogg_int64_t offset, int whence) {
    try {
        static_cast<VorbisDecoder*>(decoder)->source->setPosition(
            offset, static_cast<IODevice::PositionMode>(whence));
        return 0;
    } catch (...) {
        static_cast<VorbisDecoder*>(decoder)->sourceFailed = true;
        return -1;
    }
}

// Does nothing, so ov_clear never closes the file; close() does that itself.
int VorbisDecoder::vorbisClose(void*) { return 0; }

// A seek by zero from the current position reports the position without moving it.
long VorbisDecoder::vorbisTell(void* decoder) {
    try {
        return static_cast<long>(
            static_cast<VorbisDecoder*>(decoder)->source->setPosition(0, IODevice::Current));
    } catch (...) {
        return -1;
    }
}

VorbisDecoder::VorbisDecoder(Pointer<File> file)
    : source(file), format{static_cast<SampleType>(-1), 0, 0}, flags(Open), sourceFailed(false) {
    ov_callbacks callbacks = {vorbisRead, vorbisSeek, vorbisClose, vorbisTell};
    // No initial bytes are passed; libvorbisfile reads the headers through the callbacks now.
    int result = ov_open_callbacks(this, &vorbisFile, nullptr, 0, callbacks);
    if (result < 0) {
        // libvorbisfile has cleaned up; the member Pointer gives the file back.
        throwVorbisError(result);
    }
    vorbis_info* info = ov_info(&vorbisFile, 0);
    // ov_read below always asks for signed 16-bit samples, so the format is PCM16 whatever the
    // stream holds.
    format.sampleType = PCM16;
    format.channels = info->channels;
    format.rate = static_cast<int>(info->rate);
}

VorbisDecoder::~VorbisDecoder() {
    if (flags & Open) {
        ov_clear(&vorbisFile);
    }
}

// Loops because each ov_read call may return less than asked. Example: 2 channels give 4-byte
// frames; size 3 returns 0 at once without marking the end.
int VorbisDecoder::readData(void* buffer, unsigned long size) {
    if (size == 0) {
        return 0;
    }
    // libvorbisfile delivers whole frames and refuses room for less than one.
    const unsigned long frameBytes = static_cast<unsigned long>(format.channels) * 2;
    if (size < frameBytes) {
        return 0;
    }
    char* to = static_cast<char*>(buffer);
    unsigned long delivered = 0;
    // Cleared so that only failures during this call are reported.
    sourceFailed = false;
    while (size - delivered >= frameBytes) {
        // Keeps each request within int range, at most 2^30 bytes.
        int piece = static_cast<int>(std::min<unsigned long>(size - delivered, 1ul << 30));
        int section = 0;
        // 0, 2, 1 ask for little-endian, 2-byte, signed samples.
        long n = ov_read(&vorbisFile, to + delivered, piece, 0, 2, 1, &section);
        if (n < 0) {
            throwVorbisError(static_cast<int>(n));
        }
        if (n == 0) {
            // libvorbisfile ends the stream when a read fails while decoding.
            if (sourceFailed) {
                sourceFailed = false;
                throwVorbisError(OV_EREAD);
            }
            break;
        }
        delivered += static_cast<unsigned long>(n);
    }
    // Only a call that decodes nothing sets AtEnd; a short final read does not.
    if (delivered == 0) {
        flags |= AtEnd;
    }
    return static_cast<int>(delivered);
}

int VorbisDecoder::writeData(const void*, unsigned long) { return 0; }

// Closing twice returns at once.
void VorbisDecoder::close() {
    if (!(flags & Open)) {
        return;
    }
    ov_clear(&vorbisFile);
    flags &= ~Open;
    // Dropped before closing, so that a failing close leaves a closed decoder.
    Pointer<File> file = source;
    source = nullptr;
    file->close();
}

int VorbisDecoder::getState() { return flags; }

AudioFormat VorbisDecoder::getFormat() { return format; }

double VorbisDecoder::getTime() { return ov_time_tell(&vorbisFile); }

// Position is a byte offset in the compressed stream; any successful seek clears AtEnd.
void VorbisDecoder::setRawPosition(long long position) {
    int result = ov_raw_seek(&vorbisFile, position);
    if (result < 0) {
        throwVorbisError(result);
    }
    flags &= ~AtEnd;
}

long long VorbisDecoder::getRawPosition() { return ov_raw_tell(&vorbisFile); }

// Clamps the request to 0..total. Example: total 12.5 and seconds 20 make the target 12.5, which
// goes to the sample seek at the last sample.
void VorbisDecoder::setTime(double seconds) {
    double total = ov_time_total(&vorbisFile, -1);
    double target = seconds < 0 ? 0 : seconds;
    if (total < target) {
        target = total;
    }
    int result;
    if (total >= 0 && target >= total) {
        // libvorbisfile's time seek refuses the end itself; its sample seek
        // takes it.
        result = ov_pcm_seek(&vorbisFile, ov_pcm_total(&vorbisFile, -1));
    } else {
        result = ov_time_seek(&vorbisFile, target);
    }
    if (result < 0) {
        throwVorbisError(result);
    }
    flags &= ~AtEnd;
}

// -1 sums every logical stream in the file.
double VorbisDecoder::getDuration() { return ov_time_total(&vorbisFile, -1); }

}  // namespace vrex
