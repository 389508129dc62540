// The road's frame as GL sees it: every draw call of one render through
// vrex::Engine, in order, with its program, index range, vertex arrays and
// culling, against the road's table of draw objects.
#include "DrawRecorder.h"
#include "ExpectedDraws.h"
#include "GLTestSupport.h"

#include "content/ProductionContent.h"
#include "content/Shaders.h"
#include "scenes/road/Road.h"

#include <vrex/Content.h>

#include <gtest/gtest.h>

#include <vector>

using namespace testsupport;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

SceneEnvironment* const environment = static_cast<SceneEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new SceneEnvironment("road-draws", kWidth, kHeight)));

// The road's programs by their texts: material 0 "phong1" is V11 with F10,
// material 1 "surfaceShader1" V12 with F11, material 2 "phong2" V13 with F12.
const std::vector<KnownProgram> programs = {
    {"phong1", vertexTexts[10], fragmentTexts[9]},
    {"surfaceShader1", vertexTexts[11], fragmentTexts[10]},
    {"phong2", vertexTexts[12], fragmentTexts[11]},
};

// The segments' list (objects 3, 2, 1, 0: the reverse of their queuing),
// then the quad's, then the sign, blended, from the engine's transparent
// list. No object is culled.
const std::vector<ExpectedDraw> frameTable = {
    {"roadDrawObject03", "phong1", GL_TRIANGLES, 4104, GL_UNSIGNED_SHORT, 24624,
     recordArrays(36, 0), false, false},
    {"roadDrawObject02", "phong1", GL_TRIANGLES, 4104, GL_UNSIGNED_SHORT, 16416,
     recordArrays(36, 0), false, false},
    {"roadDrawObject01", "phong1", GL_TRIANGLES, 4104, GL_UNSIGNED_SHORT, 8208,
     recordArrays(36, 0), false, false},
    {"roadDrawObject00", "phong1", GL_TRIANGLES, 4104, GL_UNSIGNED_SHORT, 0,
     recordArrays(36, 0), false, false},
    {"roadDrawObject04", "surfaceShader1", GL_TRIANGLES, 6, GL_UNSIGNED_BYTE, 32832,
     recordArrays(20, 50832), false, false},
    {"roadDrawObject05", "phong2", GL_TRIANGLES, 6, GL_UNSIGNED_BYTE, 32838,
     recordArrays(44, 50912), false, true},
};

class RoadDrawCalls : public SceneDrawCalls<RoadClassData> {
protected:
    RoadDrawCalls() : SceneDrawCalls(environment, &productionContent, "road", programs) {}
};

// Every object is visible at every time; the times cover the sign on either
// side of the road and the start of a period (t = 0.2).
TEST_F(RoadDrawCalls, FrameDrawsEveryObjectAsItsTableRowSays) {
    for (float t : {0.2f, 3.0f, 7.5f, 37.0f}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(frameMatches(t, float(kWidth) / kHeight, frameTable));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

} // namespace
