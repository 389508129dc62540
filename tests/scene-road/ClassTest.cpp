// The road class without GL: its layout against the content format (through a
// mirror with 32-bit pointer fields), its class row, evaluate at chosen times
// against GLM references of the expressions, getBounds against box corners,
// and render's uniform blocks and transparent queue (no opaque draw, so no GL).
#include "RoadReference.h"
#include "SceneSupport.h"

#include "content/ProductionContent.h"
#include "content/Shaders.h"
#include "scenes/road/Road.h"

#include <vrex/CameraProjection.h>
#include <vrex/InlineFile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

namespace {

using MirrorInstance = RoadInstanceDataT<InstanceHead<3, uint32_t>, uint32_t>;
using testsupport::expectSceneClassRow;
using testsupport::head;
using testsupport::kPointerGrowth;

// Gives the byte offset of a member, kept short for the tables below.
#define AT(Type, member) offsetof(Type, member)

// ---- layout -------------------------------------------------------------------

TEST(RoadLayout, ClassDataRows) {
    // Program records take 16 bytes each from 0x0C, so programs[2] starts at 0x2C. Its
    // objectLocation sits 12 bytes in, at 0x38, and the struct ends at 0x2C + 16 = 60.
    EXPECT_EQ(AT(RoadClassData, reserved), 0x00u);
    EXPECT_EQ(AT(RoadClassData, vertexBuffer), 0x04u);
    EXPECT_EQ(AT(RoadClassData, indexBuffer), 0x08u);
    EXPECT_EQ(AT(RoadClassData, programs[0]), 0x0Cu);
    EXPECT_EQ(AT(RoadClassData, programs[1]), 0x1Cu);
    EXPECT_EQ(AT(RoadClassData, programs[2]), 0x2Cu);
    EXPECT_EQ(AT(RoadClassData, programs[0].projectionLocation), 0x10u);
    EXPECT_EQ(AT(RoadClassData, programs[0].materialLocation), 0x14u);
    EXPECT_EQ(AT(RoadClassData, programs[2].objectLocation), 0x38u);
    EXPECT_EQ(sizeof(RoadClassData), 60u);
}

// The mirror replaces the pointer fields with uint32_t, so these offsets are the content format's
// on any host pointer size.
TEST(RoadLayout, InstanceDataRows) {
    using I = MirrorInstance;
    struct Row {
        const char* field;
        size_t offset, expected;
    } rows[] = {
        {"class data", AT(I, head.classData), 0x000},
        {"parent matrix", AT(I, head.camera.parentMatrix), 0x004},
        {"world matrix", AT(I, head.camera.worldMatrix), 0x044},
        {"visibility", AT(I, head.camera.visibility), 0x084},
        {"far clip", AT(I, head.camera.farClipPlane), 0x088},
        {"horizontal offset", AT(I, head.camera.horizontalFilmOffset), 0x08C},
        {"vertical offset", AT(I, head.camera.verticalFilmOffset), 0x090},
        {"horizontal aperture", AT(I, head.camera.horizontalFilmAperture), 0x094},
        {"vertical aperture", AT(I, head.camera.verticalFilmAperture), 0x098},
        {"focal length", AT(I, head.camera.focalLength), 0x09C},
        {"near clip", AT(I, head.camera.nearClipPlane), 0x0A0},
        {"projection", AT(I, head.camera.projection), 0x0A4},
        {"slot enviroment_C_02", AT(I, head.textureSlots[0]), 0x0C4},
        {"slot Greetings", AT(I, head.textureSlots[1]), 0x0C8},
        {"slot cricleAdditive_C_00", AT(I, head.textureSlots[2]), 0x0CC},
        {"time", AT(I, head.time), 0x0D0},
        {"material 0 texture", AT(I, inputs0.textures[0]), 0x0D4},
        {"material 0 light A", AT(I, inputs0.lights[0].world), 0x0D8},
        {"material 0 light A visible", AT(I, inputs0.lights[0].visible), 0x118},
        {"material 0 light B", AT(I, inputs0.lights[1].world), 0x11C},
        {"material 0 light B visible", AT(I, inputs0.lights[1].visible), 0x15C},
        {"brightness", AT(I, brightness), 0x160},
        {"material 1 texture", AT(I, quadTexture), 0x164},
        {"material 2 texture", AT(I, signTexture), 0x168},
        {"offsetU", AT(I, signOffset.x), 0x16C},
        {"offsetV", AT(I, signOffset.y), 0x170},
        {"material 2 light A", AT(I, signLights[0].world), 0x174},
        {"material 2 light A visible", AT(I, signLights[0].visible), 0x1B4},
        {"material 2 light B", AT(I, signLights[1].world), 0x1B8},
        {"material 2 light B visible", AT(I, signLights[1].visible), 0x1F8},
        {"reserved", AT(I, unused0), 0x1FC},
        {"uniforms 0 projection", AT(I, uniforms0.projection), 0x200},
        {"uniforms 0 material", AT(I, uniforms0.material), 0x240},
        {"uniforms 0 texture", AT(I, uniforms0.textures), 0x280},
        {"uniforms 0 view", AT(I, uniforms0.view), 0x284},
        {"opaque list 0", AT(I, opaqueList0), 0x2C4},
        {"uniforms 1 projection", AT(I, uniforms1.projection), 0x2C8},
        {"uniforms 1 material", AT(I, uniforms1.material), 0x308},
        {"uniforms 1 texture", AT(I, uniforms1.textures), 0x318},
        {"uniforms 1 view", AT(I, uniforms1.view), 0x31C},
        {"opaque list 1", AT(I, opaqueList1), 0x35C},
        {"uniforms 2 projection", AT(I, uniforms2.projection), 0x360},
        {"uniforms 2 material", AT(I, uniforms2.material), 0x3A0},
        {"uniforms 2 texture", AT(I, uniforms2.textures), 0x3F0},
        {"uniforms 2 view", AT(I, uniforms2.view), 0x3F4},
        {"box A", AT(I, boxes[0]), 0x5CC},
        {"box B", AT(I, boxes[1]), 0x5E4},
        {"box C", AT(I, boxes[2]), 0x5FC},
        {"evaluationCount", AT(I, evaluationCount), 0x614},
        {"reserved tail", AT(I, unused1), 0x618},
        {"size", sizeof(I), 1572},
    };
    // A failing row reports its field name.
    for (const Row& row : rows)
        EXPECT_EQ(row.offset, row.expected) << row.field;

    // Object k's record, its visibility byte and its world matrix.
    const size_t records[kRoadObjectCount] = {0x434, 0x4BC, 0x500, 0x544, 0x478, 0x588};
    // Listed by object index, the offsets run 0x434, 0x4BC, 0x500, 0x544, 0x478 and 0x588. Sorted,
    // they are 0x44 bytes apart, placing the records as object 0, the quad, objects 1 to 3, then
    // the sign.
    for (int k = 0; k < kRoadObjectCount; ++k) {
        size_t at = AT(I, records) + size_t(kRoadObjectRecord[k]) * sizeof(ObjectState);
        EXPECT_EQ(at + offsetof(ObjectState, visible), records[k]) << "object " << k;
        // In each record the world matrix follows the visibility word by four bytes.
        EXPECT_EQ(at + offsetof(ObjectState, world), records[k] + 4) << "object " << k;
    }
    // Objects 0 to 3 share box A; the quad has B, the sign C.
    EXPECT_EQ(kRoadObjectBox[3], 0);
    // Objects 0 to 2 are not checked here; only the last three entries of kRoadObjectBox are
    // pinned.
    EXPECT_EQ(kRoadObjectBox[4], 1);
    EXPECT_EQ(kRoadObjectBox[5], 2);
}

// Finds the road row in the production class table by name, then checks its sizes, hooks,
// attributes and resource links against this build's layout.
TEST(RoadLayout, ClassRowUsesTheProductionLayout) {
    int row = findClass(productionContent.classes, productionContent.classCount,
                        vrex::StringRef("road", 4));
    // The message records the expectation that class rows are ordered by name.
    ASSERT_EQ(row, 2) << "road is the third class in name order";
    const ClassDesc& c = productionContent.classes[row];
    EXPECT_STREQ(c.name, "road");
    EXPECT_EQ(size_t(c.classDataSize), sizeof(RoadClassData));
    EXPECT_EQ(c.classDataSize, 60);
    // The row's instance size must match this build's layout. That is the mirror's 1572 bytes plus
    // kPointerGrowth for each of the three widened pointer fields.
    EXPECT_EQ(size_t(c.instanceDataSize), sizeof(RoadInstanceData));
    // The class-data pointer and the two list heads widen.
    EXPECT_EQ(size_t(c.instanceDataSize), 1572 + 3 * kPointerGrowth);
    EXPECT_EQ(c.attributeCount, 12);
    ASSERT_EQ(c.resourceRefCount, 3);
    expectSceneClassRow(c);
    EXPECT_EQ(c.initClass, roadInitClass);
    EXPECT_EQ(c.destroyClass, roadDestroyClass);
    EXPECT_EQ(c.initInstance, roadInitInstance);
    EXPECT_EQ(c.evaluate, roadEvaluate);
    EXPECT_EQ(c.getBounds, roadGetBounds);
    EXPECT_EQ(c.render, roadRender);

    // Attribute offsets of the production build, by name.
    struct Attr {
        const char* name;
        int type;
        size_t offset;
    } attrs[] = {
        {"cameraShape1.farClipPlane", 5, offsetof(RoadInstanceData, head.camera.farClipPlane)},
        {"cameraShape1.focalLength", 5, offsetof(RoadInstanceData, head.camera.focalLength)},
        {"cameraShape1.projection", 10, offsetof(RoadInstanceData, head.camera.projection)},
        {"cameraShape1.visibility", 0, offsetof(RoadInstanceData, head.camera.visibility)},
        {"cameraShape1.worldMatrix[0]", 9, offsetof(RoadInstanceData, head.camera.worldMatrix)},
        {"time", 5, offsetof(RoadInstanceData, head.time)},
    };
    // Each named attribute must be found, with its type code and the offset of the matching field
    // in the real layout.
    for (const Attr& a : attrs) {
        int i = findAttributeDesc(c.attributes, c.attributeCount,
                                  vrex::StringRef(a.name, std::strlen(a.name)));
        ASSERT_GE(i, 0) << a.name;
        EXPECT_EQ(c.attributes[i].type, a.type) << a.name;
        EXPECT_EQ(size_t(c.attributes[i].offset), a.offset) << a.name;
    }
    // In the mirror, time sits at 0xD0, the same row InstanceDataRows checks.
    EXPECT_EQ(offsetof(MirrorInstance, head.time), 0xD0u);

    // Links: "enviroment_C_02" to 0xC4, "cricleAdditive_C_00" to 0xCC, "Greetings" to 0xC8.
    struct Ref {
        int resource;
        const char* name;
        size_t mirrorSlot, slot;
    } refs[] = {
        {5, "enviroment_C_02", 0xC4, offsetof(RoadInstanceData, head.textureSlots[0])},
        {2, "cricleAdditive_C_00", 0xCC, offsetof(RoadInstanceData, head.textureSlots[2])},
        {1, "Greetings", 0xC8, offsetof(RoadInstanceData, head.textureSlots[1])},
    };
    // Links are checked in table order, which puts Greetings last. Each link has type 11 and
    // points at its texture slot.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(refs[i].name);
        EXPECT_EQ(c.resourceRefs[i].resource, refs[i].resource);
        EXPECT_EQ(c.resourceRefs[i].type, 11);
        EXPECT_EQ(size_t(c.resourceRefs[i].offset), refs[i].slot);
        // Only the class-data pointer lies before the slots, so each real slot offset is its
        // mirror offset plus one pointer growth; 0xC4 becomes 0xC4 + kPointerGrowth.
        EXPECT_EQ(refs[i].slot, refs[i].mirrorSlot + kPointerGrowth);
        EXPECT_STREQ(productionContent.resources[refs[i].resource].name, refs[i].name);
    }
}

// The counts must fit the uniform blocks at 16 bytes a vector. Phong1's four vectors fill
// uniforms0.material from 0x240 to 0x280, surfaceShader1's one fills 0x308 to 0x318, and phong2's
// five fill 0x3A0 to 0x3F0.
TEST(RoadLayout, ProgramsMatchTheirMaterials) {
    struct Program {
        const char* name;
        int attributes;
        int vectors;
        const char* rows;
    } programs[] = {
        {"phong1", 3, 4, "ZTYZXXYZXY"},
        {"surfaceShader1", 2, 1, "XTYZ"},
        {"phong2", 4, 5, "XYZTXYZXYZ"},
    };
    for (int m = 0; m < 3; ++m) {
        SCOPED_TRACE(m);
        EXPECT_STREQ(roadPrograms[m].name, programs[m].name);
        EXPECT_EQ(roadPrograms[m].attributeCount, programs[m].attributes);
        EXPECT_EQ(roadPrograms[m].materialCount, programs[m].vectors);
        EXPECT_EQ(roadPrograms[m].samplerCount, 1);
        EXPECT_STREQ(roadPrograms[m].rowColumns, programs[m].rows);
    }
}

TEST(RoadLayout, EveryMaterialHasItsOwnUnbindFunction) {
    std::set<UnbindFunc> all = {
        roadUnbindMaterial0,    roadUnbindMaterial1,    roadUnbindMaterial2,
        unbind1Textures2Arrays, unbind1Textures3Arrays, unbind1Textures4Arrays,
        overlayUnbindMaterial0, mechaUnbindMaterial2,   mechaUnbindMaterial4,
        tunnelUnbindMaterial1,
    };
    // Ten entries in the set mean ten distinct function addresses, so no two materials across
    // these scenes share an unbind function.
    EXPECT_EQ(all.size(), 10u);
}

// ---- evaluate -------------------------------------------------------------------

constexpr GLuint kEnvironment = 101, kGreetings = 102, kCircle = 103;

class RoadEvaluate : public ::testing::Test {
protected:
    // The class data is zeroed and the buffer is sized for the real layout. After roadInitInstance
    // the three slots get distinct names, so each test can tell which slot an input was copied
    // from.
    RoadEvaluate() : data(int(sizeof(RoadInstanceData))) {
        std::memset(&classData, 0, sizeof classData);
        roadInitInstance(&classData, data.data);
        d().head.textureSlots[0] = kEnvironment;
        d().head.textureSlots[1] = kGreetings;
        d().head.textureSlots[2] = kCircle;
    }

    RoadInstanceData& d() { return *static_cast<RoadInstanceData*>(data.data); }
    // Object k lives in records at kRoadObjectRecord[k], not at index k.
    const ObjectState& object(int k) { return d().records[kRoadObjectRecord[k]]; }

    // Returns a reference to the same storage on every call. A reference taken earlier therefore
    // sees later evaluations, which the evaluation-count checks rely on.
    RoadInstanceData& at(float t) {
        d().head.time = t;
        roadEvaluate(data.data);
        return d();
    }

    RoadClassData classData;
    vrex::AlignedBuffer data;
};

// Only initInstance has run here: the camera attributes hold their defaults, the count is zero and
// record 0 is not yet visible.
TEST_F(RoadEvaluate, InitInstanceWritesTheCameraDefaults) {
    const RoadInstanceData& r = d();
    EXPECT_EQ(r.head.classData, &classData);
    EXPECT_EQ(r.head.camera.visibility, 1);
    EXPECT_EQ(r.head.camera.farClipPlane, 1000.0f);
    EXPECT_EQ(r.head.camera.horizontalFilmOffset, 0.0f);
    EXPECT_EQ(r.head.camera.verticalFilmOffset, 0.0f);
    EXPECT_EQ(r.head.camera.horizontalFilmAperture, 1.4f);
    EXPECT_EQ(r.head.camera.verticalFilmAperture, 1.0f);
    EXPECT_EQ(r.head.camera.focalLength, 35.0f);
    EXPECT_EQ(r.head.camera.nearClipPlane, 0.01f);
    EXPECT_EQ(r.evaluationCount, 0u);
    EXPECT_EQ(r.records[0].visible, 0);
}

// At each time the camera matches the reference within 2e-6, and its parent matrix is a bitwise
// copy of its world matrix.
TEST_F(RoadEvaluate, CameraSwaysAboveTheRoad) {
    for (float t : {0.0f, 0.4f, 2.5f, 13.7f, 40.9f}) {
        SCOPED_TRACE(t);
        const RoadInstanceData& r = at(t);
        EXPECT_LT(roadref::distance(r.head.camera.worldMatrix, roadref::camera(t)), 2e-6);
        EXPECT_EQ(std::memcmp(&r.head.camera.parentMatrix, &r.head.camera.worldMatrix,
                              sizeof(Matrix4)),
                  0);
    }
    // The sway's period is 10 s: its extremes at 2.5 and 7.5 s.
    Matrix4 a = at(2.5f).head.camera.worldMatrix;
    // x is -0.1 at 2.5 s and +0.1 at 7.5 s, while height and depth stay exactly 1.2915 and
    // 1.63215.
    Matrix4 b = at(7.5f).head.camera.worldMatrix;
    EXPECT_NEAR(a.m[12], -0.1f, 1e-5f);
    EXPECT_NEAR(b.m[12], 0.1f, 1e-5f);
    EXPECT_EQ(a.m[13], 1.2915f);
    EXPECT_EQ(a.m[14], 1.63215f);
}

// The record's focal length is the attribute times 0.03937, so 35 gives 1.37795. The other fields
// are copied unchanged.
TEST_F(RoadEvaluate, ProjectionComesFromTheCameraAttributes) {
    const CameraProjection& p = at(3.0f).head.camera.projection;
    EXPECT_EQ(p.filmFit, 1.0f);
    EXPECT_FLOAT_EQ(p.focalLength, 35.0f * 0.03937f);
    EXPECT_EQ(p.horizontalAperture, 1.4f);
    EXPECT_EQ(p.verticalAperture, 1.0f);
    EXPECT_EQ(p.horizontalOffset, 0.0f);
    EXPECT_EQ(p.verticalOffset, 0.0f);
    EXPECT_EQ(p.nearClip, 0.01f);
    EXPECT_EQ(p.farClip, 1000.0f);
    // Attributes written by the application reach the record at the next evaluate.
    d().head.camera.focalLength = 50.0f;
    d().head.camera.verticalFilmOffset = 0.25f;
    // This second evaluation copies the values written just before it.
    const CameraProjection& q = at(3.0f).head.camera.projection;
    EXPECT_FLOAT_EQ(q.focalLength, 50.0f * 0.03937f);
    EXPECT_EQ(q.verticalOffset, 0.25f);
}

// At each time all four segments are visible and match the reference within 2e-5.
TEST_F(RoadEvaluate, SegmentsScrollTowardsTheCameraAndWrap) {
    for (float t : {0.0f, 1.0f, 3.0f, 3.4f, 20.0f, 40.9f}) {
        SCOPED_TRACE(t);
        at(t);
        for (int k = 0; k < 4; ++k) {
            EXPECT_LT(roadref::distance(object(k).world, roadref::segment(t, k)), 2e-5) << k;
            EXPECT_EQ(object(k).visible, 1) << k;
        }
    }
    // t = 3: 4 frac(0.9 + 0.25 k) - 2.5.
    at(3.0f);
    // Traced from that formula: k = 0 gives 4 x 0.9 - 2.5 = 1.1 and k = 1 gives 4 x frac(1.15) -
    // 2.5 = -1.9. Likewise k = 2 gives -0.9 and k = 3 gives 4 x 0.65 - 2.5 = 0.1.
    const float z[4] = {1.1f, -1.9f, -0.9f, 0.1f};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(object(k).world.m[14], z[k], 2e-5f) << k;
}

// The quad's world matches the reference, and brightness follows 0.3 cos(1.2566 t) + 0.7, which is
// 1.0 at t = 0.
TEST_F(RoadEvaluate, QuadRidesBelowTheCameraTurningAndPulsing) {
    for (float t : {0.0f, 1.0f, 2.5f, 17.3f, 40.9f}) {
        SCOPED_TRACE(t);
        const RoadInstanceData& r = at(t);
        EXPECT_LT(roadref::distance(object(4).world, roadref::quad(t)), 2e-5);
        EXPECT_EQ(object(4).visible, 1);
        EXPECT_NEAR(r.brightness, 0.3 * std::cos(1.2566 * t) + 0.7, 1e-6);
    }
    // In camera space the quad is fixed apart from its turn and pulse.
    const RoadInstanceData& r = at(0.0f);
    // In the camera's frame at t = 0 the quad sits at x = 0 and a fixed height, and its first
    // column has length 0.2 + 1.1 = 1.3.
    glm::dmat4 local = glm::inverse(roadref::toGlm(r.head.camera.worldMatrix)) *
                       roadref::toGlm(object(4).world);
    EXPECT_NEAR(local[3][0], 0.0, 1e-5);
    EXPECT_NEAR(local[3][1], 0.132301 + 0.743162 * -0.726665 - 0.669111 * -1.43711, 1e-5);
    EXPECT_NEAR(glm::length(glm::dvec3(local[0])), 1.3, 1e-5); // 0.2 cos 0 + 1.1
    EXPECT_NEAR(r.brightness, 1.0f, 1e-6f);
}

// Where frac(u / 2) is exactly 1/2 the sign's side s is 0.
float timeOfExactOddPeriod() {
    // Steps up from 5.2 one float at a time, at most 64 times, and returns the first t for which
    // (t - 0.2) x 0.2 rounds to exactly 1. If none does it returns NaN, which the caller asserts
    // against.
    float t = 5.2f;
    for (int i = 0; i < 64; ++i, t = std::nextafter(t, 6.0f)) {
        float u = (t - 0.2f) * 0.2f;
        if (u == 1.0f)
            return t;
    }
    return std::nanf("");
}

// The cases follow u = (t - 0.2) x 0.2, with period floor(u). The side is -0.6 on even periods and
// +0.6 on odd ones, z = 6 frac(u) - 3, and offsetV = 0.875 - 0.125 x period. At t = 3, u = 0.56,
// so z = 0.36; at t = 0.1, u = -0.02, so period -1 gives z = 2.88 and offsetV 1.0.
TEST_F(RoadEvaluate, SignRunsTowardsTheCameraEveryFiveSeconds) {
    struct Case {
        float t;
        float x, z;     // translation
        float offsetV;  // greeting row
    } cases[] = {
        {0.1f, 0.6f, 2.88f, 1.0f},     // period -1 (odd): near the end of its run
        {0.2f, -0.6f, -3.0f, 0.875f},  // period 0 starts
        {3.0f, -0.6f, 0.36f, 0.875f},
        {7.7f, 0.6f, 0.0f, 0.75f},     // period 1: the other side
        {36.0f, 0.6f, -2.04f, 0.0f},    // period 7: the eighth row
        {40.2f, -0.6f, -3.0f, -0.125f},
        {40.9f, -0.6f, -2.16f, -0.125f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const RoadInstanceData& r = at(c.t);
        const Matrix4& world = object(5).world;
        EXPECT_LT(roadref::distance(world, roadref::sign(c.t)), 4e-5);
        EXPECT_EQ(world.m[12], c.x);
        EXPECT_NEAR(world.m[13], 0.340054f, 1e-7f);
        EXPECT_NEAR(world.m[14], c.z, 3e-5f);
        EXPECT_EQ(r.signOffset.x, 0.0f);
        EXPECT_EQ(r.signOffset.y, c.offsetV);
        EXPECT_EQ(object(5).visible, 1);
    }
    // On side -1 the sign's rotations are 0 and -30 degrees, on side +1 180 and
    // 210: either way it lies tilted by 30 degrees towards the road's middle.
    Vec3 left = transformDirection(at(3.0f).records[5].world, Vec3{0, 1, 0});
    // The sign's local +Y is its face normal; at t = 3 the sign is on side -1 and at t = 7.7 on
    // side +1.
    Vec3 right = transformDirection(at(7.7f).records[5].world, Vec3{0, 1, 0});
    // (Rz Rx (0, 1, 0) with the generated degree factor, a little below pi / 180.)
    auto normal = [](double x, double z) {
        // Degrees are converted with roadref::kDegree so the reference uses the same factor as the
        // evaluated matrix.
        x *= roadref::kDegree;
        z *= roadref::kDegree;
        return glm::dvec3(-std::sin(z) * std::cos(x), std::cos(z) * std::cos(x), std::sin(x));
    };
    // normal(0, -30) gives x = -sin(-30) = 0.5, and normal(180, 210) gives -sin(210) cos(180) =
    // -0.5: the same tilt towards the middle from either side.
    glm::dvec3 l = normal(0, -30), r = normal(180, 210);
    EXPECT_NEAR(l.x, 0.5, 1e-4);
    EXPECT_NEAR(r.x, -0.5, 1e-4);
    EXPECT_NEAR(left.x, l.x, 1e-6);
    EXPECT_NEAR(left.y, l.y, 1e-6);
    EXPECT_NEAR(left.z, l.z, 1e-6);
    EXPECT_NEAR(right.x, r.x, 1e-6);
    EXPECT_NEAR(right.y, r.y, 1e-6);
    EXPECT_NEAR(right.z, r.z, 1e-6);
}

// At u exactly 1 the side is 0, so x is 0, z is at the start of the run and the row is period 1's,
// 0.75.
TEST_F(RoadEvaluate, SignStandsOnTheAxisAtTheExactStartOfAnOddPeriod) {
    float t = timeOfExactOddPeriod();
    ASSERT_FALSE(std::isnan(t)) << "no float time with u exactly 1 near 5.2";
    at(t);
    const Matrix4& world = object(5).world;
    EXPECT_EQ(world.m[12], 0.0f);
    EXPECT_NEAR(world.m[14], -3.0f, 1e-6f);
    EXPECT_LT(roadref::distance(world, roadref::signAt(t, 0.0, 0.0)), 4e-5);
    // Quarter turns about X and Z: the sign stands up, facing the camera.
    Vec3 normal = transformDirection(world, Vec3{0, 1, 0});
    EXPECT_NEAR(normal.z, 1.0f, 1e-5f);
    EXPECT_EQ(d().signOffset.y, 0.75f);
    // Just before, the previous (even) period ends at the far end of the run.
    at(std::nextafter(t, 0.0f));
    // One float earlier u falls just below 1, so period 0 is at the end of its run: side -0.6 and
    // z near +3.
    EXPECT_EQ(object(5).world.m[12], -0.6f);
    EXPECT_NEAR(object(5).world.m[14], 3.0f, 1e-5f);
}

// At t = 12 each slot name reaches its material input.
TEST_F(RoadEvaluate, MaterialInputsLightsAndBoxes) {
    const RoadInstanceData& r = at(12.0f);
    EXPECT_EQ(r.inputs0.textures[0], kEnvironment);
    EXPECT_EQ(r.quadTexture, kCircle);
    EXPECT_EQ(r.signTexture, kGreetings);
    const Vec3 lightA = {-0.127526f, 1.06153f, -0.438155f};
    const Vec3 lightB = {0.204729f, 1.05195f, 0.175068f};
    // Material 0's lights and the sign's lights must hold the same matrices.
    for (const LightState* lights : {r.inputs0.lights, r.signLights}) {
        EXPECT_EQ(lights[0].visible, 1);
        EXPECT_EQ(lights[1].visible, 1);
        EXPECT_EQ(lights[0].world.m[12], lightA.x);
        EXPECT_EQ(lights[0].world.m[13], lightA.y);
        EXPECT_EQ(lights[0].world.m[14], lightA.z);
        EXPECT_EQ(lights[1].world.m[12], lightB.x);
        EXPECT_EQ(lights[1].world.m[13], lightB.y);
        EXPECT_EQ(lights[1].world.m[14], lightB.z);
        EXPECT_EQ(lights[0].world.m[15], 1.0f);
        EXPECT_EQ(lights[1].world.m[5], -0.806415f);
    }
    EXPECT_EQ(r.boxes[0].center.x, 2.98023e-08f);
    EXPECT_EQ(r.boxes[0].center.y, 0.0204024f);
    EXPECT_EQ(r.boxes[0].size.x, 1.04073f);
    EXPECT_EQ(r.boxes[0].size.y, 0.34818f);
    EXPECT_EQ(r.boxes[0].size.z, 1.0f);
    EXPECT_EQ(r.boxes[1].size.x, 4.0f);
    EXPECT_EQ(r.boxes[1].size.y, 8.88178e-16f);
    EXPECT_EQ(r.boxes[2].size.x, 0.5f);
    EXPECT_EQ(r.boxes[2].size.y, 4.44089e-16f);
    EXPECT_EQ(r.boxes[2].size.z, 2.0f);
    // evaluationCount counts evaluate calls since initInstance: one here and two after the next
    // call, read through the same reference r.
    EXPECT_EQ(r.evaluationCount, 1u);
    at(12.5f);
    EXPECT_EQ(r.evaluationCount, 2u);
    // Everything is rewritten: a box or a visibility changed in between comes back.
    d().boxes[1].size.x = 9.0f;
    // Edits made between evaluations do not survive the next evaluate.
    d().records[3].visible = 0;
    d().inputs0.lights[1].visible = 0;
    at(13.0f);
    EXPECT_EQ(r.boxes[1].size.x, 4.0f);
    EXPECT_EQ(r.records[3].visible, 1);
    EXPECT_EQ(r.inputs0.lights[1].visible, 1);
}

// ---- getBounds ------------------------------------------------------------------

TEST_F(RoadEvaluate, BoundsCoverAllSixObjectsVisibleOrNot) {
    // The reference is the union of all six objects' boxes carried through their world matrices.
    // It is built before visibility is cleared, so getBounds must ignore visibility.
    for (float t : {0.1f, 3.0f, 22.2f, 40.9f}) {
        SCOPED_TRACE(t);
        RoadInstanceData& r = at(t);
        roadref::Bounds expected;
        for (int k = 0; k < kRoadObjectCount; ++k) {
            const ObjectBox& box = r.boxes[kRoadObjectBox[k]];
            expected.add(roadref::toGlm(object(k).world),
                         glm::dvec3(box.center.x, box.center.y, box.center.z),
                         glm::dvec3(box.size.x, box.size.y, box.size.z));
        }
        for (ObjectState& o : r.records)
            o.visible = 0;
        BoundingBox out;
        // Sentinel w values that getBounds must leave untouched.
        out.centerW = 7.0f;
        out.sizeW = 9.0f;
        roadGetBounds(data.data, &out);
        // Centre and size come from the reference's low and high corners, in the form getBounds
        // reports them.
        glm::dvec3 center = (expected.lo + expected.hi) * 0.5;
        glm::dvec3 size = expected.hi - expected.lo;
        EXPECT_NEAR(out.center.x, center.x, 1e-5);
        EXPECT_NEAR(out.center.y, center.y, 1e-5);
        EXPECT_NEAR(out.center.z, center.z, 1e-5);
        EXPECT_NEAR(out.size.x, size.x, 1e-5);
        EXPECT_NEAR(out.size.y, size.y, 1e-5);
        EXPECT_NEAR(out.size.z, size.z, 1e-5);
        EXPECT_EQ(out.centerW, 7.0f);
        EXPECT_EQ(out.sizeW, 9.0f);
    }
    // The road spans its full width; its length runs from the segments' far
    // end (-3 at the wrap) to the quad or the sign near the camera.
    BoundingBox out;
    at(3.0f);
    roadGetBounds(data.data, &out);
    // The union is at least as wide as box A.
    EXPECT_GE(out.size.x, 1.04073f);
}

// ---- render (transparent path and uniform blocks only: no GL) -------------------

class RoadRender : public RoadEvaluate {
protected:
    // A four-node arena whose unbind is preset to a known function, so tests can see whether
    // render changes it. View and projection are fixed instead of taken from the instance camera.
    RoadRender() : arena(int(4 * sizeof(DrawNode))) {
        start = static_cast<unsigned char*>(arena.data);
        context.front = start;
        context.back = start + 4 * sizeof(DrawNode);
        context.unbind = unbind1Textures2Arrays;
        context.transparent = nullptr;
        view = inverseMatrix(matrixFromTranslationRotation(
            Vec3{0.3f, 1.2f, 1.6f}, quaternionFromEuler(Vec3{-0.7f, 0.1f, 0.0f})));
        projection = cameraProjectionMatrix(
            CameraProjection{1.0f, 1.378f, 1.4f, 1.0f, 0.0f, 0.0f, 0.01f, 1000.0f}, 1.4f);
    }

    // Every call passes the same view and projection, so their copies in the blocks can be
    // compared bitwise.
    void render() { roadRender(data.data, &view, &projection, 0.0f, &context); }

    vrex::AlignedBuffer arena;
    unsigned char* start;
    RenderContext context;
    Matrix4 view, projection;
};

// Every w is preset to 7 and a few other components are preset too, so the checks can tell written
// components from untouched ones.
TEST_F(RoadRender, UniformBlocksHoldProjectionViewLightsAndInputs) {
    at(3.0f);
    // Components the render never writes keep what they hold.
    for (Vec4& v : d().uniforms0.material)
        v.w = 7.0f;
    for (Vec4& v : d().uniforms2.material)
        v.w = 7.0f;
    d().uniforms2.material[0].z = 5.0f;
    d().uniforms1.material[0] = Vec4{0.0f, 3.0f, 4.0f, 5.0f};
    context.front = context.back;  // a full arena: nothing is queued, nothing drawn
    render();
    const RoadInstanceData& r = d();
    EXPECT_EQ(context.transparent, nullptr);
    EXPECT_EQ(context.front, context.back);
    EXPECT_EQ(context.unbind, unbind1Textures2Arrays);
    EXPECT_EQ(head(r.opaqueList0), nullptr);
    EXPECT_EQ(head(r.opaqueList1), nullptr);

    EXPECT_EQ(std::memcmp(&r.uniforms0.projection, &projection, sizeof projection), 0);
    EXPECT_EQ(std::memcmp(&r.uniforms1.projection, &projection, sizeof projection), 0);
    // uniforms2's copy has the projection's first two columns exchanged, elements 0 to 3 with 4 to
    // 7, while columns 2 and 3 are equal.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.uniforms2.projection.m[i], projection.m[4 + i]) << i;
        EXPECT_EQ(r.uniforms2.projection.m[4 + i], projection.m[i]) << i;
    }
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(r.uniforms2.projection.m[i], projection.m[i]) << i;
    for (const Matrix4* v : {&r.uniforms0.view, &r.uniforms1.view, &r.uniforms2.view})
        EXPECT_EQ(std::memcmp(v, &view, sizeof view), 0);

    EXPECT_EQ(r.uniforms0.textures[0], kEnvironment);
    EXPECT_EQ(r.uniforms1.textures[0], kCircle);
    EXPECT_EQ(r.uniforms2.textures[0], kGreetings);

    // Light positions in view space, from GLM.
    glm::dmat4 v = roadref::toGlm(view);
    // The two light positions are carried into view space with GLM, as references for vectors 2
    // and 3.
    glm::dvec3 a = glm::dvec3(v * glm::dvec4(-0.127526, 1.06153, -0.438155, 1.0));
    glm::dvec3 b = glm::dvec3(v * glm::dvec4(0.204729, 1.05195, 0.175068, 1.0));
    // Vectors 0 and 1 hold the colours of lights A and B with z zero, vector 2 holds light B's
    // view-space position and vector 3 light A's, and every w keeps the sentinel.
    auto expectLights = [&](const Vec4* f) {
        EXPECT_EQ(f[0].x, 1.0f);
        EXPECT_EQ(f[0].y, 0.787186f);
        EXPECT_EQ(f[0].z, 0.0f);
        EXPECT_EQ(f[1].x, 1.0f);
        EXPECT_EQ(f[1].y, 0.476841f);
        EXPECT_EQ(f[1].z, 0.0f);
        EXPECT_NEAR(f[2].x, b.x, 1e-5);
        EXPECT_NEAR(f[2].y, b.y, 1e-5);
        EXPECT_NEAR(f[2].z, b.z, 1e-5);
        EXPECT_NEAR(f[3].x, a.x, 1e-5);
        EXPECT_NEAR(f[3].y, a.y, 1e-5);
        EXPECT_NEAR(f[3].z, a.z, 1e-5);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(f[i].w, 7.0f) << i;
    };
    {
        SCOPED_TRACE("material 0");
        expectLights(r.uniforms0.material);
    }
    {
        SCOPED_TRACE("material 2");
        // In material 2 the light vectors start at index 1, after the vector checked separately
        // below.
        expectLights(r.uniforms2.material + 1);
    }
    // Only x of the surface shader's vector is written, with brightness, while y, z and w keep the
    // preset 3, 4 and 5.
    EXPECT_EQ(r.uniforms1.material[0].x, r.brightness);
    EXPECT_EQ(r.uniforms1.material[0].y, 3.0f);
    EXPECT_EQ(r.uniforms1.material[0].z, 4.0f);
    EXPECT_EQ(r.uniforms1.material[0].w, 5.0f);
    // Greeting row offset: the first period's row.
    EXPECT_EQ(r.uniforms2.material[0].x, -3.15904e-06f);
    EXPECT_EQ(r.uniforms2.material[0].y, 0.875f + 0.124999f);
    // z and w keep the values set before render, so only x and y of this vector are written.
    EXPECT_EQ(r.uniforms2.material[0].z, 5.0f);
    EXPECT_EQ(r.uniforms2.material[0].w, 7.0f);
}

// Only bit 0 decides: 2 and 0 switch a light's colour off, 3 and 0xFF keep it on, and an off light
// gets zero in x and y.
TEST_F(RoadRender, LightColoursFollowBitZeroOfTheirVisibility) {
    at(3.0f);
    d().inputs0.lights[0].visible = 2;  // bit 0 clear
    d().inputs0.lights[1].visible = 3;
    d().signLights[0].visible = 0;
    d().signLights[1].visible = 0xFF;
    context.front = context.back;
    render();
    const RoadInstanceData& r = d();
    EXPECT_EQ(r.uniforms0.material[0].x, 0.0f);
    EXPECT_EQ(r.uniforms0.material[0].y, 0.0f);
    EXPECT_EQ(r.uniforms0.material[1].x, 1.0f);
    EXPECT_EQ(r.uniforms0.material[1].y, 0.476841f);
    EXPECT_EQ(r.uniforms2.material[1].x, 0.0f);
    EXPECT_EQ(r.uniforms2.material[2].x, 1.0f);
    // A hidden light still has its position.
    EXPECT_NE(r.uniforms0.material[3].y, 0.0f);
}

// With the five other objects hidden only the sign is visible. It is queued in arena slot 0, ahead
// of the node already in the list.
TEST_F(RoadRender, SignIsQueuedTransparentWithTheDepthOfItsCentre) {
    at(3.0f);
    for (int k = 0; k < 5; ++k)  // no opaque object: render makes no GL call
        d().records[kRoadObjectRecord[k]].visible = 0;
    DrawNode earlier{};
    context.transparent = &earlier;
    render();
    ASSERT_EQ(context.front, start + sizeof(DrawNode));
    DrawNode* node = context.transparent;
    ASSERT_EQ(reinterpret_cast<unsigned char*>(node), start);
    EXPECT_EQ(node->next, &earlier);
    EXPECT_EQ(node->draw, roadDrawObject05);
    EXPECT_EQ(node->instanceData, data.data);
    EXPECT_EQ(std::memcmp(&node->world, &object(5).world, sizeof(Matrix4)), 0);
    // The reference depth comes from the world translation, carried through view and projection.
    glm::dvec4 clip = roadref::toGlm(projection) * roadref::toGlm(view) *
                      glm::dvec4(object(5).world.m[12], object(5).world.m[13],
                                 object(5).world.m[14], 1.0);
    EXPECT_NEAR(node->depth, clip.z / clip.w, 1e-5);
    EXPECT_EQ(context.unbind, unbind1Textures2Arrays);
    EXPECT_EQ(head(d().opaqueList0), nullptr);
    EXPECT_EQ(head(d().opaqueList1), nullptr);

    // A second render queues behind the first node; the back is never written.
    unsigned char* back = context.back;
    // The second node takes slot 1 and points at the first.
    render();
    EXPECT_EQ(context.front, start + 2 * sizeof(DrawNode));
    EXPECT_EQ(context.transparent->next, node);
    EXPECT_EQ(context.back, back);
}

} // namespace
