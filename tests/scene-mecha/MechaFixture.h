// A mecha instance without GL: zero-filled, 16-byte aligned instance data made
// by mechaInitInstance, class data whose nine curves are linear functions of
// the time held in the fixture, and distinct names in the texture slots. GLM
// helpers give the independent references.
#pragma once

#include "SceneSupport.h"
#include "scenes/mecha/Mecha.h"

#include <vrex/CameraProjection.h>

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace mechatest {

constexpr float kFirstKey = 0.0416666f;
constexpr float kCameraLastKey = 41.6666f;
constexpr float kScaleLastKey = 83.3333f;

// Curve c is value = a + b t between its first and last key.
struct LinearCurve {
    int keyCount;
    float lastKey;
    float a, b;
};

constexpr LinearCurve kCurves[9] = {
    {5, kCameraLastKey, -12.0f, 0.25f},  {5, kCameraLastKey, -3.0f, 0.1f},
    {5, kCameraLastKey, 4.0f, -0.05f},   {11, kScaleLastKey, 1.5f, 0.01f},
    {11, kScaleLastKey, 2.0f, 0.02f},    {11, kScaleLastKey, 2.5f, -0.01f},
    {8, kScaleLastKey, 0.5f, 0.005f},    {8, kScaleLastKey, 0.75f, 0.004f},
    {8, kScaleLastKey, 1.25f, -0.003f},
};

inline float linearValue(int c, float t) { return kCurves[c].a + kCurves[c].b * t; }

// The first texture name the fixture puts into slot 0; slot k holds it + k.
constexpr GLuint kFirstTextureName = 101;

struct alignas(16) InstanceBlock {
    unsigned char bytes[sizeof(MechaInstanceData)];
};

class Mecha {
public:
    Mecha() : block(new InstanceBlock()) {
        std::memset(&classData, 0, sizeof classData);
        for (int c = 0; c < 9; ++c) {
            const LinearCurve& curve = kCurves[c];
            std::vector<float>& times = keyTimes[c];
            std::vector<float>& keys = keyValues[c];
            for (int i = 0; i < curve.keyCount; ++i) {
                float t = i + 1 == curve.keyCount
                              ? curve.lastKey
                              : kFirstKey + (curve.lastKey - kFirstKey) * float(i) /
                                                float(curve.keyCount - 1);
                times.push_back(t);
            }
            for (int i = 0; i < curve.keyCount; ++i) {
                // Tangents scaled to the segment: slope times its duration.
                float before = i > 0 ? curve.b * (times[i] - times[i - 1]) : 0.0f;
                float after = i + 1 < curve.keyCount ? curve.b * (times[i + 1] - times[i]) : 0.0f;
                keys.push_back(before);
                keys.push_back(linearValue(c, times[i]));
                keys.push_back(after);
            }
            classData.curves[c].keyTimes = times.data();
            classData.curves[c].keys = keys.data();
        }
        mechaInitInstance(&classData, block->bytes);
        for (int k = 0; k < 14; ++k)
            data()->head.textureSlots[k] = kFirstTextureName + GLuint(k);
    }

    Mecha(const Mecha&) = delete;
    Mecha& operator=(const Mecha&) = delete;

    MechaInstanceData* data() { return reinterpret_cast<MechaInstanceData*>(block->bytes); }

    void evaluateAt(float t) {
        data()->head.time = t;
        mechaEvaluate(data());
    }

    // Every key value and tangent of curve c becomes NaN: a channel that
    // evaluates it gives NaN.
    void poisonCurve(int c) {
        for (float& k : keyValues[c])
            k = std::numeric_limits<float>::quiet_NaN();
    }

    const Matrix4& world(int k) { return data()->objects[k].world; }

    MechaClassData classData;
    std::vector<float> keyTimes[9];
    std::vector<float> keyValues[9];
    std::unique_ptr<InstanceBlock> block;
};

inline glm::mat4 toGlm(const Matrix4& m) { return glm::make_mat4(m.m); }

inline Matrix4 fromGlm(const glm::mat4& g) {
    Matrix4 m;
    std::memcpy(m.m, glm::value_ptr(g), sizeof m.m);
    return m;
}

// Every element within tolerance x (1 + |expected|).
inline ::testing::AssertionResult matrixNear(const Matrix4& actual, const glm::mat4& expected,
                                             float tolerance = 2e-5f) {
    const float* e = glm::value_ptr(expected);
    for (int i = 0; i < 16; ++i) {
        if (!(std::fabs(actual.m[i] - e[i]) <= tolerance * (1.0f + std::fabs(e[i]))))
            return ::testing::AssertionFailure()
                   << "element " << i << ": " << actual.m[i] << " vs " << e[i];
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult vec3Near(const Vec3& actual, const glm::vec3& expected,
                                           float tolerance = 2e-5f) {
    const float a[3] = {actual.x, actual.y, actual.z};
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(a[i] - expected[i]) <= tolerance * (1.0f + std::fabs(expected[i]))))
            return ::testing::AssertionFailure()
                   << "component " << i << ": " << a[i] << " vs " << expected[i];
    }
    return ::testing::AssertionSuccess();
}

inline bool sameBits(const Matrix4& a, const Matrix4& b) {
    return std::memcmp(a.m, b.m, sizeof a.m) == 0;
}

inline Matrix4 elements(std::initializer_list<std::pair<int, float>> nonIdentity) {
    Matrix4 m = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    for (const auto& e : nonIdentity)
        m.m[e.first] = e.second;
    return m;
}

// The camera's world matrix as GLM builds it: aimed from eye at the origin,
// world up +Y.
inline glm::mat4 aimedCamera(const glm::vec3& eye) {
    return glm::inverse(glm::lookAt(eye, glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f)));
}

// A node turning about Y at rate w degrees per second around pivot p, placed
// at d and scaled by s.
inline glm::mat4 turningNode(float t, float w, const glm::vec3& p, const glm::vec3& d,
                             const glm::vec3& s) {
    float degrees = t * w;
    float radians = degrees * 0.0174532f;
    glm::mat4 m = glm::translate(glm::mat4(1.0f), d + p);
    m = glm::rotate(m, radians, glm::vec3(0.0f, 1.0f, 0.0f));
    m = glm::scale(m, s);
    return glm::translate(m, -p);
}

// The records whose objects are opaque (materials 0, 1, 3 and 7).
constexpr int kOpaqueRecords[12] = {0, 1, 4, 8, 10, 16, 17, 18, 19, 20, 21, 22};
// The transparent records in visit order, with the draw function that shows each.
struct TransparentRecord {
    int record;
    DrawFunc draw;
};
const TransparentRecord kTransparentRecords[11] = {
    {2, mechaDrawObject09},  {3, mechaDrawObject13},  {5, mechaDrawObject07},
    {6, mechaDrawObject08},  {7, mechaDrawObject14},  {9, mechaDrawObject11},
    {11, mechaDrawObject10}, {12, mechaDrawObject15}, {13, mechaDrawObject18},
    {14, mechaDrawObject16}, {15, mechaDrawObject17},
};

inline void unbindNothing() {}

using testsupport::head;

// An arena of n nodes with its render context.
struct Arena {
    explicit Arena(int n) : nodes(size_t(n)) {
        context.front = reinterpret_cast<unsigned char*>(nodes.data());
        context.back = context.front + n * sizeof(DrawNode);
        context.unbind = unbindNothing;
        context.transparent = nullptr;
    }
    unsigned char* start() { return reinterpret_cast<unsigned char*>(nodes.data()); }
    std::vector<DrawNode> nodes;
    RenderContext context;
};

// The scene's box after an evaluation at time 0 (w components aside).
inline void expectBoundsAtTheStart(const BoundingBox& box) {
    EXPECT_NEAR(box.center.x, 0.0f, 1e-3f);
    EXPECT_NEAR(box.center.y, -19.6908f, 1e-3f);
    EXPECT_NEAR(box.center.z, 0.0f, 1e-3f);
    EXPECT_NEAR(box.size.x, 290.414f, 1e-3f);
    EXPECT_NEAR(box.size.y, 91.8696f, 1e-3f);
    EXPECT_NEAR(box.size.z, 290.414f, 1e-3f);
}

// The show's view and projection for the instance's camera.
inline Matrix4 viewOf(MechaInstanceData* d) { return inverseMatrix(d->head.camera.worldMatrix); }
inline Matrix4 projectionOf(MechaInstanceData* d, float aspect) {
    return cameraProjectionMatrix(d->head.camera.projection, aspect);
}

} // namespace mechatest
