/*
 * Single-precision helpers for 4x4 matrices, 3- and 4-component vectors and quaternions. Matrices
 * are stored column by column in m[16], so element (row, column) is m[4*column+row] and a
 * translation sits in m[12..14]. The file-local helpers supply element access, columns, negation
 * and a four-dimensional cross product, which inverseMatrix combines with a determinant to invert.
 * Quaternions hold x, y, z and the scalar w, and convert to and from rotation matrices and Euler
 * angles.
 */
#include <vrex/VectorMath.h>

#include <cmath>

// Every expression below keeps the order of its formula: with
// -ffp-contract=off each operation rounds once to float, so the results are
// the same on every build. Functions that others reuse have a file-local
// body, which the compiler can inline although the library is built
// position-independent.

namespace {

// Example: row 1, column 3 is m[13], the y translation.
float element(const Matrix4& m, int row, int column) { return m.m[4 * column + row]; }

float dot4(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

Vec4 column(const Matrix4& m, int c) { return Vec4{m.m[4 * c], m.m[4 * c + 1], m.m[4 * c + 2], m.m[4 * c + 3]}; }

// Any index other than 0, 1 or 2 gives w.
float component(const Vec4& v, int i) {
  switch (i) {
    case 0: return v.x;
    case 1: return v.y;
    case 2: return v.z;
    default: return v.w;
  }
}

// The result is orthogonal to u, v and w, and its dot product with any x equals det[x; u; v; w].
// Example: u, v, w the unit vectors along y, z and w give a23 = 1 and every other minor 0, so the
// result is (1, 0, 0, 0).
Vec4 crossProduct4(const Vec4& u, const Vec4& v, const Vec4& w) {
  // 2x2 minors of the rows v and w, columns (i, j).
  const float a01 = v.x * w.y - v.y * w.x;
  const float a02 = v.x * w.z - v.z * w.x;
  const float a03 = v.x * w.w - v.w * w.x;
  const float a12 = v.y * w.z - v.z * w.y;
  const float a13 = v.y * w.w - v.w * w.y;
  const float a23 = v.z * w.w - v.w * w.z;
  // Component i is the cofactor of e_i in det[e_i; u; v; w].
  return Vec4{u.y * a23 - u.z * a13 + u.w * a12,
              -(u.x * a23 - u.z * a03 + u.w * a02),
              u.x * a13 - u.y * a03 + u.w * a01,
              -(u.x * a12 - u.y * a02 + u.z * a01)};
}

Vec4 negated(const Vec4& v) { return Vec4{-v.x, -v.y, -v.z, -v.w}; }

}  // namespace

// Each argument becomes one column, so c3 holds the translation of an affine matrix.
Matrix4 matrixFromColumns(const Vec4& c0, const Vec4& c1, const Vec4& c2, const Vec4& c3) {
  return Matrix4{{c0.x, c0.y, c0.z, c0.w, c1.x, c1.y, c1.z, c1.w,
                  c2.x, c2.y, c2.z, c2.w, c3.x, c3.y, c3.z, c3.w}};
}

Matrix4 identityMatrix() {
  return Matrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

Matrix4 translationMatrix(const Vec3& t) {
  return Matrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x, t.y, t.z, 1}};
}

// The diagonal uses all four squares instead of 1 - 2(y^2 + z^2), so a non-unit q gives the
// rotation scaled by the squared length of q.
Matrix4 matrixFromTranslationRotation(const Vec3& t, const Quaternion& q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  Matrix4 r;
  r.m[0] = w * w + x * x - y * y - z * z;
  r.m[1] = 2 * (x * y + z * w);
  r.m[2] = 2 * (x * z - y * w);
  r.m[3] = 0;
  r.m[4] = 2 * (x * y - z * w);
  r.m[5] = w * w - x * x + y * y - z * z;
  r.m[6] = 2 * (y * z + w * x);
  r.m[7] = 0;
  r.m[8] = 2 * (x * z + w * y);
  r.m[9] = 2 * (y * z - w * x);
  r.m[10] = w * w - x * x - y * y + z * z;
  r.m[11] = 0;
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  r.m[15] = 1;
  return r;
}

// Builds translation times shear times scale, scale applied first: x' = scale.x*x +
// shear.x*scale.y*y + shear.y*scale.z*z + t.x, y' = scale.y*y + shear.z*scale.z*z + t.y, z' =
// scale.z*z + t.z.
Matrix4 matrixFromTranslationShearScale(const Vec3& t, const Vec3& shear, const Vec3& scale) {
  // Value-initialized, so every entry not set below is zero.
  Matrix4 r{};
  r.m[0] = scale.x;
  r.m[4] = shear.x * scale.y;
  r.m[5] = scale.y;
  r.m[8] = shear.y * scale.z;
  r.m[9] = shear.z * scale.z;
  r.m[10] = scale.z;
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  r.m[15] = 1;
  return r;
}

// Returns a times b, which applied to a column vector means b first, then a; each entry sums its
// four products left to right.
Matrix4 multiplyMatrices(const Matrix4& a, const Matrix4& b) {
  Matrix4 r;
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      r.m[4 * c + row] = element(a, row, 0) * element(b, 0, c) + element(a, row, 1) * element(b, 1, c) +
                         element(a, row, 2) * element(b, 2, c) + element(a, row, 3) * element(b, 3, c);
    }
  }
  return r;
}

Vec4 cross4(const Vec4& u, const Vec4& v, const Vec4& w) { return crossProduct4(u, v, w); }

// Adjugate inverse: row k is the cross product of the other three columns, signed so that its dot
// product with column k is det and with any other column is zero. The cyclic orders give
// det[c1;c2;c3;c0] = -det, hence the negated rows 1 and 3. A singular m gives det 0 and infinite
// or NaN entries.
Matrix4 inverseMatrix(const Matrix4& m) {
  const Vec4 c0 = column(m, 0), c1 = column(m, 1), c2 = column(m, 2), c3 = column(m, 3);
  const Vec4 rows[4] = {crossProduct4(c1, c2, c3), negated(crossProduct4(c2, c3, c0)), crossProduct4(c3, c0, c1),
                        negated(crossProduct4(c0, c1, c2))};
  const float det = dot4(c0, rows[0]);
  const float reciprocal = 1 / det;
  Matrix4 r;
  for (int k = 0; k < 4; ++k) {
    // m[4*i+k] is row k, column i, so each cross product fills one row.
    for (int i = 0; i < 4; ++i) r.m[4 * i + k] = component(rows[k], i) * reciprocal;
  }
  return r;
}

Vec4 transformVec4(const Matrix4& m, const Vec4& v) {
  float r[4];
  for (int row = 0; row < 4; ++row) {
    r[row] = element(m, row, 0) * v.x + element(m, row, 1) * v.y + element(m, row, 2) * v.z +
             element(m, row, 3) * v.w;
  }
  return Vec4{r[0], r[1], r[2], r[3]};
}

// Treats p as having w = 1 and ignores the fourth row, so no perspective divide takes place.
Vec3 transformPoint(const Matrix4& m, const Vec3& p) {
  float r[3];
  for (int row = 0; row < 3; ++row) {
    r[row] = element(m, row, 0) * p.x + element(m, row, 1) * p.y + element(m, row, 2) * p.z + element(m, row, 3);
  }
  return Vec3{r[0], r[1], r[2]};
}

// Treats d as having w = 0, so the translation column has no effect.
Vec3 transformDirection(const Matrix4& m, const Vec3& d) {
  float r[3];
  for (int row = 0; row < 3; ++row) {
    r[row] = element(m, row, 0) * d.x + element(m, row, 1) * d.y + element(m, row, 2) * d.z;
  }
  return Vec3{r[0], r[1], r[2]};
}

Vec3 addVec3(const Vec3& a, const Vec3& b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }

Vec3 subtractVec3(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }

Vec3 scaleVec3(const Vec3& v, float s) { return Vec3{v.x * s, v.y * s, v.z * s}; }

Vec3 scalarTimesVec3(float s, const Vec3& v) { return Vec3{s * v.x, s * v.y, s * v.z}; }

Vec3 absVec3(const Vec3& v) { return Vec3{std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// On equal components or a NaN the comparison is false and a's component is returned.
Vec3 minVec3(const Vec3& a, const Vec3& b) {
  return Vec3{a.x > b.x ? b.x : a.x, a.y > b.y ? b.y : a.y, a.z > b.z ? b.z : a.z};
}

// As in minVec3, equal components or a NaN give a's component.
Vec3 maxVec3(const Vec3& a, const Vec3& b) {
  return Vec3{b.x > a.x ? b.x : a.x, b.y > a.y ? b.y : a.y, b.z > a.z ? b.z : a.z};
}

// A zero vector divides by zero and gives infinite or NaN components.
Vec3 normalizeVec3(const Vec3& v) {
  const float length = std::sqrt(v.y * v.y + v.x * v.x + v.z * v.z);
  return Vec3{v.x / length, v.y / length, v.z / length};
}

// t = 0 gives a exactly; t = 1 gives a + (b - a), which rounding may leave apart from b.
Vec3 lerpVec3(const Vec3& a, const Vec3& b, float t) {
  return Vec3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Vec4 addVec4(const Vec4& a, const Vec4& b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }

Vec4 negateVec4(const Vec4& v) { return negated(v); }

Vec4 scaleVec4(const Vec4& v, float s) { return Vec4{v.x * s, v.y * s, v.z * s, v.w * s}; }

Vec4 multiplyVec4(const Vec4& a, const Vec4& b) { return Vec4{a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }

Quaternion quaternionRotationX(float angle) {
  const float half = angle / 2;
  return Quaternion{std::sin(half), 0, 0, std::cos(half)};
}

// Hamilton product a times b; as a rotation it applies b first, then a.
Quaternion multiplyQuaternions(const Quaternion& a, const Quaternion& b) {
  return Quaternion{a.x * b.w + b.x * a.w + a.y * b.z - a.z * b.y,
                    b.y * a.w + a.y * b.w + a.z * b.x - b.z * a.x,
                    a.z * b.w + b.z * a.w + b.y * a.x - a.y * b.x,
                    a.w * b.w - a.x * b.x - b.y * a.y - a.z * b.z};
}

// Equals rotZ * rotY * rotX built from half angles, so the X rotation is applied first, then Y,
// then Z.
Quaternion quaternionFromEuler(const Vec3& angles) {
  const float hx = angles.x / 2, hy = angles.y / 2, hz = angles.z / 2;
  const float sx = std::sin(hx), cx = std::cos(hx);
  const float sy = std::sin(hy), cy = std::cos(hy);
  const float sz = std::sin(hz), cz = std::cos(hz);
  return Quaternion{sx * cz * cy - sz * sy * cx,
                    cz * sy * cx + sx * sz * cy,
                    sz * cy * cx - sx * cz * sy,
                    cz * cy * cx + sx * sz * sy};
}

// (c+a)^2 + (b+d)^2 and (a-c)^2 + (b-d)^2 differ by 4(b*d + a*c), so the test picks the pair with
// the larger magnitude, keeping atan2 away from (0, 0).
float halfAngleAtan2(float a, float b, float c, float d) {
  if (b * d + a * c > 0) return 2 * std::atan2(c + a, b + d);
  return 2 * std::atan2(a - c, b - d);
}

Vec3 eulerFromQuaternion(const Quaternion& q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  const float ez = std::atan2(2 * (x * y + w * z), w * w - z * z + x * x - y * y);
  // Take the Z rotation out: rotation by -ez about Z, times q.
  const float c = std::cos(ez / 2), s = std::sin(ez / 2);
  // For a Y-then-X rotation p = (sx*cy, cx*sy, -sx*sy, cx*cy) in half-angle sines and cosines, so
  // -p.z + p.x = sx*(sy+cy) and p.w + p.y = cx*(cy+sy), whose atan2 gives half of ex.
  const Quaternion p{c * x + s * y, c * y - s * x, c * z - s * w, c * w + s * z};
  const float ex = halfAngleAtan2(p.x, p.w, -p.z, p.y);
  const float ey = halfAngleAtan2(p.y, p.w, -p.z, p.x);
  return Vec3{ex, ey, ez};
}

// Reads m column by column like Matrix4. The first branch applies when the trace is positive,
// otherwise the branch of the largest diagonal element, so the square root is taken of the largest
// available quantity and never of a small one. Example: the identity has trace 3, s = 0.25, giving
// (0, 0, 0, 1).
Quaternion quaternionFromMatrix(const Matrix3& m) {
  const float trace = m.m[0] + m.m[4] + m.m[8];
  if (trace > 0) {
    // Equals 1/(4w), since w = sqrt(trace + 1)/2 is returned as 0.25/s.
    const float s = 0.5f / std::sqrt(trace + 1);
    return Quaternion{(m.m[5] - m.m[7]) * s, (m.m[6] - m.m[2]) * s, (m.m[1] - m.m[3]) * s, 0.25f / s};
  }
  if (m.m[0] > m.m[4] && m.m[0] > m.m[8]) {
    const float S = 2 * std::sqrt(m.m[0] + 1 - m.m[4] - m.m[8]);
    return Quaternion{0.25f * S, (m.m[3] + m.m[1]) / S, (m.m[6] + m.m[2]) / S, (m.m[5] - m.m[7]) / S};
  }
  if (m.m[4] > m.m[8]) {
    const float S = 2 * std::sqrt(m.m[4] + 1 - m.m[0] - m.m[8]);
    return Quaternion{(m.m[3] + m.m[1]) / S, 0.25f * S, (m.m[7] + m.m[5]) / S, (m.m[6] - m.m[2]) / S};
  }
  const float S = 2 * std::sqrt(m.m[8] + 1 - m.m[0] - m.m[4]);
  return Quaternion{(m.m[6] + m.m[2]) / S, (m.m[7] + m.m[5]) / S, 0.25f * S, (m.m[1] - m.m[3]) / S};
}
