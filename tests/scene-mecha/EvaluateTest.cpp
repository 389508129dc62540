// mechaEvaluate and mechaGetBounds against hand values and GLM: the camera's
// aim, the channel bounds, the turning and scaled nodes, the objects, the
// material inputs and the bounds of all 23 objects.
#include "MechaFixture.h"

#include <algorithm>
#include <cstdint>

using namespace mechatest;

namespace {

// Reinterprets the 32 bits as a float through memcpy, which copies the object representation
// without the aliasing trouble of a pointer cast, so the key constants are checked against exact
// bit patterns instead of decimal literals.
float floatFromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// EXPECT_EQ on floats is exact equality, so a key constant rewritten in decimal that rounds to a
// neighbouring float fails here.
TEST(MechaEvaluate, KeyBoundsAreTheFormatsFloats) {
    EXPECT_EQ(kFirstKey, floatFromBits(0x3D2AAA99));
    EXPECT_EQ(kCameraLastKey, floatFromBits(0x4226AA99));
    EXPECT_EQ(kScaleLastKey, floatFromBits(0x42A6AAA6));
}

// Before the first key the camera stands at (-20, -5, 0), aimed at the origin.
TEST(MechaEvaluate, CameraBeforeTheFirstKey) {
    // Three times the test treats as before the first key, one of them negative.
    for (float t : {0.0f, -3.5f, 0.0416665f}) {
        SCOPED_TRACE("t = " + std::to_string(t));
        Mecha mecha;
        // Curves 0 to 8 are poisoned (0 to 2 feed the eye and 3 to 8 the scales of nodes D and E,
        // going by the linearValue channels used below), so every value checked here must come
        // without them.
        for (int c = 0; c < 9; ++c)
            mecha.poisonCurve(c);
        mecha.evaluateAt(t);
        const Matrix4& w = mecha.data()->head.camera.worldMatrix;
        // Expected first three rows of each column, rounded to four places. The eye (-20, -5, 0)
        // lies sqrt(400 + 25) = 20.616 from the origin, so 20 / 20.616 = 0.9701 and 5 / 20.616 =
        // 0.2425. Column 2 points from the origin back to the eye, and column 0 is +Z.
        const float columns[4][3] = {
            {0.0f, 0.0f, 1.0f}, {-0.2425f, 0.9701f, 0.0f}, {-0.9701f, -0.2425f, 0.0f},
            {-20.0f, -5.0f, 0.0f}};
        // Column-major storage: element 4 * c + r is row r of column c, the same layout
        // cornerBounds reads.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r)
                EXPECT_NEAR(w.m[4 * c + r], columns[c][r], 1e-4f) << "column " << c << " row " << r;
        // The translation is compared exactly, not within the 1e-4 used for the rotation above.
        EXPECT_EQ(w.m[12], -20.0f);
        EXPECT_EQ(w.m[13], -5.0f);
        EXPECT_EQ(w.m[14], 0.0f);
        EXPECT_TRUE(matrixNear(w, aimedCamera(glm::vec3(-20.0f, -5.0f, 0.0f))));
        // Compared bit for bit, so even a rounding difference between the two matrices fails.
        EXPECT_TRUE(sameBits(mecha.data()->head.camera.parentMatrix, w));
        // Nodes D and E keep scale 1 without evaluating their curves.
        EXPECT_TRUE(sameBits(mecha.world(12), elements({})));
        EXPECT_TRUE(sameBits(mecha.world(14), elements({})));
    }
}

// Between the keys the position follows the curves (the range test is
// strict at the first key); at the last key the after values stand, with no
// curve evaluated.
TEST(MechaEvaluate, CameraFollowsItsCurves) {
    // At each time the eye is the fixture's reference value of channels 0 to 2, and the camera
    // must be aimed from that eye as aimedCamera builds it.
    for (float t : {kFirstKey, 7.5f, 23.0f, 41.66f}) {
        SCOPED_TRACE("t = " + std::to_string(t));
        Mecha mecha;
        mecha.evaluateAt(t);
        glm::vec3 eye(linearValue(0, t), linearValue(1, t), linearValue(2, t));
        const Matrix4& w = mecha.data()->head.camera.worldMatrix;
        EXPECT_TRUE(vec3Near(Vec3{w.m[12], w.m[13], w.m[14]}, eye, 1e-5f));
        // The whole orientation gets a looser 5e-5 than the position's 1e-5.
        EXPECT_TRUE(matrixNear(w, aimedCamera(eye), 5e-5f));
    }
    // At the last camera key and long after it, the position is exactly (-0.5, 5, 0.5) while the
    // three position curves are poisoned.
    for (float t : {kCameraLastKey, 50.0f, 1000.0f}) {
        SCOPED_TRACE("t = " + std::to_string(t));
        Mecha mecha;
        mecha.poisonCurve(0);
        mecha.poisonCurve(1);
        mecha.poisonCurve(2);
        mecha.evaluateAt(t);
        const Matrix4& w = mecha.data()->head.camera.worldMatrix;
        EXPECT_EQ(w.m[12], -0.5f);
        EXPECT_EQ(w.m[13], 5.0f);
        EXPECT_EQ(w.m[14], 0.5f);
        EXPECT_TRUE(matrixNear(w, aimedCamera(glm::vec3(-0.5f, 5.0f, 0.5f))));
    }
}

// Node D (world 12) scales by channels 3 to 5 and node E (world 14) by channels 6 to 8.
TEST(MechaEvaluate, ScaleCurvesOfNodesDAndE) {
    for (float t : {kFirstKey, 12.0f, 60.25f, 83.33f}) {
        SCOPED_TRACE("t = " + std::to_string(t));
        Mecha mecha;
        mecha.evaluateAt(t);
        glm::vec3 d(linearValue(3, t), linearValue(4, t), linearValue(5, t));
        glm::vec3 e(linearValue(6, t), linearValue(7, t), linearValue(8, t));
        EXPECT_TRUE(matrixNear(mecha.world(12), glm::scale(glm::mat4(1.0f), d), 1e-5f));
        EXPECT_TRUE(matrixNear(mecha.world(14), glm::scale(glm::mat4(1.0f), e), 1e-5f));
        // Objects 13 and 15 sit under D and E as scale times translation, so the offset is scaled
        // too: with d.y = 2, the -0.0119924 would land at -0.0239848 in world y.
        glm::mat4 child13 = glm::translate(glm::mat4(1.0f), glm::vec3(0, -0.0119924f, 0));
        glm::mat4 child15 = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0.0120313f, 0));
        EXPECT_TRUE(matrixNear(mecha.world(13), glm::scale(glm::mat4(1.0f), d) * child13, 1e-5f));
        EXPECT_TRUE(matrixNear(mecha.world(15), glm::scale(glm::mat4(1.0f), e) * child15, 1e-5f));
    }
    // Past the last scale key, curves 3 to 8 are poisoned and the nodes must hold exactly the
    // unit-scale bits; a value that merely rounds near 1 fails the bitwise check.
    for (float t : {kScaleLastKey, 100.0f}) {
        Mecha mecha;
        for (int c = 3; c < 9; ++c)
            mecha.poisonCurve(c);
        mecha.evaluateAt(t);
        EXPECT_TRUE(sameBits(mecha.world(12), elements({}))) << t;
        EXPECT_TRUE(sameBits(mecha.world(14), elements({}))) << t;
    }
}

// The turning nodes follow their expressions at any time, negative times and
// more than a full turn included.
TEST(MechaEvaluate, TurningNodes) {
    const glm::vec3 zero(0.0f), one(1.0f);
    // Rates run from -9 to 9 and times from -7 to 56, so the angles reach plus or minus 504
    // degrees, covering both negative angles and more than a full turn.
    for (float t : {-7.0f, 0.0f, 3.25f, 19.5f, 56.0f}) {
        SCOPED_TRACE("t = " + std::to_string(t));
        Mecha mecha;
        mecha.evaluateAt(t);
        EXPECT_TRUE(matrixNear(mecha.world(0), turningNode(t, -5.0f, {0, 2, 0}, zero, one)));
        EXPECT_TRUE(matrixNear(mecha.world(16),
                               turningNode(t, 1.5f, zero, zero, {4.60835f, 5.1125f, 4.60835f})));
        EXPECT_TRUE(matrixNear(mecha.world(4),
                               turningNode(t, 5.0f, {0, -2, 0}, {-0.5f, 0, 0.5f}, one)));
        EXPECT_TRUE(matrixNear(mecha.world(8), turningNode(t, 9.0f, {0, 1, 0}, zero, one)));
        EXPECT_TRUE(matrixNear(mecha.world(10), turningNode(t, -9.0f, {0, -1, 0}, zero, one)));
    }
    // At t = 56 node F has turned 504 degrees, not wrapped to 144 by hand.
    Mecha mecha;
    mecha.evaluateAt(56.0f);
    // 504 degrees is node F's rate of 9 per unit time times 56, built through glm about +Y.
    glm::mat4 turned = glm::rotate(glm::mat4(1.0f), glm::radians(504.0f), glm::vec3(0, 1, 0));
    EXPECT_TRUE(matrixNear(mecha.world(8), turned, 1e-4f));
}

// Each object's world matrix must be its node's world times a fixed local matrix. The elements
// pairs name column-major indices, so 0, 5 and 10 are the diagonal and 13 is the y translation.
TEST(MechaEvaluate, ObjectsHangBelowTheirNodes) {
    Mecha mecha;
    mecha.evaluateAt(11.0f);
    const glm::mat4 a = toGlm(mecha.world(0));
    const glm::mat4 c = toGlm(mecha.world(4));
    const glm::mat4 f = toGlm(mecha.world(8));
    const glm::mat4 g = toGlm(mecha.world(10));
    EXPECT_TRUE(sameBits(mecha.world(1), mecha.world(0))) << "objects 0 and 1 share W_A";
    // Object 7's local matrix is a uniform scale of 0.962373. Objects 2, 5, 6, 9 and 11 flatten y,
    // and 5, 6, 9 and 11 also add a y offset of 1 to 4. Object 3 has entries of opposite sign at 2
    // and 8, a turn about Y combined with a scale.
    const struct {
        int object;
        glm::mat4 node;
        Matrix4 child;
    } children[] = {
        {2, a, elements({{0, 1.35612f}, {5, 0.02461f}, {10, 1.35612f}})},
        {3, a, elements({{0, 68.9206f}, {2, -76.2866f}, {5, 6.14875f}, {8, 76.2866f},
                         {10, 68.9206f}})},
        {5, c, elements({{0, 1.30409f}, {5, 0.023666f}, {10, 1.30409f}, {13, 2.0f}})},
        {6, c, elements({{0, 1.41036f}, {5, 0.0255945f}, {10, 1.41036f}, {13, 4.0f}})},
        {7, c, elements({{0, 0.962373f}, {5, 0.962373f}, {10, 0.962373f}})},
        {9, f, elements({{0, 1.57701f}, {5, 0.0286188f}, {10, 1.57701f}, {13, 1.0f}})},
        {11, g, elements({{0, 1.50918f}, {5, 0.0273878f}, {10, 1.50918f}, {13, 3.0f}})},
    };
    // In the product node times child, the child's local matrix applies first and the node's world
    // after it.
    for (const auto& row : children)
        EXPECT_TRUE(matrixNear(mecha.world(row.object), row.node * toGlm(row.child)))
            << "object " << row.object;
}

// Objects 17 to 22 are compared with tolerance 0 at three times, so their matrices must not depend
// on t. Several are half turns about Z (negative entries at 0 and 5) with tiny off-diagonal terms
// such as 2.53518e-06.
TEST(MechaEvaluate, StillObjectsNeverMove) {
    const Matrix4 still[6] = {
        elements({}),
        elements({{0, 2.65687f}, {5, 2.65687f}, {10, 2.65687f}, {13, 1.06221f}}),
        elements({{0, 2.846f}, {5, 2.846f}, {10, 2.846f}, {13, -3.04f}}),
        elements({{0, -1.0f}, {1, 2.53518e-06f}, {4, -2.53518e-06f}, {5, -1.0f}}),
        elements({{0, -3.447f}, {1, 8.73877e-06f}, {4, -8.73877e-06f}, {5, -3.447f},
                  {10, 3.447f}, {13, 4.536f}}),
        elements({{0, -2.65687f}, {1, 6.73564e-06f}, {4, -6.73564e-06f}, {5, -2.65687f},
                  {10, 2.65687f}, {12, 1.34713e-05f}, {13, -1.41026f}}),
    };
    for (float t : {0.0f, 33.3f, 55.9f}) {
        Mecha mecha;
        mecha.evaluateAt(t);
        for (int k = 0; k < 6; ++k)
            EXPECT_TRUE(matrixNear(mecha.world(17 + k), toGlm(still[k]), 0.0f))
                << "object " << 17 + k << " at t = " << t;
    }
}

// Evaluation sets visible back to 1 on every object and on these two lights after they were
// cleared, so hiding one holds only until the next evaluation.
TEST(MechaEvaluate, EveryObjectAndLightIsVisibleAfterEvaluation) {
    Mecha mecha;
    MechaInstanceData* d = mecha.data();
    mecha.evaluateAt(1.0f);
    for (ObjectState& object : d->objects)
        object.visible = 0;
    d->inputs2.lights[1].visible = 0;
    d->inputs6.lights[2].visible = 0;
    mecha.evaluateAt(2.0f);
    for (int k = 0; k < 23; ++k)
        EXPECT_EQ(d->objects[k].visible, 1) << "object " << k;
    EXPECT_EQ(d->inputs2.lights[1].visible, 1);
    EXPECT_EQ(d->inputs6.lights[2].visible, 1);
}

// Texture words, lights and reflection of the eight material inputs.
TEST(MechaEvaluate, MaterialInputs) {
    Mecha mecha;
    MechaInstanceData* d = mecha.data();
    mecha.evaluateAt(4.0f);
    // Maps a byte offset in the head's texture words to a texture name: 0xC4 is slot 0 and each 4
    // bytes add one, so 0xD8 gives kFirstTextureName + (0xD8 - 0xC4) / 4 = kFirstTextureName + 5.
    auto slot = [](int offset) { return kFirstTextureName + GLuint((offset - 0xC4) / 4); };
    EXPECT_EQ(d->inputs0.textures[0], slot(0xD8));
    EXPECT_EQ(d->inputs0.textures[1], slot(0xE4));
    EXPECT_EQ(d->inputs1.textures[0], slot(0xC8));
    EXPECT_EQ(d->inputs1.textures[1], slot(0xCC));
    EXPECT_EQ(d->inputs1.textures[2], slot(0xD0));
    EXPECT_EQ(d->inputs2.textures[0], slot(0xDC));
    EXPECT_EQ(d->inputs3.textures[0], slot(0xC4));
    EXPECT_EQ(d->inputs4.textures[0], slot(0xE0));
    EXPECT_EQ(d->inputs5.textures[0], slot(0xE8));
    EXPECT_EQ(d->inputs6.textures[0], slot(0xD4));
    EXPECT_EQ(d->inputs7.textures[0], slot(0xEC));
    EXPECT_EQ(d->inputs7.textures[1], slot(0xF0));
    EXPECT_EQ(d->inputs7.textures[2], slot(0xF4));
    EXPECT_EQ(d->inputs7.textures[3], slot(0xF8));

    // A slot changed after creation reaches its material at the next evaluation.
    d->head.textureSlots[(0xDC - 0xC4) / 4] = 777;
    // Slot (0xDC - 0xC4) / 4 = 6 now holds 777, and inputs2 must read it afresh rather than keep
    // its value from creation.
    mecha.evaluateAt(4.0f);
    EXPECT_EQ(d->inputs2.textures[0], 777u);

    // lightB has 6.22868e-06 at 5 and 10 and plus or minus 1 at 6 and 9, a quarter turn about X,
    // placed at y = -7.81136. lightC is the same turn placed at y = 6.73071.
    const Matrix4 lightB = elements({{5, 6.22868e-06f}, {6, 1.0f}, {9, -1.0f},
                                     {10, 6.22868e-06f}, {13, -7.81136f}});
    Matrix4 lightC = lightB;
    lightC.m[13] = 6.73071f;
    const LightState* lights[8] = {d->inputs0.lights, d->inputs1.lights, d->inputs2.lights,
                                   d->inputs3.lights, d->inputs4.lights, d->inputs5.lights,
                                   d->inputs6.lights, d->inputs7.lights};
    // All eight materials must carry the same three lights: light 0 with the plain elements({})
    // matrix, lights 1 and 2 as above, and all three visible.
    for (int m = 0; m < 8; ++m) {
        SCOPED_TRACE("material " + std::to_string(m));
        EXPECT_TRUE(sameBits(lights[m][0].world, elements({})));
        EXPECT_TRUE(sameBits(lights[m][1].world, lightB));
        EXPECT_TRUE(sameBits(lights[m][2].world, lightC));
        for (int l = 0; l < 3; ++l)
            EXPECT_EQ(lights[m][l].visible, 1);
    }
    // Only six materials are checked for a reflection here; inputs4 and inputs6 are left out.
    const Matrix4* reflections[6] = {&d->inputs0.reflection, &d->inputs1.reflection,
                                     &d->inputs2.reflection, &d->inputs3.reflection,
                                     &d->inputs5.reflection, &d->inputs7.reflection};
    for (const Matrix4* r : reflections)
        EXPECT_TRUE(sameBits(*r, elements({})));
    EXPECT_EQ(d->unused0, 0u) << "the spare word stays untouched";
}

TEST(MechaEvaluate, CameraAttributesAndProjection) {
    Mecha mecha;
    MechaInstanceData* d = mecha.data();
    CameraBlock& camera = d->head.camera;
    // Values right after creation, before any evaluation: focalLength is still 0 here.
    EXPECT_EQ(camera.visibility, 1);
    EXPECT_EQ(camera.farClipPlane, 10000.0f);
    EXPECT_EQ(camera.horizontalFilmAperture, 1.41732f);
    EXPECT_EQ(camera.verticalFilmAperture, 0.94488f);
    EXPECT_EQ(camera.focalLength, 0.0f);
    EXPECT_EQ(camera.nearClipPlane, 0.1f);

    camera.focalLength = 35.0f; // a binding's write does not survive
    mecha.evaluateAt(2.0f);
    // Evaluation writes 16 back over the 35 set above.
    EXPECT_EQ(camera.focalLength, 16.0f);
    const CameraProjection& p = camera.projection;
    EXPECT_EQ(p.filmFit, 1.0f);
    // The record's focal length matches 16 / 25.4 = 0.62992, and the apertures 1.41732 and 0.94488
    // pass through unchanged.
    EXPECT_EQ(p.focalLength, 0.62992f);
    EXPECT_EQ(p.horizontalAperture, 1.41732f);
    EXPECT_EQ(p.verticalAperture, 0.94488f);
    EXPECT_EQ(p.horizontalOffset, 0.0f);
    EXPECT_EQ(p.verticalOffset, 0.0f);
    EXPECT_EQ(p.nearClip, 0.1f);
    EXPECT_EQ(p.farClip, 10000.0f);

    // Changed film attributes reach the record at the next evaluation; the
    // visibility has no effect.
    Matrix4 before = camera.worldMatrix;
    // All film attributes and the visibility change together, so one evaluation shows which of
    // them reach the projection record and that the world matrix takes none of them.
    camera.horizontalFilmAperture = 2.0f;
    camera.verticalFilmAperture = 1.5f;
    camera.horizontalFilmOffset = 0.25f;
    camera.verticalFilmOffset = -0.125f;
    camera.nearClipPlane = 0.5f;
    camera.farClipPlane = 500.0f;
    camera.visibility = 0;
    mecha.evaluateAt(2.0f);
    EXPECT_EQ(p.horizontalAperture, 2.0f);
    EXPECT_EQ(p.verticalAperture, 1.5f);
    EXPECT_EQ(p.horizontalOffset, 0.25f);
    EXPECT_EQ(p.verticalOffset, -0.125f);
    EXPECT_EQ(p.nearClip, 0.5f);
    EXPECT_EQ(p.farClip, 500.0f);
    // The focal length stays 0.62992 because evaluation rewrites the 16 it comes from.
    EXPECT_EQ(p.focalLength, 0.62992f);
    EXPECT_TRUE(sameBits(camera.worldMatrix, before));
    EXPECT_EQ(camera.visibility, 0);
}

TEST(MechaEvaluate, EvaluationCountWrapsAround) {
    Mecha mecha;
    EXPECT_EQ(mecha.data()->evaluationCount, 0u);
    mecha.evaluateAt(1.0f);
    mecha.evaluateAt(1.0f);
    EXPECT_EQ(mecha.data()->evaluationCount, 2u);
    // The count is a 32-bit unsigned word, so one evaluation after 0xFFFFFFFF gives 0 through
    // ordinary unsigned wraparound.
    mecha.data()->evaluationCount = 0xFFFFFFFFu;
    mecha.evaluateAt(1.0f);
    EXPECT_EQ(mecha.data()->evaluationCount, 0u);
}

// The state after an evaluation depends only on the time it was given.
TEST(MechaEvaluate, NoStateCarriesOver) {
    // Three evaluations (one at a negative time) leave used with a count of 3 against fresh's 1,
    // so the counts are made equal before the bytes are compared.
    Mecha fresh, used;
    used.evaluateAt(40.0f);
    used.evaluateAt(-2.0f);
    used.evaluateAt(13.5f);
    fresh.evaluateAt(13.5f);
    used.data()->evaluationCount = fresh.data()->evaluationCount;
    // Word 0 holds each fixture's own class-data pointer.
    size_t from = offsetof(MechaInstanceData, head.camera);
    // Everything from head.camera to the end must match byte for byte, padding bytes included.
    EXPECT_EQ(std::memcmp(fresh.block->bytes + from, used.block->bytes + from,
                          sizeof(MechaInstanceData) - from),
              0);
}

// ---- bounds -----------------------------------------------------------------

// Box of record k.
int boxOf(int k) { return k <= 16 ? k : (k == 18 || k == 22) ? 18 : 17; }

// The axis-aligned box of the eight transformed corners of every object box,
// in double precision.
void cornerBounds(MechaInstanceData* d, double lo[3], double hi[3]) {
    // Starting from plus and minus 1e300 lets the first corner replace both bounds.
    for (int i = 0; i < 3; ++i) {
        lo[i] = 1e300;
        hi[i] = -1e300;
    }
    for (int k = 0; k < 23; ++k) {
        const Matrix4& m = d->objects[k].world;
        // Records 0 to 16 have their own box, records 18 and 22 share box 18, and 17, 19, 20 and
        // 21 share box 17.
        const ObjectBox& box = d->boxes[boxOf(k)];
        for (int corner = 0; corner < 8; ++corner) {
            // Corner bits pick the half on each axis: bit 0 for x, bit 1 for y, bit 2 for z.
            // Corner 5 (binary 101) is therefore (+x, -y, +z).
            double p[3] = {box.center.x + ((corner & 1) ? 0.5 : -0.5) * box.size.x,
                           box.center.y + ((corner & 2) ? 0.5 : -0.5) * box.size.y,
                           box.center.z + ((corner & 4) ? 0.5 : -0.5) * box.size.z};
            for (int r = 0; r < 3; ++r) {
                // Column-major transform of the corner in double: row r is m[r] x + m[4 + r] y +
                // m[8 + r] z + m[12 + r].
                double v = double(m.m[r]) * p[0] + double(m.m[4 + r]) * p[1] +
                           double(m.m[8 + r]) * p[2] + double(m.m[12 + r]);
                lo[r] = std::min(lo[r], v);
                hi[r] = std::max(hi[r], v);
            }
        }
    }
}

// Values no real box has, so any field mechaGetBounds leaves unwritten shows up, and the w words
// can be checked for staying unchanged.
BoundingBox sentinelBox() {
    BoundingBox box;
    box.center = {-1.0f, -2.0f, -3.0f};
    box.centerW = 123.0f;
    box.size = {-4.0f, -5.0f, -6.0f};
    box.sizeW = 456.0f;
    return box;
}

TEST(MechaBounds, BeforeTheFirstEvaluation) {
    Mecha mecha;
    BoundingBox box = sentinelBox();
    mechaGetBounds(mecha.data(), &box);
    // With no evaluation yet, the result must be the empty box as expectEmptyBounds defines it,
    // with the w words still 123 and 456.
    testsupport::expectEmptyBounds(box, 123.0f, 456.0f);
}

TEST(MechaBounds, AtTheStart) {
    Mecha mecha;
    mecha.evaluateAt(0.0f);
    BoundingBox box = sentinelBox();
    mechaGetBounds(mecha.data(), &box);
    expectBoundsAtTheStart(box);
    EXPECT_EQ(box.centerW, 123.0f);
    EXPECT_EQ(box.sizeW, 456.0f);

    // Hidden objects still widen the box.
    for (ObjectState& object : mecha.data()->objects)
        object.visible = 0;
    BoundingBox hidden = sentinelBox();
    mechaGetBounds(mecha.data(), &hidden);
    // Compared as raw bytes, w words included, so clearing visible must change nothing at all.
    EXPECT_EQ(std::memcmp(&hidden, &box, sizeof box), 0);
}

// The enclosure through the absolute columns is the exact box of the
// transformed corners for these affine matrices, mirrored ones included.
TEST(MechaBounds, MatchesTheTransformedCorners) {
    // The double-precision corner box is the reference at each time, within 1e-3.
    for (float t : {0.0f, 8.3f, 27.0f, 47.5f, 70.0f}) {
        SCOPED_TRACE("t = " + std::to_string(t));
        Mecha mecha;
        mecha.evaluateAt(t);
        BoundingBox box = sentinelBox();
        mechaGetBounds(mecha.data(), &box);
        double lo[3], hi[3];
        cornerBounds(mecha.data(), lo, hi);
        const float center[3] = {box.center.x, box.center.y, box.center.z};
        const float size[3] = {box.size.x, box.size.y, box.size.z};
        for (int i = 0; i < 3; ++i) {
            // The center is the midpoint and the size the full extent: lo = -2 and hi = 6 give
            // center 2 and size 8.
            EXPECT_NEAR(center[i], (lo[i] + hi[i]) / 2, 1e-3) << "axis " << i;
            EXPECT_NEAR(size[i], hi[i] - lo[i], 1e-3) << "axis " << i;
        }
    }
}

} // namespace
