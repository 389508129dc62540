/*
 * Tests curve evaluation and the key-segment search against step-by-step references. Each key is
 * three floats: in-tangent, value, out-tangent. evaluateCurve receives the key times and a pointer
 * to the first key's in-tangent, reading all keys as one flat float array. The reference finds the
 * segment by linear search and evaluates the Hermite cubic with one rounding per operation, so the
 * bit-exact test pins both the formula and its evaluation order. Short curves, a one-segment
 * search and the row-vector transform are checked on their own.
 */
#include <vrex/Curve.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Curve {
  std::vector<float> times;
  std::vector<CurveKey> keys;
  float operator()(float t) const {
    // Passing the address of the first in-tangent relies on each CurveKey being three adjacent
    // floats, with nothing between one key and the next.
    return evaluateCurve(times.data(), &keys[0].inTangent, int(times.size()), t);
  }
};

// The segment by definition: the largest i in [0, n - 1] with times[i] <= t,
// else 0.
int referenceSegment(const std::vector<float>& times, float t) {
  // n is the segment count. The loop stops at the last segment's start, so times after the last
  // key stay in segment n - 1, and times before the first key keep the default 0.
  const int n = int(times.size()) - 1;
  int found = 0;
  for (int i = 0; i < n; ++i)
    if (times[i] <= t) found = i;
  return found;
}

// The curve formula step by step, one float rounding per operation.
float referenceValue(const Curve& c, float t) {
  const int i = referenceSegment(c.times, t);
  const float span = c.times[i + 1] - c.times[i];
  const float offset = t - c.times[i];
  // u is not clamped: a time before the first key gives u < 0 and one after the last gives u > 1,
  // which is how the curve extrapolates.
  const float u = offset / span;
  const float u2 = u * u;
  const float u3 = u2 * u;
  // Hermite basis, summed in the row-vector order y, x, z, w.
  auto basis = [&](float c3, float c2, float c1, float c0) {
    const float a = u2 * c2, b = u3 * c3, d = u * c1, e = 1 * c0;
    const float ab = a + b, abd = ab + d;
    return abd + e;
  };
  // Coefficients are passed highest power first: h00 = 2u^3 - 3u^2 + 1, h10 = u^3 - 2u^2 + u, h11
  // = u^3 - u^2, h01 = -2u^3 + 3u^2.
  const float h00 = basis(2, -3, 0, 1), h10 = basis(1, -2, 1, 0), h11 = basis(1, -1, 0, 0), h01 = basis(-2, 3, 0, 0);
  const float p1 = h10 * c.keys[i].outTangent, p2 = c.keys[i].value * h00;
  const float p3 = h11 * c.keys[i + 1].inTangent, p4 = h01 * c.keys[i + 1].value;
  // Sums run out-tangent term, value term, in-tangent term, next value term; float addition is not
  // associative, so any other order could change the last bit.
  const float s1 = p1 + p2, s2 = s1 + p3;
  return s2 + p4;
}

std::vector<float> increasingTimes(std::mt19937& random, int count) {
  // Steps of at least 1/24 keep the times strictly increasing, so no segment has a zero span to
  // divide by.
  std::uniform_real_distribution<float> step(1.0f / 24, 2.0f);
  std::vector<float> times(count);
  float t = std::uniform_real_distribution<float>(-5, 5)(random);
  for (float& k : times) {
    k = t;
    t += step(random);
  }
  return times;
}

Curve randomCurve(std::mt19937& random, int count) {
  std::uniform_real_distribution<float> value(-10, 10);
  Curve c{increasingTimes(random, count), {}};
  for (int i = 0; i < count; ++i) c.keys.push_back(CurveKey{value(random), value(random), value(random)});
  return c;
}

}  // namespace

TEST(Curve, HandComputedValues) {
  // Zero tangents from value 0 to 1 leave only h01, so at u = 0.25 the value is -2/64 + 3/16 =
  // 0.15625.
  const Curve flat{{0, 1}, {{0, 0, 0}, {0, 1, 0}}};
  // Tangents equal to the rise of 1 over a unit segment make the cubic and square terms cancel,
  // leaving the straight line value = t.
  const Curve line{{0, 1}, {{1, 0, 1}, {1, 1, 1}}};
  // Segment of two seconds: the tangents enter unscaled (per unit of u).
  const Curve scaled{{2, 4}, {{9, 1, 2}, {-4, 3, 9}}};
  const Curve three{{0, 1, 2}, {{0, 0, 0}, {7, 1, 0.5f}, {-1, 3, 7}}};
  struct Case {
    const char* name;
    const Curve& curve;
    float t, expected;
  } cases[] = {
      {"flat start key", flat, 0, 0},
      {"flat quarter", flat, 0.25f, 0.15625f},
      {"flat half", flat, 0.5f, 0.5f},
      {"flat three quarters", flat, 0.75f, 0.84375f},
      {"flat end key", flat, 1, 1},
      {"unit tangents make a line", line, 0.3f, 0.3f},
      {"unit tangents, 0.9", line, 0.9f, 0.9f},
      // u = 0.5: h = (0.5, 0.125, -0.125, 0.5): 2(0.125) + 1(0.5) + (-4)(-0.125) + 3(0.5)
      {"two-second segment", scaled, 3, 2.75f},
      // u = -1: h = (-4, -4, -2, 5): 2(-4) + 1(-4) + (-4)(-2) + 3(5)
      {"before the first key extrapolates", scaled, 0, 11},
      {"middle key starts the second segment", three, 1, 1},
      {"last key ends the last segment", three, 2, 3},
      // u = 0.5 in segment 0: 0.125(0) + 0(0.5) + (-0.125)(7) + 0.5(1)
      {"inside the first of three", three, 0.5f, -0.375f},
      // u = 2 in the last segment: h = (5, 2, 4, -4): 2(0.5) + 1(5) + 4(-1) + (-4)(3)
      {"after the last key extrapolates", three, 3, -10},
      // u = -1 in segment 0: h = (-4, -4, -2, 5): 0(-4) + (-4)(0) + (-2)(7) + 5(1)
      {"before the first key of three", three, -1, -9},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(c.curve(c.t), c.expected) << c.name;
}

TEST(Curve, KeysAreHitExactly) {
  std::mt19937 random(7);
  for (int count : {2, 3, 4, 5, 16, 17, 100}) {
    const Curve c = randomCurve(random, count);
    // At a key u is exactly 0 in the segment it starts, or exactly 1 at the last key. Every basis
    // value is then exactly 0 or 1, so the stored value must come back bit for bit.
    for (int i = 0; i < count; ++i) ASSERT_EQ(c(c.times[i]), c.keys[i].value) << count << " keys, key " << i;
  }
}

TEST(Curve, EveryProductIsRoundedBeforeItIsAdded) {
  std::mt19937 random(11);
  for (int count = 2; count < 40; ++count) {
    const Curve c = randomCurve(random, count);
    // Probes reach 3 seconds past each end to cover extrapolation on both sides.
    std::uniform_real_distribution<float> time(c.times.front() - 3, c.times.back() + 3);
    for (int k = 0; k < 200; ++k) {
      const float t = time(random);
      const float actual = c(t), expected = referenceValue(c, t);
      // memcmp compares bits, so fusing a multiply into an add or reordering the sums would fail
      // even when the numbers are close.
      ASSERT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0)
          << count << " keys, t = " << t << ": " << actual << " vs " << expected;
    }
  }
}

TEST(KeySegment, MatchesPlainSearchForManyCounts) {
  std::mt19937 random(3);
  for (int count = 2; count <= 130; ++count) {
    const std::vector<float> times = increasingTimes(random, count);
    // Probes cover points far outside, both infinities, every key, the neighbouring floats on
    // either side of it and each segment midpoint, so every boundary is tested from both sides.
    std::vector<float> probes = {times.front() - 100, times.back() + 100, -INFINITY, INFINITY};
    for (int i = 0; i < count; ++i) {
      probes.push_back(times[i]);
      probes.push_back(std::nextafter(times[i], -INFINITY));
      probes.push_back(std::nextafter(times[i], INFINITY));
      if (i + 1 < count) probes.push_back((times[i] + times[i + 1]) / 2);
    }
    // Only the interior key times may be read: spoil the two end ones.
    std::vector<float> spoiled = times;
    // A NaN time compares false, so reading either end time would shift the answer away from the
    // reference.
    spoiled.front() = NAN;
    spoiled.back() = NAN;
    // The first argument is the segment count, one less than the key count.
    for (float t : probes)
      ASSERT_EQ(findKeySegment(count - 1, spoiled.data(), t), referenceSegment(times, t))
          << count << " keys, t = " << t;
  }
}

TEST(KeySegment, TwoKeysNeedNoComparison) {
  // With one segment the answer is 0 for any t, so the times pointer may be null.
  EXPECT_EQ(findKeySegment(1, nullptr, -5), 0);
  EXPECT_EQ(findKeySegment(1, nullptr, 5), 0);
}

TEST(Curve, ShortCurvesReadOnlyWhatTheyHave) {
  const float key[3] = {9, 4.5f, 9};
  // A single key yields its value (the middle float) for any time without reading times; a zero or
  // negative count yields NaN without reading anything.
  EXPECT_EQ(evaluateCurve(nullptr, key, 1, 123), 4.5f);
  EXPECT_TRUE(std::isnan(evaluateCurve(nullptr, nullptr, 0, 1)));
  EXPECT_TRUE(std::isnan(evaluateCurve(nullptr, nullptr, -3, 1)));
}

// m is column-major, so each result component is v dotted with one column: x = 1·1 + (-1)·2 + 2·3
// + 0.5·4.
TEST(RowTransform, SumsVTimesEachColumn) {
  const Matrix4 m{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
  const Vec4 r = rowTransformVec4(Vec4{1, -1, 2, 0.5f}, m);
  EXPECT_EQ(r.x, 1 - 2 + 6 + 2);
  EXPECT_EQ(r.y, 5 - 6 + 14 + 4);
  EXPECT_EQ(r.z, 9 - 10 + 22 + 6);
  EXPECT_EQ(r.w, 13 - 14 + 30 + 8);
}
