// Helpers of the scene classes' tests: packed list heads read by value, the
// draw functions of a list, and the layout checks every scene class shares.
#pragma once

#include "content/ProductionContent.h"
#include "content/SceneCommon.h"

#include <vrex/Content.h>
#include <vrex/Engine.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// How much wider than in the 4-byte-pointer layout each pointer field is.
constexpr size_t kPointerGrowth = sizeof(void*) - 4;

// A list head by value: the heads are packed pointer fields, which a
// reference (as EXPECT_EQ takes) must not bind to.
inline DrawNode* head(DrawNode* list) { return list; }

// The draw functions of a list, front first.
inline std::vector<DrawFunc> listOf(DrawNode* first)
{
    std::vector<DrawFunc> draws;
    for (DrawNode* node = first; node != nullptr; node = node->next)
        draws.push_back(node->draw);
    return draws;
}

// The first `count` curve rows of a 32-bit mirror whose curves start at
// `curvesAt`: key times at 8 c, keys at 8 c + 4.
inline void expectMirrorCurveRows(size_t curvesAt, int count)
{
    for (int c = 0; c < count; ++c) {
        SCOPED_TRACE("curve " + std::to_string(c));
        EXPECT_EQ(curvesAt + size_t(c) * sizeof(CurveRefT<uint32_t>) +
                      offsetof(CurveRefT<uint32_t>, keyTimes),
                  size_t(8 * c));
        EXPECT_EQ(curvesAt + size_t(c) * sizeof(CurveRefT<uint32_t>) +
                      offsetof(CurveRefT<uint32_t>, keys),
                  size_t(8 * c + 4));
    }
}

// What every scene class row has alike: no inputs, weights or extra table,
// and the shared destroy, accumulate and reserved functions.
inline void expectSceneClassRow(const ClassDesc& c)
{
    SCOPED_TRACE(std::string("class ") + c.name);
    EXPECT_EQ(c.inputs, nullptr);
    EXPECT_EQ(c.inputCount, 0);
    EXPECT_EQ(c.weights, nullptr);
    EXPECT_EQ(c.weightCount, 0);
    EXPECT_EQ(c.extraTable, nullptr);
    EXPECT_EQ(c.extraCount, 0);
    EXPECT_EQ(c.destroyInstance, sceneDestroyInstance);
    EXPECT_EQ(c.accumulate, sceneAccumulate);
    EXPECT_EQ(c.reserved, reservedStub);
}

// The box getBounds writes before the first evaluation: all zero, its w
// components as they were.
inline void expectEmptyBounds(const BoundingBox& box, float centerW, float sizeW)
{
    EXPECT_EQ(box.center.x, 0.0f);
    EXPECT_EQ(box.center.y, 0.0f);
    EXPECT_EQ(box.center.z, 0.0f);
    EXPECT_EQ(box.size.x, 0.0f);
    EXPECT_EQ(box.size.y, 0.0f);
    EXPECT_EQ(box.size.z, 0.0f);
    EXPECT_EQ(box.centerW, centerW);
    EXPECT_EQ(box.sizeW, sizeW);
}

} // namespace testsupport
