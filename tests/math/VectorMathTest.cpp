/*
 * Compares the vector-math library with GLM on random and hand-picked inputs. Covered are matrix
 * layout and products, point and direction transforms, the 4x4 inverse, the four-dimensional cross
 * product, quaternion products and rotation matrices, Euler conversions, matrix-to-quaternion
 * conversion, translation-shear-scale composition and per-component helpers. Matrices are
 * column-major: element 4c + r is row r of column c, and toGlm hands GLM the same 16 floats.
 * Random inputs come from the seeded RandomInputs, so case numbers reproduce. Hand cases pin exact
 * rounding, branch choices and non-finite results on degenerate input.
 */
#include "GlmReference.h"

#include <glm/gtc/matrix_transform.hpp>

#include <limits>

namespace {

// The number of random iterations in each large comparison loop.
constexpr int kRandomCases = 3000;
constexpr float kPi = 3.14159265358979f;

Matrix3 rotationBlock(const Matrix4& m) {
  // Takes the upper-left 3x3 of a column-major 4x4: elements 0-2, 4-6 and 8-10, dropping row 3 and
  // the translation column.
  return Matrix3{{m.m[0], m.m[1], m.m[2], m.m[4], m.m[5], m.m[6], m.m[8], m.m[9], m.m[10]}};
}

// Builds a rotation with zero translation; for a non-unit q the block is also scaled by the
// squared length.
Matrix4 rotationMatrix(const Quaternion& q) { return matrixFromTranslationRotation(Vec3{0, 0, 0}, q); }

// a x b is the identity within the rounding of each element's sum:
// |error| <= tolerance * sum |a(r,k) b(k,c)|.
::testing::AssertionResult productIsIdentity(const Matrix4& a, const Matrix4& b, float tolerance) {
  const Matrix4 p = multiplyMatrices(a, b);
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      float magnitude = 0;
      // a[4k + r] is a(r, k) and b[4c + k] is b(k, c) in column-major order.
      for (int k = 0; k < 4; ++k) magnitude += std::fabs(a[4 * k + r] * b[4 * c + k]);
      const float expected = r == c ? 1.0f : 0.0f;
      if (!(std::fabs(p[4 * c + r] - expected) <= tolerance * magnitude))
        return ::testing::AssertionFailure() << "element (" << r << ", " << c << "): " << p[4 * c + r];
    }
  }
  return ::testing::AssertionSuccess();
}

// std::remainder brings a difference into [-pi, pi], so angles a whole turn apart compare as
// equal.
float wrapAngle(float a) { return std::remainder(a, 2 * kPi); }

// Well-conditioned regular matrices: rotation, positive scale and
// translation, with a perturbed last row half of the time.
Matrix4 regularMatrix(RandomInputs& random, int i) {
  const glm::quat q = toGlm(random.unitQuaternion());
  const Vec3 s{random.uniform(0.5f, 2), random.uniform(0.5f, 2), random.uniform(0.5f, 2)};
  glm::mat4 g = glm::translate(glm::mat4(1), toGlm(random.vec3(10))) * glm::mat4_cast(q) *
                glm::scale(glm::mat4(1), toGlm(s));
  // Odd cases give row 3 small entries (g[c][3] is row 3 of column c), so the matrix is no longer
  // affine but stays far from singular.
  if (i % 2) {
    g[0][3] = random.uniform(-0.2f, 0.2f);
    g[1][3] = random.uniform(-0.2f, 0.2f);
    g[2][3] = random.uniform(-0.2f, 0.2f);
  }
  return fromGlm(g);
}

}  // namespace

TEST(MatrixLayout, ColumnsIdentityAndTranslation) {
  const Matrix4 m = matrixFromColumns(Vec4{1, 2, 3, 4}, Vec4{5, 6, 7, 8}, Vec4{9, 10, 11, 12}, Vec4{13, 14, 15, 16});
  // matrixFromColumns fills memory column by column, so element i holds i + 1.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], float(i + 1)) << i;
  const Matrix4 identity = identityMatrix();
  // The diagonal of a column-major 4x4 is elements 0, 5, 10 and 15, the indices divisible by 5.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(identity[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
  const Matrix4 t = translationMatrix(Vec3{7, -8, 9});
  // With tolerance 0 the translation must match GLM exactly, with the offset in elements 12 to 14.
  EXPECT_TRUE(matrixNear(t, glm::translate(glm::mat4(1), glm::vec3(7, -8, 9)), 0));
}

TEST(MatrixProducts, MatchGlmOnRandomInputs) {
  RandomInputs random;
  for (int i = 0; i < kRandomCases; ++i) {
    const Matrix4 a = random.matrix(4), b = random.matrix(4);
    // GLM's operator* is the reference, with each element allowed 1e-5 times one plus its expected
    // size.
    ASSERT_TRUE(matrixNear(multiplyMatrices(a, b), toGlm(a) * toGlm(b), 1e-5f)) << "case " << i;

    const Vec4 v = random.vec4(10);
    const Vec4 mv = transformVec4(a, v);
    const glm::vec4 gv = toGlm(a) * toGlm(v);
    ASSERT_TRUE(vecNear(&mv.x, &gv.x, 4, 1e-5f)) << "transformVec4 case " << i;

    const Vec3 p = random.vec3(10);
    const Vec3 point = transformPoint(a, p);
    // transformPoint is compared with the first three components of m × (p, 1), with no division
    // by w.
    const glm::vec4 gp = toGlm(a) * glm::vec4(toGlm(p), 1);
    ASSERT_TRUE(vecNear(&point.x, &gp.x, 3, 1e-5f)) << "transformPoint case " << i;

    const Vec3 direction = transformDirection(a, p);
    // A direction is m × (p, 0), so the translation column drops out.
    const glm::vec4 gd = toGlm(a) * glm::vec4(toGlm(p), 0);
    ASSERT_TRUE(vecNear(&direction.x, &gd.x, 3, 1e-5f)) << "transformDirection case " << i;
  }
}

TEST(MatrixProducts, RightFactorActsFirst) {
  // Translate, then rotate a quarter turn about Z: (1, 0, 0) -> (2, 0, 0) -> (0, 2, 0).
  const Matrix4 rotate = rotationMatrix(Quaternion{0, 0, std::sin(kPi / 4), std::cos(kPi / 4)});
  // multiplyMatrices(rotate, translate) applies translate first, so the factors read right to
  // left.
  const Vec3 p = transformPoint(multiplyMatrices(rotate, translationMatrix(Vec3{1, 0, 0})), Vec3{1, 0, 0});
  EXPECT_NEAR(p.x, 0, 1e-6);
  EXPECT_NEAR(p.y, 2, 1e-6);
  EXPECT_NEAR(p.z, 0, 1e-6);
}

TEST(MatrixProducts, PointAndDirectionIgnoreTheirRows) {
  // Row 3 is elements 3, 7, 11 and 15; filling them shows that neither transform reads that row or
  // divides by w.
  Matrix4 m = translationMatrix(Vec3{1, 2, 3});
  m[3] = 5;  // row 3 would make a perspective division matter
  m[7] = 6;
  m[11] = 7;
  m[15] = 8;
  const Vec3 p = transformPoint(m, Vec3{1, 1, 1});
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.y, 3);
  EXPECT_EQ(p.z, 4);
  // Directions also skip the translation column, so (1, 1, 1) comes back unchanged.
  const Vec3 d = transformDirection(m, Vec3{1, 1, 1});
  EXPECT_EQ(d.x, 1);
  EXPECT_EQ(d.y, 1);
  EXPECT_EQ(d.z, 1);
}

TEST(MatrixProducts, TranslationTimesRotationIsTranslationRotation) {
  RandomInputs random;
  for (int i = 0; i < 200; ++i) {
    const Vec3 t = random.vec3(100);
    const Quaternion q = random.unitQuaternion();
    const Matrix4 product = multiplyMatrices(translationMatrix(t), matrixFromTranslationRotation(Vec3{0, 0, 0}, q));
    const Matrix4 direct = matrixFromTranslationRotation(t, q);
    // Exact equality is required: a translation times a pure rotation only multiplies by 0 and 1
    // and adds zeros, so no rounding separates the product from the direct build.
    for (int e = 0; e < 16; ++e) ASSERT_EQ(product[e], direct[e]) << "case " << i << " element " << e;
  }
}

TEST(InverseMatrix, MatchesGlmAndInvertsOnRandomRegularMatrices) {
  RandomInputs random;
  for (int i = 0; i < kRandomCases; ++i) {
    const Matrix4 m = regularMatrix(random, i);
    // The inverse must match GLM within 1e-4, and both m × inverse and inverse × m must be the
    // identity within the per-element rounding bound.
    const Matrix4 inverse = inverseMatrix(m);
    ASSERT_TRUE(matrixNear(inverse, glm::inverse(toGlm(m)), 1e-4f)) << "case " << i;
    ASSERT_TRUE(productIsIdentity(m, inverse, 1e-5f)) << "m x inverse, case " << i;
    ASSERT_TRUE(productIsIdentity(inverse, m, 1e-5f)) << "inverse x m, case " << i;
  }
}

TEST(InverseMatrix, GeneralRandomMatricesMatchGlm) {
  RandomInputs random;
  int tested = 0;
  while (tested < kRandomCases) {
    const Matrix4 m = random.matrix(2);
    // Near-singular draws are skipped and not counted, so the comparison measures rounding rather
    // than conditioning.
    if (std::fabs(glm::determinant(toGlm(m))) < 0.5f) continue;
    ++tested;
    const glm::mat4 expected = glm::inverse(toGlm(m));
    float largest = 0;
    // The tolerance is 1e-4 times one plus the largest absolute element of the expected inverse,
    // so large inverses get a proportionally wider bound.
    for (int e = 0; e < 16; ++e) largest = std::max(largest, std::fabs(glm::value_ptr(expected)[e]));
    const Matrix4 inverse = inverseMatrix(m);
    for (int e = 0; e < 16; ++e)
      ASSERT_NEAR(inverse[e], glm::value_ptr(expected)[e], 1e-4f * (1 + largest)) << "case " << tested << " element " << e;
  }
}

TEST(InverseMatrix, IdentityTranslationAndSingular) {
  const Matrix4 identity = inverseMatrix(identityMatrix());
  // The identity and a translation must invert exactly, with no rounding at all.
  for (int e = 0; e < 16; ++e) EXPECT_EQ(identity[e], identityMatrix()[e]) << e;

  const Matrix4 back = inverseMatrix(translationMatrix(Vec3{1.5f, -2.25f, 1e3f}));
  const Matrix4 expected = translationMatrix(Vec3{-1.5f, 2.25f, -1e3f});
  for (int e = 0; e < 16; ++e) EXPECT_EQ(back[e], expected[e]) << e;

  // One reciprocal of the determinant, multiplied in: 169 x (1 / 2197), which
  // differs in the last bit from 169 / 2197.
  const Matrix4 thirteen = inverseMatrix(matrixFromTranslationShearScale(Vec3{0, 0, 0}, Vec3{0, 0, 0}, Vec3{13, 13, 13}));
  const float reciprocal = 1 / 2197.0f;
  EXPECT_EQ(thirteen[0], 169.0f * reciprocal);
  EXPECT_NE(thirteen[0], 169.0f / 2197.0f);
  // Element 15 is the cofactor 2197 times the same reciprocal, so it is compared with that product
  // rather than with 1.
  EXPECT_EQ(thirteen[15], 2197.0f * reciprocal);

  // Singular: two equal columns, and the zero matrix. Nothing fails; every
  // element is infinite or NaN.
  Matrix4 singular = matrixFromColumns(Vec4{1, 2, 3, 4}, Vec4{1, 2, 3, 4}, Vec4{0, 1, 0, 0}, Vec4{0, 0, 0, 1});
  const Matrix4 zero{};
  // Both matrices have determinant zero. All 16 elements must be non-finite, including those with
  // a zero cofactor, which multiplying by an infinite reciprocal gives because 0 × infinity is
  // NaN.
  for (const Matrix4& m : {singular, zero}) {
    const Matrix4 inverse = inverseMatrix(m);
    for (int e = 0; e < 16; ++e) EXPECT_FALSE(std::isfinite(inverse[e])) << e;
  }
}

TEST(Cross4, SignOnTheBasisAndDeterminantIdentity) {
  const Vec4 e0{1, 0, 0, 0}, e1{0, 1, 0, 0}, e2{0, 0, 1, 0}, e3{0, 0, 0, 1};
  // cross4(u, v, w) . x = det[x; u; v; w]: the rows (e0, e1, e2, e3) are the
  // identity (+1); (e3, e0, e1, e2) is a cyclic shift of four rows (-1).
  struct Case {
    Vec4 u, v, w, expected;
  } cases[] = {
      {e1, e2, e3, {1, 0, 0, 0}},
      {e0, e1, e2, {0, 0, 0, -1}},
      {e2, e3, e0, {0, -1, 0, 0}},
      {e3, e0, e1, {0, 0, 1, 0}},
      {e2, e1, e3, {-1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Vec4 r = cross4(c.u, c.v, c.w);
    // Tolerance 0: on basis vectors the result must be exact.
    EXPECT_TRUE(vecNear(&r.x, &c.expected.x, 4, 0)) << "case " << (&c - cases);
  }

  RandomInputs random;
  for (int i = 0; i < kRandomCases; ++i) {
    const Vec4 u = random.vec4(2), v = random.vec4(2), w = random.vec4(2), x = random.vec4(2);
    const Vec4 r = cross4(u, v, w);
    // glm::mat4 takes columns; the transpose has the same determinant.
    const float det = glm::determinant(glm::mat4(toGlm(x), toGlm(u), toGlm(v), toGlm(w)));
    const glm::vec4 gr = toGlm(r);
    // The dot product with x must equal det[x; u; v; w], and the result must be orthogonal to each
    // of u, v and w.
    ASSERT_NEAR(glm::dot(gr, toGlm(x)), det, 1e-4f * (1 + std::fabs(det))) << "case " << i;
    ASSERT_NEAR(glm::dot(gr, toGlm(u)), 0, 1e-4f) << "case " << i;
    ASSERT_NEAR(glm::dot(gr, toGlm(v)), 0, 1e-4f) << "case " << i;
    ASSERT_NEAR(glm::dot(gr, toGlm(w)), 0, 1e-4f) << "case " << i;
  }
}

TEST(Quaternions, ProductAndRotationMatrixMatchGlm) {
  RandomInputs random;
  for (int i = 0; i < kRandomCases; ++i) {
    const Quaternion a = random.unitQuaternion(), b = random.unitQuaternion();
    const Quaternion ab = multiplyQuaternions(a, b);
    // GLM multiplies in the same order, a then b, and its components are read back as x, y, z, w.
    const glm::quat g = toGlm(a) * toGlm(b);
    const float expected[4] = {g.x, g.y, g.z, g.w};
    ASSERT_TRUE(vecNear(&ab.x, expected, 4, 1e-6f)) << "case " << i;

    const Vec3 t = random.vec3(50);
    // matrixFromTranslationRotation(t, q) must equal translate(t) times the rotation matrix of q.
    ASSERT_TRUE(matrixNear(matrixFromTranslationRotation(t, a),
                           glm::translate(glm::mat4(1), toGlm(t)) * glm::mat4_cast(toGlm(a)), 1e-5f))
        << "case " << i;

    // A quaternion of length L scales the rotation by L squared.
    const float length = random.uniform(0.25f, 3);
    const Quaternion scaled{a.x * length, a.y * length, a.z * length, a.w * length};
    // Only the 3x3 block is scaled by L²; column 3 is reset to (t, 1) because the translation is
    // not scaled.
    glm::mat4 expectedScaled = glm::mat4_cast(toGlm(a)) * (length * length);
    expectedScaled[3] = glm::vec4(toGlm(t), 1);
    ASSERT_TRUE(matrixNear(matrixFromTranslationRotation(t, scaled), expectedScaled, 1e-5f)) << "case " << i;
  }
  // q = (0, 0, 0, 2) has length 2, so the upper block must be exactly 4 times the identity.
  const Matrix4 four = matrixFromTranslationRotation(Vec3{0, 0, 0}, Quaternion{0, 0, 0, 2});
  glm::mat4 expected(4);
  expected[3][3] = 1;
  EXPECT_TRUE(matrixNear(four, expected, 0));
}

TEST(Quaternions, FromEulerAppliesXThenYThenZ) {
  RandomInputs random;
  for (int i = 0; i < kRandomCases; ++i) {
    const Vec3 e = random.vec3(2 * kPi);
    // Z × Y × X in GLM means the X rotation acts first on a vector, then Y, then Z.
    const glm::quat g = glm::angleAxis(e.z, glm::vec3(0, 0, 1)) * glm::angleAxis(e.y, glm::vec3(0, 1, 0)) *
                        glm::angleAxis(e.x, glm::vec3(1, 0, 0));
    const Quaternion q = quaternionFromEuler(e);
    const float expected[4] = {g.x, g.y, g.z, g.w};
    ASSERT_TRUE(vecNear(&q.x, expected, 4, 2e-6f)) << "case " << i;
  }
  // quaternionRotationX must match quaternionFromEuler bit for bit when Y and Z are zero,
  // including a tiny angle and 7, which is beyond a full turn.
  for (float a : {0.0f, 0.5f, -1.25f, 3.0f, 1.49011e-08f, 7.0f}) {
    const Quaternion x = quaternionRotationX(a);
    const Quaternion e = quaternionFromEuler(Vec3{a, 0, 0});
    EXPECT_EQ(x.x, e.x) << a;
    EXPECT_EQ(x.y, e.y) << a;
    EXPECT_EQ(x.z, e.z) << a;
    EXPECT_EQ(x.w, e.w) << a;
  }
}

TEST(Quaternions, EulerRoundTripAndGlm) {
  RandomInputs random;
  // Y stays 0.05 short of ±pi/2, where X and Z stop being separable, and X and Z stay just inside
  // ±pi, so the angles that come back need no wrapping.
  const float limit = kPi - 0.01f, yLimit = kPi / 2 - 0.05f;
  for (int i = 0; i < kRandomCases; ++i) {
    const Vec3 e{random.uniform(-limit, limit), random.uniform(-yLimit, yLimit), random.uniform(-limit, limit)};
    const Vec3 back = eulerFromQuaternion(quaternionFromEuler(e));
    ASSERT_TRUE(vecNear(&back.x, &e.x, 3, 1e-4f)) << "case " << i;
  }
  // Any unit quaternion, of either sign: the angles describe the same rotation
  // and match GLM's angles up to whole turns away from gimbal lock.
  for (int i = 0; i < kRandomCases; ++i) {
    const Quaternion q = random.unitQuaternion();
    const Vec3 e = eulerFromQuaternion(q);
    // The rotation is compared rather than the angles, because q and -q, and different angle
    // triples, can give the same rotation.
    ASSERT_TRUE(matrixNear(rotationMatrix(quaternionFromEuler(e)), glm::mat4_cast(toGlm(q)), 1e-4f)) << "case " << i;
    const glm::vec3 g = glm::eulerAngles(toGlm(q));
    // Near gimbal lock GLM may split X and Z differently, so there only the rotation check above
    // applies.
    if (std::fabs(g.y) > yLimit) continue;
    // Differences are wrapped, so GLM angles that are a whole turn off still match.
    ASSERT_NEAR(wrapAngle(e.x - g.x), 0, 1e-3f) << "case " << i;
    ASSERT_NEAR(wrapAngle(e.y - g.y), 0, 1e-3f) << "case " << i;
    ASSERT_NEAR(wrapAngle(e.z - g.z), 0, 1e-3f) << "case " << i;
  }
}

TEST(Quaternions, EulerAtGimbalLockKeepsTheRotation) {
  // At Y = +-pi/2 only the difference (or sum) of the X and Z angles is
  // defined: the angles that come back must still give the same rotation.
  for (float y : {kPi / 2, -kPi / 2}) {
    for (float x : {0.0f, 0.3f, -1.2f, 2.5f}) {
      for (float z : {0.0f, 0.7f, -2.0f}) {
        const Quaternion q = quaternionFromEuler(Vec3{x, y, z});
        const Vec3 e = eulerFromQuaternion(q);
        // Even at the lock, all three angles must be finite, and Y must come back within 2e-3 of
        // ±pi/2 after wrapping.
        ASSERT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z)) << x << " " << y << " " << z;
        EXPECT_NEAR(std::fabs(wrapAngle(e.y)), kPi / 2, 2e-3f) << x << " " << y << " " << z;
        EXPECT_TRUE(matrixNear(rotationMatrix(quaternionFromEuler(e)), toGlm(rotationMatrix(q)), 1e-4f))
            << x << " " << y << " " << z;
      }
    }
  }
}

TEST(Quaternions, HalfAngleAtan2Branches) {
  struct Case {
    float a, b, c, d, expected;
  } cases[] = {
      {0.6f, 0.8f, 0.8f, -0.6f, 2 * std::atan2(-0.2f, 1.4f)}, // b d + a c = 0: second form
      {0.3f, 0.4f, 0.5f, 0.2f, 2 * std::atan2(0.8f, 0.6f)},   // positive: 2 atan2(c + a, b + d)
      {0.3f, 0.4f, -0.5f, -0.2f, 2 * std::atan2(0.8f, 0.6f)}, // negative: 2 atan2(a - c, b - d)
      {0.0f, -1.0f, 0.0f, 0.0f, 2 * kPi},                     // atan2(0, -1) = pi
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(halfAngleAtan2(c.a, c.b, c.c, c.d), c.expected) << "case " << (&c - cases);
}

// Matrix3 is column-major. When the trace is not positive, the largest diagonal element picks the
// branch using strict comparisons, so ties fall to the later axis: m0 = m4 goes to Y, and any tie
// with m8 goes to Z. Some inputs are not rotations; they are there only to steer the branch.
TEST(Quaternions, FromMatrixTakesEveryBranch) {
  const float h = std::sqrt(0.5f), r3 = std::sqrt(3.0f) / 2;
  struct Case {
    const char* name;
    Matrix3 m;
    Quaternion expected;
  } cases[] = {
      {"identity (trace > 0)", {{1, 0, 0, 0, 1, 0, 0, 0, 1}}, {0, 0, 0, 1}},
      {"pi about X (m0 largest)", {{1, 0, 0, 0, -1, 0, 0, 0, -1}}, {1, 0, 0, 0}},
      {"pi about Y (m4 largest)", {{-1, 0, 0, 0, 1, 0, 0, 0, -1}}, {0, 1, 0, 0}},
      {"pi about Z (m8 largest)", {{-1, 0, 0, 0, -1, 0, 0, 0, 1}}, {0, 0, 1, 0}},
      {"pi about (1,1,0): m0 = m4 goes to Y", {{0, 1, 0, 1, 0, 0, 0, 0, -1}}, {h, h, 0, 0}},
      {"third turn about (1,1,1): trace 0, ties go to Z", {{0, 1, 0, 0, 0, 1, 1, 0, 0}}, {0.5f, 0.5f, 0.5f, 0.5f}},
      {"diag(-1,-1,-1): three-way tie goes to Z", {{-1, 0, 0, 0, -1, 0, 0, 0, -1}}, {0, 0, h, 0}},
      {"diag(-1,-1,-2): m0 = m4 > m8 goes to Y", {{-1, 0, 0, 0, -1, 0, 0, 0, -2}}, {0, r3, 0, 0}},
      {"diag(-1,-2,-1): m0 = m8 goes to Z", {{-1, 0, 0, 0, -2, 0, 0, 0, -1}}, {0, 0, r3, 0}},
      // The trace rounds to 0 in float (1 + 1e-8 - 1), so branch 1 is not taken.
      {"trace rounded to float", {{1, 0, 0, 0, 1e-8f, 0, 0, 0, -1}}, {r3, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Quaternion q = quaternionFromMatrix(c.m);
    EXPECT_TRUE(vecNear(&q.x, &c.expected.x, 4, 1e-6f)) << c.name;
  }
}

TEST(Quaternions, FromMatrixMatchesGlmUpToSign) {
  RandomInputs random;
  int branches[4] = {};
  for (int i = 0; i < kRandomCases; ++i) {
    const Quaternion q = random.unitQuaternion();
    const Matrix3 m = rotationBlock(rotationMatrix(q));
    const float trace = m[0] + m[4] + m[8];
    // Uses the same selection rule as the cases above: trace first, then strict comparisons, so
    // ties go to the later branch.
    ++branches[trace > 0 ? 0 : (m[0] > m[4] && m[0] > m[8]) ? 1 : m[4] > m[8] ? 2 : 3];
    const Quaternion r = quaternionFromMatrix(m);
    const glm::quat g = glm::quat_cast(glm::mat3(glm::make_mat3(m.m)));
    // q and -q give the same rotation, so GLM's sign is flipped to match r before the components
    // are compared.
    const float sign = glm::dot(g, toGlm(r)) < 0 ? -1.0f : 1.0f;
    const float expected[4] = {sign * g.x, sign * g.y, sign * g.z, sign * g.w};
    ASSERT_TRUE(vecNear(&r.x, expected, 4, 1e-5f)) << "case " << i;
    const float dot = r.x * q.x + r.y * q.y + r.z * q.z + r.w * q.w;
    ASSERT_NEAR(std::fabs(dot), 1, 1e-5f) << "q or -q, case " << i;
  }
  // Each of the four branches must be hit more than 100 times out of kRandomCases, so none goes
  // untested.
  for (int b = 0; b < 4; ++b) EXPECT_GT(branches[b], 100) << "branch " << b + 1;
}

TEST(TranslationShearScale, IsTranslationTimesShearTimesScale) {
  RandomInputs random;
  for (int i = 0; i < kRandomCases; ++i) {
    const Vec3 t = random.vec3(10), shear = random.vec3(2), scale = random.vec3(3);
    // The shear is unit upper-triangular: shear.x at row 0 column 1, shear.y at row 0 column 2,
    // shear.z at row 1 column 2. The expected matrix is T × H × S, so the scale acts first.
    glm::mat4 h(1);
    h[1][0] = shear.x;  // glm indexes [column][row]
    h[2][0] = shear.y;
    h[2][1] = shear.z;
    const glm::mat4 expected =
        glm::translate(glm::mat4(1), toGlm(t)) * h * glm::scale(glm::mat4(1), toGlm(scale));
    // The scale components may be negative or near zero, and the tolerance is 1e-6 times one plus
    // each expected element.
    ASSERT_TRUE(matrixNear(matrixFromTranslationShearScale(t, shear, scale), expected, 1e-6f)) << "case " << i;
  }
}

TEST(VectorHelpers, PerComponentOperations) {
  const Vec3 a{1, -2, 3}, b{4, 5, -6};
  struct Case {
    const char* name;
    Vec3 actual, expected;
  } cases[] = {
      {"add", addVec3(a, b), {5, 3, -3}},
      {"subtract", subtractVec3(a, b), {-3, -7, 9}},
      {"scale", scaleVec3(a, 2), {2, -4, 6}},
      {"scalar times", scalarTimesVec3(-1, a), {-1, 2, -3}},
      {"abs", absVec3(b), {4, 5, 6}},
      {"min", minVec3(a, b), {1, -2, -6}},
      {"max", maxVec3(a, b), {4, 5, 3}},
      {"lerp inside", lerpVec3(a, b, 0.5f), {2.5f, 1.5f, -1.5f}},
      {"lerp extrapolates to 2b - a", lerpVec3(a, b, 2), {7, 12, -15}},
      {"normalize", normalizeVec3(Vec3{3, 0, 4}), {0.6f, 0, 0.8f}},
  };
  // With tolerance 0, every listed result must be exact; (3, 0, 4) has length 5.
  for (const Case& c : cases) EXPECT_TRUE(vecNear(&c.actual.x, &c.expected.x, 3, 0)) << c.name;

  const Vec4 p{1, 2, 3, 4}, q{-2, 0.5f, 4, -1};
  struct Case4 {
    const char* name;
    Vec4 actual, expected;
  } cases4[] = {
      {"add", addVec4(p, q), {-1, 2.5f, 7, 3}},
      {"negate", negateVec4(p), {-1, -2, -3, -4}},
      {"scale", scaleVec4(p, 0.5f), {0.5f, 1, 1.5f, 2}},
      {"multiply", multiplyVec4(p, q), {-2, 1, 12, -4}},
  };
  for (const Case4& c : cases4) EXPECT_TRUE(vecNear(&c.actual.x, &c.expected.x, 4, 0)) << c.name;

  RandomInputs random;
  for (int i = 0; i < 200; ++i) {
    const Vec3 v = random.vec3(100);
    const Vec3 n = normalizeVec3(v);
    const glm::vec3 g = glm::normalize(toGlm(v));
    // Random vectors up to 100 per component must match GLM's normalize within 1e-6 relative.
    ASSERT_TRUE(vecNear(&n.x, &g.x, 3, 1e-6f)) << "case " << i;
  }
}

TEST(VectorHelpers, MinMaxTiesKeepTheFirstArgument) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Vec3 plus{0.0f, 1, nan}, minus{-0.0f, 1, 2};
  // The expectations fit a rule that returns the second argument only when it compares strictly
  // smaller (for min) or larger (for max). Equal zeros and any comparison with NaN therefore
  // return the first argument.
  for (const Vec3& r : {minVec3(plus, minus), maxVec3(plus, minus)}) {
    EXPECT_FALSE(std::signbit(r.x)) << "equal zeros: the first argument's +0";
    EXPECT_TRUE(std::isnan(r.z)) << "NaN compares false: the first argument's value";
  }
  for (const Vec3& r : {minVec3(minus, plus), maxVec3(minus, plus)}) {
    EXPECT_TRUE(std::signbit(r.x)) << "equal zeros: the first argument's -0";
    EXPECT_EQ(r.z, 2);
  }
  // A zero vector has zero length, and 0/0 gives NaN in every component.
  const Vec3 zero = normalizeVec3(Vec3{0, 0, 0});
  EXPECT_TRUE(std::isnan(zero.x) && std::isnan(zero.y) && std::isnan(zero.z));
}
