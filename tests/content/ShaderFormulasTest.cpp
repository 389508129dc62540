// The 17 scene programs drawn with float textures into a small float
// framebuffer and compared, pixel by pixel, with a CPU model of their vertex
// and fragment formulas, far closer than one step of 8-bit colour.
//
// Each case draws one quad as two triangles, the first facing the viewer and
// the second facing away, with its own attributes, uniforms and small
// textures. The model transforms the corners, rasterises the two triangles at
// the pixel centres (perspective-correct interpolation of the varyings) and
// shades every covered pixel in double precision. Pixels whose outcome hangs
// on a rounding (a centre on a triangle edge, a nearest-filtered coordinate on
// a texel border, a step on its edge) are left out of the comparison.
//
// The model knows the programs only by their interface: attribute names by
// location, "_e", "_f", the sampler names by unit and the object-row array
// with the column each row holds. Only the GLSL texts come from the content.
#include "GLTestSupport.h"

#include "content/Shaders.h"

#include <vrex/Display.h>
#include <vrex/Log.h>
#include <vrex/OpenGL/GLFunctions.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

constexpr int kWidth = 24;
constexpr int kHeight = 24;
// Allowed difference per channel. Colours are read back as floats and, as an
// 8-bit buffer would store them, clamped to [0, 1] on both sides. With float
// textures and a float buffer the driver differs from the model only by its
// single-precision arithmetic (pow, normalize, the interpolation of the
// varyings): at most about 1e-5 in any case. The bound leaves room for another
// processor's code paths in the driver, some ten times that, and stays 40 times
// below one step of 8-bit colour (1/255), so that a constant off in its third
// digit shows.
constexpr double kTolerance = 1e-4;
const unsigned char kClear[4] = {26, 51, 77, 102};

// ---- small vector math in double ------------------------------------------

struct V2 {
    double x, y;
};
struct V3 {
    double x, y, z;
};
struct V4 {
    double x, y, z, w;
};

V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator*(V2 a, double s) { return {a.x * s, a.y * s}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator-(V3 a) { return {-a.x, -a.y, -a.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
V3 operator*(V3 a, V3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
V4 operator+(V4 a, V4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
V4 operator*(V4 a, double s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(V3 a) { return std::sqrt(dot(a, a)); }
V3 normalize(V3 a) { return a * (1.0 / length(a)); }
V3 xyz(V4 a) { return {a.x, a.y, a.z}; }
V3 splat(double s) { return {s, s, s}; }
double component(V4 a, int k) { return k == 0 ? a.x : k == 1 ? a.y : k == 2 ? a.z : a.w; }
// What the GPU receives: every uniform and attribute is a float.
double f32(double x) { return double(float(x)); }

// ---- the programs' interfaces ---------------------------------------------

enum class Fragment { F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16 };

struct ProgramModel {
    const char* label;
    const ProgramDesc* code; // only its two texts are used
    std::vector<const char*> attributes; // by location
    int vectors;                         // length of "_f"; 0 when "_f" is a sampler
    std::vector<const char*> samplers;   // by unit
    const char* rows;                    // the object-row array
    const char* columns;                 // per row: the column of view x world it holds
    int projectionOrder[4];              // the "_e" vector applied to c.x, c.y, c.z, c.w
    Fragment fragment;
};

const ProgramModel kPrograms[] = {
    {"mecha 0 mechtObjectA1:phong1", &mechaPrograms[0], {"_l", "_j", "_k", "_m"}, 9, {"_g", "_h"},
     "_i", "YZXYZXYZXT", {0, 1, 2, 3}, Fragment::F1},
    {"mecha 1 phong4", &mechaPrograms[1], {"_m", "_k", "_l", "_n"}, 9, {"_g", "_h", "_i"}, "_j",
     "XYZTXYZXYZ", {0, 1, 2, 3}, Fragment::F2},
    {"mecha 2 phong5", &mechaPrograms[2], {"_k", "_i", "_j"}, 9, {"_g"}, "_h", "XYZTXYZXYZ",
     {0, 1, 2, 3}, Fragment::F3},
    {"mecha 3 phong2", &mechaPrograms[3], {"_k", "_i", "_j"}, 9, {"_g"}, "_h", "XYZXYZTXYZ",
     {0, 1, 2, 3}, Fragment::F4},
    {"mecha 4 lambert4", &mechaPrograms[4], {"_j", "_h", "_i", "_k"}, 0, {"_f"}, "_g",
     "XYZXYZXYZT", {0, 1, 2, 3}, Fragment::F5},
    {"mecha 5 phong1", &mechaPrograms[5], {"_k", "_i", "_j"}, 9, {"_g"}, "_h", "XXYZTYZXYZ",
     {0, 1, 2, 3}, Fragment::F6},
    {"mecha 6 lambert3", &mechaPrograms[6], {"_j", "_h", "_i", "_k"}, 0, {"_f"}, "_g",
     "XYZTXYZXYZ", {0, 1, 2, 3}, Fragment::F5},
    {"mecha 7 phong3", &mechaPrograms[7], {"_n", "_l", "_m", "_o"}, 9, {"_g", "_h", "_i", "_j"},
     "_k", "XXYZXYZYZT", {0, 1, 2, 3}, Fragment::F7},
    {"overlay 0 surfaceShader1", &overlayPrograms[0], {"_i", "_j"}, 1, {"_g"}, "_h", "TXZY",
     {0, 1, 2, 3}, Fragment::F8},
    {"overlay 1 surfaceShader2", &overlayPrograms[1], {"_k", "_l"}, 4, {"_g", "_h", "_i"}, "_j",
     "ZYXT", {0, 1, 2, 3}, Fragment::F9},
    {"road 0 phong1", &roadPrograms[0], {"_k", "_i", "_j"}, 4, {"_g"}, "_h", "ZTYZXXYZXY",
     {0, 1, 2, 3}, Fragment::F10},
    {"road 1 surfaceShader1", &roadPrograms[1], {"_i", "_j"}, 1, {"_g"}, "_h", "XTYZ",
     {0, 1, 2, 3}, Fragment::F11},
    {"road 2 phong2", &roadPrograms[2], {"_k", "_i", "_j", "_l"}, 5, {"_g"}, "_h", "XYZTXYZXYZ",
     {1, 0, 2, 3}, Fragment::F12},
    {"tunnel 0 phong1", &tunnelPrograms[0], {"_m", "_k", "_l", "_n"}, 4, {"_g", "_h", "_i"}, "_j",
     "XYZXYZXYZT", {0, 1, 2, 3}, Fragment::F13},
    {"tunnel 1 phong2", &tunnelPrograms[1], {"_k", "_i", "_j"}, 7, {"_g"}, "_h", "XYZTXYZXYZ",
     {0, 1, 2, 3}, Fragment::F14},
    {"tunnel 2 transparent:phong5", &tunnelPrograms[2], {"_k", "_i", "_j"}, 7, {"_g"}, "_h",
     "XYZTXYZXYZ", {0, 1, 2, 3}, Fragment::F15},
    {"tunnel 3 mechtObjectA:phong1", &tunnelPrograms[3], {"_l", "_j", "_k", "_m"}, 7, {"_g", "_h"},
     "_i", "XYZXYZYZXT", {0, 1, 2, 3}, Fragment::F16},
};
constexpr int kProgramCount = int(sizeof kPrograms / sizeof kPrograms[0]);

// ---- textures ---------------------------------------------------------------

struct Texture {
    int size = 0; // square
    bool linear = false; // LINEAR with CLAMP_TO_EDGE, else NEAREST with REPEAT
    std::vector<unsigned char> rgba; // first stored row first
};

uint32_t nextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Colours between lo and hi, alpha anywhere from 64 to 255.
Texture colourTexture(uint32_t seed, int lo = 40, int hi = 230) {
    Texture t;
    t.size = 4;
    uint32_t state = seed * 7919u + 17u;
    for (int i = 0; i < 16; ++i) {
        for (int k = 0; k < 3; ++k)
            t.rgba.push_back((unsigned char)(lo + int(nextRandom(state) % uint32_t(hi - lo + 1))));
        t.rgba.push_back((unsigned char)(64 + nextRandom(state) % 192));
    }
    return t;
}

// Normals tilted up to about 35 degrees from +z, encoded as 0.5 + 0.5 k.
Texture normalMap(uint32_t seed) {
    Texture t;
    t.size = 4;
    uint32_t state = seed * 104729u + 5u;
    for (int i = 0; i < 16; ++i) {
        double x = (double(nextRandom(state) % 1001) / 1000.0 - 0.5) * 0.8;
        double y = (double(nextRandom(state) % 1001) / 1000.0 - 0.5) * 0.8;
        V3 k = normalize({x, y, 1.0});
        t.rgba.push_back((unsigned char)std::lround((k.x * 0.5 + 0.5) * 255.0));
        t.rgba.push_back((unsigned char)std::lround((k.y * 0.5 + 0.5) * 255.0));
        t.rgba.push_back((unsigned char)std::lround((k.z * 0.5 + 0.5) * 255.0));
        t.rgba.push_back((unsigned char)(100 + nextRandom(state) % 156));
    }
    return t;
}

// A bilinear environment: every change of the coordinate shows.
Texture environmentMap(uint32_t seed, int lo = 50, int hi = 200) {
    Texture t = colourTexture(seed, lo, hi);
    t.linear = true;
    return t;
}

// ---- cases --------------------------------------------------------------------

struct Case {
    const char* what;
    int program;
    std::vector<V4> material;      // "_f"
    std::vector<Texture> textures; // by unit
    V2 uvScale{1.0, 1.0};
    V2 uvOffset{0.0, 0.0};
    // The angle by which the back triangle's normal is turned away from the
    // front triangle's.
    double backTurn = 0.0;
};

// Lights in view space around the quad (which lies near z = -6), each with
// its own place and colour: the first far off near the eye's mirror direction,
// so that its highlight spreads over the quad without reaching its peak
// everywhere; the second within one unit of part of the quad, so that its
// attenuation reaches the cap there; the third off to one side.
const V4 kLightPosition[3] = {{5.06, -3.76, 1.99, 0.0}, {-0.24, -0.355, -5.34, 0.0}, {-0.7, 1.5, -3.4, 0.0}};
const V4 kLightColour[3] = {{8.0, 3.6, 1.5, 0.0}, {0.25, 0.9, 0.45, 0.0}, {0.6, 1.0, 3.0, 0.0}};
// Colours for the lights that are not attenuated.
const V4 kPlainColour[2] = {{0.55, 0.35, 0.1, 0.0}, {0.15, 0.45, 0.6, 0.0}};
// A reflection frame with three distinct, non-orthogonal columns.
const V4 kFrame[3] = {{0.8, 0.3, -0.2, 0.0}, {-0.25, 0.9, 0.35, 0.0}, {0.3, -0.4, 0.85, 0.0}};

V4 scaled(V4 v, double s) { return {v.x * s, v.y * s, v.z * s, v.w}; }

// The material vectors of a lit program: lights[i] = {position slot, colour
// slot} gets light i, frame[k] gets frame column k, every other slot a value
// nothing should read.
std::vector<V4> litMaterial(int count, std::vector<std::pair<int, int>> lights, std::vector<int> frame,
                            const V4* colours = kLightColour, double colourScale = 1.0) {
    std::vector<V4> f(size_t(count), V4{7.0, -5.0, 3.0, 0.0});
    for (size_t i = 0; i < lights.size(); ++i) {
        f[size_t(lights[i].first)] = kLightPosition[i];
        f[size_t(lights[i].second)] = scaled(colours[i], colourScale);
    }
    for (size_t k = 0; k < frame.size(); ++k)
        f[size_t(frame[k])] = kFrame[k];
    return f;
}

std::vector<Case> cases() {
    std::vector<Case> all;
    Texture normal = normalMap(1), normal2 = normalMap(2);
    Texture env = environmentMap(3), darkEnv = environmentMap(4, 20, 110);
    Texture colour = colourTexture(5), colour2 = colourTexture(6), colour3 = colourTexture(7);
    Texture dark = colourTexture(8, 10, 110), dark2 = colourTexture(9, 10, 110);

    all.push_back({"three attenuated lights, normal map, environment", 0,
                   litMaterial(9, {{2, 6}, {1, 7}, {0, 8}}, {5, 3, 4}, kLightColour, 1.0),
                   {normal, env}});
    all.push_back({"three lights, normal map, environment, added texture", 1,
                   litMaterial(9, {{2, 3}, {1, 4}, {0, 5}}, {6, 7, 8}, kLightColour, 0.9),
                   {normal2, darkEnv, dark}});
    all.push_back({"specular only over the environment", 2,
                   litMaterial(9, {{8, 3}, {7, 4}, {6, 5}}, {0, 1, 2}, kLightColour, 2.0), {darkEnv}});
    all.push_back({"three lights, environment", 3,
                   litMaterial(9, {{5, 6}, {4, 7}, {3, 8}}, {0, 1, 2}, kLightColour, 0.8), {env}});
    all.push_back({"colour texture, alpha 0", 4, {}, {colour}});
    all.push_back({"lit environment with a constant term", 5,
                   litMaterial(9, {{5, 0}, {4, 1}, {3, 2}}, {6, 7, 8}, kLightColour, 0.5),
                   {darkEnv}});
    all.push_back({"colour texture, alpha 0", 6, {}, {colour2}});
    all.push_back({"environment, normal map, colour and added textures", 7,
                   litMaterial(9, {{4, 0}, {3, 1}, {5, 2}}, {6, 7, 8}, kLightColour, 0.5),
                   {darkEnv, normal, dark, dark2}});
    all.push_back({"colour texture times a colour", 8, {{0.9, 0.55, 0.75, 0.6}}, {colour}});
    all.push_back({"picture and two layers, inside and outside the square", 9,
                   {{0.13, 0.27, 0.61, 0.08}, {0.75, 0.35, 0.45, 0.9}, {5.0, 5.0, 5.0, 5.0},
                    {-4.0, 3.0, 2.0, 1.0}},
                   {colour, dark, dark2}});
    all.push_back({"picture and two layers over a wider coordinate range", 9,
                   {{0.41, 0.05, 0.22, 0.71}, {0.55, 0.9, 0.3, 0.2}, {5.0, 5.0, 5.0, 5.0},
                    {-4.0, 3.0, 2.0, 1.0}},
                   {colour3, dark2, dark}, {2.6, 2.4}, {-0.7, -0.5}});
    all.push_back({"two plain lights, frame-free environment", 10,
                   litMaterial(4, {{3, 0}, {2, 1}}, {}, kPlainColour, 2.0), {darkEnv}});
    all.push_back({"colour texture times a brightness", 11, {{0.8, 0.3, 0.2, 0.1}}, {colour3}});
    all.push_back({"mask with scrolled coordinates, two plain lights", 12,
                   [] {
                       std::vector<V4> f = litMaterial(5, {{4, 1}, {3, 2}}, {}, kPlainColour, 0.8);
                       f[0] = {0.31, -0.17, 9.0, 9.0};
                       return f;
                   }(),
                   {colour2}});
    // Large coordinates make the two small coefficients of the mask's
    // coordinates move it by a good part of a texel.
    all.push_back({"mask at large coordinates", 12,
                   [] {
                       std::vector<V4> f = litMaterial(5, {{4, 1}, {3, 2}}, {}, kPlainColour, 0.8);
                       f[0] = {0.07, 0.11, 9.0, 9.0};
                       return f;
                   }(),
                   {colour2}, {3000.0, 0.0}, {7000.0, 40000.0}});
    all.push_back({"two lights, colour, normal map and specular colour at twice the coordinate", 13,
                   litMaterial(4, {{3, 0}, {2, 1}}, {}, kLightColour, 0.9), {colour, normal, colour3}});
    all.push_back({"two lights, environment", 14,
                   litMaterial(7, {{3, 0}, {2, 1}}, {4, 5, 6}, kLightColour, 0.9), {env}});
    all.push_back({"specular only over the environment", 15,
                   litMaterial(7, {{5, 6}, {4, 0}}, {1, 2, 3}, kLightColour, 2.0), {darkEnv}});
    all.push_back({"two lights, normal map, environment", 16,
                   litMaterial(7, {{3, 0}, {2, 1}}, {4, 5, 6}, kLightColour, 0.9), {env, normal2}});
    // Every lit case once more with the back face turned away from some
    // lights.
    size_t count = all.size();
    for (size_t i = 0; i < count; ++i) {
        Fragment which = kPrograms[all[i].program].fragment;
        if (which == Fragment::F5 || which == Fragment::F8 || which == Fragment::F9 ||
            which == Fragment::F11)
            continue;
        Case turned = all[i];
        turned.backTurn = 1.2;
        all.push_back(turned);
    }
    return all;
}

// ---- geometry -------------------------------------------------------------------

// View x world: distinct columns and a translation.
const V3 kColumnX{0.85, 0.22, -0.12};
const V3 kColumnY{-0.18, 0.9, 0.26};
const V3 kColumnZ{0.14, -0.31, 1.05};
const V3 kColumnT{0.12, -0.08, -6.0};

// The four "_e" vectors as uploaded, a perspective projection with every
// component distinct.
const V4 kProjection[4] = {{4.6, 0.15, 0.03, 0.04},
                           {-0.12, 4.3, -0.02, -0.03},
                           {0.08, -0.05, -0.45, -1.0},
                           {-0.04, 0.06, -0.7, 0.15}};

// The "_e" vectors as a class stores them for the program: the vector that
// the text applies to c.x holds the projection's first column, and so on.
std::vector<V4> projectionBlock(const ProgramModel& m) {
    std::vector<V4> block(4);
    for (int k = 0; k < 4; ++k)
        block[size_t(m.projectionOrder[k])] = kProjection[k];
    return block;
}

// The fourth value of every row, which no text should read.
constexpr double kRowW = 0.37;

struct Corner {
    V3 position, a, b;
    V2 uv;
};

// The quad's corners, lower left, lower right, upper right, upper left on the
// screen. Vector A runs roughly up the quad and B across it, so B' x A'
// points to the viewer.
const Corner kCorners[4] = {
    {{-1.0, -0.9, 0.25}, {0.1, 1.0, 0.2}, {1.0, 0.05, -0.3}, {-0.15, -0.1}},
    {{1.05, -1.0, -0.15}, {-0.05, 0.95, -0.1}, {0.9, -0.1, 0.2}, {1.1, -0.05}},
    {{0.95, 1.0, 0.35}, {0.15, 1.05, 0.05}, {1.05, 0.2, 0.1}, {1.2, 1.15}},
    {{-1.1, 0.95, -0.05}, {-0.1, 0.9, -0.25}, {0.95, -0.15, -0.2}, {-0.05, 1.1}},
};

struct Vertex {
    float a[3], position[3], b[3], uv[2];
};

// Two triangles: (0, 1, 2) facing the viewer, (0, 3, 2) facing away. The
// second one has B reversed, so that its lit side faces the lights too, and
// turned about A by the case's angle.
std::vector<Vertex> quadVertices(const Case& cs) {
    const int order[6] = {0, 1, 2, 0, 3, 2};
    std::vector<Vertex> v;
    for (int i = 0; i < 6; ++i) {
        const Corner& k = kCorners[order[i]];
        V3 b = k.b;
        if (i >= 3) {
            V3 w = normalize(cross(k.b, k.a)) * length(k.b);
            b = -(k.b * std::cos(cs.backTurn) + w * std::sin(cs.backTurn));
        }
        V2 uv{k.uv.x * cs.uvScale.x + cs.uvOffset.x, k.uv.y * cs.uvScale.y + cs.uvOffset.y};
        v.push_back(Vertex{{float(k.a.x), float(k.a.y), float(k.a.z)},
                           {float(k.position.x), float(k.position.y), float(k.position.z)},
                           {float(b.x), float(b.y), float(b.z)},
                           {float(uv.x), float(uv.y)}});
    }
    return v;
}

// ---- the CPU model --------------------------------------------------------------

V3 columnOf(char c) {
    switch (c) {
    case 'X': return kColumnX;
    case 'Y': return kColumnY;
    case 'Z': return kColumnZ;
    default: return kColumnT;
    }
}

V3 toVec3(const float* f) { return {f[0], f[1], f[2]}; }
V3 f32(V3 v) { return {f32(v.x), f32(v.y), f32(v.z)}; }
V4 f32(V4 v) { return {f32(v.x), f32(v.y), f32(v.z), f32(v.w)}; }

// What the vertex text hands on: c, n, B' and uv, and the clip position.
struct Varyings {
    V4 clip;
    V3 c, n, b;
    V2 uv;
};

Varyings vertexModel(const ProgramModel& m, const Vertex& v) {
    V3 X = f32(kColumnX), Y = f32(kColumnY), Z = f32(kColumnZ), T = f32(kColumnT);
    V3 p = toVec3(v.position), a = toVec3(v.a), b = toVec3(v.b);
    Varyings out;
    out.c = X * p.x + Y * p.y + Z * p.z + T;
    V3 bp = X * b.x + Y * b.y + Z * b.z;
    V3 ap = X * a.x + Y * a.y + Z * a.z;
    out.b = bp;
    out.n = cross(bp, ap);
    out.uv = {v.uv[0], v.uv[1]};
    V4 c4{out.c.x, out.c.y, out.c.z, 1.0};
    std::vector<V4> e = projectionBlock(m);
    V4 clip{0, 0, 0, 0};
    for (int k = 0; k < 4; ++k)
        clip = clip + f32(e[size_t(m.projectionOrder[k])]) * component(c4, k);
    out.clip = clip;
    return out;
}

// One fragment's inputs and the lookups it makes.
struct Shade {
    const Case& cs;
    const std::vector<V4>& f;
    V3 c, n, b;
    V2 uv;
    double s; // 1 on the front face, -1 on the back face
    bool uncertain = false;

    // The texture lookup at st: sampled at (st.x, 1 - st.y).
    V4 lookup(int unit, V2 st) {
        const Texture& t = cs.textures[size_t(unit)];
        double u = st.x, w = 1.0 - st.y;
        auto texel = [&](int i, int j) {
            const unsigned char* p = &t.rgba[size_t(4 * (j * t.size + i))];
            return V4{p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
        };
        if (!t.linear) {
            auto index = [&](double x) {
                double texels = (x - std::floor(x)) * t.size;
                double border = texels - std::round(texels);
                if (std::fabs(border) < 0.03)
                    uncertain = true;
                return std::min(t.size - 1, int(std::floor(texels)));
            };
            int i = index(u), j = index(w);
            return texel(i, j);
        }
        double x = u * t.size - 0.5, y = w * t.size - 0.5;
        double fx = std::floor(x), fy = std::floor(y);
        double ax = x - fx, ay = y - fy;
        auto clampIndex = [&](double i) { return std::max(0, std::min(t.size - 1, int(i))); };
        int i0 = clampIndex(fx), i1 = clampIndex(fx + 1), j0 = clampIndex(fy), j1 = clampIndex(fy + 1);
        return (texel(i0, j0) * (1 - ax) + texel(i1, j0) * ax) * (1 - ay) +
               (texel(i0, j1) * (1 - ax) + texel(i1, j1) * ax) * ay;
    }
    V3 rgb(int unit, V2 st) { return xyz(lookup(unit, st)); }
    V3 fv(int k) const { return xyz(f[size_t(k)]); }

    V3 eye() const { return -normalize(c); }
    V3 plainNormal() const { return normalize(n) * s; }
    V3 mappedNormal(int unit, V2 st) {
        V3 k = rgb(unit, st) * 2.0 - splat(1.0);
        V3 ng = normalize(n), bt = normalize(b);
        return normalize(ng * (s * k.z) + bt * k.x + cross(ng, bt) * k.y);
    }
    static V3 reflection(V3 v, V3 nn) { return -(v - nn * (2.0 * dot(v, nn))); }
    // The sphere-map coordinate of R in the frame (m0, m1, m2).
    static V2 sphere(V3 r, V3 m0, V3 m1, V3 m2) {
        V3 q = normalize(m0 * r.x + m1 * r.y + m2 * r.z + V3{0, 0, 1});
        return {q.x * 0.5 + 0.5, q.y * 0.5 + 0.5};
    }
    V2 sphere(V3 r, int m0, int m1, int m2) const { return sphere(r, fv(m0), fv(m1), fv(m2)); }

    struct Sums {
        V3 diffuse, specular;
    };
    // Lights given as {position slot, colour slot}.
    Sums lights(V3 nn, V3 v, std::initializer_list<std::pair<int, int>> pairs, bool attenuated,
                double exponent) const {
        Sums sums{{0, 0, 0}, {0, 0, 0}};
        for (auto [position, colourSlot] : pairs) {
            V3 d = fv(position) - c;
            double r = 1.0 / length(d);
            V3 l = d * r;
            V3 colour = attenuated ? fv(colourSlot) * std::min(r, 1.0) : fv(colourSlot);
            sums.diffuse = sums.diffuse + colour * std::max(dot(nn, l), 0.0);
            V3 rl = -l - nn * (2.0 * dot(-l, nn));
            sums.specular = sums.specular + colour * std::pow(std::max(dot(rl, v), 0.0), exponent);
        }
        return sums;
    }
};

V4 opaque(V3 rgb) { return {rgb.x, rgb.y, rgb.z, 1.0}; }

// The fragment texts.
V4 fragmentModel(Fragment which, Shade& p) {
    const V2 uv = p.uv;
    switch (which) {
    case Fragment::F1: {
        V3 v = p.eye(), n = p.mappedNormal(0, uv);
        V3 env = p.rgb(1, p.sphere(Shade::reflection(v, n), 5, 3, 4));
        auto l = p.lights(n, v, {{2, 6}, {1, 7}, {0, 8}}, true, 30.0);
        return opaque(env * l.diffuse * 0.8 + l.specular * V3{0.529412, 0.866506, 1.0});
    }
    case Fragment::F2: {
        V3 v = p.eye(), n = p.mappedNormal(0, uv);
        V3 env = p.rgb(1, p.sphere(Shade::reflection(v, n), 6, 7, 8));
        auto l = p.lights(n, v, {{2, 3}, {1, 4}, {0, 5}}, true, 60.0);
        return opaque(env * l.diffuse * 0.8 + l.specular * V3{1.0, 0.361582, 0.0784314} + p.rgb(2, uv));
    }
    case Fragment::F3: {
        V3 v = p.eye(), n = p.plainNormal();
        V3 env = p.rgb(0, p.sphere(Shade::reflection(v, n), 0, 1, 2));
        auto l = p.lights(n, v, {{8, 3}, {7, 4}, {6, 5}}, true, 7.19434);
        V3 rgb = l.specular * V3{0.0, 0.799809, 1.0} * 0.505303 + env;
        return {rgb.x, rgb.y, rgb.z, 0.505303};
    }
    case Fragment::F4: {
        V3 v = p.eye(), n = p.plainNormal();
        V3 env = p.rgb(0, p.sphere(Shade::reflection(v, n), 0, 1, 2));
        auto l = p.lights(n, v, {{5, 6}, {4, 7}, {3, 8}}, true, 72.2968);
        return opaque(env * l.diffuse * 0.8 + l.specular * V3{0.0, 0.438499, 1.0});
    }
    case Fragment::F5: {
        V3 t = p.rgb(0, uv);
        return {t.x, t.y, t.z, 0.0};
    }
    case Fragment::F6: {
        V3 v = p.eye(), n = p.plainNormal();
        V3 env = p.rgb(0, p.sphere(Shade::reflection(v, n), 6, 7, 8));
        auto l = p.lights(n, v, {{5, 0}, {4, 1}, {3, 2}}, true, 11.3498);
        V3 rgb = (env * (l.diffuse * 0.8 + V3{0.254901, 0.904791, 1.0}) +
                  l.specular * V3{1.0, 0.607181, 0.0}) * 0.650172 +
                 V3{0.125902, 0.28336, 0.356893};
        return {rgb.x, rgb.y, rgb.z, 0.650172};
    }
    case Fragment::F7: {
        V3 v = p.eye(), n = p.mappedNormal(1, uv);
        V3 env = p.rgb(0, p.sphere(Shade::reflection(v, n), 6, 7, 8));
        auto l = p.lights(n, v, {{4, 0}, {3, 1}, {5, 2}}, true, 30.0);
        return opaque(env * (p.rgb(2, uv) + l.diffuse * 0.8) +
                      l.specular * V3{0.529412, 0.866506, 1.0} + p.rgb(3, uv));
    }
    case Fragment::F8: {
        V3 t = p.rgb(0, uv) * p.fv(0);
        return {t.x, t.y, t.z, p.f[0].w};
    }
    case Fragment::F9: {
        // inside: 1 in the unit square, borders included.
        auto border = [&](double x) {
            if (std::fabs(x) < 1e-3 || std::fabs(x - 1.0) < 1e-3)
                p.uncertain = true;
        };
        border(uv.x);
        border(uv.y);
        double inside = (uv.x >= 0.0 && uv.x <= 1.0 && uv.y >= 0.0 && uv.y <= 1.0) ? 1.0 : 0.0;
        V4 f0 = p.f[0], f1 = p.f[1];
        V3 picture = p.rgb(0, uv);
        V3 d = (picture * inside + splat(1.0 - inside) - splat(1.0)) * f1.x + splat(1.0);
        V3 layer2 = p.rgb(2, V2{uv.x, -0.3 * uv.y} + V2{f0.z, f0.w}) * 0.7;
        V3 layer1 = p.rgb(1, V2{uv.x, 0.3 * uv.y} + V2{f0.x, f0.y}) * 0.5 * f1.y;
        V3 h = layer2 + layer1;
        V3 rgb = h * (splat(1.0) - d);
        return {rgb.x, rgb.y, rgb.z, 1.0 - d.x * f1.z};
    }
    case Fragment::F10: {
        V3 v = p.eye(), n = p.plainNormal();
        V3 r = Shade::reflection(v, n);
        V3 q = normalize(r + V3{0, 0, 1});
        V3 env = p.rgb(0, {q.x * 0.5 + 0.5, q.y * 0.5 + 0.5});
        auto l = p.lights(n, v, {{3, 0}, {2, 1}}, false, 20.0);
        return opaque(l.diffuse * 0.8 * V3{0.0, 0.0602855, 0.196078} + l.specular * 0.5 + env);
    }
    case Fragment::F11: {
        V3 t = (p.rgb(0, uv) - splat(0.0)) * p.f[0].x;
        return opaque(t);
    }
    case Fragment::F12: {
        V4 f0 = p.f[0];
        V2 st = V2{6.27438e-6, -0.125} * uv.x + V2{1.0, 7.84298e-7} * uv.y + V2{f0.x, f0.y};
        double m = 1.0 - p.lookup(0, st).x;
        V3 v = p.eye(), n = p.plainNormal();
        auto l = p.lights(n, v, {{4, 1}, {3, 2}}, false, 63.3495);
        V3 rgb = (l.diffuse * 0.8 * 0.63415 + l.specular) * m;
        return {rgb.x, rgb.y, rgb.z, m};
    }
    case Fragment::F13: {
        V2 st = uv * 2.0;
        V3 v = p.eye(), n = p.mappedNormal(1, st);
        auto l = p.lights(n, v, {{3, 0}, {2, 1}}, true, 5.0);
        return opaque(p.rgb(0, st) * l.diffuse * 0.8 + p.rgb(2, st) * l.specular);
    }
    case Fragment::F14: {
        V3 v = p.eye(), n = p.plainNormal();
        V3 env = p.rgb(0, p.sphere(Shade::reflection(v, n), 4, 5, 6));
        auto l = p.lights(n, v, {{3, 0}, {2, 1}}, true, 20.0);
        return opaque(env * l.diffuse * 0.8 + l.specular * 0.5);
    }
    case Fragment::F15: {
        V3 v = p.eye(), n = p.plainNormal();
        V3 env = p.rgb(0, p.sphere(Shade::reflection(v, n), 1, 2, 3));
        auto l = p.lights(n, v, {{5, 6}, {4, 0}}, true, 7.19434);
        V3 rgb = l.specular * V3{0.0, 0.799809, 1.0} * 0.505303 + env;
        return {rgb.x, rgb.y, rgb.z, 0.505303};
    }
    case Fragment::F16: {
        V3 v = p.eye(), n = p.mappedNormal(1, uv);
        V3 env = p.rgb(0, p.sphere(Shade::reflection(v, n), 4, 5, 6));
        auto l = p.lights(n, v, {{3, 0}, {2, 1}}, true, 10.3109);
        return opaque(env * l.diffuse * 0.8 + l.specular * V3{0.529412, 0.866506, 1.0});
    }
    }
    return {0, 0, 0, 0};
}

// The expected framebuffer: per pixel the colour, or nothing when the pixel
// is left out.
struct Expected {
    bool compared = false;
    bool covered = false;
    double rgba[4] = {0, 0, 0, 0};
};

std::vector<Expected> modelFrame(const Case& cs, const std::vector<Vertex>& vertices) {
    const ProgramModel& m = kPrograms[cs.program];
    std::vector<V4> f;
    for (const V4& v : cs.material)
        f.push_back(f32(v));
    std::vector<Varyings> out;
    for (const Vertex& v : vertices)
        out.push_back(vertexModel(m, v));
    std::vector<Expected> frame(size_t(kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            Expected& e = frame[size_t(y * kWidth + x)];
            e.compared = true;
            for (int k = 0; k < 4; ++k)
                e.rgba[k] = kClear[k] / 255.0;
            V2 centre{x + 0.5, y + 0.5};
            for (size_t t = 0; t < vertices.size(); t += 3) {
                V2 w[3];
                for (int i = 0; i < 3; ++i) {
                    const V4& clip = out[t + size_t(i)].clip;
                    w[i] = {(clip.x / clip.w * 0.5 + 0.5) * kWidth, (clip.y / clip.w * 0.5 + 0.5) * kHeight};
                }
                double area = (w[1].x - w[0].x) * (w[2].y - w[0].y) - (w[2].x - w[0].x) * (w[1].y - w[0].y);
                double lambda[3];
                bool inside = true, onEdge = false;
                for (int i = 0; i < 3; ++i) {
                    V2 p0 = w[(i + 1) % 3], p1 = w[(i + 2) % 3];
                    double edge = (p1.x - p0.x) * (centre.y - p0.y) - (centre.x - p0.x) * (p1.y - p0.y);
                    double len = std::hypot(p1.x - p0.x, p1.y - p0.y);
                    lambda[i] = edge / area;
                    if (std::fabs(edge) / len < 0.05)
                        onEdge = true;
                    if (lambda[i] < 0)
                        inside = false;
                }
                if (onEdge)
                    e.compared = false;
                if (!inside || onEdge)
                    continue;
                double weight[3], sum = 0;
                for (int i = 0; i < 3; ++i) {
                    weight[i] = lambda[i] / out[t + size_t(i)].clip.w;
                    sum += weight[i];
                }
                Varyings at{{0, 0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0}};
                for (int i = 0; i < 3; ++i) {
                    const Varyings& o = out[t + size_t(i)];
                    double k = weight[i] / sum;
                    at.c = at.c + o.c * k;
                    at.n = at.n + o.n * k;
                    at.b = at.b + o.b * k;
                    at.uv = at.uv + o.uv * k;
                }
                Shade shade{cs, f, at.c, at.n, at.b, at.uv, area > 0 ? 1.0 : -1.0};
                V4 colour = fragmentModel(m.fragment, shade);
                if (shade.uncertain)
                    e.compared = false;
                e.covered = true;
                const double c[4] = {colour.x, colour.y, colour.z, colour.w};
                for (int k = 0; k < 4; ++k)
                    e.rgba[k] = std::clamp(c[k], 0.0, 1.0);
            }
        }
    }
    return frame;
}

// ---- GL -------------------------------------------------------------------------

struct FramebufferFunctions {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = glxFunction<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = glxFunction<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers =
        glxFunction<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer =
        glxFunction<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage =
        glxFunction<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer =
        glxFunction<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus =
        glxFunction<PFNGLCHECKFRAMEBUFFERSTATUSPROC>("glCheckFramebufferStatus");
};

// A window for the context and a framebuffer of kWidth x kHeight with a
// 32-bit float per channel, so that colours come back neither rounded to 8 bits
// nor clamped.
class FormulaEnvironment : public WindowEnvironment {
public:
    FormulaEnvironment() : WindowEnvironment("shader formulas", 64, 64) {}
    void SetUp() override {
        WindowEnvironment::SetUp();
        if (::testing::Test::HasFatalFailure())
            return;
        FramebufferFunctions fb;
        GLuint framebuffer = 0, colour = 0;
        fb.genFramebuffers(1, &framebuffer);
        fb.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        fb.genRenderbuffers(1, &colour);
        fb.bindRenderbuffer(GL_RENDERBUFFER, colour);
        fb.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA32F, kWidth, kHeight);
        fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        ASSERT_EQ(fb.checkFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, kWidth, kHeight);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DITHER);
    }
};

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new FormulaEnvironment);

std::string shaderLog(GLuint shader) {
    char text[4096] = {0};
    glGetShaderInfoLog(shader, sizeof text, nullptr, text);
    return text;
}

// The program built from the content's texts with the attribute locations
// bound by name; 0 when a text does not compile or the program does not link.
GLuint buildProgram(const ProgramModel& m, std::string& error) {
    GLuint shaders[2] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
    const char* texts[2] = {m.code->vertexSource, m.code->fragmentSource};
    GLuint program = glCreateProgram();
    for (int i = 0; i < 2; ++i) {
        glShaderSource(shaders[i], 1, &texts[i], nullptr);
        glCompileShader(shaders[i]);
        GLint ok = 0;
        glGetShaderiv(shaders[i], GL_COMPILE_STATUS, &ok);
        if (!ok)
            error += shaderLog(shaders[i]);
        glAttachShader(program, shaders[i]);
    }
    for (size_t i = 0; i < m.attributes.size(); ++i)
        glBindAttribLocation(program, GLuint(i), m.attributes[i]);
    glLinkProgram(program);
    glDeleteShader(shaders[0]);
    glDeleteShader(shaders[1]);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char text[4096] = {0};
        glGetProgramInfoLog(program, sizeof text, nullptr, text);
        error += text;
    }
    if (!error.empty()) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

GLuint makeTexture(const Texture& t) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Stored as floats (the same values, k / 255), so that the driver filters
    // them in float; 8-bit texels it filters in 8-bit fixed point, weights and
    // result, which leaves the colours drawn here up to about 0.004 off.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, t.size, t.size, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
    GLint filter = t.linear ? GL_LINEAR : GL_NEAREST;
    GLint wrap = t.linear ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return name;
}

void uploadVectors(GLuint program, const char* name, const std::vector<V4>& vectors) {
    std::vector<float> values;
    for (const V4& v : vectors)
        for (int k = 0; k < 4; ++k)
            values.push_back(float(component(v, k)));
    glUniform4fv(glGetUniformLocation(program, name), GLsizei(vectors.size()), values.data());
}

// Draws the case and returns the framebuffer's RGBA values.
std::vector<float> drawCase(const Case& cs, GLuint program, const std::vector<Vertex>& vertices) {
    const ProgramModel& m = kPrograms[cs.program];
    glClearColor(kClear[0] / 255.0f, kClear[1] / 255.0f, kClear[2] / 255.0f, kClear[3] / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    uploadVectors(program, "_e", projectionBlock(m));
    if (m.vectors > 0)
        uploadVectors(program, "_f", cs.material);
    std::vector<V4> rows;
    for (const char* c = m.columns; *c; ++c) {
        V3 column = columnOf(*c);
        rows.push_back({column.x, column.y, column.z, kRowW});
    }
    uploadVectors(program, m.rows, rows);
    std::vector<GLuint> textures;
    for (size_t unit = 0; unit < m.samplers.size(); ++unit) {
        glUniform1i(glGetUniformLocation(program, m.samplers[unit]), GLint(unit));
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        textures.push_back(makeTexture(cs.textures[unit]));
    }
    glActiveTexture(GL_TEXTURE0);
    const GLsizei stride = sizeof(Vertex);
    const Vertex* v = vertices.data();
    if (m.attributes.size() == 2) {
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, v->position);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, v->uv);
    } else {
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, v->a);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, v->position);
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, v->b);
        if (m.attributes.size() == 4)
            glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, v->uv);
    }
    for (size_t i = 0; i < m.attributes.size(); ++i)
        glEnableVertexAttribArray(GLuint(i));
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
    for (size_t i = 0; i < m.attributes.size(); ++i)
        glDisableVertexAttribArray(GLuint(i));
    std::vector<float> pixels(size_t(4 * kWidth * kHeight));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_FLOAT, pixels.data());
    for (size_t unit = 0; unit < textures.size(); ++unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glDeleteTextures(GLsizei(textures.size()), textures.data());
    glUseProgram(0);
    return pixels;
}

TEST(ShaderFormulas, EveryProgramDrawsWhatItsFormulaGives) {
    std::vector<bool> seen(size_t(kProgramCount), false);
    for (const Case& cs : cases()) {
        const ProgramModel& m = kPrograms[cs.program];
        seen[size_t(cs.program)] = true;
        SCOPED_TRACE(std::string(m.label) + ": " + cs.what +
                     (cs.backTurn != 0 ? " (back face turned)" : ""));
        ASSERT_EQ(cs.material.size(), size_t(m.vectors));
        ASSERT_EQ(cs.textures.size(), m.samplers.size());
        std::string error;
        GLuint program = buildProgram(m, error);
        ASSERT_NE(program, 0u) << error;
        std::vector<Vertex> vertices = quadVertices(cs);
        std::vector<float> pixels = drawCase(cs, program, vertices);
        glDeleteProgram(program);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        std::vector<Expected> expected = modelFrame(cs, vertices);

        int compared = 0, covered = 0, wrong = 0;
        double worst = 0;
        std::ostringstream report;
        report.precision(7);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const Expected& e = expected[size_t(y * kWidth + x)];
                if (!e.compared)
                    continue;
                ++compared;
                covered += e.covered;
                const float* read = &pixels[size_t(4 * (y * kWidth + x))];
                double got[4];
                bool bad = false;
                for (int k = 0; k < 4; ++k) {
                    got[k] = std::clamp(double(read[k]), 0.0, 1.0);
                    double difference = std::fabs(got[k] - e.rgba[k]);
                    worst = std::max(worst, difference);
                    bad |= difference > kTolerance;
                }
                if (bad && ++wrong <= 6) {
                    report << "\n  pixel (" << x << ", " << y << ")" << (e.covered ? "" : " (outside)")
                           << ": got";
                    for (int k = 0; k < 4; ++k)
                        report << " " << got[k];
                    report << ", expected";
                    for (int k = 0; k < 4; ++k)
                        report << " " << e.rgba[k];
                }
            }
        }
        EXPECT_GE(covered, 120) << "too few pixels of the quad were compared";
        EXPECT_EQ(wrong, 0) << wrong << " of " << compared << " pixels differ, by up to " << worst
                            << report.str();
    }
    for (int i = 0; i < kProgramCount; ++i)
        EXPECT_TRUE(seen[size_t(i)]) << kPrograms[i].label << " has no case";
}

} // namespace
