// The tunnel's frame as GL sees it: every draw call of one render through
// vrex::Engine, in order, with its program, index range, vertex arrays and
// culling, against the tunnel's table of draw objects.
#include "DrawRecorder.h"
#include "ExpectedDraws.h"
#include "GLTestSupport.h"

#include "content/ProductionContent.h"
#include "content/Shaders.h"
#include "scenes/tunnel/Tunnel.h"

#include <vrex/Content.h>

#include <gtest/gtest.h>

#include <vector>

using namespace testsupport;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

SceneEnvironment* const environment = static_cast<SceneEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new SceneEnvironment("tunnel-draws", kWidth, kHeight)));

// The tunnel's programs by their texts: material 0 "phong1" is V14 with F13,
// material 1 "phong2" V3 with F14, material 2 "transparent:phong5" V3 with
// F15, material 3 "mechtObjectA:phong1" V15 with F16.
const std::vector<KnownProgram> programs = {
    {"phong1", vertexTexts[13], fragmentTexts[12]},
    {"phong2", vertexTexts[2], fragmentTexts[13]},
    {"transparent:phong5", vertexTexts[2], fragmentTexts[14]},
    {"mechtObjectA:phong1", vertexTexts[14], fragmentTexts[15]},
};

ExpectedDraw row(const char* label, const char* program, GLsizei count, uintptr_t indexByte,
                 std::vector<ExpectedAttrib> arrays, bool transparent = false) {
    // The transparent object alone is culled and blended.
    return {label, program, GL_TRIANGLES, count, GL_UNSIGNED_SHORT, indexByte, std::move(arrays),
            transparent, transparent};
}

// The opaque lists of materials 0, 1 and 3, each in the reverse of record
// order, then the one transparent object, blended, from the engine's list:
// the only one drawn with back faces culled.
const std::vector<ExpectedDraw> frameTable = {
    row("tunnelDrawObject01", "phong1", 3600, 153600, recordArrays(44, 1235484)),
    row("tunnelDrawObject00", "phong1", 38400, 0, recordArrays(44, 0)),
    row("tunnelDrawObject07", "phong2", 3300, 327000, recordArrays(36, 1738056)),
    row("tunnelDrawObject06", "phong2", 2100, 322800, recordArrays(36, 1725456)),
    row("tunnelDrawObject05", "phong2", 2100, 241800, recordArrays(36, 1222884)),
    row("tunnelDrawObject04", "phong2", 2100, 237600, recordArrays(36, 1210284)),
    row("tunnelDrawObject03", "phong2", 38400, 160800, recordArrays(36, 749484)),
    row("tunnelDrawObject02", "phong2", 38400, 76800, recordArrays(36, 288684)),
    row("tunnelDrawObject12", "mechtObjectA:phong1", 123456, 1074336, recordArrays(44, 1786656)),
    row("tunnelDrawObject11", "mechtObjectA:phong1", 123456, 827424, recordArrays(44, 1786656)),
    row("tunnelDrawObject10", "mechtObjectA:phong1", 123456, 580512, recordArrays(44, 1786656)),
    row("tunnelDrawObject09", "mechtObjectA:phong1", 123456, 333600, recordArrays(44, 1786656)),
    row("tunnelDrawObject08", "transparent:phong5", 38400, 246000, recordArrays(36, 1264656), true),
};

class TunnelDrawCalls : public SceneDrawCalls<TunnelClassData> {
protected:
    TunnelDrawCalls() : SceneDrawCalls(environment, &productionContent, "tunnel", programs) {}
};

// Evaluation makes every object visible at every time, so each frame draws
// all 13; the times cover the curves' constant ends (before the first key
// and after the last) and their middle, with the turning nodes elsewhere.
TEST_F(TunnelDrawCalls, FrameDrawsEveryObjectAsItsTableRowSays) {
    for (float t : {0.0f, 12.5f, 30.0f, 41.9f}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(frameMatches(t, float(kWidth) / kHeight, frameTable));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

} // namespace
