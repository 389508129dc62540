// torvelquinde-musicgen OUT.ogg [--seconds N]
// Synthesises the show's music (170 s unless told) and writes it as stereo
// 44.1 kHz Ogg Vorbis.
#include "MusicEncoder.h"
#include "MusicSynth.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Prints the usage line and returns 2, the exit code for bad arguments.
int usage() {
    std::fprintf(stderr, "usage: torvelquinde-musicgen OUT.ogg [--seconds N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    double seconds = musicgen::pieceSeconds;
    for (int i = 1; i < argc; ++i) {
        // If --seconds is the last argument, it has no value and falls through to the next branch,
        // where its leading dash gives the usage error.
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            char* end = nullptr;
            seconds = std::strtod(argv[++i], &end);
            // Rejects an empty or partly numeric value and anything over the full piece length;
            // the negated comparison also rejects zero, negatives and NaN.
            if (end == argv[i] || *end != '\0' || !(seconds > 0.0) ||
                seconds > musicgen::pieceSeconds) {
                std::fprintf(stderr, "torvelquinde-musicgen: --seconds takes a length from 0 to %g\n",
                             musicgen::pieceSeconds);
                return 2;
            }
        } else if (argv[i][0] == '-' || !out.empty()) {
            return usage();
        } else {
            out = argv[i];
        }
    }
    if (out.empty()) {
        return usage();
    }
    std::string error;
    // Encoding failure exits with 1 and prints the message left in error.
    if (!musicgen::encodeVorbis(musicgen::synthesise(seconds), musicgen::channels,
                                musicgen::sampleRate, 0.5f, out, error)) {
        std::fprintf(stderr, "torvelquinde-musicgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
