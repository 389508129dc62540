// The overlay class without GL: its layout against the content format (through
// a mirror with 32-bit pointer fields), evaluate at chosen times over curves of
// known keys, getBounds, and render's transparent queue.
#include "content/DataLayout.h"
#include "content/ProductionContent.h"
#include "scenes/overlay/Overlay.h"

#include "KnownCurves.h"

#include <vrex/Curve.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using MirrorClassData = OverlayClassDataT<uint32_t>;
using MirrorInstanceData = OverlayInstanceDataT<InstanceHead<6, uint32_t>, uint32_t>;

// MirrorClassData stores pointer fields as uint32_t, so these offsets are those of the 32-bit
// content format. Each curve entry is 8 bytes, since curves[5] sits at 5 × 8 = 0x28.
TEST(OverlayLayout, ClassDataMatchesTheFormat) {
    EXPECT_EQ(offsetof(MirrorClassData, curves), 0x00u);
    EXPECT_EQ(offsetof(MirrorClassData, curves[5]), 0x28u);
    EXPECT_EQ(offsetof(MirrorClassData, vertexBuffer), 0x30u);
    EXPECT_EQ(offsetof(MirrorClassData, indexBuffer), 0x34u);
    EXPECT_EQ(offsetof(MirrorClassData, programs[0]), 0x38u);
    // The two program entries are 16 bytes apart, and the struct ends 16 bytes after the second:
    // 0x48 + 0x10 = 88.
    EXPECT_EQ(offsetof(MirrorClassData, programs[1]), 0x48u);
    EXPECT_EQ(sizeof(MirrorClassData), 88u);
}

// The offsets are kept in a table so that a failure names its field. Two steps in the table show
// how fields are sized: objects repeat every 0x44 bytes (a 4-byte visible flag plus a 64-byte
// world matrix), and boxes repeat every 0x18 bytes.
TEST(OverlayLayout, InstanceDataMatchesTheFormat) {
    struct Row {
        const char* field;
        size_t offset, expected;
    } rows[] = {
        {"time", offsetof(MirrorInstanceData, head.time), 0x0DC},
        {"pictureTexture", offsetof(MirrorInstanceData, pictureTexture), 0x0E0},
        {"pictureFade", offsetof(MirrorInstanceData, pictureFade), 0x0E4},
        {"fadeA", offsetof(MirrorInstanceData, fadeA), 0x0F0},
        {"fadeB", offsetof(MirrorInstanceData, fadeB), 0x0F4},
        {"layerTextures", offsetof(MirrorInstanceData, layerTextures), 0x0F8},
        {"extraVectors", offsetof(MirrorInstanceData, extraVectors), 0x104},
        {"layerOffsets", offsetof(MirrorInstanceData, layerOffsets), 0x124},
        {"uniforms 0 projection", offsetof(MirrorInstanceData, uniforms0.projection), 0x138},
        {"uniforms 0 material", offsetof(MirrorInstanceData, uniforms0.material), 0x178},
        {"uniforms 0 textures", offsetof(MirrorInstanceData, uniforms0.textures), 0x188},
        {"uniforms 0 view", offsetof(MirrorInstanceData, uniforms0.view), 0x18C},
        {"transparent", offsetof(MirrorInstanceData, transparent), 0x1CC},
        {"opaqueList", offsetof(MirrorInstanceData, opaqueList), 0x1D0},
        {"uniforms 1 projection", offsetof(MirrorInstanceData, uniforms1.projection), 0x1D4},
        {"uniforms 1 material", offsetof(MirrorInstanceData, uniforms1.material), 0x214},
        {"material 1 w", offsetof(MirrorInstanceData, uniforms1.material[1].w), 0x230},
        {"uniforms 1 textures", offsetof(MirrorInstanceData, uniforms1.textures), 0x254},
        {"uniforms 1 view", offsetof(MirrorInstanceData, uniforms1.view), 0x260},
        {"object 0 visible", offsetof(MirrorInstanceData, objects[0].visible), 0x2A0},
        {"object 0 world", offsetof(MirrorInstanceData, objects[0].world), 0x2A4},
        {"object 1 visible", offsetof(MirrorInstanceData, objects[1].visible), 0x2E4},
        {"object 1 world", offsetof(MirrorInstanceData, objects[1].world), 0x2E8},
        {"box 0", offsetof(MirrorInstanceData, boxes[0]), 0x328},
        {"box 1", offsetof(MirrorInstanceData, boxes[1]), 0x340},
        {"evaluationCount", offsetof(MirrorInstanceData, evaluationCount), 0x358},
        {"size", sizeof(MirrorInstanceData), 872},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.offset, row.expected) << row.field;
}

// The class row is found by the name "overlay" with its explicit length of 7. Its sizes must match
// the native structs, not the 32-bit mirror.
TEST(OverlayLayout, ClassRowUsesTheProductionLayout) {
    int row = findClass(productionContent.classes, productionContent.classCount,
                        vrex::StringRef("overlay", 7));
    ASSERT_GE(row, 0);
    const ClassDesc& c = productionContent.classes[row];
    // Each pointer-sized field grows by this amount: 0 bytes with 4-byte pointers, 4 bytes with
    // 8-byte pointers.
    constexpr size_t widening = sizeof(void*) - 4;
    EXPECT_EQ(size_t(c.classDataSize), sizeof(OverlayClassData));
    // Twelve pointer-sized fields widen, so with 8-byte pointers the class data is 88 + 12 × 4 =
    // 136 bytes.
    EXPECT_EQ(size_t(c.classDataSize), 88 + 6 * 2 * widening);
    EXPECT_EQ(size_t(c.instanceDataSize), sizeof(OverlayInstanceData));
    // Two pointer-sized fields widen, so with 8-byte pointers the instance data is 872 + 8 = 880
    // bytes.
    EXPECT_EQ(size_t(c.instanceDataSize), 872 + 2 * widening);
    int time = findAttributeDesc(c.attributes, c.attributeCount, vrex::StringRef("time", 4));
    ASSERT_GE(time, 0);
    EXPECT_EQ(size_t(c.attributes[time].offset), offsetof(OverlayInstanceData, head.time));
    EXPECT_EQ(c.initClass, overlayInitClass);
    EXPECT_EQ(c.destroyClass, overlayDestroyClass);
    EXPECT_EQ(c.initInstance, overlayInitInstance);
    EXPECT_EQ(c.evaluate, overlayEvaluate);
    EXPECT_EQ(c.getBounds, overlayGetBounds);
    EXPECT_EQ(c.render, overlayRender);
    EXPECT_EQ(c.resourceRefs, overlayResourceRefs.data());
}

// ---- evaluate over curves of known keys --------------------------------------

uint32_t bitsOf(float f) {
    // Copies the float's bytes into an integer, so a test can pin an exact bit pattern instead of
    // a rounded decimal literal.
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Starts from a zero-filled data file with the known curves written at their offsets.
// classData.curves is pointed at them, and a fresh instance is initialised. The texture slots are
// then set to 101 to 106, so a texture read back names the slot it came from.
class OverlayEvaluate : public ::testing::Test {
protected:
    OverlayEvaluate() : file(layout::kDataFileSize, 0), data(int(sizeof(OverlayInstanceData))) {
        writeKnownCurves(file.data());
        for (int k = 0; k < 6; ++k)
            classData.curves[k] =
                fileCurve(file.data(), kKnownCurves[k].keyTimes, kKnownCurves[k].keys);
        overlayInitInstance(&classData, data.data);
        for (int k = 0; k < 6; ++k)
            d().head.textureSlots[k] = GLuint(101 + k);  // the linked texture names
    }

    OverlayInstanceData& d() { return *static_cast<OverlayInstanceData*>(data.data); }

    // Sets head.time, runs one evaluation and returns a reference into the same buffer. A
    // reference kept from an earlier call therefore shows the latest evaluation.
    OverlayInstanceData& at(float t) {
        d().head.time = t;
        overlayEvaluate(data.data);
        return d();
    }

    // Evaluates known curve k straight from the file, giving the expected value without going
    // through the overlay.
    float curve(int k, float t) { return curveAt(file.data(), k, t); }

    std::vector<unsigned char> file;
    OverlayClassData classData{};
    vrex::AlignedBuffer data;
};

// Before 150, fadeA is the constant 0 and fadeB the constant 1. From 150, curves 0 and 1 take
// over. fadeA becomes the constant 1 at 152, and fadeB the constant 0 at 160. Because the curves'
// last keys (0.75 and 0.2) differ from those constants, a bound on the wrong side of a time shows.
// nextafter(x, 0) gives the largest float just below x.
TEST_F(OverlayEvaluate, FadesSwitchBetweenConstantsAndCurvesAtTheirBounds) {
    struct Case {
        float t, fadeA, fadeB;
    } cases[] = {
        {-5.0f, 0.0f, 1.0f},
        {std::nextafter(150.0f, 0.0f), 0.0f, 1.0f},
        {150.0f, 0.25f, 0.6f},  // both curves at their first key
        {151.0f, curve(0, 151.0f), curve(1, 151.0f)},
        {std::nextafter(152.0f, 0.0f), curve(0, std::nextafter(152.0f, 0.0f)), curve(1, std::nextafter(152.0f, 0.0f))},
        {152.0f, 1.0f, curve(1, 152.0f)},  // fadeA is the constant 1, not the last key
        {155.0f, 1.0f, curve(1, 155.0f)},
        {160.0f, 1.0f, 0.0f},
        {200.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        OverlayInstanceData& r = at(c.t);
        EXPECT_EQ(r.fadeA, c.fadeA) << "t = " << c.t;
        EXPECT_EQ(r.fadeB, c.fadeB) << "t = " << c.t;
    }
    // Curve 0 must lie strictly between its keys at 151. That way the case at 151 tells
    // interpolation apart from holding a key.
    EXPECT_GT(curve(0, 151.0f), 0.25f);
    EXPECT_LT(curve(0, 151.0f), 0.75f);
}

// Before 0, the camera sits at a constant position. On [0, 106) curves 2, 3 and 4 drive x, y and
// z. From 106 a second constant applies. At 0 the values are the curves' first keys.
TEST_F(OverlayEvaluate, CameraFollowsItsThreeCurvesUntil106) {
    struct Case {
        float t;
        Vec3 position;
    } cases[] = {
        {-0.5f, {0.0f, 0.0f, 1.83556f}},
        {0.0f, {0.011f, 0.021f, 1.81f}},
        {33.0f, {curve(2, 33.0f), curve(3, 33.0f), curve(4, 33.0f)}},
        {105.5f, {curve(2, 105.5f), curve(3, 105.5f), curve(4, 105.5f)}},
        {106.0f, {0.0f, 0.01f, 1.8f}},
        {150.0f, {0.0f, 0.01f, 1.8f}},
    };
    // Pins the float that the literal 1.83556f rounds to, so the exact comparison at -0.5 tests
    // the class's constant.
    EXPECT_EQ(bitsOf(1.83556f), 0x3FEAF3A1u);
    for (const Case& c : cases) {
        OverlayInstanceData& r = at(c.t);
        SCOPED_TRACE(c.t);
        // With m[4 * col + row], indices 12 to 14 are the fourth column, the translation. The loop
        // below requires the first three columns to be the identity.
        const Matrix4& world = r.head.camera.worldMatrix;
        EXPECT_EQ(world.m[12], c.position.x);
        EXPECT_EQ(world.m[13], c.position.y);
        EXPECT_EQ(world.m[14], c.position.z);
        EXPECT_EQ(world.m[15], 1.0f);
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 4; ++row)
                EXPECT_EQ(world.m[4 * col + row], row == col ? 1.0f : 0.0f) << col << row;
        EXPECT_EQ(std::memcmp(&r.head.camera.parentMatrix, &world, sizeof world), 0);
    }
}

// The projection is rebuilt from the camera attributes on each evaluation. Changing farClipPlane
// and evaluating again therefore changes farClip.
TEST_F(OverlayEvaluate, ProjectionComesFromTheCameraAttributes) {
    OverlayInstanceData& r = at(20.0f);
    const CameraProjection& p = r.head.camera.projection;
    EXPECT_EQ(p.filmFit, 1.0f);
    EXPECT_EQ(bitsOf(r.head.camera.focalLength), 0x423B9340u);
    // The product is taken in double and then narrowed to float. The expected value repeats the
    // same rounding so that equality can be exact.
    EXPECT_EQ(p.focalLength, float(double(r.head.camera.focalLength) * 0.03937));
    EXPECT_EQ(p.horizontalAperture, 1.024f);
    EXPECT_EQ(p.verticalAperture, 0.768f);
    EXPECT_EQ(p.horizontalOffset, 0.0f);
    EXPECT_EQ(p.verticalOffset, 0.0f);
    EXPECT_EQ(p.nearClip, 0.01f);
    EXPECT_EQ(p.farClip, 1000.0f);
    // A camera attribute set by the application is followed.
    r.head.camera.farClipPlane = 50.0f;
    EXPECT_EQ(at(20.0f).head.camera.projection.farClip, 50.0f);
}

// The picture is visible until just below 130 and the panel from 130 on. NaN gives the panel, so
// the picture's condition is one that NaN fails.
TEST_F(OverlayEvaluate, PictureAndPanelVisibility) {
    struct Case {
        float t;
        bool picture, panel;
    } cases[] = {
        {-10.0f, true, false},
        {0.0f, true, false},
        {std::nextafter(130.0f, 0.0f), true, false},
        {130.0f, false, true},
        {165.0f, false, true},
        {std::numeric_limits<float>::quiet_NaN(), false, true},
    };
    for (const Case& c : cases) {
        OverlayInstanceData& r = at(c.t);
        EXPECT_EQ(r.objects[0].visible, c.picture ? 1 : 0) << "t = " << c.t;
        EXPECT_EQ(r.objects[1].visible, c.panel ? 1 : 0) << "t = " << c.t;
    }
}

// k is t / 50 rounded half to even, and slots 0 to 2 map to textures 101 to 103; any other k gives
// 0. For example, 75 / 50 = 1.5 rounds to 2 (103), 125 / 50 = 2.5 rounds to 2 (103), and -26 / 50
// = -0.52 rounds to -1 (0).
TEST_F(OverlayEvaluate, PictureChangesEvery50SecondsHalvesToEven) {
    struct Case {
        float t;
        GLuint texture;
    } cases[] = {
        {-12.0f, 101},  // k = 0
        {-13.0f, 101},  // -0.26 rounds to 0
        {-26.0f, 0},    // k = -1: no texture
        {0.0f, 101},
        {25.0f, 101},  // 0.5 goes to 0
        // The float just above 25 still gives 0: t / 50 + 0.5 rounds to 1 in float.
        {std::nextafter(25.0f, 26.0f), 101},
        {25.01f, 102},
        {50.0f, 102},
        {std::nextafter(75.0f, 0.0f), 102},
        {75.0f, 103},  // 1.5 goes to 2
        {125.0f, 103}, // 2.5 goes to 2
        {std::nextafter(125.0f, 126.0f), 0},  // k = 3: no slot beyond the third is read
        {129.0f, 0},
        {175.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(c.t).pictureTexture, c.texture) << "t = " << c.t;
    // The picture follows t even while it is invisible, and the layers are fixed.
    OverlayInstanceData& r = at(140.0f);
    // 140 / 50 = 2.8 rounds to 3, which is beyond the three picture slots. The layers keep slots 3
    // to 5 (104 to 106).
    EXPECT_EQ(r.pictureTexture, 0u);
    EXPECT_EQ(r.layerTextures[0], 104u);
    EXPECT_EQ(r.layerTextures[1], 105u);
    EXPECT_EQ(r.layerTextures[2], 106u);
}

// Before 10 the fade is the constant 0, on [10, 106) it follows curve 5, and from 106 it is 1.
// Curve 5's last key, 0.6, differs from 1, so the switch at 106 shows. All three components carry
// the same value.
TEST_F(OverlayEvaluate, PictureFade) {
    struct Case {
        float t, p;
    } cases[] = {
        {-1.0f, 0.0f},
        {std::nextafter(10.0f, 0.0f), 0.0f},
        {10.0f, 0.3f},  // the curve's first key, not the constant 0
        {12.0f, 0.01f},
        {59.0f, curve(5, 59.0f)},
        {std::nextafter(106.0f, 0.0f), curve(5, std::nextafter(106.0f, 0.0f))},
        {106.0f, 1.0f},
        {140.0f, 1.0f},
    };
    for (const Case& c : cases) {
        OverlayInstanceData& r = at(c.t);
        EXPECT_EQ(r.pictureFade.x, c.p) << "t = " << c.t;
        EXPECT_EQ(r.pictureFade.y, c.p) << "t = " << c.t;
        EXPECT_EQ(r.pictureFade.z, c.p) << "t = " << c.t;
    }
}

// r still refers to the instance after the second evaluation, so the count read from it goes from
// 1 to 2.
TEST_F(OverlayEvaluate, ConstantsWorldMatricesAndLayerOffsets) {
    OverlayInstanceData& r = at(42.0f);
    EXPECT_EQ(r.evaluationCount, 1);
    at(43.0f);
    EXPECT_EQ(r.evaluationCount, 2);

    const float e = 6.22868e-6f;
    EXPECT_EQ(bitsOf(e), 0x36D0FFF4u);
    const float picture[16] = {1, 0, 0, 0, 0, e, 1, 0, 0, -1, e, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(r.objects[0].world.m[i], picture[i]) << i;
        // i % 5 == 0 picks the diagonal indices 0, 5, 10 and 15, so the panel's world matrix is
        // the identity.
        EXPECT_EQ(r.objects[1].world.m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    }
    // The picture is modelled in the XZ plane: its normal (0, 1, 0) turns to +Z,
    // towards the camera.
    Vec3 n = transformDirection(r.objects[0].world, Vec3{0, 1, 0});
    EXPECT_NEAR(n.z, 1.0f, 1e-6f);

    // The picture box's tiny y size is checked by its bits, not by a decimal literal.
    EXPECT_EQ(bitsOf(r.boxes[0].size.y), 0x25449B93u);
    EXPECT_EQ(r.boxes[0].size.x, 1.024f);
    EXPECT_EQ(r.boxes[0].size.z, 0.768f);
    EXPECT_EQ(r.boxes[1].size.x, 3.2f);
    EXPECT_EQ(r.boxes[1].size.y, 1.18f);
    EXPECT_EQ(r.boxes[1].size.z, 0.0f);
    for (const ObjectBox& box : r.boxes) {
        EXPECT_EQ(box.center.x, 0.0f);
        EXPECT_EQ(box.center.y, 0.0f);
        EXPECT_EQ(box.center.z, 0.0f);
    }
    for (const Vec4& v : r.extraVectors) {
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(v.w, 1.0f);
    }
    // The layers scroll in opposite directions along u.
    EXPECT_EQ(r.layerOffsets.x, float(43.0 * double(0.1f)));
    EXPECT_EQ(r.layerOffsets.y, 0.1f);
    EXPECT_EQ(r.layerOffsets.z, float(43.0 * -double(0.1f)));
    EXPECT_EQ(r.layerOffsets.w, 0.4f);
}

// At 20 the panel is invisible, yet the bounds still cover it. The x and y sizes are the panel's
// (3.2 and 1.18), larger than the picture's extents once rotated. centerW and sizeW are preset to
// check that getBounds leaves them as they were.
TEST_F(OverlayEvaluate, BoundsCoverBothObjectsVisibleOrNot) {
    at(20.0f);  // the panel is invisible
    BoundingBox box;
    box.centerW = 7.0f;
    box.sizeW = 9.0f;
    overlayGetBounds(data.data, &box);
    EXPECT_FLOAT_EQ(box.size.x, 3.2f);
    EXPECT_FLOAT_EQ(box.size.y, 1.18f);
    // The stood-up picture's depth: 0.768 x e, the panel is flat.
    EXPECT_NEAR(box.size.z, 0.768f * 6.22868e-6f, 1e-9f);
    EXPECT_NEAR(box.center.x, 0.0f, 1e-7f);
    EXPECT_NEAR(box.center.y, 0.0f, 1e-7f);
    EXPECT_NEAR(box.center.z, 0.0f, 1e-7f);
    EXPECT_EQ(box.centerW, 7.0f);
    EXPECT_EQ(box.sizeW, 9.0f);
}

// ---- render's transparent path (no GL call: nothing is drawn opaque) ----------

class OverlayRender : public OverlayEvaluate {
protected:
    // The arena holds four DrawNodes. front is the next free node and back the arena's end. The
    // view moves the origin 2 units along -z, and the projection clips at 0.5 and 10.
    OverlayRender() : arena(int(4 * sizeof(DrawNode))) {
        context.front = static_cast<unsigned char*>(arena.data);
        context.back = context.front + 4 * sizeof(DrawNode);
        context.unbind = nullptr;
        context.transparent = nullptr;
        view = translationMatrix(Vec3{0.0f, 0.0f, -2.0f});
        projection = perspectiveMatrix(Vec2{1.0f, 1.0f}, Vec2{0.0f, 0.0f}, 0.5f, 10.0f);
    }

    // Evaluates at t and then renders with the fixture's view and projection.
    void render(float t) {
        at(t);
        overlayRender(data.data, &view, &projection, 0.0f, &context);
    }

    unsigned char* start() { return static_cast<unsigned char*>(arena.data); }

    vrex::AlignedBuffer arena;
    RenderContext context;
    Matrix4 view, projection;
};

// At 58 the picture's fade is curve 5's key 0.0100001, so its opacity 0.9899999 is below 0.99 and
// it is queued as transparent. material[1].w is preset to 7 and must survive the render.
TEST_F(OverlayRender, FadingPictureIsQueuedTransparentWithItsCentreDepth) {
    d().uniforms1.material[1].w = 7.0f;  // never written
    render(58.0f);  // p = 0.0100001: opacity just below 0.99
    OverlayInstanceData& r = d();
    EXPECT_EQ(r.transparent, 1);
    DrawNode* opaque = r.opaqueList;  // a packed member: read by value
    EXPECT_EQ(opaque, nullptr);
    // Exactly one node is taken from the front of the arena, and it heads the transparent list.
    ASSERT_EQ(context.front, start() + sizeof(DrawNode));
    DrawNode* node = context.transparent;
    ASSERT_EQ(reinterpret_cast<unsigned char*>(node), start());
    EXPECT_EQ(node->next, nullptr);
    EXPECT_EQ(node->draw, overlayDrawObject00);
    EXPECT_EQ(node->instanceData, data.data);
    EXPECT_EQ(std::memcmp(&node->world, &r.objects[0].world, sizeof(Matrix4)), 0);
    // The centre sits 2 units in front of the camera.
    Vec4 clip = transformVec4(projection, Vec4{0.0f, 0.0f, -2.0f, 1.0f});
    // The node's depth is the NDC z of the picture's centre: the origin after the view, (0, 0,
    // -2), through the projection.
    EXPECT_FLOAT_EQ(node->depth, clip.z / clip.w);
    EXPECT_EQ(context.unbind, nullptr);

    float o = 1.0f - 0.0100001f;
    EXPECT_EQ(r.uniforms0.material[0].x, o);
    EXPECT_EQ(r.uniforms0.material[0].w, o);
    // 58 / 50 = 1.16 rounds to 1, which selects slot 1 and texture 102.
    EXPECT_EQ(r.uniforms0.textures[0], 102u);
    EXPECT_EQ(std::memcmp(&r.uniforms0.projection, &projection, sizeof projection), 0);
    EXPECT_EQ(std::memcmp(&r.uniforms0.view, &view, sizeof view), 0);
    // Material 1 is filled although its panel is not drawn.
    EXPECT_NEAR(r.uniforms1.material[0].x, r.layerOffsets.x, 1e-6f);
    EXPECT_NEAR(r.uniforms1.material[0].y, 0.1f, 1e-6f);
    EXPECT_NEAR(r.uniforms1.material[0].z, r.layerOffsets.z, 1e-6f);
    EXPECT_NEAR(r.uniforms1.material[0].w, 0.4f, 1e-6f);
    EXPECT_EQ(r.uniforms1.material[1].x, 0.0f);  // fadeA before 150
    EXPECT_EQ(r.uniforms1.material[1].y, 1.0f);
    EXPECT_EQ(r.uniforms1.material[1].z, 1.0f);  // fadeB before 150
    EXPECT_EQ(r.uniforms1.material[1].w, 7.0f);
    // material[2].w and material[3].w are written as 1.
    for (int k = 2; k < 4; ++k)
        EXPECT_EQ(r.uniforms1.material[k].w, 1.0f) << k;
    EXPECT_EQ(r.uniforms1.textures[0], 104u);
    EXPECT_EQ(r.uniforms1.textures[1], 105u);
    EXPECT_EQ(r.uniforms1.textures[2], 106u);
}

// At 165 the panel is visible. fadeA is the constant 1 (after 152) and fadeB the constant 0 (after
// 160).
TEST_F(OverlayRender, PanelIsAlwaysTransparent) {
    render(165.0f);
    OverlayInstanceData& r = d();
    ASSERT_NE(context.transparent, nullptr);
    EXPECT_EQ(context.transparent->draw, overlayDrawObject01);
    EXPECT_EQ(context.front, start() + sizeof(DrawNode));
    EXPECT_EQ(r.uniforms1.material[1].x, 1.0f);
    EXPECT_EQ(r.uniforms1.material[1].z, 0.0f);
    // The next render queues behind the first node.
    render(170.0f);
    // The second node comes from the next arena place, and it links to the first. The newest node
    // therefore heads the transparent list.
    EXPECT_EQ(context.front, start() + 2 * sizeof(DrawNode));
    EXPECT_EQ(reinterpret_cast<unsigned char*>(context.transparent->next), start());
}

// With front already at back there is no room, so neither the panel (165) nor the fading picture
// (58) is queued. Nothing sets unbind either.
TEST_F(OverlayRender, FullArenaQueuesNothing) {
    context.front = context.back;
    render(165.0f);
    EXPECT_EQ(context.front, context.back);
    EXPECT_EQ(context.transparent, nullptr);
    render(58.0f);
    EXPECT_EQ(context.front, context.back);
    EXPECT_EQ(context.transparent, nullptr);
    EXPECT_EQ(context.unbind, nullptr);
}

} // namespace
