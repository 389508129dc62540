// Independent references for the road: its transform nodes rebuilt with GLM in
// double precision from the expressions of time, and world-space boxes from
// the eight corners of each object box.
#pragma once

#include <vrex/VectorMath.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace roadref {

constexpr double kDegree = 0.0174532;

// Rotation X first, then Y, then Z, after the scale; then the translation.
inline glm::dmat4 node(glm::dvec3 t, glm::dvec3 r, glm::dvec3 s) {
    glm::dmat4 m = glm::translate(glm::dmat4(1.0), t);
    m = glm::rotate(m, r.z, glm::dvec3(0, 0, 1));
    m = glm::rotate(m, r.y, glm::dvec3(0, 1, 0));
    m = glm::rotate(m, r.x, glm::dvec3(1, 0, 0));
    return glm::scale(m, s);
}

inline glm::dmat4 columns(glm::dvec3 c0, glm::dvec3 c1, glm::dvec3 c2, glm::dvec3 c3) {
    return glm::dmat4(glm::dvec4(c0, 0), glm::dvec4(c1, 0), glm::dvec4(c2, 0), glm::dvec4(c3, 1));
}

inline double frac(double x) { return x - std::floor(x); }

// The sign's period number and side for the time t.
struct Period {
    double u, n, s;
};

inline Period period(double t) {
    double u = (t - 0.2) / 5.0;
    double f = frac(0.5 * u) - 0.5;
    return {u, std::floor(u), f > 0 ? 1.0 : f < 0 ? -1.0 : 0.0};
}

inline glm::dmat4 camera(double t) {
    double w = std::sin(0.62832 * t);
    return node({-0.1 * w, 1.2915, 1.63215}, {-0.733012, 10 * w * kDegree, 0}, {1, 1, 1});
}

inline glm::dmat4 segment(double t, int k) {
    return node({0, 0, 4 * frac(0.3 * t + 0.25 * k) - 2.5}, {0, 0, 0}, {1, 1, 1});
}

inline glm::dmat4 quad(double t) {
    glm::dmat4 carrier = columns({1, 0, 0}, {0, 0.743162, 0.669111}, {0, -0.669111, 0.743162},
                                 {0, 0.132301, -2.07711});
    double p = 0.2 * std::cos(1.2566 * t) + 1.1;
    return camera(t) * carrier *
           node({0, -0.726665, -1.43711}, {0, 10 * t * kDegree, 0}, {p, 1, p});
}

// The sign with an explicit side s and ramp position f = frac(u).
inline glm::dmat4 signAt(double t, double s, double f) {
    return node({0.6 * s, 0.340054, (5 * f - 2.5) * 1.2},
                {(90 * s + 90) * kDegree, 0, (90 + 120 * s) * kDegree},
                {0.3 * frac(2.33333 * t) + 1, 1, 1});
}

inline glm::dmat4 sign(double t) {
    Period p = period(t);
    return signAt(t, p.s, frac(p.u));
}

// World-space bounds of boxes under matrices, from their corners.
struct Bounds {
    glm::dvec3 lo{1e300}, hi{-1e300};

    void add(const glm::dmat4& world, glm::dvec3 center, glm::dvec3 size) {
        for (int corner = 0; corner < 8; ++corner) {
            glm::dvec3 p = center + 0.5 * size *
                                        glm::dvec3(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1,
                                                   corner & 4 ? 1 : -1);
            glm::dvec3 q = glm::dvec3(world * glm::dvec4(p, 1.0));
            lo = glm::min(lo, q);
            hi = glm::max(hi, q);
        }
    }
};

inline glm::dmat4 toGlm(const Matrix4& m) {
    glm::dmat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            r[c][row] = m.m[4 * c + row];
    return r;
}

// The largest elementwise difference.
inline double distance(const Matrix4& a, const glm::dmat4& b) {
    double d = 0;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            d = std::max(d, std::fabs(double(a.m[4 * c + row]) - b[c][row]));
    return d;
}

} // namespace roadref
