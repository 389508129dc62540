// Overlay curves of known keys (zero tangents), written over the curve region
// of a data file, so that tests can tell which curve drives which value.
#pragma once

#include <vrex/Curve.h>

#include <cstdint>
#include <cstring>
#include <vector>

struct KnownCurve {
    uint32_t keyTimes, keys;
    std::vector<float> times, values;
};

// Every curve's end values differ from the class's constants beyond its ends,
// so that a time on the wrong side of a bound shows; the camera stays close
// enough to its rest for the picture to fill the view.
inline const KnownCurve kKnownCurves[6] = {
    {0x17F696C, 0x17F6974, {150, 152}, {0.25f, 0.75f}},
    {0x17F698C, 0x17F6994, {150, 160}, {0.6f, 0.2f}},
    {0x17F69AC, 0x17F69C0, {0, 20, 50, 80, 106}, {0.011f, 0.012f, 0.013f, 0.014f, 0.015f}},
    {0x17F69FC, 0x17F6A10, {0, 20, 50, 80, 106}, {0.021f, 0.022f, 0.023f, 0.024f, 0.025f}},
    {0x17F6A4C, 0x17F6A60, {0, 20, 50, 80, 106}, {1.81f, 1.82f, 1.83f, 1.84f, 1.85f}},
    {0x17F6A9C, 0x17F6AC4, {10, 12, 50, 52, 58, 60, 97, 99, 104, 106},
     {0.3f, 0.01f, 0.02f, 0.5f, 0.0100001f, 0.7f, 0.8f, 0.9f, 0.95f, 0.6f}},
};

// Fills the curve region of a data file with kKnownCurves (zero tangents).
inline void writeKnownCurves(unsigned char* file) {
    for (const KnownCurve& c : kKnownCurves) {
        std::vector<float> keys;
        for (float v : c.values)
            keys.insert(keys.end(), {0.0f, v, 0.0f});
        std::memcpy(file + c.keyTimes, c.times.data(), 4 * c.times.size());
        std::memcpy(file + c.keys, keys.data(), 4 * keys.size());
    }
}

inline float curveAt(const unsigned char* file, int k, float t) {
    const KnownCurve& c = kKnownCurves[k];
    return evaluateCurve(reinterpret_cast<const float*>(file + c.keyTimes),
                         reinterpret_cast<const float*>(file + c.keys), int(c.times.size()), t);
}

