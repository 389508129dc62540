// The scene-class pattern without GL: rounding, the channel rule, Vec3Ref,
// camera defaults, bounds, unbind identity and the render queue contract.
#include "content/ProductionContent.h"
#include "content/SceneCommon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

namespace {

// Returns the raw bit pattern of f, so float fields can be compared exactly, including the sign of
// zero.
uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

TEST(SceneCommon, RoundHalfEven) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x;
        int want;
    } cases[] = {
        {0.5f, 0},   {1.5f, 2},   {2.5f, 2},    {-0.5f, 0},  {-1.5f, -2}, {-2.5f, -2},
        {3.5f, 4},   {-3.5f, -4}, {0.49999997f, 0}, {0.0f, 0}, {-0.0f, 0}, {1.0f, 1},
        {2.4f, 2},   {2.6f, 3},   {-2.6f, -3},  {125.0f / 50.0f, 2}, {75.0f / 50.0f, 2},
        {1e9f, 1000000000}, {nan, 0}, {inf, std::numeric_limits<int>::max()},
        {-inf, std::numeric_limits<int>::min()}, {3e9f, std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundHalfEven(c.x), c.want) << "x = " << c.x;
}

// Three keys at 1, 2, 4 with values 10, 20, 40 and zero tangents.
const float kTimes[3] = {1.0f, 2.0f, 4.0f};
// There are three floats per key, with the value in the middle and zeros around it, matching the
// times in kTimes.
const float kKeys[9] = {0.0f, 10.0f, 0.0f, 0.0f, 20.0f, 0.0f, 0.0f, 40.0f, 0.0f};

// Times below T0 = 1 give the before constant, and times from T0 up to but not including T1 = 4
// evaluate the curve. T1 and beyond give the after constant. A NaN time must come out NaN rather
// than either constant.
TEST(SceneCommon, ChannelRule) {
    CurveRef curve{kTimes, kKeys};
    const float before = -7.0f, after = 99.0f; // the class's end constants
    struct Case {
        float t, want;
    } cases[] = {
        {0.99999994f, before},
        {1.0f, 10.0f}, // at T0 the curve itself
        {1.5f, evaluateCurve(kTimes, kKeys, 3, 1.5f)},
        {3.0f, evaluateCurve(kTimes, kKeys, 3, 3.0f)},
        {3.9999998f, evaluateCurve(kTimes, kKeys, 3, 3.9999998f)},
        {4.0f, after}, // at T1 the last key's constant
        {1e6f, after},
        {-1e6f, before},
    };
    for (const Case& c : cases)
        EXPECT_EQ(evaluateChannel(curve, 3, 1.0f, 4.0f, before, after, c.t), c.want)
            << "t = " << c.t;
    EXPECT_TRUE(std::isnan(evaluateChannel(curve, 3, 1.0f, 4.0f, before, after,
                                           std::numeric_limits<float>::quiet_NaN())));
}

// The constructor reads three floats from three separate addresses into value. assign writes each
// one back through its pointer and returns the same object. Fields that are not referenced, such
// as center.x, keep their values.
TEST(SceneCommon, Vec3RefWritesThroughItsPointers) {
    BoundingBox box{{1.0f, 2.0f, 3.0f}, 4.0f, {5.0f, 6.0f, 7.0f}, 8.0f};
    Vec3Ref ref(&box.size.x, &box.center.y, &box.sizeW);
    EXPECT_EQ(ref.value.x, 5.0f);
    EXPECT_EQ(ref.value.y, 2.0f);
    EXPECT_EQ(ref.value.z, 8.0f);
    Vec3Ref& same = ref.assign({-1.0f, -2.0f, -3.0f});
    EXPECT_EQ(&same, &ref);
    EXPECT_EQ(box.size.x, -1.0f);
    EXPECT_EQ(box.center.y, -2.0f);
    EXPECT_EQ(box.sizeW, -3.0f);
    EXPECT_EQ(box.center.x, 1.0f);
    EXPECT_EQ(ref.value.z, -3.0f);
}

// Each init is given a class-data pointer and zeroed instance memory. It must store the pointer,
// set the camera block, and leave every byte from textureSlots on at zero. The heads share this
// leading layout, so all four are read as a MechaInstanceHead.
TEST(SceneCommon, CameraDefaults) {
    alignas(16) unsigned char data[0x100] = {};
    int classData = 0;
    struct Case {
        InstanceInitFunc init;
        float far, hAperture, vAperture;
        uint32_t focalBits;
        // The focal length is given as bits so it can be compared exactly. 0u demands +0.0f.
        float near;
    } cases[] = {
        {overlayInitInstance, 1000.0f, 1.024f, 0.768f, 0x423B9340u, 0.01f},
        {roadInitInstance, 1000.0f, 1.4f, 1.0f, bits(35.0f), 0.01f},
        {mechaInitInstance, 10000.0f, 1.41732f, 0.94488f, 0u, 0.1f},
        {tunnelInitInstance, 10000.0f, 1.41732f, 0.94488f, 0u, 0.1f},
    };
    for (const Case& c : cases) {
        std::memset(data, 0, sizeof data);
        c.init(&classData, data);
        auto* head = reinterpret_cast<MechaInstanceHead*>(data);
        EXPECT_EQ(head->classData, &classData);
        EXPECT_EQ(head->camera.visibility, 1);
        EXPECT_EQ(head->camera.farClipPlane, c.far);
        EXPECT_EQ(head->camera.horizontalFilmOffset, 0.0f);
        EXPECT_EQ(head->camera.verticalFilmOffset, 0.0f);
        EXPECT_EQ(head->camera.horizontalFilmAperture, c.hAperture);
        EXPECT_EQ(head->camera.verticalFilmAperture, c.vAperture);
        EXPECT_EQ(bits(head->camera.focalLength), c.focalBits);
        EXPECT_EQ(head->camera.nearClipPlane, c.near);
        // Nothing past the camera block is written.
        for (size_t i = offsetof(MechaInstanceHead, textureSlots); i < sizeof data; ++i)
            ASSERT_EQ(data[i], 0) << i;
    }
    // Mecha and tunnel share one instance initializer.
    EXPECT_EQ(tunnelInitInstance, mechaInitInstance);
}

// The quarter turn moves the box centre (1, 0, 0) to (0, 1, 0), and the translation then gives
// (10, 1, 0). Size is a full extent, so x spans 9..11 and y spans -1..3. Adding the point at y =
// -10 makes y span -10..3 (size 13, centre -3.5) and x span 0..11 (size 11).
TEST(SceneCommon, BoundsUnionUsesTheAbsoluteRotation) {
    // A quarter turn about Z with a translation: the box's x and y extents swap.
    Matrix4 world = matrixFromTranslationRotation({10.0f, 0.0f, 0.0f},
                                                  quaternionFromEuler({0.0f, 0.0f, 1.5707964f}));
    BoundsUnion u;
    BoundingBox out{{0, 0, 0}, 123.0f, {0, 0, 0}, 456.0f};
    // With nothing added, write leaves out unchanged.
    u.write(&out); // nothing before the first add
    EXPECT_EQ(out.center.x, 0.0f);
    u.add(world, ObjectBox{{1.0f, 0.0f, 0.0f}, {4.0f, 2.0f, 6.0f}});
    u.write(&out);
    EXPECT_NEAR(out.center.x, 10.0f, 1e-5f);
    EXPECT_NEAR(out.center.y, 1.0f, 1e-5f);
    EXPECT_NEAR(out.center.z, 0.0f, 1e-5f);
    EXPECT_NEAR(out.size.x, 2.0f, 1e-5f);
    EXPECT_NEAR(out.size.y, 4.0f, 1e-5f);
    EXPECT_NEAR(out.size.z, 6.0f, 1e-5f);
    EXPECT_EQ(out.centerW, 123.0f); // the fourth and eighth floats stay
    EXPECT_EQ(out.sizeW, 456.0f);
    // A second box far below widens the union.
    u.add(identityMatrix(), ObjectBox{{0.0f, -10.0f, 0.0f}, {0.0f, 0.0f, 0.0f}});
    u.write(&out);
    EXPECT_NEAR(out.size.y, 13.0f, 1e-5f);
    EXPECT_NEAR(out.center.y, -3.5f, 1e-5f);
    EXPECT_NEAR(out.size.x, 11.0f, 1e-5f);
}

// There are 17 material unbinds and 7 shared bodies. 24 distinct pointers means no two of them are
// the same function.
TEST(SceneCommon, UnbindFunctionsArePairwiseDistinct) {
    const UnbindFunc materials[] = {
        mechaUnbindMaterial0,   mechaUnbindMaterial1,   mechaUnbindMaterial2,
        mechaUnbindMaterial3,   mechaUnbindMaterial4,   mechaUnbindMaterial5,
        mechaUnbindMaterial6,   mechaUnbindMaterial7,   overlayUnbindMaterial0,
        overlayUnbindMaterial1, roadUnbindMaterial0,    roadUnbindMaterial1,
        roadUnbindMaterial2,    tunnelUnbindMaterial0,  tunnelUnbindMaterial1,
        tunnelUnbindMaterial2,  tunnelUnbindMaterial3,
    };
    const UnbindFunc bodies[] = {unbind1Textures2Arrays, unbind1Textures3Arrays,
                                 unbind1Textures4Arrays, unbind2Textures4Arrays,
                                 unbind3Textures2Arrays, unbind3Textures4Arrays,
                                 unbind4Textures4Arrays};
    std::set<UnbindFunc> seen;
    for (UnbindFunc f : materials)
        EXPECT_TRUE(seen.insert(f).second) << "an unbind function is shared";
    for (UnbindFunc f : bodies)
        EXPECT_TRUE(seen.insert(f).second) << "a body doubles as a material's unbind";
    EXPECT_EQ(seen.size(), 24u);
}

// ---- the render queue -------------------------------------------------------

std::vector<std::pair<DrawNode*, UnbindFunc>> drawn;

// These empty functions serve only as identities in the unbind chain.
void unbindA() {}
void unbindB() {}
void startUnbind() {}
// Each draw records its node and the unbind function it was handed, then returns its own. This
// shows whether each draw receives the previous draw's return value.
UnbindFunc drawA(DrawNode* node, UnbindFunc current) {
    drawn.push_back({node, current});
    return unbindA;
}
UnbindFunc drawB(DrawNode* node, UnbindFunc current) {
    drawn.push_back({node, current});
    return unbindB;
}

// Node storage for the queue tests. The context starts with front at begin, back at end,
// startUnbind as the current unbind, and no transparent list.
struct Arena {
    // The 16 extra bytes let begin be rounded up while still leaving room for all the nodes.
    explicit Arena(int nodes) : storage(size_t(nodes) * sizeof(DrawNode) + 16) {
        // Adding 15 and masking the low four bits rounds up to a 16-byte boundary, so an address
        // of 0x1003 becomes 0x1010.
        begin = reinterpret_cast<unsigned char*>(
            (reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t(15));
        end = begin + size_t(nodes) * sizeof(DrawNode);
        context = RenderContext{begin, end, startUnbind, nullptr};
    }
    std::vector<unsigned char> storage;
    unsigned char* begin;
    unsigned char* end;
    RenderContext context;
};

Matrix4 translation(float z) { return translationMatrix({0.0f, 0.0f, z}); }

// With no room, queueOpaque returns the list it was given (nullptr) and queueTransparent returns
// false. finish keeps the cursors and any earlier transparent list as they were. Drawing an empty
// list hands back the unbind function unchanged.
TEST(RenderQueue, EmptyArenaQueuesNothing) {
    Arena arena(0);
    DrawNode sentinel{};
    arena.context.transparent = &sentinel;
    RenderQueue q(&arena.context);
    EXPECT_TRUE(q.full());
    DrawNode* list = q.queueOpaque(nullptr, drawA, nullptr, identityMatrix());
    EXPECT_EQ(list, nullptr);
    EXPECT_FALSE(q.queueTransparent(drawA, nullptr, identityMatrix(), identityMatrix(),
                                    {0, 0, 0}));
    q.finish();
    EXPECT_EQ(arena.context.front, arena.begin);
    EXPECT_EQ(arena.context.back, arena.end);
    EXPECT_EQ(arena.context.transparent, &sentinel);
    drawn.clear();
    arena.context.unbind = drawOpaqueList(list, arena.context.unbind);
    EXPECT_EQ(arena.context.unbind, startUnbind);
    EXPECT_TRUE(drawn.empty());
}

// A transparent node takes the single slot from the front. Its depth is the world centre's z: the
// translation to z = -5 plus the centre's z of 1 gives -4, and the identity projection gives w =
// 1.
TEST(RenderQueue, OneFreeNodeTakesOneObject) {
    {
        Arena arena(1);
        RenderQueue q(&arena.context);
        int data = 0;
        ASSERT_TRUE(q.queueTransparent(drawA, &data, translation(-5.0f), identityMatrix(),
                                       {0, 0, 1.0f}));
        EXPECT_TRUE(q.full());
        EXPECT_EQ(q.queueOpaque(nullptr, drawB, &data, identityMatrix()), nullptr);
        EXPECT_FALSE(q.queueTransparent(drawB, &data, identityMatrix(), identityMatrix(),
                                        {0, 0, 0}));
        q.finish();
        DrawNode* node = arena.context.transparent;
        ASSERT_EQ(reinterpret_cast<unsigned char*>(node), arena.begin);
        EXPECT_EQ(node->next, nullptr);
        EXPECT_EQ(node->draw, drawA);
        EXPECT_EQ(node->instanceData, &data);
        EXPECT_EQ(node->world.m[14], -5.0f);
        EXPECT_EQ(node->depth, -4.0f); // identity projection: z / w of the world centre
        EXPECT_EQ(arena.context.front, arena.end);
        EXPECT_EQ(arena.context.back, arena.end);
    }
    {
        // An opaque node is taken from the back but is returned as a list rather than stored in
        // the context.
        Arena arena(1);
        RenderQueue q(&arena.context);
        DrawNode* list = q.queueOpaque(nullptr, drawB, nullptr, identityMatrix());
        ASSERT_EQ(reinterpret_cast<unsigned char*>(list), arena.begin);
        EXPECT_TRUE(q.full());
        q.finish();
        // Opaque nodes do not move the context's cursors.
        EXPECT_EQ(arena.context.front, arena.begin);
        EXPECT_EQ(arena.context.back, arena.end);
        EXPECT_EQ(arena.context.transparent, nullptr);
    }
}

// With m[11] = -1 and m[15] = 0, w is -z, so any nonzero z gives a depth of z / w = -1.
TEST(RenderQueue, ManyFreeNodes) {
    Arena arena(8);
    DrawNode earlier{};
    arena.context.transparent = &earlier; // queued by an earlier instance
    RenderQueue q(&arena.context);
    Matrix4 projection = identityMatrix();
    projection.m[11] = -1.0f; // w = -z
    projection.m[15] = 0.0f;
    // Each queueOpaque call takes the list so far and returns the new head. The last node queued,
    // at z = 2, therefore ends up first.
    DrawNode* opaque = nullptr;
    for (int i = 0; i < 3; ++i)
        opaque = q.queueOpaque(opaque, i == 1 ? drawB : drawA, nullptr, translation(float(i)));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(q.queueTransparent(drawA, nullptr, translation(-2.0f * float(i + 1)),
                                       projection, {0, 0, 0}));
    q.finish();
    // finish moves front past the three transparent nodes. back stays at end, as in the
    // single-node case.
    EXPECT_EQ(arena.context.front, arena.begin + 3 * sizeof(DrawNode));
    EXPECT_EQ(arena.context.back, arena.end);
    // Transparent nodes: at the head, newest first, ahead of the earlier list.
    DrawNode* t = arena.context.transparent;
    for (int i = 2; i >= 0; --i) {
        ASSERT_EQ(reinterpret_cast<unsigned char*>(t), arena.begin + size_t(i) * sizeof(DrawNode));
        EXPECT_EQ(t->depth, -1.0f); // z / w = z / -z
        t = t->next;
    }
    EXPECT_EQ(t, &earlier);
    // Opaque nodes come from the back and are drawn in reverse queuing order,
    // threading the unbind function.
    ASSERT_EQ(reinterpret_cast<unsigned char*>(opaque), arena.end - 3 * sizeof(DrawNode));
    drawn.clear();
    // The draw order is z = 2 (drawA), then z = 1 (drawB), then z = 0 (drawA). Each draw gets the
    // unbind returned by the one before, starting from startUnbind, so the final drawA leaves
    // unbindA.
    UnbindFunc last = drawOpaqueList(opaque, arena.context.unbind);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].first->world.m[14], 2.0f);
    EXPECT_EQ(drawn[1].first->world.m[14], 1.0f);
    EXPECT_EQ(drawn[2].first->world.m[14], 0.0f);
    EXPECT_EQ(drawn[0].second, startUnbind);
    EXPECT_EQ(drawn[1].second, unbindA);
    EXPECT_EQ(drawn[2].second, unbindB);
    EXPECT_EQ(last, unbindA);
    // Filling the rest: two more nodes meet in the middle, then nothing fits.
    RenderQueue r(&arena.context);
    EXPECT_NE(r.queueOpaque(nullptr, drawA, nullptr, identityMatrix()), nullptr);
    EXPECT_TRUE(r.queueTransparent(drawA, nullptr, identityMatrix(), identityMatrix(), {}));
    EXPECT_NE(r.queueOpaque(nullptr, drawA, nullptr, identityMatrix()), nullptr);
    EXPECT_TRUE(r.queueTransparent(drawA, nullptr, identityMatrix(), identityMatrix(), {}));
    EXPECT_NE(r.queueOpaque(nullptr, drawA, nullptr, identityMatrix()), nullptr);
    EXPECT_TRUE(r.full());
    EXPECT_FALSE(r.queueTransparent(drawA, nullptr, identityMatrix(), identityMatrix(), {}));
    EXPECT_EQ(r.front, r.back);
}

} // namespace
