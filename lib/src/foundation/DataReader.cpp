/*
 * Buffers reads from a File opened for reading, keeping the unread bytes at buffer[position,
 * limit). readData serves buffered bytes first, then either refills the buffer or reads a large
 * remainder straight into the caller's memory. getPosition and setPosition subtract or reuse the
 * buffered bytes, so the position seen is that of the next byte handed out. readBuffer keeps the
 * unread tail and tops the buffer up.
 */
#include <vrex/DataReader.h>

#include <cstring>

namespace vrex {

DataReader::DataReader(const boost::filesystem::path& path, bool option, int bufferSize)
    : device(File::open(path, File::Read)), option(option),
      buffer(static_cast<std::size_t>(bufferSize), 0), position(0), limit(0) {}

// Throws UnexpectedEndOfFile whenever the device reports AtEnd after this read, even if it
// returned bytes.
void DataReader::readBuffer() {
    const int unread = limit - position;
    if (unread > 0 && position > 0)
        std::memmove(buffer.data(), buffer.data() + position, static_cast<std::size_t>(unread));
    position = 0;
    limit = unread;
    const int got = device->readData(buffer.data() + unread, buffer.size() - unread);
    limit = unread + got;
    if (device->getState() & IODevice::AtEnd)
        throw DataException(DataException::UnexpectedEndOfFile);
}

// Example, 4096-byte buffer with 10 bytes buffered: size 100 copies 10, refills and copies 90;
// size 5000 copies 10 and reads 4990 directly. A short device read returns fewer bytes.
unsigned long DataReader::readData(void* destination, unsigned long size) {
    char* out = static_cast<char*>(destination);
    const unsigned long buffered = static_cast<unsigned long>(limit - position);
    const unsigned long k = size < buffered ? size : buffered;
    if (k > 0)
        std::memcpy(out, buffer.data() + position, k);
    position += static_cast<int>(k);
    if (k == size)
        return k;

    const unsigned long rest = size - k;
    if (rest > buffer.size()) {
        // The buffered bytes no longer lie just before the device's position:
        // empty the buffer, so that no later move lands in them.
        position = limit = 0;
        return k + static_cast<unsigned long>(device->readData(out + k, rest));
    }

    const int got = device->readData(buffer.data(), buffer.size());
    limit = got;
    const unsigned long c = rest < static_cast<unsigned long>(got) ? rest : got;
    std::memcpy(out + k, buffer.data(), c);
    position = static_cast<int>(c);
    return k + c;
}

long long DataReader::getPosition() {
    Pointer<File> file = Pointer<File>::cast(device);
    // The device is ahead of the reader by the unread buffered bytes.
    return file->setPosition(0, IODevice::Current) - (limit - position);
}

void DataReader::setPosition(long long offset, IODevice::PositionMode mode) {
    if (mode != IODevice::Current) {
        limit = position = 0;
        Pointer<File> file = Pointer<File>::cast(device);
        file->setPosition(offset, mode);
        return;
    }
    const long long unread = limit - position;
    // Inside the buffer only position moves; backward as far as position bytes.
    if (offset >= -static_cast<long long>(position) && offset <= unread) {
        position += static_cast<int>(offset);
        return;
    }
    const long long beyond = offset - unread;
    // A skip of at most one buffer past the unread bytes refills and steps in; if fewer bytes
    // arrive, position stops at limit.
    if (beyond > 0 && beyond <= static_cast<long long>(buffer.size())) {
        const int got = device->readData(buffer.data(), buffer.size());
        limit = got;
        position = beyond < got ? static_cast<int>(beyond) : got;
        return;
    }
    limit = position = 0;
    Pointer<File> file = Pointer<File>::cast(device);
    // The device already sits past the unread bytes, so only beyond remains to seek.
    file->setPosition(beyond, IODevice::Current);
}

}  // namespace vrex
