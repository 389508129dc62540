// Every draw call of a mecha frame, recorded from GL under the test's own Xvfb
// and compared whole with the table of what the scene draws: for each object
// its program, primitive, index range, vertex arrays and culling; the four
// opaque lists in material order, each in reverse visit order; then the
// transparent list, sorted back to front, equal depths in queue order.
//
// Every evaluation makes all 23 objects visible, so each frame draws all 23.
// Scene time 0 is used for the frames with a camera of the test's own: there
// every turning node stands at angle 0 and the curve-driven scales are still
// 1, so the height of each transparent object's box center is a constant of
// the class (below).
#include "DrawRecorder.h"
#include "ExpectedDraws.h"
#include "GLTestSupport.h"

#include "content/ProductionContent.h"
#include "content/Shaders.h"
#include "scenes/mecha/Mecha.h"

#include <vrex/CameraProjection.h>
#include <vrex/Engine.h>
#include <vrex/VectorMath.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testsupport;

namespace {

constexpr int kSize = 160;

SceneEnvironment* const environment = static_cast<SceneEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new SceneEnvironment("mecha-draws", kSize, kSize)));

// One draw object: its material's program, its index range and vertex start
// in the class's two buffers, its vertex record size and its culling.
struct ObjectRow {
    const char* program;
    GLsizei count;
    GLenum type;
    uintptr_t indexOffset;
    uintptr_t vertexStart;
    GLsizei stride;
    bool cullBack;
};

constexpr GLenum u16 = GL_UNSIGNED_SHORT;
constexpr GLenum u8 = GL_UNSIGNED_BYTE;

// mechaDrawObject00 to mechaDrawObject22.
const ObjectRow kObjects[23] = {
    /* 00 */ {"mechtObjectA1:phong1", 61728, u16, 98304, 380116, 44, true},
    /* 01 */ {"mechtObjectA1:phong1", 61728, u16, 245520, 953140, 44, true},
    /* 02 */ {"mechtObjectA1:phong1", 61728, u16, 381102, 1494500, 44, true},
    /* 03 */ {"mechtObjectA1:phong1", 61728, u16, 525084, 2211540, 44, true},
    /* 04 */ {"mechtObjectA1:phong1", 61728, u16, 1393452, 3415540, 44, true},
    /* 05 */ {"mechtObjectA1:phong1", 61728, u16, 1516908, 3415540, 44, true},
    /* 06 */ {"phong4", 49152, u16, 0, 0, 44, true},
    /* 07 */ {"phong5", 5940, u16, 221760, 875380, 36, true},
    /* 08 */ {"phong5", 5940, u16, 233640, 914260, 36, true},
    /* 09 */ {"phong5", 5940, u16, 368976, 1448404, 36, true},
    /* 10 */ {"phong5", 5940, u16, 504558, 1989764, 36, true},
    /* 11 */ {"phong5", 5940, u16, 648540, 2706804, 36, true},
    /* 12 */ {"phong2", 23988, u16, 660420, 2054020, 36, false},
    /* 13 */ {"lambert4", 240, u8, 380862, 1487460, 44, false},
    /* 14 */ {"lambert4", 240, u8, 524844, 2204500, 44, false},
    /* 15 */ {"phong1", 2100, u16, 516438, 2028644, 36, true},
    /* 16 */ {"phong1", 2100, u16, 520644, 2041420, 36, false},
    /* 17 */ {"lambert3", 6, u8, 380856, 1487284, 44, false},
    /* 18 */ {"lambert3", 6, u8, 520638, 2041244, 44, false},
    /* 19 */ {"phong3", 85632, u16, 708396, 2745684, 44, true},
    /* 20 */ {"phong3", 85632, u16, 879660, 2745684, 44, true},
    /* 21 */ {"phong3", 85632, u16, 1050924, 2745684, 44, true},
    /* 22 */ {"phong3", 85632, u16, 1222188, 2745684, 44, true},
};

// The mecha's programs by their texts: material 0 "mechtObjectA1:phong1" is
// V1 with F1, material 1 "phong4" V2 with F2, material 2 "phong5" V3 with F3,
// material 3 "phong2" V4 with F4, material 4 "lambert4" V5 with F5, material 5
// "phong1" V6 with F6, material 6 "lambert3" V7 with F5, material 7 "phong3"
// V8 with F7.
const std::vector<KnownProgram> programs = {
    {"mechtObjectA1:phong1", vertexTexts[0], fragmentTexts[0]},
    {"phong4", vertexTexts[1], fragmentTexts[1]},
    {"phong5", vertexTexts[2], fragmentTexts[2]},
    {"phong2", vertexTexts[3], fragmentTexts[3]},
    {"lambert4", vertexTexts[4], fragmentTexts[4]},
    {"phong1", vertexTexts[5], fragmentTexts[5]},
    {"lambert3", vertexTexts[6], fragmentTexts[4]},
    {"phong3", vertexTexts[7], fragmentTexts[6]},
};

// The opaque lists, drawn by the class's render: material 0, 1, 3, 7.
const std::vector<int> kOpaqueOrder = {5, 4, 2, 3, 0, 1, 6, 12, 22, 21, 20, 19};

// The transparent objects in the order the class queues them.
const std::vector<int> kQueueOrder = {9, 13, 7, 8, 14, 11, 10, 15, 18, 16, 17};

// Seen from straight above at scene time 0 the depth of a transparent object
// follows the height of its box center: object 18 at -0.0119924; 09, 13, 14,
// 15 and 16 at exactly 0 (equal depths, so in queue order); 17 at 0.0120313;
// 11 at 1, 07 at 2, 10 at 3, 08 at 4.
const std::vector<int> kFromAbove = {18, 9, 13, 14, 15, 16, 17, 11, 7, 10, 8};

std::string drawName(int object)
{
    return std::string("mechaDrawObject") + (object < 10 ? "0" : "") + std::to_string(object);
}

ExpectedDraw expectedDraw(int object, bool blended)
{
    const ObjectRow& o = kObjects[object];
    ExpectedDraw e;
    e.label = drawName(object);
    e.program = o.program;
    e.mode = GL_TRIANGLES;
    e.count = o.count;
    e.type = o.type;
    e.offset = o.indexOffset;
    e.attribs = recordArrays(o.stride, o.vertexStart);
    e.cullBack = o.cullBack;
    e.blended = blended;
    return e;
}

// The frame's table: the opaque lists, then the transparent objects in the
// order given, drawn with blending.
std::vector<ExpectedDraw> frame(const std::vector<int>& transparent)
{
    std::vector<ExpectedDraw> table;
    for (int object : kOpaqueOrder)
        table.push_back(expectedDraw(object, false));
    for (int object : transparent)
        table.push_back(expectedDraw(object, true));
    return table;
}

Matrix4 matrix(std::initializer_list<float> columnMajor)
{
    Matrix4 m{};
    std::copy(columnMajor.begin(), columnMajor.end(), m.m);
    return m;
}

// A camera 10 units above the origin looking straight down, its up axis
// along -Z: view space x = x, y = -z, z = y - 10. Every element is exact, so
// box centers of one height get exactly one depth.
const Matrix4 kViewFromAbove = matrix({1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, -10, 1});

// A projection that gives every point the depth 0 (clip z 0, clip w 1).
const Matrix4 kFlatProjection = matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});

class MechaDrawCalls : public SceneDrawCalls<MechaClassData> {
protected:
    MechaDrawCalls() : SceneDrawCalls(environment, &productionContent, "mecha", programs) {}

    void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }
};

// Seen from above, the depths of the transparent objects are fixed by the
// class's constants: every draw in order, back to front, the five at one
// height in the order they were queued.
TEST_F(MechaDrawCalls, FrameSeenFromAbove)
{
    const Matrix4 projection = perspectiveMatrix(Vec2{1.0f, 1.0f}, Vec2{0.0f, 0.0f}, 0.1f, 100.0f);
    EXPECT_TRUE(matches(recordFrame(*this, 0.0f, kViewFromAbove, projection), frame(kFromAbove)));
}

// With one depth for all, the transparent objects are drawn in the order the
// class queued them.
TEST_F(MechaDrawCalls, EqualDepthsKeepTheQueueOrder)
{
    for (float t : {0.0f, 30.0f}) {
        SCOPED_TRACE("t = " + std::to_string(t));
        EXPECT_TRUE(
            matches(recordFrame(*this, t, kViewFromAbove, kFlatProjection), frame(kQueueOrder)));
    }
}

// Frames as the show draws them, with the scene's camera: the opaque lists
// in their order, then each transparent object once. Their order is left
// out here: several box centers lie within a float's rounding of one depth.
TEST_F(MechaDrawCalls, ShowFramesDrawEveryObjectOnce)
{
    for (float t : {0.0f, 20.0f, 41.6666f, 55.9f}) {
        SCOPED_TRACE("t = " + std::to_string(t));
        std::vector<RecordedDraw> draws = recordFrame(*this, t, 1.0f);
        ASSERT_EQ(draws.size(), 23u);
        const std::vector<RecordedDraw> opaque(draws.begin(), draws.begin() + 12);
        EXPECT_TRUE(matches(opaque, frame({})));
        std::vector<bool> seen(kQueueOrder.size(), false);
        for (size_t i = 12; i < draws.size(); ++i) {
            bool found = false;
            for (size_t k = 0; k < kQueueOrder.size() && !found; ++k) {
                if (!seen[k] && matches({draws[i]}, {expectedDraw(kQueueOrder[k], true)})) {
                    seen[k] = true;
                    found = true;
                }
            }
            EXPECT_TRUE(found) << "draw " << i << " is no transparent object left: "
                               << describe(draws[i], knownPrograms);
        }
    }
}

// The table itself: the 23 index ranges tile the index buffer, in the order
// the class's index data lays them out.
TEST(MechaDrawTable, IndexRangesTileTheIndexBuffer)
{
    const int inBufferOrder[23] = {6,  0,  7,  8,  1,  9,  17, 13, 2,  10, 15, 18,
                                   16, 14, 3,  11, 12, 19, 20, 21, 22, 4,  5};
    uintptr_t next = 0;
    for (int object : inBufferOrder) {
        const ObjectRow& o = kObjects[object];
        EXPECT_EQ(o.indexOffset, next) << drawName(object);
        next = o.indexOffset + uintptr_t(o.count) * (o.type == u16 ? 2 : 1);
    }
    EXPECT_EQ(next, 1640364u);
}

} // namespace
