// The overlay's frames as GL sees them: every draw call of one render through
// vrex::Engine, with its program, index range, vertex arrays and culling,
// against the overlay's table of draw objects, at times on both sides of the
// switch from the picture to the panel.
#include "DrawRecorder.h"
#include "ExpectedDraws.h"
#include "GLTestSupport.h"

#include "content/ProductionContent.h"
#include "content/Shaders.h"
#include "scenes/overlay/Overlay.h"

#include <vrex/Content.h>

#include <gtest/gtest.h>

#include <vector>

using namespace testsupport;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

SceneEnvironment* const environment = static_cast<SceneEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new SceneEnvironment("overlay-draws", kWidth, kHeight)));

// The overlay's programs by their texts: material 0 "surfaceShader1" is V9
// with F8, material 1 "surfaceShader2" V10 with F9.
const std::vector<KnownProgram> programs = {
    {"surfaceShader1", vertexTexts[8], fragmentTexts[7]},
    {"surfaceShader2", vertexTexts[9], fragmentTexts[8]},
};

// Both quads: 20-byte records, position at location 0 and the texture
// coordinate at 1, six byte indices, no culling. The picture is blended when
// its opacity is below 0.99; the panel always.
ExpectedDraw picture(bool blended) {
    return {"overlayDrawObject00", "surfaceShader1", GL_TRIANGLES, 6, GL_UNSIGNED_BYTE, 6,
            {{0, 3, 20, 80}, {1, 2, 20, 92}}, false, blended};
}
const ExpectedDraw panel = {"overlayDrawObject01", "surfaceShader2", GL_TRIANGLES, 6,
                            GL_UNSIGNED_BYTE, 0, {{0, 3, 20, 0}, {1, 2, 20, 12}}, false, true};

struct Frame {
    float time;  // show seconds
    const char* why;
    std::vector<ExpectedDraw> draws;
};

const Frame frames[] = {
    {5.0f, "picture opaque, drawn by the class", {picture(false)}},
    {110.0f, "picture faded out, drawn from the transparent list", {picture(true)}},
    {129.5f, "last moments of the picture", {picture(true)}},
    {130.0f, "the panel replaces the picture", {panel}},
    {155.0f, "panel fading in", {panel}},
    {170.0f, "panel opaque, still transparent", {panel}},
};

class OverlayDrawCalls : public SceneDrawCalls<OverlayClassData> {
protected:
    OverlayDrawCalls() : SceneDrawCalls(environment, &productionContent, "overlay", programs) {}
};

TEST_F(OverlayDrawCalls, EachFrameDrawsTheVisibleQuadAsItsTableRowSays) {
    for (const Frame& frame : frames) {
        SCOPED_TRACE(std::to_string(frame.time) + " s: " + frame.why);
        EXPECT_TRUE(frameMatches(frame.time, float(kWidth) / kHeight, frame.draws));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

} // namespace
