// Ogg Vorbis encoding of interleaved stereo float samples with libvorbisenc.
#pragma once

#include <string>
#include <vector>

namespace musicgen {

// Writes `samples` (interleaved, `channels` per frame) to `path` at VBR
// quality `quality` (-0.1 to 1). Returns false, with a message in `error`,
// when the encoder refuses the settings or the file cannot be written.
bool encodeVorbis(const std::vector<float>& samples, int channels, int rate, float quality,
                  const std::string& path, std::string& error);

}  // namespace musicgen
