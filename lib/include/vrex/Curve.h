// Animation curves: cubic Hermite segments between keys.
//
// A curve is keyCount key times (seconds, strictly increasing) and keyCount
// keys of three floats each: in-tangent, value, out-tangent. The tangents are
// already scaled to their segment. Neither array is owned or copied; the
// functions keep no state, allocate nothing and may run on any thread.
#pragma once

#include <vrex/VectorMath.h>

// Layout of one key in a curve's keys array.
struct CurveKey {
  float inTangent;
  float value;
  float outTangent;
};

static_assert(sizeof(CurveKey) == 12, "a key is three floats");

// The curve's value at time t. Outside the keys the end segment's cubic is
// extrapolated (u is not clamped). A curve of one key is that key's value;
// a curve without keys has no value and gives NaN.
float evaluateCurve(const float* keyTimes, const float* keys, int keyCount, float t);

// Segment i in [0, segmentCount - 1] (key i to key i + 1) that t falls into:
// the largest i with keyTimes[i] <= t, clamped to the first and last segment.
// Reads only the interior key times keyTimes[1] .. keyTimes[segmentCount - 1].
int findKeySegment(int segmentCount, const float* keyTimes, float t);

// The row vector v times m: component c is v . column c, summed as
// y m(1,c) + x m(0,c) + z m(2,c) + w m(3,c).
Vec4 rowTransformVec4(const Vec4& v, const Matrix4& m);
