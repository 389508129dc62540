/*
 * Renders the piece bar by bar. sectionOf decides which parts play in a bar and whether the bridge
 * chords replace the main ones, and each voice function adds one note or drum hit into a stereo
 * Bus, one frame at a time. Lead notes go to a bus of their own, so only they get the ping-pong
 * echo. Both buses are then summed, scaled by 0.75, faded, clamped and soft-saturated. Noise seeds
 * come from the bar number, so every hit sounds the same on every run. toPCM16 turns the floats
 * into 16-bit integers.
 */
#include "MusicSynth.h"

#include <algorithm>
#include <cmath>

namespace musicgen {
namespace {

constexpr double beatSeconds = 0.5;  // 120 beats a minute
constexpr double barSeconds = 4 * beatSeconds;
// 85 bars of 2 s give the 170 s of pieceSeconds.
constexpr int barCount = 85;
constexpr double pi = 3.14159265358979323846;

// A bar's chord: bass root and three pad notes, as MIDI note numbers.
struct Chord {
    int root;
    int notes[3];
};

// With MIDI 69 at 440 Hz, the root 33 sounds at 55 Hz, an octave below the bass line's 45 after
// the +12 it gets in synthesise.
const Chord am = {33, {57, 60, 64}};
const Chord fm = {29, {53, 57, 60}};
const Chord cm = {36, {55, 60, 64}};
const Chord gm = {31, {55, 59, 62}};
const Chord dm = {38, {57, 62, 65}};
const Chord em = {28, {55, 59, 64}};
const Chord ed = {28, {56, 59, 64}};  // E major: the leading tone back to A minor

// Indexed by bar % 4, so the chords repeat every four bars.
const Chord* const mainProgression[4] = {&am, &fm, &cm, &gm};
const Chord* const bridgeProgression[4] = {&dm, &am, &em, &ed};

// Bit flags, combined with | in `sections` and tested with & in synthesise.
enum Part { Pad = 1, Bass = 2, Kick = 4, Snare = 8, Hats = 16, Lead = 32, HalfBass = 64 };

// Which parts play in a bar, and over which progression.
struct Section {
    // A section lasts until the next entry's firstBar.
    int firstBar;
    int parts;
    bool bridge;
};

// Must stay in ascending firstBar order, because sectionOf keeps the last match.
const Section sections[] = {
    {0, Pad, false},
    {4, Pad | Hats, false},
    {6, Pad | Hats | Kick, false},
    {8, Pad | Bass | Kick | Snare | Hats, false},
    {24, Pad | Bass | Kick | Snare | Hats | Lead, false},
    {40, Pad | HalfBass, true},
    {44, Pad | HalfBass | Hats, true},
    {48, Pad | Bass | Kick | Snare | Hats, false},
    {64, Pad | Bass | Kick | Snare | Hats | Lead, false},
    {80, Pad | Lead, false},
    {82, Pad, false},
};

// Bar 45 matches every entry up to {44, ...}, which is kept as the last one; a negative bar falls
// back to the first entry.
const Section& sectionOf(int bar) {
    const Section* found = &sections[0];
    for (const Section& s : sections) {
        if (s.firstBar <= bar) {
            found = &s;
        }
    }
    return *found;
}

// Equal temperament: note 69 gives 440 Hz, 81 gives 880 Hz and 33 gives 55 Hz.
double noteFrequency(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Rounds to the nearest frame: 0.35 s gives 15435 frames.
long long frameAt(double seconds) { return std::llround(seconds * sampleRate); }

// Deterministic white noise in [-1, 1].
class Noise {
public:
    // Scrambles the seed once before the first step.
    explicit Noise(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
    float next() {
        // Linear congruential step, modulo 2^32 through unsigned wrap-around; read as signed and
        // divided by 2^31, the result runs from -1 up to about 1.
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int32_t>(state)) / 2147483648.0f;
    }

private:
    uint32_t state;
};

// A stereo bus of interleaved float frames.
class Bus {
public:
    // The samples start at zero, two per frame, so voices can be summed with +=.
    explicit Bus(long long frames) : frames(frames), samples(static_cast<size_t>(frames) * 2) {}

    // Frames outside the bus are dropped, so notes may start or ring past the end of a shortened
    // piece.
    void add(long long frame, float left, float right) {
        if (frame >= 0 && frame < frames) {
            samples[static_cast<size_t>(frame) * 2] += left;
            samples[static_cast<size_t>(frame) * 2 + 1] += right;
        }
    }

    const long long frames;
    std::vector<float> samples;
};

// Gains of a constant-power pan from -1 (left) to 1 (right).
void panGains(float pan, float& left, float& right) {
    // Pan -1 gives angle 0 (left 1, right 0); pan 0 gives pi/4 (both about 0.707), and the squared
    // gains always sum to 1.
    double angle = (pan + 1.0) * pi / 4.0;
    left = static_cast<float>(std::cos(angle));
    right = static_cast<float>(std::sin(angle));
}

void kick(Bus& bus, double at, float gain) {
    long long start = frameAt(at);
    long long length = frameAt(0.35);
    double phase = 0.0;
    for (long long i = 0; i < length; ++i) {
        double t = static_cast<double>(i) / sampleRate;
        // The pitch falls from 158 Hz at the start toward 48 Hz; accumulating the phase keeps the
        // sweep free of jumps.
        double frequency = 48.0 + 110.0 * std::exp(-t * 28.0);
        phase += 2.0 * pi * frequency / sampleRate;
        float v = static_cast<float>(std::sin(phase) * std::exp(-t * 7.0)) * gain;
        bus.add(start + i, v, v);
    }
}

void snare(Bus& bus, double at, uint32_t seed, float gain) {
    long long start = frameAt(at);
    long long length = frameAt(0.25);
    Noise noise(seed);
    float low = 0.0f;
    for (long long i = 0; i < length; ++i) {
        double t = static_cast<double>(i) / sampleRate;
        float n = noise.next();
        // `low` is a one-pole low-pass of the noise, so n - low keeps the hiss and the 185 Hz sine
        // adds the body.
        low += 0.35f * (n - low);
        float body = static_cast<float>(std::sin(2.0 * pi * 185.0 * t) * std::exp(-t * 30.0));
        float v = ((n - low) * 0.6f * static_cast<float>(std::exp(-t * 16.0)) + body * 0.4f) * gain;
        bus.add(start + i, v * 0.9f, v);
    }
}

void hat(Bus& bus, double at, uint32_t seed, bool open, float gain) {
    long long start = frameAt(at);
    long long length = frameAt(open ? 0.18 : 0.06);
    // A closed hat lasts 0.06 s with fast decay; an open one rings for 0.18 s.
    double decay = open ? 18.0 : 70.0;
    Noise noise(seed);
    float previous = 0.0f;
    for (long long i = 0; i < length; ++i) {
        double t = static_cast<double>(i) / sampleRate;
        float n = noise.next();
        float high = n - previous;  // first difference: a crude high-pass
        previous = n;
        float v = high * static_cast<float>(std::exp(-t * decay)) * gain;
        bus.add(start + i, v * 0.8f, v);
    }
}

// A sawtooth through a one-pole low-pass whose cutoff follows the envelope.
void bassNote(Bus& bus, double at, double seconds, int note, float gain) {
    long long start = frameAt(at);
    long long length = frameAt(seconds);
    long long release = frameAt(0.02);
    double frequency = noteFrequency(note);
    double phase = 0.0;
    float state = 0.0f;
    // The note plays for its length plus a 0.02 s linear ramp to zero, so it does not click.
    for (long long i = 0; i < length + release; ++i) {
        double t = static_cast<double>(i) / sampleRate;
        phase += frequency / sampleRate;
        phase -= std::floor(phase);
        float saw = static_cast<float>(2.0 * phase - 1.0);
        // A 4 ms attack, then a decay from 1 toward 0.65.
        double envelope = std::min(1.0, t / 0.004) * (0.65 + 0.35 * std::exp(-t * 9.0));
        if (i >= length) {
            envelope *= 1.0 - static_cast<double>(i - length) / release;
        }
        double cutoff = 180.0 + 1400.0 * std::exp(-t * 14.0);
        // At the final 180 Hz cutoff alpha is about 0.0253; at the start, 1580 Hz, it is about
        // 0.2, so the note starts bright and darkens.
        float alpha = static_cast<float>(1.0 - std::exp(-2.0 * pi * cutoff / sampleRate));
        state += alpha * (saw - state);
        float v = state * static_cast<float>(envelope) * gain;
        bus.add(start + i, v, v);
    }
}

// Two detuned sawtooths, softened, with a slow attack and release.
void padNote(Bus& bus, double at, double seconds, int note, float pan, float gain) {
    long long start = frameAt(at);
    long long length = frameAt(seconds);
    long long release = frameAt(0.45);
    double frequency = noteFrequency(note);
    double phaseA = 0.0;
    // Starting the second saw at 0.37 keeps the two waves from lining up; detuned by ±0.12 %, they
    // beat slowly.
    double phaseB = 0.37;
    float state = 0.0f;
    float state2 = 0.0f;
    float alpha = static_cast<float>(1.0 - std::exp(-2.0 * pi * 1100.0 / sampleRate));
    float left;
    float right;
    panGains(pan, left, right);
    for (long long i = 0; i < length + release; ++i) {
        double t = static_cast<double>(i) / sampleRate;
        phaseA += frequency * 1.0012 / sampleRate;
        phaseA -= std::floor(phaseA);
        phaseB += frequency * 0.9988 / sampleRate;
        phaseB -= std::floor(phaseB);
        // The sum of two phases in [0, 1), minus 1, falls in [-1, 1).
        float saw = static_cast<float>(phaseA + phaseB - 1.0);
        state += alpha * (saw - state);
        // Two cascaded one-pole low-passes at 1100 Hz give a steeper roll-off than one.
        state2 += alpha * (state - state2);
        // A 0.35 s fade-in; with the 0.45 s release, each bar's chord overlaps the next one.
        double envelope = std::min(1.0, t / 0.35);
        if (i >= length) {
            envelope *= 1.0 - static_cast<double>(i - length) / release;
        }
        float v = state2 * static_cast<float>(envelope) * gain;
        bus.add(start + i, v * left, v * right);
    }
}

// A plucked pulse wave.
void leadNote(Bus& bus, double at, int note, float pan, float gain) {
    long long start = frameAt(at);
    long long length = frameAt(0.2);
    double frequency = noteFrequency(note);
    double phase = 0.0;
    float state = 0.0f;
    float alpha = static_cast<float>(1.0 - std::exp(-2.0 * pi * 2600.0 / sampleRate));
    float left;
    float right;
    panGains(pan, left, right);
    for (long long i = 0; i < length; ++i) {
        double t = static_cast<double>(i) / sampleRate;
        phase += frequency / sampleRate;
        phase -= std::floor(phase);
        // With a 0.3 duty cycle the low level -0.4286 makes the average zero: 0.3 × 1 + 0.7 ×
        // -0.4286 ≈ 0.
        float pulse = phase < 0.3 ? 1.0f : -0.4286f;
        state += alpha * (pulse - state);
        double envelope = std::min(1.0, t / 0.003) * std::exp(-t * 14.0);
        float v = state * static_cast<float>(envelope) * gain;
        bus.add(start + i, v * left, v * right);
    }
}

// Ping-pong echo of a dotted eighth.
void echo(Bus& bus) {
    // 0.375 s rounds to 16538 frames.
    long long delay = frameAt(0.75 * beatSeconds);
    std::vector<float>& s = bus.samples;
    // Each frame reads frames already updated, so repeats feed back, losing 0.38 each time and
    // swapping sides.
    for (long long i = delay; i < bus.frames; ++i) {
        size_t here = static_cast<size_t>(i) * 2;
        size_t there = static_cast<size_t>(i - delay) * 2;
        s[here] += 0.38f * s[there + 1];
        s[here + 1] += 0.38f * s[there];
    }
}

// Semitones above the root's upper octave: 12 is another octave and 7 a fifth.
const int bassPattern[8] = {0, 0, 12, 0, 0, 7, 12, 0};
// Indices 3 and 4 wrap to the chord's first two notes an octave higher, as computed below.
const int arpeggio[16] = {0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 4, 3, 2, 1, 2, 1};

}  // namespace

std::vector<float> synthesise(double seconds) {
    // Lengths beyond the piece are cut to pieceSeconds, and negative ones give zero frames.
    long long frames = std::max(0LL, frameAt(std::min(seconds, pieceSeconds)));
    Bus mix(frames);
    Bus lead(frames);
    double end = static_cast<double>(frames) / sampleRate;

    for (int bar = 0; bar < barCount; ++bar) {
        double barStart = bar * barSeconds;
        if (barStart >= end) {
            break;
        }
        const Section& section = sectionOf(bar);
        const int step = bar % 4;
        const Chord& chord = section.bridge ? *bridgeProgression[step] : *mainProgression[step];
        // Hits use offsets 1 and 3 (snares), 8 to 15 (hats) and 20 to 27 (roll), all below 64, so
        // no two hits in the piece share a seed.
        uint32_t seed = static_cast<uint32_t>(bar) * 64u;

        if (section.parts & Pad) {
            for (int v = 0; v < 3; ++v) {
                // The three pad voices sit at pans -0.6, 0 and 0.6.
                padNote(mix, barStart, barSeconds, chord.notes[v], -0.6f + 0.6f * v, 0.07f);
            }
        }
        if (section.parts & Bass) {
            for (int step = 0; step < 8; ++step) {
                // Eighth notes, 0.25 s apart, each lasting 0.21 s plus its release.
                double at = barStart + step * beatSeconds / 2;
                bassNote(mix, at, 0.21, chord.root + 12 + bassPattern[step], 0.22f);
            }
        }
        if (section.parts & HalfBass) {
            bassNote(mix, barStart, 0.95, chord.root + 12, 0.2f);
            // Half-bar notes, the second one an octave higher and quieter.
            bassNote(mix, barStart + 2 * beatSeconds, 0.95, chord.root + 24, 0.16f);
        }
        for (int beat = 0; beat < 4; ++beat) {
            double at = barStart + beat * beatSeconds;
            if (section.parts & Kick) {
                kick(mix, at, 0.55f);
                // A pushed kick before the last beat of every other bar.
                if (beat == 2 && bar % 2 == 1) {
                    // This lands 1.375 s into odd bars only.
                    kick(mix, at + 0.75 * beatSeconds, 0.4f);
                }
            }
            if ((section.parts & Snare) && (beat == 1 || beat == 3)) {
                snare(mix, at, seed + beat, 0.32f);
            }
            if (section.parts & Hats) {
                hat(mix, at, seed + 8 + beat * 2, false, 0.12f);
                // The offbeat hat is open only on the last offbeat of each four-bar group.
                hat(mix, at + beatSeconds / 2, seed + 9 + beat * 2, bar % 4 == 3 && beat == 3,
                    0.09f);
            }
        }
        // A snare roll into each chorus.
        if ((section.parts & Snare) && (bar == 23 || bar == 63)) {
            // Eight sixteenths over the last two beats of bars 23 and 63, just before the choruses
            // at 24 and 64, rising in gain from 0.12 to 0.295.
            for (int step = 0; step < 8; ++step) {
                snare(mix, barStart + 2 * beatSeconds + step * beatSeconds / 4, seed + 20 + step,
                      0.12f + 0.025f * step);
            }
        }
        if (section.parts & Lead) {
            for (int step = 0; step < 16; ++step) {
                int index = arpeggio[step];
                // In the first bar (am), index 4 gives notes[1] + 24 = 84, and index 0 gives 57 +
                // 12 = 69.
                int note = chord.notes[index % 3] + 12 * (1 + index / 3);
                float pan = (step % 2 == 0) ? -0.3f : 0.3f;
                leadNote(lead, barStart + step * beatSeconds / 4, note, pan, 0.075f);
            }
        }
    }
    // Applied after every lead note is placed, so each one's echoes are included.
    echo(lead);

    // A 5 s render fades over 0.5 s; the full piece fades over 1 s.
    double fadeSeconds = std::min(1.0, end * 0.1);
    long long fadeFrames = frameAt(fadeSeconds);
    // The outro's last three bars fade to silence.
    double outroStart = 82 * barSeconds;
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    for (long long i = 0; i < frames; ++i) {
        double t = static_cast<double>(i) / sampleRate;
        double gain = 1.0;
        if (t > outroStart) {
            // outroStart is 164 s, so the gain falls linearly from 1 to 0 at 170 s.
            gain = std::max(0.0, 1.0 - (t - outroStart) / (pieceSeconds - outroStart));
        }
        // When fadeFrames is 0 this test never holds, so the division below cannot be by zero.
        if (i >= frames - fadeFrames) {
            gain *= static_cast<double>(frames - i) / fadeFrames;
        }
        for (int c = 0; c < 2; ++c) {
            size_t k = static_cast<size_t>(i) * 2 + c;
            // The 0.75 leaves headroom for the summed voices before the clamp.
            float x = (mix.samples[k] + lead.samples[k]) * 0.75f * static_cast<float>(gain);
            x = std::max(-1.0f, std::min(1.0f, x));
            // The curve has slope 1.5 at 0 and flattens at ±1; 0.5 becomes 0.6875.
            out[k] = 1.5f * x - 0.5f * x * x * x;  // soft saturation, peaks at 1
        }
    }
    return out;
}

std::vector<int16_t> toPCM16(const std::vector<float>& samples) {
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // 1.0 becomes 32767 and -1.0 becomes -32767, so -32768 only comes from inputs below -1.
        long v = std::lround(samples[i] * 32767.0f);
        pcm[i] = static_cast<int16_t>(std::max(-32768L, std::min(32767L, v)));
    }
    return pcm;
}

}  // namespace musicgen
