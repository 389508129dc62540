// The show's timeline as one table: for times in and around every window edge,
// which scenes are updated, in which order, with what local time, and whether
// depth testing is off; and the aspect ratio of the window.
#include "Show.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One update the timeline should produce: the scene and the local time it is given.
struct Expected {
    ShowScene scene;
    float localTime;
};

// A show time and the updates expected for it, in order; the list is empty for NaN.
struct TimelineCase {
    float t;
    std::vector<Expected> updates;
};

// The table is indexed directly by the scene's value, so it names only values 0 to 3, in this
// order.
const char* nameOf(ShowScene s) {
    static const char* const names[] = {"tunnel", "road", "mecha", "overlay"};
    return names[s];
}

// The updates showTimeline actually returned, for the trace, for example "tunnel(0.5)
// overlay(10.5) ".
std::string describe(const SceneUpdate* updates, int count) {
    std::ostringstream out;
    for (int i = 0; i < count; ++i)
        out << nameOf(updates[i].scene) << "(" << updates[i].localTime << ") ";
    return out.str();
}

// The nearest floats on either side of window edges, so both sides of 10, 12, 150 and 160 are
// tested exactly. For example, at 10.0 the overlay is alone, while at kAbove10 the tunnel has
// started under it.
const float kAbove10 = std::nextafter(10.0f, 11.0f);
const float kBelow12 = std::nextafter(12.0f, 11.0f);
const float kBelow160 = std::nextafter(160.0f, 159.0f);
const float kAbove150 = std::nextafter(150.0f, 151.0f);

TEST(ShowTimeline, ScenesAndLocalTimesAroundEveryEdge) {
    const ShowScene T = SceneTunnel, R = SceneRoad, M = SceneMecha, O = SceneOverlay;
    // Each local time is t minus the scene's start, for example 58.25 gives road 0.25. The table
    // thus has the tunnel starting at 10, the road at 58 and the mecha at 104.
    const TimelineCase cases[] = {
        {-1.0f, {{O, -1.0f}}},  // the device could not report its position
        {0.0f, {{O, 0.0f}}},
        {5.0f, {{O, 5.0f}}},
        {10.0f, {{O, 10.0f}}},
        {kAbove10, {{T, kAbove10 - 10.0f}, {O, kAbove10}}},
        {10.5f, {{T, 0.5f}, {O, 10.5f}}},
        {kBelow12, {{T, kBelow12 - 10.0f}, {O, kBelow12}}},
        {12.0f, {{T, 2.0f}}},
        {30.0f, {{T, 20.0f}}},
        {50.0f, {{T, 40.0f}}},
        {50.5f, {{T, 40.5f}, {O, 50.5f}}},
        {52.0f, {{O, 52.0f}}},
        {55.0f, {{O, 55.0f}}},
        {58.0f, {{O, 58.0f}}},
        {58.25f, {{R, 0.25f}, {O, 58.25f}}},
        {60.0f, {{R, 2.0f}}},
        {80.0f, {{R, 22.0f}}},
        {97.0f, {{R, 39.0f}}},
        {97.5f, {{R, 39.5f}, {O, 97.5f}}},
        {99.0f, {{O, 99.0f}}},
        {101.0f, {{O, 101.0f}}},
        {104.0f, {{O, 104.0f}}},
        {104.5f, {{M, 0.5f}, {O, 104.5f}}},
        {106.0f, {{M, 2.0f}}},
        {130.0f, {{M, 26.0f}}},
        {150.0f, {{M, 46.0f}}},
        {kAbove150, {{M, kAbove150 - 104.0f}, {O, kAbove150}}},
        {kBelow160, {{M, kBelow160 - 104.0f}, {O, kBelow160}}},
        {160.0f, {{O, 160.0f}}},
        {170.0f, {{O, 170.0f}}},
        {std::numeric_limits<float>::quiet_NaN(), {}},
    };
    for (const TimelineCase& c : cases) {
        // Sized for every scene, the most showTimeline can write.
        SceneUpdate updates[ShowSceneCount];
        int count = showTimeline(c.t, updates);
        std::ostringstream name;
        // Nine digits, so the nextafter neighbours print apart from the round values.
        name.precision(9);
        name << "t = " << c.t << ": " << describe(updates, count);
        SCOPED_TRACE(name.str());
        // ASSERT ends the case before the loop can index past c.updates.
        ASSERT_EQ(count, int(c.updates.size()));
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(updates[i].scene, c.updates[i].scene);
            EXPECT_EQ(updates[i].localTime, c.updates[i].localTime);
            // Depth testing must be off exactly for the overlay and for no other scene.
            EXPECT_EQ(updates[i].depthTestOff, updates[i].scene == SceneOverlay);
        }
    }
}

// Width over height; a height of zero or below gives the width itself.
TEST(ShowTimeline, AspectRatio) {
    struct Case {
        int width, height;
        float expected;
    } cases[] = {
        {640, 360, 640.0f / 360.0f},
        {800, 600, 800.0f / 600.0f},
        {640, 0, 640.0f},  // a minimised window: no division by zero
        {640, -3, 640.0f},
        {0, 0, 0.0f},
        {1, 1, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aspectRatioOf(c.width, c.height), c.expected) << c.width << " x " << c.height;
}

// The global aspectRatio is expected to read 0 in this test program.
TEST(ShowTimeline, AspectRatioIsZeroBeforeTheFirstFrame) { EXPECT_EQ(aspectRatio, 0.0f); }

} // namespace
