/*
 * Defines the virtual destructors of the audio interfaces with default bodies.
 */
#include <vrex/Audio.h>

namespace vrex {

AudioStream::~AudioStream() = default;
AudioDevice::~AudioDevice() = default;
AudioFile::~AudioFile() = default;

}  // namespace vrex
