// Synthesis of the show's music, "OSPRAIN-4": A minor at 120 beats a minute,
// 85 bars of 2 s (170 s): intro, verse, chorus, breakdown, verse, chorus,
// outro, with a bass line, pad chords, an arpeggiated lead and drums.
//
// Deterministic: the same length gives the same samples on every run (fixed
// noise seeds, no threads, one rounding per operation).
#pragma once

#include <cstdint>
#include <vector>

namespace musicgen {

constexpr int sampleRate = 44100;
constexpr int channels = 2;
constexpr double pieceSeconds = 170.0;

// Interleaved stereo samples in [-1, 1] of the piece's first `seconds`
// (rounded to whole frames); a piece cut short fades out over its last
// second or its last tenth, whichever is shorter.
std::vector<float> synthesise(double seconds);

// 16-bit samples as a decoder delivers them: each float scaled by 32767,
// rounded to nearest and clamped.
std::vector<int16_t> toPCM16(const std::vector<float>& samples);

}  // namespace musicgen
