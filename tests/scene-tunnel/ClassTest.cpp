// The tunnel class without GL: its layout against the content format (through
// a mirror with 32-bit pointer fields), its class row, its evaluation against
// references built with GLM in double precision, its bounds against the
// corners of the transformed boxes, and the uniform blocks its render writes.
//
// No GL context exists here: a render that made any GL call would crash, so
// the render cases keep the arena full or every object hidden.
#include "SceneSupport.h"

#include "content/ProductionContent.h"
#include "content/SceneCommon.h"
#include "scenes/tunnel/Tunnel.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace {

using testsupport::expectMirrorCurveRows;
using testsupport::expectSceneClassRow;
using testsupport::head;
// The production offsets are checked as the mirror offset plus this growth once for each pointer
// field that comes before a member, so one value covers every widened pointer.
constexpr size_t kWidening = testsupport::kPointerGrowth;

// memcpy reinterprets the four bytes without breaking aliasing rules, so a constant can be given
// by its exact bit pattern instead of a decimal that might round differently.
float fromBits(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Comparing bit patterns makes EXPECT_EQ exact: it tells -0.0f from 0.0f, which plain float
// equality would treat as equal.
uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The range bounds of every tunnel curve, by their bits.
const float kT0 = fromBits(0x3D2AAA99); // 0.0416666
// The channel rule treats kT0 as inside the range and kT1 as outside it, so both bounds must be
// these exact floats for the boundary times in the tests to land on the intended side.
const float kT1 = fromBits(0x4226AA99); // 41.6666

// ---- layout ---------------------------------------------------------------

using MirrorClass = TunnelClassDataT<uint32_t>;
using MirrorInstance = TunnelInstanceDataT<TunnelInstanceHeadT<uint32_t>, uint32_t>;

// The mirror's uint32_t pointers reproduce the 32-bit content format: four curve rows of two
// pointers each fill 0x00 to 0x20, and the four programs follow at a 16-byte stride, so 0x58 + 16
// = 0x68 = 104 bytes in all.
TEST(TunnelLayout, ClassDataMatchesTheFormat) {
    expectMirrorCurveRows(offsetof(MirrorClass, curves), 4);
    EXPECT_EQ(offsetof(MirrorClass, vertexBuffer), 0x20u);
    EXPECT_EQ(offsetof(MirrorClass, indexBuffer), 0x24u);
    const size_t programs[4] = {0x28, 0x38, 0x48, 0x58};
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(offsetof(MirrorClass, programs) + m * sizeof(MaterialProgram), programs[m]);
    EXPECT_EQ(sizeof(MirrorClass), 104u);
    // Eight curve pointers widen.
    EXPECT_EQ(offsetof(TunnelClassData, vertexBuffer), 0x20u + 8 * kWidening);
    EXPECT_EQ(sizeof(TunnelClassData), 104u + 8 * kWidening);
}

// Each row states the member's offset in the 32-bit format and how many pointer fields precede it.
// The production offset must then be that offset plus pointersBefore times kWidening.
TEST(TunnelLayout, InstanceDataMatchesTheFormat) {
    struct Row {
        const char* field;
        size_t mirror, production;
        size_t want;
        int pointersBefore; // widened pointer fields in front of it
    };
// #field stringizes the member path for the trace, and the same path is passed to offsetof in both
// the mirror and the production type.
#define ROW(field, want, pointers) \
    {#field, offsetof(MirrorInstance, field), offsetof(TunnelInstanceData, field), want, pointers}
    // The pointer count rises after classData and after opaqueList0, opaqueList1 and opaqueList3.
    // There is no opaqueList2, so uniforms2 and uniforms3 share a count of 3. The objects use a
    // 68-byte stride, a 4-byte visible field plus a 64-byte matrix, so 0x75C + 68 * 13 = 0xAD0,
    // where the 24-byte boxes begin. Ten boxes then end at 0xBC0, where evaluationCount sits.
    const Row rows[] = {
        ROW(head.classData, 0x000, 0),
        ROW(head.camera.parentMatrix, 0x004, 1),
        ROW(head.camera.worldMatrix, 0x044, 1),
        ROW(head.camera.visibility, 0x084, 1),
        ROW(head.camera.focalLength, 0x09C, 1),
        ROW(head.camera.projection, 0x0A4, 1),
        ROW(head.textureSlots, 0x0C4, 1),
        ROW(head.time, 0x0DC, 1),
        ROW(head.lastTextureSlot, 0x0E0, 1),
        ROW(inputs0.textures, 0x0E4, 1),
        ROW(inputs0.lights[0].world, 0x0F0, 1),
        ROW(inputs0.lights[0].visible, 0x130, 1),
        ROW(inputs0.lights[1].world, 0x134, 1),
        ROW(inputs0.lights[1].visible, 0x174, 1),
        ROW(inputs1.textures, 0x178, 1),
        ROW(inputs1.lights[0].world, 0x17C, 1),
        ROW(inputs1.lights[0].visible, 0x1BC, 1),
        ROW(inputs1.lights[1].world, 0x1C0, 1),
        ROW(inputs1.lights[1].visible, 0x200, 1),
        ROW(inputs1.reflection, 0x204, 1),
        ROW(inputs2.lights[0].world, 0x244, 1),
        ROW(inputs2.lights[0].visible, 0x284, 1),
        ROW(inputs2.lights[1].world, 0x288, 1),
        ROW(inputs2.lights[1].visible, 0x2C8, 1),
        ROW(inputs2.textures, 0x2CC, 1),
        ROW(inputs3.textures, 0x2D0, 1),
        ROW(inputs3.lights[0].world, 0x2D8, 1),
        ROW(inputs3.lights[0].visible, 0x318, 1),
        ROW(inputs3.lights[1].world, 0x31C, 1),
        ROW(inputs3.lights[1].visible, 0x35C, 1),
        ROW(inputs3.reflection, 0x360, 1),
        ROW(unused0, 0x3A0, 1),
        ROW(uniforms0.projection, 0x3A4, 1),
        ROW(uniforms0.material, 0x3E4, 1),
        ROW(uniforms0.textures, 0x424, 1),
        ROW(uniforms0.view, 0x430, 1),
        ROW(opaqueList0, 0x470, 1),
        ROW(uniforms1.projection, 0x474, 2),
        ROW(uniforms1.material, 0x4B4, 2),
        ROW(uniforms1.textures, 0x524, 2),
        ROW(uniforms1.view, 0x528, 2),
        ROW(opaqueList1, 0x568, 2),
        ROW(uniforms2.projection, 0x56C, 3),
        ROW(uniforms2.material, 0x5AC, 3),
        ROW(uniforms2.textures, 0x61C, 3),
        ROW(uniforms2.view, 0x620, 3),
        ROW(uniforms3.projection, 0x660, 3),
        ROW(uniforms3.material, 0x6A0, 3),
        ROW(uniforms3.textures, 0x710, 3),
        ROW(uniforms3.view, 0x718, 3),
        ROW(opaqueList3, 0x758, 3),
        ROW(objects[0].visible, 0x75C, 4),
        ROW(objects[0].world, 0x760, 4),
        ROW(objects[1].world, 0x760 + 68, 4),
        ROW(objects[12].visible, 0x75C + 68 * 12, 4),
        ROW(objects[12].world, 0x760 + 68 * 12, 4),
        ROW(boxes[0].center, 0xAD0, 4),
        ROW(boxes[0].size, 0xAD0 + 12, 4),
        ROW(boxes[3].center, 0xB18, 4),
        ROW(boxes[9].size, 0xAD0 + 24 * 9 + 12, 4),
        ROW(evaluationCount, 0xBC0, 4),
        ROW(unused1, 0xBC4, 4),
    };
#undef ROW
    // SCOPED_TRACE names the failing member, because a bare offset would not say which row broke.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        EXPECT_EQ(row.mirror, row.want);
        EXPECT_EQ(row.production, row.want + row.pointersBefore * kWidening);
    }
    // The four widened pointers are classData and the three opaque list heads.
    EXPECT_EQ(sizeof(MirrorInstance), 3024u);
    EXPECT_EQ(sizeof(TunnelInstanceData), 3024u + 4 * kWidening);
}

// findClass returns a negative row when the name is absent. ASSERT_GE stops the test there, before
// that row is used as an index.
TEST(TunnelLayout, ClassRow) {
    int row = findClass(productionContent.classes, productionContent.classCount,
                        vrex::StringRef("tunnel", 6));
    ASSERT_GE(row, 0);
    const ClassDesc& c = productionContent.classes[row];
    EXPECT_STREQ(c.name, "tunnel");
    EXPECT_EQ(c.attributes, tunnelAttributes.data());
    EXPECT_EQ(c.attributeCount, 12);
    EXPECT_EQ(c.resourceRefs, tunnelResourceRefs.data());
    EXPECT_EQ(c.resourceRefCount, 7);
    expectSceneClassRow(c);
    // The sizes in the row are the production, widened ones, not the format's, because the loader
    // allocates the in-memory structures.
    EXPECT_EQ(c.classDataSize, int(sizeof(TunnelClassData)));
    EXPECT_EQ(c.instanceDataSize, int(sizeof(TunnelInstanceData)));
    EXPECT_EQ(c.initClass, tunnelInitClass);
    EXPECT_EQ(c.destroyClass, tunnelDestroyClass);
    // The tunnel row reuses the mecha class's instance initializer.
    EXPECT_EQ(c.initInstance, mechaInitInstance);
    EXPECT_EQ(c.evaluate, tunnelEvaluate);
    EXPECT_EQ(c.getBounds, tunnelGetBounds);
    EXPECT_EQ(c.render, tunnelRender);
    // The row keeps the class table in name order.
    for (int i = 1; i < productionContent.classCount; ++i) {
        const char* name = productionContent.classes[i].name;
        EXPECT_LT(compareNames(productionContent.classes[i - 1].name,
                               vrex::StringRef(name, int(std::strlen(name)))),
                  0);
    }
    // Its "time" lies between the sixth and seventh texture slots.
    EXPECT_EQ(tunnelAttributes[11].offset, int(offsetof(TunnelInstanceData, head.time)));
}

// Each material is known by the address of its own unbind function, so the
// four are distinct from each other and from every other class's.
TEST(TunnelLayout, MaterialAndDrawFunctionsAreDistinct) {
    // A std::set keeps only distinct addresses, so a size of 4 proves that no two tunnel unbind
    // functions share an address.
    const UnbindFunc tunnel[4] = {tunnelUnbindMaterial0, tunnelUnbindMaterial1,
                                  tunnelUnbindMaterial2, tunnelUnbindMaterial3};
    std::set<UnbindFunc> all(std::begin(tunnel), std::end(tunnel));
    EXPECT_EQ(all.size(), 4u);
    // No other class's unbind function may collide with a tunnel one, since materials are told
    // apart by this address.
    for (UnbindFunc other : {mechaUnbindMaterial0, mechaUnbindMaterial1, mechaUnbindMaterial2,
                             mechaUnbindMaterial3, mechaUnbindMaterial4, mechaUnbindMaterial5,
                             mechaUnbindMaterial6, mechaUnbindMaterial7, overlayUnbindMaterial0,
                             overlayUnbindMaterial1, roadUnbindMaterial0, roadUnbindMaterial1,
                             roadUnbindMaterial2, unbind1Textures3Arrays, unbind2Textures4Arrays,
                             unbind3Textures4Arrays})
        EXPECT_EQ(all.count(other), 0u);
    // There is one draw function for each of the 13 objects, and all of them must be distinct.
    const DrawFunc draws[13] = {
        tunnelDrawObject00, tunnelDrawObject01, tunnelDrawObject02, tunnelDrawObject03,
        tunnelDrawObject04, tunnelDrawObject05, tunnelDrawObject06, tunnelDrawObject07,
        tunnelDrawObject08, tunnelDrawObject09, tunnelDrawObject10, tunnelDrawObject11,
        tunnelDrawObject12};
    EXPECT_EQ(std::set<DrawFunc>(std::begin(draws), std::end(draws)).size(), 13u);
}

// ---- evaluation -------------------------------------------------------------

// Test curves whose values all differ from the class's end constants, so that
// a range test that picks the wrong side shows.
struct TestCurves {
    // Each curve starts at kT0 and ends at kT1. The key arrays hold three floats for each time,
    // which is why there are 9 floats for three times and 6 for two.
    float times0[3] = {kT0, 20.0f, kT1};
    float keys0[9] = {0.0f, 3.0f, -1.0f, -1.0f, 0.5f, -2.0f, -2.0f, -4.0f, 0.0f};
    float times1[3] = {kT0, 12.0f, kT1};
    float keys1[9] = {0.0f, 1.5f, 1.0f, 1.0f, 3.0f, -3.0f, -3.0f, -2.5f, 0.0f};
    float times2[2] = {kT0, kT1};
    float keys2[6] = {0.0f, -8.0f, -0.4f, -0.4f, -8.5f, 0.0f};
    float times3[2] = {kT0, kT1};
    float keys3[6] = {0.0f, 20.0f, 5.0f, 5.0f, 30.0f, 0.0f};
};

class TunnelEvaluate : public ::testing::Test {
protected:
    // The class data points at the fixture's own arrays, so a test that edits curves.keys3 changes
    // the next evaluation without another SetUp.
    void SetUp() override {
        classData.curves[0] = CurveRef{curves.times0, curves.keys0};
        classData.curves[1] = CurveRef{curves.times1, curves.keys1};
        classData.curves[2] = CurveRef{curves.times2, curves.keys2};
        classData.curves[3] = CurveRef{curves.times3, curves.keys3};
        // Zeroing first leaves every field the initializer does not set at zero. The count test
        // and the empty-bounds test both rely on this.
        std::memset(bytes, 0, sizeof(bytes));
        tunnelInitInstance(&classData, bytes);
        // The distinct slot values 101 to 106, plus 107 for the last slot, show which slot ends up
        // in which material's texture list.
        for (int k = 0; k < 6; ++k)
            inst().head.textureSlots[k] = GLuint(101 + k);
        inst().head.lastTextureSlot = 107;
    }

    TunnelInstanceData& inst() { return *reinterpret_cast<TunnelInstanceData*>(bytes); }

    // The evaluation reads its time from head.time, so that field has to be written before the
    // call.
    void evaluateAt(float t) {
        inst().head.time = t;
        tunnelEvaluate(bytes);
    }

    // The channel rule over the test curves.
    float channel(int k, float t) const {
        // These are the values a channel takes outside its range. At t == kT0 the curve is used,
        // but at t == kT1 the after value is used, so the two ends are asymmetric.
        static const float before[4] = {3.28044f, 1.17066f, -8.16507f, 13.0f};
        static const float after[4] = {-5.19031f, -2.90012f, -8.15336f, 13.0f};
        const float* times[4] = {curves.times0, curves.times1, curves.times2, curves.times3};
        const float* keys[4] = {curves.keys0, curves.keys1, curves.keys2, curves.keys3};
        const int counts[4] = {3, 3, 2, 2};
        if (t < kT0)
            return before[k];
        if (t >= kT1)
            return after[k];
        // The production curve function is reused here. The test therefore checks the range choice
        // and how the channels are composed, not the curve arithmetic.
        return evaluateCurve(times[k], keys[k], counts[k], t);
    }

    TestCurves curves;
    TunnelClassData classData{};
    // This is raw storage that the class functions address as bytes. alignas(16) keeps the
    // reinterpret_cast in inst() aligned.
    alignas(16) unsigned char bytes[sizeof(TunnelInstanceData)];
};

// Matrix4 is column-major: element m[4c + row] is row `row` of column c.
glm::dmat4 toGlm(const Matrix4& m) {
    glm::dmat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            r[c][row] = m.m[4 * c + row];
    return r;
}

// The tolerance is scaled by max(1, |want|), so it is absolute for small entries and relative for
// large ones. For example, 2e-5 against a wanted value of 7.18617 allows about 1.44e-4.
void expectNear(const Matrix4& got, const glm::dmat4& want, double tolerance,
                const std::string& what) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double w = want[c][r];
            EXPECT_NEAR(got.m[4 * c + r], w, tolerance * std::max(1.0, std::fabs(w)))
                << what << " element (" << r << ", " << c << ")";
        }
}

// The three components are read as contiguous floats starting at x.
void expectNear(const Vec3& got, const glm::dvec3& want, double tolerance,
                const std::string& what) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR((&got.x)[i], want[i], tolerance * std::max(1.0, std::fabs(want[i])))
            << what << " component " << i;
}

// Widening a float constant gives exactly the value the class stores, rather than the nearby
// double that the decimal literal would denote.
double d(float f) { return double(f); }

// The camera: at the eye, looking at the aim point, rolled so that its Y axis
// lies in the plane of the line of sight and the up point.
glm::dmat4 referenceCamera(const glm::dvec3& up) {
    // The eye and aim point are float constants taken at double width, which makes the expected
    // translation in the eye test bit-exact.
    const glm::dvec3 eye(d(3.19677f), 0.0, d(-8.61411f));
    const glm::dvec3 aim(d(-6.04474f), d(-0.167266f), d(-1.86674f));
    // lookAt expects an up direction, so the up point is turned into one relative to the eye.
    // Inverting the view gives the camera's world matrix.
    return glm::inverse(glm::lookAt(eye, aim, up - eye));
}

// Turn about Y by `degrees` (the class's degree factor), then scale, then
// translate.
glm::dmat4 referenceNode(const glm::dvec3& translation, double degrees, const glm::dvec3& scale) {
    // This is translate times rotate times scale, so points are scaled first, then turned, then
    // moved.
    glm::dmat4 m = glm::translate(glm::dmat4(1.0), translation);
    // The class's float degree factor is used instead of an exact radian conversion, so that over
    // long times the angle does not drift from the class's own.
    m = glm::rotate(m, degrees * d(0.0174532f), glm::dvec3(0.0, 1.0, 0.0));
    return glm::scale(m, scale);
}

// Column 0 is (a, 0, b) and column 2 is (-b, 0, a), a turn about Y combined with an XZ scale of
// sqrt(a² + b²), while c scales Y. For the first child, sqrt(0.129256² + 0.0515466²) ≈ 0.13916 ≈
// c.
glm::dmat4 yChild(float a, float b, float c) {
    glm::dmat4 m(1.0);
    m[0][0] = a;
    m[0][2] = b;
    m[2][0] = -b;
    m[2][2] = a;
    m[1][1] = c;
    return m;
}

TEST_F(TunnelEvaluate, MatchesTheReferenceOverTime) {
    // The times straddle both range ends: before, at and just below kT0 and kT1, at a key time,
    // and after the range.
    const float times[] = {-3.0f, 0.0f, std::nextafter(kT0, 0.0f), kT0, 5.5f, 20.0f, 33.3f,
                           40.0f, std::nextafter(kT1, 0.0f), kT1, 42.0f, 60.0f};
    for (float t : times) {
        SCOPED_TRACE("t = " + std::to_string(t));
        evaluateAt(t);
        const CameraBlock& camera = inst().head.camera;

        // The three channels give the up point, which the camera uses only for roll.
        glm::dvec3 up(channel(0, t), channel(1, t), channel(2, t));
        expectNear(camera.worldMatrix, referenceCamera(up), 2e-5, "camera");
        // The parent matrix must be an exact byte copy of the world matrix.
        EXPECT_EQ(std::memcmp(&camera.worldMatrix, &camera.parentMatrix, sizeof(Matrix4)), 0);

        float f = channel(3, t);
        EXPECT_EQ(bits(camera.focalLength), bits(f));
        EXPECT_EQ(camera.projection.filmFit, 1.0f);
        // The float focal length is multiplied in double by the float factor widened, and the
        // result is rounded back to float.
        EXPECT_EQ(bits(camera.projection.focalLength), bits(float(d(f) * d(0.03937f))));

        const double tt = t;
        const double pulse = std::sin(tt);
        // The nodes turn about Y at fixed degree rates per second. Node B bobs with sin(0.3t),
        // while C and D pulse their XZ scale in opposite phase around 1.2.
        glm::dmat4 nodeA = referenceNode(glm::dvec3(0.0), -25.0 * tt, glm::dvec3(d(7.18617f)));
        glm::dmat4 nodeB = referenceNode(glm::dvec3(0.0, std::sin(0.3 * tt), 0.0), 25.0 * tt,
                                         glm::dvec3(9.5, 10.0, 9.5));
        glm::dmat4 nodeC = referenceNode(glm::dvec3(0.0), -10.0 * tt,
                                         glm::dvec3(0.3 * pulse + 1.2, 0.3, 0.3 * pulse + 1.2));
        glm::dmat4 nodeD = referenceNode(glm::dvec3(0.0), -30.0 * tt,
                                         glm::dvec3(1.2 - 0.3 * pulse, 1.068, 1.2 - 0.3 * pulse));
        // glm::radians(22.5) is exact in double and gives the fixed turn of the second children of
        // C and D.
        glm::dmat4 turn22 = glm::rotate(glm::dmat4(1.0), glm::radians(22.5), glm::dvec3(0, 1, 0));
        // Objects 1 to 4 are children of A, objects 5 to 7 are fixed, and object 8 is B. Objects 9
        // and 11 are C and D, and objects 10 and 12 are the same nodes turned by 22.5 degrees.
        const glm::dmat4 want[13] = {
            nodeA,
            nodeA * yChild(0.129256f, 0.0515466f, 0.139156f),
            nodeA * yChild(0.554332f, 0.221063f, 0.596786f),
            nodeA * yChild(0.0675843f, 0.0364178f, 0.0767717f),
            nodeA * yChild(0.11303f, 0.0609066f, 0.0994027f),
            glm::translate(glm::dmat4(1.0), glm::dvec3(0, d(3.23996f), 0)) *
                glm::scale(glm::dmat4(1.0), glm::dvec3(d(7.96902f))),
            glm::translate(glm::dmat4(1.0), glm::dvec3(0, d(-3.2559f), 0)) *
                glm::scale(glm::dmat4(1.0), glm::dvec3(d(7.96902f))),
            glm::scale(glm::dmat4(1.0), glm::dvec3(d(10.0351f))),
            nodeB,
            nodeC,
            nodeC * turn22,
            nodeD,
            nodeD * turn22,
        };
        for (int k = 0; k < 13; ++k) {
            EXPECT_EQ(inst().objects[k].visible, 1) << "object " << k;
            expectNear(inst().objects[k].world, want[k], 2e-5, "object " + std::to_string(k));
        }
        // The fixed objects are the class's constants themselves.
        EXPECT_EQ(inst().objects[5].world.m[13], 3.23996f);
        EXPECT_EQ(inst().objects[6].world.m[13], -3.2559f);
        EXPECT_EQ(inst().objects[7].world.m[0], 10.0351f);

        // The lights circle the Y axis at -0.1 rad/s, B 2.5 rad behind A.
        const double u = -0.1 * tt, v = u - 2.5;
        glm::dmat4 lightA = glm::translate(glm::dmat4(1.0),
                                           glm::dvec3(7 * std::sin(u), d(0.81812f), 7 * std::cos(u)));
        glm::dmat4 lightB = glm::translate(glm::dmat4(1.0),
                                           glm::dvec3(15 * std::sin(v), 1.0, 15 * std::cos(v)));
        // All four materials receive the same two light transforms and visibility.
        const LightState* lights[4] = {inst().inputs0.lights, inst().inputs1.lights, inst().inputs2.lights,
                                       inst().inputs3.lights};
        for (int m = 0; m < 4; ++m) {
            expectNear(lights[m][0].world, lightA, 1e-5, "light A of material " + std::to_string(m));
            expectNear(lights[m][1].world, lightB, 1e-5, "light B of material " + std::to_string(m));
            EXPECT_EQ(lights[m][0].visible, 1);
            EXPECT_EQ(lights[m][1].visible, 1);
        }
    }
}

TEST_F(TunnelEvaluate, AtTimeZero) {
    // Time 0 lies below kT0, so every channel takes its before constant.
    evaluateAt(0.0f);
    // Before the first key: the class's constants.
    expectNear(inst().head.camera.worldMatrix,
               referenceCamera(glm::dvec3(d(3.28044f), d(1.17066f), d(-8.16507f))), 2e-5,
               "camera");
    EXPECT_EQ(inst().head.camera.focalLength, 13.0f);
    const Matrix4& a = inst().inputs0.lights[0].world;
    const Matrix4& b = inst().inputs0.lights[1].world;
    EXPECT_NEAR(a.m[12], 0.0, 1e-6);
    EXPECT_EQ(a.m[13], 0.81812f);
    EXPECT_NEAR(a.m[14], 7.0, 1e-6);
    EXPECT_NEAR(b.m[12], -8.97708, 1e-5);
    EXPECT_EQ(b.m[13], 1.0f);
    EXPECT_NEAR(b.m[14], -12.0172, 1e-4);
    // Nodes at their start pose.
    EXPECT_EQ(inst().objects[0].world.m[0], 7.18617f);
    EXPECT_EQ(inst().objects[0].world.m[2], 0.0f);
}

// The eye and the aim point never move: only roll and focal length change.
TEST_F(TunnelEvaluate, EyeAndLineOfSightStayFixed) {
    // The times include some past kT1, where the after constants apply, to show that the eye stays
    // fixed there too.
    for (float t : {0.0f, 10.0f, 25.0f, 41.0f, 50.0f}) {
        evaluateAt(t);
        const Matrix4& w = inst().head.camera.worldMatrix;
        // The translation column is the eye, compared exactly with its float constants.
        EXPECT_EQ(w.m[12], 3.19677f);
        EXPECT_EQ(w.m[13], 0.0f);
        EXPECT_EQ(w.m[14], -8.61411f);
        glm::dvec3 sight = glm::normalize(glm::dvec3(d(-6.04474f) - d(3.19677f), d(-0.167266f),
                                                     d(-1.86674f) - d(-8.61411f)));
        // A lookAt camera looks along its -Z axis, so the negated third column must point from the
        // eye toward the aim point, whatever the roll.
        expectNear(Vec3{-w.m[8], -w.m[9], -w.m[10]}, sight, 2e-5, "viewing axis");
    }
}

TEST_F(TunnelEvaluate, WritesTexturesReflectionsAndBoxes) {
    // Slots 101 to 103 go to material 0, 104 to material 1, the last slot (107) to material 2, and
    // 105 and 106 to material 3.
    evaluateAt(7.0f);
    EXPECT_EQ(inst().inputs0.textures[0], 101u);
    EXPECT_EQ(inst().inputs0.textures[1], 102u);
    EXPECT_EQ(inst().inputs0.textures[2], 103u);
    EXPECT_EQ(inst().inputs1.textures[0], 104u);
    EXPECT_EQ(inst().inputs2.textures[0], 107u);
    EXPECT_EQ(inst().inputs3.textures[0], 105u);
    EXPECT_EQ(inst().inputs3.textures[1], 106u);
    const Matrix4 identity = identityMatrix();
    // Evaluation writes the identity as both reflections; the render tests overwrite them
    // afterwards.
    EXPECT_EQ(std::memcmp(&inst().inputs1.reflection, &identity, sizeof(Matrix4)), 0);
    EXPECT_EQ(std::memcmp(&inst().inputs3.reflection, &identity, sizeof(Matrix4)), 0);

    // There are ten boxes for thirteen objects; the bounds reference maps objects 9 to 12 onto the
    // last box.
    const ObjectBox boxes[10] = {
        {{-1.78813e-07f, -7.45058e-08f, -3.57627e-07f}, {2.93905f, 0.984705f, 2.93905f}},
        {{0.0f, -9.53674e-07f, 0.0f}, {20.5869f, 6.6f, 20.5869f}},
        {{-2.98023e-07f, 0.0f, -2.98023e-07f}, {2.06f, 0.06f, 2.05593f}},
        {{0.0f, -9.53674e-07f, 0.0f}, {20.5869f, 6.6f, 20.5869f}},
        {{0.0f, -9.53674e-07f, 0.0f}, {20.5869f, 6.6f, 20.5869f}},
        {{-2.98023e-07f, 0.0f, -2.98023e-07f}, {2.01802f, 0.0194985f, 2.01403f}},
        {{-2.98023e-07f, 0.0f, -2.98023e-07f}, {2.01802f, 0.0194985f, 2.01403f}},
        {{-2.98023e-07f, 0.0f, -2.98023e-07f}, {2.01802f, 0.0194985f, 2.01403f}},
        {{-2.98023e-07f, -0.000376194f, -0.000145077f}, {2.09133f, 0.112178f, 2.0872f}},
        {{0.0f, 0.0f, 0.0f}, {11.208f, 6.03559f, 11.208f}},
    };
    EXPECT_EQ(std::memcmp(inst().boxes, boxes, sizeof(boxes)), 0);

    // A slot changed after creation reaches its material at the next evaluation.
    inst().head.textureSlots[4] = 555;
    inst().head.lastTextureSlot = 777;
    evaluateAt(7.0f);
    EXPECT_EQ(inst().inputs3.textures[0], 555u);
    EXPECT_EQ(inst().inputs2.textures[0], 777u);
}

TEST_F(TunnelEvaluate, ProjectionFollowsTheCameraAttributes) {
    CameraBlock& camera = inst().head.camera;
    evaluateAt(3.0f);
    // These are the values the initializer leaves in the camera attributes, which the projection
    // copies.
    EXPECT_EQ(camera.projection.horizontalAperture, 1.41732f);
    EXPECT_EQ(camera.projection.verticalAperture, 0.94488f);
    EXPECT_EQ(camera.projection.horizontalOffset, 0.0f);
    EXPECT_EQ(camera.projection.verticalOffset, 0.0f);
    EXPECT_EQ(camera.projection.nearClip, 0.1f);
    EXPECT_EQ(camera.projection.farClip, 10000.0f);

    camera.horizontalFilmAperture = 2.0f;
    camera.verticalFilmAperture = 1.5f;
    camera.horizontalFilmOffset = 0.25f;
    camera.verticalFilmOffset = -0.125f;
    camera.nearClipPlane = 0.5f;
    camera.farClipPlane = 50.0f;
    camera.focalLength = 99.0f; // a binding's value is replaced by the curve's
    camera.visibility = 0;      // and visibility has no effect
    // The saved matrix shows that changing the projection inputs and visibility leaves the
    // camera's world matrix untouched.
    Matrix4 before = camera.worldMatrix;
    evaluateAt(3.0f);
    EXPECT_EQ(camera.projection.horizontalAperture, 2.0f);
    EXPECT_EQ(camera.projection.verticalAperture, 1.5f);
    EXPECT_EQ(camera.projection.horizontalOffset, 0.25f);
    EXPECT_EQ(camera.projection.verticalOffset, -0.125f);
    EXPECT_EQ(camera.projection.nearClip, 0.5f);
    EXPECT_EQ(camera.projection.farClip, 50.0f);
    EXPECT_EQ(camera.focalLength, channel(3, 3.0f));
    EXPECT_EQ(camera.projection.focalLength, float(d(channel(3, 3.0f)) * d(0.03937f)));
    EXPECT_EQ(std::memcmp(&before, &camera.worldMatrix, sizeof(Matrix4)), 0);

    // The inch factor is the float 0.03937 taken at double width: for 10.25 mm
    // it rounds apart from the double 0.03937.
    curves.keys3[1] = 10.25f;
    evaluateAt(kT0);
    EXPECT_EQ(camera.focalLength, 10.25f);
    EXPECT_EQ(camera.projection.focalLength, float(10.25 * d(0.03937f)));
    // The result must differ from the product formed with the double literal. That proves the
    // factor is the widened float, because the two products round to different floats at 10.25.
    EXPECT_NE(camera.projection.focalLength, float(10.25 * 0.03937));
}

TEST_F(TunnelEvaluate, CountsEveryCallAndCarriesNothingElse) {
    // The zeroed buffer starts the count at zero.
    EXPECT_EQ(inst().evaluationCount, 0u);
    evaluateAt(30.0f);
    evaluateAt(2.0f);
    EXPECT_EQ(inst().evaluationCount, 2u);
    // The snapshot taken after two evaluations must equal the state after four, apart from the
    // count. This shows that no other field depends on earlier calls.
    TunnelInstanceData first = inst();
    evaluateAt(30.0f);
    evaluateAt(2.0f);
    // The same time gives the same state whatever came before.
    first.evaluationCount = 4;
    EXPECT_EQ(std::memcmp(&first, bytes, sizeof(TunnelInstanceData)), 0);
    // The count is unsigned, so it wraps from 0xFFFFFFFF to 0 instead of saturating.
    inst().evaluationCount = 0xFFFFFFFFu;
    evaluateAt(2.0f);
    EXPECT_EQ(inst().evaluationCount, 0u);
}

// ---- bounds -------------------------------------------------------------------

// The box around the eight corners of every object's box, in double.
void referenceBounds(const TunnelInstanceData& data, glm::dvec3& lo, glm::dvec3& hi) {
    // The extreme starting values make the first corner set both ends of the box.
    lo = glm::dvec3(1e300);
    hi = glm::dvec3(-1e300);
    for (int k = 0; k < 13; ++k) {
        // Objects 9 to 12 share box 9; the others have their own.
        const ObjectBox& box = data.boxes[k <= 8 ? k : 9];
        glm::dmat4 w = toGlm(data.objects[k].world);
        for (int corner = 0; corner < 8; ++corner) {
            // Bit 0 of the corner index picks the X side, bit 1 the Y side and bit 2 the Z side,
            // giving all eight corners.
            glm::dvec3 p(d(box.center.x) + ((corner & 1) ? 0.5 : -0.5) * d(box.size.x),
                         d(box.center.y) + ((corner & 2) ? 0.5 : -0.5) * d(box.size.y),
                         d(box.center.z) + ((corner & 4) ? 0.5 : -0.5) * d(box.size.z));
            glm::dvec3 q = glm::dvec3(w * glm::dvec4(p, 1.0));
            lo = glm::min(lo, q);
            hi = glm::max(hi, q);
        }
    }
}

TEST_F(TunnelEvaluate, BoundsEncloseEveryObjectBox) {
    for (float t : {0.0f, 13.0f, 41.9f}) {
        SCOPED_TRACE("t = " + std::to_string(t));
        evaluateAt(t);
        BoundingBox out;
        // The sentinels in the w fields show that the bounds call writes only the xyz parts.
        out.centerW = 123.0f;
        out.sizeW = -456.0f;
        tunnelGetBounds(bytes, &out);
        glm::dvec3 lo, hi;
        referenceBounds(inst(), lo, hi);
        expectNear(out.center, (lo + hi) * 0.5, 1e-5, "center");
        expectNear(out.size, hi - lo, 1e-5, "size");
        EXPECT_EQ(out.centerW, 123.0f);
        EXPECT_EQ(out.sizeW, -456.0f);

        // Hidden objects still count, and a second call gives the same box.
        for (int k = 0; k < 13; ++k)
            inst().objects[k].visible = 0;
        BoundingBox again = out;
        tunnelGetBounds(bytes, &again);
        EXPECT_EQ(std::memcmp(&again, &out, sizeof(out)), 0);
    }
}

TEST_F(TunnelEvaluate, BoundsBeforeTheFirstEvaluationAreEmpty) {
    // The w values 7 and 8 must survive, while the xyz parts must come out empty from a zeroed,
    // never-evaluated instance.
    BoundingBox out{{9.0f, 9.0f, 9.0f}, 7.0f, {9.0f, 9.0f, 9.0f}, 8.0f};
    tunnelGetBounds(bytes, &out);
    testsupport::expectEmptyBounds(out, 7.0f, 8.0f);
}

// The union is folded over every object: one far-off object moves the box.
TEST_F(TunnelEvaluate, BoundsFollowEachObject) {
    evaluateAt(5.0f);
    BoundingBox base;
    tunnelGetBounds(bytes, &base);
    for (int k = 0; k < 13; ++k) {
        TunnelInstanceData saved = inst();
        // Moving one object's X translation by 1000 must push the box's X maximum beyond the base
        // by over 900. Doing this for each object in turn proves that every object takes part in
        // the union.
        inst().objects[k].world.m[12] += 1000.0f;
        BoundingBox moved;
        tunnelGetBounds(bytes, &moved);
        EXPECT_GT(moved.center.x + moved.size.x / 2, base.center.x + base.size.x / 2 + 900.0f)
            << "object " << k;
        // The restore keeps each iteration independent of the previous object's shift.
        inst() = saved;
    }
}

// ---- render: the uniform blocks ---------------------------------------------------

const glm::dvec3 kColourA(d(7.95539f), 10.0, d(3.52941f));
const glm::dvec3 kColourB(d(2.8404f), d(7.0484f), d(7.89f));

class TunnelRenderBlocks : public TunnelEvaluate {
protected:
    void SetUp() override {
        TunnelEvaluate::SetUp();
        // Evaluating at 17 fills the light transforms and textures that the render reads.
        evaluateAt(17.0f);
        // An invertible view that is not rigid, and a projection that is only copied.
        glm::dmat4 v = glm::lookAt(glm::dvec3(1, 2, 3), glm::dvec3(-4, 0, 1), glm::dvec3(0, 1, 0)) *
                       glm::scale(glm::dmat4(1.0), glm::dvec3(1.5, 0.75, 2.0));
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                view.m[4 * c + r] = float(v[c][r]);
                projection.m[4 * c + r] = float(1 + 4 * c + r);
            }
        // A reflection that is not the identity, so that its product shows.
        glm::dmat4 reflection = glm::rotate(glm::dmat4(1.0), 0.7, glm::dvec3(1, 1, 0)) *
                                glm::scale(glm::dmat4(1.0), glm::dvec3(2.0));
        for (int i = 0; i < 16; ++i) {
            inst().inputs1.reflection.m[i] = float(reflection[i / 4][i % 4]);
            inst().inputs3.reflection.m[i] = float(reflection[i / 4][i % 4]);
        }
    }

    // Renders with a full arena: the blocks are written, nothing is queued.
    void renderFull() {
        // The arena holds one node, but front equals back, so there is no room. The context must
        // come back unchanged, showing that nothing was queued and nothing touched GL.
        alignas(16) unsigned char arena[sizeof(DrawNode)];
        RenderContext context{arena, arena, unbindSentinel, nullptr};
        tunnelRender(bytes, &view, &projection, 0.0f, &context);
        EXPECT_EQ(context.front, arena);
        EXPECT_EQ(context.back, arena);
        EXPECT_EQ(context.unbind, unbindSentinel);
        EXPECT_EQ(context.transparent, nullptr);
    }

    static void unbindSentinel() {}

    glm::dvec3 viewPosition(const LightState& light) const {
        // Only the light's translation column is used, taken through the view in double.
        glm::dvec4 p = toGlm(view) * glm::dvec4(d(light.world.m[12]), d(light.world.m[13]),
                                                 d(light.world.m[14]), 1.0);
        return glm::dvec3(p);
    }

    // This returns column k of inverse(view × reflection), or of inverse(view) when no reflection
    // is given.
    glm::dvec3 reflectionColumn(const Matrix4* reflection, int k) const {
        glm::dmat4 m = toGlm(view);
        if (reflection)
            m = m * toGlm(*reflection);
        return glm::dvec3(glm::inverse(m)[k]);
    }

    Matrix4 view, projection;
};

// Only xyz are compared, because the render leaves w as it was.
Vec3 xyz(const Vec4& v) { return Vec3{v.x, v.y, v.z}; }

TEST_F(TunnelRenderBlocks, FillsEveryMaterialInItsOrder) {
    renderFull();
    const TunnelInstanceData& data = inst();
    const LightState* lights0 = data.inputs0.lights;

    // Material 0: C(A), C(B), P(B), P(A).
    expectNear(xyz(data.uniforms0.material[0]), kColourA, 1e-7, "m0 C(A)");
    expectNear(xyz(data.uniforms0.material[1]), kColourB, 1e-7, "m0 C(B)");
    expectNear(xyz(data.uniforms0.material[2]), viewPosition(lights0[1]), 1e-5, "m0 P(B)");
    expectNear(xyz(data.uniforms0.material[3]), viewPosition(lights0[0]), 1e-5, "m0 P(A)");

    // Materials 1 and 3: the same, then R0, R1, R2 of inverse(view x reflection).
    struct Lit {
        const char* name;
        const Vec4* material;
        const LightState* lights;
        const Matrix4* reflection;
    } lit[2] = {{"m1", data.uniforms1.material, data.inputs1.lights, &data.inputs1.reflection},
                {"m3", data.uniforms3.material, data.inputs3.lights, &data.inputs3.reflection}};
    for (const Lit& m : lit) {
        std::string n = m.name;
        expectNear(xyz(m.material[0]), kColourA, 1e-7, n + " C(A)");
        expectNear(xyz(m.material[1]), kColourB, 1e-7, n + " C(B)");
        expectNear(xyz(m.material[2]), viewPosition(m.lights[1]), 1e-5, n + " P(B)");
        expectNear(xyz(m.material[3]), viewPosition(m.lights[0]), 1e-5, n + " P(A)");
        for (int k = 0; k < 3; ++k)
            expectNear(xyz(m.material[4 + k]), reflectionColumn(m.reflection, k), 1e-5,
                       n + " R" + std::to_string(k));
    }

    // Material 2: C(B), R0, R1, R2 of inverse(view), P(B), P(A), C(A).
    const Vec4* m2 = data.uniforms2.material;
    expectNear(xyz(m2[0]), kColourB, 1e-7, "m2 C(B)");
    for (int k = 0; k < 3; ++k)
        expectNear(xyz(m2[1 + k]), reflectionColumn(nullptr, k), 1e-5, "m2 R" + std::to_string(k));
    expectNear(xyz(m2[4]), viewPosition(data.inputs2.lights[1]), 1e-5, "m2 P(B)");
    expectNear(xyz(m2[5]), viewPosition(data.inputs2.lights[0]), 1e-5, "m2 P(A)");
    expectNear(xyz(m2[6]), kColourA, 1e-7, "m2 C(A)");
}

TEST_F(TunnelRenderBlocks, CopiesMatricesAndTexturesAndLeavesW) {
    // w of every entry is never written.
    for (int k = 0; k < 4; ++k)
        inst().uniforms0.material[k].w = 50.0f + k;
    for (int k = 0; k < 7; ++k) {
        inst().uniforms1.material[k].w = 60.0f + k;
        inst().uniforms2.material[k].w = 70.0f + k;
        inst().uniforms3.material[k].w = 80.0f + k;
    }
    renderFull();
    const TunnelInstanceData& data = inst();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(data.uniforms0.material[k].w, 50.0f + k);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(data.uniforms1.material[k].w, 60.0f + k);
        EXPECT_EQ(data.uniforms2.material[k].w, 70.0f + k);
        EXPECT_EQ(data.uniforms3.material[k].w, 80.0f + k);
    }
    const Matrix4* views[4] = {&data.uniforms0.view, &data.uniforms1.view, &data.uniforms2.view,
                               &data.uniforms3.view};
    const Matrix4* projections[4] = {&data.uniforms0.projection, &data.uniforms1.projection,
                                     &data.uniforms2.projection, &data.uniforms3.projection};
    for (int m = 0; m < 4; ++m) {
        // The view and projection are compared as raw bytes, so they must be copied unchanged into
        // every block.
        EXPECT_EQ(std::memcmp(views[m], &view, sizeof(Matrix4)), 0) << "material " << m;
        EXPECT_EQ(std::memcmp(projections[m], &projection, sizeof(Matrix4)), 0) << "material " << m;
    }
    EXPECT_EQ(data.uniforms0.textures[0], 101u);
    EXPECT_EQ(data.uniforms0.textures[1], 102u);
    EXPECT_EQ(data.uniforms0.textures[2], 103u);
    EXPECT_EQ(data.uniforms1.textures[0], 104u);
    EXPECT_EQ(data.uniforms2.textures[0], 107u);
    EXPECT_EQ(data.uniforms3.textures[0], 105u);
    EXPECT_EQ(data.uniforms3.textures[1], 106u);
}

// With the identity reflection that evaluation writes, the reflecting
// materials' columns are material 2's: the camera's world axes.
TEST_F(TunnelRenderBlocks, IdentityReflectionGivesTheViewInverse) {
    // These are set again here because the fixture replaced them with a non-identity reflection.
    inst().inputs1.reflection = identityMatrix();
    inst().inputs3.reflection = identityMatrix();
    renderFull();
    for (int k = 0; k < 3; ++k) {
        const Vec4& r2 = inst().uniforms2.material[1 + k];
        for (const Vec4& r : {inst().uniforms1.material[4 + k], inst().uniforms3.material[4 + k]}) {
            // Exact equality is expected: with the identity, view times reflection gives the same
            // inverse as the view alone.
            EXPECT_EQ(r.x, r2.x);
            EXPECT_EQ(r.y, r2.y);
            EXPECT_EQ(r.z, r2.z);
        }
    }
}

// A light whose visible byte has bit 0 clear gives a zero colour; its
// position is still written.
TEST_F(TunnelRenderBlocks, HiddenLightHasNoColour) {
    LightState* lights[4] = {inst().inputs0.lights, inst().inputs1.lights, inst().inputs2.lights,
                             inst().inputs3.lights};
    for (LightState* l : lights) {
        // Only bit 0 decides visibility, so the value 2 counts as hidden and 3 as visible.
        l[0].visible = 2; // bit 0 clear
        l[1].visible = 3; // bit 0 set
    }
    renderFull();
    const TunnelInstanceData& data = inst();
    struct Entry {
        const char* name;
        const Vec4& colourA;
        const Vec4& colourB;
        const Vec4& positionA;
        const LightState& lightA;
    } entries[] = {
        {"m0", data.uniforms0.material[0], data.uniforms0.material[1], data.uniforms0.material[3],
         data.inputs0.lights[0]},
        {"m1", data.uniforms1.material[0], data.uniforms1.material[1], data.uniforms1.material[3],
         data.inputs1.lights[0]},
        {"m2", data.uniforms2.material[6], data.uniforms2.material[0], data.uniforms2.material[5],
         data.inputs2.lights[0]},
        {"m3", data.uniforms3.material[0], data.uniforms3.material[1], data.uniforms3.material[3],
         data.inputs3.lights[0]},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.colourA.x, 0.0f);
        EXPECT_EQ(e.colourA.y, 0.0f);
        EXPECT_EQ(e.colourA.z, 0.0f);
        expectNear(xyz(e.colourB), kColourB, 1e-7, "C(B)");
        expectNear(xyz(e.positionA), viewPosition(e.lightA), 1e-5, "P(A)");
    }
}

// Nothing visible: the blocks are written, the heads cleared, no node is cut
// and nothing is drawn (a draw would crash here, without GL).
TEST_F(TunnelRenderBlocks, NoVisibleObjectQueuesNothing) {
    // With nothing visible the render must not call any draw function, which keeps this test free
    // of GL.
    for (int k = 0; k < 13; ++k)
        inst().objects[k].visible = 0;
    // Non-null values planted in the heads show that the render clears them even when it queues
    // nothing.
    inst().opaqueList0 = reinterpret_cast<DrawNode*>(16);
    inst().opaqueList1 = reinterpret_cast<DrawNode*>(32);
    inst().opaqueList3 = reinterpret_cast<DrawNode*>(48);
    alignas(16) unsigned char arena[4 * sizeof(DrawNode)];
    DrawNode* previous = reinterpret_cast<DrawNode*>(arena);
    // The arena has room for three nodes beyond the previous one, so it is visibility, not space,
    // that leaves the queue empty.
    RenderContext context{arena + sizeof(DrawNode), arena + sizeof(arena), unbindSentinel,
                          previous};
    tunnelRender(bytes, &view, &projection, 0.0f, &context);
    EXPECT_EQ(context.front, arena + sizeof(DrawNode));
    EXPECT_EQ(context.back, arena + sizeof(arena));
    EXPECT_EQ(context.unbind, unbindSentinel);
    EXPECT_EQ(context.transparent, previous);
    // Copies: EXPECT_EQ binds references, and the heads are packed fields.
    EXPECT_EQ(head(inst().opaqueList0), nullptr);
    EXPECT_EQ(head(inst().opaqueList1), nullptr);
    EXPECT_EQ(head(inst().opaqueList3), nullptr);
    EXPECT_EQ(std::memcmp(&inst().uniforms2.view, &view, sizeof(Matrix4)), 0);
}

// Only the transparent object is visible: it is queued at the front with the
// depth of its box centre, and nothing is drawn.
TEST_F(TunnelRenderBlocks, TransparentObjectIsQueuedWithItsDepth) {
    for (int k = 0; k < 13; ++k)
        inst().objects[k].visible = k == 3;
    alignas(16) unsigned char arena[2 * sizeof(DrawNode)];
    // The new node must be pushed in front of this existing list head.
    DrawNode* previous = reinterpret_cast<DrawNode*>(arena + sizeof(DrawNode));
    RenderContext context{arena, arena + sizeof(arena), unbindSentinel, previous};
    tunnelRender(bytes, &view, &projection, 0.0f, &context);
    DrawNode* node = reinterpret_cast<DrawNode*>(arena);
    // front moves forward by exactly one node, which is taken from the start of the arena.
    EXPECT_EQ(context.front, arena + sizeof(DrawNode));
    EXPECT_EQ(context.transparent, node);
    EXPECT_EQ(context.unbind, unbindSentinel);
    EXPECT_EQ(node->next, previous);
    // Object 3 is drawn by the function named 08, not 03.
    EXPECT_EQ(node->draw, tunnelDrawObject08);
    EXPECT_EQ(node->instanceData, static_cast<void*>(bytes));
    EXPECT_EQ(std::memcmp(&node->world, &inst().objects[3].world, sizeof(Matrix4)), 0);
    const Vec3& c = inst().boxes[3].center;
    // The depth is the normalised device z of box 3's centre: projection times view times world
    // applied to the centre, then z divided by w.
    glm::dvec4 clip = toGlm(projection) * toGlm(view) * toGlm(inst().objects[3].world) *
                      glm::dvec4(d(c.x), d(c.y), d(c.z), 1.0);
    // A tolerance of 1e-4, relative above 1, leaves room for the class working in float while the
    // reference works in double.
    EXPECT_NEAR(node->depth, clip.z / clip.w, 1e-4 * std::max(1.0, std::fabs(clip.z / clip.w)));
}

} // namespace
