// mechaRender without GL: the eight uniform blocks against GLM, and the
// transparent queue, with every opaque object hidden so that nothing is drawn
// before render returns.
#include "MechaFixture.h"

#include <cstdint>

using namespace mechatest;

namespace {

// Clearing visibility on the twelve records in kOpaqueRecords leaves only the eleven transparent
// records visible, so mechaRender has nothing opaque to draw and never reaches a draw call.
void hideOpaque(MechaInstanceData* d) {
    for (int k : kOpaqueRecords)
        d->objects[k].visible = 0;
}

// The nine material vectors by kind.
enum Kind { PA, PB, PC, CA, CB, CC, R0, R1, R2 };

// A lit material and the kind of each of its nine material vectors, in array order. For example,
// material 0's vector 0 must be the position PC.
struct LitBlock {
    int material;
    Kind order[9];
};

// Only materials 0, 1, 2, 3, 5 and 7 carry these nine vectors. Materials 4 and 6 are checked below
// only for their copied matrices and textures.
const LitBlock kLitBlocks[6] = {
    {0, {PC, PB, PA, R1, R2, R0, CA, CB, CC}}, {1, {PC, PB, PA, CA, CB, CC, R0, R1, R2}},
    {2, {R0, R1, R2, CA, CB, CC, PC, PB, PA}}, {3, {R0, R1, R2, PC, PB, PA, CA, CB, CC}},
    {5, {CA, CB, CC, PC, PB, PA, R0, R1, R2}}, {7, {CA, CB, CC, PB, PA, PC, R0, R1, R2}},
};

// The lit blocks' material vectors, by material.
const Vec4* materialVectors(MechaInstanceData* d, int m) {
    // Any material other than 0, 1, 2, 3 and 5 falls to uniforms7, and callers pass only the
    // materials listed in kLitBlocks.
    switch (m) {
    case 0: return d->uniforms0.material;
    case 1: return d->uniforms1.material;
    case 2: return d->uniforms2.material;
    case 3: return d->uniforms3.material;
    case 5: return d->uniforms5.material;
    default: return d->uniforms7.material;
    }
}

class MechaRenderTest : public ::testing::Test {
protected:
    // Evaluation comes first and hiding second, so the hidden flags override whatever the
    // evaluation left. View and projection are kept in members so the copies in the uniform blocks
    // can be compared bit for bit.
    void renderAt(float t, Arena& arena) {
        mecha.evaluateAt(t);
        hideOpaque(d);
        view = viewOf(d);
        projection = projectionOf(d, 16.0f / 9.0f);
        mechaRender(d, &view, &projection, 0.0f, &arena.context);
    }

    Mecha mecha;
    // Declared after mecha, so it is initialised from an already constructed fixture. The pointer
    // stays valid because the instance block is heap-owned and Mecha cannot be copied.
    MechaInstanceData* d = mecha.data();
    Matrix4 view{};
    Matrix4 projection{};
};

TEST_F(MechaRenderTest, UniformBlocks) {
    Arena arena(64);
    mecha.evaluateAt(9.0f);
    // With light B of material 3 off, that block's CB vector is expected to be zero instead of the
    // second colour.
    d->inputs3.lights[1].visible = 0; // light B of material 3 switched off
    hideOpaque(d);
    view = viewOf(d);
    projection = projectionOf(d, 1.5f);
    mechaRender(d, &view, &projection, 0.0f, &arena.context);

    const glm::mat4 v = toGlm(view);
    // Inverting the view gives the camera frame, whose columns 0 to 2 are what R0, R1 and R2 must
    // hold.
    const glm::mat4 frame = glm::inverse(v); // reflection is the identity
    // The expected colours of lights A, B and C at time 9, indexed by kind minus CA.
    const glm::vec3 colours[3] = {{6.0f, 2.6565f, 0.0f}, {0.0f, 7.97142f, 10.0f},
                                  {0.0f, 3.59913f, 4.51505f}};
    // PA, PB and PC are the points (0, h, 0) with these heights, carried into view space. Material
    // 2's vector 6 is PC, so it must equal view times (0, 6.73071, 0, 1).
    const float heights[3] = {0.0f, -7.81136f, 6.73071f};
    for (const LitBlock& block : kLitBlocks) {
        SCOPED_TRACE("material " + std::to_string(block.material));
        const Vec4* vectors = materialVectors(d, block.material);
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE("vector " + std::to_string(i));
            Kind kind = block.order[i];
            glm::vec3 want;
            // The enum's order makes this chain work: PA to PC are positions, CA to CC colours and
            // R0 to R2 frame columns, and kind minus its group's first member indexes that group's
            // table.
            if (kind <= PC)
                want = glm::vec3(v * glm::vec4(0.0f, heights[kind - PA], 0.0f, 1.0f));
            else if (kind <= CC)
                want = (block.material == 3 && kind == CB) ? glm::vec3(0.0f) : colours[kind - CA];
            else
                want = glm::vec3(frame[kind - R0]);
            EXPECT_TRUE(vec3Near(Vec3{vectors[i].x, vectors[i].y, vectors[i].z}, want, 1e-4f));
            // The fixture zero-fills the instance data, so a zero w shows render left it alone.
            EXPECT_EQ(vectors[i].w, 0.0f) << "w is never written";
        }
    }

    // Every block holds copies of the projection, the view and its textures.
    struct Block {
        const Matrix4* projection;
        const Matrix4* view;
        const GLuint* textures;
        const GLuint* inputs;
        int count;
    } blocks[8] = {
        {&d->uniforms0.projection, &d->uniforms0.view, d->uniforms0.textures, d->inputs0.textures, 2},
        {&d->uniforms1.projection, &d->uniforms1.view, d->uniforms1.textures, d->inputs1.textures, 3},
        {&d->uniforms2.projection, &d->uniforms2.view, d->uniforms2.textures, d->inputs2.textures, 1},
        {&d->uniforms3.projection, &d->uniforms3.view, d->uniforms3.textures, d->inputs3.textures, 1},
        {&d->uniforms4.projection, &d->uniforms4.view, d->uniforms4.textures, d->inputs4.textures, 1},
        {&d->uniforms5.projection, &d->uniforms5.view, d->uniforms5.textures, d->inputs5.textures, 1},
        {&d->uniforms6.projection, &d->uniforms6.view, d->uniforms6.textures, d->inputs6.textures, 1},
        {&d->uniforms7.projection, &d->uniforms7.view, d->uniforms7.textures, d->inputs7.textures, 4},
    };
    // For each of the eight materials, projection and view must be bitwise copies of what was
    // passed. Each of its count textures must equal its input and be at least kFirstTextureName,
    // so a zero in either place fails.
    for (int m = 0; m < 8; ++m) {
        SCOPED_TRACE("material " + std::to_string(m));
        EXPECT_TRUE(sameBits(*blocks[m].projection, projection));
        EXPECT_TRUE(sameBits(*blocks[m].view, view));
        for (int k = 0; k < blocks[m].count; ++k) {
            EXPECT_EQ(blocks[m].textures[k], blocks[m].inputs[k]);
            EXPECT_GE(blocks[m].textures[k], kFirstTextureName);
        }
    }
}

// The eleven transparent nodes enter the context's list in visit order, each
// at its head, ahead of what was there; their depth is clip z / w of their box
// centre.
TEST_F(MechaRenderTest, TransparentQueue) {
    Arena arena(64);
    DrawNode earlier{};
    arena.context.transparent = &earlier;
    // Non-null heads set before the call show that render resets both opaque lists even when
    // nothing opaque is visible.
    d->opaqueList0 = &earlier; // heads are reset by every call
    d->opaqueList7 = &earlier;
    renderAt(17.0f, arena);

    // Eleven nodes were taken from the front, while the back end and the unbind function stay as
    // they were.
    EXPECT_EQ(arena.context.front, arena.start() + 11 * sizeof(DrawNode));
    EXPECT_EQ(arena.context.back, arena.start() + 64 * sizeof(DrawNode));
    EXPECT_EQ(arena.context.unbind, &unbindNothing);
    EXPECT_EQ(head(d->opaqueList0), nullptr);
    EXPECT_EQ(head(d->opaqueList1), nullptr);
    EXPECT_EQ(head(d->opaqueList3), nullptr);
    EXPECT_EQ(head(d->opaqueList7), nullptr);

    // GLM and Matrix4 share column-major element order, so projection times view maps world points
    // to clip space.
    const glm::mat4 viewProjection = toGlm(projection) * toGlm(view);
    DrawNode* node = arena.context.transparent;
    // Each node is pushed at the head, so walking from the head meets the records in reverse visit
    // order. The head is record 15 in arena slot 10, drawn by mechaDrawObject17, and the last node
    // is record 2 in slot 0.
    for (int i = 10; i >= 0; --i) {
        const TransparentRecord& want = kTransparentRecords[i];
        SCOPED_TRACE("record " + std::to_string(want.record));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(reinterpret_cast<unsigned char*>(node), arena.start() + i * sizeof(DrawNode))
            << "nodes are taken from the front in visit order";
        EXPECT_EQ(node->draw, want.draw);
        EXPECT_EQ(node->instanceData, d);
        EXPECT_TRUE(sameBits(node->world, d->objects[want.record].world));
        const Vec3& c = d->boxes[want.record].center;
        // The box centre is in object space, so it passes through the object's world matrix before
        // view and projection.
        glm::vec4 clip = viewProjection * toGlm(d->objects[want.record].world) *
                         glm::vec4(c.x, c.y, c.z, 1.0f);
        EXPECT_NEAR(node->depth, clip.z / clip.w, 1e-5f);
        node = node->next;
    }
    // The tail of the chain is the node that was queued before the call.
    EXPECT_EQ(node, &earlier);
}

TEST_F(MechaRenderTest, NoVisibleObject) {
    Arena arena(8);
    mecha.evaluateAt(5.0f);
    for (ObjectState& object : d->objects)
        object.visible = 0;
    DrawNode earlier{};
    arena.context.transparent = &earlier;
    d->opaqueList1 = &earlier;
    d->opaqueList3 = &earlier;
    // The snapshot lets the test show that with nothing visible no arena node is taken and unbind
    // is untouched.
    RenderContext before = arena.context;
    view = viewOf(d);
    projection = projectionOf(d, 1.0f);
    mechaRender(d, &view, &projection, 0.0f, &arena.context);
    EXPECT_EQ(arena.context.front, before.front);
    EXPECT_EQ(arena.context.back, before.back);
    EXPECT_EQ(arena.context.unbind, before.unbind);
    EXPECT_EQ(arena.context.transparent, &earlier);
    EXPECT_EQ(head(d->opaqueList1), nullptr);
    EXPECT_EQ(head(d->opaqueList3), nullptr);
    // All eight blocks are still refreshed.
    EXPECT_TRUE(sameBits(d->uniforms0.view, view));
    EXPECT_TRUE(sameBits(d->uniforms4.projection, projection));
    EXPECT_TRUE(sameBits(d->uniforms7.view, view));
    // Material 7's vector 0 is CA in kLitBlocks, so a non-zero x shows the material vectors were
    // written as well.
    EXPECT_NE(d->uniforms7.material[0].x, 0.0f) << "light A's colour";
}

// A centre that projects to clip w = 0 gets an infinite or NaN depth and is
// queued all the same.
TEST_F(MechaRenderTest, DegenerateDepthIsStillQueued) {
    Arena arena(16);
    mecha.evaluateAt(8.0f);
    hideOpaque(d);
    view = viewOf(d);
    projection = projectionOf(d, 1.0f);
    // Matrix4 is column-major, so element 4c + 3 is row 3 of column c. With that row zero, every
    // point has clip w = 0 and z / w is infinite or 0 / 0.
    for (int c = 0; c < 4; ++c)
        projection.m[4 * c + 3] = 0.0f; // no w row
    mechaRender(d, &view, &projection, 0.0f, &arena.context);
    int queued = 0;
    for (DrawNode* node = arena.context.transparent; node != nullptr; node = node->next) {
        EXPECT_FALSE(std::isfinite(node->depth));
        ++queued;
    }
    // All eleven transparent records are queued despite the broken depth.
    EXPECT_EQ(queued, 11);
}

// An exhausted arena drops what still comes; with n free slots the first n
// visible objects in visit order are queued.
TEST_F(MechaRenderTest, ArenaExhaustion) {
    // Arena sizes range from no slot to exactly the eleven transparent records.
    for (int n : {0, 1, 4, 11}) {
        SCOPED_TRACE("free slots " + std::to_string(n));
        Arena arena(n);
        renderAt(30.0f, arena);
        EXPECT_EQ(arena.context.front, arena.start() + n * sizeof(DrawNode));
        // Every free slot is used, so front meets back.
        EXPECT_EQ(arena.context.front, arena.context.back);
        int queued = 0;
        for (DrawNode* node = arena.context.transparent; node != nullptr; node = node->next) {
            // The head is the latest node queued; with n = 4 the chain reads
            // kTransparentRecords[3], [2], [1], [0]. With n = 0 transparent stays null, so the
            // body never runs and the index is never -1.
            EXPECT_EQ(node->draw, kTransparentRecords[n - 1 - queued].draw);
            ++queued;
        }
        EXPECT_EQ(queued, n);
    }
}

} // namespace
